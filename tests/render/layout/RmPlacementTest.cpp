// Page placement: matrices and cell rectangles computed by hand for plain, landscape, turned,
// zoomed, shifted and N-up pages, front and back.
#include <gtest/gtest.h>

#include <cmath>

#include "render/layout/RmJobLayout.h"
#include "render/layout/RmPlacement.h"
#include "tests/render/RmJobFixture.h"

namespace {

using namespace Qvpf;

// At 254 dpi one dot is 0.1 mm, so the hand computations read in the layout's own numbers.
RmLayoutState Layout(uint16_t cells = 1, int16_t columns = 1, int16_t rows = 1)
{
    RmLayoutState l;
    l.logicalPage = l.physicalPage = QvTest::A4Page();
    l.resolutionX = l.resolutionY = 254;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    l.nupCells = cells;
    l.nupColumns = columns;
    l.nupRows = rows;
    l.cellsTurned = cells == 2 || cells == 8 || cells == 32 ? 1 : 0;
    l.sheetTurned = l.cellsTurned;
    return l;
}

void ExpectMatrix(const RmMatrix& m, const RmMatrix& want)
{
    EXPECT_NEAR(m.a, want.a, 1e-4);
    EXPECT_NEAR(m.b, want.b, 1e-4);
    EXPECT_NEAR(m.c, want.c, 1e-4);
    EXPECT_NEAR(m.d, want.d, 1e-4);
    EXPECT_NEAR(m.e, want.e, 0.02);
    EXPECT_NEAR(m.f, want.f, 0.02);
}

RmMatrix Cell(const RmLayoutState& l, int index, int side = 0)
{
    RmMatrix m;
    EXPECT_EQ(GetNupCellMatrix(0, &m, &l, index, side), 0);
    return m;
}

TEST(RmPlacementTest, MatrixProductAppliesTheFirstMatrixFirst)
{
    const RmMatrix scale{2, 0, 0, 3, 0, 0};
    const RmMatrix move{1, 0, 0, 1, 10, 20};
    RmMatrix out;
    ASSERT_EQ(ConcatMatrix(&out, &scale, &move), 0);
    EXPECT_EQ(out, (RmMatrix{2, 0, 0, 3, 10, 20}));
    ASSERT_EQ(ConcatMatrix(&out, &move, &scale), 0);
    EXPECT_EQ(out, (RmMatrix{2, 0, 0, 3, 20, 60}));
    RmMatrix m{};
    ASSERT_EQ(TranslateBefore(&m, 5, 6), 0);
    ASSERT_EQ(FlipBefore(&m), 0);
    EXPECT_EQ(m, (RmMatrix{1, 0, 0, -1, 5, 6}));
    ASSERT_EQ(TurnBefore(&m, 90), 0);
    EXPECT_EQ(m, (RmMatrix{0, -1, -1, 0, 5, 6}));
    EXPECT_EQ(TurnBefore(&m, 45), -1);
    EXPECT_EQ(ConcatMatrix(nullptr, &move, &scale), -1);
}

TEST(RmPlacementTest, PlainPagesLandOnTheSheetsPrintableArea)
{
    // Same paper: the printable origin goes to the sheet's.
    ExpectMatrix(Cell(Layout(), 0), {1, 0, 0, 1, 42, 42});

    RmLayoutState landscape = Layout();
    landscape.orientation = 1;
    landscape.landscapeSetting = 1;
    landscape.sheetTurned = 1;
    ExpectMatrix(Cell(landscape, 0), {0, -1, 1, 0, 42, 2928});

    // Binding edge 3 turns the page about the centre of its printable area.
    RmLayoutState turned = Layout();
    turned.bindingEdge = 3;
    ExpectMatrix(Cell(turned, 0), {-1, 0, 0, -1, 2058, 2928});
    turned.bindingEdge = 2; // the far edge of a portrait page
    ExpectMatrix(Cell(turned, 0), {-1, 0, 0, -1, 2058, 2928});
    turned.bindingEdge = 1;
    ExpectMatrix(Cell(turned, 0), {1, 0, 0, 1, 42, 42});

    RmLayoutState zoom = Layout();
    zoom.zoomOn = 1;
    zoom.zoomPercent = 50;
    ExpectMatrix(Cell(zoom, 0), {0.5f, 0, 0, 0.5f, 42, 42});
}

TEST(RmPlacementTest, MarginShiftKeepsItsEdgeFree)
{
    RmLayoutState l = Layout();
    l.logicalPage.centredLeft = l.physicalPage.centredLeft = 50;
    l.logicalPage.printableWidth = l.physicalPage.printableWidth = 2000;
    l.marginShiftEdge = 1;
    l.shiftFront = l.shiftBack = 200;
    l.duplexMode = 2;
    l.logicalPage.marginLeft = 50;
    // The whole area moves 15 mm right; on the back of a long-edge sheet the right edge is kept.
    ExpectMatrix(Cell(l, 0, 0), {1, 0, 0, 1, 200, 42});
    ExpectMatrix(Cell(l, 0, 1), {1, 0, 0, 1, -100, 42});
    // Fitting moves only the left edge and scales the page into what is left.
    l.fitToPaper = 1;
    ExpectMatrix(Cell(l, 0, 0), {0.925f, 0, 0, 0.925f, 200, 42});
}

TEST(RmPlacementTest, TwoUpCellsTurnThePagesIntoHalves)
{
    RmLayoutState l = Layout(2, 1, 2);
    const float k = 2016.0f / 2886.0f;
    ExpectMatrix(Cell(l, 0), {0, -k, k, 0, 42, 1485});
    ExpectMatrix(Cell(l, 1), {0, -k, k, 0, 42, 2928});
    RmCellRect rect;
    ASSERT_EQ(GetNupCellRect(&rect, 0, &l, 0, 0), 0);
    EXPECT_EQ(rect, (RmCellRect{42, 42, 2058, 1485}));
    ASSERT_EQ(GetNupCellRect(&rect, 0, &l, 1, 0), 0);
    EXPECT_EQ(rect, (RmCellRect{42, 1485, 2058, 2928}));

    // Order 1 on the turned sheet fills row 0 first.
    l.nupOrder = 1;
    ExpectMatrix(Cell(l, 0), {0, -k, k, 0, 42, 2928});

    // The back of a short-edge sheet mirrors the alignment left-right: 0 becomes 1.
    l.nupOrder = 0;
    l.duplexMode = 1;
    const float leftover = 1443 - 2016 * k;
    ExpectMatrix(Cell(l, 0, 0), {0, -k, k, 0, 42, 1485});
    ExpectMatrix(Cell(l, 0, 1), {0, -k, k, 0, 42, 1485 - leftover});
    l.alignment = 4; // centred on both sides
    ExpectMatrix(Cell(l, 0, 0), {0, -k, k, 0, 42, 1485 - leftover / 2});
}

TEST(RmPlacementTest, FourUpCellsFollowTheirOrder)
{
    RmLayoutState l = Layout(4, 2, 2);
    l.nupOrder = 3; // code 4: the first page top left, across then down
    ExpectMatrix(Cell(l, 0), {0.5f, 0, 0, 0.5f, 42, 42});
    ExpectMatrix(Cell(l, 1), {0.5f, 0, 0, 0.5f, 1050, 42});
    ExpectMatrix(Cell(l, 3), {0.5f, 0, 0, 0.5f, 1050, 1485});
    // A cell index past the grid wraps; one of 32 or more, or a bad side, fails.
    ExpectMatrix(Cell(l, 4), {0.5f, 0, 0, 0.5f, 42, 42});
    RmMatrix m;
    EXPECT_EQ(GetNupCellMatrix(0, &m, &l, 32, 0), -1);
    EXPECT_EQ(GetNupCellMatrix(0, &m, &l, 0, 2), -1);
    EXPECT_EQ(GetNupCellMatrix(0, &m, &l, -1, 0), -1);

    // Orders 0-2 have no placement of their own: rows from the first, as code 0.
    for (int order : {0, 1, 2}) {
        SCOPED_TRACE(order);
        EXPECT_EQ(CellOrderCode(4, order, 0), 0);
        EXPECT_EQ(CellOrderCode(16, order, 1), 0);
    }
    l.nupOrder = 0;
    ExpectMatrix(Cell(l, 0), {0.5f, 0, 0, 0.5f, 42, 1485});
}

TEST(RmPlacementTest, CellOrderCodesFollowTheTable)
{
    struct CCase
    {
        uint16_t cells;
        uint32_t turned;
        int codes[7];
    };
    const CCase cases[] = {
        {1, 0, {4, 4, 4, 4, 4, 4, 4}}, {2, 1, {5, 1, 5, 1, 1, 5, 5}}, {2, 0, {1, 5, 1, 5, 5, 1, 1}},
        {9, 1, {0, 0, 0, 1, 0, 5, 4}}, {8, 0, {0, 0, 0, 4, 5, 6, 7}},
    };
    for (const CCase& c : cases)
        for (int order = 0; order < 7; ++order)
            EXPECT_EQ(CellOrderCode(c.cells, order, c.turned), c.codes[order])
                << c.cells << " cells, order " << order;
}

TEST(RmPlacementTest, PaperOffsetIsConvertedToDots)
{
    RmLayoutState l = Layout();
    l.resolutionX = l.resolutionY = 508; // two dots per 0.1 mm
    const RmMatrix m{1, 0, 0, 1, 10, 20};
    RmMatrix out;
    ASSERT_EQ(ApplyPaperOffset(&l, 0, &out, &m, 5, 7), 0);
    EXPECT_EQ(out, (RmMatrix{-1, 0, 0, -1, 0, -6}));
    l.bookletTwoUp = 1;
    ASSERT_EQ(ApplyPaperOffset(&l, kLayerStamp, &out, &m, 5, 7), 0);
    EXPECT_EQ(out, (RmMatrix{-1, 0, 0, -1, -5, -13}));

    float dots = 3;
    RmLayoutState none;
    ASSERT_EQ(TenthMmToDots(&none, &dots, 100, true), 0);
    EXPECT_EQ(dots, 3); // no resolution: left as it was
    EXPECT_EQ(TenthMmToDots(nullptr, &dots, 100, true), -1);
}

TEST(RmPlacementTest, LoadedLayoutsGiveFiniteMatrices)
{
    // Every N-up count, order and orientation through the loaded layout.
    for (int cells : {1, 2, 4, 8, 9, 16, 32})
        for (int order = 0; order <= 6; ++order)
            for (int orientation : {1, 2}) {
                QvTest::CJobDevice device;
                device.Set(295, cells);
                device.Set(264, order);
                device.Set(7, orientation);
                device.Set(382, 4);
                RmJobOptions options;
                RmLayoutState l;
                ASSERT_EQ(device.Load(options, l), 0);
                l.logicalPage = l.physicalPage = QvTest::A4Page();
                l.orientation = orientation == 2 ? 1 : 0;
                for (int i = 0; i < cells; ++i) {
                    RmMatrix m;
                    ASSERT_EQ(GetNupCellMatrix(0, &m, &l, i, i % 2), 0);
                    for (float v : {m.a, m.b, m.c, m.d, m.e, m.f})
                        ASSERT_TRUE(std::isfinite(v)) << cells << " " << order << " " << i;
                    RmCellRect r;
                    ASSERT_EQ(GetNupCellRect(&r, 0, &l, i, 0), 0);
                    EXPECT_LT(r.left, r.right);
                    EXPECT_LT(r.top, r.bottom);
                }
            }
}

} // namespace
