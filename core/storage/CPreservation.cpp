// The storage class base: lifecycle, the attached blob, lazy loading and saving of values.
#include "core/storage/CPreservation.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/storage/internal/CStoredStrings.h"
#include "core/util/HexText.h"

namespace Qvpf {

// Keeps a storage class's settings as text-convertible values in an attached byte blob, one
// accessor per keyword, and fills each from a store when it is first read. CreateAccessors and
// AttachBlob come before any value access; GetValue then goes through GetSlotValue and
// LoadValueInto to the virtual LoadValue. Each accessor's ValueState steers the rest: Changed
// selects what MergeChangedValues keeps and what SaveAll writes back to a shared store. LoadValue
// and SaveValue return false here, so a derived class has to supply the stores. The XOR mask is
// its own inverse: 0x01 becomes 0xA4, and 0xA4 becomes 0x01 again.
void ApplyStoredBlobMask(std::span<BYTE> bytes)
{
    for (BYTE& byte : bytes)
        byte ^= kStoredBlobMask;
}

CPreservation::CPreservation() : m_storedKeys(std::make_shared<Internal::CStoredKeys>()) {}

CPreservation::~CPreservation() = default;

void CPreservation::ShareStoredKeys(std::shared_ptr<Internal::CStoredKeys> keys)
{
    // A null argument keeps the present object; the constructor made one, so there is still a
    // place for the enumerated keys.
    if (keys != nullptr)
        m_storedKeys = std::move(keys);
}

void CPreservation::SetPrinter(HANDLE printer)
{
    // Strings enumerated through the old handle must not answer reads for the new one. The same
    // handle keeps them, which is why SaveAll and Load also forget them explicitly.
    if (printer != m_printer)
        ForgetStoredStrings();
    m_printer = printer;
}

void CPreservation::CreateAccessors(std::span<const FeatureLayoutRecord> records)
{
    m_accessors.Add(m_description, records);
}

void CPreservation::WriteKeywordCache(HANDLE /*printer*/,
                                      std::span<const FeatureLayoutRecord> /*records*/)
{}

void CPreservation::SetStoreMode(StoreMode mode)
{
    if (mode == StoreMode::Keep)
        return;
    // A favorite is named by a context value that may have changed, so it always reloads.
    if (mode != m_storeMode || mode == StoreMode::Favorite)
        ResetValues();
    // Nothing is read here. GetSlotValue and LoadMissingValues later load from this mode whatever
    // is still marked not loaded.
    m_storeMode = mode;
}

// The attached blob and m_layoutSize stay as they are; accessor pointers obtained earlier are dead
// afterwards.
bool CPreservation::Clear()
{
    const bool hadDescription = m_description != nullptr;
    m_description = nullptr;
    m_accessors.clear();
    ClearCachedLayout();
    return hadDescription;
}

void CPreservation::ClearCachedLayout()
{
    m_cachedAccessors.clear();
}

uint32_t CPreservation::GetLayoutSize() const
{
    return m_layoutSize;
}

uint32_t CPreservation::GetCachedLayoutSize() const
{
    return m_cachedLayoutSize;
}

bool CPreservation::AttachBlob(SettingsBlob blob)
{
    // The check uses the layout size of this moment, so the layout should be built first: until
    // then m_layoutSize is 65536 and a smaller blob is refused. With a layout of 100 bytes, 99 are
    // refused and 100 or more accepted.
    if (blob.data() == nullptr || blob.size() < m_layoutSize)
        return false;
    m_blob = blob;
    return true;
}

HRESULT CPreservation::SetValue(SettingsBlob blob, const char* keyword, const std::string& text)
{
    CFeatureOnDevmode* accessor = FindAccessor(keyword);
    if (accessor == nullptr || FAILED(WriteAccessorText(blob, accessor, text.c_str())))
        return E_FAIL;
    // Set only once the text is in the blob; a refused text leaves the earlier state, and so does
    // not become a change to save.
    accessor->SetState(ValueState::Changed);
    return S_OK;
}

HRESULT CPreservation::GetValue(ConstSettingsBlob blob, const char* keyword, std::string& text)
{
    // Both ways of reading meet in the virtual GetSlotValue, so an override there covers reads by
    // keyword as well.
    return GetSlotValue(blob, m_accessors.SlotOf(keyword), keyword, text);
}

HRESULT CPreservation::GetSlotValue(ConstSettingsBlob blob, int32_t slot, const char* keyword,
                                    std::string& text)
{
    CFeatureOnDevmode* accessor = m_accessors.AtSlot(slot);
    // The lazy load below writes into the attached blob, not into this source. A caller passing a
    // separate blob therefore gets the text of its own bytes, whatever the store holds.
    const ConstSettingsBlob source = blob.empty() ? ConstSettingsBlob(m_blob) : blob;
    if (accessor == nullptr || source.empty())
        return E_FAIL;
    // A failed load leaves the value not loaded; the read then gives what the blob holds.
    if (!accessor->IsLoaded())
        static_cast<void>(LoadValueInto(m_storeMode, keyword, accessor));
    return accessor->GetTextInto(source, text) ? S_OK : E_FAIL;
}

void CPreservation::SaveAll(HANDLE printer, StoreMode mode)
{
    SetPrinter(printer);
    ForgetStoredStrings();
    // Settled once for the whole loop, from the mode the values were loaded in and the mode to
    // save to.
    const bool changesOnly = SavesChangesOnly(mode);
    for (const auto& [keyword, accessor] : m_accessors) {
        if (changesOnly && accessor->GetState() != ValueState::Changed)
            continue;
        std::string text;
        // Values not loaded yet come from m_storeMode, not from the mode being saved to; this is
        // how a save copies settings from one store to another. A value that cannot be read is
        // skipped and the rest are still saved.
        if (FAILED(GetValue({}, keyword, text)))
            continue;
        // Encrypted values leave the object only in their scrambled form. The scrambling is an
        // obfuscation with a fixed key, not protection.
        if (accessor->IsEncrypted())
            text = ScrambleToBase64(text);
        // A failed write leaves the value Changed, so the next save tries it again. A full save
        // into another store also leaves it Changed, because the store it was loaded from does not
        // have it yet.
        if (SaveValue(mode, keyword, text) && changesOnly)
            accessor->SetState(ValueState::Loaded);
    }
}

bool CPreservation::SavesChangesOnly(StoreMode mode) const
{
    // Equal modes are not enough: PerUser loaded and PerUser saved gives true, but Favorite to
    // Favorite gives false and writes every value, as does PrinterData to PerUser.
    return mode == m_storeMode && (mode == StoreMode::PrinterData || mode == StoreMode::PerUser ||
                                   mode == StoreMode::PrinterDataMirrored);
}

bool CPreservation::HasChangedValues() const
{
    for (const auto& entry : m_accessors) {
        if (entry.accessor->GetState() == ValueState::Changed)
            return true;
    }
    return false;
}

void CPreservation::LoadMissingValues()
{
    for (const auto& [keyword, accessor] : m_accessors) {
        if (!accessor->IsLoaded())
            static_cast<void>(LoadValueInto(m_storeMode, keyword, accessor.get()));
    }
}

void CPreservation::MergeChangedValues(std::span<const BYTE> stored)
{
    const SettingsBlob blob = LayoutBlob();
    // Accessor offsets index both buffers below, so the two must have the same layout size.
    if (blob.empty() || stored.size() != blob.size())
        return;
    // Merged in a copy, because the attached blob still holds the changed bytes that have to be
    // carried over.
    std::vector<BYTE> merged(stored.begin(), stored.end());
    std::vector<CFeatureOnDevmode*> changed;
    for (const auto& entry : m_accessors) {
        CFeatureOnDevmode* accessor = entry.accessor.get();
        if (accessor->GetState() != ValueState::Changed)
            continue;
        // Remembered here because SetAllStates below overwrites the very states that tell which
        // values changed.
        changed.push_back(accessor);
        const size_t begin = accessor->GetOffset();
        const size_t end = begin + accessor->GetByteSize();
        // An accessor at offset 8 with 4 bytes replaces bytes 8 to 11 of the stored copy; the
        // bytes around them stay as the store has them.
        std::copy(blob.begin() + begin, blob.begin() + end, merged.begin() + begin);
    }
    std::copy(merged.begin(), merged.end(), blob.begin());
    SetAllStates(ValueState::Loaded);
    for (CFeatureOnDevmode* accessor : changed)
        accessor->SetState(ValueState::Changed);
}

void CPreservation::MarkChangesSaved()
{
    for (const auto& entry : m_accessors) {
        // Other states stay, so a value not loaded yet is still read from the store later.
        if (entry.accessor->GetState() == ValueState::Changed)
            entry.accessor->SetState(ValueState::Loaded);
    }
}

void CPreservation::Load(HANDLE printer, StoreMode mode, int32_t storeKind)
{
    // Store kind 8 discards unsaved changes: everything is read again.
    if (storeKind == 8) {
        ResetValues();
        // ResetValues leaves the outcome alone. Without this, a default used earlier would keep
        // marking the values read again as LoadedDefault.
        m_loadOutcome = ValueState::NotLoaded;
    }
    // Values not loaded yet come from the store as it is at this load.
    ForgetStoredStrings();
    SetPrinter(printer);
    // With Keep, or the same mode other than Favorite, values already loaded keep their state and
    // are not read again.
    SetStoreMode(mode);
}

void CPreservation::SetStoreKind(int32_t storeKind)
{
    m_storeKind = storeKind;
}

int32_t CPreservation::GetStoreKind() const
{
    return m_storeKind;
}

ValueState CPreservation::GetValueState(const char* keyword) const
{
    const CFeatureOnDevmode* accessor = FindAccessor(keyword);
    return accessor == nullptr ? ValueState::NotLoaded : accessor->GetState();
}

LoadOutcome CPreservation::GetLoadOutcome() const
{
    return m_loadOutcome;
}

void CPreservation::ApplyMigratedValues() {}

HRESULT CPreservation::WriteAccessorText(SettingsBlob blob, CFeatureOnDevmode* accessor,
                                         const char* text)
{
    const SettingsBlob target = BlobOrAttached(blob);
    if (accessor == nullptr || text == nullptr || target.empty())
        return E_FAIL;
    return accessor->SetText(target, text) ? S_OK : E_FAIL;
}

void CPreservation::ResetValues()
{
    // Only the states are reset; the blob keeps its bytes until a later load overwrites them, and
    // the enumerated strings go so that this load sees the current store.
    ForgetStoredStrings();
    for (const auto& entry : m_accessors)
        entry.accessor->MarkNotLoaded();
}

void CPreservation::SetAllStates(ValueState state)
{
    for (const auto& entry : m_accessors)
        entry.accessor->SetState(state);
}

bool CPreservation::SaveValue(StoreMode /*mode*/, const char* /*keyword*/,
                              const std::string& /*text*/)
{
    return false;
}

bool CPreservation::LoadValue(StoreMode /*mode*/, const char* /*keyword*/, std::string& /*text*/)
{
    return false;
}

// The loading keyword is compared by address, not by characters. The same text at another address
// merely takes the lookup by keyword.
bool CPreservation::GetDefaultText(const char* keyword, std::string& text)
{
    // A value that is loading falls back to its own default, by the keyword it was given.
    CFeatureOnDevmode* accessor = keyword != nullptr && keyword == m_loadingKeyword
                                      ? m_loadingAccessor
                                      : FindAccessor(keyword);
    if (accessor == nullptr)
        return false;
    accessor->GetDefaultText(text);
    m_loadOutcome = ValueState::LoadedDefault;
    // Tells LoadValueInto that the text is plain and must not be unscrambled.
    m_defaultUsed = true;
    return true;
}

bool CPreservation::LoadValueInto(StoreMode mode, const char* keyword, CFeatureOnDevmode* accessor)
{
    std::string text;
    // Cleared for each load, or a default used for the previous value would keep a stored
    // encrypted text scrambled.
    m_defaultUsed = false;
    if (accessor == nullptr)
        return false;
    // Values loading one after the other share one read of each key; a direct query reads the
    // store as it is.
    const bool wasLoading = std::exchange(m_loadingValues, true);
    const char* const outerKeyword = std::exchange(m_loadingKeyword, keyword);
    CFeatureOnDevmode* const outerAccessor = std::exchange(m_loadingAccessor, accessor);
    const bool loaded = LoadValue(mode, keyword, text);
    // Restored before the result is tested, so a failed load leaves no pointer to the caller's
    // keyword behind, and a load nested in another gives the outer one its values back.
    m_loadingValues = wasLoading;
    m_loadingKeyword = outerKeyword;
    m_loadingAccessor = outerAccessor;
    if (!loaded)
        return false;
    // Once a default was used the outcome stays "default" until the next reset.
    if (m_loadOutcome != ValueState::LoadedDefault)
        m_loadOutcome = ValueState::Loaded;
    // Stored texts of encrypted features are scrambled; the description's defaults are plain.
    if (accessor->IsEncrypted() && !m_defaultUsed)
        text = Base64ToUnscramble(text);
    if (FAILED(WriteAccessorText({}, accessor, text.c_str())))
        return false;
    // This is the outcome of the whole object: after one default, values that came from the store
    // are marked LoadedDefault too.
    accessor->SetState(m_loadOutcome);
    return true;
}

void CPreservation::ApplyValues(MigratedValues& values)
{
    for (const auto& [keyword, accessor] : m_accessors) {
        std::string text;
        const auto found = values.find(keyword);
        if (found == values.end())
            accessor->GetDefaultText(text);
        else if (accessor->IsEncrypted()) // carried over in the stored (scrambled) form
            text = Base64ToUnscramble(found->second);
        else
            text = found->second;
        // Value states are not touched here, and a refused text does not stop the remaining
        // values.
        static_cast<void>(WriteAccessorText({}, accessor.get(), text.c_str()));
    }
    values.clear();
}

bool CPreservation::DeleteLegacyValues(HANDLE /*printer*/, const char* /*classKeyword*/,
                                       const char* /*featureType*/, const char* /*featureProperty*/,
                                       int32_t /*copy*/)
{
    return false;
}

void CPreservation::SetContextValue(const std::u16string& name, const std::u16string& text)
{
    for (auto& [held, value] : m_contextValues) {
        if (held == name) {
            value = text;
            return;
        }
    }
    // Values are only ever added or replaced, so a place once found stays.
    constexpr std::u16string_view kNames[] = {u"SettingName", u"DocPropFileName",
                                              u"PrinterPreference"};
    // This checks only the number of names; their order must also follow EContextValue, whose
    // values are used as indexes into m_contextIndex.
    static_assert(std::size(kNames) == std::tuple_size_v<decltype(m_contextIndex)>);
    for (size_t i = 0; i < std::size(kNames); ++i) {
        // The size before the append is the new entry's position: if PrinterPreference is handed
        // over first, m_contextIndex[2] becomes 0.
        if (name == kNames[i])
            m_contextIndex[i] = static_cast<int32_t>(m_contextValues.size());
    }
    m_contextValues.emplace_back(name, text);
}

bool CPreservation::GetContextValue(std::u16string_view name, std::u16string& text) const
{
    const std::u16string* value = FindContextValue(name);
    if (value == nullptr)
        return false;
    text = *value;
    return true;
}

const std::u16string* CPreservation::FindContextValue(std::u16string_view name) const
{
    for (const auto& [held, value] : m_contextValues) {
        // The pointer refers to the list's own element; adding another name later may move the
        // elements and invalidate it.
        if (held == name)
            return &value;
    }
    return nullptr;
}

const std::u16string* CPreservation::FindContextValue(EContextValue name) const
{
    const int32_t at = m_contextIndex[static_cast<size_t>(name)];
    return at < 0 ? nullptr : &m_contextValues[static_cast<size_t>(at)].second;
}

CFeatureOnDevmode* CPreservation::FindAccessor(const char* keyword) const
{
    return m_accessors.Find(keyword);
}

SettingsBlob CPreservation::BlobOrAttached(SettingsBlob blob) const
{
    return blob.empty() ? m_blob : blob;
}

SettingsBlob CPreservation::LayoutBlob() const
{
    // Checked again although AttachBlob did, since the layout size may have changed after the blob
    // was attached.
    if (m_blob.data() == nullptr || m_blob.size() < m_layoutSize)
        return {};
    return m_blob.first(m_layoutSize);
}

std::unique_ptr<CFeatureOnDevmode>
CPreservation::MakeAccessor(const CDeviceDescription_PlugIn* description,
                            const FeatureLayoutRecord& record)
{
    return MakeSettingAccessor(description, record);
}

} // namespace Qvpf
