// The printer's resident fonts as the core queries them: a self-contained record per offered
// font (metrics, widths, kerning pairs and the font's data block) and a list of font names that
// gives the device's default font.
#pragma once

#include <cstdint>
#include <string>

#include "render/module/RmPdev.h"
#include "platform/WinDdi.h"

namespace Qvpf {

// 1 with the device's fonts; 0 leaves it without any.
int LoadDeviceFonts(RmPdev* pdev);
// The default font of the device-information block from the font names: 1, else 0.
int FillDefaultDeviceFont(RmPdev* pdev, DEVINFO* devInfo);
// One line on offered font `index` (from 0): its face, character set, pitch, weight and codes.
[[nodiscard]] std::string DescribeDeviceFont(const RmPdev* pdev, uint32_t index);

} // namespace Qvpf
