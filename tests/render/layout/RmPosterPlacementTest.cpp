// Poster placement: the grid of a 2 x 2 poster computed by hand, the walk of a turned page's
// tiles, and the grids that are refused.
#include <gtest/gtest.h>

#include "render/layout/RmJobLayout.h"
#include "render/layout/RmPosterPlacement.h"
#include "tests/render/RmJobFixture.h"

namespace {

using namespace Qvpf;

RmLayoutState Poster(int16_t columns, int16_t rows)
{
    RmLayoutState l;
    l.logicalPage = l.physicalPage = QvTest::A4Page();
    l.resolutionX = l.resolutionY = 254;
    l.zoomPercent = 100;
    l.scaleX = l.scaleY = 10000;
    l.nupCells = 1, l.nupColumns = 1, l.nupRows = 1;
    l.posterColumns = columns, l.posterRows = rows;
    return l;
}

RmMatrix Apply(const RmMatrix& m, float x, float y, float* ox, float* oy)
{
    *ox = m.a * x + m.c * y + m.e;
    *oy = m.b * x + m.d * y + m.f;
    return m;
}

TEST(RmPosterPlacementTest, TwoByTwoTilesCutTheDoubledPage)
{
    // A4 at 254 dpi on an enlarged sheet of 4032 x 5772 printable dots: the page doubles and
    // keeps its printable origin at (42, 42); each tile moves it by one sheet's printable area.
    const RmLayoutState l = Poster(2, 2);
    PosterTileGrid grid;
    ASSERT_EQ(ComputePosterTileGrid(0, &l, &grid), 0);
    EXPECT_EQ(grid.matrix, (RmMatrix{2, 0, 0, 2, 42, 42}));
    EXPECT_FLOAT_EQ(grid.stepX, 2016);
    EXPECT_FLOAT_EQ(grid.stepY, 2886);
    EXPECT_EQ(grid.xFirst, 1u);
    EXPECT_EQ(grid.yStart, 0);
    EXPECT_EQ(grid.yEnd, 1);

    const struct
    {
        int tile;
        float e, f;
    } tiles[] = {{0, 42, 42}, {1, 42 - 2016, 42}, {2, 42, 42 - 2886}, {3, 42 - 2016, 42 - 2886}};
    for (const auto& t : tiles) {
        SCOPED_TRACE(t.tile);
        RmMatrix m;
        ASSERT_EQ(PosterTileMatrix(&grid, t.tile, &m), 0);
        EXPECT_EQ(m, (RmMatrix{2, 0, 0, 2, t.e, t.f}));
    }
    // The middle of the page's printable area is the printable corner of the last tile.
    RmMatrix last;
    ASSERT_EQ(PosterTileMatrix(&grid, 3, &last), 0);
    float x = 0, y = 0;
    (void)Apply(last, 1008, 1443, &x, &y);
    EXPECT_FLOAT_EQ(x, 42);
    EXPECT_FLOAT_EQ(y, 42);

    RmMatrix m;
    EXPECT_EQ(PosterTileMatrix(&grid, 4, &m), -1);
    EXPECT_EQ(PosterTileMatrix(&grid, -1, &m), -1);
}

TEST(RmPosterPlacementTest, QuarterTurnedPageWalksColumnsFromTheLastRow)
{
    PosterTileGrid grid;
    grid.matrix = {0, -1, 1, 0, 0, 0};
    grid.columns = 2, grid.rows = 2;
    grid.stepX = 10, grid.stepY = 20;
    ASSERT_EQ(ComputePosterTileSteps(&grid), 0);
    EXPECT_EQ(grid.xFirst, 0u);
    EXPECT_EQ(grid.yStep, -1);
    EXPECT_EQ(grid.yStart, 1);
    EXPECT_EQ(grid.yEnd, 0);
    // Tiles 0..3 lie at (0, 1), (0, 0), (1, 1), (1, 0).
    const float want[][2] = {{0, -20}, {0, 0}, {-10, -20}, {-10, 0}};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        RmMatrix m;
        ASSERT_EQ(PosterTileMatrix(&grid, t, &m), 0);
        EXPECT_FLOAT_EQ(m.e, want[t][0]);
        EXPECT_FLOAT_EQ(m.f, want[t][1]);
    }
}

TEST(RmPosterPlacementTest, GridsThatCannotBeTiledAreRefused)
{
    PosterTileGrid grid;
    grid.columns = grid.rows = 2;
    const RmMatrix refused[] = {
        {0.7f, 0.7f, -0.7f, 0.7f, 0, 0}, // turned by 45 degrees: a and b both set
        {1, 0, 1, 1, 0, 0},              // sheared: c and d both set
        {0, 0, 0, 1, 0, 0},              // no x at all
    };
    for (const RmMatrix& m : refused) {
        grid.matrix = m;
        EXPECT_EQ(ComputePosterTileSteps(&grid), -1);
    }
    grid.matrix = {};
    grid.columns = 0;
    EXPECT_EQ(ComputePosterTileSteps(&grid), -1) << "an empty grid";

    // A poster whose enlarged sheet passes the geometry's 16-bit lengths, and one of no tiles.
    RmLayoutState huge = Poster(4, 4);
    huge.physicalPage.printableWidth = 9000;
    EXPECT_EQ(ComputePosterTileGrid(0, &huge, &grid), -1);
    const RmLayoutState none = Poster(0, 2);
    EXPECT_EQ(ComputePosterTileGrid(0, &none, &grid), -1);
    EXPECT_EQ(ComputePosterTileGrid(0, nullptr, &grid), -1);
}

} // namespace
