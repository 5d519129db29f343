// The storage class of settings kept outside the DEVMODE ("NonDev"): printer data, the per-user
// key, a named favorite or the document-property INI file.
#pragma once

#include <map>
#include <string>

#include "core/storage/CPreservation.h"

namespace Qvpf {

// Serves the class `OEMDM`. Each value is stored by itself under its keyword in section
// "NonDev" (favorites: their own sub key). Per-user values count only while the context value
// "PrinterPreference" is "True"; otherwise printer data answers. The special-pages setting
// "SpecialPagesSummary" is hexadecimal text everywhere except in printer data, which holds its
// bytes as REG_BINARY "SpecialPagesSummary_Ex".
class CPreservation_NonDev : public CPreservation
{
public:
    // Carries an older REG_SZ "SpecialPagesSummary" over to "SpecialPagesSummary_Ex" when the
    // description has changed since the layout caches were written, then the base Initialize.
    bool Initialize(const CDeviceDescription_PlugIn* description, HANDLE printer,
                    const char* classKeyword, const char* featureType, const char* featureProperty,
                    bool writeCache) override;
    // Forgets the per-user values read so far; store kind 6 also resets every value.
    void Load(HANDLE printer, StoreMode mode, int32_t storeKind) override;
    // Modes 0, 1, 2 (needs "SettingName") and 4; false for the others.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Modes 0, 1, 2 (needs "SettingName"), 4 and 8; false for the others.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;
    // The per-user "NonDev" value when "PrinterPreference" is "True" and the user has one, else
    // ReadPrinterDataValue.
    bool ReadUserValue(const std::u16string& section, const char* keyword,
                       std::string& text) override;
    bool ReadPrinterDataValue(const std::u16string& section, const char* keyword,
                              std::string& text) override;
    bool WritePrinterDataValue(const std::u16string& section, const char* keyword,
                               const std::string& text) override;
    // Reads every value of the per-user key "NonDev" into the per-user value cache (emptied
    // first; left empty when the key cannot be read).
    virtual void LoadUserValues();

private:
    // Per-user "NonDev" values, value name -> text; filled on first need, emptied at every Load.
    std::map<std::u16string, std::u16string> m_userValues;
};

} // namespace Qvpf
