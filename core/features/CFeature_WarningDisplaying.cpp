// The warning display feature over the shell's "don't show again" values.
#include "core/features/CFeature_WarningDisplaying.h"

#include <cstring>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/storage/CCurrentUserRegAccess.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/PrinterData.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Keeps the choice in two places, the current user's registry and the feature settings. Reads
// prefer the registry once its marker value exists and copy what they find into the settings;
// writes go to the registry first and then to the settings. The value named by the printer id
// counts by its presence alone, so the marker, the id followed by this suffix, is what tells a
// stored Show from a choice never made. The DEVMODE variants end in the same two methods.
constexpr char16_t kInitializedSuffix[] = u"IsInitialized";

} // namespace

CFeature_WarningDisplaying::CFeature_WarningDisplaying(IDeviceModelMgr* manager,
                                                       CDeviceModelContainer* container,
                                                       const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

bool CFeature_WarningDisplaying::GetPrinterId(std::u16string& id) const
{
    return Manager() != nullptr && GetOrCreatePrnId(Manager()->GetPrinter(), &id) && !id.empty();
}

HRESULT CFeature_WarningDisplaying::LoadCurrentOption(const char** option)
{
    std::u16string id;
    // The id is checked before the argument, so without an id even a null output gives E_FAIL.
    if (!GetPrinterId(id))
        return E_FAIL;
    if (option == nullptr)
        return E_INVALIDARG;
    CCurrentUserRegAccess shell(QVPF_DONT_SHOW_AGAIN_KEY);
    std::u16string value;
    if (shell.ReadString(id + kInitializedSuffix, value)) {
        *option = shell.ReadString(id, value) ? "NotShow" : "Show";
        // The settings follow the registry, which every process of the user shares.
        DWORD result = 0;
        (void)CFeature::StoreCurrentOption(*option, &result);
        return S_OK;
    }
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (GetAttribute("DefaultOption", &type, &data, &size) == S_OK && data != nullptr)
        *option = reinterpret_cast<const char*>(data);
    return S_OK;
}

HRESULT CFeature_WarningDisplaying::LoadCurrentOptionEx(const DEVMODEW*, DWORD, const char** option)
{
    return LoadCurrentOption(option);
}

HRESULT CFeature_WarningDisplaying::StoreCurrentOption(const char* option, DWORD* result)
{
    std::u16string id;
    if (!GetPrinterId(id))
        return E_FAIL;
    if (option == nullptr)
        return E_INVALIDARG;
    std::u16string userKey;
    // The per-printer key is only tested for existence; the values go to the shared key opened
    // below.
    if (GetPerPrinterUserKey(Manager()->GetPrinter(), userKey) &&
        CCurrentUserRegAccess(userKey).KeyExists()) {
        CCurrentUserRegAccess shell(QVPF_DONT_SHOW_AGAIN_KEY);
        // Show is stored as an absent value. Any other text, not just NotShow, writes the value
        // and so reads back as NotShow.
        if (std::strcmp(option, "Show") == 0)
            (void)shell.DeleteValue(id);
        else
            (void)shell.WriteString(id, u"no");
        // The marker follows the choice: on first use, a marker written earlier could let another
        // process read Show while NotShow is being stored.
        const std::u16string initialized = id + kInitializedSuffix;
        std::u16string value;
        if (!shell.ReadString(initialized, value) || value != u"On")
            (void)shell.WriteString(initialized, u"On");
    }
    return CFeature::StoreCurrentOption(option, result);
}

HRESULT CFeature_WarningDisplaying::StoreCurrentOptionEx(DEVMODEW*, DWORD, BOOL,
                                                         const PRINT_FEATURE_OPTION* pairs,
                                                         DWORD pairCount, DWORD*, DWORD* result)
{
    if (pairs == nullptr || pairCount == 0)
        return E_INVALIDARG;
    return StoreCurrentOption(pairs[0].pszOption, result);
}

} // namespace Qvpf
