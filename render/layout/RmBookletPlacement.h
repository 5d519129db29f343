// Booklet placement: the half-sheet cells of a two-up booklet, the turn of a booklet page's
// alignment on odd sheets, and the matrix of one booklet page with its binding margin and creep.
// Lengths of the layout state are 0.1 mm; here all is device dots.
#pragma once

#include <cstdint>

#include "render/layout/RmPlacement.h"

namespace Qvpf {

struct PageGeometry;
struct RmJobOptions;
struct RmLayoutState;

// {x0, y0, x1, y1} in device dots, y growing downward.
struct RmFloatRect
{
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct RmFloatSize
{
    float width = 0, height = 0;
};

// The input of one booklet page's matrix.
struct BookletCellParams
{
    float pageWidth = 0, pageHeight = 0;
    float pageAreaLeft = 0, pageAreaBottom = 0, pageAreaRight = 0, pageAreaTop = 0;
    int32_t orientation = 0;
    float sheetWidth = 0, sheetLength = 0;
    float sheetAreaLeft = 0, sheetAreaBottom = 0, sheetAreaRight = 0, sheetAreaTop = 0;
    uint32_t reserved = 0;
    uint32_t landscapeSetting = 0;
    float marginLeft = 0, marginRight = 0, marginTop = 0, marginBottom = 0;
    int32_t alignment = 0;
    uint16_t resolutionX = 0, resolutionY = 0;
    float bindingMargin = 0, creepMargin = 0, creepSize = 0;
    uint32_t half = 0;   // 0 the first half of the sheet, 1 the second
    uint32_t turned = 0; // turned by 180 degrees
    uint8_t bindingEdge = 0;
    uint32_t creepMarginOn = 0;
    uint32_t imageShiftMode = 0;
    float imageShiftX = 0, imageShiftY = 0;
    uint16_t pagesPerSheet = 0; // the job options' N-up count
    uint16_t creepSteps = 0, creepIndex = 0;
};

// One page-sized half of a turned sheet, scaled so a logical page fits it whole: the cell with
// its origin at (originX, originY) (0.1 mm) and the size of the page around it. With
// `withMargins` the physical page's margins frame the size; the binding and creep margins
// (0.1 mm) narrow the cell and the size. dpi 0 gives an empty cell.
void ComputeTwoUpCell(uint16_t resolution, const PageGeometry& physical, float originX,
                      float originY, float bindingMargin, float creepMargin, bool withMargins,
                      RmFloatRect* rect, RmFloatSize* size);
// The alignment code 0-4 of a booklet page: on odd n the codes 0-3 are mirrored, top-bottom when
// turned and left-right when not; any other code gives 4.
[[nodiscard]] int32_t BookletRotationQuadrant(uint32_t n, uint32_t turned, int32_t code);
// The booklet page's input from the job options and the layout: 0, or -1 for a missing argument.
// `page` is the page's number on its sheet; `creepIndex` counts the sheet's creep steps done.
int FillBookletCellParams(BookletCellParams* params, const RmJobOptions* options,
                          const RmLayoutState* layout, uint32_t half, uint32_t turned,
                          uint32_t page, uint16_t creepSteps, uint16_t creepIndex);
// The page matrix of one booklet page: 0, or -1 for a missing argument or a failed product.
int ComposeBookletPageMatrix(RmMatrix* matrix, const BookletCellParams* params);

} // namespace Qvpf
