// The data manager's interface: the one door through which both plug-ins read and write
// settings and ask the description, the layout description and the resource strings.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces/IDeviceModelMgr.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CCstFeaturesInfo;
class CCstMessageCreator;
class CCstOptionsInfo;
class CFinalSolutionsInfo;
class CWhyCstInfo;
class ICstHandler;
class ILayoutHandler;
class IResourceHandler;

// Forwarded operations take their target's arguments and return its result unchanged; see the
// targets for their meaning. No member is owned: whoever builds the data manager keeps them
// alive. An operation whose target was never set answers E_FAIL, false, 0 or null.
class IDataMgr
{
public:
    virtual ~IDataMgr() = default;

    virtual void SetDeviceModelMgr(IDeviceModelMgr* manager) = 0;
    virtual void SetLayoutHandler(ILayoutHandler* handler) = 0;
    virtual void SetCstHandler(ICstHandler* handler) = 0;
    virtual void SetResourceHandler(IResourceHandler* handler) = 0;

    virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper) = 0;
    // The PostScript core's user-interface helper and its object; no reference is taken.
    virtual void SetCoreUIHelper(IPrintCoreUI2* helper, POEMUIOBJ object) = 0;

    // Device model manager.
    virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper) = 0;
    virtual void SetDeviceDescription(const CDeviceDescription_PlugIn* description) = 0;
    virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
    virtual void SetPrivateDevmode(SettingsBlob privatePart) = 0;
    virtual HRESULT GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer,
                                          DWORD* size) = 0;
    virtual HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) = 0;
    virtual HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) = 0;
    // The current option as 8-bit text.
    virtual HRESULT GetSetting(const std::string& keyword, std::string& option) = 0;
    virtual HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                       const char* keyword, const char** option) = 0;
    // The four setters below send a "UsedPSMemory" value to the PostScript core's "%PSMemory"
    // instead of the device model.
    virtual HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                       DWORD* pairsWritten, DWORD* result) = 0;
    virtual HRESULT SetCurrentOptionBytes(const std::string& keyword, const BYTE* data,
                                          DWORD size) = 0;
    virtual HRESULT SetCurrentOptionW(const std::string& keyword, const std::u16string& option) = 0;
    virtual HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) = 0;
    virtual HRESULT SetCurrentOptionString(const std::string& keyword,
                                           const std::string& option) = 0;
    virtual HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) = 0;
    virtual HRESULT SetCurrentOption(const char* keyword, const char* option, DWORD* result) = 0;

    // Checked changes through the handler given (not the stored one): the change's constraint
    // action runs, with messages from the creator, or from one built over this data manager, the
    // layout's "String" DLL and the owner window. True when the change stands; false when it is
    // refused or there is no handler or manager. The integer forms write the option in decimal.
    virtual bool ChangeOption(const std::string& feature, int32_t option, ICstHandler* handler,
                              HWND owner) = 0;
    virtual bool ChangeOption(const std::string& feature, int32_t option, ICstHandler* handler,
                              CCstMessageCreator* messages) = 0;
    virtual bool ChangeOption(const std::string& feature, const std::string& option,
                              ICstHandler* handler, HWND owner) = 0;
    virtual bool ChangeOption(const std::string& feature, const std::string& option,
                              ICstHandler* handler, CCstMessageCreator* messages) = 0;
    // The checked change with messages over the owner window, from a creator built over this data
    // manager and the layout's "String" DLL; false when refused or failed.
    bool ChangeOptionWithMessages(const std::string& feature, const std::string& option,
                                  ICstHandler* handler, HWND owner)
    {
        return ChangeOption(feature, option, handler, owner);
    }
    // Without any message.
    virtual bool ChangeOptionQuiet(const std::string& feature, const std::string& option,
                                   ICstHandler* handler) = 0;

    virtual HRESULT GetFeatureNames(std::vector<std::string>& names) = 0;
    virtual HRESULT GetFeatureNameList(std::list<std::string>& names) = 0;
    virtual HRESULT GetFeatureList(const char* const** keywords, DWORD* count) = 0;
    virtual HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                                   DWORD optionFlag) = 0;
    virtual HRESULT GetOptionNameList(const std::string& keyword, std::list<std::string>& names,
                                      DWORD optionFlag) = 0;
    virtual HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) = 0;
    virtual HRESULT GetDescriptionValueRaw(const char* keyword, DWORD* type, const BYTE** data,
                                           DWORD* size) = 0;
    virtual HRESULT GetDescriptionValues(const char* keyword, std::vector<std::string>& values) = 0;
    // "*Bitmap:" and "*Bitmap2:" come back as (resource, identifier).
    virtual HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                        std::vector<std::string>& values) = 0;
    virtual HRESULT GetFeatureAttributeRaw(const char* keyword, const char* attribute, DWORD* type,
                                           const BYTE** data, DWORD* size) = 0;
    // "*Bitmap:", "*Bitmap2:" and "*Icon:" come back as (resource, identifier).
    virtual HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                                       const std::string& attribute,
                                       std::vector<std::string>& values) = 0;
    virtual HRESULT GetOptionAttributeRaw(const char* keyword, const char* option,
                                          const char* attribute, DWORD* type, const BYTE** data,
                                          DWORD* size, DWORD flag) = 0;
    virtual int32_t GetFeatureTypeStr(const std::string& keyword) = 0;
    virtual int32_t GetFeatureType(const char* keyword) = 0;
    virtual uint8_t GetInputTypeStr(const std::string& keyword) = 0;
    virtual uint8_t GetInputType(const char* keyword) = 0;
    virtual uint32_t GetOptionIndexStr(const std::string& keyword, const std::string& option) = 0;
    virtual uint32_t GetOptionIndex(const char* keyword, const char* option) = 0;
    virtual bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) = 0;
    virtual HRESULT GetDisplayName(const char* keyword, const WCHAR** name) = 0;
    virtual bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                         std::u16string& name, DWORD flag) = 0;
    virtual HRESULT GetOptionDisplayName(const char* keyword, const char* option,
                                         const WCHAR** name, DWORD flag) = 0;
    [[nodiscard]] virtual std::unique_ptr<SettingsSnapshot> SnapshotSettings() = 0;
    virtual void RestoreSettings(const SettingsSnapshot& snapshot) = 0;
    virtual bool SaveSettings(HANDLE printer, SettingsStoreKind storeKind) = 0;
    virtual void LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                              bool reset) = 0;
    virtual void SetPrinter(HANDLE printer) = 0;
    [[nodiscard]] virtual HANDLE GetPrinter() const = 0;
    [[nodiscard]] virtual bool IsSettingsLoaded() const = 0;
    virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont) = 0;
    virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont) = 0;
    [[nodiscard]] virtual DEVMODEW* GetPublicDevmode() const = 0;
    virtual HRESULT GetDeviceFontNames(std::vector<std::string>& names) = 0;
    virtual HRESULT GetFontSubstitutes(const std::string& deviceFont,
                                       std::list<std::u16string>& substitutes) = 0;
    virtual HRESULT GetDeviceFontAttribute(const std::string& deviceFont,
                                           const std::string& attribute,
                                           std::vector<std::string>& values) = 0;
    virtual HRESULT GetDeviceFontAttributeRaw(const char* deviceFont, const char* attribute,
                                              DWORD* type, const BYTE** data, DWORD* size) = 0;

    // Layout handler. A name the layout index does not hold raises std::invalid_argument, which
    // passes through.
    virtual bool EnumResourceDlls(std::list<std::string>& dlls) = 0;
    virtual bool GetDefaultResourceDll(const std::string& kind, std::u16string& dlls) = 0;
    virtual bool EnumTopLevels(const std::string& kind, std::list<std::string>& names) = 0;
    virtual bool EnumTabs(const std::string& kind, std::list<std::string>& names) = 0;
    virtual bool EnumLayoutAll(const std::string& name, std::list<std::string>& names,
                               bool sort) = 0;
    virtual bool EnumLayout(const std::string& name, std::list<std::string>& names,
                            bool documentOrder) = 0;
    virtual bool GetResource(const std::string& name, const std::string& kind, std::u16string& dlls,
                             uint32_t& id) = 0;
    virtual bool GetFeature(const std::string& name, std::string& feature) = 0;
    virtual bool GetFeatures(const std::string& name, std::vector<std::string>& features) = 0;
    virtual int32_t GetLayoutTypeID(const std::string& name) = 0;
    virtual std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) = 0;
    virtual int32_t GetLayoutLevel(const std::string& name) = 0;

    // Constraint handler (the stored one).
    virtual bool CheckArrays(CCstFeaturesInfo& features) = 0;
    virtual bool CollectFeatures(CCstFeaturesInfo** hidden) = 0;
    virtual bool CheckArraysEx(const std::string& feature, CCstOptionsInfo& options) = 0;
    virtual bool ResolveChangeQuiet(const std::string& feature, const std::string& option,
                                    CWhyCstInfo& why) = 0;
    virtual bool EvaluateEvent(const std::string& feature, const std::string& option,
                               CWhyCstInfo& why) = 0;
    virtual bool ApplyChange(const std::string& feature, const std::string& option,
                             CFinalSolutionsInfo& finals) = 0;
    // The change adjustment over the stored handler.
    virtual bool ApplyConstrainedChange(const std::string& feature, const std::string& option,
                                        CFinalSolutionsInfo& finals) = 0;
    virtual bool OnEvent() = 0;
    [[nodiscard]] virtual int32_t GetConstraintAction(const std::string& feature) = 0;
    virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                               std::vector<std::string>& options) = 0;

    // Resource handler.
    virtual HMODULE FindModule(const std::u16string& dlls, UINT id, LPCWSTR type,
                               LANGID language) = 0;
    virtual void SetDirectory(const std::u16string& directory) = 0;
    // From the default string DLLs of the manager's description.
    virtual bool LoadString(UINT id, std::u16string& text) = 0;
    virtual bool LoadString(const CDeviceDescription_PlugIn* description, UINT id,
                            std::u16string& text) = 0;
    // In the user's default UI language, read once per process.
    virtual bool LoadStringFromDlls(const std::u16string& dlls, UINT id, std::u16string& text) = 0;

    [[nodiscard]] virtual IDeviceModelMgr* GetDeviceModelMgr() const = 0;
    [[nodiscard]] virtual ICstHandler* GetCstHandler() const = 0;
    [[nodiscard]] virtual ILayoutHandler* GetLayoutHandler() const = 0;
    [[nodiscard]] virtual IResourceHandler* GetResourceHandler() const = 0;
};

} // namespace Qvpf
