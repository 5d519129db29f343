// The device-data set of a printer: its .DDD file found among the driver's files and opened with
// its .cdd companion, and the driver settings file (.cfg) that belongs to it.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "render/devicedata/DdFile.h"
#include "platform/WinTypes.h"
#include "render/base/DeviceDataTypes.h"

namespace Qvpf {

// The full path of the first dependent file of the printer's driver whose extension is ".ddd"
// (any case); nothing when there is none.
[[nodiscard]] std::optional<std::u16string> FindDeviceDataFile(HANDLE printer);
// Both files open, or null. Where the .cfg file of the pair exists, the call-trace log reads its
// switches again.
[[nodiscard]] std::unique_ptr<DeviceData> LoadDeviceData(HANDLE printer);
// Closes both files and frees the set: 1 when both had been open, else 0 (0 for null too).
int FreeDeviceData(std::unique_ptr<DeviceData>& set);
// This module's folder and the .DDD file's name with its extension replaced by "cfg"; nothing
// when the header cannot be read, the folder is unknown or the path would pass 263 characters.
[[nodiscard]] std::optional<std::u16string> MakeDeviceCfgPath(DeviceData* set);

} // namespace Qvpf
