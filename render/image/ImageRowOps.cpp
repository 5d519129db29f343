// Row operations of the image writers.
#include "render/image/ImageRowOps.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmLocks.h"
#include "platform/DdiFormats.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Lock 4 of the render locks guards the building of the table shared by every job.
constexpr int kBitReversalLock = 4;
// Starts zeroed, so entry 255 doubles as the built flag.
uint8_t g_bitReversal[256];

// Builds the table on the first call and returns it. The pointer is used after the lock is left,
// which works because a finished table is not written again.
const uint8_t* BitReversalTable()
{
    EnterRmLock(kBitReversalLock);
    // The loop fills entry 255 last, and the reversal of 255 is 255, so 0xFF there means that the
    // whole table is filled.
    if (g_bitReversal[255] != 0xFF) {
        for (int i = 0; i < 256; ++i) {
            uint8_t r = 0;
            // Bit b moves to bit 7 - b: 0x06 has bits 1 and 2 set and becomes 0x60.
            for (int b = 0; b < 8; ++b)
                if ((i >> b) & 1)
                    r = static_cast<uint8_t>(r | (0x80 >> b));
            g_bitReversal[i] = r;
        }
    }
    LeaveRmLock(kBitReversalLock);
    return g_bitReversal;
}

// A null translation stands for identity.
ULONG Translate(XLATEOBJ* xlate, ULONG color)
{
    return xlate != nullptr ? XLATEOBJ_iXlate(xlate, color) : color;
}

// Whether the translation gives each probe's colour as the row pass would: unit colours, low
// bits that a narrower field would lose, and a fourth byte that must not reach the colour.
bool MovesBytes(XLATEOBJ* xlate, uint32_t bitsPerPixel, bool swapRedBlue)
{
    constexpr ULONG kProbes[] = {0xFF, 0xFF00, 0xFF0000, 0x010203, 0x7F80C1, 0xA5FF5A00};
    for (ULONG probe : kProbes) {
        // A 24-bit pixel has no fourth byte, so 0xA5FF5A00 is asked as 0xFF5A00.
        if (bitsPerPixel == 24)
            probe &= 0xFFFFFF;
        const ULONG c = probe & 0xFFFFFF;
        // Exchanges the lowest and the third byte: 0x7F80C1 becomes 0xC1807F.
        const ULONG wanted = swapRedBlue ? (c & 0xFF) << 16 | (c & 0xFF00) | c >> 16 : c;
        // The top byte of the answer is masked off because the output triples have no place for
        // it.
        if ((Translate(xlate, probe) & 0xFFFFFF) != wanted)
            return false;
    }
    return true;
}

// Works from left to right in place, so row[i + 1] is still unshifted when its high bits are
// borrowed. `bits` must be 0 to 7. With 3, the bytes B4 60 become A3 00.
void ShiftRowLeft(uint8_t* row, size_t bytes, uint32_t bits)
{
    if (bits == 0)
        return;
    for (size_t i = 0; i < bytes; ++i) {
        const uint8_t next = i + 1 < bytes ? row[i + 1] : 0;
        row[i] = static_cast<uint8_t>((row[i] << bits) | (next >> (8 - bits)));
    }
}

} // namespace

uint32_t BitsPerPixelOfFormat(ULONG bitmapFormat)
{
    return static_cast<uint32_t>(QvPlatform::BitsOfFormat(bitmapFormat));
}

uint32_t ImageBitsPerPixel(uint8_t kind, uint8_t colorDepth)
{
    if (kind == 10 || kind == 11)
        return colorDepth == 0 ? 1 : colorDepth == 1 ? 4 : 8;
    return kind == 4 ? 24 : 8;
}

// Flags are tested before the probes, since a few probes only sample a translation and cannot
// vouch for a table or colour management. What fits neither identity nor a red and blue swap goes
// through the translation pixel by pixel.
ETranslation ClassifyTranslation(XLATEOBJ* xlate, uint32_t bitsPerPixel)
{
    constexpr FLONG kNotByteMoves =
        XO_TABLE | XO_TO_MONO | XO_FROM_CMYK | XO_DEVICE_ICM | XO_HOST_ICM;
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) ||
        (xlate != nullptr && (xlate->flXlate & kNotByteMoves) != 0))
        return ETranslation::PerPixel;
    const ETranslation copy = bitsPerPixel == 24 ? ETranslation::Copy : ETranslation::DropFourth;
    // No translation object, or one flagged trivial, needs no probing.
    if (xlate == nullptr || (xlate->flXlate & XO_TRIVIAL) != 0)
        return copy;
    if (MovesBytes(xlate, bitsPerPixel, false))
        return copy;
    if (MovesBytes(xlate, bitsPerPixel, true))
        return ETranslation::SwapRedBlue;
    return ETranslation::PerPixel;
}

// The output takes 3 bytes per pixel whatever the source depth. `how` should come from
// ClassifyTranslation for the same depth: a pairing that no fast path accepts falls through to the
// loop over single pixels.
void TranslateRow(const uint8_t* source, uint8_t* out, uint32_t width, uint32_t bitsPerPixel,
                  XLATEOBJ* xlate, ETranslation how)
{
    const uint32_t step = bitsPerPixel / 8;
    if (how == ETranslation::Copy && step == 3) {
        std::memcpy(out, source, static_cast<size_t>(width) * 3);
        return;
    }
    // Serves both 3- and 4-byte pixels; a fourth byte is stepped over.
    if (how == ETranslation::SwapRedBlue && step >= 3) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = source + static_cast<size_t>(x) * step;
            uint8_t* o = out + static_cast<size_t>(x) * 3;
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
        }
        return;
    }
    if (how == ETranslation::DropFourth && step == 4) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* p = source + static_cast<size_t>(x) * step;
            uint8_t* o = out + static_cast<size_t>(x) * 3;
            o[0] = p[0];
            o[1] = p[1];
            o[2] = p[2];
        }
        return;
    }
    // A run of one value is translated once.
    ULONG last = 0;
    ULONG c = 0;
    for (uint32_t x = 0; x < width; ++x) {
        const uint8_t* p = source + static_cast<size_t>(x) * step;
        uint8_t* o = out + static_cast<size_t>(x) * 3;
        // The first byte in memory becomes the lowest: 10 20 30 gives 0x302010.
        ULONG value = 0;
        for (uint32_t i = 0; i < step; ++i)
            value |= static_cast<ULONG>(p[i]) << (8 * i);
        // The test for x == 0 is needed because `last` starts at 0: a row beginning with value 0
        // would otherwise take the initial `c` without asking the translation.
        if (x == 0 || value != last) {
            c = Translate(xlate, value);
            last = value;
        }
        o[0] = static_cast<uint8_t>(c);
        o[1] = static_cast<uint8_t>(c >> 8);
        o[2] = static_cast<uint8_t>(c >> 16);
    }
}

void ShiftRowBits(uint8_t* row, size_t bytes, uint32_t offset)
{
    ShiftRowLeft(row, bytes, offset & 7);
}

// Reverses whole bytes first and then the pixels inside each byte, which brings the padding of a
// partly filled last byte to the front, where a left shift removes it. The 8- and 24-bit cases go
// by `width`, so bytes past the last pixel stay in place.
bool MirrorRow(uint8_t* row, uint32_t width, uint32_t rowBytes, uint32_t bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 1: {
        const uint8_t* reversal = BitReversalTable();
        std::reverse(row, row + rowBytes);
        for (uint32_t i = 0; i < rowBytes; ++i)
            row[i] = reversal[row[i]];
        // Ten pixels fill 2 bytes with 6 padding bits; after the reversal these lead the row, and
        // the shift by 8 - 2 = 6 drops them.
        if (width % 8 != 0)
            ShiftRowLeft(row, rowBytes, 8 - width % 8);
        return true;
    }
    case 4:
        std::reverse(row, row + rowBytes);
        for (uint32_t i = 0; i < rowBytes; ++i)
            row[i] = static_cast<uint8_t>((row[i] << 4) | (row[i] >> 4));
        // Three pixels A B C are stored as AB C0, become 0C BA after both reversals and CB A0
        // after the shift.
        if (width % 2 != 0)
            ShiftRowLeft(row, rowBytes, 4);
        return true;
    case 8:
        std::reverse(row, row + width);
        return true;
    case 24:
        // `r` is one past the right pixel. Width 5 swaps pixels 0 and 4, then 1 and 3, and leaves
        // the middle one; width 0 swaps nothing.
        for (uint32_t l = 0, r = width; l + 1 < r; ++l, --r)
            std::swap_ranges(row + 3ull * l, row + 3ull * l + 3, row + 3ull * (r - 1));
        return true;
    default:
        return false;
    }
}

// Its own inverse: a second call restores the row.
void SwapRedBlue(uint8_t* row, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x)
        std::swap(row[3ull * x], row[3ull * x + 2]);
}

bool RowToOneBit(const uint8_t* row, uint8_t* out, uint32_t width, uint32_t bitsPerPixel,
                 const uint8_t* palette, uint32_t paletteCount)
{
    if (bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 24)
        return false;
    // Only white pixels are written below, so the zeros supply the black ones and the padding
    // bits.
    std::memset(out, 0, (width + 7) / 8);
    for (uint32_t x = 0; x < width; ++x) {
        bool white = false;
        if (bitsPerPixel == 24) {
            const uint8_t* p = row + 3ull * x;
            white = p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF;
        } else {
            // With 4 bits the even pixel sits in the high half of the byte.
            const uint32_t index =
                bitsPerPixel == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
            const uint8_t* p = palette + 3ull * index;
            // An index at or past `paletteCount`, or a missing palette, counts as not white.
            white = palette != nullptr && index < paletteCount && p[0] == 0xFF && p[1] == 0xFF &&
                    p[2] == 0xFF;
        }
        if (white)
            out[x / 8] = static_cast<uint8_t>(out[x / 8] | (0x80 >> (x % 8)));
    }
    return true;
}

// Chooses the translation once for all rows. Up to 8 bits the indices are copied untranslated, and
// the caller gets their colours from TranslationPalette; deeper pixels are translated here.
bool GetSourceBits(const SURFOBJ* source, const POINTL& point, uint32_t width, uint32_t height,
                   XLATEOBJ* xlate, bool flipVertical, bool flipHorizontal, uint8_t* out)
{
    if (source == nullptr || out == nullptr || source->pvScan0 == nullptr || width == 0 ||
        height == 0)
        return false;
    const uint32_t bits = BitsPerPixelOfFormat(source->iBitmapFormat);
    // The sums are made in 64 bits so that a large point plus the width cannot wrap round and pass
    // the edge test.
    if (bits == 0 || point.x < 0 || point.y < 0 ||
        static_cast<int64_t>(point.x) + width > source->sizlBitmap.cx ||
        static_cast<int64_t>(point.y) + height > source->sizlBitmap.cy)
        return false;
    const uint32_t outBits = bits <= 8 ? bits : 24;
    const size_t outRow = (static_cast<size_t>(outBits) * width + 7) / 8;
    // Counts only the bytes that hold pixels; the distance between rows is `lDelta`, which may be
    // larger or negative.
    const size_t sourceRowBytes = (static_cast<size_t>(bits) * source->sizlBitmap.cx + 7) / 8;
    const ETranslation how = ClassifyTranslation(xlate, bits);
    const auto* scan0 = static_cast<const uint8_t*>(source->pvScan0);
    for (uint32_t y = 0; y < height; ++y) {
        // With a flip and height 10, output row 0 reads source row point.y + 9.
        const int64_t sourceY = point.y + (flipVertical ? height - 1 - y : y);
        const uint8_t* row = scan0 + sourceY * static_cast<int64_t>(source->lDelta);
        uint8_t* o = out + outRow * y;
        if (bits <= 8) {
            const uint64_t firstBit = static_cast<uint64_t>(point.x) * bits;
            const size_t firstByte = static_cast<size_t>(firstBit / 8);
            // One byte more carries the last pixels of a shifted row, where the row has it.
            const size_t available = sourceRowBytes - firstByte;
            std::memcpy(o, row + firstByte, std::min(outRow, available));
            if (firstBit % 8 != 0) {
                // With 1 bit per pixel, x 5 and width 8, one byte is copied but the pixels span
                // two: the shift by 5 frees five low bits, filled from the next byte moved right
                // by 3. Without a next byte zeros go in.
                const uint8_t extra = outRow < available ? row[firstByte + outRow] : 0;
                ShiftRowBits(o, outRow, static_cast<uint32_t>(firstBit % 8));
                o[outRow - 1] = static_cast<uint8_t>(
                    o[outRow - 1] | (extra >> (8 - static_cast<uint32_t>(firstBit % 8))));
            }
            // Bits past the last pixel are 0.
            const uint32_t used = static_cast<uint32_t>((static_cast<uint64_t>(bits) * width) % 8);
            if (used != 0)
                o[outRow - 1] = static_cast<uint8_t>(o[outRow - 1] & (0xFF << (8 - used)));
        } else {
            TranslateRow(row + static_cast<size_t>(point.x) * (bits / 8), o, width, bits, xlate,
                         how);
        }
        // Runs after the conversion, on the output depth, and relies on the padding bits being
        // cleared above.
        if (flipHorizontal)
            (void)MirrorRow(o, width, static_cast<uint32_t>(outRow), outBits);
    }
    return true;
}

// `palette` must hold 3 x 2^bitsPerPixel bytes: 48 for 4 bits, 768 for 8.
uint32_t TranslationPalette(XLATEOBJ* xlate, uint32_t bitsPerPixel, uint8_t* palette)
{
    const uint32_t count = 1u << bitsPerPixel;
    // A table answers every index: the indices past its end translate to 0.
    const bool table =
        xlate != nullptr && (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const ULONG c = !table ? Translate(xlate, i) : i < xlate->cEntries ? xlate->pulXlate[i] : 0;
        palette[3 * i] = static_cast<uint8_t>(c);
        palette[3 * i + 1] = static_cast<uint8_t>(c >> 8);
        palette[3 * i + 2] = static_cast<uint8_t>(c >> 16);
    }
    return count;
}

} // namespace Qvpf
