// Brush realization: the engine's brush description into the record the brush writer reads.
#include "render/shell/BrushRealize.h"

#include <cstring>

#include "render/shell/SurfaceBits.h"
#include "render/device/SurfacePdev.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// What the engine allocates for one realization at most.
constexpr uint64_t kMaxBrushRecordBytes = uint64_t{1} << 28;

// Bits per pattern row of a format, 0 for one we do not take.
uint64_t BitsPerRow(ULONG format, uint64_t width)
{
    // The deeper formats count 24 bits per pixel because WritePatternBits stores them that way,
    // whatever the source depth. Ten pixels at 4 bits make 40 bits; three at 32 make 72.
    switch (format) {
    case BMF_1BPP:
        return width;
    case BMF_4BPP:
        return 4 * width;
    case BMF_8BPP:
        return 8 * width;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP:
        return 24 * width;
    default:
        return 0;
    }
}

uint32_t SourceBytesPerPixel(ULONG format)
{
    return format == BMF_16BPP ? 2 : format == BMF_24BPP ? 3 : 4;
}

// Bytes read from each source row. Up to 8 bits per pixel the padded row is copied whole, so the
// source must hold the padding too; deeper rows are read pixel by pixel.
uint64_t SourceRowBytes(ULONG format, uint64_t width, uint64_t rowBytes)
{
    return format <= BMF_8BPP ? rowBytes : width * SourceBytesPerPixel(format);
}

// Writes the rows top down: pvScan0 is the top row, and lDelta, negative for a bottom-up bitmap,
// leads to the next. Padding after 24-bit pixels is not written, so the buffer must be zeroed
// beforehand.
void WritePatternBits(const SURFOBJ& pattern, XLATEOBJ* xlate, uint32_t rowBytes, BYTE* out)
{
    const auto width = static_cast<uint32_t>(pattern.sizlBitmap.cx);
    const auto* row = static_cast<const BYTE*>(pattern.pvScan0);
    for (LONG y = 0; y < pattern.sizlBitmap.cy; ++y, row += pattern.lDelta, out += rowBytes) {
        if (pattern.iBitmapFormat <= BMF_8BPP) {
            std::memcpy(out, row, rowBytes);
            continue;
        }
        // Deeper patterns go as 24 bits: 16- and 32-bit pixels through the translation.
        BYTE* pixel = out;
        for (uint32_t x = 0; x < width; ++x, pixel += 3) {
            ULONG value = 0;
            if (pattern.iBitmapFormat == BMF_16BPP) {
                value = XLATEOBJ_iXlate(xlate, row[x * 2] | (row[x * 2 + 1] << 8));
            } else if (pattern.iBitmapFormat == BMF_24BPP) {
                value = row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
            } else {
                ULONG raw = 0;
                std::memcpy(&raw, row + x * 4, 4);
                value = XLATEOBJ_iXlate(xlate, raw);
            }
            pixel[0] = static_cast<BYTE>(value);
            pixel[1] = static_cast<BYTE>(value >> 8);
            pixel[2] = static_cast<BYTE>(value >> 16);
        }
    }
}

} // namespace

// The record is one block: header, pattern rows, colour table. An 8 by 8 pattern at 1 bit with two
// colours has 4-byte rows, 32 pattern bytes and 8 table bytes, so the table starts 32 bytes after
// the header.
BOOL RealizeDeviceBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*,
                        XLATEOBJ* xlate, ULONG hatch)
{
    if (brush == nullptr || target == nullptr || pattern == nullptr || xlate == nullptr ||
        !IsValidRmPdev(RenderPdevOf(target))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A standard hatch carries no pattern rows; the pattern must still be non-null, but its bits
    // are not read.
    const bool standardHatch = hatch < HS_DDI_MAX;
    uint64_t rowBytes = 0;
    uint64_t patternBytes = 0;
    if (!standardHatch) {
        const ULONG format = pattern->iBitmapFormat;
        const LONG width = pattern->sizlBitmap.cx;
        const LONG height = pattern->sizlBitmap.cy;
        const uint64_t bits = BitsPerRow(format, width > 0 ? static_cast<uint64_t>(width) : 0);
        if (bits == 0 || height <= 0)
            return FALSE;
        // Rounds up to whole 32-bit words: 40 bits give 71 / 32 = 2 words, 8 bytes.
        rowBytes = (bits + 31) / 32 * 4;
        patternBytes = rowBytes * static_cast<uint64_t>(height);
        // The rows are read where the pattern says they are: they must lie in its bits.
        if (!RowsLieInBits(*pattern, SourceRowBytes(format, width, rowBytes)))
            return FALSE;
    }
    const bool hasTable = (xlate->flXlate & XO_TABLE) != 0 && xlate->pulXlate != nullptr;
    const uint64_t colorCount = hasTable ? xlate->cEntries : 0;
    // The sum is kept in 64 bits so that the limit is tested before the narrowing to ULONG and to
    // the 32-bit table offset.
    const uint64_t size = sizeof(RmRealizedBrush) + patternBytes + 4 * colorCount;
    if (size > kMaxBrushRecordBytes)
        return FALSE;
    // The engine owns this memory and releases it with the brush.
    auto* bytes = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(brush, static_cast<ULONG>(size)));
    if (bytes == nullptr)
        return FALSE;
    std::memset(bytes, 0, static_cast<size_t>(size));
    RmRealizedBrush record{};
    record.hatch = hatch;
    record.colorCount = static_cast<uint32_t>(colorCount);
    record.colorTableOffset = static_cast<uint32_t>(sizeof(RmRealizedBrush) + patternBytes);
    if (colorCount != 0)
        std::memcpy(bytes + record.colorTableOffset, xlate->pulXlate, 4 * colorCount);
    if (!standardHatch) {
        record.width = pattern->sizlBitmap.cx;
        record.height = pattern->sizlBitmap.cy;
        record.format = pattern->iBitmapFormat <= BMF_8BPP ? pattern->iBitmapFormat : BMF_24BPP;
        // Set whatever the direction of the source, because WritePatternBits puts the top row
        // first.
        record.flags = pattern->fjBitmap | BMF_TOPDOWN;
        WritePatternBits(*pattern, xlate, static_cast<uint32_t>(rowBytes),
                         bytes + sizeof(RmRealizedBrush));
    }
    std::memcpy(bytes, &record, sizeof(record));
    brush->pvRbrush = bytes;
    return TRUE;
}

} // namespace Qvpf
