// The device model manager: set-up, the feature map and its factory, settings load and save.
#include "core/manager/CDeviceModelMgr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "core/constraints/CCstHandler.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/features/CFeature.h"
#include "core/features/CFeature_GpdPpd.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/features/CFeature_System.h"
#include "core/features/FeatureFactory.h"
#include "core/model/CCustomizeInfo.h"
#include "core/model/CDriverCustomizeInfo.h"
#include "core/model/CForm.h"
#include "core/storage/CGmbInfo.h"
#include "core/util/AttributeText.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/FileHelpers.h"

namespace Qvpf {

namespace {

// Factory table: the row of the keyword decides the class. A class without its own code is built
// as the description feature class.
struct FeatureClassRow
{
    std::string_view keyword;
    // The key for FindFeatureMaker. If that finds no maker for it, CreateFeature falls back to
    // CFeature_PlugIn.
    std::string_view className;
};

// Doubles as the answer for keywords without a row and as the mark by which CreateFeature skips
// the maker lookup.
constexpr std::string_view kDescriptionFeatureClass = "CFeature_PlugIn";

// Byte order puts capitals before small letters: "SPPaperSize2nd" stands before
// "SpecialPagesSummary", and the "wm" rows come last. "PaperSize" and "TrueTypeFont" are absent
// because their class depends on the core driver; FeatureClassOf settles them first.
constexpr FeatureClassRow kFeatureClasses[] = {
    // sorted by keyword in byte order, checked below
    {"AccountingSystem", "CFeature_AccountingSystem"},
    {"BodyPaperSize", "CFeature_PaperSize_PerfectBinding"},
    {"BookletOutputPaperSize", "CFeature_PaperSize_Common"},
    {"CoverPaperSize", "CFeature_PaperSize_PerfectBinding_CoverPaperSize"},
    {"CustomPageLength", "CFeature_CustomSize"},
    {"CustomPageWidth", "CFeature_CustomSize"},
    {"DefaultSource", "CFeature_DefaultSource"},
    {"DualColorMode", "CFeature_DualColorMode"},
    {"FinishingSize", "CFeature_PaperSize_PerfectBinding_FinishingSize"},
    {"FoldingBookletFinishingCrease", "CFeature_FoldingBookletFinishingCrease"},
    {"FormFolder", "CFeature_FormFolder"},
    {"FunctionSettings", "CFeature_FunctionSettings"},
    {"IndependentScaling", "CFeature_IndependentScaling"},
    {"InputBin", "CFeature_InputBin"},
    {"MarginShiftPosition", "CFeature_MarginShiftPosition"},
    {"MarginsEntry1_PaperSize", "CFeature_MarginsPaperSize"},
    {"MarginsEntry2_PaperSize", "CFeature_MarginsPaperSize"},
    {"MarginsEntry3_PaperSize", "CFeature_MarginsPaperSize"},
    {"MarginsEntry4_PaperSize", "CFeature_MarginsPaperSize"},
    {"MarginsEntry5_PaperSize", "CFeature_MarginsPaperSize"},
    {"MarginsEntry6_PaperSize", "CFeature_MarginsPaperSize"},
    {"OutputPaperSize", "CFeature_OutputPaperSize"},
    {"PerfectBindingUnits", "CFeature_Units"},
    {"RegionalPaperSetting", "CFeature_RegionalPaperSetting"},
    {"SPPaperSize", "CFeature_PaperSize_SPPaperSize"},
    {"SPPaperSize2nd", "CFeature_PaperSize_SPPaperSize2nd"},
    {"SpecialPagesSummary", "CFeature_SpecialPageSummary"},
    {"SpecifyZoomValue", "CFeature_SpecifyZoomValue"},
    {"SwitchPaperSize", "CFeature_SwitchPaperSize"},
    {"TTOption", "CFeature_TrueTypeFont"},
    {"Units", "CFeature_Units"},
    {"WarningDisplaying", "CFeature_WarningDisplaying"},
    {"wmLogfont", "CFeature_LogFont"},
    {"wmPreviewInColor", "CFeature_PreviewInColor"},
    {"wmPreviewPaperSize", "CFeature_wmPreviewPaperSize"},
};

// FindFeatureClassRow searches only the block of rows sharing a first byte, so a row out of order
// could never be found. Equal keywords would pass this check, and the first of them would win.
static_assert(std::is_sorted(std::begin(kFeatureClasses), std::end(kFeatureClasses),
                             [](const auto& a, const auto& b) { return a.keyword < b.keyword; }));

// Where the rows of each first byte begin in the sorted table; the next entry is where they end.
constexpr std::array<uint8_t, 257> kFirstByteStarts = [] {
    // 257 entries, so that the lookup may read first + 1 even for byte 255.
    std::array<uint8_t, 257> starts{};
    size_t row = 0;
    // One pass is enough because row never moves back. The single "A" row gives 'A' start 0 and
    // 'B' start 1, the two "B" rows give 'C' start 3, and the three "C" rows give 'D' start 6.
    for (size_t byte = 0; byte <= 256; ++byte) {
        while (row < std::size(kFeatureClasses) &&
               static_cast<unsigned char>(kFeatureClasses[row].keyword[0]) < byte)
            ++row;
        starts[byte] = static_cast<uint8_t>(row);
    }
    return starts;
}();
// The start table stores row numbers, up to the table size itself, in uint8_t.
static_assert(std::size(kFeatureClasses) < 256);

// The row of the keyword; null when it has none. Most keywords have no row: the rows of their
// first byte are few, and a row of another length is passed over without comparing bytes.
const FeatureClassRow* FindFeatureClassRow(std::string_view keyword)
{
    // Needed before keyword[0], which must not be read on an empty view.
    if (keyword.empty())
        return nullptr;
    // char may be signed; without the cast a byte of 0x80 or above could become a huge index.
    const auto first = static_cast<unsigned char>(keyword[0]);
    for (size_t row = kFirstByteStarts[first]; row < kFirstByteStarts[first + 1]; ++row) {
        if (kFeatureClasses[row].keyword == keyword)
            return &kFeatureClasses[row];
    }
    return nullptr;
}

// Features reset to their defaults after a load of store kind 7 or 8, with the storage class
// index whose value state decides the reset for kind 8.
struct StoreKindResetRow
{
    const char* keyword;
    // Not consulted for "Mirren_IF_Version" and "JobMon_IF_Version", which a load of kind 8 resets
    // whatever their state.
    int32_t storageClass;
};

constexpr StoreKindResetRow kStoreKindResetTable[] = {
    {"AccountingSystem", 1}, {"Mirren_IF_Version", 1}, {"JobMon_IF_Version", 1},
    {"wmLogfont", 5},        {"FormFolder", 5},        {"RegionalPaperSetting", 7},
    {"SwitchPaperSize", 7},
};

// Reset after loads of kinds 1, 2 and 3, and after a load of another kind except 7 and 8 when the
// caller asks for a reset.
constexpr const char* kSpecialPaperResetList[] = {"SPPaperSize", "SPPaperSize2nd",
                                                  "wmPreviewPaperSize", "Units"};

constexpr SettingsStoreKind kStoreKindFavorite = 5;
constexpr SettingsStoreKind kStoreKindDeviceReset = 7;
constexpr SettingsStoreKind kStoreKindDeviceLoad = 8;

} // namespace

CDeviceModelMgr::CDeviceModelMgr() = default;

CDeviceModelMgr::~CDeviceModelMgr()
{
    // Features first: they point at the models and at the keyword storage.
    m_featureMakers.clear();
    m_features.clear();
    // The handler goes before the description, and the models go last of all.
    m_cstHandler.reset();
    m_cstDescription.reset();
    CForm::ReleaseManager(this);
    m_gmbInfo.reset();
    m_dmeRules.reset();
    m_coreKeywords.clear();
    m_keywordList.clear();
    m_container.DeleteAllModels();
}

// The setters only store their value. The models receive it at the next Initialize, which either
// creates them or passes the new pointers on.
void CDeviceModelMgr::SetCoreHelperPS(IPrintCoreHelperPS* helper)
{
    m_helperPS = helper;
}

void CDeviceModelMgr::SetCoreHelperUni(IPrintCoreHelperUni* helper)
{
    m_helperUni = helper;
}

// Reinitialize does not pass the description on, so a change after the feature map is built does
// not reach the existing models.
void CDeviceModelMgr::SetDeviceDescription(const CDeviceDescription_PlugIn* description)
{
    m_description = description;
}

void CDeviceModelMgr::SetPublicDevmode(DEVMODEW* devmode)
{
    m_publicDevmode = devmode;
}

void CDeviceModelMgr::SetPrivateDevmode(SettingsBlob privatePart)
{
    m_privatePart = privatePart;
}

void CDeviceModelMgr::SetPrinter(HANDLE printer)
{
    m_printer = printer;
}

// The first successful call creates the models and the feature map; later calls only exchange
// pointers through Reinitialize. BuildFeatureMap can fail only before it adds a keyword, so a call
// after such a failure starts again from the beginning.
HRESULT CDeviceModelMgr::Initialize(InitMode mode)
{
    m_initialized = false;
    m_initMode = mode;

    // A filled keyword list means that features may already exist and point at the models, so the
    // models must not be deleted and created anew.
    if (!m_keywordList.empty())
        return Reinitialize(mode);

    m_container.DeleteAllModels();
    if (m_publicDevmode != nullptr)
        m_container.CreatePublicModel(m_publicDevmode);
    if (m_helperPS != nullptr) {
        m_container.CreatePpdModel(m_helperPS);
        SetIsPostScriptCore(kPostScriptCore);
    }
    // With both helpers set, this block runs second and its core kind is the last one set.
    if (m_helperUni != nullptr) {
        m_container.CreateGpdModel(m_helperUni);
        SetIsPostScriptCore(kUnidrvCore);
    }
    if (m_description != nullptr)
        m_container.CreatePlugInModel(m_description, m_privatePart, m_printer);

    DetectCustomizedDriver();
    if (!BuildFeatureMap())
        return E_FAIL;

    if (!m_gmbInfo) {
        // The callback captures this, so the object must not outlive the manager, which owns it
        // and releases it in the destructor.
        m_gmbInfo = std::make_unique<CGmbInfo>([this](std::u16string& fileName) {
            return GetCurrentOptionW("DocPropFileName", fileName) == S_OK;
        });
    }
    // Only notes that the rules are wanted and for which printer; GetDmeRules does the file search
    // and the loading. The printer of the first successful set-up stays in use, even after a later
    // SetPrinter.
    if (!m_dmeRulesDue) {
        m_dmeRulesDue = true;
        m_dmeRulesPrinter = m_printer;
    }
    m_initialized = true;
    return S_OK;
}

// Null until an Initialize has succeeded. The first call after that loads the rules and keeps the
// holder even when no ".cfg" file was found, so the search is not repeated.
const CDmeRulesHolder* CDeviceModelMgr::GetDmeRules() const
{
    if (!m_dmeRules && m_dmeRulesDue) {
        const std::u16string config = FindDependentFile(m_dmeRulesPrinter, u".cfg");
        m_dmeRules = std::make_unique<CDmeRulesHolder>(
            LoadDmeRules(config.empty() ? nullptr : config.c_str(), 0));
    }
    return m_dmeRules.get();
}

// Keeps models and features and hands the models the current pointers. A null helper leaves the
// model's old one in place, whereas the devmode and the private part are passed on even when null.
HRESULT CDeviceModelMgr::Reinitialize(InitMode mode)
{
    m_initMode = mode;
    if (m_keywordList.empty()) {
        m_initialized = false;
        return E_FAIL;
    }
    if (m_helperPS != nullptr)
        m_container.SetCoreHelperPS(m_helperPS);
    if (m_helperUni != nullptr)
        m_container.SetCoreHelperUni(m_helperUni);
    m_container.SetPublicDevmode(m_publicDevmode);
    m_container.SetPrivateDevmode(m_privatePart);
    m_initialized = true;
    return S_OK;
}

void CDeviceModelMgr::DetectCustomizedDriver()
{
    CDriverCustomizeInfo info(this, m_printer);
    (void)info.DetectCustomizedDriver();
    // The result of the detection call is ignored; Kind() alone decides.
    m_customizedDriver = info.Kind() != CDriverCustomizeInfo::kNotCustomized;
}

// Registers how each feature can be made, without making any. The order matters: when several
// sources offer one keyword, the maker registered first is tried first, so description comes
// before core driver and core driver before public model.
bool CDeviceModelMgr::BuildFeatureMap()
{
    CDeviceModel* description = Model(kDescriptionModel);
    CDeviceModel* core = Model(kCoreDriverModel);
    if (description == nullptr || core == nullptr)
        return false;

    std::vector<DxdNodeRef> entries;
    const char* const* coreNames = nullptr;
    DWORD coreCount = 0;
    if (description->EnumFeatureNodes(&entries) != S_OK ||
        core->GetFeatureNames(&coreNames, &coreCount) != S_OK)
        return false;
    // Keeps the loops below away from a null name array that came with a count.
    if (coreNames == nullptr)
        coreCount = 0;

    // One flag per core driver name, set when a description feature maps onto it, so that the name
    // does not also become a core driver feature.
    std::vector<bool> claimed(coreCount, false);
    std::vector<const char*> mapped;
    MatchMappedFeatures(entries, mapped, coreNames, coreCount, claimed);
    // Must be taken here, while the list holds description keywords only; the next call appends
    // the core driver's.
    m_descriptionFeatureCount = static_cast<uint32_t>(m_keywordList.size());
    CollectCoreDriverKeywords(coreNames, coreCount, claimed);
    m_features.reserve(m_keywordList.size() + 3);
    m_featureMakers.reserve(m_keywordList.size() + 3);

    // The entries left by the matching, their map texts and the first part of the keyword list
    // run in step.
    for (size_t i = 0; i < entries.size(); ++i)
        AddFeatureMaker(m_keywordList[i], EFeatureSource::Description, entries[i], mapped[i]);
    for (const std::string& keyword : m_coreKeywords)
        AddFeatureMaker(keyword.c_str(), EFeatureSource::CoreDriver);
    AddPublicModelFeatures();
    AddFeatureMaker("OSType", EFeatureSource::OSType);
    AddFeatureMaker("CPUType", EFeatureSource::CPUType);
    AddFeatureMaker("PluginType", EFeatureSource::PluginType);
    return true;
}

// Reduces entries to the features that are kept and fills mapped and m_keywordList alongside.
// BuildFeatureMap later reads all three with one index, so whatever is added to one must be added
// to the others.
void CDeviceModelMgr::MatchMappedFeatures(std::vector<DxdNodeRef>& entries,
                                          std::vector<const char*>& mapped,
                                          const char* const* coreNames, DWORD coreCount,
                                          std::vector<bool>& claimed)
{
    const char* mapKeyword = m_container.IsUnidrvCore() ? "*GPDKeywordMap:" : "*PPDKeywordMap:";
    CDeviceModel* description = Model(kDescriptionModel);
    std::vector<DxdNodeRef> kept;
    kept.reserve(entries.size());
    mapped.clear();
    mapped.reserve(entries.size());
    m_keywordList.reserve(entries.size() + coreCount);
    for (const DxdNodeRef& entry : entries) {
        const char* keyword = m_description->GetNodeValue(&entry);
        if (keyword == nullptr)
            continue;
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // A feature without a map attribute is kept and gets a null map text.
        if (description->GetFeatureAttribute(&entry, mapKeyword, &type, &data, &size) != S_OK ||
            data == nullptr) {
            m_keywordList.push_back(keyword);
            kept.push_back(entry);
            mapped.push_back(nullptr);
            continue;
        }
        const auto* text = reinterpret_cast<const char*>(data);
        // Ends at the first zero byte or at size, whichever comes first. Seven bytes holding
        // "Duplex" and its terminator give a view of six characters, which can then equal a core
        // driver name.
        const std::string_view coreKeyword(text, strnlen(text, size));
        bool found = false;
        // Does not look at whether the name is already claimed, so several description features
        // may map onto one core driver feature.
        for (DWORD i = 0; i < coreCount && !found; ++i) {
            if (coreNames[i] != nullptr && coreKeyword == coreNames[i]) {
                claimed[i] = true;
                found = true;
            }
        }
        // A map onto a feature the core driver does not have drops the feature.
        if (found) {
            m_keywordList.push_back(keyword);
            kept.push_back(entry);
            mapped.push_back(text);
        }
    }
    entries = std::move(kept);
}

// Takes the core driver names that no description feature claimed, leaving out "RESDLL" and names
// beginning with '%'.
void CDeviceModelMgr::CollectCoreDriverKeywords(const char* const* coreNames, DWORD coreCount,
                                                const std::vector<bool>& claimed)
{
    for (DWORD i = 0; i < coreCount; ++i) {
        const char* name = coreNames[i];
        if (name == nullptr || claimed[i] || std::strcmp(name, "RESDLL") == 0 || name[0] == '%')
            continue;
        m_coreKeywords.emplace_back(name);
    }
    // A separate loop, so that adding a name to m_coreKeywords cannot move a string whose c_str()
    // is already in the list. For the same reason m_coreKeywords must not change while the list is
    // in use.
    for (const std::string& keyword : m_coreKeywords)
        m_keywordList.push_back(keyword.c_str());
}

std::string_view CDeviceModelMgr::FeatureClassOf(std::string_view keyword, bool unidrvCore)
{
    if (keyword == "PaperSize")
        return unidrvCore ? "CFeature_PaperSize_Uni" : "CFeature_PaperSize_PS";
    // On a PostScript core this keyword goes on to the table, has no row there and gets the
    // description feature class.
    if (keyword == "TrueTypeFont" && unidrvCore)
        return "CFeature_TrueTypeFont";
    const FeatureClassRow* row = FindFeatureClassRow(keyword);
    return row != nullptr ? row->className : kDescriptionFeatureClass;
}

std::unique_ptr<CFeature> CDeviceModelMgr::CreateFeature(const char* keyword,
                                                         const DxdNodeRef& entry)
{
    // Most features are of the description feature class, which has no maker to look for.
    const std::string_view className = FeatureClassOf(keyword, m_container.IsUnidrvCore());
    const FeatureMaker make =
        className != kDescriptionFeatureClass ? FindFeatureMaker(className) : nullptr;
    if (make != nullptr)
        return make(this, &m_container, keyword, entry);
    return std::make_unique<CFeature_PlugIn>(this, &m_container, keyword, entry, false);
}

// Makers of one keyword form a chain of indices in m_featureMakers that starts in the keyword's
// slot. Indices survive the growth of the vector, which pointers to its elements would not.
void CDeviceModelMgr::AddFeatureMaker(const char* keyword, EFeatureSource source,
                                      const DxdNodeRef& entry, const char* mapped)
{
    // Returns the existing slot when the keyword is known. Its address is stored in the maker, so
    // slots must stay where they are when others are added.
    const auto slot = m_features.try_emplace(keyword).first;
    const auto index = static_cast<uint32_t>(m_featureMakers.size());
    m_featureMakers.push_back({&*slot, source, entry, mapped, kNoMaker});
    if (slot->second.tried)
        return; // a keyword already looked up keeps the feature it found
    // Walks to the end of the chain so that earlier makers keep precedence. With maker 4
    // registered and 9 arriving, firstMaker stays 4, the next of 4 becomes 9 and 9 ends the chain.
    // The walk comes after the push_back, which could have moved the elements link points into.
    uint32_t* link = &slot->second.firstMaker;
    while (*link != kNoMaker)
        link = &m_featureMakers[*link].next;
    *link = index;
}

std::unique_ptr<CFeature> CDeviceModelMgr::MakeFeature(const char* keyword,
                                                       const CFeatureMaker& maker)
{
    switch (maker.source) {
    case EFeatureSource::Description: {
        // The feature takes the map text the matching read, instead of reading it again.
        struct CPendingMappingReset
        {
            CDeviceModelContainer& container;
            // Runs on return and on an exception alike, so the map text cannot be taken up by a
            // feature made later.
            ~CPendingMappingReset() { container.ClearPendingMapping(); }
        } reset{m_container};
        m_container.SetPendingMapping({maker.entry.index, maker.mapped});
        return CreateFeature(keyword, maker.entry);
    }
    case EFeatureSource::CoreDriver:
        return std::make_unique<CFeature_GpdPpd>(this, &m_container, keyword);
    case EFeatureSource::PublicModel:
        return std::make_unique<CFeature>(this, &m_container, keyword, kPublicModel, false);
    case EFeatureSource::OSType:
        return std::make_unique<CFeature_OSType>(this, &m_container);
    case EFeatureSource::CPUType:
        return std::make_unique<CFeature_CPUType>(this, &m_container);
    case EFeatureSource::PluginType:
        return std::make_unique<CFeature_PluginType>(this, &m_container);
    }
    return nullptr;
}

// Makes the feature on first use and afterwards returns the stored result, null included.
CFeature* CDeviceModelMgr::MadeFeature(FeatureMap::value_type& slot) const
{
    CFeatureSlot& state = slot.second;
    // The making flag covers a feature whose construction asks for its own keyword: the inner call
    // gets null instead of starting the same construction again without end.
    if (state.tried || state.making)
        return state.feature.get();
    state.making = true;
    // Lookups are const for callers, but the features are constructed with a pointer to a
    // non-const manager.
    auto* self = const_cast<CDeviceModelMgr*>(this);
    for (uint32_t i = state.firstMaker; i != kNoMaker && !state.feature;
         i = m_featureMakers[i].next) {
        // Running out of memory counts as this maker giving no feature, and the next maker in the
        // chain gets its turn.
        try {
            state.feature = self->MakeFeature(slot.first.data(), m_featureMakers[i]);
        } catch (const std::bad_alloc&) {
            state.feature.reset();
        }
        if (state.feature)
            state.madeBy = i;
    }
    state.making = false;
    // Set even when no maker succeeded, so a failed keyword is not tried again.
    state.tried = true;
    return state.feature.get();
}

// Makes every feature that is not made yet and returns them in the order of registration, leaving
// out keywords that gave none.
std::vector<CFeature*> CDeviceModelMgr::AllFeatures() const
{
    std::vector<CFeature*> features;
    features.reserve(m_features.size());
    for (uint32_t i = 0; i < m_featureMakers.size(); ++i) {
        FeatureMap::value_type& slot = *m_featureMakers[i].slot;
        // The madeBy test lists a feature once although its keyword may have several makers. If
        // maker 4 failed and 9 succeeded, the feature is passed over at 4 and added at 9.
        if (CFeature* feature = MadeFeature(slot); feature != nullptr && slot.second.madeBy == i)
            features.push_back(feature);
    }
    return features;
}

// Without a public model or its names there is simply nothing to add; the feature map still counts
// as built.
void CDeviceModelMgr::AddPublicModelFeatures()
{
    CDeviceModel* model = Model(kPublicModel);
    const char* const* names = nullptr;
    DWORD count = 0;
    if (model == nullptr || model->GetFeatureNames(&names, &count) != S_OK || names == nullptr)
        return;
    for (DWORD i = 0; i < count; ++i) {
        if (names[i] == nullptr)
            continue;
        AddFeatureMaker(names[i], EFeatureSource::PublicModel);
    }
}

// May construct the feature, so the first lookup of a keyword costs more than later ones. Null for
// a null or unknown keyword and for a feature that could not be made.
CFeature* CDeviceModelMgr::FindFeature(const char* keyword) const
{
    if (keyword == nullptr)
        return nullptr;
    const auto found = m_features.find(std::string_view(keyword));
    return found != m_features.end() ? MadeFeature(*found) : nullptr;
}

// Settings load and save.

bool CDeviceModelMgr::SaveSettings(HANDLE printer, SettingsStoreKind storeKind)
{
    // A favorite spans three models: the public and core driver models save under the name held by
    // "SettingName", and the description model saves below as for other kinds. Without that name
    // only the description model saves.
    if (storeKind == kStoreKindFavorite) {
        std::u16string name;
        if (GetCurrentOptionW("SettingName", name) == S_OK) {
            for (const int32_t index : {kPublicModel, kCoreDriverModel}) {
                if (CDeviceModel* model = Model(index))
                    model->SaveToFavorite(printer, name);
            }
        }
    }
    CDeviceModel* description = Model(kDescriptionModel);
    // The result speaks for the description model alone; the favorite saves above do not affect
    // it.
    return description != nullptr && description->SaveSettings(printer, storeKind);
}

void CDeviceModelMgr::LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                                   bool reset)
{
    // The name is read before the description model loads, so it is the one selected at the time
    // of the call.
    if (storeKind == kStoreKindFavorite) {
        std::u16string name;
        if (GetCurrentOptionW("SettingName", name) == S_OK) {
            for (const int32_t index : {kPublicModel, kCoreDriverModel}) {
                if (CDeviceModel* model = Model(index))
                    model->LoadFromFavorite(printer, name);
            }
        }
    }
    if (CDeviceModel* description = Model(kDescriptionModel))
        (void)description->LoadSettings(printer, storeKind);
    // Has to follow the loads, because the resets overwrite some of the loaded values and judge
    // others by whether they were stored.
    OnSettingsLoaded(storeKind, reset);
    if (markLoaded)
        m_settingsLoaded = true;
    SetLastStoreKind(storeKind);
}

// The resets by store kind apply to every driver, those of customized defaults only to a
// customized one. Kinds 7 and 8 then cover all features, other kinds only the temporary ones.
void CDeviceModelMgr::OnSettingsLoaded(SettingsStoreKind storeKind, bool reset)
{
    ResetFeaturesForStoreKind(storeKind, reset);
    if (!IsCustomizedDriver())
        return;
    if (storeKind == kStoreKindDeviceReset || storeKind == kStoreKindDeviceLoad)
        ResetAllCustomizedFeatures();
    else
        ResetTemporaryFeatures();
}

void CDeviceModelMgr::ResetFeaturesForStoreKind(SettingsStoreKind storeKind, bool reset)
{
    // Kind 7 resets every row without looking at the stored state.
    if (storeKind == kStoreKindDeviceReset) {
        for (const StoreKindResetRow& row : kStoreKindResetTable)
            ResetToDefault(row.keyword);
        return;
    }
    if (storeKind == kStoreKindDeviceLoad) {
        for (const StoreKindResetRow& row : kStoreKindResetTable) {
            bool needed = std::strcmp(row.keyword, "Mirren_IF_Version") == 0 ||
                          std::strcmp(row.keyword, "JobMon_IF_Version") == 0;
            if (!needed) {
                CDeviceModel* description = Model(kDescriptionModel);
                // Stays in force when there is no description model, so the row is then treated as
                // not stored and reset.
                int32_t state = kValueNotStored;
                if (description != nullptr) {
                    // The storage classes read their stores on first use: a read first, or a
                    // value just loaded would count as missing and be reset.
                    const char* option = nullptr;
                    (void)description->GetCurrentOption(row.keyword, &option);
                    state = description->GetStoredValueState(row.storageClass, row.keyword);
                }
                needed = state == 0 || state == kValueNotStored;
            }
            if (needed)
                ResetToDefault(row.keyword);
        }
        return;
    }
    // Kinds 7 and 8 have returned by now, so the reset flag changes nothing for them.
    if (reset || storeKind == 1 || storeKind == 2 || storeKind == 3) {
        for (const char* keyword : kSpecialPaperResetList)
            ResetToDefault(keyword);
    }
}

void CDeviceModelMgr::ResetAllCustomizedFeatures()
{
    // A copy: resets do not add features, but the walk should not depend on that.
    const std::vector<CFeature*> features = AllFeatures();
    for (CFeature* feature : features)
        ResetIfCustomizedDefault(feature->GetName());
}

// Picks the features whose first "*OEMDataType:" value is "TEMPORARY", except "WarningDisplaying",
// which keeps its value. Asking for all features makes those not yet made.
void CDeviceModelMgr::ResetTemporaryFeatures()
{
    const std::vector<CFeature*> features = AllFeatures();
    for (CFeature* feature : features) {
        const std::string keyword = feature->GetName();
        std::vector<std::string> values;
        if (GetFeatureAttribute(keyword, "*OEMDataType:", values) == S_OK && !values.empty() &&
            values.front() == "TEMPORARY" && keyword != "WarningDisplaying")
            ResetIfCustomizedDefault(keyword);
    }
}

// Features without a customized default keep the value just loaded.
void CDeviceModelMgr::ResetIfCustomizedDefault(const std::string& keyword)
{
    if (CCustomizeInfo(this).HasCustomizedDefault(keyword))
        ResetToDefault(keyword.c_str());
}

// Reads the feature's "DefaultOption" attribute and sets it as the current option. An unknown
// feature, a missing attribute or one that yields no text leaves the setting unchanged, and
// nothing is reported to the caller.
void CDeviceModelMgr::ResetToDefault(const char* keyword)
{
    CFeature* feature = FindFeature(keyword);
    if (feature == nullptr)
        return;
    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    if (feature->GetAttribute("DefaultOption", &type, &data, &size) != S_OK || data == nullptr)
        return;
    const std::optional<std::string> value = AttributeText(type, data, size);
    if (value)
        (void)SetCurrentOptionString(keyword, *value);
}

// Covers the description and core driver keywords, which is what m_keywordList holds; features
// known only from the public model are not included. Keywords without a current option are left
// out, so a restore does not touch them.
std::unique_ptr<SettingsSnapshot> CDeviceModelMgr::SnapshotSettings()
{
    auto snapshot = std::make_unique<SettingsSnapshot>();
    for (const char* keyword : m_keywordList) {
        const char* option = nullptr;
        if (GetCurrentOption(keyword, &option) >= 0 && option != nullptr)
            (*snapshot)[keyword] = option;
    }
    return snapshot;
}

void CDeviceModelMgr::RestoreSettings(const SettingsSnapshot& snapshot)
{
    for (const auto& [keyword, option] : snapshot) {
        std::string current;
        // Writes only options that differ or cannot be read, which spares unchanged features a
        // needless set.
        if (GetCurrentOptionString(keyword, current) != S_OK || current != option)
            (void)SetCurrentOptionString(keyword, option);
    }
}

// Data items: nothing in this class.

HRESULT CDeviceModelMgr::SetDdmItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return E_FAIL;
}

// Writes nothing through the pointer, so a caller must check the result before using the value.
// The other getters below that return E_FAIL behave alike.
HRESULT CDeviceModelMgr::GetDdmItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t*)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::SetDdmItemString(DEVMODEW*, DWORD, DdmItemId, const char*, DWORD)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::GetDdmItemStringPtr(DEVMODEW*, DWORD, DdmItemId, const WCHAR**)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::GetDdmItemStringBuf(DEVMODEW*, DWORD, DdmItemId, char*, DWORD*)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::SetDdmItemFontW(DdmItemId, const LOGFONTW&)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::SetDdmItemFontA(DdmItemId, const LOGFONTA&)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::GetDdmItemFontW(DdmItemId, LOGFONTW*)
{
    return E_FAIL;
}

HRESULT CDeviceModelMgr::GetDdmItemFontA(DdmItemId, LOGFONTA*)
{
    return E_FAIL;
}

void CDeviceModelMgr::GetDdmItemList(std::vector<DdmItemId>&) {}

// Size 0, with the value type left unwritten.
uint32_t CDeviceModelMgr::GetDdmItemSize(DdmItemId, DdmValueType*)
{
    return 0;
}

bool CDeviceModelMgr::GetDdmItemValues(DdmItemId, std::vector<int32_t>&)
{
    return false;
}

// Only remembers the pair for GetPublicPaperSize; neither the devmode nor a feature is changed.
void CDeviceModelMgr::SetPublicPaperSize(int16_t paperSize, uint32_t flag)
{
    m_publicPaperSize = paperSize;
    m_publicPaperSizeFlag = flag;
}

// Either pointer may be null when the caller wants just one of the two values.
void CDeviceModelMgr::GetPublicPaperSize(int16_t* paperSize, uint32_t* flag) const
{
    if (paperSize != nullptr)
        *paperSize = m_publicPaperSize;
    if (flag != nullptr)
        *flag = m_publicPaperSizeFlag;
}

} // namespace Qvpf
