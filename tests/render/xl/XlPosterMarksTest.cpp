// Poster cutting marks: the pen, the twelve marks where the printable area's corners and edge
// middles are, and the sheet as the PCL XL interpreter prints it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlPosterMarks.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/testkit/XlReader.h"
#include "platform/emu/EmuPicture.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;

// A4 with 5 mm margins all round.
RmLayoutState PosterSheet(uint16_t dpi)
{
    RmLayoutState l = QvTest::FrameLayout(dpi, 1);
    // In tenths of a millimetre: 2100 - 2 * 50 = 2000 wide and 2970 - 2 * 50 = 2870 high. Both
    // pages get the same area.
    for (PageGeometry* g : {&l.logicalPage, &l.physicalPage}) {
        g->printableWidth = 2000, g->printableHeight = 2870;
        g->centredLeft = g->centredTop = 50;
    }
    l.posterColumns = l.posterRows = 2;
    return l;
}

// Checks the pen state first, then all twelve segments in drawing order. Their points count from
// the printable area's corner, not the paper's: the first top left mark starts at (1, 1) although
// the margin is 118 dots.
TEST(XlPosterMarksTest, TwelveDashedMarksAlongThePrintableEdges)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    p->layout = PosterSheet(600);
    p->pageState.ctm.valid = 1;
    const size_t mark = frame.Mark();
    ASSERT_EQ(DrawPosterMarks(p), 0);
    const QvTest::XlStream s = QvTest::ReadXlStream(frame.Since(mark));
    ASSERT_TRUE(s.error.empty()) << s.error;
    std::vector<std::string> names = QvTest::XlOperatorNames(s);
    EXPECT_EQ(std::count(names.begin(), names.end(), "PaintPath"), 12);
    std::vector<std::string> state;
    // Only pen, line, ROP and brush operators are kept, so clip and colour-space writes do not
    // shift the indices checked below.
    for (const auto& op : s.operators) {
        const std::string text = QvTest::FormatXlOperator(op);
        if (text.rfind("SetPen", 0) == 0 || text.rfind("SetLine", 0) == 0 ||
            text.rfind("SetROP", 0) == 0 || text.rfind("SetBrush", 0) == 0)
            state.push_back(text);
    }
    // The dash follows the resolution setting: a fifteenth of an inch drawn and a sixtieth left
    // out, which is 40 and 10 dots at 600 dpi.
    const auto resolution = GetRmSettingValue(p, kRmSettingResolution, kRmTypeInt16);
    ASSERT_GE(state.size(), 7u);
    EXPECT_EQ(state[0], "SetPenWidth PenWidth=2") << "a quarter point at 600 dpi, 2 dots";
    EXPECT_EQ(state[1], "SetLineJoin LineJoinStyle=1");
    EXPECT_EQ(state[2], "SetLineCap LineCapStyle=1");
    EXPECT_EQ(state[3], "SetLineDash LineDashStyle=[" + std::to_string(resolution / 15) + " " +
                            std::to_string(resolution / 60) + "]");
    EXPECT_EQ(state[4], "SetBrushSource NullBrush=0");
    EXPECT_EQ(state[5], "SetROP ROP3=240");
    EXPECT_EQ(state[6], "SetPenSource RGBColor=[0 0 0]");

    // 600 dpi: the area is 4724 x 6779 dots, a mark 236 long, inset 1 dot for the pen.
    std::vector<std::vector<double>> segments;
    std::vector<double> from;
    // A LinePath is read for its end point only, so its start is the last SetCursor seen.
    for (const auto& op : s.operators) {
        if (QvTest::XlOperatorName(op.op) == "SetCursor")
            from = op.Find(XlAttr::Point)->numbers;
        else if (QvTest::XlOperatorName(op.op) == "LinePath") {
            const auto& to = op.Find(XlAttr::EndPoint)->numbers;
            segments.push_back({from[0], from[1], to[0], to[1]});
        }
    }
    // 2000 * 600 / 254 = 4724.4 and 2870 * 600 / 254 = 6779.5 are cut to whole dots; v is half the
    // 2-dot pen and g is 10 mm. The middle of the odd height is cut too, 6779 / 2 = 3389, so the
    // left middle mark runs from 3507 up to 3271.
    const double X = 4724, Y = 6779, g = 236, v = 1, bottom = Y - v, right = X - v;
    const std::vector<std::vector<double>> want = {
        {v, bottom, v + g, bottom},
        {v, bottom, v, bottom - g},
        {v, v, v + g, v},
        {v, v, v, v + g},
        {right, bottom, right - g, bottom},
        {right, bottom, right, bottom - g},
        {right, v, right - g, v},
        {right, v, right, v + g},
        {X / 2 - g / 2, bottom, X / 2 + g / 2, bottom},
        {X / 2 - g / 2, v, X / 2 + g / 2, v},
        {v, int(Y) / 2 + g / 2, v, int(Y) / 2 - g / 2},
        {right, int(Y) / 2 + g / 2, right, int(Y) / 2 - g / 2},
    };
    EXPECT_EQ(segments, want);
    EXPECT_EQ(p->pageState.ctm.valid, 1u) << "tracking is back on";
    EXPECT_EQ(p->xlState.penWidth, kXlUnknownWord) << "the state cache is reset";
}

// The darkest grey in a box of the page.
int Darkest(const QvEmu::CPicture& page, int left, int top, int right, int bottom)
{
    // White is the start value, so a box that is empty or lies off the page counts as white; the
    // right and bottom bounds are not part of the box.
    int darkest = 255;
    for (int y = std::max(top, 0); y < std::min(bottom, page.height); ++y)
        for (int x = std::max(left, 0); x < std::min(right, page.width); ++x)
            darkest = std::min<int>(darkest, QvEmu::GreyOf(page.At(x, y)));
    return darkest;
}

TEST(XlPosterMarksTest, MarksPrintAtThePrintableCorners)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    constexpr uint16_t kDpi = 150;
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    ASSERT_EQ(frame.BeginPage(kDpi), 0);
    p->layout = PosterSheet(kDpi);
    ASSERT_EQ(DrawPosterMarks(p), 0);
    ASSERT_EQ(frame.EndPage(), 0);
    QvTest::WriteHostFile(u"C:\\Jobs\\poster-marks.pxl", frame.Output());
    const QvTest::CPclRendering pages =
        QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\poster-marks.pxl"), kDpi);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 1u);
    const QvEmu::CPicture& page = pages.pages[0];
    // At 150 dpi the printable area starts at 29 pixels and is 1181 x 1694; the marks are
    // 59 long, their first dash solid, and the middle of the sheet stays white.
    const int l = 29, t = 29, r = 29 + 1181, b = 29 + 1694;
    // Each box needs only one dark pixel, so gaps in the dash do not matter. The corner boxes
    // begin 4 pixels along the edge and reach 3 to either side of it, so the box for the mark
    // across does not take in the one that runs down.
    const struct
    {
        const char* where;
        int left, top, right, bottom;
    } marks[] = {
        {"top left, across", l + 4, t - 3, l + 30, t + 3},
        {"top left, down", l - 3, t + 4, l + 3, t + 30},
        {"bottom right, across", r - 30, b - 3, r - 4, b + 3},
        {"bottom right, up", r - 3, b - 30, r + 3, b - 4},
        {"top middle", (l + r) / 2 - 20, t - 3, (l + r) / 2, t + 3},
        {"left middle", l - 3, (t + b) / 2, l + 3, (t + b) / 2 + 20},
    };
    for (const auto& m : marks)
        EXPECT_LT(Darkest(page, m.left, m.top, m.right, m.bottom), 128) << m.where;
    // The corner marks end 59 pixels in, so 100 clears them. Along the top edge the empty stretch
    // checked next runs from 109 to 579, between a corner mark ending at 88 and a middle mark
    // starting near 590.
    EXPECT_EQ(Darkest(page, l + 100, t + 100, r - 100, b - 100), 255) << "nothing inside";
    EXPECT_EQ(Darkest(page, l + 80, t - 3, (l + r) / 2 - 40, t + 3), 255)
        << "nothing between the corner and the middle";
}

} // namespace
