// The settings the sheet framework and its controls read and write by name.
#pragma once

namespace Qvpf {

inline constexpr const char* kSettingCurrentDisplay = "CurrentDisplay";   // the display shown last
inline constexpr const char* kSettingHotKeyTable = "HotKeyTable";         // the page's accelerators
inline constexpr const char* kSettingUseToolTip = "pfsst_UseToolTip";     // "Off": no tooltips
inline constexpr const char* kSettingHelpHotKeyDown = "IsHelpHotKeyDown"; // "True": F1 was pressed
// "True" while Alt+D or the mouse on Defaults/Cancel is held; spelt as the sheet stores it.
inline constexpr const char* kSettingDefaultCancelDown = "IsDefultCancelBtnDown";
inline constexpr const char* kSettingStartFaxSheetPage = "StartFaxSheetPage"; // "True": fax first

} // namespace Qvpf
