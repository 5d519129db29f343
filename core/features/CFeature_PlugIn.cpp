// Description features and their mapping onto the core driver's features.
#include "core/features/CFeature_PlugIn.h"

#include <algorithm>
#include <cstring>

#include "core/model/CDeviceModel.h"
#include "core/model/CDeviceModelContainer.h"

namespace Qvpf {

namespace {

// Implements a feature read from a node of the plug-in description, whose options and value can be
// redirected to a core-driver feature. The constructor settles the mapping: it fills
// m_mappedKeyword and, when that is not empty, the option map. From then on, the option and value
// methods test m_mappedKeyword to choose between the feature's own description and the core
// driver. Storing translates option names towards the core and loading translates them back, both
// through m_optionMap. The list of options is built on the first successful enumeration and kept
// in m_optionList, whose array is handed straight to callers.
bool Equal(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

// Reinterprets attribute bytes as text without copying, so the bytes must end in a zero. Null
// stays null, which Equal accepts but a std::string does not; callers that build a string check
// first.
const char* AsText(const BYTE* data)
{
    return reinterpret_cast<const char*>(data);
}

} // namespace

// The keyword has to be settled before the option map is built, since the map is only wanted for a
// mapped feature.
CFeature_PlugIn::CFeature_PlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                 const char* keyword, const DxdNodeRef& entry,
                                 bool needOptionUpdate)
    : CFeature(manager, container, keyword, kDescriptionModel, needOptionUpdate), m_entry(entry)
{
    CDeviceModel* description = Model(kDescriptionModel);
    // Without the description model the feature stays unmapped, with an empty keyword and an empty
    // map.
    if (description == nullptr)
        return;
    // A pending entry is final even when its mapped text is null: the feature is then known to be
    // unmapped and the attribute is not read a second time.
    if (const CDeviceModelContainer::CEntryMapping* pending =
            container->PendingMappingOf(m_entry.index)) {
        // The manager has just read it while matching the features onto the core driver's.
        if (pending->mapped != nullptr)
            m_mappedKeyword = pending->mapped;
    } else {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // Anything but S_OK with data means unmapped. The text is copied into the string, so the
        // keyword does not depend on the description's buffer afterwards.
        if (description->GetFeatureAttribute(&m_entry, MappingKeyword(), &type, &data, &size) ==
                S_OK &&
            data != nullptr)
            m_mappedKeyword = AsText(data);
    }
    // BuildOptionMap is virtual, but during construction the version of this class runs, even for
    // a derived object. Its result can be ignored because an option absent from the map is passed
    // on under its own name.
    if (!m_mappedKeyword.empty())
        (void)BuildOptionMap(container);
}

CFeature_PlugIn::~CFeature_PlugIn() = default;

bool CFeature_PlugIn::IsUnidrv() const
{
    return Container() != nullptr && Container()->IsUnidrvCore();
}

// The same keyword serves two levels: asked of the feature it gives the core feature, asked of one
// of its options it gives the core option. The core kind is looked up at each call, not stored.
const char* CFeature_PlugIn::MappingKeyword() const
{
    return IsUnidrv() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
}

// Takes the container as an argument and reads the mapping attribute of each option the node
// lists. An option whose attribute cannot be read gets no entry, and the loop goes on to the next
// one.
HRESULT CFeature_PlugIn::BuildOptionMap(CDeviceModelContainer* container)
{
    CDeviceModel* description =
        container != nullptr ? container->GetModel(kDescriptionModel) : nullptr;
    if (description == nullptr)
        return E_FAIL;
    const char* const* options = nullptr;
    DWORD count = 0;
    if (const HRESULT status = description->GetOptionNamesOfNode(&m_entry, &options, &count);
        FAILED(status))
        return status;
    HRESULT status = S_OK;
    // The null test covers a model that reports a count without an array.
    for (DWORD i = 0; i < count && options != nullptr; ++i) {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        status = description->GetOptionAttribute(&m_entry, options[i], MappingKeyword(), &type,
                                                 &data, &size, 0);
        if (status == S_OK && data != nullptr)
            m_optionMap.emplace(options[i], AsText(data)); // the first entry of an option stays
    }
    return status;
}

bool CFeature_PlugIn::TranslateToCoreOption(const std::string& option, std::string& out) const
{
    // The output is set before the lookup, so callers may ignore the result and still hold a
    // usable name. With a map holding only A to X, option A gives X and true, while C gives C and
    // false.
    out = option;
    const auto found = m_optionMap.find(option);
    if (found == m_optionMap.end())
        return false;
    out = found->second;
    return true;
}

bool CFeature_PlugIn::TranslateFromCoreOption(const char** option) const
{
    if (option == nullptr || *option == nullptr)
        return false;
    // The map is keyed by description option, so the reverse direction needs a linear search. If A
    // and B both map to X, X comes back as A. The returned pointer is the map's own key, which
    // stays in place when further entries are added. Without a match the caller's pointer is left
    // alone.
    for (const auto& [descriptionOption, coreOption] : m_optionMap) {
        if (coreOption == *option) {
            *option = descriptionOption.c_str();
            return true;
        }
    }
    return false;
}

// --- Options ---

HRESULT CFeature_PlugIn::EnumOptionsFromModel(const char* const** names, DWORD* count)
{
    // Both branches fill the same m_optionList, which works because the keyword is set in the
    // constructor and not changed by the other methods here.
    return m_mappedKeyword.empty() ? EnumDescriptionOptions(names, count)
                                   : EnumMappedOptions(names, count);
}

HRESULT CFeature_PlugIn::EnumDescriptionOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    // An empty list doubles as the mark for "not built yet", so a feature without options asks the
    // description again at each call. Only the pointers are copied; the names themselves stay
    // where the model keeps them.
    if (m_optionList.empty()) {
        CDeviceModel* description = Model(kDescriptionModel);
        const char* const* options = nullptr;
        DWORD optionCount = 0;
        if (description == nullptr ||
            FAILED(description->GetOptionNamesOfNode(&m_entry, &options, &optionCount)))
            return E_FAIL;
        if (options != nullptr)
            m_optionList.assign(options, options + optionCount);
    }
    *names = m_optionList.data();
    *count = static_cast<DWORD>(m_optionList.size());
    return S_OK;
}

// Intersects the description's options with those of the mapped core feature. The names listed are
// the description's, so a caller can pass them back to the store methods, which translate them.
HRESULT CFeature_PlugIn::EnumMappedOptions(const char* const** names, DWORD* count)
{
    if (names == nullptr || count == nullptr)
        return E_INVALIDARG;
    if (m_optionList.empty()) {
        CDeviceModel* description = Model(kDescriptionModel);
        CDeviceModel* core = Model(kCoreDriverModel);
        if (description == nullptr || core == nullptr)
            return E_FAIL;
        const char* const* coreOptions = nullptr;
        DWORD coreCount = 0;
        // A null array is accepted only with a count of zero; otherwise the searches below would
        // read through a null pointer.
        if (core->GetOptionNames(m_mappedKeyword.c_str(), &coreOptions, &coreCount) != S_OK ||
            (coreOptions == nullptr && coreCount != 0))
            return E_FAIL;

        const char* const* own = nullptr;
        DWORD ownCount = 0;
        // A failed read and an empty list are treated alike: the core's names are taken over
        // untranslated.
        if (FAILED(description->GetOptionNamesOfNode(&m_entry, &own, &ownCount)) ||
            own == nullptr || ownCount == 0) {
            if (coreOptions != nullptr)
                m_optionList.assign(coreOptions, coreOptions + coreCount);
        } else {
            const bool unidrv = IsUnidrv();
            for (DWORD i = 0; i < ownCount; ++i) {
                DWORD type = 0;
                const BYTE* data = nullptr;
                DWORD size = 0;
                // Starting from the option's own name is what lets an unmapped option match a core
                // option of the same name under PostScript.
                const char* coreOption = own[i];
                // This goes through the feature's own GetOptionAttribute, not straight to the
                // model, so the fallback to the mapped names applies here too.
                if (GetOptionAttribute(own[i], MappingKeyword(), &type, &data, &size, 0) == S_OK &&
                    data != nullptr)
                    coreOption = AsText(data);
                else if (unidrv)
                    continue;
                // Take own options A mapped to X and B mapped to Y, with a core that lists X and
                // Z: X is found, so A is kept; Y is not, so B is left out; Z has no own option and
                // does not appear.
                if (std::any_of(coreOptions, coreOptions + coreCount,
                                [&](const char* listed) { return Equal(listed, coreOption); }))
                    m_optionList.push_back(own[i]);
            }
        }
    }
    *names = m_optionList.data();
    *count = static_cast<DWORD>(m_optionList.size());
    return S_OK;
}

// --- Values ---

HRESULT CFeature_PlugIn::LoadCurrentOption(const char** option)
{
    // A null DEVMODE stands for the current settings; LoadCurrentOptionEx then picks the calls
    // that take no DEVMODE.
    return LoadCurrentOptionEx(nullptr, 0, option);
}

HRESULT CFeature_PlugIn::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                             const char** option)
{
    // An unmapped feature has nothing to translate, so the base class answers alone.
    if (m_mappedKeyword.empty()) {
        return devmode == nullptr ? CFeature::LoadCurrentOption(option)
                                  : CFeature::LoadCurrentOptionEx(devmode, devmodeSize, option);
    }
    CDeviceModel* core = Model(kCoreDriverModel);
    if (core == nullptr)
        return E_FAIL;
    const HRESULT status =
        devmode == nullptr
            ? core->GetCurrentOption(m_mappedKeyword.c_str(), option)
            : core->GetCurrentOptionEx(devmode, devmodeSize, m_mappedKeyword.c_str(), option);
    // The result is ignored on purpose: a core option that no description option maps to is
    // returned under its core name, still with S_OK.
    if (status == S_OK)
        (void)TranslateFromCoreOption(option);
    return status;
}

HRESULT CFeature_PlugIn::StoreCurrentOption(const char* option, DWORD* result)
{
    if (!m_mappedKeyword.empty()) {
        // The pair holds bare pointers into this string and into m_mappedKeyword, so the string
        // must live until the core call has returned. A null option is sent as empty text.
        std::string coreOption;
        (void)TranslateToCoreOption(option != nullptr ? option : "", coreOption);
        const PRINT_FEATURE_OPTION pair{m_mappedKeyword.c_str(), coreOption.c_str()};
        CDeviceModel* core = Model(kCoreDriverModel);
        const HRESULT status = core != nullptr ? core->SetCurrentOption(&pair, result) : E_FAIL;
        // Under PostScript the core's answer is final, whether it succeeded or failed.
        if (!IsUnidrv())
            return status;
        // Under Unidrv a value the core driver does not take lands in the ordinary search.
        if (status == S_OK)
            return S_OK;
    }
    // The base class receives the option as the caller gave it, not the translated core name.
    return CFeature::StoreCurrentOption(option, result);
}

HRESULT CFeature_PlugIn::StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                              BOOL resolveConflicts,
                                              const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                              DWORD* pairsWritten, DWORD* result)
{
    // Only the first pair goes to the core, and its keyword is replaced by the mapped one. With a
    // feature mapped to K and option A mapped to X, the core is given K with X.
    if (!m_mappedKeyword.empty()) {
        // Starts as a failure so that a call without pairs, or without a core model, fails under
        // PostScript and falls through to the base class under Unidrv.
        HRESULT status = E_FAIL;
        if (pairs != nullptr && pairCount != 0) {
            std::string coreOption;
            (void)TranslateToCoreOption(pairs[0].pszOption != nullptr ? pairs[0].pszOption : "",
                                        coreOption);
            const PRINT_FEATURE_OPTION pair{m_mappedKeyword.c_str(), coreOption.c_str()};
            CDeviceModel* core = Model(kCoreDriverModel);
            if (core != nullptr)
                status = core->SetCurrentOptionEx(devmode, devmodeSize, resolveConflicts, &pair, 1,
                                                  pairsWritten, result);
        }
        if (!IsUnidrv())
            return status;
        if (status == S_OK)
            return S_OK;
    }
    return CFeature::StoreCurrentOptionEx(devmode, devmodeSize, resolveConflicts, pairs, pairCount,
                                          pairsWritten, result);
}

// Byte values bypass the mapping: the description is asked under the feature's own keyword, even
// when the feature is mapped.
HRESULT CFeature_PlugIn::LoadCurrentOptionBytes(BYTE* buffer, DWORD* size)
{
    CDeviceModel* description = Model(kDescriptionModel);
    return description != nullptr ? description->GetCurrentOptionBytes(GetName(), buffer, size)
                                  : E_FAIL;
}

HRESULT CFeature_PlugIn::StoreCurrentOptionBytes(const BYTE* data, DWORD size)
{
    CDeviceModel* description = Model(kDescriptionModel);
    return description != nullptr ? description->SetCurrentOptionBytes(GetName(), data, size)
                                  : E_FAIL;
}

// --- Attributes ---

HRESULT CFeature_PlugIn::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                           DWORD* size)
{
    // Answered before the description is asked, so an attribute of this name in the description is
    // not consulted.
    if (Equal(name, "NeedOptionUpdate"))
        return GetNeedOptionUpdate(type, data, size);
    CDeviceModel* description = Model(kDescriptionModel);
    return description != nullptr
               ? description->GetFeatureAttribute(&m_entry, name, type, data, size)
               : E_FAIL;
}

HRESULT CFeature_PlugIn::GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                            const BYTE** data, DWORD* size, LANGID language)
{
    CDeviceModel* description = Model(kDescriptionModel);
    if (description == nullptr)
        return E_FAIL;
    const HRESULT status =
        description->GetOptionAttribute(&m_entry, option, name, type, data, size, language);
    // Any success code ends the lookup, not just S_OK. An unmapped feature has no second name to
    // try, so its failure is returned as it is.
    if (!FAILED(status) || m_mappedKeyword.empty())
        return status;
    std::string coreOption;
    (void)TranslateToCoreOption(option != nullptr ? option : "", coreOption);
    // Under Unidrv the same description is asked again, this time by the mapped feature and option
    // names instead of by node.
    CDeviceModel* source = IsUnidrv() ? description : Model(kCoreDriverModel);
    // With no core model to ask, the caller gets the description's own failure code.
    if (source == nullptr)
        return status;
    return source->GetOptionAttributeByName(m_mappedKeyword.c_str(), coreOption.c_str(), name, type,
                                            data, size);
}

HRESULT CFeature_PlugIn::GetAttributeReader(const char* keyword, CDDAttribute* reader)
{
    CDeviceModel* description = Model(kDescriptionModel);
    return description != nullptr ? description->GetChildAttributeReader(&m_entry, keyword, reader)
                                  : E_FAIL;
}

HRESULT CFeature_PlugIn::GetOptionAttributeReader(const char* option, const char* keyword,
                                                  CDDAttribute* reader)
{
    CDeviceModel* description = Model(kDescriptionModel);
    return description != nullptr
               ? description->GetOptionAttributeReaderOfNode(&m_entry, option, keyword, reader)
               : E_FAIL;
}

int32_t CFeature_PlugIn::GetFeatureType()
{
    const BYTE* data = nullptr;
    // A failed read, null data or any other text gives 1. The comparison is case-sensitive.
    if (GetAttributeText("*Featuretype:", &data) == S_OK && Equal(AsText(data), "PRINTER_PROPERTY"))
        return 2;
    return 1;
}

uint8_t CFeature_PlugIn::GetInputType()
{
    const BYTE* data = nullptr;
    // Once the attribute is present it decides alone, and `*Action:` is not looked at. The match
    // is exact: "integer" in lower case gives 6, not 2.
    if (GetAttributeText("*InputType:", &data) == S_OK && data != nullptr) {
        if (Equal(AsText(data), "Integer"))
            return 2;
        if (Equal(AsText(data), "Text"))
            return 7;
        return 6;
    }
    const BYTE* action = nullptr;
    // Only the presence of the attribute counts here; its text is not examined.
    return GetAttributeText("*Action:", &action) == S_OK ? 8 : 6;
}

} // namespace Qvpf
