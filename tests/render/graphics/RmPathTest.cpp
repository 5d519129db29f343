// Paths and clips as PCL XL: each kind of path to its operators, clip sequences to the clips they
// write, pens to their line attributes, the stamp pass and the failures.
#include "render/graphics/RmPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <cstdint>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorEngine.h"
#include "render/graphics/RmClip.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/PrintedPages.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/WinMemory.h"
#include "platform/emu/EmuRender.h"

namespace {

using namespace Qvpf;
using QvEmu::CPathRecord;

// A MIX carries the foreground operation in its low byte and the background operation in the next
// one. Both are R2_COPYPEN (13), which gives 0x0D0D, so the source simply replaces what it covers.
constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);

// A render device on an open page writing PCL XL, at 600 dpi, with a colour engine that changes
// no colour and a private heap for the clip path copy.
struct CPathDevice
{
    // Declared first and so destroyed last: the device it hands out is still there while the
    // destructor body clears the clip state and the heap.
    QvTest::CXlTestFrame frame;
    QvTest::CCoreAnswers core;
    BRUSHOBJ black{0x000000, nullptr, 0};
    BRUSHOBJ grey{0x808080, nullptr, 0};

    // `styleUnit` is the answer to setting 467, which the cosmetic dash cases vary. The default of
    // 0 leads to the 24 pixel unit those cases expect at 600 dpi.
    explicit CPathDevice(int32_t styleUnit = 0)
    {
        RmPdev* p = frame.Pdev();
        p->deviceModel = &core;
        core.ints = {{20, 600}, {270, 0}, {348, 300},      {386, 0},
                     {454, 0},  {455, 0}, {467, styleUnit}};
        // Comes after `deviceModel` and the answers are in place, so that the values above, 467
        // among them, are what the device works with.
        CacheRmSettings(p, false);
        p->colorEngine.reset(new RmColorEngine);
        // The page is marked as open by hand, so a test can draw straight away without going
        // through the document and page start calls.
        p->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
        p->pageState.ctm.m = RmMatrix{};
        p->heap = HeapCreate(0, 0, 0);
    }
    // The clip path copy lives in the private heap, so the clip state is forgotten while that heap
    // still exists. The handle is then nulled because the device outlives this body.
    ~CPathDevice()
    {
        ForgetClipState(Pdev());
        HeapDestroy(Pdev()->heap);
        Pdev()->heap = nullptr;
    }
    [[nodiscard]] RmPdev* Pdev() { return frame.Pdev(); }

    // A fill passes the grey brush and leaves transform, stroke brush and line attributes null.
    // `options` is the fill mode, which BrokenPathsAndFillOptionsFail sets to values that are
    // refused.
    BOOL Fill(PATHOBJ* path, CLIPOBJ* clip = nullptr, FLONG options = FP_ALTERNATEMODE)
    {
        return StrokeFillPath(Pdev(), path, clip, nullptr, nullptr, nullptr, &grey, nullptr,
                              kCopyPen, options, kXlFill);
    }
    // A stroke passes the black brush and the pen, with no fill brush. Its options are 0, a value
    // that makes a fill fail but is accepted here.
    BOOL Stroke(PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform = nullptr, CLIPOBJ* clip = nullptr)
    {
        return StrokeFillPath(Pdev(), path, clip, xform, &black, line, nullptr, nullptr, kCopyPen,
                              0, kXlStroke);
    }
};

// Points of a run, decoded by its point type: "(x,y) (x,y)".
std::string Points(const QvTest::XlOperator& op)
{
    // Attribute 80 is the run's point type. Types 0 and 1 hold one byte per coordinate, 2 and 3
    // hold two; the odd ones are signed.
    const int type = static_cast<int>(op.Number(80, 3));
    const size_t width = type <= 1 ? 1 : 2;
    std::ostringstream out;
    const auto coordinate = [&](size_t at) {
        int v = op.data[at];
        // Two-byte coordinates are stored low byte first: 0x9C 0xFF is read as 0x9C | 0xFF00 =
        // 65436, which type 3 then turns into 65436 - 65536 = -100.
        if (width == 2)
            v |= op.data[at + 1] << 8;
        // Signed bytes come in as 0 to 255 and are folded back: 206 becomes 206 - 256 = -50.
        if (type == 1 && v > 127)
            v -= 256;
        if (type == 3 && v > 32767)
            v -= 65536;
        return v;
    };
    // A point takes 2 * width bytes, x before y. The bound is checked for the whole point, so
    // leftover bytes are never read: 7 bytes of type 3 give one point, and the last 3 do not show
    // in the text.
    for (size_t at = 0; at + 2 * width <= op.data.size(); at += 2 * width)
        out << (at == 0 ? "" : " ") << '(' << coordinate(at) << ',' << coordinate(at + width)
            << ')';
    return out.str();
}

// The stream's operators, one line each, the runs' points decoded; only those named in `keep`
// when given.
std::vector<std::string> Lines(const std::string& bytes, const std::set<std::string>& keep = {})
{
    const QvTest::XlStream stream = QvTest::ReadXlStream(bytes);
    std::vector<std::string> lines;
    for (const QvTest::XlOperator& op : stream.operators) {
        const std::string name = QvTest::XlOperatorName(op.op);
        // An empty `keep` means no filter, so every operator is listed.
        if (!keep.empty() && !keep.contains(name))
            continue;
        // Operators such as NewPath and PaintPath also have "Path" in their name but carry no
        // points. The check on `data` sends those to the general formatter, as it does for a point
        // run without data.
        std::string line = name.find("Path") != std::string::npos && !op.data.empty()
                               ? name + " " + Points(op)
                               : QvTest::FormatXlOperator(op);
        lines.push_back(line);
    }
    // Added past the filter, so a stream the reader rejects spoils the comparison even when `keep`
    // names just a few operators.
    if (!stream.error.empty())
        lines.push_back("error: " + stream.error);
    return lines;
}

// Operators that build or paint a shape. Colour, pen and clip operators stay out, so the expected
// lists in PathsToTheirOperators hold the shape alone.
const std::set<std::string> kGeometry = {
    "NewPath",       "SetCursor",    "LinePath",  "LineRelPath", "BezierPath",
    "BezierRelPath", "CloseSubPath", "PaintPath", "Rectangle",   "Ellipse"};

// POINTFIX is 28.4 fixed point, so one pixel is 16 units: 100 becomes 1600. A raw step of 1 is
// therefore 1/16 pixel.
POINTFIX Fix(int x, int y)
{
    return {x * 16, y * 16};
}

// One record that is a whole figure: it starts the sub-path, ends it and asks for the closing
// edge, so the first point need not be repeated at the end.
constexpr FLONG kClosed = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;

// Four corners, the fourth edge being left to PD_CLOSEFIGURE. Both orders enclose the same area;
// what differs is whether the first edge runs along the top or down the left side, and that
// decides between Rectangle and a path.
CPathRecord Box(int l, int t, int r, int b, bool horizontalFirst = true)
{
    if (horizontalFirst)
        return {kClosed, {Fix(l, t), Fix(r, t), Fix(r, b), Fix(l, b)}};
    return {kClosed, {Fix(l, t), Fix(l, b), Fix(r, b), Fix(r, t)}};
}

// With `fl` at 0 the pen is cosmetic and its width is read from the integer member of the union.
// The zeroed `cstyle` and `pstyle` make it solid until a test sets them.
LINEATTRS Cosmetic()
{
    LINEATTRS line{};
    line.elWidth.l = 1;
    line.eMiterLimit = 10;
    return line;
}

// LA_GEOMETRIC makes the width a float, hence `elWidth.e` here against `elWidth.l` in Cosmetic().
// The dash style stays empty, so the line is solid.
LINEATTRS Geometric(float width, ULONG join = JOIN_MITER, float miter = 10)
{
    LINEATTRS line{};
    line.fl = LA_GEOMETRIC;
    line.iJoin = join;
    line.iEndCap = ENDCAP_BUTT;
    line.elWidth.e = width;
    line.eMiterLimit = miter;
    return line;
}

} // namespace

TEST(RmPathTest, PathsToTheirOperators)
{
    // LINEATTRS keeps a plain pointer to the dash lengths, so this vector has to live as long as
    // the cases that point into it. The const_cast below is there because `pstyle` is not a
    // pointer to const.
    const std::vector<FLOAT_LONG> dashes = {{.l = 3}, {.l = 1}};
    struct Case
    {
        const char* name;
        std::vector<CPathRecord> records;
        bool ellipse;
        int kind;
        // Used by strokes alone; the fill cases leave it empty.
        LINEATTRS line;
        std::vector<std::string> expected;
    };
    LINEATTRS dashed = Cosmetic();
    dashed.cstyle = 2;
    dashed.pstyle = const_cast<FLOAT_LONG*>(dashes.data());
    // Line runs are relative to the point before: from (100,100) to (100,200) is (0,100). Curve
    // runs are relative to the start of their own curve: from (300,150) the end point (200,100) is
    // (-100,-50), and the next three count from (200,100). The box of no size sits at 800 units;
    // one unit each way gives 799 and 801, whose whole pixels are 49 and 50. In the last case the
    // second record has no PD_BEGINSUBPATH, so its curve goes on from (1000,0) without another
    // SetCursor.
    const std::vector<Case> cases = {
        {"a box traced horizontally first is one Rectangle",
         {Box(100, 100, 300, 200)},
         false,
         kXlFill,
         {},
         {"Rectangle BoundingBox=[100 100 300 200]"}},
        {"the same box traced vertically first is a path",
         {Box(100, 100, 300, 200, false)},
         false,
         kXlFill,
         {},
         {"NewPath", "SetCursor Point=[100 100]", "LineRelPath (0,100) (200,0) (0,-100)",
          "CloseSubPath", "PaintPath"}},
        {"a box of no size grows by 1/16 pixel each way",
         {{kClosed, {Fix(50, 50), Fix(50, 50), Fix(50, 50), Fix(50, 50)}}},
         false,
         kXlStroke,
         Geometric(3, JOIN_MITER),
         {"Rectangle BoundingBox=[49 49 50 50]"}},
        {"a stroked box with a second sub-path is a path",
         {Box(10, 10, 20, 20), Box(30, 30, 40, 40)},
         false,
         kXlStroke,
         Cosmetic(),
         {"NewPath", "SetCursor Point=[10 10]", "LineRelPath (10,0) (0,10) (-10,0)", "CloseSubPath",
          "SetCursor Point=[30 30]", "LineRelPath (10,0) (0,10) (-10,0)", "CloseSubPath",
          "PaintPath"}},
        {"a dashed box is a path",
         {Box(10, 10, 20, 20)},
         false,
         kXlStroke,
         dashed,
         {"NewPath", "SetCursor Point=[10 10]", "LineRelPath (10,0) (0,10) (-10,0)", "CloseSubPath",
          "PaintPath"}},
        {"an engine ellipse filled is one Ellipse",
         {{kClosed | PD_BEZIERS,
           {Fix(300, 150), Fix(300, 100), Fix(250, 100), Fix(200, 100), Fix(150, 100),
            Fix(100, 100), Fix(100, 150)}}},
         true,
         kXlFill,
         {},
         {"Ellipse BoundingBox=[100 100 300 150]"}},
        {"an engine ellipse under a dashed pen is a path of curves",
         {{kClosed | PD_BEZIERS,
           {Fix(300, 150), Fix(300, 100), Fix(250, 100), Fix(200, 100), Fix(150, 100),
            Fix(100, 100), Fix(100, 150)}}},
         true,
         kXlStroke,
         dashed,
         {"NewPath", "SetCursor Point=[300 150]",
          "BezierRelPath (0,-50) (-50,-50) (-100,-50) (-50,0) (-100,0) (-100,50)", "CloseSubPath",
          "PaintPath"}},
        {"an open polyline with a Bézier record after its lines",
         {{PD_BEGINSUBPATH, {Fix(0, 0), Fix(1000, 0)}},
          {PD_BEZIERS | PD_ENDSUBPATH, {Fix(1000, 10), Fix(990, 20), Fix(980, 20)}}},
         false,
         kXlStroke,
         Cosmetic(),
         {"NewPath", "SetCursor Point=[0 0]", "LineRelPath (1000,0)",
          "BezierRelPath (0,10) (-10,20) (-20,20)", "PaintPath"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, so no pen, clip or other state written for one case can
        // affect the next.
        CPathDevice d;
        auto path = QvEmu::MakePathObject(c.records, c.ellipse);
        LINEATTRS line = c.line;
        // Taken after the set-up, so Since() returns just what this one drawing call wrote.
        const size_t mark = d.frame.Mark();
        const BOOL drawn = c.kind == kXlFill ? d.Fill(path.get()) : d.Stroke(path.get(), &line);
        ASSERT_EQ(drawn, TRUE);
        std::vector<std::string> lines = Lines(d.frame.Since(mark), kGeometry);
        EXPECT_EQ(lines, c.expected);
    }
}

TEST(RmPathTest, BrokenPathsAndFillOptionsFail)
{
    {
        // A curve takes three points after the current one. Here four follow the start, which
        // leaves one over; the seven points of the ellipse cases are 1 + 2 * 3.
        SCOPED_TRACE("a Bézier record of four points after its start");
        CPathDevice d;
        auto path = QvEmu::MakePathObject(
            {{kClosed | PD_BEZIERS, {Fix(0, 0), Fix(1, 1), Fix(2, 2), Fix(3, 3), Fix(4, 4)}}});
        // Cleared first, so the error read below must come from the failing call and not from
        // something earlier.
        SetLastError(0);
        EXPECT_EQ(d.Fill(path.get()), FALSE);
        EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    }
    // 0 names no fill mode, and 3 has both the FP_ALTERNATEMODE and the FP_WINDINGMODE bit.
    // Exactly one of them has to be given.
    for (FLONG options : {FLONG{0}, FLONG{3}}) {
        SCOPED_TRACE(options);
        CPathDevice d;
        auto path = QvEmu::MakePathObject({Box(0, 0, 10, 10)});
        EXPECT_EQ(d.Fill(path.get(), nullptr, options), FALSE);
    }
    {
        SCOPED_TRACE("a failed job draws nothing; a suppressed one draws nothing and succeeds");
        CPathDevice d;
        auto path = QvEmu::MakePathObject({Box(0, 0, 10, 10)});
        const size_t mark = d.frame.Mark();
        d.Pdev()->shellFlags |= kShellOutputSuppressed;
        EXPECT_EQ(d.Fill(path.get()), TRUE);
        // The suppressed flag is still set at this point, so the FALSE also shows that a failed
        // document wins over suppressed output.
        d.Pdev()->shellFlags |= kShellDocumentFailed;
        EXPECT_EQ(d.Fill(path.get()), FALSE);
        EXPECT_EQ(d.frame.Since(mark), "");
    }
}

// All steps share one device and run in order: each expected list depends on the clip the steps
// before it left active. Moving, adding or removing a step changes what the later ones must write.
TEST(RmPathTest, ClipSequencesWriteOnlyTheClipsThatChange)
{
    CPathDevice d;
    const auto box = QvEmu::MakePathObject({Box(100, 100, 200, 200)});
    // Its bounds, (100,100) to (200,180), decide which clips matter: `wide` holds them entirely,
    // while `inner` and `outer` both cut them. It is not a box, so it is drawn with NewPath and
    // not as a Rectangle.
    const auto triangle =
        QvEmu::MakePathObject({{kClosed, {Fix(100, 100), Fix(200, 100), Fix(150, 180)}}});
    const auto none = QvEmu::MakeClipObject({});
    const auto wide = QvEmu::MakeClipObject({{0, 0, 1000, 1000}});
    const auto inner = QvEmu::MakeClipObject({{120, 120, 180, 180}});
    const auto outer = QvEmu::MakeClipObject({{110, 110, 900, 900}});
    const auto twoBoxes = QvEmu::MakeClipObject({{100, 100, 150, 150}, {160, 160, 200, 200}});
    // Differs from `twoBoxes` in one right edge, 210 for 200, with the same number of boxes, so
    // the two regions can be told apart by their coordinates alone.
    const auto otherBoxes = QvEmu::MakeClipObject({{100, 100, 150, 150}, {160, 160, 210, 200}});
    LINEATTRS line = Cosmetic();
    const auto stroke = [&](const std::shared_ptr<CLIPOBJ>& clip) {
        return d.Stroke(triangle.get(), &line, nullptr, clip.get());
    };
    // One closed sub-path for each of the region's two boxes, by operator name. The coordinates
    // are stripped before the comparison.
    const std::vector<std::string> regionPath = {"NewPath",      "SetCursor", "LineRelPath",
                                                 "CloseSubPath", "SetCursor", "LineRelPath",
                                                 "CloseSubPath"};
    // Takes `a` by value and appends to that copy, so `regionPath` stays intact for the other
    // steps and calls can be nested.
    const auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Step
    {
        const char* what;
        std::function<BOOL()> draw;
        std::vector<std::string> expected; // what comes before the drawn path
    };
    // SetClipToPage comes before a new clip when the old one is not wider than it. The first
    // region needs none, because the hand-cut box before it has already cleared the clip.
    // SetClipMode is written once and not repeated for the second region; after ResetXlStateCache
    // it is sent again, along with a region that has not changed. The hand-cut box is the overlap
    // of (100,100)-(200,200) with (120,120)-(180,180).
    const std::vector<Step> steps = {
        {"a clip of unknown state is cleared first",
         [&] { return stroke(none); },
         {"SetClipToPage"}},
        {"no clip again writes none", [&] { return stroke(none); }, {}},
        {"a rectangle that holds the whole object writes none", [&] { return stroke(wide); }, {}},
        {"a rectangle that cuts it",
         [&] { return stroke(inner); },
         {"SetClipRectangle ClipRegion=0 BoundingBox=[120 120 180 180]"}},
        {"the same rectangle again", [&] { return stroke(inner); }, {}},
        {"a larger rectangle clears the smaller one first",
         [&] { return stroke(outer); },
         {"SetClipToPage", "SetClipRectangle ClipRegion=0 BoundingBox=[110 110 900 900]"}},
        {"one inside it goes on top",
         [&] { return stroke(inner); },
         {"SetClipRectangle ClipRegion=0 BoundingBox=[120 120 180 180]"}},
        {"a filled box partly outside a rectangle is cut by hand, its clip cleared",
         [&] { return d.Fill(box.get(), inner.get()); },
         {"SetClipToPage", "Rectangle BoundingBox=[120 120 180 180]"}},
        {"a region becomes an even-odd path clip", [&] { return stroke(twoBoxes); },
         join(regionPath, {"SetClipMode ClipMode=1", "SetClipReplace ClipRegion=0"})},
        {"the same region again writes no clip", [&] { return stroke(twoBoxes); }, {}},
        {"another region replaces it", [&] { return stroke(otherBoxes); },
         join(join({"SetClipToPage"}, regionPath), {"SetClipReplace ClipRegion=0"})},
        {"after the page's state was reset the same region is sent again",
         [&] {
             (void)ResetXlStateCache(d.Pdev());
             return stroke(otherBoxes);
         },
         join(join({"SetClipToPage"}, regionPath),
              {"SetClipMode ClipMode=1", "SetClipReplace ClipRegion=0"})},
        {"no clip clears it", [&] { return stroke(none); }, {"SetClipToPage"}},
    };
    // PaintPath is left out, as are the colour and pen operators. The clip path and the drawn path
    // use the same segment operators, which is why the loop below has to cut the drawn one off.
    const std::set<std::string> keep = {"SetClipToPage",  "SetClipRectangle", "SetClipMode",
                                        "SetClipReplace", "NewPath",          "SetCursor",
                                        "LineRelPath",    "CloseSubPath",     "Rectangle"};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const size_t mark = d.frame.Mark();
        ASSERT_EQ(s.draw(), TRUE);
        std::vector<std::string> lines;
        for (const std::string& l : Lines(d.frame.Since(mark), keep)) {
            // Without a space find() returns npos, and substr() then gives the whole line, as
            // wanted for operators without attributes.
            const std::string name = l.substr(0, l.find(' '));
            // The clip operators in full, the clip path's segments by name.
            lines.push_back(name.rfind("SetClip", 0) == 0 || name == "Rectangle" ? l : name);
        }
        // The drawn triangle starts at the last NewPath.
        const auto drawn = std::find(lines.rbegin(), lines.rend(), "NewPath");
        // The step that ends in a Rectangle draws no path, so there is nothing to cut off and the
        // Rectangle itself is compared. "SetClipRectangle" does not count here, since the name has
        // to start the line.
        if (s.expected.empty() || s.expected.back().rfind("Rectangle", 0) != 0) {
            ASSERT_NE(drawn, lines.rend());
            // base() of a reverse iterator is one past the element it refers to, so prev() steps
            // back onto the NewPath itself. From there to the end goes the drawn triangle; the
            // clip path's own NewPath, further up, stays.
            lines.erase(std::prev(drawn.base()), lines.end());
        }
        EXPECT_EQ(lines, s.expected);
    }
}

TEST(RmPathTest, UpdateClipPathCopyComparesWithTheActiveClip)
{
    CPathDevice d;
    RmPdev* p = d.Pdev();
    const std::vector<POINTFIX> a = {Fix(0, 0), Fix(10, 0), Fix(10, 10), Fix(0, 10)};
    // One corner moves by a single unit, 1/16 pixel, so a comparison in whole pixels would take
    // the two paths for the same.
    std::vector<POINTFIX> b = a;
    b[2].x += 1;
    const PATHDATA recordsA[] = {{kClosed, 4, const_cast<POINTFIX*>(a.data())}};
    const PATHDATA recordsB[] = {{kClosed, 4, b.data()}};
    // `empty` points at valid records but counts none of them, so it is the count that makes it
    // fail.
    const PathRecordList listA{recordsA, 1}, listB{recordsB, 1}, empty{recordsA, 0};
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &empty), kClipPathFailed);
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &listA), kClipPathCopied);
    // Each record takes two units of 8 bytes and each point one: (2 * 1 + 4) * 8 = 48.
    EXPECT_EQ(p->clip.pathCopyBytes, (2u * 1 + 4) * 8);
    EXPECT_EQ(p->clip.pathCopyRecords, 1u);
    // Only an active path clip is the same path.
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &listA), kClipPathCopied);
    // Set by hand, because UpdateClipPathCopy leaves the kind alone: the repeat above was copied
    // again although the points were equal. Marking the clip as active is up to the caller.
    p->clip.kind = kRmClipPath;
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &listA), kClipPathSame);
    // A different path replaces the kept copy, which the next call confirms by finding `listB` the
    // same.
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &listB), kClipPathCopied);
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &listB), kClipPathSame);
    // Without a private heap nothing is kept: the path is written from its source each time.
    const HANDLE heap = p->heap;
    // Done before the heap is taken away, since the copy held so far was allocated from it.
    ForgetClipState(p);
    p->heap = nullptr;
    EXPECT_EQ(UpdateClipPathCopy(p, nullptr, &listA), kClipPathUncopied);
    EXPECT_EQ(p->clip.pathCopyBytes, 0u);
    // Put back so that the CPathDevice destructor can destroy it.
    p->heap = heap;
}

// Cosmetic pens write a width and a dash and no join, cap or miter limit. Geometric pens write all
// five, in the order listed.
TEST(RmPathTest, PensToTheirLineAttributes)
{
    const std::vector<FLOAT_LONG> cosmeticDash = {{.l = 3}, {.l = 1}};
    const std::vector<FLOAT_LONG> geometricGap = {{.e = 6}, {.e = 2}, {.e = 4}, {.e = 8}};
    struct Case
    {
        const char* name;
        int32_t styleUnit; // setting 467
        LINEATTRS line;
        std::vector<std::string> expected;
    };
    LINEATTRS dashed = Cosmetic();
    dashed.cstyle = 2;
    dashed.pstyle = const_cast<FLOAT_LONG*>(cosmeticDash.data());
    LINEATTRS alternate = Cosmetic();
    alternate.fl = LA_ALTERNATE;
    // The style 6 2 4 8 begins with a gap, while a dash array begins with a dash. The last length
    // therefore moves to the front, giving 8 6 2 4, and the offset skips it: 8 plus the style
    // state of 1 is 9. The width of 4.9 comes out as 4.
    LINEATTRS gap = Geometric(4.9f, JOIN_BEVEL, 2.5f);
    gap.fl |= LA_STARTGAP;
    gap.iEndCap = ENDCAP_ROUND;
    gap.cstyle = 4;
    gap.pstyle = const_cast<FLOAT_LONG*>(geometricGap.data());
    gap.elStyleState.e = 1;
    // Cosmetic lengths are multiplied by the unit: 3 and 1 give 72 and 24 with 24 pixels, 36 and
    // 12 with 12. Both 0 and a value above 24 fall back to 24.
    const std::vector<Case> cases = {
        {"a cosmetic solid line",
         0,
         Cosmetic(),
         {"SetPenWidth PenWidth=1", "SetLineDash SolidLine=0"}},
        {"cosmetic dashes in units of 24 pixels at 600 dpi",
         0,
         dashed,
         {"SetPenWidth PenWidth=1", "SetLineDash LineDashStyle=[72 24]"}},
        {"cosmetic dashes in units of setting 467",
         12,
         dashed,
         {"SetPenWidth PenWidth=1", "SetLineDash LineDashStyle=[36 12]"}},
        {"setting 467 past 24 keeps 24",
         25,
         dashed,
         {"SetPenWidth PenWidth=1", "SetLineDash LineDashStyle=[72 24]"}},
        {"alternate pixels",
         0,
         alternate,
         {"SetPenWidth PenWidth=1", "SetLineDash LineDashStyle=[1 1]"}},
        {"a geometric miter pen",
         0,
         Geometric(5),
         {"SetLineJoin LineJoinStyle=0", "SetLineCap LineCapStyle=0",
          "SetMiterLimit MiterLength=10", "SetPenWidth PenWidth=5", "SetLineDash SolidLine=0"}},
        {"a miter limit below 1 is raised to 1",
         0,
         Geometric(5, JOIN_ROUND, 0.5f),
         {"SetLineJoin LineJoinStyle=1", "SetLineCap LineCapStyle=0", "SetMiterLimit MiterLength=1",
          "SetPenWidth PenWidth=5", "SetLineDash SolidLine=0"}},
        {"a fractional miter, a truncated width and a style that starts with a gap",
         0,
         gap,
         {"SetLineJoin LineJoinStyle=2", "SetLineCap LineCapStyle=1",
          "SetMiterLimit MiterLength=2.5", "SetPenWidth PenWidth=4",
          "SetLineDash LineDashStyle=[8 6 2 4] DashOffset=9"}},
    };
    const std::set<std::string> keep = {"SetLineJoin", "SetLineCap", "SetMiterLimit", "SetPenWidth",
                                        "SetLineDash"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The style unit goes in through the constructor, before the settings are cached.
        CPathDevice d(c.styleUnit);
        auto path =
            QvEmu::MakePathObject({{PD_BEGINSUBPATH | PD_ENDSUBPATH, {Fix(0, 0), Fix(99, 0)}}});
        LINEATTRS line = c.line;
        const size_t mark = d.frame.Mark();
        ASSERT_EQ(d.Stroke(path.get(), &line), TRUE);
        EXPECT_EQ(Lines(d.frame.Since(mark), keep), c.expected);
    }
}

TEST(RmPathTest, GeometricPensFollowTheirTransform)
{
    const auto path =
        QvEmu::MakePathObject({{PD_BEGINSUBPATH | PD_ENDSUBPATH, {Fix(0, 0), Fix(99, 0)}}});
    {
        SCOPED_TRACE("a scale of equal whole parts widens the pen once");
        CPathDevice d;
        // The whole parts, signs aside, are both 2, so the pen itself is widened and the page
        // scale stays as it is. The fractions still count in the width: 3 * 2 would be 6, and 8 is
        // expected.
        auto scale = QvEmu::MakeXformObject({2.4f, 0, 0, -2.6f, 0, 0});
        LINEATTRS line = Geometric(3);
        const size_t mark = d.frame.Mark();
        ASSERT_EQ(d.Stroke(path.get(), &line, scale.get()), TRUE);
        EXPECT_EQ(Lines(d.frame.Since(mark), {"SetPenWidth", "SetPageScale", "SetPageDefaultCTM"}),
                  (std::vector<std::string>{"SetPenWidth PenWidth=8"}));
    }
    {
        SCOPED_TRACE("another scale is the page's while the pen paints");
        CPathDevice d;
        // A page scale other than 1 shows that the pen's scale is combined with it and that the
        // old value is restored, not just reset. SetPageCtm returns 0 on success.
        d.Pdev()->pageState.ctm.m = {0.5f, 0, 0, 0.5f, 0, 0};
        ASSERT_EQ(SetPageCtm(&d.Pdev()->pageState, d.Pdev()->pageState.ctm.m), 0);
        // Whole parts 1 and 3 differ, so no single pen width will do. The page scale becomes 0.5 *
        // 1.5 = 0.75 by 0.5 * 3 = 1.5 while the pen paints.
        auto scale = QvEmu::MakeXformObject({1.5f, 0, 0, 3, 0, 0});
        LINEATTRS line = Geometric(3);
        const size_t mark = d.frame.Mark();
        ASSERT_EQ(d.Stroke(path.get(), &line, scale.get()), TRUE);
        // The order matters: the path is written under the old page scale, so its points do not
        // move, and the new scale is set between NewPath and PaintPath to shape the pen alone. The
        // width stays 3. Right after painting the old scale returns.
        EXPECT_EQ(
            Lines(d.frame.Since(mark),
                  {"SetPenWidth", "SetPageScale", "SetPageDefaultCTM", "PaintPath", "NewPath"}),
            (std::vector<std::string>{"SetPenWidth PenWidth=3", "NewPath", "SetPageDefaultCTM",
                                      "SetPageScale PageScale=[0.75 1.5]", "PaintPath",
                                      "SetPageDefaultCTM", "SetPageScale PageScale=[0.5 0.5]"}));
        // The device's own record of the page matrix has to agree with the scale restored in the
        // stream.
        EXPECT_EQ(d.Pdev()->pageState.ctm.m, (RmMatrix{0.5f, 0, 0, 0.5f, 0, 0}));
    }
    // The first matrix is applied first. Its translation (10,20) then moves by (5,7) to (15,27);
    // the other way round it would be (2 * 5 + 10, 3 * 7 + 20) = (20,41).
    EXPECT_EQ(MultiplyAffine({2, 0, 0, 3, 10, 20}, {1, 0, 0, 1, 5, 7}),
              (RmMatrix{2, 0, 0, 3, 15, 27}));
    // A quarter turn followed by a doubling, which covers the off-diagonal terms.
    EXPECT_EQ(MultiplyAffine({0, 1, -1, 0, 0, 0}, {2, 0, 0, 2, 0, 0}),
              (RmMatrix{0, 2, -2, 0, 0, 0}));
}

TEST(RmPathTest, AStampPendingPaintsThePathTwice)
{
    CPathDevice d;
    RmPdev* p = d.Pdev();
    p->stampSwitch = 1;
    p->jobOptions.StampPerPage = 1;
    p->jobOptions.stampValue = 1;
    // A triangle, because a filled box would be written as a Rectangle and there would be no
    // PaintPath to count.
    auto path = QvEmu::MakePathObject({{kClosed, {Fix(0, 0), Fix(50, 0), Fix(20, 40)}}});
    const size_t mark = d.frame.Mark();
    ASSERT_EQ(d.Fill(path.get()), TRUE);
    const std::vector<std::string> lines = Lines(d.frame.Since(mark), {"PaintPath", "SetROP"});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "PaintPath"), 2);
    // The second pass ORs the colour into the mesh the first darkened.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SetROP ROP3=250"), lines.end());
}

// On one device the same miter pen strokes first a box of no size and then a real one. The second
// stroke shows that the round join belongs to that one drawing: the pen's own join is written
// again.
TEST(RmPathTest, ABoxOfNoSizeStrokesWithRoundJoins)
{
    CPathDevice d;
    auto dot =
        QvEmu::MakePathObject({{kClosed, {Fix(50, 50), Fix(50, 50), Fix(50, 50), Fix(50, 50)}}});
    auto box = QvEmu::MakePathObject({Box(10, 10, 20, 20)});
    LINEATTRS miter = Geometric(3, JOIN_MITER);
    size_t mark = d.frame.Mark();
    ASSERT_EQ(d.Stroke(dot.get(), &miter), TRUE);
    EXPECT_EQ(Lines(d.frame.Since(mark), {"SetLineJoin"}),
              (std::vector<std::string>{"SetLineJoin LineJoinStyle=1"}));
    mark = d.frame.Mark();
    ASSERT_EQ(d.Stroke(box.get(), &miter), TRUE);
    EXPECT_EQ(Lines(d.frame.Since(mark), {"SetLineJoin"}),
              (std::vector<std::string>{"SetLineJoin LineJoinStyle=0"}));
}

// Each device starts with an unknown clip, for which a clipped drawing writes at least one clip
// operator. The layers marked as not clipped must write none at all, not even SetClipToPage.
TEST(RmPathTest, UnclippedLayersKeepThePrintersClip)
{
    // Cuts the path, which reaches (50,40), so a clipped drawing has a real reason to write a
    // clip.
    const auto cut = QvEmu::MakeClipObject({{0, 0, 20, 20}});
    const auto path = QvEmu::MakePathObject({{kClosed, {Fix(0, 0), Fix(50, 0), Fix(20, 40)}}});
    const struct
    {
        const char* what;
        uint32_t stamp, perSheet, headerFooter, headerFooterClip;
        bool clipped;
    } cases[] = {
        {"the page itself", 0, 0, 0, 0, true},
        {"header and footer with their clip switch clear", 0, 0, 1, 0, false},
        {"header and footer with their clip switch set", 0, 0, 1, 1, true},
        {"a stamp per sheet", 1, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPathDevice d;
        RmPdev* p = d.Pdev();
        p->stampSwitch = c.stamp;
        p->jobOptions.StampPerSheet = static_cast<int32_t>(c.perSheet);
        p->headerFooterSwitch = c.headerFooter;
        p->clip.headerFooterClip = c.headerFooterClip;
        const size_t mark = d.frame.Mark();
        ASSERT_EQ(d.Fill(path.get(), cut.get()), TRUE);
        const std::vector<std::string> clips =
            Lines(d.frame.Since(mark), {"SetClipRectangle", "SetClipToPage"});
        EXPECT_EQ(!clips.empty(), c.clipped);
    }
}

namespace {

using QvTest::OnSheetOf;

// Axis-aligned fills: a box as one Rectangle, a box traced vertically first, a box cut by hand
// to a rectangle clip, an L under that clip, a box under a region of two boxes.
void AxisAlignedFills(HDC dc)
{
    // Without an outline the page shows the fills alone, so their edges can be compared exactly.
    SelectObject(dc, GetStockObject(NULL_PEN));
    // `old` is the brush the DC came with. It goes back at the end, which also frees the last
    // brush made here.
    HGDIOBJ old = SelectObject(dc, CreateSolidBrush(RGB(128, 128, 128)));
    Rectangle(dc, 300, 300, 1300, 800);
    const POINT vertical[] = {{1500, 300}, {1500, 800}, {2500, 800}, {2500, 300}};
    Polygon(dc, vertical, 4);
    // SelectObject returns the brush it replaces, so the former one is deleted once it is no
    // longer selected. The later brush changes work the same way.
    DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(60, 60, 60))));
    // The box drawn next, 300 to 1200 by 1000 to 1900, is left with 500 to 1200 by 1100 to 1700.
    IntersectClipRect(dc, 500, 1100, 1500, 1700);
    Rectangle(dc, 300, 1000, 1200, 1900);
    const POINT ell[] = {{1000, 1000}, {1800, 1000}, {1800, 1300},
                         {1300, 1300}, {1300, 1900}, {1000, 1900}};
    Polygon(dc, ell, 6);
    SelectClipRgn(dc, nullptr);
    HRGN one = CreateRectRgn(2000, 1100, 2600, 1500);
    HRGN two = CreateRectRgn(2800, 1400, 3600, 1900);
    // The first region is both a source and the result, so `two` is no longer needed for drawing
    // and is just deleted below.
    CombineRgn(one, one, two, RGN_OR);
    // GDI selects a copy of the region, so both handles still belong to this function and are
    // deleted at the end.
    SelectClipRgn(dc, one);
    Rectangle(dc, 1900, 1000, 3700, 2000);
    SelectClipRgn(dc, nullptr);
    DeleteObject(one);
    DeleteObject(two);
    DeleteObject(SelectObject(dc, old));
}

// Strokes and curves: an outlined box, stars in both fill modes, a wide mitred zigzag, a slanted
// triangle under a rectangle clip, ellipses filled and outlined, a Bézier wave, a box inside an
// elliptic clip.
void StrokesAndCurves(HDC dc)
{
    SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ old = SelectObject(dc, CreateSolidBrush(RGB(200, 200, 200)));
    Rectangle(dc, 2700, 300, 3700, 800);
    const POINT star[] = {{800, 1000}, {1100, 1900}, {300, 1350}, {1300, 1350}, {500, 1900}};
    SetPolyFillMode(dc, ALTERNATE);
    Polygon(dc, star, 5);
    // The same star moved 1400 to the right. Its lines cross, so ALTERNATE leaves the middle empty
    // and WINDING fills it.
    POINT star2[5];
    for (int i = 0; i < 5; ++i)
        star2[i] = {star[i].x + 1400, star[i].y};
    SetPolyFillMode(dc, WINDING);
    Polygon(dc, star2, 5);
    const LOGBRUSH brush{BS_SOLID, RGB(0, 0, 0), 0};
    HPEN wide = ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 24, &brush, 0, nullptr);
    HGDIOBJ oldPen = SelectObject(dc, wide);
    const POINT zigzag[] = {{3000, 1100}, {3400, 1800}, {3800, 1100}};
    Polyline(dc, zigzag, 3);
    // The wide pen has to be out of the DC before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(wide);
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(100, 100, 100))));
    IntersectClipRect(dc, 500, 2200, 1500, 2800);
    const POINT triangle[] = {{1000, 2000}, {1800, 3000}, {1000, 3000}};
    Polygon(dc, triangle, 3);
    SelectClipRgn(dc, nullptr);
    Ellipse(dc, 1800, 2100, 3000, 2900);
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, 300, 3200, 1500, 4000);
    // Seven points make two curves: a start and three for each, the second starting at the fourth
    // point.
    const POINT wave[] = {{1800, 3600}, {2200, 3200}, {2600, 4000}, {3000, 3600},
                          {3400, 3200}, {3800, 4000}, {4200, 3600}};
    PolyBezier(dc, wave, 7);
    // Between BeginPath and EndPath the ellipse is recorded and not drawn. SelectClipPath then
    // turns it into the clip and uses the path up; RGN_COPY replaces the clip there was.
    BeginPath(dc);
    Ellipse(dc, 1000, 4300, 2600, 5300);
    EndPath(dc);
    SelectClipPath(dc, RGN_COPY);
    SelectObject(dc, GetStockObject(NULL_PEN));
    DeleteObject(SelectObject(dc, CreateSolidBrush(RGB(40, 40, 40))));
    // Reaches past the ellipse on the left, top and bottom and ends inside it on the right, so the
    // result has both curved and straight edges.
    Rectangle(dc, 900, 4200, 2000, 5400);
    SelectClipRgn(dc, nullptr);
    DeleteObject(SelectObject(dc, old));
}

} // namespace

TEST(RmPathTest, PagesOfPathsAndClipsPrintAsTheirReference)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    // Pages come in the order of the drawing functions: index 0 is AxisAlignedFills, index 1 is
    // StrokesAndCurves.
    const QvTest::CPrintedPages pages =
        QvTest::PrintPages({AxisAlignedFills, StrokesAndCurves}, u"Paths", u"C:\\Jobs\\paths.pxl");
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    // The counts are asserted and not just expected, because the comparisons below index both
    // lists.
    ASSERT_EQ(pages.printed.pages.size(), 2u);
    ASSERT_EQ(pages.reference.size(), 2u);
    // Axis-aligned edges land on the reference's pixels: a box fills its rows from top to
    // bottom - 1, as the engine fills it.
    const QvTest::CPageDifference fills = QvTest::ComparePages(
        pages.printed.pages[0], OnSheetOf(pages.reference[0], pages.printed.pages[0]), {8, 0, 0.0});
    EXPECT_TRUE(fills.matches) << fills.report;
    // The interpreter paints every pixel a slanted edge or a thin stroke touches, the engine
    // those whose centre it covers: a pixel apart at most.
    const QvTest::CPageDifference curves = QvTest::ComparePages(
        pages.printed.pages[1], OnSheetOf(pages.reference[1], pages.printed.pages[1]),
        {64, 1, 0.0005});
    EXPECT_TRUE(curves.matches) << curves.report;
}
