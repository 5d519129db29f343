// Row operations of the image writers: source bits out of a surface (flipped, shifted and
// translated), mirrored rows, rows reduced to one bit, red and blue swapped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

// How a 24- or 32-bit source reaches blue, green, red triples.
enum class ETranslation
{
    Copy,        // 24-bit identity: the row copied
    SwapRedBlue, // the bytes copied with the first and third swapped
    DropFourth,  // 32-bit identity: the first three bytes copied
    PerPixel     // each pixel through the translation
};

// Bits per pixel of a DDI bitmap format; 0 for another.
[[nodiscard]] uint32_t BitsPerPixelOfFormat(ULONG bitmapFormat);
// Bits per pixel of the rows sent: indexed 1, 4 or 8 by colour depth (0, 1, 2); direct 24 for
// RGB, 8 for gray.
[[nodiscard]] uint32_t ImageBitsPerPixel(uint8_t kind, uint8_t colorDepth);

// A row pass where the translation only moves whole bytes (no table, colour management or
// reduction, and its unit colours land on unit colours); else each pixel through it.
[[nodiscard]] ETranslation ClassifyTranslation(XLATEOBJ* xlate, uint32_t bitsPerPixel);
// One row of `width` 16-, 24- or 32-bit pixels into blue, green, red triples.
void TranslateRow(const uint8_t* source, uint8_t* out, uint32_t width, uint32_t bitsPerPixel,
                  XLATEOBJ* xlate, ETranslation how);

// Moves a row of `bytes` bytes whose first pixel starts `offset` bits (0 to 7) into its first
// byte to bit 7 of byte 0; bits from beyond the row are 0.
void ShiftRowBits(uint8_t* row, size_t bytes, uint32_t offset);
// Mirrors a row of `width` pixels (`rowBytes` bytes) of 1, 4, 8 or 24 bits in place; pixels of
// 1 and 4 bits stay aligned at bit 7 of byte 0. False for another depth.
bool MirrorRow(uint8_t* row, uint32_t width, uint32_t rowBytes, uint32_t bitsPerPixel);
// Blue, green, red triples into red, green, blue.
void SwapRedBlue(uint8_t* row, uint32_t width);
// A row of 4- or 8-bit indices (colours of `palette`: 3-byte entries blue, green, red, of
// `paletteCount`) or 24-bit pixels into 1 bit per pixel: white 1, every other colour 0. The
// output holds (width + 7) / 8 bytes. False for another depth.
bool RowToOneBit(const uint8_t* row, uint8_t* out, uint32_t width, uint32_t bitsPerPixel,
                 const uint8_t* palette, uint32_t paletteCount);

// The image's rows out of an engine bitmap: unpadded rows of `outBits` per pixel (the source's
// for 1, 4 and 8 bits, else 24), from the bottom up for a vertical flip, mirrored for a horizontal
// one. `out` holds ((outBits x width + 7) / 8) x height bytes. False when the surface has no bits
// or the area passes its edges.
bool GetSourceBits(const SURFOBJ* source, const POINTL& point, uint32_t width, uint32_t height,
                   XLATEOBJ* xlate, bool flipVertical, bool flipHorizontal, uint8_t* out);

// The palette of an indexed source: 2^bits entries of 3 bytes (blue, green, red) from the
// translation. The entry count.
uint32_t TranslationPalette(XLATEOBJ* xlate, uint32_t bitsPerPixel, uint8_t* palette);

} // namespace Qvpf
