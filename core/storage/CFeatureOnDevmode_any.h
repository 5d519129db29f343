// The accessor of every feature that is not pick-one: its text is the value itself.
#pragma once

#include <set>
#include <string>

#include "core/storage/CFeatureOnDevmode.h"

namespace Qvpf {

// Text forms by data type: CHAR the characters up to the first NUL (at most count - 1, and at
// most 1,023); SHORT and LONG "%ld"; FLOAT and DOUBLE "%lf" (six decimals); BOOL "True" or
// "False"; WORD, DWORD and a single BYTE "%lu"; a BYTE array two lower-case hexadecimal digits per
// byte; STR UTF-8 of the UTF-16 units (at most count - 1 kept on a set). Texts out of GetText stay
// valid until the accessor is destroyed, except a byte array's text, which stays valid until the
// next GetText; "True" and "False" are constants.
class CFeatureOnDevmode_any : public CFeatureOnDevmode
{
public:
    CFeatureOnDevmode_any(const CDeviceDescription_PlugIn* description,
                          const FeatureLayoutRecord& record, const CSettingTable* table = nullptr,
                          int32_t slot = -1);
    ~CFeatureOnDevmode_any() override;

    [[nodiscard]] bool IsPickOne() const override { return false; }
    [[nodiscard]] bool SetText(SettingsBlob blob, const char* text) override;
    // A BOOL whose value cannot be read gives "False" and false.
    [[nodiscard]] bool GetText(ConstSettingsBlob blob, const char*& text) override;
    // A byte array's text goes straight into the caller's string, not through the kept one.
    [[nodiscard]] bool GetTextInto(ConstSettingsBlob blob, std::string& text) override;
    // `*Security:` "Encrypt": the storage object keeps the value scrambled.
    [[nodiscard]] bool IsEncrypted() const override { return m_record.IsEncrypt(); }
    // BYTE with a count above 1.
    [[nodiscard]] bool IsByteArray() const override;

private:
    // The text of every type but BOOL into `text` (left as it was on false).
    [[nodiscard]] bool FormatText(ConstSettingsBlob blob, std::string& text);
    // The kept copy of the text, alive as long as the accessor.
    [[nodiscard]] const char* InternText(std::string text);

    // The first text handed out, never changed once kept; the others in the set.
    std::string m_firstText;
    bool m_firstTextKept = false;
    std::set<std::string> m_texts;
    std::string m_byteArrayText;
};

} // namespace Qvpf
