// The data manager: forwarding, the PostScript memory rule and picture attributes.
#include "core/datamgr/CDataMgr.h"

#include <cstring>
#include <memory>
#include <string>

#include "core/constraints/ApplyConstrainedChange.h"
#include "core/constraints/CConstraintAction.h"
#include "core/constraints/CCstMessageCreator.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/description/IResourceHandler.h"
#include "core/interfaces/ICstHandler.h"
#include "core/interfaces/ILayoutHandler.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

constexpr const char* kUsedPSMemory = "UsedPSMemory";
// An array rather than a pointer, so that sizeof counts the characters and the closing zero: 10
// bytes. With the 64-byte buffer this leaves 64 - 10 - 2 = 52 characters for the value.
constexpr char kPSMemoryFeature[] = "%PSMemory";
constexpr size_t kPSMemoryBufferSize = 64;
// The feature name with its zero, the value's zero and the list's final empty string.
constexpr size_t kPSMemoryMaxValue = kPSMemoryBufferSize - sizeof(kPSMemoryFeature) - 2;

// Read once per process; concurrent first reads store the same value.
LANGID g_uiLanguage = 0;

// The match is exact and case-sensitive. A null keyword is no match, so the callers pass it on to
// the manager like other keywords.
bool IsUsedPSMemory(const char* keyword)
{
    return keyword != nullptr && std::strcmp(keyword, kUsedPSMemory) == 0;
}

} // namespace

// The pointer is stored as it is, and null is allowed: the forwarding methods then return their
// fallback value instead of calling through it.
void CDataMgr::SetDeviceModelMgr(IDeviceModelMgr* manager)
{
    m_manager = manager;
}

void CDataMgr::SetLayoutHandler(ILayoutHandler* handler)
{
    m_layoutHandler = handler;
}

void CDataMgr::SetCstHandler(ICstHandler* handler)
{
    m_cstHandler = handler;
}

void CDataMgr::SetResourceHandler(IResourceHandler* handler)
{
    m_resourceHandler = handler;
}

// Helper and object belong together: FormatPSMemory passes this object to this helper's
// SetOptions. It tests just the helper for null, so both are replaced in one call.
void CDataMgr::SetCoreUIHelper(IPrintCoreUI2* helper, POEMUIOBJ object)
{
    m_coreUI = helper;
    m_coreUIObject = object;
}

IDeviceModelMgr* CDataMgr::GetDeviceModelMgr() const
{
    return m_manager;
}

ICstHandler* CDataMgr::GetCstHandler() const
{
    return m_cstHandler;
}

ILayoutHandler* CDataMgr::GetLayoutHandler() const
{
    return m_layoutHandler;
}

IResourceHandler* CDataMgr::GetResourceHandler() const
{
    return m_resourceHandler;
}

HRESULT CDataMgr::GetSetting(const std::string& keyword, std::string& option)
{
    return m_manager != nullptr ? m_manager->GetCurrentOptionString(keyword, option) : E_FAIL;
}

// PostScript memory: never a setting of the device model, always the core's "%PSMemory".

HRESULT CDataMgr::FormatPSMemory(const std::string& value, DWORD* result)
{
    // Tested before anything is copied, because the value goes into a fixed stack buffer. 52
    // characters pass and fill it exactly with the zeros; 53 give E_INVALIDARG, whether or not a
    // core helper is set.
    if (value.size() > kPSMemoryMaxValue)
        return E_INVALIDARG;
    if (m_coreUI == nullptr)
        return E_FAIL;
    // The zero fill is needed: the value is copied below without its terminator, so the two zeros
    // after it come from here.
    char buffer[kPSMemoryBufferSize] = {};
    std::memcpy(buffer, kPSMemoryFeature, sizeof(kPSMemoryFeature));
    // The value starts right behind the feature name's zero. For "4096" the name takes bytes 0 to
    // 9, the value 10 to 13 and the closing zeros 14 and 15.
    std::memcpy(buffer + sizeof(kPSMemoryFeature), value.data(), value.size());
    // The size passed counts both closing zeros, so "4096" is sent as 4 + 10 + 2 = 16 bytes, not
    // as the whole 64-byte buffer.
    return m_coreUI->SetOptions(m_coreUIObject, SETOPTIONS_FLAG_KEEP_CONFLICT, buffer,
                                static_cast<DWORD>(value.size() + sizeof(kPSMemoryFeature) + 2),
                                result);
}

HRESULT CDataMgr::SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                     DWORD* pairsWritten, DWORD* result)
{
    // The first pair alone chooses the route. The test comes before the manager check, so the
    // memory value can be set through the core helper even when no manager is present.
    if (pairs != nullptr && pairCount > 0 && IsUsedPSMemory(pairs[0].pszFeature))
        return FormatPSMemory(pairs[0].pszOption != nullptr ? pairs[0].pszOption : "", result);
    return m_manager != nullptr
               ? m_manager->SetCurrentOptionEx(devmode, devmodeSize, resolveConflicts, pairs,
                                               pairCount, pairsWritten, result)
               : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOption(const char* keyword, const char* option, DWORD* result)
{
    // Same routing as in SetCurrentOptionEx: the memory keyword goes to the core helper and needs
    // no manager, and a null option is sent as an empty value.
    if (IsUsedPSMemory(keyword))
        return FormatPSMemory(option != nullptr ? option : "", result);
    return m_manager != nullptr ? m_manager->SetCurrentOption(keyword, option, result) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result)
{
    // The pair itself may be null here. It is then not inspected but handed to the manager, whose
    // status is returned.
    if (pair != nullptr && IsUsedPSMemory(pair->pszFeature))
        return FormatPSMemory(pair->pszOption != nullptr ? pair->pszOption : "", result);
    return m_manager != nullptr ? m_manager->SetCurrentOptionPair(pair, result) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionString(const std::string& keyword, const std::string& option)
{
    if (keyword == kUsedPSMemory) {
        // This signature has no result parameter, while FormatPSMemory passes a pointer on to
        // SetOptions. The local takes what is written there and is dropped; the caller learns the
        // outcome from the HRESULT.
        DWORD scratch = 0;
        return FormatPSMemory(option, &scratch);
    }
    return m_manager != nullptr ? m_manager->SetCurrentOptionString(keyword, option) : E_FAIL;
}

// Picture attributes.

bool CDataMgr::EvaluateIdentifierMacro(std::string& identifier)
{
    // The results of both evaluations are ignored on purpose: whether a value arrived in this
    // fresh list is what counts. The feature argument is empty because a picture macro is
    // evaluated here without reference to a feature.
    std::vector<std::string> values;
    // The choice depends on whether a handler is set, not on its success: a handler that finds no
    // value does not lead to a second try through the manager.
    if (m_cstHandler != nullptr) {
        (void)m_cstHandler->EvaluateMacro(identifier, std::string(), values);
    } else if (m_manager != nullptr) {
        // Without a constraint handler the description's own macro evaluation answers.
        (void)m_manager->EvaluateConstraintMacro(identifier, std::string(), values);
    }
    // A macro without a value leaves the identifier as it was.
    if (values.empty())
        return false;
    // When the macro yields several options, the first becomes the identifier and the others are
    // dropped.
    identifier = values.front();
    return true;
}

HRESULT CDataMgr::GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                      std::vector<std::string>& values)
{
    // The two picture attributes are intercepted so that an identifier given as a macro is
    // resolved before the caller sees it. Names are compared exactly, with star and colon; other
    // spellings go to the manager unchanged.
    if (attribute == "*Bitmap:" || attribute == "*Bitmap2:")
        return ResolveAttributeValue(keyword, attribute, values);
    return m_manager != nullptr ? m_manager->GetFeatureAttribute(keyword, attribute, values)
                                : E_FAIL;
}

HRESULT CDataMgr::GetOptionAttribute(const std::string& keyword, const std::string& option,
                                     const std::string& attribute, std::vector<std::string>& values)
{
    // Options have icons as well as bitmaps, so this list is one name longer than the one in
    // GetFeatureAttribute. For these names the single value read is split into two.
    if (attribute == "*Bitmap:" || attribute == "*Bitmap2:" || attribute == "*Icon:")
        return ResolveIconValue(keyword, option, attribute, values);
    return m_manager != nullptr ? m_manager->GetOptionAttribute(keyword, option, attribute, values)
                                : E_FAIL;
}

// Appends a resource and an identifier to the list. Read {"pics.dll", "@CM_Pic"} with a macro that
// yields "120", and the caller gets "pics.dll" and "120". The list is not cleared first, and a
// failure leaves it as it was.
HRESULT CDataMgr::ResolveAttributeValue(const std::string& keyword, const std::string& attribute,
                                        std::vector<std::string>& values)
{
    if (m_manager == nullptr)
        return E_FAIL;
    std::vector<std::string> found;
    const HRESULT status = m_manager->GetFeatureAttribute(keyword, attribute, found);
    // Success codes other than S_OK also end here and are returned as they are, with nothing
    // appended. Callers should compare with S_OK rather than use a general success test.
    if (status != S_OK)
        return status;
    // The manager answers pictures as two values; anything shorter is not a picture.
    if (found.size() < 2)
        return E_FAIL;
    std::string identifier = found[1];
    // The empty test must come first, since front() requires a non-empty string. An identifier
    // without the leading '@' is passed through as read.
    if (!identifier.empty() && identifier.front() == '@')
        (void)EvaluateIdentifierMacro(identifier);
    values.push_back(found[0]);
    values.push_back(identifier);
    return S_OK;
}

// Turns the one value of an option picture into the same pair that ResolveAttributeValue delivers,
// resource first. "pics.dll=12" gives "pics.dll" and "12". As there, results are appended, and
// nothing is added on failure.
HRESULT CDataMgr::ResolveIconValue(const std::string& keyword, const std::string& option,
                                   const std::string& attribute, std::vector<std::string>& values)
{
    if (m_manager == nullptr)
        return E_FAIL;
    std::vector<std::string> found;
    const HRESULT status = m_manager->GetOptionAttribute(keyword, option, attribute, found);
    if (status != S_OK)
        return status;
    // Exactly one value is expected, in contrast to features, whose pictures arrive already split.
    // None or several give E_FAIL.
    if (found.size() != 1)
        return E_FAIL;
    const std::string& value = found.front();
    // The split is at the first '=', so "a=b=c" gives "a" and "b=c", and "=5" gives an empty
    // resource and "5".
    const size_t equals = value.find('=');
    // Without '=' the whole value serves as both parts: "12" gives "12" and "12".
    std::string resource = equals == std::string::npos ? value : value.substr(0, equals);
    std::string identifier = equals == std::string::npos ? value : value.substr(equals + 1);
    // Just the identifier is evaluated. For "@CM_Pic" without '=' the resource therefore keeps the
    // macro text while the identifier receives the value.
    if (!identifier.empty() && identifier.front() == '@')
        (void)EvaluateIdentifierMacro(identifier);
    values.push_back(std::move(resource));
    values.push_back(std::move(identifier));
    return S_OK;
}

// Resources.

HMODULE CDataMgr::FindModule(const std::u16string& dlls, UINT id, LPCWSTR type, LANGID language)
{
    return m_resourceHandler != nullptr ? m_resourceHandler->FindModule(dlls, id, type, language)
                                        : nullptr;
}

void CDataMgr::SetDirectory(const std::u16string& directory)
{
    // The directory is not remembered here. A call before SetResourceHandler has no effect, so the
    // handler must be set first.
    if (m_resourceHandler != nullptr)
        m_resourceHandler->SetDirectory(directory);
}

bool CDataMgr::LoadString(UINT id, std::u16string& text)
{
    // Two objects are needed: the handler does the loading, and the manager supplies the
    // description to load for. If either is absent, the text is left untouched.
    if (m_resourceHandler == nullptr || m_manager == nullptr)
        return false;
    return m_resourceHandler->LoadString(m_manager->GetDeviceDescription(), id, text);
}

bool CDataMgr::LoadString(const CDeviceDescription_PlugIn* description, UINT id,
                          std::u16string& text)
{
    // The caller brings the description, so unlike the shorter overload this one works without a
    // manager.
    return m_resourceHandler != nullptr && m_resourceHandler->LoadString(description, id, text);
}

bool CDataMgr::LoadStringFromDlls(const std::u16string& dlls, UINT id, std::u16string& text)
{
    if (m_resourceHandler == nullptr)
        return false;
    // Zero means not read yet. The value is shared by all data managers of the process, so a later
    // change of the user's UI language is not picked up once a language has been stored.
    if (g_uiLanguage == 0)
        g_uiLanguage = GetUserDefaultUILanguage();
    return m_resourceHandler->LoadStringFromDlls(dlls, id, text, g_uiLanguage);
}

// Plain forwarding.

void CDataMgr::SetCoreHelperPS(IPrintCoreHelperPS* helper)
{
    // Nothing is kept for later: without a manager the helper is dropped silently.
    // SetDeviceModelMgr must therefore come before this and the other setters that forward their
    // argument.
    if (m_manager != nullptr)
        m_manager->SetCoreHelperPS(helper);
}

void CDataMgr::SetCoreHelperUni(IPrintCoreHelperUni* helper)
{
    if (m_manager != nullptr)
        m_manager->SetCoreHelperUni(helper);
}

void CDataMgr::SetDeviceDescription(const CDeviceDescription_PlugIn* description)
{
    if (m_manager != nullptr)
        m_manager->SetDeviceDescription(description);
}

void CDataMgr::SetPublicDevmode(DEVMODEW* devmode)
{
    // As with the helpers, the pointer goes straight to the manager and no copy is held here, so
    // it must be set again after the manager is replaced.
    if (m_manager != nullptr)
        m_manager->SetPublicDevmode(devmode);
}

void CDataMgr::SetPrivateDevmode(SettingsBlob privatePart)
{
    if (m_manager != nullptr)
        m_manager->SetPrivateDevmode(privatePart);
}

HRESULT CDataMgr::GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer, DWORD* size)
{
    // Without a manager neither buffer nor size is written, so callers must look at the status
    // before using them. The other getters that return E_FAIL here leave their outputs alone in
    // the same way.
    return m_manager != nullptr ? m_manager->GetCurrentOptionBytes(keyword, buffer, size) : E_FAIL;
}

HRESULT CDataMgr::GetCurrentOptionW(const std::string& keyword, std::u16string& option)
{
    return m_manager != nullptr ? m_manager->GetCurrentOptionW(keyword, option) : E_FAIL;
}

HRESULT CDataMgr::GetCurrentOptionInt(const std::string& keyword, int32_t& value)
{
    return m_manager != nullptr ? m_manager->GetCurrentOptionInt(keyword, value) : E_FAIL;
}

HRESULT CDataMgr::GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                     const char* keyword, const char** option)
{
    // The output is a pointer variable that stays unset when there is no manager; it must not be
    // read after E_FAIL.
    return m_manager != nullptr
               ? m_manager->GetCurrentOptionEx(devmode, devmodeSize, keyword, option)
               : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionBytes(const std::string& keyword, const BYTE* data, DWORD size)
{
    // The byte, wide and integer setters do not test for the PostScript memory keyword. That
    // redirection exists in the narrow-string setters and in the pair setters.
    return m_manager != nullptr ? m_manager->SetCurrentOptionBytes(keyword, data, size) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionW(const std::string& keyword, const std::u16string& option)
{
    return m_manager != nullptr ? m_manager->SetCurrentOptionW(keyword, option) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionInt(const std::string& keyword, int32_t value)
{
    return m_manager != nullptr ? m_manager->SetCurrentOptionInt(keyword, value) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureNames(std::vector<std::string>& names)
{
    return m_manager != nullptr ? m_manager->GetFeatureNames(names) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureNameList(std::list<std::string>& names)
{
    return m_manager != nullptr ? m_manager->GetFeatureNameList(names) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureList(const char* const** keywords, DWORD* count)
{
    return m_manager != nullptr ? m_manager->GetFeatureList(keywords, count) : E_FAIL;
}

HRESULT CDataMgr::GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                                 DWORD optionFlag)
{
    return m_manager != nullptr ? m_manager->GetOptionNames(keyword, names, optionFlag) : E_FAIL;
}

HRESULT CDataMgr::GetOptionNameList(const std::string& keyword, std::list<std::string>& names,
                                    DWORD optionFlag)
{
    return m_manager != nullptr ? m_manager->GetOptionNameList(keyword, names, optionFlag) : E_FAIL;
}

HRESULT CDataMgr::GetDescriptionValue(const std::string& keyword, std::string& value)
{
    return m_manager != nullptr ? m_manager->GetDescriptionValue(keyword, value) : E_FAIL;
}

HRESULT CDataMgr::GetDescriptionValueRaw(const char* keyword, DWORD* type, const BYTE** data,
                                         DWORD* size)
{
    return m_manager != nullptr ? m_manager->GetDescriptionValueRaw(keyword, type, data, size)
                                : E_FAIL;
}

HRESULT CDataMgr::GetDescriptionValues(const char* keyword, std::vector<std::string>& values)
{
    return m_manager != nullptr ? m_manager->GetDescriptionValues(keyword, values) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureAttributeRaw(const char* keyword, const char* attribute, DWORD* type,
                                         const BYTE** data, DWORD* size)
{
    return m_manager != nullptr
               ? m_manager->GetFeatureAttributeRaw(keyword, attribute, type, data, size)
               : E_FAIL;
}

HRESULT CDataMgr::GetOptionAttributeRaw(const char* keyword, const char* option,
                                        const char* attribute, DWORD* type, const BYTE** data,
                                        DWORD* size, DWORD flag)
{
    return m_manager != nullptr ? m_manager->GetOptionAttributeRaw(keyword, option, attribute, type,
                                                                   data, size, flag)
                                : E_FAIL;
}

int32_t CDataMgr::GetFeatureTypeStr(const std::string& keyword)
{
    // There is no status to return, so 0 stands in when no manager is set. Callers cannot tell
    // this from a 0 that the manager itself answers.
    return m_manager != nullptr ? m_manager->GetFeatureTypeStr(keyword) : 0;
}

int32_t CDataMgr::GetFeatureType(const char* keyword)
{
    return m_manager != nullptr ? m_manager->GetFeatureType(keyword) : 0;
}

uint8_t CDataMgr::GetInputTypeStr(const std::string& keyword)
{
    // The fallback is 11 here, not 0 as for feature types and option indexes. GetInputType must
    // use the same value, so that both forms answer alike without a manager.
    return m_manager != nullptr ? m_manager->GetInputTypeStr(keyword) : 11;
}

uint8_t CDataMgr::GetInputType(const char* keyword)
{
    return m_manager != nullptr ? m_manager->GetInputType(keyword) : 11;
}

uint32_t CDataMgr::GetOptionIndexStr(const std::string& keyword, const std::string& option)
{
    return m_manager != nullptr ? m_manager->GetOptionIndexStr(keyword, option) : 0;
}

uint32_t CDataMgr::GetOptionIndex(const char* keyword, const char* option)
{
    return m_manager != nullptr ? m_manager->GetOptionIndex(keyword, option) : 0;
}

bool CDataMgr::GetDisplayNameStr(const std::string& keyword, std::u16string& name)
{
    return m_manager != nullptr ? m_manager->GetDisplayNameStr(keyword, name) : false;
}

HRESULT CDataMgr::GetDisplayName(const char* keyword, const WCHAR** name)
{
    return m_manager != nullptr ? m_manager->GetDisplayName(keyword, name) : E_FAIL;
}

bool CDataMgr::GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                       std::u16string& name, DWORD flag)
{
    return m_manager != nullptr ? m_manager->GetOptionDisplayNameStr(keyword, option, name, flag)
                                : false;
}

HRESULT CDataMgr::GetOptionDisplayName(const char* keyword, const char* option, const WCHAR** name,
                                       DWORD flag)
{
    return m_manager != nullptr ? m_manager->GetOptionDisplayName(keyword, option, name, flag)
                                : E_FAIL;
}

std::unique_ptr<SettingsSnapshot> CDataMgr::SnapshotSettings()
{
    // A null result means that no manager was set. RestoreSettings takes a reference, so the
    // caller must test the pointer before dereferencing it.
    return m_manager != nullptr ? m_manager->SnapshotSettings() : nullptr;
}

void CDataMgr::RestoreSettings(const SettingsSnapshot& snapshot)
{
    // Without a manager the call does nothing and reports nothing.
    if (m_manager != nullptr)
        m_manager->RestoreSettings(snapshot);
}

bool CDataMgr::SaveSettings(HANDLE printer, SettingsStoreKind storeKind)
{
    return m_manager != nullptr ? m_manager->SaveSettings(printer, storeKind) : false;
}

void CDataMgr::LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                            bool reset)
{
    // There is no return value, so a missing manager goes unnoticed here; IsSettingsLoaded then
    // answers false.
    if (m_manager != nullptr)
        m_manager->LoadSettings(printer, storeKind, markLoaded, reset);
}

void CDataMgr::SetPrinter(HANDLE printer)
{
    if (m_manager != nullptr)
        m_manager->SetPrinter(printer);
}

HANDLE CDataMgr::GetPrinter() const
{
    // Null when no manager is set. The handle is kept by the manager and not here, so SetPrinter
    // has no effect before the manager is known.
    return m_manager != nullptr ? m_manager->GetPrinter() : nullptr;
}

bool CDataMgr::IsSettingsLoaded() const
{
    return m_manager != nullptr ? m_manager->IsSettingsLoaded() : false;
}

HRESULT CDataMgr::GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont)
{
    return m_manager != nullptr ? m_manager->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDataMgr::SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont)
{
    return m_manager != nullptr ? m_manager->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

DEVMODEW* CDataMgr::GetPublicDevmode() const
{
    // Callers must be ready for null, which is the answer when no manager is set.
    return m_manager != nullptr ? m_manager->GetPublicDevmode() : nullptr;
}

HRESULT CDataMgr::GetDeviceFontNames(std::vector<std::string>& names)
{
    return m_manager != nullptr ? m_manager->GetDeviceFontNames(names) : E_FAIL;
}

HRESULT CDataMgr::GetFontSubstitutes(const std::string& deviceFont,
                                     std::list<std::u16string>& substitutes)
{
    return m_manager != nullptr ? m_manager->GetFontSubstitutes(deviceFont, substitutes) : E_FAIL;
}

HRESULT CDataMgr::GetDeviceFontAttribute(const std::string& deviceFont,
                                         const std::string& attribute,
                                         std::vector<std::string>& values)
{
    return m_manager != nullptr ? m_manager->GetDeviceFontAttribute(deviceFont, attribute, values)
                                : E_FAIL;
}

HRESULT CDataMgr::GetDeviceFontAttributeRaw(const char* deviceFont, const char* attribute,
                                            DWORD* type, const BYTE** data, DWORD* size)
{
    return m_manager != nullptr
               ? m_manager->GetDeviceFontAttributeRaw(deviceFont, attribute, type, data, size)
               : E_FAIL;
}

bool CDataMgr::EnumResourceDlls(std::list<std::string>& dlls)
{
    // From here on the layout questions go to the layout handler, not to the device model manager.
    // They work without a manager and return false, 0 or an empty string when no layout handler is
    // set.
    return m_layoutHandler != nullptr ? m_layoutHandler->EnumResourceDlls(dlls) : false;
}

bool CDataMgr::GetDefaultResourceDll(const std::string& kind, std::u16string& dlls)
{
    // ChangeOption uses this same handler call with the kind "String" to find where its message
    // texts are.
    return m_layoutHandler != nullptr ? m_layoutHandler->GetDefaultResourceDll(kind, dlls) : false;
}

bool CDataMgr::EnumTopLevels(const std::string& kind, std::list<std::string>& names)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->EnumTopLevels(kind, names) : false;
}

bool CDataMgr::EnumTabs(const std::string& kind, std::list<std::string>& names)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->EnumTabs(kind, names) : false;
}

bool CDataMgr::EnumLayoutAll(const std::string& name, std::list<std::string>& names, bool sort)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->EnumLayoutAll(name, names, sort) : false;
}

bool CDataMgr::EnumLayout(const std::string& name, std::list<std::string>& names,
                          bool documentOrder)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->EnumLayout(name, names, documentOrder)
                                      : false;
}

bool CDataMgr::GetResource(const std::string& name, const std::string& kind, std::u16string& dlls,
                           uint32_t& id)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->GetResource(name, kind, dlls, id) : false;
}

bool CDataMgr::GetFeature(const std::string& name, std::string& feature)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->GetFeature(name, feature) : false;
}

bool CDataMgr::GetFeatures(const std::string& name, std::vector<std::string>& features)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->GetFeatures(name, features) : false;
}

int32_t CDataMgr::GetLayoutTypeID(const std::string& name)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->GetLayoutTypeID(name) : 0;
}

std::string CDataMgr::GetLayoutAttrID(const std::string& keyword, const std::string& name)
{
    // An empty string is the answer without a handler, so callers cannot tell it from an attribute
    // that the handler itself reports as empty.
    return m_layoutHandler != nullptr ? m_layoutHandler->GetLayoutAttrID(keyword, name)
                                      : std::string();
}

int32_t CDataMgr::GetLayoutLevel(const std::string& name)
{
    return m_layoutHandler != nullptr ? m_layoutHandler->GetLayoutLevel(name) : 0;
}

// Checked changes: the action of the change's strongest rule decides, and shows its messages.

bool CDataMgr::ChangeOption(const std::string& feature, const std::string& option,
                            ICstHandler* handler, HWND owner)
{
    // Stays empty when there is no layout handler. The lookup result is ignored on purpose: the
    // change goes ahead with whatever list was found.
    std::u16string stringDll;
    if (m_layoutHandler != nullptr)
        (void)m_layoutHandler->GetDefaultResourceDll("String", stringDll);
    // Lives on the stack and is passed by address, which is enough because the overload below
    // finishes with it before returning. It gets this object as its data manager and the owner
    // window for its messages.
    CCstMessageCreator messages(this, std::move(stringDll), owner);
    return ChangeOption(feature, option, handler, &messages);
}

bool CDataMgr::ChangeOption(const std::string& feature, const std::string& option,
                            ICstHandler* handler, CCstMessageCreator* messages)
{
    // All three are dereferenced below. A null handler passed to the window overload is caught
    // here too, after its message creator has been built.
    if (handler == nullptr || messages == nullptr || m_manager == nullptr)
        return false;
    // One record serves both steps: CreateActionFor receives it first, and Execute then gets the
    // same record, so the order of the two calls matters.
    CWhyCstInfo why;
    // The rules come from the handler passed in, which need not be the one stored by
    // SetCstHandler.
    const std::unique_ptr<CConstraintAction> action =
        handler->CreateActionFor(feature, option, why);
    // No action means false, without an attempt to change the option. The action works on the
    // manager directly, so its calls do not pass through the keyword checks of this class.
    return action != nullptr &&
           action->Execute(feature, option, *m_manager, why, *handler, *messages);
}

bool CDataMgr::ChangeOption(const std::string& feature, int32_t option, ICstHandler* handler,
                            HWND owner)
{
    // The number becomes its decimal text, so 3 is looked up as option "3" and -1 as "-1".
    return ChangeOption(feature, std::to_string(option), handler, owner);
}

bool CDataMgr::ChangeOption(const std::string& feature, int32_t option, ICstHandler* handler,
                            CCstMessageCreator* messages)
{
    return ChangeOption(feature, std::to_string(option), handler, messages);
}

bool CDataMgr::ChangeOptionQuiet(const std::string& feature, const std::string& option,
                                 ICstHandler* handler)
{
    // No message creator is required, in contrast to ChangeOption, because the silent path shows
    // nothing.
    if (handler == nullptr || m_manager == nullptr)
        return false;
    // Needed as an argument of CreateActionFor. ExecuteSilently does not take it, so the reasons
    // are discarded when the method returns.
    CWhyCstInfo why;
    const std::unique_ptr<CConstraintAction> action =
        handler->CreateActionFor(feature, option, why);
    return action != nullptr && action->ExecuteSilently(feature, option, *m_manager, *handler);
}

// Constraint handler.

bool CDataMgr::CheckArrays(CCstFeaturesInfo& features)
{
    // This and the following checks use the stored handler, not one passed by the caller. False
    // can mean that no handler is set as well as a negative answer from it.
    return m_cstHandler != nullptr && m_cstHandler->CheckArrays(features);
}

bool CDataMgr::CollectFeatures(CCstFeaturesInfo** hidden)
{
    // Without a handler the output pointer is not written, so the caller must initialise it or use
    // it only after true.
    return m_cstHandler != nullptr && m_cstHandler->CollectFeatures(hidden);
}

bool CDataMgr::CheckArraysEx(const std::string& feature, CCstOptionsInfo& options)
{
    return m_cstHandler != nullptr && m_cstHandler->CheckArraysEx(feature, options);
}

bool CDataMgr::ResolveChangeQuiet(const std::string& feature, const std::string& option,
                                  CWhyCstInfo& why)
{
    return m_cstHandler != nullptr && m_cstHandler->ResolveChangeQuiet(feature, option, why);
}

bool CDataMgr::EvaluateEvent(const std::string& feature, const std::string& option,
                             CWhyCstInfo& why)
{
    return m_cstHandler != nullptr && m_cstHandler->EvaluateEvent(feature, option, why);
}

bool CDataMgr::ApplyChange(const std::string& feature, const std::string& option,
                           CFinalSolutionsInfo& finals)
{
    // Goes straight to the handler's own method, whereas ApplyConstrainedChange runs the free
    // function of that name over the handler.
    return m_cstHandler != nullptr && m_cstHandler->ApplyChange(feature, option, finals);
}

bool CDataMgr::ApplyConstrainedChange(const std::string& feature, const std::string& option,
                                      CFinalSolutionsInfo& finals)
{
    // The Qvpf:: prefix is required. Inside the class the plain name finds this member, which
    // hides the free function, and the call with the handler as first argument would not compile.
    return m_cstHandler != nullptr &&
           Qvpf::ApplyConstrainedChange(*m_cstHandler, feature, option, finals);
}

bool CDataMgr::OnEvent()
{
    return m_cstHandler != nullptr && m_cstHandler->OnEvent();
}

int32_t CDataMgr::GetConstraintAction(const std::string& feature)
{
    // Returns 0 when no handler is set, the same value a handler may give, so it does not show
    // whether rules were consulted.
    return m_cstHandler != nullptr ? m_cstHandler->GetConstraintAction(feature) : 0;
}

bool CDataMgr::EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options)
{
    // No fallback to the manager here, unlike EvaluateIdentifierMacro: without a handler the macro
    // is not evaluated, the result is false and the options stay unchanged.
    return m_cstHandler != nullptr && m_cstHandler->EvaluateMacro(macro, feature, options);
}

} // namespace Qvpf
