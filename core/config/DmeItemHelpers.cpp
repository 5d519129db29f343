// Global-heap helpers of the DEVMODE-emulation records.
#include "core/config/DmeItemHelpers.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Driver bin values of the "bin" item, in the order of its value names.
constexpr int32_t kBinValues[] = {7,   1,   3,   2,   257, 259, 4,   260, 11,  268,
                                  261, 262, 264, 265, 266, 267, 269, 270, 272, 271};

} // namespace

// The length counts both texts, the dot and the equals sign, and the allocation adds one character
// more. "bin" and "merge" give 3 + 1 + 5 + 1 = 10 characters in a block of 11; the last stays as
// GPTR zeroed it and closes the text.
WCHAR* FormatDottedKey(const WCHAR* a, const WCHAR* b)
{
    if (a == nullptr || b == nullptr)
        return nullptr;
    const std::u16string_view first(a);
    const std::u16string_view second(b);
    const size_t length = first.size() + 1 + second.size() + 1;
    auto* text = static_cast<WCHAR*>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
    if (text == nullptr)
        return nullptr;
    WCHAR* out = text;
    out = std::copy(first.begin(), first.end(), out);
    *out++ = u'.';
    out = std::copy(second.begin(), second.end(), out);
    *out = u'=';
    return text;
}

// The Windows value is the lookup key and the driver value is what gets stored. On the initial bin
// list, driver value 3 with Windows value 1 turns (1, 1) into (3, 1) with differs 1, while Windows
// value 8 finds no match and becomes entry 21.
int32_t SetFieldMapping(int32_t driverValue, int32_t windowsValue, uint16_t* count,
                        DmeMapping** mappings)
{
    if (count == nullptr || mappings == nullptr)
        return 0;
    const uint8_t differs = driverValue != windowsValue ? 1 : 0;
    for (uint16_t i = 0; i < *count && *mappings != nullptr; ++i) {
        DmeMapping& mapping = (*mappings)[i];
        if (mapping.windowsValue == windowsValue) {
            mapping.driverValue = driverValue;
            mapping.differs = differs;
            return 1;
        }
    }
    // A 16-bit count cannot grow past its top.
    if (*count == UINT16_MAX)
        return 0;
    // A null array counts as empty whatever the count says, so the copy below never reads from it.
    const size_t oldCount = *mappings != nullptr ? *count : 0;
    auto* grown = static_cast<DmeMapping*>(GlobalAlloc(GPTR, (oldCount + 1) * sizeof(DmeMapping)));
    if (grown == nullptr)
        return 0;
    if (oldCount != 0)
        std::memcpy(grown, *mappings, oldCount * sizeof(DmeMapping));
    grown[oldCount] = {driverValue, windowsValue, differs};
    // The old block is released only now, after its entries were copied and the new allocation is
    // known to have worked.
    if (*mappings != nullptr)
        (void)GlobalFree(*mappings);
    *mappings = grown;
    *count = static_cast<uint16_t>(oldCount + 1);
    return 1;
}

int32_t InitDmeBinItem(DmeItem* item)
{
    if (item == nullptr)
        return -1;
    item->id = 13;
    item->merge = 1;
    item->defaultValue = 0;
    item->mode = -1;
    item->windowsValue = 0;
    auto* mappings =
        static_cast<DmeMapping*>(GlobalAlloc(GPTR, std::size(kBinValues) * sizeof(DmeMapping)));
    if (mappings == nullptr)
        return -3;
    for (size_t i = 0; i < std::size(kBinValues); ++i)
        mappings[i] = {kBinValues[i], kBinValues[i], 0};
    // Array and count are set together after the allocation, so a failure leaves a zeroed item
    // with neither.
    item->mappings = mappings;
    item->mappingCount = static_cast<uint16_t>(std::size(kBinValues));
    return 1;
}

int32_t InitDmeColorItem(DmeItem* item)
{
    if (item == nullptr)
        return -1;
    item->id = 15;
    item->merge = -1;
    item->defaultValue = 0xFFFF;
    item->mode = 0;
    item->windowsValue = -1;
    item->mappingCount = 0;
    item->mappings = nullptr;
    return 1;
}

} // namespace Qvpf
