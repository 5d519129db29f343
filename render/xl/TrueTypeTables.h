// The tables of a TrueType font file that a downloaded TrueType font needs: the offset table of
// the font (or of a collection's member), the header's table set and each glyph's outline with
// its components. Font files can come from documents: every offset, length and record is checked
// against the file and its table, and a file that fails is not used for download.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

inline constexpr uint32_t kTrueTypeMaxTables = 19;
inline constexpr uint32_t kTrueTypeEndTag = 0xFFFFFFFF;
inline constexpr uint32_t kCollectionTag = 0x74746366; // "ttcf"
// Composite glyphs nest at most this deep, and one glyph has at most this many distinct
// components, components of components included.
inline constexpr uint32_t kMaxComponentDepth = 8;
inline constexpr uint32_t kMaxGlyphComponents = 256;

[[nodiscard]] constexpr uint32_t TrueTypeTag(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

struct TrueTypeTable
{
    uint32_t tag = kTrueTypeEndTag;
    const uint8_t* data = nullptr; // within the file
    uint32_t length = 0;
};

struct TrueTypeTableSet
{
    uint32_t version = 0; // the sfnt version, or the collection tag
    std::span<const uint8_t> file;
    uint32_t directory = 0; // offset of the font's offset table in the file
    uint16_t fontGlyphCount = 0;
    uint16_t hMetricCount = 0;
    uint16_t locFormat = 0; // 0 short offsets, otherwise long
    // The taken tables in the directory's order, ended by kTrueTypeEndTag when fewer.
    TrueTypeTable tables[kTrueTypeMaxTables] = {};
};

// The font of `face` (without a leading "@") in the file: a plain font, or the collection member
// whose full name (platform 3, name 4) equals the face whole. 0, or -1 when the file cannot be
// used: no member, a directory entry past the file, or "maxp", "hhea" or "head" missing or short.
int ReadTrueTypeFile(std::span<const uint8_t> file, std::u16string_view face,
                     TrueTypeTableSet* set);
// The same over the font object's file.
int ReadTrueTypeTables(RmPdev* pdev, FONTOBJ* font, const WCHAR* face, TrueTypeTableSet* set);
// The table's bytes; empty data when the font has none.
[[nodiscard]] std::span<const uint8_t> FindTrueTypeTable(const TrueTypeTableSet& set, uint32_t tag,
                                                         bool* found = nullptr);

// The whole font header of a TrueType download: the "GT" segment with the tables of the set
// (6 without metrics, else 8) and the null segment. False when a table cannot be read.
[[nodiscard]] bool BuildTrueTypeFontHeader(const TrueTypeTableSet& set, uint16_t capacity,
                                           bool withoutMetrics, std::vector<uint8_t>& header);

// The glyph's outline data within "glyf"; false when "loca" or "glyf" is missing or the glyph or
// its offsets do not lie within them.
[[nodiscard]] bool LocateGlyph(const TrueTypeTableSet& set, uint16_t glyph,
                               std::span<const uint8_t>& data);
// The component glyphs of a composite glyph's data, in record order; false for a record past the
// glyph's data. Empty for a simple glyph.
[[nodiscard]] bool GlyphComponents(std::span<const uint8_t> data, std::vector<uint16_t>& components);
// The glyph's components and theirs, each once, in the order a depth-first walk first meets
// them; each glyph is read once however often it is referred to. False when the glyph or a
// component cannot be located, or they nest deeper than kMaxComponentDepth, form a cycle or
// number more than kMaxGlyphComponents. Empty for a simple glyph.
[[nodiscard]] bool CollectGlyphComponents(const TrueTypeTableSet& set, uint16_t glyph,
                                          std::vector<uint16_t>& components);
// True when CollectGlyphComponents takes the glyph.
[[nodiscard]] bool IsUsableGlyph(const TrueTypeTableSet& set, uint16_t glyph);

// A glyph's character data: class 0 (format 1, class, size, glyph, outline) or, without
// metrics in the header, class 1 with the glyph's left side bearing and advance from "hmtx".
// False when the glyph or its metrics cannot be read.
[[nodiscard]] bool BuildTrueTypeChar(const TrueTypeTableSet& set, uint16_t glyph, bool classOne,
                                     std::vector<uint8_t>& data);

} // namespace Qvpf
