// The printer-data values of the feature-layout caches: their identifier tests, read and write.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/WinSpool.h"

namespace Qvpf {

// Every value lives directly under "PrinterDriverData". The identifier "FeatureDataCache_ID"
// holds the stamp of the description the caches were laid out for; a missing one counts as 0.

// The 8-byte header of a cache value: a 32-bit 0, the 16-bit format 1, the header size 8, a 0;
// the 12-byte feature-layout records follow.
inline constexpr BYTE kFeatureDataCacheHeader[] = {0, 0, 0, 0, 1, 0, 8, 0};
inline constexpr uint32_t kFeatureDataCacheRecordSize = 12;

// True when "FeatureDataCache_ID" starts with the 32-bit id, or is missing and id is 0. A value
// shorter than 4 bytes equals no id.
[[nodiscard]] bool IsFeatureDataCacheIdCurrent(HANDLE printer, uint32_t id);
// The same over the identifier's bytes as a read of the key gave them (empty when missing).
[[nodiscard]] bool IsFeatureDataCacheIdCurrent(std::span<const BYTE> value, uint32_t id);

// A copy of the value (its size in `size`) when the identifier is current for id; else null and
// `size` untouched. Null for a null name.
[[nodiscard]] std::unique_ptr<BYTE[]> ReadFeatureDataCacheValue(HANDLE printer, const WCHAR* name,
                                                                DWORD& size, uint32_t id);

// True when "FeatureDataCache_ID_Check" equals "FeatureDataCache_ID", a missing check agreeing
// only with a missing identifier or one of value 0.
[[nodiscard]] bool IsFeatureDataCacheIdChecked(HANDLE printer);

// Stores the header followed by the records as REG_BINARY; a header alone for no records.
[[nodiscard]] bool WriteFeatureDataCacheValue(HANDLE printer, const WCHAR* name,
                                              std::span<const BYTE> records);

} // namespace Qvpf
