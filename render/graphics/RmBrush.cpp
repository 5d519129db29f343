// Pens and brushes as PCL XL sources.
#include "render/graphics/RmBrush.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/base/RmStampLayer.h"
#include "render/color/ColorEngine.h"
#include "render/image/PageColors.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlColorCheck.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Turns pens and brushes into PCL XL sources. SetupBrush is the entry for a drawing call: it
// writes the ROP, then picks a solid colour, a stamp mesh, a hatch, a one-bit pattern or a colour
// bitmap. Colours pass through ConvertColorsForOutput, whose result decides between gray and RGB
// output. Patterns that come down to one colour are written as solid colours. SetupBrush reports
// success with 1, while the writers below it use 0 for success and -1 for failure, so results
// cannot be passed on unchanged.
constexpr uint8_t kTxOpaque = 0;
constexpr uint8_t kTxTransparent = 1;

// Leaves the page as it is. In the upper half of a ROP4 it marks a transparent background.
constexpr uint8_t kRopDestination = 0xAA;
// The brush is ANDed with the page: black pattern pixels turn the page black, white ones leave it
// alone.
constexpr uint8_t kRopSourceAndDestination = 0xA0; // DPa
// The brush is ORed with the page: black pattern pixels leave it alone, and others add their
// colour.
constexpr uint8_t kRopPatternOrDestination = 0xFA; // DPo
constexpr uint8_t kRopPatternCopy = 0xF0;

// The ROP3 of each binary raster operation; read backwards to name a background ROP.
struct MixRow
{
    uint8_t rop3;
    uint8_t operation;
};
// One row for each of the sixteen ROP3s that depend on pattern and page alone.
constexpr MixRow kMixTable[] = {
    {0xFF, 16}, {0x00, 1}, {0x05, 2},  {0x0A, 3},  {0x0F, 4},  {0x50, 5},  {0x55, 6},  {0x5A, 7},
    {0x5F, 8},  {0xA0, 9}, {0xA5, 10}, {0xAA, 11}, {0xAF, 12}, {0xF0, 13}, {0xF5, 14}, {0xFA, 15},
};
constexpr uint8_t kOperationKeepDestination = 11;
constexpr uint8_t kOperationCopyPen = 13;

// A ROP3 that is not in the table counts as a plain copy and so as opaque: 0xAA gives 11, while
// 0xB8 gives 13.
uint8_t BackgroundOperation(uint8_t rop3)
{
    for (const MixRow& row : kMixTable)
        if (row.rop3 == rop3)
            return row.operation;
    return kOperationCopyPen;
}

// The six hatches, 16 x 16, the first two bytes of each row; 0 bits draw the hatch line.
constexpr uint16_t kHatchRows[6][16] = {
    {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x0000, 0x0000, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F},
    {0x3FFF, 0x9FFF, 0xCFFF, 0xE7FF, 0xF3FF, 0xF9FF, 0xFCFF, 0xFE7F, 0xFF3F, 0xFF9F, 0xFFCF, 0xFFE7,
     0xFFF3, 0xFFF9, 0xFFFC, 0x7FFE},
    {0x7FFE, 0xFFFC, 0xFFF9, 0xFFF3, 0xFFE7, 0xFFCF, 0xFF9F, 0xFF3F, 0xFE7F, 0xFCFF, 0xF9FF, 0xF3FF,
     0xE7FF, 0xCFFF, 0x9FFF, 0x3FFF},
    {0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F, 0x0000, 0x0000, 0xFE7F, 0xFE7F, 0xFE7F,
     0xFE7F, 0xFE7F, 0xFE7F, 0xFE7F},
    {0x3FFE, 0x9FFC, 0xCFF9, 0xE7F3, 0xF3E7, 0xF9CF, 0xFC9F, 0xFE3F, 0xFE3F, 0xFC9F, 0xF9CF, 0xF3E7,
     0xE7F3, 0xCFF9, 0x9FFC, 0x3FFE},
};
constexpr int32_t kHatchSize = 16;
// A record whose hatch value is 6 or more holds a bitmap, not a hatch.
constexpr uint32_t kHatchCount = 6;

// The see-through mesh of stamps: a quarter of the bits are 0.
constexpr uint8_t kStampMeshRows[8] = {0xBB, 0xBB, 0xEE, 0xEE, 0xBB, 0xBB, 0xEE, 0xEE};
// Eight pixels fill one byte, but each row is still stored in four.
constexpr int32_t kMeshSize = 8;

// The alpha meshes: every row the same, and the pattern resolution each needs (0: unchanged).
struct AlphaMeshRow
{
    int upTo; // the highest alpha of the row
    uint8_t row;
    uint32_t patternResolution;
};
// The share of 1 bits, which are white, grows with alpha: none, a quarter, half, three quarters,
// all. Rows must stay in ascending order and end at 255, because the first row that reaches the
// alpha is used: 128 gets 0x55 at 300.
constexpr AlphaMeshRow kAlphaMeshes[] = {
    {31, 0x00, 0}, {95, 0x11, 600}, {159, 0x55, 300}, {223, 0x77, 600}, {255, 0xFF, 0},
};

// Pattern sides are passed on as 16-bit values.
constexpr uint32_t kMaxPatternSide = 65535;
// As many entries as an 8-bit pixel can address; it also sizes the palette arrays on the stack.
constexpr uint32_t kMaxPaletteEntries = 256;

// Returns 0 on success, while the function of the same name in RmBlit.cpp returns true.
int WriteModes(RmPdev* pdev, uint8_t mode)
{
    return WriteXlSetPaintTxMode(pdev, mode) != 0 || WriteXlSetSourceTxMode(pdev, mode) != 0 ? -1
                                                                                             : 0;
}

// Rows of 4-byte multiples, as realization and the built-in patterns keep them.
uint32_t MonoRowBytes(uint32_t width)
{
    // 8 pixels take 4 bytes and 33 take 8.
    return 4 * ((width + 31) / 32);
}

// The scaled size of a pattern side at the horizontal resolution.
uint16_t DestinationSide(RmPdev* pdev, uint32_t side, bool flag)
{
    // Both sides of a pattern are scaled with this one resolution.
    const auto resolution =
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    // With a scale factor of 1, a side of 32 at resolution 600 becomes 16.
    const double size =
        static_cast<double>(side) * resolution * PatternScaleFactor(pdev, flag) / 1200.0;
    // The lower bound keeps a tiny pattern from shrinking to nothing, the upper one keeps the cast
    // in range. Fractions are cut off.
    return static_cast<uint16_t>(std::clamp(size, 1.0, static_cast<double>(kMaxPatternSide)));
}

int16_t OriginCoordinate(LONG value)
{
    // Without the clamp a far origin would wrap: 40000 becomes 32767 instead of a negative number.
    return static_cast<int16_t>(std::clamp<LONG>(value, INT16_MIN, INT16_MAX));
}

// `pattern` is a copy, so filling in the origin does not touch the caller's. A null origin keeps
// the values the pattern came with. Targets other than the pen go to the brush, so a caller with
// both must call twice.
int WritePattern(RmPdev* pdev, int target, XlRasterPattern pattern, const POINTL* origin)
{
    if (origin != nullptr) {
        pattern.originX = OriginCoordinate(origin->x);
        pattern.originY = OriginCoordinate(origin->y);
    }
    return target == kBrushTargetPen ? WriteXlPenPattern(pdev, pattern)
                                     : WriteXlBrushPattern(pdev, pattern);
}

// Sets no pen or no brush, for a source that would paint nothing.
int WriteNullSource(RmPdev* pdev, int target)
{
    return target == kBrushTargetPen ? WriteXlNullPen(pdev) : WriteXlNullBrush(pdev);
}

// Whether every valid bit of every row equals the first bit.
bool IsUniformMono(const uint8_t* rows, uint32_t width, uint32_t height, bool* firstBit)
{
    // Reads the first byte without a check, so width and height must be at least 1;
    // WriteMonoPatternBrush makes sure of that.
    const uint32_t rowBytes = MonoRowBytes(width);
    *firstBit = (rows[0] & 0x80) != 0;
    const uint8_t fill = *firstBit ? 0xFF : 0x00;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* row = rows + static_cast<size_t>(y) * rowBytes;
        for (uint32_t x = 0; x < width / 8; ++x)
            if (row[x] != fill)
                return false;
        if (const uint32_t rest = width % 8; rest != 0) {
            // Compares just the valid bits of the last byte, since padding may hold anything. A
            // width of 10 has one whole byte and 2 further bits, so the mask is 0xC0.
            const auto mask = static_cast<uint8_t>(0xFF << (8 - rest));
            if ((row[width / 8] & mask) != (fill & mask))
                return false;
        }
    }
    return true;
}

// Writes one pattern for either pen or brush. 0 bits take `zero` and 1 bits take `one`, unless the
// pattern is transparent, when 1 bits show the page. Cases that need no pattern are settled first
// as a solid colour or a null source.
int WriteMonoPatternOnce(RmPdev* pdev, int target, int opacity, BrushColor zero, BrushColor one,
                         const POINTL* origin, uint32_t width, uint32_t height, const uint8_t* rows,
                         bool hatch)
{
    const bool transparent = opacity == kPatternTransparent;
    // With two equal colours the bits make no difference.
    if (!transparent && zero == one)
        return WriteModes(pdev, kTxOpaque) != 0 ? -1 : SetSolidColor(pdev, zero, target);
    bool firstBit = false;
    // A single bit value over the whole pattern needs one colour at most, and the opaque modes
    // with it.
    if (IsUniformMono(rows, width, height, &firstBit)) {
        if (WriteModes(pdev, kTxOpaque) != 0)
            return -1;
        if (!transparent)
            return SetSolidColor(pdev, firstBit ? one : zero, target);
        // Transparent 1 bits show the page: nothing to paint.
        return firstBit ? WriteNullSource(pdev, target) : SetSolidColor(pdev, zero, target);
    }
    // White palette entries let the page through in the transparent mode, which is why the drawn
    // colour must not be white further down.
    if (WriteModes(pdev, transparent ? kTxTransparent : kTxOpaque) != 0)
        return -1;

    // Only the drawn colour is converted when the other is the transparent white.
    const BrushColor palette[2] = {zero, transparent ? kBrushWhite : one};
    uint8_t converted[6] = {};
    // The palette is converted as a small image one row high, which relies on BrushColor being
    // three packed bytes, blue first.
    const int output =
        ConvertColorsForOutput(pdev, &palette[0].blue, transparent ? 1 : 2, 1, 1, converted);
    if (output == 0)
        return -1;
    uint8_t xlPalette[6] = {};
    XlRasterPattern pattern;
    // Gray output holds one byte for each colour, so the palette is 2 bytes long instead of 6.
    if (output == 2) {
        pattern.colorSpace = kXlGray;
        pattern.paletteLength = 2;
        xlPalette[0] = converted[0];
        xlPalette[1] = transparent ? 255 : converted[1];
        // A drawn 255 would vanish like the transparent entry, so it becomes 254, which still
        // looks white.
        if (transparent && xlPalette[0] == 255)
            xlPalette[0] = 254;
    } else {
        pattern.colorSpace = kXlRgb;
        pattern.paletteLength = 6;
        // Converted colours come blue first, but the palette wants red first. The transparent
        // entry was not converted and is set to white directly.
        for (int entry = 0; entry < 2; ++entry) {
            const uint8_t* bgr = converted + 3 * entry;
            uint8_t* rgb = xlPalette + 3 * entry;
            if (entry == 1 && transparent) {
                rgb[0] = rgb[1] = rgb[2] = 255;
                continue;
            }
            rgb[0] = bgr[2];
            rgb[1] = bgr[1];
            rgb[2] = bgr[0];
        }
        // A drawn white would be taken for the transparent one.
        if (transparent && xlPalette[0] == 255 && xlPalette[1] == 255 && xlPalette[2] == 255)
            xlPalette[0] = xlPalette[1] = xlPalette[2] = 254;
    }
    pattern.paletteDepth = 2; // 8 bits
    pattern.palette = xlPalette;
    pattern.colorMapping = 1; // indexed
    pattern.colorDepth = 0;   // 1 bit
    pattern.sourceWidth = static_cast<uint16_t>(width);
    pattern.sourceHeight = static_cast<uint16_t>(height);
    // Hatches and bitmaps are scaled under different flags: true for a bitmap, false for a hatch.
    pattern.destinationWidth = DestinationSide(pdev, width, !hatch);
    pattern.destinationHeight = DestinationSide(pdev, height, !hatch);
    // Includes the row padding: 16 by 16 pixels are 16 rows of 4 bytes, 64 in all.
    pattern.dataLength = height * MonoRowBytes(width);
    pattern.data = rows;
    // The pattern points to the palette on this stack frame and to the caller's rows, so it has to
    // be written before this function returns.
    return WritePattern(pdev, target, pattern, origin);
}

// The colour table of a record, or null when it has fewer than `needed` entries.
const uint32_t* BrushColorTable(const RmRealizedBrush& record, uint32_t needed)
{
    // The table lies at a byte offset from the start of the record; an offset smaller than the
    // record structure would point into its fields.
    if (record.colorCount < needed || record.colorTableOffset < sizeof(RmRealizedBrush))
        return nullptr;
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(&record) +
                                             record.colorTableOffset);
}

const uint8_t* PatternRows(const RmRealizedBrush& record)
{
    // The pixel rows follow directly after the record structure in the same block of memory.
    return reinterpret_cast<const uint8_t*>(&record) + sizeof(RmRealizedBrush);
}

// Writes a pattern of 1, 4 or 8 bits per pixel with its own palette and the opaque modes. The
// pixel rows go out as they are stored; just the palette is converted.
int WriteIndexedPattern(RmPdev* pdev, int target, const POINTL* origin,
                        const RmRealizedBrush& record, uint32_t bits)
{
    const auto width = static_cast<uint32_t>(record.width);
    const auto height = static_cast<uint32_t>(record.height);
    const uint32_t entries = 1u << bits;
    // One entry is enough here, as missing colours are filled in below.
    const uint32_t* table = BrushColorTable(record, 1);
    if (table == nullptr)
        return -1;
    const uint32_t count = std::min(record.colorCount, kMaxPaletteEntries);
    if (WriteModes(pdev, kTxOpaque) != 0)
        return -1;
    const uint32_t first = table[0] & 0xFFFFFF;
    // A table of one repeated colour makes a solid brush whatever the pixels say. The top byte of
    // an entry is no part of its colour and is masked off.
    if (std::all_of(table, table + count, [&](uint32_t c) { return (c & 0xFFFFFF) == first; }))
        return SetSolidColor(pdev, BrushColorOf(first), target);

    // Entries past the table stay black.
    BrushColor palette[kMaxPaletteEntries] = {};
    // Bounded by the table and by the depth: a 4-bit pattern takes at most 16 entries, even from a
    // longer table.
    for (uint32_t i = 0; i < std::min(count, entries); ++i)
        palette[i] = BrushColorOf(table[i]);
    uint8_t converted[kMaxPaletteEntries * 3] = {};
    // Converts the full palette of the depth, including the black filler entries.
    const int output = ConvertColorsForOutput(pdev, &palette[0].blue, entries, 1, 1, converted);
    if (output == 0)
        return -1;
    uint8_t xlPalette[kMaxPaletteEntries * 3] = {};
    XlRasterPattern pattern;
    // The palette length is counted in bytes: 16 entries take 16 in gray and 48 in RGB.
    if (output == 2) {
        pattern.colorSpace = kXlGray;
        pattern.paletteLength = entries;
        std::memcpy(xlPalette, converted, entries);
    } else {
        pattern.colorSpace = kXlRgb;
        pattern.paletteLength = entries * 3;
        for (uint32_t i = 0; i < entries; ++i) {
            // Swaps blue-first entries into the red-first order of the palette.
            xlPalette[3 * i] = converted[3 * i + 2];
            xlPalette[3 * i + 1] = converted[3 * i + 1];
            xlPalette[3 * i + 2] = converted[3 * i];
        }
    }
    pattern.paletteDepth = 2;
    pattern.palette = xlPalette;
    pattern.colorMapping = 1;
    // The depth is passed as a code, not a bit count: 0 for 1 bit, 1 for 4 bits and 2 for 8 bits.
    pattern.colorDepth = static_cast<uint8_t>(bits == 1 ? 0 : bits == 4 ? 1 : 2);
    pattern.sourceWidth = static_cast<uint16_t>(width);
    pattern.sourceHeight = static_cast<uint16_t>(height);
    pattern.destinationWidth = DestinationSide(pdev, width, true);
    pattern.destinationHeight = DestinationSide(pdev, height, true);
    // Rows are padded to 4 bytes: 10 pixels of 4 bits are 40 bits, which take 8 bytes.
    pattern.dataLength = height * ((width * bits + 31) / 32 * 4);
    pattern.data = PatternRows(record);
    return WritePattern(pdev, target, pattern, origin);
}

// Writes a 24-bit pattern as direct pixels without a palette. The rows are copied without padding,
// checked for a single colour, converted and then sent from the converted buffer.
int WriteRgbPattern(RmPdev* pdev, int target, const POINTL* origin, const RmRealizedBrush& record)
{
    const auto width = static_cast<uint32_t>(record.width);
    const auto height = static_cast<uint32_t>(record.height);
    // A row of 3 pixels holds 9 bytes of colour but takes up 12.
    const size_t rowBytes = (static_cast<size_t>(width) * 24 + 31) / 32 * 4;
    const size_t pixels = static_cast<size_t>(width) * height;
    if (WriteModes(pdev, kTxOpaque) != 0)
        return -1;
    std::vector<uint8_t> source, converted;
    // A large pattern may not fit in memory; that becomes an ordinary failure instead of an
    // exception leaving this function.
    try {
        source.resize(pixels * 3);
        converted.resize(pixels * 3);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // The conversion takes unpadded rows.
    const uint8_t* rows = PatternRows(record);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(source.data() + static_cast<size_t>(y) * width * 3, rows + y * rowBytes,
                    static_cast<size_t>(width) * 3);
    bool uniform = true;
    // Stops at the first pixel that differs. A pattern of a single pixel skips the loop and counts
    // as uniform.
    for (size_t p = 1; p < pixels && uniform; ++p)
        uniform = std::memcmp(source.data() + p * 3, source.data(), 3) == 0;
    if (uniform)
        return SetSolidColor(pdev, {source[0], source[1], source[2]}, target);

    const int output =
        ConvertColorsForOutput(pdev, source.data(), width, height, 1, converted.data());
    if (output == 0)
        return -1;
    XlRasterPattern pattern;
    // Gray output has one byte per pixel, so just the first third of the buffer is sent.
    if (output == 2) {
        pattern.colorSpace = kXlGray;
        pattern.dataLength = static_cast<uint32_t>(pixels);
    } else {
        pattern.colorSpace = kXlRgb;
        pattern.dataLength = static_cast<uint32_t>(pixels * 3);
        // Swaps blue and red in place, as the pattern wants red first.
        for (size_t p = 0; p < pixels; ++p)
            std::swap(converted[p * 3], converted[p * 3 + 2]);
    }
    pattern.colorMapping = 0; // direct
    pattern.colorDepth = 2;   // 8 bits
    pattern.sourceWidth = static_cast<uint16_t>(width);
    pattern.sourceHeight = static_cast<uint16_t>(height);
    pattern.destinationWidth = DestinationSide(pdev, width, true);
    pattern.destinationHeight = DestinationSide(pdev, height, true);
    // The converted rows have no padding, unlike the rows in the record.
    pattern.padMultiple = 1;
    pattern.data = converted.data();
    return WritePattern(pdev, target, pattern, origin);
}

// Checks for positive sides before the casts to unsigned, and for the limit before the sides are
// cut to 16 bits.
bool PatternSizeFits(const RmRealizedBrush& record)
{
    return record.width > 0 && record.height > 0 &&
           static_cast<uint32_t>(record.width) <= kMaxPatternSide &&
           static_cast<uint32_t>(record.height) <= kMaxPatternSide;
}

} // namespace

// Converts packed blue-first pixels into `out` and returns 2 for gray with one byte per pixel, 1
// for blue-first colour with three, or 0 on failure. `out` must have room for three bytes per
// pixel, since the outcome is not known beforehand. In this file solid colours pass kind 0 and
// patterns kind 1.
int ConvertColorsForOutput(RmPdev* pdev, const uint8_t* pixels, uint32_t width, uint32_t height,
                           int kind, uint8_t* out)
{
    if (pdev == nullptr || pixels == nullptr || out == nullptr || pdev->colorEngine == nullptr)
        return 0;
    // The page's colour state is what the check is for; a colour not examined (a closed page,
    // a page already decided) is no failure.
    PageColorSet disabled;
    // Stays at this value if the check reports nothing, and the conversion then runs without the
    // colour flag.
    int code = kColorNotExamined;
    (void)CheckBitmapForColor(&code, OpenPageColorSet(pdev, &disabled), pdev, pixels, static_cast<size_t>(width) * height * 3,
                              width, height, nullptr, 0, kBitmapFormatRgb, 24);
    const int result = ConvertColors(pdev->colorEngine.get(), code, code == kColorFound ? 1 : 0,
                                     pdev, pixels, out, width, height, kind, kind == 0);
    // Results other than 1 and 2 become 0, so callers have a single failure value to test.
    return result == 1 || result == 2 ? result : 0;
}

// Converts the colour once and writes it to the pen, the brush or both. Returns 0 on success. The
// caller sets ROP and transparency modes.
int SetSolidColor(RmPdev* pdev, BrushColor color, int target)
{
    uint8_t converted[3] = {};
    const int output = ConvertColorsForOutput(pdev, &color.blue, 1, 1, 0, converted);
    if (output == 0)
        return -1;
    const bool pen = target == kBrushTargetPen || target == kBrushTargetBoth;
    const bool brush = target == kBrushTargetBrush || target == kBrushTargetBoth;
    if (output == 2) {
        // The colour space is written ahead of each level, so the level is read as gray.
        if (pen &&
            (WriteXlSetColorSpace(pdev, kXlGray) != 0 || WriteXlPenGray(pdev, converted[0]) != 0))
            return -1;
        if (brush &&
            (WriteXlSetColorSpace(pdev, kXlGray) != 0 || WriteXlBrushGray(pdev, converted[0]) != 0))
            return -1;
        return 0;
    }
    if (WriteXlSetColorSpace(pdev, kXlRgb) != 0)
        return -1;
    // The converted bytes are blue first and the writer takes red first, hence the reversed
    // indexes.
    if (pen && WriteXlPenRgb(pdev, converted[2], converted[1], converted[0]) != 0)
        return -1;
    if (brush && WriteXlBrushRgb(pdev, converted[2], converted[1], converted[0]) != 0)
        return -1;
    return 0;
}

// Checks the size and writes the pattern once for each target. Rows must be padded to 4 bytes,
// with the leftmost pixel in the highest bit.
int WriteMonoPatternBrush(RmPdev* pdev, int target, int opacity, BrushColor zero, BrushColor one,
                          const POINTL* origin, int32_t width, int32_t height, const uint8_t* rows,
                          bool hatch)
{
    if (rows == nullptr || width <= 0 || height <= 0 ||
        static_cast<uint32_t>(width) > kMaxPatternSide ||
        static_cast<uint32_t>(height) > kMaxPatternSide)
        return -1;
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    // Pen first; if that fails the brush is not written.
    if (target == kBrushTargetBoth)
        return WriteMonoPatternOnce(pdev, kBrushTargetPen, opacity, zero, one, origin, w, h, rows,
                                    hatch) != 0
                   ? -1
                   : WriteMonoPatternOnce(pdev, kBrushTargetBrush, opacity, zero, one, origin, w, h,
                                          rows, hatch);
    return WriteMonoPatternOnce(pdev, target, opacity, zero, one, origin, w, h, rows, hatch);
}

int WriteBitmapPatternBrush(RmPdev* pdev, int target, const POINTL* origin,
                            const RmRealizedBrush& record)
{
    if (!PatternSizeFits(record))
        return -1;
    // The calls name a single target each, so the recursion goes one level deep.
    if (target == kBrushTargetBoth)
        return WriteBitmapPatternBrush(pdev, kBrushTargetPen, origin, record) != 0
                   ? -1
                   : WriteBitmapPatternBrush(pdev, kBrushTargetBrush, origin, record);
    switch (record.format) {
    case BMF_1BPP:
        return WriteIndexedPattern(pdev, target, origin, record, 1);
    case BMF_4BPP:
        return WriteIndexedPattern(pdev, target, origin, record, 4);
    case BMF_8BPP:
        return WriteIndexedPattern(pdev, target, origin, record, 8);
    case BMF_24BPP:
        return WriteRgbPattern(pdev, target, origin, record);
    // Other depths, such as 16 and 32 bits per pixel, are refused.
    default:
        return -1;
    }
}

// Two passes together put the brush's colour into the 0 bits of the mesh and keep the page at the
// 1 bits. With page 0x80 and colour 0x30, a 0 bit goes to 0x00 in the first pass and to 0x30 in
// the second; a 1 bit stays 0x80 in both.
int SetStampMeshBrush(RmPdev* pdev, int target, const BRUSHOBJ* brush, bool secondPass)
{
    // Each row takes 4 bytes, of which the first holds the 8 pixels.
    uint8_t rows[kMeshSize * 4] = {};
    for (int y = 0; y < kMeshSize; ++y)
        rows[y * 4] = kStampMeshRows[y];
    // The first pass ANDs black into the 0 bits; white at the 1 bits changes nothing.
    if (!secondPass)
        return WriteXlSetRop(pdev, kRopSourceAndDestination) != 0
                   ? -1
                   : WriteMonoPatternBrush(pdev, target, kPatternOpaque, kBrushBlack, kBrushWhite,
                                           nullptr, kMeshSize, kMeshSize, rows, false);
    // Without a brush the second pass uses colour value 0.
    const BrushColor own = BrushColorOf(brush != nullptr ? brush->iSolidColor : 0);
    // ORing the colour works because the first pass left those pixels black; black at the 1 bits
    // leaves the page as it was.
    return WriteXlSetRop(pdev, kRopPatternOrDestination) != 0
               ? -1
               : WriteMonoPatternBrush(pdev, target, kPatternOpaque, own, kBrushBlack, nullptr,
                                       kMeshSize, kMeshSize, rows, false);
}

// Writes the mesh for an alpha, with ROP 0xA0, as the brush. It may change the pattern resolution
// setting, which the caller has to save and restore, as PrepareConstantAlpha does.
int SetAlphaMeshBrush(RmPdev* pdev, int alpha)
{
    // The clamp guarantees that the search below finds a row, since the last one reaches 255.
    alpha = std::clamp(alpha, 0, 255);
    const AlphaMeshRow* mesh = std::find_if(std::begin(kAlphaMeshes), std::end(kAlphaMeshes),
                                            [&](const AlphaMeshRow& r) { return alpha <= r.upTo; });
    // A device that keeps no pattern resolution of its own still gets its mesh, at the scale
    // the setting reads.
    if (mesh->patternResolution != 0)
        (void)SetRmSetting(kRmSettingPatternResolution, pdev, mesh->patternResolution);
    // The scale of the pattern is read from the setting while it is written, so the resolution has
    // to be set before this.
    uint8_t rows[kMeshSize * 4] = {};
    for (int y = 0; y < kMeshSize; ++y)
        rows[y * 4] = mesh->row;
    return WriteXlSetRop(pdev, kRopSourceAndDestination) != 0
               ? -1
               : WriteMonoPatternBrush(pdev, kBrushTargetBrush, kPatternOpaque, kBrushBlack,
                                       kBrushWhite, nullptr, kMeshSize, kMeshSize, rows, false);
}

int SetupBrush(RmPdev* pdev, int role, const POINTL* origin, BRUSHOBJ* brush, const uint32_t* rop)
{
    if (pdev == nullptr)
        return 0;
    // The stamp roles select the second pass of the stamp mesh; for other kinds of brush they act
    // like the plain roles.
    const bool secondPass = role == kBrushRoleStampPen || role == kBrushRoleStampBrush;
    const int target = role == kBrushRolePen || role == kBrushRoleStampPen       ? kBrushTargetPen
                       : role == kBrushRoleBrush || role == kBrushRoleStampBrush ? kBrushTargetBrush
                                                                                 : 0;
    // An unknown role fails before anything is written.
    if (target == 0)
        return 0;

    bool transparentBackground = false;
    if (rop != nullptr) {
        // The lower half is the ROP to draw with. A pen with 0x5A, for example, falls back to
        // 0xF0, while a brush keeps its ROP.
        auto foreground = static_cast<uint8_t>(*rop);
        // A pen draws with the four ROPs of a solid source only.
        if (target == kBrushTargetPen && foreground != 0xA0 && foreground != kRopDestination &&
            foreground != kRopPatternCopy && foreground != kRopPatternOrDestination)
            foreground = kRopPatternCopy;
        if (WriteXlSetRop(pdev, foreground) != 0)
            return 0;
        // Read from the upper half: 0xAAF0 has a transparent background, 0xF0F0 an opaque one.
        // Without a ROP the current one stays in force and the background is opaque.
        transparentBackground =
            BackgroundOperation(static_cast<uint8_t>(*rop >> 8)) == kOperationKeepDestination;
    }
    // Without a brush just the modes are written; the source set earlier stays.
    if (brush == nullptr)
        return WriteModes(pdev, kTxOpaque) == 0 ? 1 : 0;

    if (brush->iSolidColor != kBrushNotSolid) {
        const BrushColor color = BrushColorOf(brush->iSolidColor);
        // Unless both stamp values are nonzero, a solid brush is simply its colour.
        if (IsStampOrHeaderMode(pdev) == 0 || GetStampModeValue(pdev) == 0)
            return WriteModes(pdev, kTxOpaque) == 0 && SetSolidColor(pdev, color, target) == 0 ? 1
                                                                                               : 0;
        // The first mesh pass writes just black and white, so the brush's own colour is shown to
        // the page's colour check here.
        PageColorSet disabled;
        int code = kColorNotExamined;
        (void)CheckBitmapForColor(&code, OpenPageColorSet(pdev, &disabled), pdev, &color.blue, 3, 1, 1, nullptr, 0,
                                  kBitmapFormatRgb, 24);
        return WriteModes(pdev, kTxTransparent) == 0 &&
                       SetStampMeshBrush(pdev, target, brush, secondPass) == 0
                   ? 1
                   : 0;
    }

    // The engine returns the realized brush for this device, or null if it could not be realized,
    // and then nothing can be drawn.
    const auto* record = static_cast<const RmRealizedBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (record == nullptr)
        return 0;
    // Applies to hatches and one-bit patterns, whose 1 bits can show the page.
    const int opacity = transparentBackground ? kPatternTransparent : kPatternOpaque;
    if (record->hatch < kHatchCount) {
        // Hatch lines are the 0 bits, drawn in the hatch's foreground (entry 1).
        const uint32_t* table = BrushColorTable(*record, 2);
        // A hatch needs both its colours: entry 0 for the background and entry 1 for the lines.
        if (table == nullptr)
            return 0;
        uint8_t rows[kHatchSize * 4] = {};
        for (int y = 0; y < kHatchSize; ++y) {
            // The high byte goes first because bit 15 is the leftmost pixel: 0xFE7F becomes 0xFE,
            // 0x7F and draws the two middle pixels. The other two bytes of the row are padding.
            rows[y * 4] = static_cast<uint8_t>(kHatchRows[record->hatch][y] >> 8);
            rows[y * 4 + 1] = static_cast<uint8_t>(kHatchRows[record->hatch][y]);
        }
        return WriteMonoPatternBrush(pdev, target, opacity, BrushColorOf(table[1]),
                                     BrushColorOf(table[0]), origin, kHatchSize, kHatchSize, rows,
                                     true) == 0
                   ? 1
                   : 0;
    }
    // One-bit patterns are handled here and not by WriteBitmapPatternBrush, which has no
    // transparent background. Here entry 0 colours the 0 bits, the reverse of a hatch.
    if (record->format == BMF_1BPP) {
        const uint32_t* table = BrushColorTable(*record, 2);
        if (table == nullptr || !PatternSizeFits(*record))
            return 0;
        return WriteMonoPatternBrush(pdev, target, opacity, BrushColorOf(table[0]),
                                     BrushColorOf(table[1]), origin, record->width, record->height,
                                     PatternRows(*record), false) == 0
                   ? 1
                   : 0;
    }
    // The remaining depths are drawn opaque, whatever the upper half of the ROP asks for. The
    // writer's 0 becomes this function's 1.
    return WriteBitmapPatternBrush(pdev, target, origin, *record) == 0 ? 1 : 0;
}

} // namespace Qvpf
