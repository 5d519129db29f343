// What the escape query service calls of the watermark catalogues and the current watermark's
// record, until ui/watermark/ arrives and retires this file: no watermark is predefined or
// stored, and no record is read or kept, so the name list is empty and every apply finds no name.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;
class IDeviceModelMgr;

inline constexpr size_t kWatermarkAttributesSize = 784;
using WatermarkAttributes = std::array<BYTE, kWatermarkAttributesSize>;

namespace WatermarkSeams {

// The predefined list of the description's "WaterMarkDefaultList": none yet.
[[nodiscard]] std::vector<std::u16string> PreDefNames(IDeviceModelMgr& manager);
// Writes the named predefined watermark into the current settings; 0 on success, else no such
// watermark.
[[nodiscard]] int32_t ApplyPreDef(IDataMgr& data, const std::u16string& name);

// The user's stored watermarks: none yet.
[[nodiscard]] std::vector<std::u16string> UserNames();
[[nodiscard]] int32_t ApplyUser(IDataMgr& data, const std::u16string& name);
void DeleteUser(const std::u16string& name);
// Stores the current watermark under the name; 0 on success. Nothing is kept yet.
[[nodiscard]] int32_t StoreUser(IDataMgr& data, const std::u16string& name);

// The current watermark's record; false when it cannot be read (always, for now).
[[nodiscard]] bool GetAttributes(IDeviceModelMgr& manager, WatermarkAttributes& record);
// Writes a record into the current settings; false when it cannot (always, for now).
[[nodiscard]] bool SaveAttributes(IDeviceModelMgr& manager, const WatermarkAttributes& record);

} // namespace WatermarkSeams

} // namespace Qvpf
