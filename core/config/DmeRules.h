// The DEVMODE-emulation rules of section DME,1 of the driver's .cfg file: which dmFields bits to
// clear or force, and how application values of collate, bin and media become driver values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config/DmeItemHelpers.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// One record per owner, a zero-filled global-heap block; never changed after loading.
struct DmeRules
{
    int32_t present = 0;    // 1 when the file has a section DME,1 (ignoring case)
    uint8_t formdbMode = 0; // low 8 bits of formdb.mode
    uint16_t itemCount = 0; // always 6
    DmeItem* items = nullptr;
};

// Item indexes of DmeRules::items.
inline constexpr size_t kDmeFields = 0;
inline constexpr size_t kDmeCollate = 1;
inline constexpr size_t kDmeResolution = 2;
inline constexpr size_t kDmeBin = 3;
inline constexpr size_t kDmeMedia = 4;
inline constexpr size_t kDmeColor = 5;
inline constexpr uint16_t kDmeItemCount = 6;

// Return codes of the rule operations.
inline constexpr int32_t kDmeOk = 1;
inline constexpr int32_t kDmeMissing = -1;  // missing argument or no mapping list
inline constexpr int32_t kDmeBadIndex = -2; // item index not handled
inline constexpr int32_t kDmeNoMemory = -3; // allocation failure while creating the items

// Frees every item's mappings, the items, then the record; nothing for null.
void FreeDmeRules(DmeRules* rules);

struct DmeRulesDeleter
{
    void operator()(DmeRules* rules) const { FreeDmeRules(rules); }
};
using CDmeRulesOwner = std::unique_ptr<DmeRules, DmeRulesDeleter>;

// The rules of the file; none without a path, for a missing file or when memory is short. A
// file without the section gives the initial items with present 0. The flag has no effect.
[[nodiscard]] CDmeRulesOwner LoadDmeRules(const WCHAR* configPath, int32_t flag);

// The new dmFields after the field rules and the merge values of collate, resolution, bin and
// media. kDmeOk, else a negative code with nothing written.
[[nodiscard]] int32_t ApplyDmeFieldRules(const DmeRules* rules, DWORD dmFields, int16_t dmCollate,
                                         DWORD* newFields);

// Rewrites dmCollate, dmDefaultSource and dmMediaType through their items, in this order.
// kDmeOk, or the code of the first failure (fields already rewritten stay).
[[nodiscard]] int32_t MapDmeDevmodeValues(const DmeRules* rules, DEVMODEW* devmode);

// The merge value of item 1 collate, 2 resolution, 3 bin or 4 media.
[[nodiscard]] int32_t GetDmeItemMerge(const DmeRules* rules, size_t itemIndex, int16_t* merge);

// The driver value of an application value: a differing mapping first, then any mapping, else
// the item's default when non-zero, else the value itself. kDmeOk; kDmeMissing without mappings.
[[nodiscard]] int32_t MapDmeValue(const DmeItem* item, int32_t value, int32_t* mapped);

// Decimal digits, or "0x"/"0X" and hexadecimal digits; no sign or blanks, wrapping at 32 bits.
// 1, or 0 (value untouched) for an empty or malformed text.
[[nodiscard]] int32_t ParseNumberW(std::u16string_view text, uint32_t* value);

// The size of an existing file opened for reading; 0 when it cannot be opened.
[[nodiscard]] uint32_t OpenAndGetFileSize(const WCHAR* path);

// True when the INI file has the section (names compared ignoring case).
[[nodiscard]] bool IniSectionExists(const WCHAR* path, std::u16string_view section);

// The section's key=value entries in file order; empty when it cannot be read.
[[nodiscard]] std::vector<std::u16string> ReadDmeSection(const WCHAR* path,
                                                         std::u16string_view section);

// From the 1-based first index on, the first (or with `last`, the last) entry longer than the
// key that begins with it ignoring case: its 1-based index and the rest of the entry; 0 when
// none matches.
[[nodiscard]] size_t FindSectionEntry(size_t firstIndex, bool last,
                                      const std::vector<std::u16string>& entries,
                                      std::u16string_view key, std::u16string& value);

// The item name of an item id ("fields", "collate", ...); false for another id.
[[nodiscard]] bool GetDmeItemName(int16_t id, std::u16string& name);

} // namespace Qvpf
