// The core-driver model over the Unidrv and PostScript core helpers.
#include "core/model/CDeviceModel_GpdPpd.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/model/CDeviceModel_public.h"
#include "core/model/internal/Favorites.h"
#include "core/util/CoreCallGuard.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

// Answers model queries by forwarding them to the core driver's helper, which the two subclasses
// supply through Helper(). The helper can be swapped between calls, so it is fetched anew in each
// operation and tested for null. Attributes are where the subclasses part: the Gpd model refuses
// them, while the Ppd model asks its helper and makes up display names for keywords that begin
// with '%'. Favorites work on the list from GetUserFeatureNames, which itself uses the feature
// list and the attribute query.
bool IsCoreOwnKeyword(const char* keyword)
{
    // Callers pass the feature name unchecked, so null is tested first; an empty name has its
    // terminating zero at index 0 and answers false.
    return keyword != nullptr && keyword[0] == '%';
}

} // namespace

CDeviceModel_GpdPpd::~CDeviceModel_GpdPpd() = default;

HRESULT CDeviceModel_GpdPpd::GetFeatureNames(const char* const** names, DWORD* count)
{
    IPrintCoreHelper* helper = Helper();
    return helper != nullptr ? helper->EnumFeatures(names, count) : E_FAIL;
}

HRESULT CDeviceModel_GpdPpd::GetOptionNames(const char* feature, const char* const** names,
                                            DWORD* count)
{
    IPrintCoreHelper* helper = Helper();
    return helper != nullptr ? helper->EnumOptions(feature, names, count) : E_FAIL;
}

HRESULT CDeviceModel_GpdPpd::GetFontSubstitution(const WCHAR* trueTypeFont,
                                                 const WCHAR** deviceFont)
{
    IPrintCoreHelper* helper = Helper();
    return helper != nullptr ? helper->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDeviceModel_GpdPpd::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont)
{
    IPrintCoreHelper* helper = Helper();
    return helper != nullptr ? helper->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDeviceModel_GpdPpd::GetCurrentOption(const char* feature, const char** option)
{
    return GetCurrentOptionEx(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_GpdPpd::GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                const char* feature, const char** option)
{
    IPrintCoreHelper* helper = Helper();
    if (helper == nullptr)
        return E_FAIL;
    return GuardedCoreCall(helper->GetOption(devmode, devmodeSize, feature, option));
}

HRESULT CDeviceModel_GpdPpd::SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result)
{
    // The helper reports how many pairs it wrote, but this call has no output for that, so the
    // count ends in a local.
    DWORD written = 0;
    return SetCurrentOptionEx(nullptr, 0, TRUE, pair, 1, &written, result);
}

HRESULT CDeviceModel_GpdPpd::SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                                BOOL resolveConflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                DWORD* pairsWritten, DWORD* result)
{
    IPrintCoreHelper* helper = Helper();
    if (helper == nullptr)
        return E_FAIL;
    return GuardedCoreCall(helper->SetOptions(devmode, devmodeSize, resolveConflicts, pairs,
                                              pairCount, pairsWritten, result));
}

// Copies the core's list into owned strings and narrows it in two passes. The list is emptied
// first, so a false answer leaves it empty.
bool CDeviceModel_GpdPpd::GetUserFeatureNames(std::vector<std::string>& names)
{
    names.clear();
    const char* const* all = nullptr;
    DWORD count = 0;
    // A null list is fine with a count of 0, which makes an empty range; with a positive count it
    // would be read, so that counts as a failure.
    if (FAILED(GetFeatureNames(&all, &count)) || (all == nullptr && count != 0))
        return false;
    names.assign(all, all + count);
    for (const char* publicName : PublicDevmodeFeatureNames()) {
        const auto found = std::find(names.begin(), names.end(), publicName);
        if (found != names.end())
            names.erase(found);
    }
    std::erase_if(names, [this](const std::string& name) {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // A feature without a readable ASCII OpenGroupType stays in the list. The Gpd model
        // answers E_FAIL here, so this pass removes nothing from a GPD list.
        if (GetFeatureAttributeByName(name.c_str(), "OpenGroupType", &type, &data, &size) != S_OK ||
            data == nullptr || type != kADT_ASCII)
            return false;
        // The core's text need not end within its size.
        std::string_view text(reinterpret_cast<const char*>(data), size);
        // Cuts at the first zero: 19 bytes of "InstallableOptions" with its zero become 18
        // characters and match. Without a zero, find gives npos and the whole text is kept.
        text = text.substr(0, text.find('\0'));
        return text == "InstallableOptions";
    });
    return true;
}

void CDeviceModel_GpdPpd::SaveToFavorite(HANDLE printer, std::u16string name)
{
    if (printer == nullptr || name.empty())
        return;
    std::vector<std::string> features;
    // When the features cannot be listed, nothing is saved.
    if (GetUserFeatureNames(features))
        SaveModelFavorite(*this, printer, name, features);
}

void CDeviceModel_GpdPpd::LoadFromFavorite(HANDLE printer, std::u16string name)
{
    if (printer == nullptr || name.empty())
        return;
    std::vector<std::string> features;
    if (GetUserFeatureNames(features))
        LoadModelFavorite(*this, printer, name, features);
}

CDeviceModel_Gpd::~CDeviceModel_Gpd() = default;

// The outputs stay untouched, so the caller must look at the status before reading them.
HRESULT CDeviceModel_Gpd::GetFeatureAttributeByName(const char*, const char*, DWORD*, const BYTE**,
                                                    DWORD*)
{
    return E_FAIL;
}

HRESULT CDeviceModel_Gpd::GetDescriptionValue(const char*, DWORD*, const BYTE**, DWORD*)
{
    return E_FAIL;
}

HRESULT CDeviceModel_Gpd::GetOptionAttributeByName(const char*, const char*, const char*, DWORD*,
                                                   const BYTE**, DWORD*)
{
    return E_FAIL;
}

CDeviceModel_Ppd::~CDeviceModel_Ppd() = default;

// Points data at a wide copy held in m_displayNames. Inserting into a std::map does not move its
// other entries, so pointers given out earlier stay valid. A false answer sends the caller on to
// the helper.
bool CDeviceModel_Ppd::KeepDisplayName(const char* name, DWORD* type, const BYTE** data,
                                       DWORD* size)
{
    if (data == nullptr)
        return false;
    auto found = m_displayNames.find(name);
    if (found == m_displayNames.end()) {
        std::u16string wide = AnsiToWide(name);
        // An empty conversion is not stored, so the next query tries again.
        if (wide.empty())
            return false;
        found = m_displayNames.emplace(name, std::move(wide)).first;
    }
    *data = reinterpret_cast<const BYTE*>(found->second.c_str());
    if (type != nullptr)
        *type = kADT_UNICODE;
    // The size is in bytes and counts the terminating zero: "%AB" gives (3 + 1) * 2 = 8.
    if (size != nullptr)
        *size = static_cast<DWORD>((found->second.size() + 1) * sizeof(WCHAR));
    return true;
}

HRESULT CDeviceModel_Ppd::GetFeatureAttributeByName(const char* feature, const char* attribute,
                                                    DWORD* type, const BYTE** data, DWORD* size)
{
    if (m_helper == nullptr)
        return E_FAIL;
    // KeepDisplayName stands last in the condition, so names are converted only for a DisplayName
    // query on a '%' feature.
    if (IsCoreOwnKeyword(feature) && attribute != nullptr &&
        std::strcmp(attribute, "DisplayName") == 0 && KeepDisplayName(feature, type, data, size))
        return S_OK;
    // The helper writes a PBYTE while the caller expects a const BYTE pointer, hence the local. A
    // caller that passed no data pointer has null passed on for it.
    PBYTE answer = nullptr;
    const HRESULT status = m_helper->GetFeatureAttribute(feature, attribute, type,
                                                         data != nullptr ? &answer : nullptr, size);
    // On failure the caller's pointer keeps its old value.
    if (data != nullptr && SUCCEEDED(status))
        *data = answer;
    return status;
}

HRESULT CDeviceModel_Ppd::GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                              DWORD* size)
{
    if (m_helper == nullptr)
        return E_FAIL;
    PBYTE answer = nullptr;
    const HRESULT status =
        m_helper->GetBaseAttribute(keyword, type, data != nullptr ? &answer : nullptr, size);
    if (data != nullptr && SUCCEEDED(status))
        *data = answer;
    return status;
}

HRESULT CDeviceModel_Ppd::GetOptionAttributeByName(const char* feature, const char* option,
                                                   const char* attribute, DWORD* type,
                                                   const BYTE** data, DWORD* size)
{
    if (m_helper == nullptr)
        return E_FAIL;
    // The feature decides whether this case applies, but the option's own text is the answer:
    // option "Y" of feature "%X" is shown as "Y". Features and options can share one map because
    // the answer depends on the name alone.
    if (IsCoreOwnKeyword(feature) && option != nullptr && attribute != nullptr &&
        std::strcmp(attribute, "DisplayName") == 0 && KeepDisplayName(option, type, data, size))
        return S_OK;
    PBYTE answer = nullptr;
    const HRESULT status = m_helper->GetOptionAttribute(feature, option, attribute, type,
                                                        data != nullptr ? &answer : nullptr, size);
    if (data != nullptr && SUCCEEDED(status))
        *data = answer;
    return status;
}

} // namespace Qvpf
