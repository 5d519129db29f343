// Booklet half-sheet cells and booklet page matrices.
#include "render/layout/RmBookletPlacement.h"

#include <algorithm>

#include "render/layout/RmJobLayout.h"
#include "render/base/RmPageGeometry.h"

namespace Qvpf {

namespace {

// Works out where the pages of a booklet sit on their sheets, in device dots.
// FillBookletCellParams turns the layout state from tenths of a millimetre into dots and picks the
// page's alignment, with ComputeTwoUpCell supplying the page size when two-up is on.
// ComposeBookletPageMatrix takes that record, treats the sheet as turned with its two halves side
// by side, adds the shift and shrink of creep, and asks ComputeCellMatrix for the placement. The
// result is then turned back to the upright sheet.
float ToDots(float value, uint16_t resolution)
{
    // An inch is 254 tenths of a millimetre: 2100 at 600 dpi gives about 4960.6 dots, and the
    // fraction is kept.
    return value * static_cast<float>(resolution) / 254.0f;
}

// The scale between a page and a half sheet: the smaller of the two ratios, 0 for an empty area.
float HalfSheetRatio(float width, float height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // For a width of 4800 and a height of 6800 the ratios are 0.706 and 3400 / 4800 = 0.708; the
    // smaller one makes both dimensions fit.
    return std::min(width / height, (height / 2) / width);
}

void Concat(RmMatrix& m, const RmMatrix& next)
{
    // Copied because the product is written over `m`, which is also its left factor.
    const RmMatrix a = m;
    (void)ConcatMatrix(&m, &a, &next);
}

} // namespace

void ComputeTwoUpCell(uint16_t resolution, const PageGeometry& physical, float originX,
                      float originY, float bindingMargin, float creepMargin, bool withMargins,
                      RmFloatRect* rect, RmFloatSize* size)
{
    const float w = ToDots(physical.printableWidth, resolution);
    const float h = ToDots(physical.printableHeight, resolution);
    const float r = HalfSheetRatio(w, h);
    RmFloatRect cell;
    cell.x0 = ToDots(originX, resolution);
    cell.y0 = ToDots(originY, resolution);
    RmFloatSize around;
    if (withMargins) {
        around.width =
            ToDots(physical.marginLeft, resolution) + ToDots(physical.marginRight, resolution);
        around.height =
            ToDots(physical.marginTop, resolution) + ToDots(physical.marginBottom, resolution);
    }
    if (r > 0) {
        // The cell is in page scale, a half sheet divided by the ratio: 4800 by 6800 gives about
        // 4817 by 6800, which shrinks back to 3400 by 4800. The margins come off before the
        // division, so they keep their real size on the sheet.
        const float cellWidth =
            (h / 2 - ToDots(bindingMargin, resolution) - ToDots(creepMargin, resolution)) / r;
        cell.x1 = cell.x0 + cellWidth;
        cell.y1 = cell.y0 + w / r;
        around.width += cellWidth;
        around.height += w / r;
    } else {
        cell.x1 = cell.x0;
        cell.y1 = cell.y0;
    }
    if (rect != nullptr)
        *rect = cell;
    if (size != nullptr)
        *size = around;
}

int32_t BookletRotationQuadrant(uint32_t n, uint32_t turned, int32_t code)
{
    if (code < 0 || code > 4)
        return 4;
    if (n % 2 == 0 || code == 4)
        return code;
    // Turned pairs 0 with 3 and 1 with 2; unturned pairs 0 with 1 and 2 with 3.
    return turned ? 3 - code : code ^ 1;
}

int FillBookletCellParams(BookletCellParams* params, const RmJobOptions* options,
                          const RmLayoutState* layout, uint32_t half, uint32_t turned,
                          uint32_t page, uint16_t creepSteps, uint16_t creepIndex)
{
    if (params == nullptr || options == nullptr || layout == nullptr)
        return -1;
    const RmLayoutState& l = *layout;
    BookletCellParams& b = *params;
    // Cleared first, so that a field set by neither branch holds its default and not the previous
    // page's value.
    b = BookletCellParams{};
    const uint16_t rx = l.resolutionX;
    const uint16_t ry = l.resolutionY;
    const PageGeometry& sheet = l.physicalPage;
    if (l.bookletTwoUp) {
        RmFloatRect cell;
        RmFloatSize size;
        // Both margins go in as 0: ComposeBookletPageMatrix takes them off later, and doing it
        // twice would narrow the page twice.
        ComputeTwoUpCell(rx, sheet, sheet.centredLeft, sheet.centredTop, 0, 0, false, &cell, &size);
        b.pageWidth = size.width, b.pageHeight = size.height;
        b.pageAreaLeft = cell.x0, b.pageAreaTop = cell.y0;
        b.pageAreaRight = cell.x1, b.pageAreaBottom = cell.y1;
        b.orientation = 0;
        b.marginLeft = ToDots(sheet.marginLeft, rx), b.marginRight = ToDots(sheet.marginRight, rx);
        b.marginTop = ToDots(sheet.marginTop, ry), b.marginBottom = ToDots(sheet.marginBottom, ry);
    } else {
        const PageGeometry& logical = l.logicalPage;
        b.pageWidth = ToDots(logical.paperWidth, rx),
        b.pageHeight = ToDots(logical.paperHeight, ry);
        b.pageAreaLeft = ToDots(logical.centredLeft, rx);
        b.pageAreaTop = ToDots(logical.centredTop, ry);
        b.pageAreaRight = b.pageAreaLeft + ToDots(logical.printableWidth, rx);
        b.pageAreaBottom = b.pageAreaTop + ToDots(logical.printableHeight, ry);
        b.orientation = static_cast<int32_t>(l.orientation);
        // A landscape page's left and right margins run along the sheet's y.
        const uint16_t across = l.orientation == 1 ? ry : rx;
        const uint16_t along = l.orientation == 1 ? rx : ry;
        b.marginLeft = ToDots(logical.marginLeft, across);
        b.marginRight = ToDots(logical.marginRight, across);
        b.marginTop = ToDots(logical.marginTop, along);
        b.marginBottom = ToDots(logical.marginBottom, along);
    }
    b.sheetWidth = ToDots(sheet.paperWidth, rx), b.sheetLength = ToDots(sheet.paperHeight, ry);
    b.sheetAreaLeft = ToDots(sheet.centredLeft, rx);
    b.sheetAreaTop = ToDots(sheet.centredTop, ry);
    b.sheetAreaRight = b.sheetAreaLeft + ToDots(sheet.printableWidth, rx);
    b.sheetAreaBottom = b.sheetAreaTop + ToDots(sheet.printableHeight, ry);

    b.resolutionX = rx, b.resolutionY = ry;
    b.bindingMargin = ToDots(l.bindingMargin, rx);
    b.creepMargin = ToDots(l.creepMargin, rx);
    b.creepSize = ToDots(l.creepSize, rx);
    b.half = half;
    b.turned = turned;
    b.bindingEdge = l.bindingEdge;
    b.creepMarginOn = l.creepMarginOn;
    b.imageShiftMode = l.imageShiftMode;
    b.imageShiftX = ToDots(l.imageShiftX, rx);
    b.imageShiftY = ToDots(l.imageShiftY, ry);
    b.landscapeSetting = l.landscapeSetting;
    b.creepSteps = creepSteps;
    b.creepIndex = creepIndex;
    b.pagesPerSheet = options->pagesPerSheet;
    auto q = static_cast<int32_t>(l.alignment);
    // In a two-up booklet the binding side overrides the alignment setting. An odd page is then
    // mirrored, so side 1 goes from 0 to 3 with the landscape setting and to 1 without it.
    if (l.bookletTwoUp && l.bindingSide == 1)
        q = 0;
    else if (l.bookletTwoUp && l.bindingSide == 2)
        q = 2;
    b.alignment = BookletRotationQuadrant(page, l.landscapeSetting, q);
    return 0;
}

int ComposeBookletPageMatrix(RmMatrix* matrix, const BookletCellParams* params)
{
    if (matrix == nullptr || params == nullptr)
        return -1;
    const BookletCellParams& b = *params;
    RmLayoutParams p;
    if (b.orientation == 1) {
        // A landscape page is described with its axes exchanged: width and height swap, left comes
        // from top and bottom from right.
        p.pageWidth = b.pageHeight, p.pageHeight = b.pageWidth;
        p.pageAreaLeft = b.pageAreaTop, p.pageAreaBottom = b.pageAreaRight;
        p.pageAreaRight = b.pageAreaBottom, p.pageAreaTop = b.pageAreaLeft;
    } else {
        p.pageWidth = b.pageWidth, p.pageHeight = b.pageHeight;
        p.pageAreaLeft = b.pageAreaLeft, p.pageAreaBottom = b.pageAreaBottom;
        p.pageAreaRight = b.pageAreaRight, p.pageAreaTop = b.pageAreaTop;
    }
    p.orientation = b.orientation;
    if (b.pagesPerSheet > 1 && b.creepMarginOn) {
        const float r =
            HalfSheetRatio(b.sheetAreaRight - b.sheetAreaLeft, b.sheetAreaBottom - b.sheetAreaTop);
        if (r > 0) {
            // The margins are sheet dots but the page is not scaled yet, hence the division: 100
            // dots at a ratio of 0.706 take about 142 off the page.
            const float cut = (b.bindingMargin + b.creepMargin) / r;
            p.pageWidth -= cut;
            p.pageAreaRight -= cut;
        }
    }
    // The sheet is turned: each half is one page wide along the sheet's length.
    p.sheetWidth = b.sheetLength, p.sheetLength = b.sheetWidth;
    const float middle = (b.sheetAreaTop + b.sheetAreaBottom) / 2;
    p.sheetAreaTop = b.sheetAreaLeft, p.sheetAreaBottom = b.sheetAreaRight;
    // The fold runs along `middle`: it is the right border of the first half and the left border
    // of the second, so the two halves take different edge codes.
    if (b.half == 0) {
        p.sheetAreaLeft = b.sheetAreaTop, p.sheetAreaRight = middle;
        p.marginShiftEdge = 2;
    } else {
        p.sheetAreaLeft = middle, p.sheetAreaRight = b.sheetAreaBottom;
        p.marginShiftEdge = 1;
    }
    p.zoomOn = 0, p.zoomPercent = 100;
    p.duplexMode = 0, p.nupOrder = 0, p.nupCells = 1;
    p.nupColumns = 1, p.nupRows = 1, p.cellsTurned = 0;
    p.alignment = b.alignment;
    p.bindingEdge = b.bindingEdge;
    p.marginLeft = b.marginLeft, p.marginRight = b.marginRight;
    p.marginTop = b.marginTop, p.marginBottom = b.marginBottom;
    p.landscapeSetting = b.landscapeSetting;
    p.imageShiftMode = b.imageShiftMode;
    p.imageShiftX = b.imageShiftX, p.imageShiftY = b.imageShiftY;
    p.sheetTurned = b.landscapeSetting != 0 ? 1 : 0;
    p.fitToPaper = b.creepMarginOn;
    // Creep: the inner sheets of a fold sit further out, by one creep step a sheet.
    const float steps = static_cast<float>(static_cast<int32_t>(b.creepSteps) - b.creepIndex);
    // The shift falls and the shrink grows as `creepIndex` rises. With 4 steps, index 1 and a
    // creep size of 12 dots, the shift gains 3 * 12 / 10 = 3.6 and the shrink 1.2.
    p.shiftFront = b.sheetLength / 2 + b.bindingMargin + steps * b.creepSize / 10;
    p.shiftBack = p.shiftFront;
    p.shrinkAmount = static_cast<float>(b.creepIndex) * b.creepSize / 10 + b.creepMargin;
    if (b.pagesPerSheet > 1) {
        // Has to follow the assignments above, which it overrides: without a creep size, a page of
        // an N-up booklet loses its image shift and fitting.
        p.bindingEdge = 0;
        if (b.creepSize == 0)
            p.imageShiftMode = 0, p.fitToPaper = 0;
    }
    RmMatrix m;
    if (ComputeCellMatrix(&m, &p, 1, 1, nullptr) != 0)
        return -1;
    if (b.turned)
        Concat(m, {-1, 0, 0, -1, b.sheetLength, b.sheetWidth});
    // Read as a, b, c, d, e, f, the entries send (x, y) to (sheetWidth - y, x), from the turned
    // sheet to the upright one. The half turn comes before it because it is given in the turned
    // sheet's lengths.
    Concat(m, {0, 1, -1, 0, b.sheetWidth, 0});
    // The product is already in the sheet's device coordinates: a further flip-and-shift placement
    // by the page area moved every page off the sheet.
    *matrix = m;
    return 0;
}

} // namespace Qvpf
