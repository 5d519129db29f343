// The printer's PCL XL graphics state as last sent, and the state writers that write an
// operator only when the printer's state would change. Each writer returns 0 (also when it
// skips), or -1 when a byte could not be written; the cache is then left as it was.
#pragma once

#include <cstdint>
#include "render/base/XlStateTypes.h"

namespace Qvpf {

// Every entry unknown and the font state reset: 0.
int ResetXlStateCache(RmPdev* pdev);

int WriteXlSetColorSpace(RmPdev* pdev, uint8_t colorSpace);
// Palettes are padded to 6, 48 or 768 bytes (RGB) or 2, 16 or 256 (gray); longer ones fail.
int WriteXlSetPalette(RmPdev* pdev, uint8_t colorSpace, uint8_t depth, uint32_t length,
                      const uint8_t* palette);

// A raster pattern as the brush and pen writers take it.
struct XlRasterPattern
{
    uint8_t colorSpace = kXlRgb;
    uint8_t paletteDepth = 0;
    uint32_t paletteLength = 0;
    const uint8_t* palette = nullptr;
    uint8_t colorMapping = 0; // 0 direct pixel, 1 indexed
    uint8_t colorDepth = 0;   // 0 1-bit, 1 4-bit, 2 8-bit
    uint16_t sourceWidth = 0;
    uint16_t sourceHeight = 0;
    uint16_t destinationWidth = 0;
    uint16_t destinationHeight = 0;
    uint8_t padMultiple = 0;
    uint32_t dataLength = 0;
    const uint8_t* data = nullptr;
    int16_t originX = 0;
    int16_t originY = 0;
};

int WriteXlNullBrush(RmPdev* pdev);
int WriteXlBrushGray(RmPdev* pdev, uint8_t gray);
int WriteXlBrushRgb(RmPdev* pdev, uint8_t red, uint8_t green, uint8_t blue);
int WriteXlBrushPattern(RmPdev* pdev, const XlRasterPattern& pattern);
int WriteXlNullPen(RmPdev* pdev);
int WriteXlPenGray(RmPdev* pdev, uint8_t gray);
int WriteXlPenRgb(RmPdev* pdev, uint8_t red, uint8_t green, uint8_t blue);
int WriteXlPenPattern(RmPdev* pdev, const XlRasterPattern& pattern);
// Always written.
int WriteXlBeginRastPattern(RmPdev* pdev, uint8_t colorMapping, uint8_t colorDepth, uint16_t width,
                            uint16_t height, uint16_t destinationWidth, uint16_t destinationHeight);

int WriteXlSetFillMode(RmPdev* pdev, uint8_t mode);
int WriteXlSetMiterLimit(RmPdev* pdev, uint16_t limit);
int WriteXlSetMiterLimitReal(RmPdev* pdev, float limit);
int WriteXlSetLineCap(RmPdev* pdev, uint8_t style);
int WriteXlSetLineJoin(RmPdev* pdev, uint8_t style);
int WriteXlSolidLine(RmPdev* pdev);
// Up to 20 lengths are cached; a longer pattern is always written. No lengths: a solid line.
int WriteXlSetLineDash(RmPdev* pdev, uint32_t count, const uint16_t* lengths, int16_t offset);
int WriteXlSetPenWidth(RmPdev* pdev, uint16_t width);
// Always written.
int WriteXlSetClipReplace(RmPdev* pdev);
int WriteXlSetClipRectangle(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom);
int WriteXlSetClipToPage(RmPdev* pdev);
int WriteXlSetClipMode(RmPdev* pdev);
int WriteXlSetPaintTxMode(RmPdev* pdev, uint8_t mode);
int WriteXlSetSourceTxMode(RmPdev* pdev, uint8_t mode);
int WriteXlSetRop(RmPdev* pdev, uint8_t rop3);

} // namespace Qvpf
