// Page placement: the affine matrix that puts a logical page into its cell of a physical sheet
// (plain pages with zoom, fit, margin and image shift and the binding-edge turn; N-up cells with
// their order and alignment), the cell rectangles the frame drawer asks for, and the matrix
// operations they are built from. Lengths of the layout state are 0.1 mm; here all is device dots.
#pragma once

#include <cstdint>
#include "render/base/RmMatrix.h"

namespace Qvpf {

struct RmLayoutState;

// {left, top, right, bottom} in device dots, y growing downward.
struct RmCellRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const RmCellRect&, const RmCellRect&) = default;
};

// Layers of the page being drawn; the placement of a two-up booklet changes while one is on.
inline constexpr uint32_t kLayerStamp = 0x1;
inline constexpr uint32_t kLayerHeaderFooter = 0x2;
inline constexpr uint32_t kLayerEndOfSheet = 0x4; // the frames drawn at the end of a sheet

struct RmLayoutParams
{
    float pageWidth = 0, pageHeight = 0;
    float pageAreaLeft = 0, pageAreaBottom = 0, pageAreaRight = 0, pageAreaTop = 0;
    float sheetWidth = 0, sheetLength = 0;
    float sheetAreaLeft = 0, sheetAreaBottom = 0, sheetAreaRight = 0, sheetAreaTop = 0;
    uint8_t bindingEdge = 0;
    uint32_t zoomOn = 0;
    uint16_t zoomPercent = 100;
    uint32_t fixedScaleOn = 0;
    uint16_t scaleX = 10000, scaleY = 10000;
    int32_t orientation = 0;
    int32_t reserved1 = 0;
    uint32_t landscapeSetting = 0;
    int32_t duplexMode = 0;
    int32_t nupOrder = 0;
    uint16_t nupCells = 1;
    uint32_t cellsTurned = 0;
    int16_t nupColumns = 1, nupRows = 1;
    uint32_t sheetTurned = 0;
    int32_t marginShiftEdge = 0;
    float shiftFront = 0, shiftBack = 0;
    float shrinkAmount = 0;
    uint32_t fitToPaper = 0;
    int32_t alignment = 0;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    uint32_t userMargins = 0;
    uint32_t reserved2 = 0;
    uint32_t imageShiftMode = 0;
    float imageShiftX = 0, imageShiftY = 0;
};

// out = A × B (A applied first).
int ConcatMatrix(RmMatrix* out, const RmMatrix* a, const RmMatrix* b);
int SetIdentityMatrix(RmMatrix* m);
// M := T(x, y) × M.
int TranslateBefore(RmMatrix* m, float x, float y);
// M := {1, 0, 0, -1, 0, 0} × M.
int FlipBefore(RmMatrix* m);
// M := R × M for a turn by 90, 180 or 270 degrees (counter-clockwise with y up); -1 otherwise.
int TurnBefore(RmMatrix* m, int degrees);

// value (0.1 mm) × resolution / 254 along the axis; `out` is left as it was when that resolution
// is 0. 0, or -1 for a missing argument.
int TenthMmToDots(const RmLayoutState* layout, float* out, float value, bool horizontal);
// The working record of the placement from the layout state. `pagesDone` counts the logical
// pages of the job completed so far; a two-up booklet turns its alignment on every other sheet.
int PrepareLayoutParams(uint32_t layers, RmLayoutParams* params, const RmLayoutState* layout,
                        uint32_t pagesDone = 0);
// The matrix of cell `cellNumber` (from 1) on side 1 (front) or 2 (back), with y growing upward
// on page and sheet; with `rect`, the cell in device dots (y downward). 0 or -1.
int ComputeCellMatrix(RmMatrix* matrix, const RmLayoutParams* params, int cellNumber, int side,
                      RmCellRect* rect);
// The page matrix of a logical page in cell `cellIndex` (below 32) on side 0 or 1, from the
// page's printable-area coordinates to the sheet's: 0, or -1 for a bad index or side.
int GetNupCellMatrix(uint32_t layers, RmMatrix* matrix, const RmLayoutState* layout, int cellIndex,
                     int side, uint32_t pagesDone = 0);
int GetNupCellRect(RmCellRect* rect, uint32_t layers, const RmLayoutState* layout, int cellIndex,
                   int side, uint32_t pagesDone = 0);
// out = matrix × {-1, 0, 0, -1, x', y'}: the paper offset (0.1 mm) in dots, or as given while a
// two-up booklet draws a layer.
int ApplyPaperOffset(const RmLayoutState* layout, uint32_t layers, RmMatrix* out,
                     const RmMatrix* matrix, float x, float y);

// M, then a flip by d, a flip by a and a shift by (b, c): 0; non-zero (result untouched) when a
// product fails.
int ComposeRotatedPlacement(const RmMatrix* matrix, RmMatrix* result, int32_t ignoredX,
                            int32_t ignoredY, float a, float b, float c, float d);

// The cell-order code 0-7 of the layout's page count, order and sheet turn.
[[nodiscard]] int CellOrderCode(uint16_t nupCells, int32_t nupOrder, uint32_t sheetTurned);

} // namespace Qvpf
