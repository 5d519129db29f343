// The state writers: what each writes, when it skips, what a reset or a colour-space change
// makes unknown, and that a failed write leaves the cache as it was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "render/job/RmPageWriter.h"
#include "render/xl/XlGraphicsTarget.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tools/testkit/XlReader.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;
using QvTest::XlBytes;

// Each writer: its first call's bytes, the same call again (skipped: nothing written), and a
// call with another value (written again).
TEST(XlStateCacheTest, EachWriterSkipsOnlyAnUnchangedState)
{
    // Each row's first call writes, the same call writes nothing and the changed call writes
    // again; after a cache reset the first call writes once more. The rows share one render device
    // and so one cache, which makes their order matter: a row's first call must differ from the
    // state the row before it left, as the dash row does after the solid line.
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    const uint16_t dash[2] = {10, 20};
    const uint16_t otherDash[2] = {10, 30};
    const uint8_t pattern[8] = {0xAA, 0, 0, 0, 0x55, 0, 0, 0};
    const uint8_t otherPattern[8] = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0};
    // Eight 1-bit pixels fill one byte, padded to 4, so two rows take the 8 bytes of data. The
    // struct only points to the pattern, which has to live until the write returns.
    auto brushPattern = [&](const uint8_t* data) {
        XlRasterPattern r;
        r.colorSpace = kXlGray;
        r.colorDepth = 0;
        r.sourceWidth = 8;
        r.sourceHeight = 2;
        r.destinationWidth = 8;
        r.destinationHeight = 2;
        r.dataLength = 8;
        r.data = data;
        return WriteXlBrushPattern(p, r);
    };
    const struct
    {
        const char* what;
        std::function<int()> first;
        // Must leave the first state before it writes. A writer without a value, such as the null
        // brush or the solid line, therefore writes another state and then comes back to its own.
        std::function<int()> changed;
        // A value comes before its attribute and the operator comes last: in the colour space row
        // C0 2 is a byte of 2, F8 3 is attribute 3 and 6A the operator. Wider numbers go low byte
        // first, as 300 in the clip rectangle, 2C 01.
        std::string bytes; // of the first call
    } cases[] = {
        {"colour space", [&] { return WriteXlSetColorSpace(p, kXlRgb); },
         [&] { return WriteXlSetColorSpace(p, kXlGray); }, XlBytes({0xC0, 2, 0xF8, 3, 0x6A})},
        {"null brush", [&] { return WriteXlNullBrush(p); },
         [&] { return WriteXlBrushGray(p, 0) == 0 ? WriteXlNullBrush(p) : -1; },
         XlBytes({0xC0, 0, 0xF8, 4, 0x63})},
        {"brush gray", [&] { return WriteXlBrushGray(p, 128); },
         [&] { return WriteXlBrushGray(p, 129); }, XlBytes({0xC0, 128, 0xF8, 9, 0x63})},
        {"brush rgb", [&] { return WriteXlBrushRgb(p, 1, 2, 3); },
         [&] { return WriteXlBrushRgb(p, 1, 2, 4); },
         XlBytes({0xC8, 0xC0, 3, 1, 2, 3, 0xF8, 11, 0x63})},
        {"null pen", [&] { return WriteXlNullPen(p); },
         [&] { return WriteXlPenGray(p, 0) == 0 ? WriteXlNullPen(p) : -1; },
         XlBytes({0xC0, 0, 0xF8, 5, 0x79})},
        {"pen gray", [&] { return WriteXlPenGray(p, 0); }, [&] { return WriteXlPenGray(p, 1); },
         XlBytes({0xC0, 0, 0xF8, 9, 0x79})},
        {"pen rgb", [&] { return WriteXlPenRgb(p, 0, 0, 0); },
         [&] { return WriteXlPenRgb(p, 255, 0, 0); },
         XlBytes({0xC8, 0xC0, 3, 0, 0, 0, 0xF8, 11, 0x79})},
        {"fill mode", [&] { return WriteXlSetFillMode(p, 1); },
         [&] { return WriteXlSetFillMode(p, 0); }, XlBytes({0xC0, 1, 0xF8, 70, 0x6E})},
        {"miter", [&] { return WriteXlSetMiterLimit(p, 10); },
         [&] { return WriteXlSetMiterLimit(p, 11); }, XlBytes({0xC1, 10, 0, 0xF8, 73, 0x73})},
        {"miter real", [&] { return WriteXlSetMiterLimitReal(p, 1.5f); },
         [&] { return WriteXlSetMiterLimitReal(p, 2.5f); },
         XlBytes({0xC5, 0, 0, 0xC0, 0x3F, 0xF8, 73, 0x73})},
        {"line cap", [&] { return WriteXlSetLineCap(p, 1); },
         [&] { return WriteXlSetLineCap(p, 2); }, XlBytes({0xC0, 1, 0xF8, 71, 0x71})},
        {"line join", [&] { return WriteXlSetLineJoin(p, 1); },
         [&] { return WriteXlSetLineJoin(p, 0); }, XlBytes({0xC0, 1, 0xF8, 72, 0x72})},
        {"solid line", [&] { return WriteXlSolidLine(p); },
         [&] { return WriteXlSetLineDash(p, 2, dash, 0) == 0 ? WriteXlSolidLine(p) : -1; },
         XlBytes({0xC0, 0, 0xF8, 78, 0x70})},
        {"dash", [&] { return WriteXlSetLineDash(p, 2, dash, 0); },
         [&] { return WriteXlSetLineDash(p, 2, otherDash, 0); },
         XlBytes({0xC9, 0xC0, 2, 10, 0, 20, 0, 0xF8, 74, 0x70})},
        {"dash offset", [&] { return WriteXlSetLineDash(p, 2, dash, 5); },
         [&] { return WriteXlSetLineDash(p, 2, dash, 6); },
         XlBytes({0xC9, 0xC0, 2, 10, 0, 20, 0, 0xF8, 74, 0xC1, 5, 0, 0xF8, 67, 0x70})},
        {"pen width", [&] { return WriteXlSetPenWidth(p, 2); },
         [&] { return WriteXlSetPenWidth(p, 3); }, XlBytes({0xC1, 2, 0, 0xF8, 75, 0x7A})},
        {"clip rectangle", [&] { return WriteXlSetClipRectangle(p, 10, 20, 300, 400); },
         [&] { return WriteXlSetClipRectangle(p, 10, 20, 300, 401); },
         XlBytes({0xC0, 0, 0xF8, 83, 0xE3, 10, 0, 20, 0, 0x2C, 1, 0x90, 1, 0xF8, 66, 0x68})},
        {"clip to page", [&] { return WriteXlSetClipToPage(p); },
         [&] { return WriteXlSetClipReplace(p) == 0 ? WriteXlSetClipToPage(p) : -1; },
         XlBytes({0x69})},
        {"clip mode", [&] { return WriteXlSetClipMode(p); },
         [&] {
             // This writer takes no value, so the cached mode is altered by hand to make the next
             // call differ.
             p->xlState.clipMode = 0;
             return WriteXlSetClipMode(p);
         },
         XlBytes({0xC0, 1, 0xF8, 84, 0x7F})},
        {"paint tx", [&] { return WriteXlSetPaintTxMode(p, 1); },
         [&] { return WriteXlSetPaintTxMode(p, 0); }, XlBytes({0xC0, 1, 0xF8, 45, 0x78})},
        {"source tx", [&] { return WriteXlSetSourceTxMode(p, 0); },
         [&] { return WriteXlSetSourceTxMode(p, 1); }, XlBytes({0xC0, 0, 0xF8, 45, 0x7C})},
        {"rop", [&] { return WriteXlSetRop(p, 0xF0); }, [&] { return WriteXlSetRop(p, 0xCC); },
         XlBytes({0xC0, 0xF0, 0xF8, 44, 0x7B})},
        {"brush pattern", [&] { return brushPattern(pattern); },
         [&] { return brushPattern(otherPattern); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        size_t mark = frame.Mark();
        ASSERT_EQ(c.first(), 0);
        const std::string first = frame.Since(mark);
        // The pattern row gives no bytes, so for it only some output is required.
        if (!c.bytes.empty()) {
            EXPECT_EQ(first, c.bytes);
        }
        EXPECT_FALSE(first.empty());
        mark = frame.Mark();
        ASSERT_EQ(c.first(), 0);
        EXPECT_EQ(frame.Since(mark), "") << "skipped";
        mark = frame.Mark();
        ASSERT_EQ(c.changed(), 0);
        EXPECT_FALSE(frame.Since(mark).empty()) << "a change is written";
    }
    // After a reset every writer writes again.
    ASSERT_EQ(ResetXlStateCache(p), 0);
    // Without the reset the clip mode row would be skipped here, as its changed call ended in the
    // same mode its first call sets.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t mark = frame.Mark();
        ASSERT_EQ(c.first(), 0);
        EXPECT_FALSE(frame.Since(mark).empty());
    }
    EXPECT_EQ(std::string(p->xlState.font.fontName), "No Font");
}

TEST(XlStateCacheTest, AColourSpaceChangeMakesBrushAndPenUnknown)
{
    // RGB to grey and back ends in the space the colours were written in, and still both are sent
    // again: the change itself drops them, wherever it ends. Writing the same space drops nothing.
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
    ASSERT_EQ(WriteXlBrushRgb(p, 9, 9, 9), 0);
    ASSERT_EQ(WriteXlPenRgb(p, 9, 9, 9), 0);
    size_t mark = frame.Mark();
    ASSERT_EQ(WriteXlBrushRgb(p, 9, 9, 9), 0);
    EXPECT_EQ(frame.Since(mark), "");
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
    EXPECT_EQ(frame.Since(mark), "") << "the same space";
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlGray), 0);
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
    mark = frame.Mark();
    ASSERT_EQ(WriteXlBrushRgb(p, 9, 9, 9), 0);
    ASSERT_EQ(WriteXlPenRgb(p, 9, 9, 9), 0);
    const auto ops = QvTest::XlOperatorNames(QvTest::ReadXlStream(frame.Since(mark)));
    EXPECT_EQ(ops, (std::vector<std::string>{"SetBrushSource", "SetPenSource"}));
}

TEST(XlStateCacheTest, PalettesArePaddedAndComparedWhole)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    // More bytes than the largest palette holds, and none of them zero, so padding can be told
    // from bytes copied past the given length.
    const std::vector<uint8_t> entries(800, 0x11);
    // Lengths are raised to the next of 2, 16 or 256 entries, an RGB entry being 3 bytes: 3 grey
    // bytes become 16, and 21 RGB bytes are 7 colours and become 16 * 3 = 48. Past 256 entries the
    // call fails.
    const struct
    {
        uint8_t space;
        uint32_t length;
        int result;
        size_t sent; // PaletteData bytes
    } cases[] = {
        {kXlGray, 2, 0, 2}, {kXlGray, 3, 0, 16}, {kXlGray, 256, 0, 256}, {kXlGray, 257, -1, 0},
        {kXlRgb, 6, 0, 6},  {kXlRgb, 21, 0, 48}, {kXlRgb, 768, 0, 768},  {kXlRgb, 769, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const size_t mark = frame.Mark();
        ASSERT_EQ(WriteXlSetPalette(p, c.space, 0, c.length, entries.data()), c.result);
        const QvTest::XlStream s = QvTest::ReadXlStream(frame.Since(mark));
        if (c.result != 0) {
            EXPECT_TRUE(s.operators.empty()) << "nothing written";
            continue;
        }
        ASSERT_EQ(s.operators.size(), 1u);
        const QvTest::XlValue* data = s.operators[0].Find(6);
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->numbers.size(), c.sent);
        if (c.length < c.sent) {
            EXPECT_EQ(data->numbers[c.length], 0) << "padded with zeros";
        }
    }
    // The table's last accepted row left this palette in the cache, and the refused length of 769
    // after it did not disturb it.
    size_t mark = frame.Mark();
    ASSERT_EQ(WriteXlSetPalette(p, kXlRgb, 0, 768, entries.data()), 0);
    EXPECT_EQ(frame.Since(mark), "") << "the same palette";
    std::vector<uint8_t> changed(entries);
    // The last of the 768 bytes, so a comparison that stops short would miss the change.
    changed[767] = 0;
    ASSERT_EQ(WriteXlSetPalette(p, kXlRgb, 0, 768, changed.data()), 0);
    // The mark is still the one from before the skipped call; that call wrote nothing, so what is
    // found here is the changed palette.
    EXPECT_NE(frame.Since(mark), "") << "one byte differs";
    mark = frame.Mark();
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
    EXPECT_NE(frame.Since(mark), "") << "the same space, but a palette is cached";
}

TEST(XlStateCacheTest, LongDashesAndPatternsAreAlwaysResent)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    // Both are longer than the dash and pattern the first test sees skipped. The second pass
    // repeats the first one's values exactly, so output there shows that equal values did not lead
    // to a skip.
    std::vector<uint16_t> dash(21, 4);
    std::vector<uint8_t> pattern(200, 0x0F);
    XlRasterPattern r;
    r.colorSpace = kXlGray;
    r.sourceWidth = 8;
    r.sourceHeight = 200;
    r.destinationWidth = 8;
    r.destinationHeight = 200;
    // With a multiple of 1 the rows are not padded: 200 rows of one byte each make 200 bytes.
    r.padMultiple = 1;
    r.originX = 3;
    r.dataLength = 200;
    r.data = pattern.data();
    for (int i = 0; i < 2; ++i) {
        size_t mark = frame.Mark();
        ASSERT_EQ(WriteXlSetLineDash(p, 21, dash.data(), 0), 0);
        EXPECT_NE(frame.Since(mark), "") << i;
        mark = frame.Mark();
        ASSERT_EQ(WriteXlPenPattern(p, r), 0);
        const QvTest::XlStream s = QvTest::ReadXlStream(frame.Since(mark));
        ASSERT_TRUE(s.error.empty()) << s.error;
        std::vector<std::string> expected = {"BeginRastPattern", "ReadRastPattern",
                                             "EndRastPattern", "SetPenSource"};
        // Only the first pass finds the colour space unknown; in the second it is cached and
        // skipped, while the pattern itself is sent again.
        if (i == 0)
            expected.insert(expected.begin(), "SetColorSpace");
        EXPECT_EQ(QvTest::XlOperatorNames(s), expected) << i;
        // ReadRastPattern is third from the end with or without SetColorSpace: index 5 - 3 = 2 in
        // the first pass, 4 - 3 = 1 in the second.
        const auto& read = s.operators[expected.size() - 3];
        EXPECT_EQ(read.Number(110), 1) << "PadBytesMultiple 1 is written";
        EXPECT_EQ(read.data.size(), 200u);
        EXPECT_EQ(s.operators.back().Find(12)->numbers, (std::vector<double>{3, 0}));
    }
    // No lengths draw a solid line.
    const size_t mark = frame.Mark();
    // A count of 0 needs no array and gives the same bytes as the solid line row of the first
    // test.
    ASSERT_EQ(WriteXlSetLineDash(p, 0, nullptr, 0), 0);
    EXPECT_EQ(frame.Since(mark), XlBytes({0xC0, 0, 0xF8, 78, 0x70}));
}

TEST(XlStateCacheTest, AFailedWriteLeavesTheCacheAsItWas)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    ASSERT_EQ(WriteXlSetPenWidth(p, 4), 0);
    // Closing the sink by its mode alone makes the writes fail but keeps the output file, so the
    // old mode can be put back and writing goes on.
    const int16_t mode = frame.Sink()->mode;
    frame.Sink()->mode = kSinkClosed;
    EXPECT_EQ(WriteXlSetPenWidth(p, 8), -1);
    EXPECT_EQ(WriteXlBrushRgb(p, 1, 1, 1), -1);
    EXPECT_EQ(WriteXlSetClipRectangle(p, 0, 0, 10, 10), -1);
    frame.Sink()->mode = mode;
    EXPECT_EQ(p->xlState.penWidth, 4u);
    EXPECT_EQ(p->xlState.brush.state, kXlSourceUnknown);
    EXPECT_EQ(p->xlState.clipState, kXlClipUnknown);
    // Had the failed call stored 8, this one would be skipped and the stream would stay at a width
    // of 4.
    const size_t mark = frame.Mark();
    ASSERT_EQ(WriteXlSetPenWidth(p, 8), 0);
    EXPECT_NE(frame.Since(mark), "") << "written on the next call";
}

// The page transform writers make an active clip unknown; the page clip stays known.
TEST(XlStateCacheTest, PageTransformsMakeAnActiveClipUnknown)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    // After the origin moves, the same numbers name another area, so a rectangle still held as
    // known would let a needed write be skipped. The page clip has no coordinates and can stay.
    ASSERT_EQ(WriteXlSetClipRectangle(p, 0, 0, 100, 100), 0);
    ASSERT_EQ(WriteXlSetPageOrigin(p, 5, 5), 0);
    EXPECT_EQ(p->xlState.clipState, kXlClipUnknown);
    ASSERT_EQ(WriteXlSetClipToPage(p), 0);
    ASSERT_EQ(WriteXlSetPageScale(p, 2, 2), 0);
    EXPECT_EQ(p->xlState.clipState, kXlClipPage);
    const size_t mark = frame.Mark();
    // Whole turns are taken off and the sign is kept: -370 becomes -10, sent as F6 FF, and 370
    // becomes 10.
    ASSERT_EQ(WriteXlSetPageRotation(p, -370), 0);
    ASSERT_EQ(WriteXlSetPageRotation(p, 370), 0);
    EXPECT_EQ(frame.Since(mark),
              XlBytes({0xC3, 0xF6, 0xFF, 0xF8, 41, 0x76, 0xC3, 10, 0, 0xF8, 41, 0x76}));
}

// A target of its own sink, clip state and direction writes without the record: the page CTM
// turns by the target's direction and leaves the target's clip unknown, not the record's.
TEST(XlStateCacheTest, APageTransformTargetKeepsItsOwnClipAndDirection)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    // The record's clip and the target's start in different known states, so the checks can tell
    // which of the two the write touched.
    ASSERT_EQ(WriteXlSetClipRectangle(p, 0, 0, 100, 100), 0);
    uint32_t clip = kXlClipPath;
    // Direction 2 gives the 2 * 90 = 180 degrees expected below.
    const XlGraphicsTarget target{frame.Sink(), &clip, 2};
    const size_t mark = frame.Mark();
    ASSERT_EQ(WriteXlPageCtm(target, RmMatrix{}), 0);
    EXPECT_EQ(frame.Since(mark).substr(0, 7), XlBytes({0xC3, 180, 0, 0xF8, 41, 0x76, 0x74}))
        << "SetPageRotation 180, SetPageDefaultCTM";
    EXPECT_EQ(clip, kXlClipUnknown);
    EXPECT_EQ(p->xlState.clipState, kXlClipRectangle);
    EXPECT_EQ(WriteXlPageCtm(XlGraphicsTarget{}, RmMatrix{}), -1) << "no sink";
    EXPECT_EQ(WriteXlPageCtm(static_cast<RmPdev*>(nullptr), RmMatrix{}), -1) << "no record";
}

} // namespace
