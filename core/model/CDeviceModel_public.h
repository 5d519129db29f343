// Model 2: eighteen fields of the public DEVMODE presented as features with options.
#pragma once

#include <map>
#include <span>
#include <string>

#include "core/model/CDeviceModel.h"

namespace Qvpf {

// The feature keywords of the public DEVMODE fields, in table order.
[[nodiscard]] std::span<const char* const> PublicDevmodeFeatureNames();

// Numbers read as decimal text; enumerated fields as their option keyword; the form name through
// the ANSI code page. A field value that matches no option, or an empty form name, reads as S_OK
// without an option. Writes do not touch dmFields. The DEVMODE is not owned.
class CDeviceModel_public : public CDeviceModel
{
public:
    explicit CDeviceModel_public(DEVMODEW* devmode);
    ~CDeviceModel_public() override;

    HRESULT GetFeatureNames(const char* const** names, DWORD* count) override;
    // Enumerated features only; E_FAIL (null, 0) for any other.
    HRESULT GetOptionNames(const char* feature, const char* const** names, DWORD* count) override;
    HRESULT GetCurrentOption(const char* feature, const char** option) override;
    // E_INVALIDARG without a DEVMODE; E_FAIL for a keyword outside the table, or a field beyond
    // a non-zero `devmodeSize`. The text stays valid until the feature is read again.
    HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                               const char** option) override;
    HRESULT SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    // An unknown option of an enumerated field stores nothing and answers S_OK; a form name of
    // 32 characters or more fails.
    HRESULT SetCurrentOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize,
                                      const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                               DWORD* pairsWritten, DWORD* result) override;
    // "DisplayName" (the keyword, kADT_UNICODE), "DefaultOption", "OpenGroupType" ("", size 2).
    HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override;
    HRESULT GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                DWORD* size) override;
    // "DisplayName" of an option of an enumerated feature: the option keyword.
    HRESULT GetOptionAttributeByName(const char* feature, const char* option, const char* attribute,
                                     DWORD* type, const BYTE** data, DWORD* size) override;
    void SetPublicDevmode(DEVMODEW* devmode) override;
    void SaveToFavorite(HANDLE printer, std::u16string name) override;
    void LoadFromFavorite(HANDLE printer, std::u16string name) override;

private:
    // The wide form of a name, one copy per name for the model's life.
    const WCHAR* KeepDisplayName(const char* name);

    DEVMODEW* m_devmode;
    std::map<std::string, std::string> m_texts;
    std::map<std::string, std::u16string> m_displayNames;
};

} // namespace Qvpf
