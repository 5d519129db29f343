// Feature values read and written straight from an application's DEVMODE, printer data and the
// description, for the DEVMODE operations that run without a device model manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/description/DxdNodeRef.h"
#include "core/storage/CFeatureOnDevmode.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// Where one feature's value lies.
struct FeatureLayout
{
    std::string order;   // the `*DMOrder:` text; empty without one or for a cached record
    std::string keyword; // the `*Feature:` entry's value
    DxdNodeRef node;     // the `*Feature:` entry
    uint32_t size = 0;   // bytes of the value
    uint32_t offset = 0; // from the start of the private part's settings area (DEVMODE layouts)
};

// Keywords, options and values are 8-bit text compared exactly. A value is looked up in the
// order: a customised edition's locked default, the private part's settings area, the printer
// data setting under "DriverSettings", the public DEVMODE, the core driver by its own keyword.
// Results are HRESULTs: S_FALSE (1) when a customised lock refuses a change, E_FAIL for what is
// missing, the description's failures as they are.
//
// None of the description, printer, DEVMODEs or core helper is owned; they must outlive the
// object or be replaced before their end. Every byte of the private part read or written lies
// inside the part given; the public DEVMODE's fields are read only within its dmSize.
class CDMLiteAccess
{
public:
    // `privatePart` is the whole private part, header included; `coreHelper` may be null.
    CDMLiteAccess(const CDeviceDescription_PlugIn* description, HANDLE printer,
                  DEVMODEW* publicDevmode, SettingsBlob privatePart, IPrintCoreHelper* coreHelper);
    CDMLiteAccess(const CDMLiteAccess&) = delete;
    CDMLiteAccess& operator=(const CDMLiteAccess&) = delete;
    virtual ~CDMLiteAccess();

    // Lays out the features: from the layout caches in printer data when they are current for
    // the description and complete, else from the description as the storage classes lay it
    // out. `withUserExternal` adds the per-user device-option and device-communication
    // features. False, with no layout at all, when the storage classes refuse the description's
    // layout.
    virtual bool Load(bool withUserExternal);
    virtual HRESULT GetSettingInt(const std::string& feature, int32_t& value);
    virtual HRESULT GetSetting(const std::string& feature, std::string& option);
    virtual HRESULT SetSettingInt(const std::string& feature, int32_t value);
    virtual HRESULT SetSetting(const std::string& feature, const std::string& option);
    // Replaces the list.
    virtual HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names);
    // As GetFeatureAttributeRaw, but a customised edition answers `*DefaultOption:` with the
    // feature's `*CustomizedDefault:` where it has one.
    virtual HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                        std::vector<std::string>& values);
    // `*GPDKeywordMap:`, `*DdmMap:` and `*PPDKeywordMap:` of an option, appended; E_FAIL for
    // any other attribute.
    virtual HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                                       const std::string& attribute,
                                       std::vector<std::string>& values);
    // The first top-level entry's value; E_INVALIDARG for an empty keyword.
    virtual HRESULT GetDescriptionValue(const std::string& keyword, std::string& value);
    [[nodiscard]] virtual DEVMODEW* GetPublicDevmode() const { return m_publicDevmode; }
    // Worked out on the first call and kept for the object's life.
    virtual bool IsCustomizedDriver();
    // `*DefaultOption:` (the first `*Option:` without one), `*CustomizeFlag:` ("None" outside a
    // customised edition or without one), `*GPDKeywordMap:`, `*PPDKeywordMap:` and
    // `*CustomizedDefault:` as written in the description, appended; E_FAIL for others.
    virtual HRESULT GetFeatureAttributeRaw(const std::string& feature, const std::string& attribute,
                                           std::vector<std::string>& values);

    // The DEVMODE handler points a loaded object at the DEVMODE of each call.
    void SetPublicDevmode(DEVMODEW* devmode) { m_publicDevmode = devmode; }
    void SetPrivatePart(SettingsBlob privatePart) { m_privatePart = privatePart; }

    [[nodiscard]] const std::vector<FeatureLayout>& DevmodeLayouts() const
    {
        return m_devmodeLayouts;
    }
    [[nodiscard]] const std::vector<FeatureLayout>& PrinterDataLayouts() const
    {
        return m_printerDataLayouts;
    }
    [[nodiscard]] const std::vector<FeatureLayout>& PublicLayouts() const
    {
        return m_publicLayouts;
    }

private:
    // Appends the records of a current, well-formed cache value; false (nothing appended) when
    // the value is missing, stale or damaged.
    bool ReadCachedLayouts(const WCHAR* valueName, std::vector<FeatureLayout>& layouts) const;
    void BuildDescriptionLayouts(bool withUserExternal, bool cachesComplete);
    [[nodiscard]] SettingsBlob SettingsArea() const;
    [[nodiscard]] bool ReadStoredValue(const FeatureLayout& layout, uint32_t& value) const;
    [[nodiscard]] bool WriteStoredValue(const FeatureLayout& layout, uint32_t value) const;
    // Bytes of the public DEVMODE the public fields may be read from; 0 for none.
    [[nodiscard]] DWORD PublicFieldsSize() const;
    [[nodiscard]] DWORD WholeDevmodeSize() const;
    [[nodiscard]] bool FindFeature(const std::string& feature, DxdNodeRef& node) const;
    [[nodiscard]] const char* CoreMapKeyword() const;
    [[nodiscard]] bool CoreFeatureKeyword(const std::string& feature, std::string& keyword);
    [[nodiscard]] bool CoreOptionKeyword(const std::string& feature, const std::string& option,
                                         std::string& keyword);
    // The customised default that a lock holds the feature to; false when it is not locked.
    [[nodiscard]] bool LockedOption(const std::string& feature, std::string& option,
                                    bool& readable);
    [[nodiscard]] bool IsChangeAllowed(const std::string& feature, const std::string& value);
    HRESULT GetCoreSetting(const std::string& feature, std::string& option);

    const CDeviceDescription_PlugIn* m_description;
    HANDLE m_printer;
    DEVMODEW* m_publicDevmode;
    SettingsBlob m_privatePart;
    IPrintCoreHelper* m_coreHelper;
    std::vector<FeatureLayout> m_devmodeLayouts;
    std::vector<FeatureLayout> m_printerDataLayouts;
    std::vector<FeatureLayout> m_publicLayouts;
    bool m_customized = false;
    bool m_customizedKnown = false;
};

} // namespace Qvpf
