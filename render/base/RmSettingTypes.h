// Setting types and the per-device cache of hot settings.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvpf {

// Setting types; the type fixes the width of the value.
enum RmSettingType : uint16_t
{
    kRmTypeBool = 1,    // 32-bit flag word, or one bit of it in the bit ranges
    kRmTypeInt16 = 2,   // signed 16-bit
    kRmTypeUInt16 = 3,  // unsigned 16-bit
    kRmTypeInt32 = 4,   // signed 32-bit
    kRmTypeUInt32 = 5,  // unsigned 32-bit (flags, packed values)
    kRmTypeString = 6,  // reference to a NUL-terminated UTF-16 string (8 bytes)
    kRmTypeByte = 8,    // one byte
    kRmTypeLogFont = 9, // reference to a 92-byte LOGFONTW (8 bytes)
    kRmTypeLong = 10,   // signed 32-bit
};

inline constexpr uint32_t kRmSettingOk = 0;
inline constexpr uint32_t kRmSettingUnavailable = 16;
// QueryRmSetting's answer for a missing setting or an unreadable controlling setting.
inline constexpr uint64_t kRmSettingMissing = 0xFFFFFFFF;

// One entry of the per-PDEV cache of hot settings.
struct HotSettingEntry
{
    uint32_t inUse = 0; // 1 = holds a value
    uint16_t id = 0;    // 0 ends the cache
    uint16_t type = 0;
    uint32_t value = 0;
};
inline constexpr size_t kHotSettingCount = 17; // the last is the terminator

} // namespace Qvpf
