// Image pixels through the colour engine: rows and palettes converted as the image writer sends
// them, the band steps an image's blit asks for, and whether a blit continues the image before.
#pragma once

#include <cstdint>

#include "render/base/RmPdev.h"

namespace Qvpf {

struct RmColorEngine;

// Band steps of RmColorEngine::bandFlags.
inline constexpr uint16_t kBandTone = 0x0002;
inline constexpr uint16_t kBandColorTable = 0x0008;
inline constexpr uint16_t kBandProfile2 = 0x0010;
inline constexpr uint16_t kBandGrey = 0x0020;
inline constexpr uint16_t kBandLibraryConvert = 0x0100; // setting 291
inline constexpr uint16_t kBandFixed = 0x0200;
inline constexpr uint16_t kBandDeNoise = 0x0400;    // setting 495
inline constexpr uint16_t kBandOutOfRange = 0x0800; // setting 493
inline constexpr uint16_t kBandSetting494 = 0x1000;
inline constexpr uint16_t kBandLibrarySteps =
    kBandLibraryConvert | kBandDeNoise | kBandOutOfRange | kBandSetting494;

// Pixel types of ConvertImagePixels and the band headers.
inline constexpr uint32_t kPixelsDirect = 4;
inline constexpr uint32_t kPixelsPalette = 11;

// The source kind blits pass.
inline constexpr uint32_t kContinuationSourceKind = 2;

// Results of TrackImageContinuation.
inline constexpr int kImageNew = 6;
inline constexpr int kImageContinues = 7;
inline constexpr int kImageNotFollowed = 8;


// Whether the blit of (a, b) continues the image followed: kImageNew, kImageContinues,
// kImageNotFollowed (the record cleared), -1 without a record.
int TrackImageContinuation(ImageContinuation* record, uint32_t a, uint32_t b,
                           uint32_t bitsPerPixel, uint32_t sourceKind, uint8_t rop3);

// The band steps of the engine's fixed part for `pixels` pixels of 3 bytes, in place: fixed
// correction (then the page's colour check), colour table, second profile. 0.
int ApplyBandCorrections(RmPdev* pdev, RmColorEngine* engine, uint8_t* pixels, uint32_t width,
                         uint32_t rows);

// Converts width x rows direct 24-bit pixels (type 4) or a palette (type 11 of 1, 4 or 8 bits,
// `entries` entries of 3 bytes) by the engine's band steps: 1 RGB, 2 grey (one byte per pixel or
// entry), -5 sizes past 65,535, -1 missing buffers or another type.
int ConvertImagePixels(RmPdev* pdev, RmColorEngine* engine, const uint8_t* source,
                       uint8_t* destination, uint32_t width, uint32_t rows,
                       const uint8_t* paletteIn, uint8_t* paletteOut, uint32_t entries,
                       uint32_t pixelType, uint32_t bitsPerPixel, bool monochrome);

// A palette band's header as the band passes see it.
struct BandPixels
{
    uint32_t pixelType = kPixelsPalette;
    uint32_t bitsPerPixel = 8;
    uint32_t width = 0;
    uint32_t rows = 0;
    uint32_t byteCount = 0;
    uint32_t paletteEntries = 0;
    const uint8_t* palette = nullptr; // 3 bytes an entry
};

// The band's 1-, 4- (high nibble first) or 8-bit indices as their 3-byte palette entries into
// `rgb` of `rgbBytes` (exactly 3 bytes a pixel), the header made direct: 0; -1 for another depth,
// a missing buffer or an output of another size.
int ExpandPaletteBand(const BandPixels& header, const uint8_t* pixels, BandPixels* headerOut,
                      uint32_t rgbBytes, uint8_t* rgb);

} // namespace Qvpf
