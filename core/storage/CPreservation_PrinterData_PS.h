// The storage class of the printer-wide settings (`PRINTERDATA`): one masked blob in printer
// data, carried over to a new layout when the device description changes, with the accounting
// settings routed through the accounting portal.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/storage/CDevicePortal.h"
#include "core/storage/CPreservation.h"

namespace Qvpf {

// Printer data of the class ("PrinterDriverData" is the printer's data key):
// - "DriverSettings\PackageData_DriverSettings_Ex": the blob of the current layout, masked,
//   exactly the layout size; with the layout cache "FeatureDataCache_PrinterData_Ex" and the
//   keyword list "DriverSettingsFeatureKeywordCache_Ex" (REG_MULTI_SZ, the feature keywords in
//   ScrambleToBase64 form, one per cache record) directly under "PrinterDriverData";
// - "DriverSettings\<keyword>": a single value as REG_SZ, read as a fallback, never written;
// - the older generation "DriverSettings\PackageData_DriverSettings",
//   "FeatureDataCache_PrinterData" and "DriverSettingsFeatureKeywordCache": read when values are
//   carried over, then deleted.
class CPreservation_PrinterData_PS : public CPreservation
{
public:
    CPreservation_PrinterData_PS();
    ~CPreservation_PrinterData_PS() override;

    // When the layout caches belong to another description, first collects the values stored
    // under the previous layout (kept until ApplyMigratedValues) and deletes the older
    // generation through a handle with full access (kept when the printer does not open so);
    // then the base Initialize.
    bool Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer,
                    const char* classKeyword, const char* featureType, const char* featureProperty,
                    bool writeCache) override;
    // Writes "DriverSettingsFeatureKeywordCache_Ex" for the records.
    void WriteKeywordCache(HANDLE printer, std::span<const FeatureLayoutRecord> records) override;
    // Both read the stored blob first (printer data only, once until the next reset).
    HRESULT SetValue(SettingsBlob blob, const char* keyword, const std::string& text) override;
    HRESULT GetSlotValue(ConstSettingsBlob blob, int32_t slot, const char* keyword,
                         std::string& text) override;
    // The base SaveAll (which hands only the portal's keywords over one by one); then, for
    // printer data, the blob and the portal's commit. Saving into printer data after loading
    // from it writes only when a value changed: the changed values over the blob and the
    // portal's values as stored now, and commits the portal only for a changed portal keyword.
    void SaveAll(HANDLE printer, StoreMode mode) override;
    // For printer data the portal loads its values first; then the base Load.
    void Load(HANDLE printer, StoreMode mode, int32_t storeKind) override;
    // With carried-over values: writes them (defaults for new features) into the attached blob,
    // stores the blob and forgets them.
    void ApplyMigratedValues() override;
    // The base, and the stored blob is to be read again.
    void ResetValues() override;
    // Under a PostScript model ("PDLKind" defaults to "PS") the values the portal holds are
    // marked not loaded, so that they are read through it; every other value gets the state.
    void SetAllStates(ValueState state) override;
    // Printer data: hands the value to the portal; true only for a portal keyword. False in
    // every other mode.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Printer data: the portal's value, else "DriverSettings\<keyword>", else the default.
    // Defaults: the portal's value, else the default. False in every other mode.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;
    // Deletes the older generation's three values; true when all three were deleted.
    bool DeleteLegacyValues(HANDLE printer, const char* classKeyword, const char* featureType,
                            const char* featureProperty, int32_t copy) override;
    // Collects the values of the stored blob under its own layout (the keyword list and layout
    // cache of the current generation, else of the older one). False, nothing collected, when
    // they are missing, disagree, or the blob has another size than their layout.
    virtual bool MigrateStoredValues(const CDeviceDescription_PlugIn* description, HANDLE printer,
                                     const char* classKeyword, const char* featureType,
                                     const char* featureProperty);

private:
    // Reads "PackageData_DriverSettings_Ex" into the attached blob once, in printer data only.
    void LoadStoredBlob();
    // Deletes the older generation through a new handle of the printer with full access.
    void DeleteLegacyValuesWithFullAccess(const char* classKeyword, const char* featureType,
                                          const char* featureProperty);

    std::unique_ptr<CDevicePortal> m_portal;
    bool m_blobTried = false;        // the stored blob was looked for since the last reset
    MigratedValues m_migratedValues; // between Initialize and ApplyMigratedValues only
};

} // namespace Qvpf
