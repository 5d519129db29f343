// The PCL XL font writers: font selection and text, font headers, character download and font
// removal, with the TrueType and bitmap font headers and characters they carry.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/xl/TextRunAttributes.h"
#include "render/xl/TrueTypeTables.h"
#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;
struct XlOutputSink;

// Components of composite glyphs go under this code.
inline constexpr uint16_t kComponentCode = 0xFFFF;

// Each writer returns 0, or -1 when the sink refused a byte. Names go without their terminator.
int WriteXlBeginFontHeader(XlOutputSink* sink, std::string_view name);
// At most 65,535 bytes: the length attribute is 16 bits.
int WriteXlReadFontHeader(XlOutputSink* sink, uint16_t length, const uint8_t* bytes);
int WriteXlEndFontHeader(XlOutputSink* sink);
int WriteXlBeginChar(XlOutputSink* sink, std::string_view name);
int WriteXlReadChar(XlOutputSink* sink, uint16_t code, uint32_t length, const uint8_t* bytes);
int WriteXlEndChar(XlOutputSink* sink);
int WriteXlRemoveFont(XlOutputSink* sink, std::string_view name);

// The same, into the record's output sink.
int WriteXlBeginFontHeader(RmPdev* pdev, std::string_view name);
int WriteXlReadFontHeader(RmPdev* pdev, uint16_t length, const uint8_t* bytes);
int WriteXlEndFontHeader(RmPdev* pdev);
int WriteXlBeginChar(RmPdev* pdev, std::string_view name);
int WriteXlReadChar(RmPdev* pdev, uint16_t code, uint32_t length, const uint8_t* bytes);
int WriteXlEndChar(RmPdev* pdev);
int WriteXlRemoveFont(RmPdev* pdev, std::string_view name);

// Skipped while the font state is not marked for reset and name, size and symbol set are the
// cached ones; a written font is cached first.
int WriteXlSetFont(RmPdev* pdev, std::string_view name, float size, uint16_t symbolSet);
// The run's font operators that differ from the font state (all of them while it is marked for
// reset), the cursor at the first glyph and Text with the codes and their advances.
int WriteXlText(RmPdev* pdev, STROBJ* text, uint32_t glyphCount, const GLYPHPOS* positions,
                const uint16_t* codes, const TextRunAttributes& attributes);

// The bold margins of a glyph of size `p` (trunc(charSize) x 7200 / resolution) before Windows
// XP: left, top, right, bottom; all 0 below 650 (not emboldened).
struct BoldMargins
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};
[[nodiscard]] BoldMargins BoldMarginsOf(int64_t p);
// The bitmap character data of a glyph image, emboldened by the margins: format 0, class 0,
// offsets, size, rows. False for a glyph past 16-bit sizes.
[[nodiscard]] bool BuildBitmapChar(const GLYPHBITS& glyph, const BoldMargins& margins,
                                   bool embolden, std::vector<uint8_t>& data);

// The headers and characters: the TrueType header (without metrics: the class 1 header) and
// the bitmap header at the given resolution; a TrueType glyph (class 1 without metrics) and
// each of its components under kComponentCode; a bitmap glyph emboldened by the margins.
int WriteXlFontHeader(XlOutputSink* sink, std::string_view name, uint16_t capacity,
                      const TrueTypeTableSet& tables, bool withoutMetrics);
int WriteXlBitmapFontHeader(XlOutputSink* sink, std::string_view name, uint16_t capacity,
                            uint16_t resolutionX, uint16_t resolutionY);
int WriteXlTrueTypeChar(XlOutputSink* sink, uint16_t glyph, uint16_t code,
                        const TrueTypeTableSet& tables, bool classOne);
int WriteXlBitmapChar(XlOutputSink* sink, const GLYPHBITS& glyph, const BoldMargins& margins,
                      uint16_t code);

// The same, into the record's output sink, with the header kind from the description and the
// resolution from the settings.
int WriteXlFontHeader(RmPdev* pdev, uint16_t capacity, const TextRunAttributes& attributes,
                      const TrueTypeTableSet& tables);
int WriteXlBitmapFontHeader(RmPdev* pdev, uint16_t capacity, const TextRunAttributes& attributes);
int WriteXlTrueTypeChar(RmPdev* pdev, uint16_t glyph, uint16_t code,
                        const TextRunAttributes& attributes, const TrueTypeTableSet& tables);
// The glyph image from the position, or else from the font; emboldened for a simulated bold
// font before Windows XP.
int WriteXlBitmapChar(RmPdev* pdev, FONTOBJ* font, const GLYPHPOS& position, uint16_t code,
                      const TextRunAttributes& attributes);

} // namespace Qvpf
