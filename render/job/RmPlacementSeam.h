// The booklet and poster placement the replays ask for, until the placement room serves it:
// one seam for the booklet page matrix and one for the poster tile grid.
#pragma once

#include <cstdint>

#include "render/layout/RmJobLayout.h"
#include "render/layout/RmPlacement.h"

namespace Qvpf {

// What one booklet page's matrix is made from.
struct BookletCellParams
{
    RmLayoutState layout; // with the page's own logical geometry
    int32_t half = 0;     // 0 first half, 1 second
    uint32_t turned = 0;  // turned by 180 degrees
    uint16_t bindingMargin = 0, creepMargin = 0, creepSize = 0;
    uint16_t creepSteps = 0, creepIndex = 0;
};

// 0, or -1 for a missing argument.
int FillBookletCellParams(BookletCellParams* params, const RmJobOptions& options,
                          const RmLayoutState& layout, int32_t half, uint32_t turned, uint16_t page,
                          uint16_t creepSteps, uint16_t creepIndex);
// The page's matrix on its half of the sheet: 0 or -1.
int ComposeBookletPageMatrix(RmMatrix* matrix, const BookletCellParams& params);

struct PosterTileGrid
{
    RmMatrix matrix;            // the whole poster page
    float stepX = 0, stepY = 0; // one sheet's printable width and length, dots
    int16_t columns = 1, rows = 1;
    uint32_t xFirst = 1;
};
// 0, or -1 for a grid without tiles.
int ComputePosterTileGrid(const RmLayoutState& layout, PosterTileGrid* grid);

} // namespace Qvpf
