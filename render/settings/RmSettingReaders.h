// Typed readers of the render settings, as every part of the render side reads them: a setting
// that cannot be read reads as 0.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;

[[nodiscard]] int32_t GetSettingLong(RmPdev* pdev, uint16_t id);  // type 1, 32 bits
[[nodiscard]] int16_t GetSettingShort(RmPdev* pdev, uint16_t id); // type 2
[[nodiscard]] uint16_t GetSettingWord(RmPdev* pdev, uint16_t id); // type 3
[[nodiscard]] uint32_t GetDevmodeFieldsSetting(RmPdev* pdev);     // setting 6, type 5
// 1 PRINTER, 2 DIRECTFAX, 3 PRINTER_MN, 4 MF_MN; 0 when "*RMDeviceMode:" cannot be read.
[[nodiscard]] int GetDeviceModeNumber(RmPdev* pdev);

} // namespace Qvpf
