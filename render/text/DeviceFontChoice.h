// The printer-resident font that stands in for a TrueType face when the job asks for device-font
// substitution: by the font substitution table first, then, where allowed, by a score over
// character set, name (with the built-in groups of alias names), family, pitch, style and weight.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// One printer-resident font as the text writer sees it.
struct TextDeviceFont
{
    std::u16string_view displayName;
    std::string_view xlName; // the PCL XL font name
    uint16_t symbolSet = 0;
    uint32_t id = 0;
    uint8_t pitchAndFamily = 0; // bit 0 variable pitch, high nibble the family
    uint8_t charSet = 0;
    uint16_t weight = 400;
    bool italic = false;
};

// The render device's fonts: the entries, the identifier of each face given to the engine (from
// face 1), and the glyph-table test of an entry for an ANSI code (null: every code is covered).
struct TextDeviceFonts
{
    std::vector<TextDeviceFont> entries;
    std::vector<uint32_t> descriptors;
    std::function<bool(uint32_t entry, uint16_t code)> covers;
};

// Results of the matchers.
inline constexpr int kMatchNotFound = 1;
inline constexpr int kMatchFound = 2;
inline constexpr int kMatchNoMemory = 3;
inline constexpr int kMatchNoMetrics = 4;
inline constexpr int kMatchError = 5;

// Kind 1: the number of alias groups; kind 2: the name at `position` of group `group` (from 1)
// copied into `name`, 1, or 0 at the group's end; 0 for a group that does not exist.
int GetFontAliasEntry(int kind, uint32_t group, uint32_t position, std::u16string* name);

// The table's match (1, 2, 5) and its index; the table is the render device's, loaded on first
// use.
int MatchSubstitutionTable(RmPdev* pdev, FONTOBJ* font, std::u16string_view face,
                           std::span<const TextDeviceFont> entries, uint16_t* index);
// The table's match, else the automatic one: 2 with its index, or 5.
int MatchDeviceFontAuto(RmPdev* pdev, FONTOBJ* font, std::u16string_view face,
                        std::span<const TextDeviceFont> entries, uint16_t* index);
// Setting 292: 2 table only, 0 table then automatic, anything else no substitution. 0 with the
// index (0xFFFF for none), or -1 without metrics or when matching failed.
int FindSubstituteDeviceFont(RmPdev* pdev, FONTOBJ* font, const TextDeviceFonts& fonts,
                             uint16_t* index);

} // namespace Qvpf
