// Page colour detection: whether a bitmap handed to the image writers holds any coloured pixel,
// by the exact test (grey only when the three components are equal) or the tolerant one
// (near-neutral pixels count as grey), and the page's colour state that follows from it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvpf {

struct PageColorSet;
struct RmPdev;

// Bitmap formats.
inline constexpr uint32_t kBitmapFormatRgb = 4;      // direct colour, 24 bits per pixel only
inline constexpr uint32_t kBitmapFormatIndexed = 11; // 1, 4 or 8 bits with a palette

// Scan modes.
inline constexpr int kColorScanExact = 1;
inline constexpr int kColorScanTolerant = 2;

// Classification codes.
inline constexpr int kColorFound = 1;
inline constexpr int kColorAllGrey = 2;
inline constexpr int kColorAllNearNeutral = 3;
inline constexpr int kColorNotExamined = 4;

// Page colour states.
inline constexpr int32_t kPageColorUndecided = 0;
inline constexpr int32_t kPageColorIsColour = 2;
inline constexpr int32_t kColorFixed = 2;

// 1 when the three components are equal or all lie within the tolerance around their average
// (5 below an average of 192, 2 from there up); else 0.
[[nodiscard]] int IsNearNeutral(uint8_t c1, uint8_t c2, uint8_t c3);

// `bits` holds `byteCount` bytes of unpadded rows; a bitmap whose rows need more is not
// examined (4). `palette` holds `paletteCount` 3-byte entries; a pixel naming an entry past the
// end is not examined either.

// 24-bit pixels: 1 colour, 2 all grey (mode 1), 3 all near-neutral (mode 2), 4 another depth or
// mode, or rows past the bytes given.
[[nodiscard]] int ScanRgbForColor(const uint8_t* bits, size_t byteCount, uint32_t width,
                                  uint32_t height, uint32_t bitsPerPixel, int mode);
// 1, 4 or 8-bit indices: the codes of ScanRgbForColor; a palette with no coloured entry answers
// without reading the pixels.
[[nodiscard]] int ScanPaletteBitmapForColor(const uint8_t* bits, size_t byteCount, uint32_t width,
                                            uint32_t height, const uint8_t* palette,
                                            uint32_t paletteCount, uint32_t bitsPerPixel, int mode);

// The image writers' check of every bitmap before it is written: code receives the
// classification (4 when the bitmap was not examined). Examined only on an open page whose colour
// is not yet known; colour found turns the page to colour. Classified bitmaps add their colours
// to the page colour set while the job collects them. 0, the set's result, or -1 when not
// classified or for a missing argument.
int CheckBitmapForColor(int* code, PageColorSet* pageColorSet, RmPdev* pdev, const uint8_t* bits,
                        size_t byteCount, uint32_t width, uint32_t height, const uint8_t* palette,
                        uint32_t paletteCount, uint32_t format, uint32_t bitsPerPixel);
// The colour engine's check before colour conversion: the classification, 1 at once when the
// sheet's colour is already fixed, -1 without a colour engine or bits or for a format not
// examined. Colour found on an open page fixes the sheet and the page as colour.
int CheckImageForColor(RmPdev* pdev, const uint8_t* bits, size_t byteCount, uint32_t width,
                       uint32_t height, const uint8_t* palette, uint32_t paletteCount,
                       uint32_t format, uint32_t bitsPerPixel);

} // namespace Qvpf
