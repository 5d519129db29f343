// The printer's resident fonts as the core queries them: a self-contained record per offered
// font (metrics, widths, kerning pairs and the font's data block) and a list of font names that
// gives the device's default font. Font data blocks come from the device data: every offset,
// count and table is checked against the block, and a font whose block does not hold what it
// claims is not offered.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "render/base/RmPdev.h"
#include "platform/WinDdi.h"

namespace Qvpf {

// A device font record in the private heap; offsets count from its start.
inline constexpr uint32_t kDevFontVersion = 0x10000;
inline constexpr uint32_t kDevFontWidthsAt = 32;   // 256 u16 widths, codes 0 to 255
inline constexpr uint32_t kDevFontMetricsAt = 696; // IFIMETRICS with its names and simulations
inline constexpr uint32_t kDevFontMetricsBytes = 440;
inline constexpr uint32_t kDevFontKerningAt = kDevFontMetricsAt + kDevFontMetricsBytes;

struct DevFontRecord
{
    uint32_t version;
    uint32_t totalSize;
    uint32_t metricsOffset;
    uint32_t kerningPairs;
    uint32_t kerningOffset; // 0 without pairs
    uint32_t dataSize;
    uint32_t dataOffset; // 0 without data
};

// One kerning pair of a record: wide characters and the adjustment.
struct DevFontKerningPair
{
    uint16_t first;
    uint16_t second;
    int16_t adjustment;
};
static_assert(sizeof(DevFontKerningPair) == 6);

struct FontNameItem
{
    WCHAR displayName[33];
    char ansiName[16]; // blank-padded, not terminated
    int16_t number;
    uint32_t fontNumber;
    uint8_t pitchAndFamily;
    uint8_t charSet;
    int16_t weight;
    uint32_t value;
};

// The read state over a font data block from its byte 6, where its stored offsets count from.
struct FontHeaderCursor
{
    const uint8_t* block = nullptr;
    uint32_t offset = 0;
    uint32_t limit = 0; // 0: no limit
    uint32_t valid = 0;
    uint8_t firstCode = 0;
    uint8_t lastCode = 0;
    uint32_t widthTable = 0;      // 0: none
    uint32_t codeTables = 0;      // 0: none
    uint32_t codeTablesValue = 0; // the u32 at the code tables
    uint32_t rangeTable = 0;
    uint32_t fallbackTable = 0;
    uint32_t pairTable = 0;
    uint32_t descriptor = 0; // 81 when the block gives 0
    uint16_t baseValue = 0;  // the block's base value less the descriptor offset
    int32_t symbolValue = 0; // the font number, -1 when its text has other than hex digits
};

// 0, or -1 when the block is too short for its header or an offset points past it.
int ParseDeviceFontHeader(const uint8_t* block, FontHeaderCursor* cursor, uint32_t size);
// The value stored for the code, used as its width; 0xFFFF when none is.
[[nodiscard]] uint16_t LookupCharWidth(const FontHeaderCursor* cursor, uint32_t code);

// A record for the font data block, or null when the block does not hold what it claims.
[[nodiscard]] DevFontRecord* CreateDeviceFontInfo(RmPdev* pdev, std::span<const uint8_t> block);
// 1 with the device's fonts; 0 leaves it without any.
int LoadDeviceFonts(RmPdev* pdev);
// The default font of the device-information block from the font names: 1, else 0.
int FillDefaultDeviceFont(RmPdev* pdev, DEVINFO* devInfo);
// The metrics of offered font `index` (from 0), or null.
[[nodiscard]] const IFIMETRICS* DeviceFontMetrics(const RmPdev* pdev, uint32_t index);
// The width of code `code` of offered font `index` in font units.
[[nodiscard]] uint16_t DeviceFontWidth(const RmPdev* pdev, uint32_t index, uint8_t code);
// The glyph set of offered font `face` (from 1): the Shift-JIS set of the resource DLL for
// character set 128 (resource 6 of type 260, copied once), else the set shared by every face;
// process-wide, null when it cannot be had.
[[nodiscard]] FD_GLYPHSET* GetFontGlyphSet(const RmPdev* pdev, uint32_t face);
// The Shift-JIS set from the resource's bytes: a header of four u32 (size, flags, glyph count,
// run count), runs of {u16 first character, u16 count, u32}, then the u32 handles run after run.
// Null when the bytes do not hold what the header claims.
[[nodiscard]] FD_GLYPHSET* MakeGlyphSetFromResource(std::span<const uint8_t> bytes);

// The width in font units of glyph `glyph` of offered font `face` (from 1): the value the font's
// code tables give for the handle's low 16 bits, else the face's average width; 0 for no face.
[[nodiscard]] uint16_t DeviceGlyphWidth(const RmPdev* pdev, uint32_t face, HGLYPH glyph);
// The core's font-data query for a device font (DrvQueryFontData). QFD_GLYPHANDBITMAP fills the
// glyph's data when `data` is given (28.4 values rounded to whole pixels; the printer draws the
// glyph, so there is no bitmap) and answers 0. QFD_MAXEXTENTS fills the 124-byte FD_DEVICEMETRICS
// when `buffer` is given and answers 124. Else -1 (0xFFFFFFFF): with ERROR_INVALID_PARAMETER for
// an invalid record, no font object, a face out of range or a buffer of fewer than 124 bytes;
// without an error code for a device without its font table, a font without a transform or
// another mode.
[[nodiscard]] LONG QueryDeviceFontData(RmPdev* pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                                       GLYPHDATA* data, PVOID buffer, ULONG size);

// One line on offered font `index` (from 0): its face, character set, pitch, weight and codes.
[[nodiscard]] std::string DescribeDeviceFont(const RmPdev* pdev, uint32_t index);

} // namespace Qvpf
