// Booklet halves as the two cells of a two-up sheet; poster tiles as steps over the enlarged page.
#include "render/job/RmPlacementSeam.h"

namespace Qvpf {

// Works out where booklet pages and poster tiles land, by altering a copy of the layout and asking
// GetNupCellMatrix for a cell of it. A booklet caller fills the parameters here, then passes them
// to ComposeBookletPageMatrix; the poster grid needs one call.
int FillBookletCellParams(BookletCellParams* params, const RmJobOptions&,
                          const RmLayoutState& layout, int32_t half, uint32_t turned, uint16_t,
                          uint16_t creepSteps, uint16_t creepIndex)
{
    if (params == nullptr || (half != 0 && half != 1))
        return -1;
    *params = BookletCellParams{
        layout,           half,       turned,    layout.bindingMargin, layout.creepMargin,
        layout.creepSize, creepSteps, creepIndex};
    return 0;
}

int ComposeBookletPageMatrix(RmMatrix* matrix, const BookletCellParams& params)
{
    if (matrix == nullptr)
        return -1;
    // The copy is forced to two columns and one row, with zoom, image shift and margin shift off,
    // so the job's own N-up settings cannot move the halves.
    RmLayoutState two = params.layout;
    two.nupCells = 2;
    two.nupColumns = 2;
    two.nupRows = 1;
    two.nupOrder = 0;
    two.zoomOn = 0;
    two.imageShiftMode = 0;
    two.marginShiftEdge = 0;
    return GetNupCellMatrix(0, matrix, &two, params.half, params.turned != 0 ? 1 : 0);
}

int ComputePosterTileGrid(const RmLayoutState& layout, PosterTileGrid* grid)
{
    if (grid == nullptr || layout.posterColumns <= 0 || layout.posterRows <= 0)
        return -1;
    RmLayoutState one = layout;
    one.nupCells = 1;
    one.nupColumns = one.nupRows = 1;
    RmMatrix cell;
    if (GetNupCellMatrix(0, &cell, &one, 0, 0) != 0)
        return -1;
    // The larger count scales both axes, which keeps the page's proportions: 2 columns by 3 rows
    // enlarge by 3.
    const float scale = static_cast<float>(
        layout.posterColumns > layout.posterRows ? layout.posterColumns : layout.posterRows);
    const RmMatrix enlarge{scale, 0, 0, scale, 0, 0};
    // Filled locally, so a failed step leaves the caller's grid untouched.
    PosterTileGrid g;
    if (ConcatMatrix(&g.matrix, &cell, &enlarge) != 0 ||
        TenthMmToDots(&layout, &g.stepX, layout.physicalPage.printableWidth, true) != 0 ||
        TenthMmToDots(&layout, &g.stepY, layout.physicalPage.printableHeight, false) != 0)
        return -1;
    g.columns = layout.posterColumns;
    g.rows = layout.posterRows;
    *grid = g;
    return 0;
}

} // namespace Qvpf
