// The storage class of the device's installed options and of the settings for talking to it:
// one masked blob in printer data, mirrored into the printer's per-user key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/storage/CPreservation.h"

namespace Qvpf {

// Serves the class `EXTERNAL_PRINTERDATA` with the feature property `DEVICE_OPTIONS` or
// `DEVICE_COMMUNICATION`, chosen at construction; every stored value name follows that choice.
//
// Values are printer-wide and kept as one blob of exactly the layout size in the sub key
// "DriverSettings\DeviceOptions" (or "...\DeviceCommunication") of printer data. In store mode 6
// each save also writes a per-user copy of the blob to the same sub key of the printer's per-user
// key; that copy is all that is written when printer data may not be written. Both copies carry
// an "UpdateTime" (SYSTEMTIME, UTC), and the per-user copy is used only while its time equals the
// printer data's (or printer data has none). REG_SZ values of single keywords serve as fallbacks.
//
// Store modes: 0 printer data, 6 printer data with the per-user copy, 8 defaults; the others load
// and store nothing. A copy argument is 0 for printer data, 1 for the per-user copy.
class CPreservation_UserDriverSettings : public CPreservation
{
public:
    // True: `DEVICE_OPTIONS`; false: `DEVICE_COMMUNICATION`.
    explicit CPreservation_UserDriverSettings(bool deviceOptions);

    // Carries the values of both copies over when the description changed, deletes the older
    // generation (in printer data only when the printer opens with full access), then the base.
    bool Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer,
                    const char* classKeyword, const char* featureType, const char* featureProperty,
                    bool writeCache) override;
    // The keyword list (ScrambleToBase64 forms, in record order) directly under
    // "PrinterDriverData".
    void WriteKeywordCache(HANDLE printer, std::span<const FeatureLayoutRecord> records) override;
    // Both read the stored blob first while it is not read yet.
    HRESULT SetValue(SettingsBlob blob, const char* keyword, const std::string& text) override;
    HRESULT GetSlotValue(ConstSettingsBlob blob, int32_t slot, const char* keyword,
                         std::string& text) override;
    // Loads every value, then writes the blob and "UpdateTime" by the mode. Saving into the
    // store the values were loaded from writes only when a value changed, and then the changed
    // values over the blob as stored now.
    void SaveAll(HANDLE printer, StoreMode mode) override;
    // The base, then decides from both "UpdateTime" values whether the per-user copy is current.
    void Load(HANDLE printer, StoreMode mode, int32_t storeKind) override;
    // Writes the carried-over values of each copy into the attached blob and stores it there.
    void ApplyMigratedValues() override;
    void ResetValues() override;
    // True, storing nothing: values are stored as the blob.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Mode 0: the REG_SZ value in the sub key, else in "DriverSettings" (tray keywords of some
    // model families under the device's tray number), else the default. Mode 6: the per-user
    // REG_SZ value when the per-user copy is current or mode 0 has nothing, else mode 0. Mode 8:
    // the default. Others: false.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;
    // Copy 0: the older blob in the printer-data sub key and the older cache value and keyword
    // list directly under "PrinterDriverData", with `printer`, which needs full access. Copy 1:
    // the older generation and "FeatureDataCache_ID" in the per-user sub key. True when every
    // value was deleted.
    bool DeleteLegacyValues(HANDLE printer, const char* classKeyword, const char* featureType,
                            const char* featureProperty, int32_t copy) override;

    // Reads the previous layout and blob of the copy (current generation, else the older one)
    // and keeps its values for ApplyMigratedValues. False when nothing could be carried over.
    virtual bool MigrateStoredValues(const CDeviceDescription_PlugIn* description, HANDLE printer,
                                     const char* classKeyword, const char* featureType,
                                     const char* featureProperty, int32_t copy);
    // The keyword list and the whole cache value of the copy (no identifier test); false when the
    // list is not there. The cache value is left empty when it is missing.
    virtual bool ReadCacheAndKeywords(HANDLE printer, const std::u16string& cacheName,
                                      const std::u16string& listName, int32_t copy,
                                      std::vector<std::u16string>& keywords,
                                      std::vector<BYTE>& cacheValue);
    // Unmasks the copy's blob value in the sub key into the buffer only when its size equals the
    // buffer's exactly; otherwise false and the buffer untouched.
    virtual bool ReadStoredBlob(HANDLE printer, const std::u16string& name, int32_t copy,
                                std::span<BYTE> buffer);
    // Copy 0: the blob value in the printer-data sub key. Copy 1: the three values and
    // "FeatureDataCache_ID" in the per-user sub key. True when every value was deleted.
    virtual bool DeleteStoredValues(HANDLE printer, const std::u16string& blobName,
                                    const std::u16string& listName, const std::u16string& cacheName,
                                    int32_t copy);
    // Replaces the copy's carried-over values by those the previous layout reads from the
    // buffer (encrypted ones in their ScrambleToBase64 form).
    virtual void CollectOldValues(int32_t copy, ConstSettingsBlob buffer);
    // True when the per-user "FeatureDataCache_ID" exists and is not the stamp.
    virtual bool IsUserCacheStale(HANDLE printer, uint32_t stamp);

    // The tray keyword with its tray number mapped through the device's tray numbering for the
    // current "TrayComposition"; the keyword itself when it holds no digit.
    [[nodiscard]] std::string RemapTrayKeyword(const std::string& keyword);

private:
    // The value names of one class, chosen by the device-options flag.
    struct CValueNames
    {
        const char16_t* blob;
        const char16_t* keywordList;
        const char16_t* cache;
        const char16_t* olderBlob;
        const char16_t* olderKeywordList;
        const char16_t* olderCache;
    };

    [[nodiscard]] const CValueNames& Names() const;
    [[nodiscard]] bool MayWritePrinterData() const;
    // The copy's blob value in the sub key, unmasked; false when it is missing or empty.
    [[nodiscard]] bool ReadUnmaskedBlob(HANDLE printer, const std::u16string& name, int32_t copy,
                                        std::vector<BYTE>& bytes);
    // The stored blob of the current mode into the attached blob, once per reset.
    void ReadBlobOnce();
    // The blob a load in the current mode reads (mode 6: the per-user copy while it is current,
    // else the printer data's), exactly the target's size; false when there is none.
    [[nodiscard]] bool ReadCurrentBlob(std::span<BYTE> target);
    // Whether the per-user copy belongs to the printer-data copy, from both "UpdateTime" values.
    [[nodiscard]] bool IsUserCopyCurrent() const;
    // The printer-data fallback chain of mode 0.
    bool LoadPrinterDataValue(const char* keyword, std::string& text);
    // The blob as the mode stores it (0 printer data, 1 the per-user copy alone, 6 both); true
    // when the copy the mode stands for was written (printer data for 0 and 6).
    bool WriteBlob(StoreMode mode);
    // The per-user blob, with copies of the printer data's layout identifier, keyword list and
    // cache value unless the per-user identifier is current already.
    void WriteUserCopy();
    void WriteUpdateTime(StoreMode mode);
    [[nodiscard]] uint32_t Stamp() const;
    // Whether the description's model family keeps tray settings under the device's numbering;
    // asked by every tray value a load reads, so kept per description (by its serial).
    [[nodiscard]] bool HasStorageModelFamily();

    const bool m_deviceOptions;
    bool m_userCopyCurrent = false;
    bool m_printerDataWritable = true;
    const std::u16string m_subKey;
    bool m_blobTried = false; // the stored blob was looked for since the last reset
    MigratedValues m_migratedPrinterData;
    MigratedValues m_migratedUser;
    std::optional<std::pair<uint64_t, bool>> m_storageFamily; // description serial, answer
};

} // namespace Qvpf
