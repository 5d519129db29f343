// The render settings: every device and job setting the render module reads by number (the DDM
// item number of the same value), from the hot cache of the render PDEV, the core's device model
// manager, or the built-in default image, with two derived values and the rules that say when a
// setting applies.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/settings/RmSettingNames.h"
#include "render/base/RmSettingTypes.h"

namespace Qvpf {

struct RmPdev;

// Where the built-in default of a setting lies.
struct DefaultSettingLookup
{
    bool found = false;
    uint16_t type = 0;
    uint32_t width = 0;
    uint16_t capacity = 0;             // string capacity in bytes (type 6)
    const uint8_t* location = nullptr; // inside the read-only image
};

// Reads a setting into `value` (at least 8 bytes). A `*width` of 0 takes the setting's own type
// and width; any other width fixes both. On success type and width receive what was used; after
// a default read the width is the string's byte length with its terminator (type 6) or 0.
// kRmSettingOk or kRmSettingUnavailable (outputs then untouched).
uint32_t GetRmSetting(uint16_t id, RmPdev* pdev, uint16_t* type, uint32_t* width, void* value);
// Writes a numeric setting through the core; types 6 and 9 succeed doing nothing. The hot cache
// is left as it is.
uint32_t SetRmSetting(uint16_t id, RmPdev* pdev, uint32_t value);
// The value in the low bytes (a string reference for type 6); 0 for a setting that does not
// apply; kRmSettingMissing for a missing setting or an unreadable controlling setting.
[[nodiscard]] uint64_t QueryRmSetting(RmPdev* pdev, uint16_t id, uint16_t type, uint32_t width);
// The value at the width of the type (1, 4, 5: 4; 2, 3: 2; 8: 1; 6: the reference); 0 when it
// cannot be read, for another type or without a render PDEV.
[[nodiscard]] uint64_t GetRmSettingValue(RmPdev* pdev, uint16_t id, uint16_t type);
// Reloads the hot cache from its template (nothing cached) and, with `fill`, reads it.
void CacheRmSettings(RmPdev* pdev, bool fill);

[[nodiscard]] DefaultSettingLookup LookupDefaultSetting(const RmPdev* pdev, uint16_t id);
uint32_t ReadDefaultSetting(uint16_t id, const RmPdev* pdev, const uint16_t* type, uint32_t* width,
                            uint16_t capacity, void* value, const uint8_t* location);
// The value of a setting that nothing answers: 1 for 270, 10000 for 29244 and 29245, else the
// zero of the type; kRmSettingUnavailable for types 6, 9 and unknown ones.
uint32_t ZeroSettingValue(uint16_t id, void* value, uint16_t type, uint32_t width);
// kRmSettingOk (applies) or kRmSettingUnavailable (does not, or its controlling setting cannot
// be read).
[[nodiscard]] uint32_t IsSettingApplicable(uint16_t id, RmPdev* pdev);
// 1 applies, 2 does not apply, 3 the controlling setting cannot be read.
[[nodiscard]] int CheckSettingApplies(uint16_t id, RmPdev* pdev);
// 0 after writing the zero of a not-applicable setting's width; 3 for an ID without a rule.
int NotApplicableSettingValue(uint16_t id, void* value);
// The derived settings over a value already read (32 bits written): 346 becomes 0 when the
// resolution (setting 20) reads other than 600, 8205 becomes 0x01010802 when setting 336 reads 1;
// a failed read leaves the value. Always kRmSettingOk. GetRmSetting applies them with the first,
// QueryRmSetting with the second (its type and width play no part).
uint32_t ApplyDerivedSetting(uint16_t id, RmPdev* pdev, void* value);
uint32_t GetDerivedSettingValue(uint16_t id, RmPdev* pdev, uint16_t type, uint32_t width,
                                void* value);

} // namespace Qvpf
