// Named on/off questions over the current settings.
#include "core/features/SettingSwitches.h"

#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

bool IsOptionSet(IDeviceModelMgr* manager, const char* feature, const char* option)
{
    std::string current;
    return manager != nullptr && manager->GetCurrentOptionString(feature, current) == S_OK &&
           current == option;
}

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
    for (const char* item : kItems) {
        if (IsOptionSet(manager, item, "On"))
            return true;
    }
    return false;
}

bool SupportsCenterTrayDefaultOutBin(IDeviceModelMgr* manager, int32_t)
{
    std::string value;
    return manager != nullptr &&
           manager->GetDescriptionValue("*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:", value) == S_OK &&
           value == "True";
}

bool IsWarningDisplayOn(IDeviceModelMgr* manager)
{
    return IsOptionSet(manager, "WarningDisplaying", "Show");
}

bool IsPjlUtf8On(IDeviceModelMgr* manager)
{
    return IsOptionSet(manager, "pfsst_PJLUTF8", "On");
}

} // namespace Qvpf
