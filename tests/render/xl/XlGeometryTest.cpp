// Object transforms, point types, packed runs and the shape and path writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/xl/XlGeometry.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;
using QvTest::XlStream;

// Checks the geometry code at two levels: the mask, transform and packing functions are called
// directly on tables of values, while the writers run on a test frame and their bytes are parsed
// back into operators. This function turns those operators into one string each, in stream order,
// so a whole sequence can be compared at once. A mark is taken just before each writer call,
// because the bytes since that mark are what gets checked. The last test instead runs a font
// callback over the families of a screen device context.
std::vector<std::string> Lines(const XlStream& s)
{
    std::vector<std::string> out;
    for (const auto& op : s.operators)
        out.push_back(QvTest::FormatXlOperator(op));
    return out;
}

TEST(XlGeometryTest, PointTypeMasks)
{
    // Each value sits on one side of a range limit. Bit n of the mask stands for point type n: 1
    // for ubyte, 2 for sbyte, 4 for uint16, 8 for sint16. So 128 gives 1 + 4 + 8 = 13, having just
    // left sbyte, and -129 gives 8 alone. A mask of 0 means that no 16-bit form holds the value.
    const struct
    {
        int64_t v;
        uint8_t mask;
    } cases[] = {{-32769, 0}, {-32768, 8}, {-129, 8},  {-128, 10}, {-1, 10},
                 {0, 15},     {127, 15},   {128, 13},  {255, 13},  {256, 12},
                 {32767, 12}, {32768, 4},  {65535, 4}, {65536, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(PointTypeMask(c.v), c.mask);
    }
}

TEST(XlGeometryTest, CoordinatesPastSixteenBitsGoThroughATemporaryOrigin)
{
    // The origin becomes the middle of the box, and the scale is the smallest divisor that brings
    // the offsets into sint16. For x from 0 to 70000 the middle is 35000; offsets of 35000 are
    // still too large, so scale 2 gives 17500. For 140000 the offsets are 70000, where 2 is not
    // enough and 3 gives 23333. Division drops the fraction towards zero, as y shows: 5 / 2
    // becomes 2 and -5 / 2 becomes -2. The first row fits as it is and stays unchanged.
    const struct
    {
        XlPoint a, b;
        XlObjectTransform t;
        XlPoint fa, fb;
    } cases[] = {
        {{0, 0}, {32767, -32768}, {0, 0, 0, 1, 1}, {0, 0}, {32767, -32768}},
        {{0, 0}, {70000, 10}, {35000, 5, 0, 2, 2}, {-17500, -2}, {17500, 2}},
        {{0, 0}, {140000, 10}, {70000, 5, 0, 3, 3}, {-23333, -1}, {23333, 1}},
        {{40000, 40000}, {40010, 40020}, {40005, 40010, 0, 1, 1}, {-5, -10}, {5, 10}},
    };
    for (const auto& c : cases) {
        XlPoint points[2] = {c.a, c.b};
        XlObjectTransform t;
        ComputeXlObjectTransform(2, points, &t);
        EXPECT_EQ(t.originX, c.t.originX);
        EXPECT_EQ(t.originY, c.t.originY);
        EXPECT_EQ(t.scaleX, c.t.scaleX);
        EXPECT_EQ(points[0], c.fa);
        EXPECT_EQ(points[1], c.fb);
    }
    CXlTestFrame frame;
    size_t mark = frame.Mark();
    ASSERT_EQ(WriteXlRectangle(frame.Pdev(), 0, 0, 140000, 10), 0);
    // An origin move is itself limited to sint16, so 70000 goes out as 32767 + 32767 + 4466. The
    // way back takes the scale off first and then the origin, in steps of -32768, -32768 and
    // -4464, because the negative side reaches one further. Both sums must cancel exactly, or
    // later shapes would be displaced.
    EXPECT_EQ(
        Lines(QvTest::ReadXlStream(frame.Since(mark))),
        (std::vector<std::string>{
            "SetPageOrigin PageOrigin=[32767 5]", "SetPageOrigin PageOrigin=[32767 0]",
            "SetPageOrigin PageOrigin=[4466 0]", "SetPageScale PageScale=[3 3]",
            "Rectangle BoundingBox=[-23333 -1 23333 1]",
            "SetPageScale PageScale=[0.333333 0.333333]", "SetPageOrigin PageOrigin=[-32768 -5]",
            "SetPageOrigin PageOrigin=[-32768 0]", "SetPageOrigin PageOrigin=[-4464 0]"}));
    // A box within 16 bits, written after the large one, needs no origin or scale operators around
    // it.
    mark = frame.Mark();
    ASSERT_EQ(WriteXlEllipse(frame.Pdev(), 10, 20, 30, 40), 0);
    EXPECT_EQ(Lines(QvTest::ReadXlStream(frame.Since(mark))),
              (std::vector<std::string>{"Ellipse BoundingBox=[10 20 30 40]"}));
}

TEST(XlGeometryTest, TheCursorTakesTheSmallestPointForm)
{
    CXlTestFrame frame;
    // Both coordinates share one form, so a single value outside 0 to 255 widens the pair: (256,
    // 0) and (-1, 0) each take the wider tag. The tag is the first byte written and the operator
    // the last.
    const struct
    {
        int32_t x, y;
        uint8_t tag;
    } cases[] = {{255, 255, 0xD0}, {0, 0, 0xD0}, {256, 0, 0xD3}, {-1, 0, 0xD3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const size_t mark = frame.Mark();
        ASSERT_EQ(WriteXlSetCursor(frame.Pdev(), c.x, c.y), 0);
        const std::string bytes = frame.Since(mark);
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), c.tag);
        EXPECT_EQ(static_cast<uint8_t>(bytes.back()), 0x6B);
    }
    const size_t mark = frame.Mark();
    ASSERT_EQ(WriteXlLinePath(frame.Pdev(), 300, 2), 0);
    EXPECT_EQ(Lines(QvTest::ReadXlStream(frame.Since(mark))),
              (std::vector<std::string>{"LinePath EndPoint=[300 2]"}));
}

// Point runs: the packing chooses per run; ties go to relative points.
TEST(XlGeometryTest, PointRunsArePackedInTheSmallestForm)
{
    // The expected sizes follow from the steps between points. In the first row these are (100,
    // 0), (0, 127) and (-100, -127), which fit sbyte. In the second the step of 200 is past sbyte,
    // while the absolute values fit ubyte. In the fourth the step of -60000 is past even sint16.
    // In the last the origin steps add up to (100000, 100), the first far point; a relative run
    // would have to span 99900 from the point before it.
    const struct
    {
        const char* what;
        XlPoint current;
        std::vector<XlPoint> points;
        std::vector<std::string> ops;
    } cases[] = {
        {"near points: relative sbyte",
         {1000, 1000},
         {{1100, 1000}, {1100, 1127}, {1000, 1000}},
         {"LineRelPath NumberOfPoints=3 PointType=1 <6 bytes>"}},
        {"ubyte against sint16: absolute",
         {0, 0},
         {{200, 200}, {0, 200}, {200, 0}},
         {"LinePath NumberOfPoints=3 PointType=0 <6 bytes>"}},
        {"a tie: relative",
         {10, 10},
         {{20, 20}, {30, 30}},
         {"LineRelPath NumberOfPoints=2 PointType=1 <4 bytes>"}},
        {"far steps: sint16",
         {0, 0},
         {{30000, 0}, {-30000, 0}},
         {"LinePath NumberOfPoints=2 PointType=3 <8 bytes>"}},
        {"a point past 16 bits moves the origin; then absolute points fit",
         {0, 0},
         {{100, 100}, {100000, 100}, {100010, 110}},
         {"LineRelPath NumberOfPoints=1 PointType=1 <2 bytes>",
          "SetPageOrigin PageOrigin=[32767 100]", "SetPageOrigin PageOrigin=[32767 0]",
          "SetPageOrigin PageOrigin=[32767 0]", "SetPageOrigin PageOrigin=[1699 0]",
          "LinePath NumberOfPoints=2 PointType=1 <4 bytes>",
          "SetPageOrigin PageOrigin=[-32768 -100]", "SetPageOrigin PageOrigin=[-32768 0]",
          "SetPageOrigin PageOrigin=[-32768 0]", "SetPageOrigin PageOrigin=[-1696 0]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CXlTestFrame frame;
        XlPoint current = c.current;
        const size_t mark = frame.Mark();
        ASSERT_EQ(WriteXlLinePoints(frame.Pdev(), static_cast<uint32_t>(c.points.size()),
                                    c.points.data(), &current),
                  0);
        const XlStream s = QvTest::ReadXlStream(frame.Since(mark));
        ASSERT_TRUE(s.error.empty()) << s.error;
        EXPECT_EQ(Lines(s), c.ops);
        // The caller's current point ends at the last point in the caller's own coordinates, even
        // when a temporary origin was used, so the next run can continue from it.
        EXPECT_EQ(current, c.points.back());
    }
}

TEST(XlGeometryTest, PackedPointsAreLittleEndianPairs)
{
    auto pack = [](XlPoint current, std::vector<XlPoint> points) {
        uint8_t out[64] = {};
        const XlPointRun run = PackXlPoints(static_cast<uint32_t>(points.size()), points.data(),
                                            XlObjectTransform{}, current, false, out);
        return std::string(reinterpret_cast<const char*>(out), run.byteCount);
    };
    // 30000 is 0x7530 and -30000 is 0x8AD0, low byte first. The explicit length is needed because
    // the zero bytes would otherwise end the string.
    EXPECT_EQ(pack({0, 0}, {{30000, 0}, {-30000, 0}}),
              std::string("\x30\x75\x00\x00\xD0\x8A\x00\x00", 8));
    // The steps again, as signed bytes: 100 is 0x64, 127 is 0x7F, -100 is 0x9C and -127 is 0x81.
    EXPECT_EQ(pack({1000, 1000}, {{1100, 1000}, {1100, 1127}, {1000, 1000}}),
              std::string("\x64\x00\x00\x7F\x9C\x81", 6));
}

TEST(XlGeometryTest, BezierRunsKeepWholeCurves)
{
    CXlTestFrame frame;
    std::vector<XlPoint> points;
    for (int i = 1; i <= 8; ++i)
        points.push_back({i * 10, i * 5});
    XlPoint current{0, 0};
    size_t mark = frame.Mark();
    // A curve takes three points, so 8 points make two curves: 6 points of 2 bytes each.
    ASSERT_EQ(WriteXlBezierPoints(frame.Pdev(), 8, points.data(), &current), 0);
    EXPECT_EQ(Lines(QvTest::ReadXlStream(frame.Since(mark))),
              (std::vector<std::string>{"BezierRelPath NumberOfPoints=6 PointType=1 <12 bytes>"}));
    EXPECT_EQ(current, points[5]) << "the two left over start the next run";

    // Relative points of a curve count from the curve's start: the run after a far jump.
    current = {0, 0};
    const XlPoint far[6] = {{10, 0}, {20, 0}, {30, 0}, {200000, 0}, {200010, 5}, {200020, 0}};
    mark = frame.Mark();
    ASSERT_EQ(WriteXlBezierPoints(frame.Pdev(), 6, far, &current), 0);
    const XlStream s = QvTest::ReadXlStream(frame.Since(mark));
    ASSERT_TRUE(s.error.empty());
    const auto names = QvTest::XlOperatorNames(s);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "BezierRelPath");
    EXPECT_NE(std::find(names.begin(), names.end(), "SetPageOrigin"), names.end());
    EXPECT_EQ(current, far[5]);
}

TEST(XlGeometryTest, PaintPathClearsTheUnusedSource)
{
    CXlTestFrame frame;
    const struct
    {
        int kind;
        std::vector<std::string> ops;
    } cases[] = {
        {kXlStroke, {"SetBrushSource NullBrush=0", "PaintPath"}},
        {kXlFill, {"SetPenSource NullPen=0", "PaintPath"}},
        {kXlStrokeAndFill, {"PaintPath"}},
    };
    for (const auto& c : cases) {
        // Starts each case from a forgotten state, so the expected operators don't depend on what
        // the previous case had already set.
        ASSERT_EQ(ResetXlStateCache(frame.Pdev()), 0);
        const size_t mark = frame.Mark();
        ASSERT_EQ(WriteXlPaintPath(frame.Pdev(), c.kind), 0);
        EXPECT_EQ(Lines(QvTest::ReadXlStream(frame.Since(mark))), c.ops);
    }
}

// The callback sees the machine's fonts twice: measuring, then filling a buffer of that size.
TEST(XlGeometryTest, TrueTypeFaceNamesAreGatheredInTwoPasses)
{
    HDC dc = GetDC(nullptr);
    ASSERT_NE(dc, nullptr);
    // With no buffer the callback only counts, in characters that include each name's terminator.
    FaceNameCollector measure;
    EnumFontFamiliesW(dc, nullptr, CollectTrueTypeFaceNames, reinterpret_cast<LPARAM>(&measure));
    ASSERT_GT(measure.total, 0u);
    std::vector<WCHAR> names(measure.total);
    FaceNameCollector fill{names.data(), measure.total, 0};
    EnumFontFamiliesW(dc, nullptr, CollectTrueTypeFaceNames, reinterpret_cast<LPARAM>(&fill));
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(fill.total, measure.total);
    const std::u16string all(names.begin(), names.end());
    EXPECT_NE(all.find(u"DejaVu Sans"), std::u16string::npos);
    EXPECT_EQ(all.back(), u'\0');
    LOGFONTW bitmapFont{};
    FaceNameCollector none;
    // Font type 0 is not TrueType; the callback returns 1 all the same, as 0 would stop the
    // enumeration at the first such family.
    EXPECT_EQ(CollectTrueTypeFaceNames(&bitmapFont, nullptr, 0, reinterpret_cast<LPARAM>(&none)),
              1);
    EXPECT_EQ(none.total, 0u) << "only TrueType families";
}

} // namespace
