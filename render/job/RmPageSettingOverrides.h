// The layout and colour values applications set by escape, written into the job's settings when
// its layout is prepared and put back when the job closes.
#pragma once

#include <cstdint>

namespace Qvpf {

struct RmPdev;
struct RmPescRecord;

// The default page colour mode for the job's dual colour (1 red .. 6 yellow): 4, 6, 5, 7, 8, 9;
// 0 for any other value.
[[nodiscard]] uint16_t DefaultPageColorMode(int32_t dualColor);
// Writes each set override into the target's settings, keeping the values it replaces (read
// from the source, the target when null) in the record: 0; -1 without a target or record.
int ApplyPageSettingOverrides(RmPdev* target, RmPdev* source, RmPescRecord* record);
// Puts back the values the last ApplyPageSettingOverrides replaced and clears its flag: 0.
int RestorePageSettingOverrides(RmPdev* pdev);
// Whether an application may override the setting (MultipleUp, ImageOrder, NupOrientation are
// refused while the gate is open when the description marks them "NotChange").
[[nodiscard]] bool CanOverrideFeature(RmPdev* pdev, uint16_t settingId);

} // namespace Qvpf
