// Poster placement: one logical page enlarged over columns × rows sheets, and the matrix of each
// tile that cuts one sheet's share out of it. All in device dots.
#pragma once

#include <cstdint>

#include "render/layout/RmPlacement.h"

namespace Qvpf {

struct RmLayoutState;

struct PosterTileGrid
{
    RmMatrix matrix;            // the page on the enlarged sheet
    float stepX = 0, stepY = 0; // one sheet's printable width and length
    int16_t columns = 0, rows = 0;
    uint32_t xFirst = 1; // 1: the tile number runs along x first
    int16_t xStart = 0, xEnd = 0, xStep = 1;
    int16_t yStart = 0, yEnd = 0, yStep = 1;
};

// The grid of the layout's poster: 0, or -1 for a missing argument, a count below 1, an enlarged
// sheet that does not fit the page geometry, or a page matrix the tiles cannot follow.
int ComputePosterTileGrid(uint32_t layers, const RmLayoutState* layout, PosterTileGrid* grid);
// The walk of the tiles from the grid's matrix: 0, or -1 when the page is not turned by a
// multiple of 90 degrees or the grid is empty.
int ComputePosterTileSteps(PosterTileGrid* grid);
// The matrix of tile `tile` (0 .. columns × rows - 1): the grid's matrix moved by the tile's
// place. 0, or -1 for a tile outside the grid.
int PosterTileMatrix(const PosterTileGrid* grid, int tile, RmMatrix* matrix);

} // namespace Qvpf
