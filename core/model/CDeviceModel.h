// The device model interface: one source of features, options, current values and attributes
// (the description, the core driver, the public DEVMODE), with the answers a model gives for the
// operations it does not serve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/description/DxdNodeRef.h"
#include "core/storage/CFeatureOnDevmode.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDDAttribute;

// The model indexes of a device model container.
inline constexpr int32_t kDescriptionModel = 0;
inline constexpr int32_t kCoreDriverModel = 1;
inline constexpr int32_t kPublicModel = 2;

// What GetStoredValueState answers for a feature no storage class keeps.
inline constexpr int32_t kValueNotStored = 3;

// Conventions of every model:
// - Names are 8-bit keywords. Name lists are an array of string pointers and a count; the array
//   and the strings belong to the source (description, core driver or a static table).
// - Typed values are (EATTRIBUTE_DATATYPE code, data, size in bytes); the data belongs to the
//   model and stays valid as long as it lives.
// - A DEVMODE argument is the whole DEVMODE (public part, then the driver extra) with its size;
//   null means the DEVMODE attached to the model.
// - The defaults below answer S_OK WITHOUT writing any output: a caller that asks models in turn
//   pre-sets its outputs and stops at the first S_OK.
class CDeviceModel
{
public:
    CDeviceModel() = default;
    CDeviceModel(const CDeviceModel&) = delete;
    CDeviceModel& operator=(const CDeviceModel&) = delete;
    virtual ~CDeviceModel();

    // Defaults: S_OK, nothing written.
    virtual HRESULT EnumFeatureNodes(std::vector<DxdNodeRef>* nodes);
    virtual HRESULT GetFeatureNames(const char* const** names, DWORD* count);
    virtual HRESULT GetOptionNamesOfNode(const DxdNodeRef* feature, const char* const** names,
                                         DWORD* count);
    virtual HRESULT GetOptionNames(const char* feature, const char* const** names, DWORD* count);
    virtual HRESULT GetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR** deviceFont);
    virtual HRESULT GetCurrentOptionBytes(const char* feature, BYTE* buffer, DWORD* size);
    virtual HRESULT GetCurrentOption(const char* feature, const char** option);
    virtual HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                       const char* feature, const char** option);
    virtual HRESULT SetFontSubstitution(const WCHAR* trueTypeFont, const WCHAR* deviceFont);
    virtual HRESULT SetCurrentOptionBytes(const char* feature, const BYTE* data, DWORD size);
    virtual HRESULT SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result);
    virtual HRESULT SetCurrentOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize,
                                              const PRINT_FEATURE_OPTION* pair, DWORD* result);
    virtual HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                       DWORD* pairsWritten, DWORD* result);
    virtual HRESULT GetFeatureAttribute(const DxdNodeRef* feature, const char* attribute,
                                        DWORD* type, const BYTE** data, DWORD* size);
    virtual HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute,
                                              DWORD* type, const BYTE** data, DWORD* size);
    virtual HRESULT GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                        DWORD* size);
    virtual HRESULT GetOptionAttribute(const DxdNodeRef* feature, const char* option,
                                       const char* attribute, DWORD* type, const BYTE** data,
                                       DWORD* size, LANGID language);
    virtual HRESULT GetOptionAttributeByName(const char* feature, const char* option,
                                             const char* attribute, DWORD* type, const BYTE** data,
                                             DWORD* size);

    // Defaults: E_FAIL.
    virtual HRESULT GetAttributeReader(const char* keyword, CDDAttribute* reader);
    virtual HRESULT GetChildAttributeReader(const DxdNodeRef* parent, const char* keyword,
                                            CDDAttribute* reader);
    virtual HRESULT GetFeatureAttributeReader(const char* feature, const char* keyword,
                                              CDDAttribute* reader);
    virtual HRESULT GetOptionAttributeReaderOfNode(const DxdNodeRef* feature, const char* option,
                                                   const char* keyword, CDDAttribute* reader);
    virtual HRESULT GetOptionAttributeReader(const char* feature, const char* option,
                                             const char* keyword, CDDAttribute* reader);

    // Defaults: nothing (the two settings operations report false).
    virtual bool SaveSettings(HANDLE printer, int32_t storeKind);
    virtual bool LoadSettings(HANDLE printer, int32_t storeKind);
    virtual void SetPublicDevmode(DEVMODEW* devmode);
    // The whole private part, header included; an empty one changes nothing.
    virtual void SetPrivateDevmode(SettingsBlob privatePart);
    virtual void SetCoreHelperPS(IPrintCoreHelperPS* helper);
    virtual void SetCoreHelperUni(IPrintCoreHelperUni* helper);
    virtual void SaveToFavorite(HANDLE printer, std::u16string name);
    virtual void LoadFromFavorite(HANDLE printer, std::u16string name);

    // Defaults: E_FAIL.
    virtual HRESULT GetDeviceFontNames(const char* const** names, DWORD* count);
    virtual HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type,
                                           const BYTE** data, DWORD* size);
    virtual HRESULT GetDeviceFontAttributeReader(const char* font, const char* keyword,
                                                 CDDAttribute* reader);

    // The state code a storage class keeps for the feature's value; default kValueNotStored.
    virtual int32_t GetStoredValueState(int32_t row, std::string feature);
    // The change count of the settings container behind the model's current values; none here
    // (a model that keeps no container cannot tell its changes).
    [[nodiscard]] virtual std::optional<uint64_t> SettingsChangeCount() const;
};

} // namespace Qvpf
