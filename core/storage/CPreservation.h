// The storage class base: lays out one storage class's features in a settings blob, keeps an
// accessor per feature, loads values lazily from a store and saves them back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/description/DxdNodeRef.h"
#include "core/storage/CFeatureOnDevmode.h"
#include "core/storage/CSettingAccessors.h"
#include "core/storage/FeatureLayoutRecord.h"
#include "core/storage/StorageTypes.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
struct CFeatureClassRow;

namespace Internal {
struct CStoredKeys;
class CStoredValues;
} // namespace Internal

// Every byte of a blob stored as a binary value is XORed with this, in both plug-ins and in
// every store. It hides nothing; it only keeps the bytes from reading as plain settings.
inline constexpr BYTE kStoredBlobMask = 0xA5;

// XORs every byte with kStoredBlobMask (masking and unmasking are the same step).
void ApplyStoredBlobMask(std::span<BYTE> bytes);

// Values carried over from a previous layout: feature keyword -> value text (UTF-8), the text of
// an encrypted feature in its ScrambleToBase64 form.
using MigratedValues = std::map<std::string, std::string>;

// Values the settings container hands to a storage object ("SettingName", "DocPropFileName",
// "PrinterPreference"): a few, asked for by every value a load reads, so a short list.
using ContextValues = std::vector<std::pair<std::u16string, std::u16string>>;

// The context values the container hands over, by the names it gives them.
enum class EContextValue
{
    SettingName,       // u"SettingName"
    DocPropFileName,   // u"DocPropFileName"
    PrinterPreference, // u"PrinterPreference"
};

// How the last load got its values: 0 a default was used, 1 from the store, 3 not loaded yet.
using LoadOutcome = ValueState;

// A storage object. The class keyword, feature type and feature property select its features
// (a null type or property means none is given). Keywords are feature keywords (UTF-8, byte-wise);
// texts are UTF-8; sections name a sub key of the store (printer data, per-user key) or an INI
// section. A blob argument that is empty stands for the attached blob. The printer handle, the
// description and the attached blob are not owned.
class CPreservation
{
public:
    CPreservation();
    CPreservation(const CPreservation&) = delete;
    CPreservation& operator=(const CPreservation&) = delete;
    virtual ~CPreservation();

    virtual void SetPrinter(HANDLE printer);
    // The layout from the cache in printer data when it belongs to the description, else from the
    // description (and then written to the cache when writeCache). False only when the
    // description's features cannot be listed. A layout the record fields cannot hold (an offset
    // past 65535, a count past 65535, a `*DefaultOption:` or `*DMOrder:` past the 255th child,
    // an OEMDM_MUST blob no DEVMODE can carry) raises std::invalid_argument naming the feature.
    virtual bool Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer,
                            const char* classKeyword, const char* featureType,
                            const char* featureProperty, bool writeCache);
    // One accessor per record, keyed by the feature keyword of the record's node; the first
    // record of a keyword wins.
    virtual void CreateAccessors(std::span<const FeatureLayoutRecord> records);
    // Nothing here; printer-data classes write their keyword list.
    virtual void WriteKeywordCache(HANDLE printer, std::span<const FeatureLayoutRecord> records);
    // The accessors of a previous layout from its stored cache value (current or older format)
    // and the matching keyword list (ScrambleToBase64 forms). False when either is empty, the
    // counts disagree or the value is malformed.
    virtual bool BuildCachedLayout(const CDeviceDescription_PlugIn* description,
                                   const std::vector<std::u16string>& keywords,
                                   std::span<const BYTE> cacheValue);
    // The class's top-level `*Feature:` entries in description order.
    virtual bool CollectFeatureNodes(const CDeviceDescription_PlugIn* description,
                                     const char* classKeyword, const char* featureType,
                                     const char* featureProperty, std::vector<DxdNodeRef>& nodes);
    // The attributes of every `*Feature:` entry that decide its class, kept for the process's
    // recent descriptions; null when the entries cannot be found.
    std::shared_ptr<const std::vector<CFeatureClassRow>>
    ClassRowsOf(const CDeviceDescription_PlugIn* description);
    // A record of the feature (offset still 0); false when the feature is left out.
    virtual bool ReadFeatureLayout(const DxdNodeRef& feature, FeatureLayoutRecord& record);
    // False for a data type outside the table.
    virtual bool ReadDataType(const DxdNodeRef& feature, FeatureLayoutRecord& record);
    virtual bool ReadPickOne(const DxdNodeRef& feature, FeatureLayoutRecord& record);
    virtual bool ReadEncrypt(const DxdNodeRef& feature, FeatureLayoutRecord& record);
    // False when the feature has neither `*DefaultOption:` nor `*Option:`.
    virtual bool ReadDefaultOption(const DxdNodeRef& feature, FeatureLayoutRecord& record);
    virtual bool ReadDmOrder(const DxdNodeRef& feature, FeatureLayoutRecord& record);
    // The older and the current layout-cache value name of a storage class; null for a
    // combination that has none.
    virtual const WCHAR* GetCacheValueName(const char* classKeyword, const char* featureType,
                                           const char* featureProperty) const;
    virtual const WCHAR* GetCacheValueNameEx(const char* classKeyword, const char* featureType,
                                             const char* featureProperty) const;
    // The records of the class's features in layout order with their offsets; the layout size
    // grows by their bytes. Raises as Initialize does for a layout the records cannot hold.
    virtual bool BuildLayout(const CDeviceDescription_PlugIn* description, const char* classKeyword,
                             const char* featureType, const char* featureProperty,
                             std::vector<FeatureLayoutRecord>& records);
    // The class whose steps lay this object out; objects of one such class share the layouts
    // made from a description. Its own class here; a class that changes none of the layout steps
    // gives the class it derives them from.
    [[nodiscard]] virtual std::type_index LayoutClass() const;
    // Keep: nothing. Otherwise a new mode, or Favorite again, marks every value not loaded.
    virtual void SetStoreMode(StoreMode mode);
    // Forgets the description (true when there was one) and deletes all accessors.
    virtual bool Clear();
    virtual void ClearCachedLayout();
    // Bytes a blob needs for the current layout / the previous layout.
    virtual uint32_t GetLayoutSize() const;
    virtual uint32_t GetCachedLayoutSize() const;
    // Refused (previous blob kept) for no memory or one smaller than the layout.
    virtual bool AttachBlob(SettingsBlob blob);
    // E_FAIL for an unknown keyword, no blob, or text the accessor refuses; the value's state
    // becomes Changed.
    virtual HRESULT SetValue(SettingsBlob blob, const char* keyword, const std::string& text);
    // Loads the value into the attached blob first when it is not loaded, then reads it from the
    // blob. E_FAIL for a null or unknown keyword, no blob, or a value the accessor cannot read.
    HRESULT GetValue(ConstSettingsBlob blob, const char* keyword, std::string& text);
    // The same for a caller that found the keyword at the slot of SettingTable() already; an
    // unknown slot fails as an unknown keyword.
    virtual HRESULT GetSlotValue(ConstSettingsBlob blob, int32_t slot, const char* keyword,
                                 std::string& text);
    // Loads what is not loaded yet, then stores every value in the mode. Into the shared store
    // the values were loaded from (SavesChangesOnly) only the changed values go, and they count
    // as loaded afterwards: another container's change of another value is kept.
    virtual void SaveAll(HANDLE printer, StoreMode mode);
    // Store kind 8 resets every value first; values then load one by one on their first read.
    virtual void Load(HANDLE printer, StoreMode mode, int32_t storeKind);
    virtual void SetStoreKind(int32_t storeKind);
    virtual int32_t GetStoreKind() const;
    // NotLoaded for an unknown keyword.
    virtual ValueState GetValueState(const char* keyword) const;
    virtual LoadOutcome GetLoadOutcome() const;
    // Nothing here; printer-data classes apply carried-over values.
    virtual void ApplyMigratedValues();
    // "DWORD" and 1 unless `*DataType:` says otherwise.
    virtual bool ReadDataTypeText(const DxdNodeRef& feature, std::string& typeName,
                                  uint32_t& count);
    // The value of the feature's first child with the keyword, through the process-wide
    // attribute cache; null when there is none. Owned by the description.
    virtual const char* GetAttributeCached(const DxdNodeRef& feature, const char* keyword);
    // E_FAIL for no accessor, no text, no blob or text the accessor refuses.
    virtual HRESULT WriteAccessorText(SettingsBlob blob, CFeatureOnDevmode* accessor,
                                      const char* text);
    virtual void ResetValues();
    virtual void SetAllStates(ValueState state);
    // One value to or from the store of the mode; false here.
    virtual bool SaveValue(StoreMode mode, const char* keyword, const std::string& text);
    virtual bool LoadValue(StoreMode mode, const char* keyword, std::string& text);
    // The record of a feature of the current description that takes its place in the blob
    // (count, offset, element size, type byte) from a previous layout's record.
    virtual bool ReadCachedRecord(const DxdNodeRef& feature, const FeatureLayoutRecord& source,
                                  FeatureLayoutRecord& record, bool olderFormat);
    // The document-property INI file (context value "DocPropFileName"), else ReadUserValue.
    virtual bool ReadIniValue(const std::u16string& section, const char* keyword,
                              std::string& text);
    // The per-user value, else ReadPrinterDataValue.
    virtual bool ReadUserValue(const std::u16string& section, const char* keyword,
                               std::string& text);
    // The per-user value, else GetDefaultText.
    virtual bool ReadUserValueOrDefault(const std::u16string& section, const char* keyword,
                                        std::string& text);
    // The printer-data string value, else GetDefaultText.
    virtual bool ReadPrinterDataValue(const std::u16string& section, const char* keyword,
                                      std::string& text);
    // The accessor's default text; the load outcome becomes LoadedDefault. False for an unknown
    // keyword.
    virtual bool GetDefaultText(const char* keyword, std::string& text);
    virtual bool WriteIniValue(const std::u16string& section, const char* keyword,
                               const std::string& text);
    virtual bool WriteUserValue(const std::u16string& section, const char* keyword,
                                const std::string& text);
    // A binary printer-data value in the section, masked; false for no bytes.
    virtual bool WritePrinterDataBlob(const std::u16string& section, const std::u16string& name,
                                      std::span<const BYTE> data);
    // Unmasks the stored value into the buffer only when its size equals the buffer's exactly;
    // otherwise false and the buffer untouched.
    virtual bool ReadPrinterDataBlob(const std::u16string& section, const std::u16string& name,
                                     std::span<BYTE> buffer);
    virtual bool WritePrinterDataValue(const std::u16string& section, const char* keyword,
                                       const std::string& text);
    // Nothing here; the DEVMODE class sorts.
    virtual void SortLayout(std::vector<FeatureLayoutRecord>& records);
    // Gives each record the running size as its offset and adds its bytes.
    virtual void ComputeOffsets(uint32_t& runningSize, std::vector<FeatureLayoutRecord>& records);
    // One value from the store of the mode into the attached blob; false (blob unchanged) when
    // the store has none. The accessor is the keyword's.
    virtual bool LoadValueInto(StoreMode mode, const char* keyword, CFeatureOnDevmode* accessor);
    // Writes the given values (or defaults) of every accessor into the attached blob; empties
    // the map.
    virtual void ApplyValues(MigratedValues& values);
    // False here; printer-data classes delete values of the older generation (copy 0 printer
    // data, 1 the per-user copy).
    virtual bool DeleteLegacyValues(HANDLE printer, const char* classKeyword,
                                    const char* featureType, const char* featureProperty,
                                    int32_t copy);

    // Whether "FeatureDataCache_ID" is the description's stamp, as the settings container read
    // it once for all its storage objects; nothing (the default) reads it at each question.
    void SetLayoutIdCurrent(std::optional<bool> current) { m_layoutIdCurrent = current; }
    // The values of printer data's own key as the settings container read them once for the
    // layout caches of all its storage objects; null (the default) reads each cache by itself.
    // Initialize forgets them (for all) once it may write printer data.
    void SetLayoutCaches(std::optional<Internal::CStoredValues>* caches)
    {
        m_layoutCaches = caches;
    }

    // The unchanging table of the current layout's settings; null while there are none.
    [[nodiscard]] const std::shared_ptr<const CSettingTable>& SettingTable() const
    {
        return m_accessors.Table();
    }

    // Values load from the keys the others' loads read too, and a load, reset, new handle or
    // write of any of them reads them again.
    void ShareStoredKeys(std::shared_ptr<Internal::CStoredKeys> keys);

    void SetContextValue(const std::u16string& name, const std::u16string& text);
    [[nodiscard]] bool GetContextValue(std::u16string_view name, std::u16string& text) const;
    // The context value in place; null when none of that name was handed over.
    [[nodiscard]] const std::u16string* FindContextValue(std::u16string_view name) const;
    // The same for a name the container gives, without comparing names: loads ask for them once
    // per value.
    [[nodiscard]] const std::u16string* FindContextValue(EContextValue name) const;

protected:
    // The previous layout's accessors, found by keyword without making a string of it.
    using AccessorMap = std::map<std::string, std::unique_ptr<CFeatureOnDevmode>, std::less<>>;

    // The start of every Initialize: the description is taken only while none is held (the
    // layout then grows from 0); the printer always.
    void AdoptDescription(const CDeviceDescription_PlugIn* description, HANDLE printer);
    // True when a description is held and the layout caches in printer data were written for
    // another one ("FeatureDataCache_ID" is not its stamp).
    [[nodiscard]] bool IsLayoutCacheStale() const;
    // The keyword list of the records as printer-data classes store it: the feature keyword of
    // each record's node in ScrambleToBase64 form, in record order ("" for a node without one).
    // Empty without a description.
    [[nodiscard]] std::vector<std::u16string>
    ScrambledKeywordList(std::span<const FeatureLayoutRecord> records) const;
    // True when a stored blob of `storedSize` bytes is exactly the previous layout's size. A
    // damaged cache value may claim any size, so the stored size is checked before that size is
    // trusted for anything.
    [[nodiscard]] bool FitsCachedLayout(size_t storedSize) const;
    // Replaces `values` by those the previous layout reads from the stored blob, encrypted ones
    // in their ScrambleToBase64 form (ApplyValues decodes them again).
    void CollectCachedValues(ConstSettingsBlob buffer, MigratedValues& values) const;

    // True when a save in the mode writes only the changed values: the store is shared with
    // other containers (printer data, the user's key, both) and is the one the values were
    // loaded from. Into another store (a favorite, the document-property file, printer data
    // after the defaults were loaded) every value goes.
    [[nodiscard]] bool SavesChangesOnly(StoreMode mode) const;
    [[nodiscard]] bool HasChangedValues() const;
    // Loads every value not loaded yet, from the current mode.
    void LoadMissingValues();
    // `stored` is the blob as its store holds it now (the layout size): it becomes the attached
    // blob's content with this object's changed values kept over it; the other values count as
    // loaded (SetAllStates) and the changed ones stay changed. Nothing for another size.
    void MergeChangedValues(std::span<const BYTE> stored);
    // Changed values count as loaded: they are stored now.
    void MarkChangesSaved();

    // The string value as GetPrinterDataString reads it from the printer-data sub key. While
    // values load (LoadValueInto) it is answered from one enumeration of that key: a storage
    // object loads dozens of values of one key, most of them not stored at all. Other reads, and
    // a key that cannot be enumerated, read the value itself.
    [[nodiscard]] bool ReadPrinterDataString(const std::u16string& section,
                                             std::u16string_view name, std::u16string& value);
    // The same for the string value in the sub key of the printer's per-user key, as
    // ReadPerPrinterUserString reads it.
    [[nodiscard]] bool ReadUserString(const std::u16string& section, std::u16string_view name,
                                      std::u16string& value);
    // The next load enumerates again, and so sees the store as it is then (another program's
    // change too): at every Load, reset of the values, new printer handle and write.
    void ForgetStoredStrings();

    // The accessor of the current layout; null for an unknown or null keyword.
    CFeatureOnDevmode* FindAccessor(const char* keyword) const;
    // The blob an operation works on: the given one, or the attached one for an empty span.
    SettingsBlob BlobOrAttached(SettingsBlob blob) const;
    // The attached blob cut to the layout size, as it is stored; empty when no blob that large is
    // attached.
    [[nodiscard]] SettingsBlob LayoutBlob() const;
    // The accessor class the record asks for (pick-one bit), over the description.
    static std::unique_ptr<CFeatureOnDevmode>
    MakeAccessor(const CDeviceDescription_PlugIn* description, const FeatureLayoutRecord& record);

    StoreMode m_storeMode = StoreMode::None;
    CSettingAccessors m_accessors;
    AccessorMap m_cachedAccessors; // the previous layout, while values are carried over
    HANDLE m_printer = nullptr;
    const CDeviceDescription_PlugIn* m_description = nullptr;
    LoadOutcome m_loadOutcome = ValueState::NotLoaded;
    SettingsBlob m_blob;
    uint32_t m_cachedLayoutSize = 65536;
    uint32_t m_layoutSize = 65536;
    ContextValues m_contextValues;
    // Where each EContextValue is in m_contextValues; -1 while it was not handed over.
    std::array<int32_t, 3> m_contextIndex{-1, -1, -1};
    int32_t m_storeKind = 10;
    bool m_defaultUsed = false; // the last LoadValue fell back to the description's default
    std::optional<bool> m_layoutIdCurrent;
    std::optional<Internal::CStoredValues>* m_layoutCaches = nullptr;
    bool m_loadingValues = false; // inside LoadValueInto
    // The keyword and accessor LoadValueInto was given, while it runs.
    const char* m_loadingKeyword = nullptr;
    CFeatureOnDevmode* m_loadingAccessor = nullptr;
    // The enumerated keys; the storage object's own unless the container shares them.
    std::shared_ptr<Internal::CStoredKeys> m_storedKeys;
};

} // namespace Qvpf
