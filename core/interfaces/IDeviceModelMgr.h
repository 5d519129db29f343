// The device model manager's interface: what features, models and the rest of both plug-ins ask
// of the manager of one printer context.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/storage/CFeatureOnDevmode.h"
#include "core/util/ISettingsQuery.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CGmbInfo;

// 0 for the rendering side (and the user interface's escape query service), 1 for the user
// interface.
using InitMode = uint8_t;
inline constexpr InitMode kInitModeRender = 0;
inline constexpr InitMode kInitModeUserInterface = 1;

// Handed unchanged through loads and saves to the storage classes: 0 default DEVMODE, 4 render
// device and document start, 5 named favorite; 10 in a new manager means nothing loaded yet.
using SettingsStoreKind = int32_t;

// A feature keyword -> option keyword snapshot, ordered by keyword; owned by the caller.
using SettingsSnapshot = std::map<std::string, std::string>;

// A data item's number; 0 is never an item.
using DdmItemId = uint16_t;

// How an item's value travels as raw bytes, with the size GetDdmItemSize gives: Integer 4 bytes,
// String the maximum number of characters, Font the 60-byte LOGFONTA.
enum class DdmValueType : uint32_t
{
    Integer = 0,
    String = 1,
    Font = 2,
};

// Keywords and options are 8-bit (UTF-8), compared exactly. Pointers handed out (keyword lists,
// options, display names, attribute data) belong to the manager, its features or its models.
// Results: S_OK; S_FALSE when a customised edition's lock refuses an option; E_FAIL for an
// unknown keyword or a missing model; E_INVALIDARG for null arguments where stated.
class IDeviceModelMgr : public ISettingsQuery
{
public:
    virtual ~IDeviceModelMgr() = default;

    // True with the form flags when the paper-size feature lists a custom form of that name.
    virtual bool IsCustomPaperSize(const std::u16string& formName, int32_t* formFlags) = 0;

    // Set-up: kept until Initialize. Not owned; they must outlive the manager.
    virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper) = 0;
    virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper) = 0;
    virtual void SetDeviceDescription(const CDeviceDescription_PlugIn* description) = 0;
    virtual void SetPublicDevmode(DEVMODEW* devmode) = 0;
    // The whole private part, header included.
    virtual void SetPrivateDevmode(SettingsBlob privatePart) = 0;
    virtual HRESULT Initialize(InitMode mode) = 0;

    // Current options, read.
    virtual HRESULT GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer,
                                          DWORD* size) = 0;
    virtual HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) = 0;
    virtual HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) = 0;
    virtual HRESULT GetCurrentOptionString(const std::string& keyword, std::string& option) = 0;
    virtual HRESULT GetCurrentOption(const char* keyword, const char** option) = 0;
    virtual HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                       const char* keyword, const char** option) = 0;

    // Current options, write. `result` receives a SETOPTIONS_RESULT_ code.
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
    virtual HRESULT SetOneOptionEx(DEVMODEW* devmode, DWORD devmodeSize, const char* keyword,
                                   const char* option) = 0;

    // Feature and option lists; the list operations append to the caller's container.
    virtual HRESULT GetFeatureNames(std::vector<std::string>& names) = 0;
    virtual HRESULT GetFeatureNameList(std::list<std::string>& names) = 0;
    virtual HRESULT GetFeatureList(const char* const** keywords, DWORD* count) = 0;
    virtual HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                                   DWORD optionFlag) = 0;
    virtual HRESULT GetOptionNameList(const std::string& keyword, std::list<std::string>& names,
                                      DWORD optionFlag) = 0;
    virtual HRESULT GetOptionList(const char* keyword, const char* const** options, DWORD* count,
                                  DWORD optionFlag) = 0;

    // Description values and attributes: typed (EATTRIBUTE_DATATYPE, data, size) or as texts.
    virtual HRESULT GetDescriptionValue(const std::string& keyword, std::string& value) = 0;
    virtual HRESULT GetDescriptionValueRaw(const char* keyword, DWORD* type, const BYTE** data,
                                           DWORD* size) = 0;
    virtual HRESULT GetDescriptionValues(const char* keyword, std::vector<std::string>& values) = 0;
    virtual HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                        std::vector<std::string>& values) = 0;
    virtual HRESULT GetFeatureAttributeRaw(const char* keyword, const char* attribute, DWORD* type,
                                           const BYTE** data, DWORD* size) = 0;
    virtual HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                                       const std::string& attribute,
                                       std::vector<std::string>& values) = 0;
    virtual HRESULT GetOptionAttributeRaw(const char* keyword, const char* option,
                                          const char* attribute, DWORD* type, const BYTE** data,
                                          DWORD* size, DWORD flag) = 0;
    // 1 document property, 2 printer property; 0 for an unknown keyword.
    virtual int32_t GetFeatureTypeStr(const std::string& keyword) = 0;
    virtual int32_t GetFeatureType(const char* keyword) = 0;
    // 2 integer, 6 pick one, 7 text, 8 action; 11 for an unknown keyword.
    virtual uint8_t GetInputTypeStr(const std::string& keyword) = 0;
    virtual uint8_t GetInputType(const char* keyword) = 0;
    // The option's position in the option list; the list length when it is not listed; 0 for an
    // unknown keyword.
    virtual uint32_t GetOptionIndexStr(const std::string& keyword, const std::string& option) = 0;
    virtual uint32_t GetOptionIndex(const char* keyword, const char* option) = 0;
    virtual bool GetDisplayNameStr(const std::string& keyword, std::u16string& name) = 0;
    virtual HRESULT GetDisplayName(const char* keyword, const WCHAR** name) = 0;
    virtual bool GetOptionDisplayNameStr(const std::string& keyword, const std::string& option,
                                         std::u16string& name, DWORD flag) = 0;
    virtual HRESULT GetOptionDisplayName(const char* keyword, const char* option,
                                         const WCHAR** name, DWORD flag) = 0;

    // Constraints.
    // True unless the constraints dim or hide the feature now (true without a constraint
    // handler).
    virtual bool IsFeatureEnabled(const std::string& keyword) = 0;
    // True when the constraints hide the feature now (false without a constraint handler).
    virtual bool IsFeatureHidden(const std::string& keyword) = 0;
    // Appends the options of the branch the constraint macro ("@" and its name) selects for the
    // feature (may be empty) under the current settings: true. False, `values` unchanged, when
    // the name denotes no macro of the description or it cannot be evaluated.
    virtual bool EvaluateConstraintMacro(const std::string& macro, const std::string& feature,
                                         std::vector<std::string>& values) = 0;

    // Settings.
    [[nodiscard]] virtual std::unique_ptr<SettingsSnapshot> SnapshotSettings() = 0;
    virtual void RestoreSettings(const SettingsSnapshot& snapshot) = 0;
    virtual bool SaveSettings(HANDLE printer, SettingsStoreKind storeKind) = 0;
    virtual void LoadSettings(HANDLE printer, SettingsStoreKind storeKind, bool markLoaded,
                              bool reset) = 0;
    virtual void SetPrinter(HANDLE printer) = 0;
    [[nodiscard]] virtual HANDLE GetPrinter() const = 0;
    [[nodiscard]] virtual const CDeviceDescription_PlugIn* GetDeviceDescription() const = 0;
    [[nodiscard]] virtual bool IsSettingsLoaded() const = 0;

    // Fonts: the core driver's substitution table, the description's device fonts.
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

    [[nodiscard]] virtual SettingsStoreKind GetLastStoreKind() const = 0;
    [[nodiscard]] virtual InitMode GetInitMode() const = 0;
    [[nodiscard]] virtual bool IsDevmodeEmulationOn() = 0;
    [[nodiscard]] virtual CGmbInfo* GetGmbInfo() const = 0;
    // True in a customised edition of the driver; set before any feature is created.
    [[nodiscard]] virtual bool IsCustomizedDriver() const = 0;
    // Builds the constraint handler when there is none and evaluates every rule for the current
    // settings; false when no handler can be had.
    virtual bool CreateCstHandler() = 0;

    // Data items, each served by the adapter registered first for its number. `devmode` and
    // `devmodeSize` name the settings to use (a public DEVMODE with its private part, and the
    // bytes of that buffer), null and 0 the manager's own. An item without an adapter fails with
    // E_FAIL, size 0 or false; otherwise the adapter's result passes unchanged.
    virtual HRESULT SetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                  int32_t value) = 0;
    virtual HRESULT GetDdmItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                  int32_t* value) = 0;
    // `text` in the ANSI code page; `length` its characters, at most the item's capacity.
    virtual HRESULT SetDdmItemString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                     const char* text, DWORD length) = 0;
    // The text stays valid while the manager lives.
    virtual HRESULT GetDdmItemStringPtr(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                        const WCHAR** text) = 0;
    // ANSI text cut to `*length` bytes with its terminator; a buffer below the item's capacity
    // fails with the capacity stored in `*length`.
    virtual HRESULT GetDdmItemStringBuf(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                        char* buffer, DWORD* length) = 0;
    virtual HRESULT SetDdmItemFontW(DdmItemId item, const LOGFONTW& font) = 0;
    virtual HRESULT SetDdmItemFontA(DdmItemId item, const LOGFONTA& font) = 0;
    virtual HRESULT GetDdmItemFontW(DdmItemId item, LOGFONTW* font) = 0;
    virtual HRESULT GetDdmItemFontA(DdmItemId item, LOGFONTA* font) = 0;
    // Appends every adapter's items in registration order; a number two adapters serve comes
    // twice.
    virtual void GetDdmItemList(std::vector<DdmItemId>& items) = 0;
    // The value's size as its type counts it (0 for an item without an adapter, `type` then
    // untouched); `type` may be null.
    virtual uint32_t GetDdmItemSize(DdmItemId item, DdmValueType* type) = 0;
    // The values the item can take, in place of the vector's content; false when it has none.
    virtual bool GetDdmItemValues(DdmItemId item, std::vector<int32_t>& values) = 0;
};

} // namespace Qvpf
