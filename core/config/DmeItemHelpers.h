// Global-heap helpers of the DEVMODE-emulation records, shared by the rules loader and the render
// module: dotted INI keys, the value-mapping list setter and two item initialisers.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

// One translation of an application's DEVMODE value (Windows value) into the driver's own.
struct DmeMapping
{
    int32_t driverValue = 0;
    int32_t windowsValue = 0;
    uint8_t differs = 0; // 1 when the two values differ
};

// One rule item of section DME,1. The mapping array is a global-heap block owned by the item.
struct DmeItem
{
    int16_t id = 0;
    int32_t changed = 0; // 1 when a key or value of the item came from the file
    int16_t merge = 0;
    uint16_t defaultValue = 0;
    int16_t mode = 0;
    int16_t windowsValue = 0;
    uint16_t mappingCount = 0;
    DmeMapping* mappings = nullptr;
};

// A new zero-filled global-heap text "<a>.<b>=", which the caller frees with GlobalFree; null
// when either text is missing or memory is short.
[[nodiscard]] WCHAR* FormatDottedKey(const WCHAR* a, const WCHAR* b);

// The first mapping with the Windows value takes the driver value (differs updated); without
// one, the array is replaced by a copy one entry longer ending in the new mapping, the old one
// freed. 1; 0 when the larger array cannot be had (array and count unchanged).
[[nodiscard]] int32_t SetFieldMapping(int32_t driverValue, int32_t windowsValue, uint16_t* count,
                                      DmeMapping** mappings);

// Initialise a zeroed item as the "bin" item (20 identity mappings) or the "color" item (no
// mappings). 1; -1 without an item; -3 when the mapping array cannot be had.
[[nodiscard]] int32_t InitDmeBinItem(DmeItem* item);
[[nodiscard]] int32_t InitDmeColorItem(DmeItem* item);

} // namespace Qvpf
