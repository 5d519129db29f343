// Poster tile grid and tile matrices.
#include "render/layout/RmPosterPlacement.h"

#include <cstdint>
#include <limits>

#include "render/layout/RmJobLayout.h"

namespace Qvpf {

namespace {

// Splits one logical page over a grid of sheets: the page is placed once on a sheet as large as
// the whole poster, and each tile is that placement shifted back by whole sheets.
// ComputePosterTileGrid builds the placement and the per-sheet steps, then has
// ComputePosterTileSteps derive the walking order from the matrix signs. PosterTileMatrix only
// reads the grid, so the grid has to be computed successfully first.
int Sign(float v)
{
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool FitsInt16(int32_t v)
{
    return v >= 0 && v <= std::numeric_limits<int16_t>::max();
}

} // namespace

int ComputePosterTileGrid(uint32_t layers, const RmLayoutState* layout, PosterTileGrid* grid)
{
    if (layout == nullptr || grid == nullptr || layout->posterColumns < 1 || layout->posterRows < 1)
        return -1;
    // The page is placed on one sheet as large as the whole poster's printable area.
    RmLayoutState enlarged = *layout;
    PageGeometry& sheet = enlarged.physicalPage;
    const int32_t width = int32_t{sheet.printableWidth} * layout->posterColumns;
    const int32_t length = int32_t{sheet.printableHeight} * layout->posterRows;
    // The side offset is added once per outer edge, not once per sheet, so only the printable
    // areas are multiplied.
    const int32_t paperWidth = 2 * int32_t{sheet.centredLeft} + width;
    const int32_t paperLength = 2 * int32_t{sheet.centredTop} + length;
    // The geometry fields are 16 bits wide, so the sums are made in 32 bits and checked before
    // narrowing: 2000 × 16 = 32000 passes, 2000 × 17 = 34000 is refused.
    if (!FitsInt16(width) || !FitsInt16(length) || !FitsInt16(paperWidth) ||
        !FitsInt16(paperLength))
        return -1;
    sheet.printableWidth = static_cast<int16_t>(width);
    sheet.printableHeight = static_cast<int16_t>(length);
    sheet.paperWidth = static_cast<int16_t>(paperWidth);
    sheet.paperHeight = static_cast<int16_t>(paperLength);

    // Filled locally and copied out at the end, so a failure leaves the caller's grid as it was.
    PosterTileGrid g;
    if (GetNupCellMatrix(layers, &g.matrix, &enlarged, 0, 0) != 0)
        return -1;
    (void)TenthMmToDots(layout, &g.stepX, layout->physicalPage.printableWidth, true);
    (void)TenthMmToDots(layout, &g.stepY, layout->physicalPage.printableHeight, false);
    g.columns = layout->posterColumns;
    g.rows = layout->posterRows;
    if (ComputePosterTileSteps(&g) != 0)
        return -1;
    *grid = g;
    return 0;
}

int ComputePosterTileSteps(PosterTileGrid* grid)
{
    if (grid == nullptr)
        return -1;
    PosterTileGrid& g = *grid;
    const RmMatrix& m = g.matrix;
    // Exactly one of a and b, and exactly one of c and d, must be non-zero; a skewed page has no
    // whole-sheet walk.
    if ((m.a != 0) == (m.b != 0) || (m.c != 0) == (m.d != 0))
        return -1;
    g.xFirst = 1, g.xStep = 1, g.yStep = 1;
    const bool sameSign = Sign(m.a) != 0 && Sign(m.a) == Sign(m.d);
    const bool oppositeSigns = Sign(m.b) != 0 && Sign(m.c) != 0 && Sign(m.b) == -Sign(m.c);
    // A page turned a quarter: the tiles run down the columns from the last row.
    if (!sameSign && oppositeSigns)
        g.yStep = -1, g.xFirst = 0;
    g.xStart = 0;
    g.xEnd = static_cast<int16_t>(g.columns - 1);
    if (g.yStep == 1) {
        g.yStart = 0;
        g.yEnd = static_cast<int16_t>(g.rows - 1);
    } else {
        g.yStart = static_cast<int16_t>(g.rows - 1);
        g.yEnd = 0;
    }
    return g.yStart >= 0 && g.columns >= 1 && g.rows >= 1 ? 0 : -1;
}

int PosterTileMatrix(const PosterTileGrid* grid, int tile, RmMatrix* matrix)
{
    if (grid == nullptr || matrix == nullptr || grid->columns < 1 || grid->rows < 1 || tile < 0 ||
        tile >= grid->columns * grid->rows)
        return -1;
    const PosterTileGrid& g = *grid;
    // With 2 columns, 3 rows and xFirst 0, tile 4 gives u = 1, v = 1 and, counting up from row 2,
    // lands on x = 1, y = 1. With xFirst 1 it gives u = 0, v = 2.
    const int u = g.xFirst ? tile % g.columns : tile / g.rows;
    const int v = g.xFirst ? tile / g.columns : tile % g.rows;
    const int x = g.xStart + u * g.xStep;
    const int y = g.yStart + v * g.yStep;
    if (x < 0 || y < 0 || x >= g.columns || y >= g.rows)
        return -1;
    RmMatrix m = g.matrix;
    m.e -= static_cast<float>(x) * g.stepX;
    m.f -= static_cast<float>(y) * g.stepY;
    *matrix = m;
    return 0;
}

} // namespace Qvpf
