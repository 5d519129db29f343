// Model 1: the core driver's own GPD (Unidrv) or PPD (PostScript) description through its helper
// interface.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model/CDeviceModel.h"

namespace Qvpf {

// Every operation answers E_FAIL without a helper. The helper's results and outputs pass back
// unchanged (its names and data belong to the core), except that an access violation in
// GetOption or SetOptions (PRINTCORE_E_ACCESS_VIOLATION) becomes E_FAIL for that call. The
// helper is not owned and not reference-counted.
class CDeviceModel_GpdPpd : public CDeviceModel
{
public:
    ~CDeviceModel_GpdPpd() override;

    HRESULT GetFeatureNames(const char* const** names, DWORD* count) override;
    HRESULT GetOptionNames(const char* feature, const char* const** names, DWORD* count) override;
    HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) override;
    HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) override;
    HRESULT GetCurrentOption(const char* feature, const char** option) override;
    HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                               const char** option) override;
    // One pair, resolving conflicts, without a DEVMODE.
    HRESULT SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                               DWORD* pairsWritten, DWORD* result) override;
    HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override = 0;
    HRESULT GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                DWORD* size) override = 0;
    HRESULT GetOptionAttributeByName(const char* feature, const char* option, const char* attribute,
                                     DWORD* type, const BYTE** data, DWORD* size) override = 0;
    void SaveToFavorite(HANDLE printer, std::u16string name) override;
    void LoadFromFavorite(HANDLE printer, std::u16string name) override;

    // The core's features without the public DEVMODE names and the installable options (PPD
    // features whose OpenGroupType is "InstallableOptions"); false when they cannot be listed.
    virtual bool GetUserFeatureNames(std::vector<std::string>& names);

protected:
    CDeviceModel_GpdPpd() = default;
    [[nodiscard]] virtual IPrintCoreHelper* Helper() const = 0;
};

// Over the Unidrv core: no attributes (E_FAIL).
class CDeviceModel_Gpd : public CDeviceModel_GpdPpd
{
public:
    explicit CDeviceModel_Gpd(IPrintCoreHelperUni* helper) : m_helper(helper) {}
    ~CDeviceModel_Gpd() override;

    HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override;
    HRESULT GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                DWORD* size) override;
    HRESULT GetOptionAttributeByName(const char* feature, const char* option, const char* attribute,
                                     DWORD* type, const BYTE** data, DWORD* size) override;
    void SetCoreHelperUni(IPrintCoreHelperUni* helper) override { m_helper = helper; }

protected:
    IPrintCoreHelper* Helper() const override { return m_helper; }

private:
    IPrintCoreHelperUni* m_helper;
};

// Over the PostScript core: its attribute queries, and the keyword itself (with its '%') as the
// display name of the core's own '%' features and their options.
class CDeviceModel_Ppd : public CDeviceModel_GpdPpd
{
public:
    explicit CDeviceModel_Ppd(IPrintCoreHelperPS* helper) : m_helper(helper) {}
    ~CDeviceModel_Ppd() override;

    HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override;
    HRESULT GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                DWORD* size) override;
    HRESULT GetOptionAttributeByName(const char* feature, const char* option, const char* attribute,
                                     DWORD* type, const BYTE** data, DWORD* size) override;
    void SetCoreHelperPS(IPrintCoreHelperPS* helper) override { m_helper = helper; }

protected:
    IPrintCoreHelper* Helper() const override { return m_helper; }

private:
    // The display name of a '%' keyword: one wide copy per name for the model's life (asking
    // again does not add another). False when the name does not convert.
    bool KeepDisplayName(const char* name, DWORD* type, const BYTE** data, DWORD* size);

    IPrintCoreHelperPS* m_helper;
    std::map<std::string, std::u16string> m_displayNames;
};

} // namespace Qvpf
