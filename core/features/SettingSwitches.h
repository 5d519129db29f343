// Named on/off questions over the current settings: watermark, header and footer, the centre
// tray as default output bin, warnings, UTF-8 job control.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

class IDeviceModelMgr;

// True when a watermark ("wmName") is chosen.
[[nodiscard]] bool HasWatermark(IDeviceModelMgr* manager);
// True when any header/footer item is "On".
[[nodiscard]] bool HasHeaderFooterPrint(IDeviceModelMgr* manager);
// True when the description's `*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:` is "True". The second
// argument is not used.
[[nodiscard]] bool SupportsCenterTrayDefaultOutBin(IDeviceModelMgr* manager, int32_t unused = 0);
// True when "WarningDisplaying" is "Show".
[[nodiscard]] bool IsWarningDisplayOn(IDeviceModelMgr* manager);
// True when "pfsst_PJLUTF8" is "On"; false without a manager.
[[nodiscard]] bool IsPjlUtf8On(IDeviceModelMgr* manager);

} // namespace Qvpf
