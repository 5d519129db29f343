// The storage class of the printer-wide settings: the masked blob in printer data, values
// carried over to a new layout, and the accounting portal.
#include "core/storage/CPreservation_PrinterData_PS.h"

#include "core/description/FeatureDataCacheValues.h"
#include "core/util/PrinterData.h"
#include "core/util/SpoolerInfo.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

namespace {

constexpr char16_t kSettingsSection[] = u"DriverSettings";
constexpr char16_t kBlobName[] = u"PackageData_DriverSettings_Ex";
constexpr char16_t kKeywordListName[] = u"DriverSettingsFeatureKeywordCache_Ex";
constexpr char16_t kOlderBlobName[] = u"PackageData_DriverSettings";
constexpr char16_t kOlderKeywordListName[] = u"DriverSettingsFeatureKeywordCache";

} // namespace

CPreservation_PrinterData_PS::CPreservation_PrinterData_PS()
    : m_portal(std::make_unique<CDevicePortal>())
{}

CPreservation_PrinterData_PS::~CPreservation_PrinterData_PS() = default;

bool CPreservation_PrinterData_PS::Initialize(const CDeviceDescription_PlugIn* description,
                                              HANDLE printer, const char* classKeyword,
                                              const char* featureType, const char* featureProperty,
                                              bool writeCache)
{
    AdoptDescription(description, printer);

    // The caches belong to another description: the stored blob is laid out by them, so its
    // values are collected now, before the base rebuilds the caches for this description. The
    // container writes the new identifier only after every object is initialised, so an
    // identifier and check that agree still describe the stored caches.
    if (IsLayoutCacheStale()) {
        if (IsFeatureDataCacheIdChecked(m_printer))
            static_cast<void>(MigrateStoredValues(m_description, m_printer, classKeyword,
                                                  featureType, featureProperty));
        DeleteLegacyValuesWithFullAccess(classKeyword, featureType, featureProperty);
    }
    return CPreservation::Initialize(description, printer, classKeyword, featureType,
                                     featureProperty, writeCache);
}

bool CPreservation_PrinterData_PS::MigrateStoredValues(const CDeviceDescription_PlugIn* description,
                                                       HANDLE printer, const char* classKeyword,
                                                       const char* featureType,
                                                       const char* featureProperty)
{
    SetPrinter(printer);
    // The current generation when its keyword list exists, else the older one.
    std::vector<std::u16string> keywords;
    const bool current = GetPrinterDataMultiString(printer, u"", kKeywordListName, keywords);
    if (!current)
        static_cast<void>(GetPrinterDataMultiString(printer, u"", kOlderKeywordListName, keywords));
    const WCHAR* cacheName = current
                                 ? GetCacheValueNameEx(classKeyword, featureType, featureProperty)
                                 : GetCacheValueName(classKeyword, featureType, featureProperty);
    if (cacheName == nullptr)
        return false;
    DWORD cacheSize = 0;
    const std::unique_ptr<BYTE[]> cache = GetPrinterDataAlloc(printer, cacheName, cacheSize);
    if (cache == nullptr ||
        !BuildCachedLayout(description, keywords, std::span<const BYTE>(cache.get(), cacheSize)))
        return false;

    // The stored blob's size is asked for first: nothing of the previous layout's size is
    // allocated before the two agree.
    const std::u16string blobName = current ? kBlobName : kOlderBlobName;
    DWORD storedSize = 0;
    static_cast<void>(
        GetPrinterDataBinary(printer, kSettingsSection, blobName, storedSize, nullptr));
    bool carried = FitsCachedLayout(storedSize);
    std::vector<BYTE> stored;
    if (carried) {
        stored.resize(storedSize);
        carried = ReadPrinterDataBlob(kSettingsSection, blobName, stored);
    }
    if (carried)
        CollectCachedValues(stored, m_migratedValues);
    ClearCachedLayout();
    return carried;
}

void CPreservation_PrinterData_PS::DeleteLegacyValuesWithFullAccess(const char* classKeyword,
                                                                    const char* featureType,
                                                                    const char* featureProperty)
{
    // Deleting printer data needs administer rights the handle we were given may lack. A normal
    // user cannot open the printer so, and nothing is deleted.
    const CPrinterHandle full = OpenPrinterWithFullAccess(m_printer);
    if (full)
        static_cast<void>(
            DeleteLegacyValues(full.Get(), classKeyword, featureType, featureProperty, 0));
}

bool CPreservation_PrinterData_PS::DeleteLegacyValues(HANDLE printer, const char* classKeyword,
                                                      const char* featureType,
                                                      const char* featureProperty, int32_t /*copy*/)
{
    bool deleted = DeletePrinterDataValue(printer, kSettingsSection, kOlderBlobName);
    const WCHAR* olderCache = GetCacheValueName(classKeyword, featureType, featureProperty);
    deleted = olderCache != nullptr && DeletePrinterDataValue(printer, u"", olderCache) && deleted;
    deleted = DeletePrinterDataValue(printer, u"", kOlderKeywordListName) && deleted;
    return deleted;
}

void CPreservation_PrinterData_PS::WriteKeywordCache(HANDLE printer,
                                                     std::span<const FeatureLayoutRecord> records)
{
    if (m_description == nullptr)
        return;
    // Fails without the right to change printer data; values are then not carried over.
    static_cast<void>(
        SetPrinterDataMultiString(printer, u"", kKeywordListName, ScrambledKeywordList(records)));
}

void CPreservation_PrinterData_PS::ApplyMigratedValues()
{
    if (m_migratedValues.empty())
        return;
    ApplyValues(m_migratedValues);
    static_cast<void>(WritePrinterDataBlob(kSettingsSection, kBlobName, LayoutBlob()));
    m_migratedValues.clear();
}

void CPreservation_PrinterData_PS::LoadStoredBlob()
{
    if (m_blobTried || m_storeMode != StoreMode::PrinterData)
        return;
    // One attempt per reset: a blob that appears later must not overwrite values already
    // loaded or changed one by one.
    m_blobTried = true;
    // A blob of another size belongs to another layout; values then load one by one.
    const SettingsBlob blob = LayoutBlob();
    if (!blob.empty() && ReadPrinterDataBlob(kSettingsSection, kBlobName, blob))
        SetAllStates(ValueState::Loaded);
}

HRESULT CPreservation_PrinterData_PS::SetValue(SettingsBlob blob, const char* keyword,
                                               const std::string& text)
{
    // Read first, or the later read of the stored blob would overwrite the change.
    LoadStoredBlob();
    return CPreservation::SetValue(blob, keyword, text);
}

HRESULT CPreservation_PrinterData_PS::GetSlotValue(ConstSettingsBlob blob, int32_t slot,
                                                   const char* keyword, std::string& text)
{
    LoadStoredBlob();
    return CPreservation::GetSlotValue(blob, slot, keyword, text);
}

void CPreservation_PrinterData_PS::SaveAll(HANDLE printer, StoreMode mode)
{
    if (mode != StoreMode::PrinterData || !SavesChangesOnly(mode)) {
        // Values of another store (or the defaults) become the printer's: all of them.
        CPreservation::SaveAll(printer, mode);
        if (mode != StoreMode::PrinterData)
            return;
        static_cast<void>(WritePrinterDataBlob(kSettingsSection, kBlobName, LayoutBlob()));
        static_cast<void>(m_portal->Commit(printer));
        return;
    }
    SetPrinter(printer);
    if (!HasChangedValues())
        return;
    bool portalChanged = false;
    for (const auto& [keyword, accessor] : m_accessors)
        portalChanged = portalChanged || (accessor->GetState() == ValueState::Changed &&
                                          CDevicePortal::IsPortalKeyword(Utf8ToWide(keyword)));
    // Our changes go over the blob as stored now; without one of this layout (a first save) the
    // blob written must be whole.
    std::vector<BYTE> stored(LayoutBlob().size());
    if (!stored.empty() && ReadPrinterDataBlob(kSettingsSection, kBlobName, stored))
        MergeChangedValues(stored);
    else
        LoadMissingValues();
    // The portal publishes every accounting value: it takes ours over what is published now.
    if (portalChanged)
        static_cast<void>(m_portal->LoadValues(printer));
    CPreservation::SaveAll(printer, mode);
    if (WritePrinterDataBlob(kSettingsSection, kBlobName, LayoutBlob()))
        MarkChangesSaved();
    if (portalChanged)
        static_cast<void>(m_portal->Commit(printer));
}

void CPreservation_PrinterData_PS::Load(HANDLE printer, StoreMode mode, int32_t storeKind)
{
    if (mode == StoreMode::PrinterData)
        static_cast<void>(m_portal->LoadValues(printer));
    CPreservation::Load(printer, mode, storeKind);
}

void CPreservation_PrinterData_PS::ResetValues()
{
    CPreservation::ResetValues();
    m_blobTried = false;
}

void CPreservation_PrinterData_PS::SetAllStates(ValueState state)
{
    // Under the PostScript core the accounting values are read through the portal, which holds
    // what was published last; values it does not hold (the passwords, which are not published)
    // keep what the stored blob gave them.
    std::string pdlKind;
    if (CFeatureOnDevmode* accessor = FindAccessor("PDLKind"); accessor != nullptr)
        accessor->GetDefaultText(pdlKind);
    if (pdlKind != "PS") {
        CPreservation::SetAllStates(state);
        return;
    }
    for (const auto& [keyword, accessor] : m_accessors) {
        std::u16string held;
        if (m_portal->GetValue(Utf8ToWide(keyword), held))
            accessor->MarkNotLoaded();
        else
            accessor->SetState(state);
    }
}

bool CPreservation_PrinterData_PS::SaveValue(StoreMode mode, const char* keyword,
                                             const std::string& text)
{
    if (mode != StoreMode::PrinterData || keyword == nullptr)
        return false;
    return m_portal->SetValue(Utf8ToWide(keyword), Utf8ToWide(text));
}

bool CPreservation_PrinterData_PS::LoadValue(StoreMode mode, const char* keyword, std::string& text)
{
    if ((mode != StoreMode::PrinterData && mode != StoreMode::Defaults) || keyword == nullptr)
        return false;
    std::u16string held;
    if (m_portal->GetValue(Utf8ToWide(keyword), held)) {
        text = WideToUtf8(held);
        return true;
    }
    if (mode == StoreMode::PrinterData)
        return ReadPrinterDataValue(kSettingsSection, keyword, text);
    return GetDefaultText(keyword, text);
}

} // namespace Qvpf
