// N-up frames, the blank-back-face rule over the sample's device data, and the turned page's
// placement matrix.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/layout/RmPlacement.h"
#include "render/xl/XlPageFrames.h"
#include "tests/render/RmJobFixture.h"
#include "tests/render/xl/XlTestFrame.h"
#include "platform/WinSpool.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;

// Each frame is checked by the points its lines start from, so a wrong inset, cell size or corner
// order shows as a wrong point. The expected insets equal half the pen plus one dot: 2 / 2 + 1 = 2
// at 600 dpi, 4 / 2 + 1 = 3 at 1200.
TEST(XlPageFramesTest, FramesAreAQuarterPointInsideEachCell)
{
    const struct
    {
        uint16_t dpi;
        double penWidth;
        int inset;
        // A4 is 2100 tenths of a millimetre wide: 2100 * 600 / 254 = 4960.6 dots, half of it
        // 2480.3, cut to 2480.
        double cellWidth, cellHeight; // of A4 halved, truncated to whole dots
    } cases[] = {{600, 2, 2, 2480, 3507}, {1200, 4, 3, 4960, 7015}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        CXlTestFrame frame;
        RmPdev* p = frame.Pdev();
        p->layout = QvTest::FrameLayout(c.dpi, 4);
        p->pageState.ctm.valid = 1;
        const size_t mark = frame.Mark();
        ASSERT_EQ(DrawNupFrames(p, 4), 0);
        const QvTest::XlStream s = QvTest::ReadXlStream(frame.Since(mark));
        ASSERT_TRUE(s.error.empty()) << s.error;
        std::vector<std::string> state;
        for (size_t i = 0; i < 9; ++i)
            state.push_back(QvTest::FormatXlOperator(s.operators[i]));
        EXPECT_EQ(
            state,
            (std::vector<std::string>{
                "SetClipToPage", "SetPenWidth PenWidth=" + std::to_string(int(c.penWidth)),
                "SetLineJoin LineJoinStyle=1", "SetLineCap LineCapStyle=1",
                "SetLineDash SolidLine=0", "SetColorSpace ColorSpace=2",
                "SetBrushSource NullBrush=0", "SetROP ROP3=240", "SetPenSource RGBColor=[0 0 0]"}));
        // Four lines a cell: left edge down, bottom right, right edge up, top left.
        std::vector<std::vector<double>> cursors;
        // Each line sets the cursor once at its start, so 4 cells of 4 lines give the 16 points
        // checked below.
        for (const auto& op : s.operators) {
            if (op.op == 0x6B)
                cursors.push_back(op.Find(76)->numbers);
        }
        ASSERT_EQ(cursors.size(), 16u);
        const double i = c.inset;
        const double w = c.cellWidth, h = c.cellHeight;
        // At 600 dpi the first cell's lines start at (2, 2), (2, 3505), (2478, 3505) and (2478,
        // 2); the second cell's first line starts at 2480 + 2 = 2482 across.
        EXPECT_EQ(cursors[0], (std::vector<double>{i, i}));
        EXPECT_EQ(cursors[1], (std::vector<double>{i, h - i}));
        EXPECT_EQ(cursors[2], (std::vector<double>{w - i, h - i}));
        EXPECT_EQ(cursors[3], (std::vector<double>{w - i, i}));
        EXPECT_EQ(cursors[4], (std::vector<double>{w + i, i})) << "the second cell";
        EXPECT_EQ(QvTest::XlOperatorName(s.operators.back().op), "SetPageRotation");
        EXPECT_EQ(p->pageState.ctm.valid, 1u) << "the compare switch is put back";
        EXPECT_EQ(p->xlState.penWidth, kXlUnknownWord) << "the page CTM reset clears the cache";
    }
    // Without cells the line state and the page matrix are still written.
    CXlTestFrame frame;
    const size_t mark = frame.Mark();
    ASSERT_EQ(DrawNupFrames(frame.Pdev(), 0), 0);
    const auto names = QvTest::XlOperatorNames(QvTest::ReadXlStream(frame.Since(mark)));
    EXPECT_EQ(names.front(), "SetClipToPage");
    EXPECT_EQ(std::count(names.begin(), names.end(), "SetPageDefaultCTM"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "PaintPath"), 0);
    EXPECT_EQ(DrawNupFrames(frame.Pdev(), 33), -1) << "a cell past the largest grid";
    // Without a resolution the frame's pen is that of 600 dpi.
    int32_t insetX = 0, insetY = 0;
    frame.Pdev()->layout.resolutionX = frame.Pdev()->layout.resolutionY = 0;
    ASSERT_EQ(SetupFrameLineState(frame.Pdev(), &insetX, &insetY), 0);
    EXPECT_EQ(insetX, 2);
    EXPECT_EQ(insetY, 2);
}

// A two-up booklet's pages turn their alignment on every other sheet; that moves each page
// inside its half, so every sheet's frames stay on the halves, a half-filled last sheet included.
TEST(XlPageFramesTest, TwoUpBookletFramesStayOnTheHalvesAsTheirPagesTurn)
{
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    RmLayoutState& l = p->layout;
    // Letter pages on A4 halves leave room to align them in.
    l.logicalPage = l.physicalPage = QvTest::A4Page();
    l.logicalPage.paperSizeId = 1;
    l.logicalPage.paperWidth = 2159, l.logicalPage.paperHeight = 2794;
    l.logicalPage.printableWidth = 2075, l.logicalPage.printableHeight = 2710;
    // At 254 dpi a dot is a tenth of a millimetre, the unit of the page sizes above, so they are
    // dot counts as they stand.
    l.resolutionX = l.resolutionY = 254;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    l.nupCells = 2, l.nupColumns = 1, l.nupRows = 2;
    l.cellsTurned = 1, l.sheetTurned = 1;
    l.bookletTwoUp = 1;
    l.bindingSide = 1;
    l.alignment = 1;
    RmMatrix first, second;
    ASSERT_EQ(GetNupCellMatrix(0, &first, &l, 0, 0, 0), 0);
    ASSERT_EQ(GetNupCellMatrix(0, &second, &l, 0, 0, 2), 0);
    // If the two sheets' matrices were equal, frames that wrongly followed the pages would pass as
    // well, and the cases below would prove nothing.
    ASSERT_NE(first, second) << "the second sheet's pages are aligned otherwise";
    int32_t insetX = 0, insetY = 0;
    // Called before the first mark, so its own output stays out of the streams compared; only the
    // insets are used, to move each half's corner in to where the pen starts.
    ASSERT_EQ(SetupFrameLineState(p, &insetX, &insetY), 0);
    std::vector<std::vector<double>> halves;
    for (int i = 0; i < 2; ++i) {
        RmCellRect r;
        ASSERT_EQ(GetNupCellRect(&r, kLayerEndOfSheet, &l, i, 0), 0);
        halves.push_back({double(r.left + insetX), double(r.top + insetY)});
    }
    // Pages done at the end of the sheet, and the cells it used. 4 and 2 is the second sheet,
    // begun after 2 pages, the count given for the second matrix above; 5 and 1 is a third sheet
    // with a single page.
    const struct
    {
        uint16_t pagesAfter, cells;
    } cases[] = {{2, 2}, {4, 2}, {6, 2}, {5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pagesAfter);
        p->logicalPages = c.pagesAfter;
        p->cellsUsed = c.cells;
        const size_t mark = frame.Mark();
        ASSERT_EQ(DrawNupFrames(p, c.cells), 0);
        // Four lines a frame, the first from its top left corner.
        std::vector<std::vector<double>> corners;
        size_t cursor = 0;
        // The counter moves on cursor operators only, since the operator test comes first in the
        // condition; points 0 and 4 are the first corners of the two frames.
        for (const auto& op : QvTest::ReadXlStream(frame.Since(mark)).operators)
            if (op.op == 0x6B && cursor++ % 4 == 0)
                corners.push_back(op.Find(76)->numbers);
        EXPECT_EQ(corners, std::vector(halves.begin(), halves.begin() + c.cells));
    }
}

// The sample's trays by number: 1 to 3 take no blank back face, the bypass tray (4) does; the
// paper-type table knows type 1 only, which takes none. A3 has the paper flag, A4 not.
TEST(XlPageFramesTest, BlankBackFacesFollowTheDeviceData)
{
    CXlTestFrame frame;
    std::u16string name(QvSample::kPrinterName);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, nullptr));
    std::unique_ptr<DeviceData> data = LoadDeviceData(printer);
    ClosePrinter(printer);
    ASSERT_NE(data, nullptr);
    RmPdev* p = frame.Pdev();
    p->deviceData = std::move(data);
    DeviceData* dd = p->deviceData.get();
    // Returns the paper by value, as the looked-up object dies with the lambda's scope. EXPECT is
    // used because ASSERT returns without a value and does not compile in a function that returns
    // one.
    auto paper = [&](uint16_t id) {
        std::unique_ptr<DdObject> object;
        EXPECT_EQ(GetDdValue(false, &dd->ddd, &dd->cdd, kDdValuePaper, &id, nullptr, object),
                  kDdOk);
        return std::get<DdPaperObject>(object->body);
    };
    const DdPaperObject a3 = paper(8);
    const DdPaperObject a4 = paper(9);
    // Paper, tray and paper type can each forbid the blank face alone, and an absent or unlisted
    // one does not: A4 with tray 4 fails on the paper, no paper with tray 1 on the tray, and type
    // 1 fails even with tray 4, while type 2 passes.
    const struct
    {
        const DdPaperObject* paper;
        uint16_t tray;
        uint16_t paperType;
        int allowed;
    } cases[] = {
        {nullptr, 0, 0, 1}, {nullptr, 1, 0, 0}, {nullptr, 4, 0, 1}, {&a4, 4, 0, 0},
        {&a3, 4, 0, 1},     {&a4, 7, 0, 0},     {nullptr, 7, 0, 1}, {&a3, 7, 0, 1},
        {nullptr, 9, 0, 1}, {nullptr, 0, 1, 0}, {nullptr, 4, 1, 0}, {nullptr, 0, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << " type " << c.paperType
                                        << (c.paper == &a3 ? " A3"
                                            : c.paper      ? " A4"
                                                           : ""));
        // The paper type as the settings cache holds it.
        p->hotSettings[0] = {1, 266, kRmTypeUInt16, c.paperType};
        EXPECT_EQ(MediaAllowsBlankBackFace(p, c.paper, c.tray), c.allowed);
    }
    EXPECT_EQ(DeviceDataMediaFlag(p, 4, kMediaTrayTable), 1);
    EXPECT_EQ(DeviceDataMediaFlag(p, 2, kMediaTrayTable), 0);
    EXPECT_EQ(DeviceDataMediaFlag(p, 9, kMediaTrayTable), 1) << "no entry";
    // Moved out of the render device but not freed yet, so the next call finds no data there;
    // FreeDeviceData then gets the object and reports 1.
    std::unique_ptr<DeviceData> held = std::move(p->deviceData);
    EXPECT_EQ(DeviceDataMediaFlag(p, 2, kMediaTrayTable), 1) << "no device data";
    EXPECT_EQ(FreeDeviceData(held), 1);
}

// Two flips cancel in the scale, so only the shift changes: 5 + 10 = 15 across and 7 - 40 + 100 +
// 20 = 87 down. A null matrix gives an error and the result's first value keeps its 9.
TEST(XlPageFramesTest, TheTurnedPlacementFlipsTwiceAndShifts)
{
    const RmMatrix m{2, 0, 0, 3, 5, 7};
    RmMatrix result;
    ASSERT_EQ(ComposeRotatedPlacement(&m, &result, 600, 600, 100, 10, 20, 40), 0);
    EXPECT_EQ(result, (RmMatrix{2, 0, 0, 3, 5 + 10, 7 - 40 + 100 + 20}));
    RmMatrix untouched{9, 9, 9, 9, 9, 9};
    EXPECT_NE(ComposeRotatedPlacement(nullptr, &untouched, 0, 0, 1, 2, 3, 4), 0);
    EXPECT_EQ(untouched.a, 9);
}

} // namespace
