// Named on/off questions over the current settings.
#include "core/features/SettingSwitches.h"

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

using SpecialFeature::OptionIs;

// A name that reads successfully but is empty counts as no watermark, as does a failed read or a
// null manager.
bool HasWatermark(IDeviceModelMgr* manager)
{
    std::u16string name;
    return manager != nullptr && manager->GetCurrentOptionW("wmName", name) == S_OK &&
           !name.empty();
}

bool HasHeaderFooterPrint(IDeviceModelMgr* manager)
{
    constexpr const char* kItems[] = {"HFUserNameToPrint",   "HFUserIDToPrint", "HFDocNameToPrint",
                                      "HFPageNumberToPrint", "HFDateToPrint",   "HFTimeToPrint"};
    // Stops at the first item that is "On". An item that cannot be read counts as off, so a null
    // manager gives false.
    for (const char* item : kItems) {
        if (OptionIs(manager, item, "On"))
            return true;
    }
    return false;
}

// Asks the device description, not the current settings, so the answer does not follow the user's
// choices. The comparison is case-sensitive: "true" does not count.
bool SupportsCenterTrayDefaultOutBin(IDeviceModelMgr* manager, int32_t)
{
    std::string value;
    return manager != nullptr &&
           manager->GetDescriptionValue("*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", value) == S_OK &&
           value == "True";
}

// A setting that cannot be read counts as not shown.
bool IsWarningDisplayOn(IDeviceModelMgr* manager)
{
    return OptionIs(manager, "WarningDisplaying", "Show");
}

bool IsPjlUtf8On(IDeviceModelMgr* manager)
{
    return OptionIs(manager, "pfsst_PJLUTF8", "On");
}

} // namespace Qvpf
