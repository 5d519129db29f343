// The settings stamp of a manager.
#include "core/ddm/internal/SettingsCache.h"

#include <algorithm>
#include <cstring>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/model/CForm.h"

namespace Qvpf {

std::optional<CSettingsStamp> SettingsStampOf(IDeviceModelMgr& manager)
{
    // The adapters' owner is the manager with items; other managers keep nothing.
    const auto* owner = dynamic_cast<const CDeviceModelMgrDdm*>(&manager);
    const std::optional<uint64_t> settings =
        owner != nullptr ? owner->SettingsChangeCount() : std::nullopt;
    const std::optional<uint64_t> forms = CForm::ChangeCountFor(&manager);
    if (!settings || !forms)
        return std::nullopt;

    CSettingsStamp stamp{*settings, *forms, {}};
    // Only the fields the DEVMODE says it has: it may be shorter than today's.
    if (const DEVMODEW* devmode = manager.GetPublicDevmode())
        std::memcpy(stamp.publicFields.data(), devmode,
                    std::min<size_t>(devmode->dmSize, sizeof(DEVMODEW)));
    return stamp;
}

} // namespace Qvpf
