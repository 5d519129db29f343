// Model 0: features, options, device fonts and attributes of the plug-ins' own device
// description, with the current values kept in the settings storage.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "core/description/CDataCache.h"
#include "core/model/CDeviceModel.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;
class CPrinterDriverSettings;
class CResourceHandler;

// Name lists and plain texts point into the description; resolved texts, display names, bitmap
// references and geometry into the model's value cache; interned wide texts into its string
// pool; current values into the model's copy of the last value read per feature. Everything
// stays valid until the model is destroyed (a current value until the same feature is read
// again). Display names never fail: "unknown" (or, for an integer feature's option, the option
// keyword) stands in and is not cached.
class CDeviceModel_PlugIn : public CDeviceModel
{
public:
    // std::invalid_argument ("CDeviceModel_PlugIn") for a null description. The description and
    // printer are not owned; the private part (header included) may be empty.
    CDeviceModel_PlugIn(const CDeviceDescription_PlugIn* description, SettingsBlob privatePart,
                        HANDLE printer);
    ~CDeviceModel_PlugIn() override;

    HRESULT EnumFeatureNodes(std::vector<DxdNodeRef>* nodes) override;
    HRESULT GetFeatureNames(const char* const** names, DWORD* count) override;
    HRESULT GetOptionNamesOfNode(const DxdNodeRef* feature, const char* const** names,
                                 DWORD* count) override;
    HRESULT GetOptionNames(const char* feature, const char* const** names, DWORD* count) override;
    HRESULT GetCurrentOptionBytes(const char* feature, BYTE* buffer, DWORD* size) override;
    HRESULT GetCurrentOption(const char* feature, const char** option) override;
    HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize, const char* feature,
                               const char** option) override;
    HRESULT SetCurrentOptionBytes(const char* feature, const BYTE* data, DWORD size) override;
    HRESULT SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    HRESULT SetCurrentOptionInDevmode(DEVMODEW* devmode, DWORD devmodeSize,
                                      const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
    // Only the first pair; E_FAIL when asked to resolve conflicts for a count other than 1.
    HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                               DWORD* pairsWritten, DWORD* result) override;
    // "DisplayName" (kADT_UNICODE), "DefaultOption" (else the first option), "*Bitmap:" and
    // "*Bitmap2:" (DLL file '=' resource id), any other name a description keyword (kADT_ASCII).
    HRESULT GetFeatureAttribute(const DxdNodeRef* feature, const char* attribute, DWORD* type,
                                const BYTE** data, DWORD* size) override;
    HRESULT GetFeatureAttributeByName(const char* feature, const char* attribute, DWORD* type,
                                      const BYTE** data, DWORD* size) override;
    // "ColorDevice" (kADT_BOOL, one byte), "Product" (kADT_BINARY), else a top-level keyword.
    HRESULT GetDescriptionValue(const char* keyword, DWORD* type, const BYTE** data,
                                DWORD* size) override;
    // Language 0 is the user's UI language.
    HRESULT GetOptionAttribute(const DxdNodeRef* feature, const char* option, const char* attribute,
                               DWORD* type, const BYTE** data, DWORD* size,
                               LANGID language) override;
    HRESULT GetOptionAttributeByName(const char* feature, const char* option, const char* attribute,
                                     DWORD* type, const BYTE** data, DWORD* size) override;
    HRESULT GetAttributeReader(const char* keyword, CDDAttribute* reader) override;
    HRESULT GetChildAttributeReader(const DxdNodeRef* parent, const char* keyword,
                                    CDDAttribute* reader) override;
    HRESULT GetFeatureAttributeReader(const char* feature, const char* keyword,
                                      CDDAttribute* reader) override;
    HRESULT GetOptionAttributeReaderOfNode(const DxdNodeRef* feature, const char* option,
                                           const char* keyword, CDDAttribute* reader) override;
    HRESULT GetOptionAttributeReader(const char* feature, const char* option, const char* keyword,
                                     CDDAttribute* reader) override;
    bool SaveSettings(HANDLE printer, int32_t storeKind) override;
    bool LoadSettings(HANDLE printer, int32_t storeKind) override;
    void SetPrivateDevmode(SettingsBlob privatePart) override;
    HRESULT GetDeviceFontNames(const char* const** names, DWORD* count) override;
    HRESULT GetDeviceFontAttribute(const char* font, const char* attribute, DWORD* type,
                                   const BYTE** data, DWORD* size) override;
    HRESULT GetDeviceFontAttributeReader(const char* font, const char* keyword,
                                         CDDAttribute* reader) override;
    int32_t GetStoredValueState(int32_t row, std::string feature) override;
    [[nodiscard]] std::optional<uint64_t> SettingsChangeCount() const override;

    HRESULT GetDeviceFontDisplayName(const char* font, DWORD* type, const BYTE** data, DWORD* size);

    // The value-cache key of up to three texts (null counts as empty) and a UI language.
    [[nodiscard]] static std::string MakeCacheKey(const char* first, const char* second,
                                                  const char* third, LANGID language);

protected:
    HRESULT GetWatermarkListAttribute(const DxdNodeRef* feature, const char* option,
                                      const char* attribute, DWORD* type, const BYTE** data,
                                      DWORD* size);
    HRESULT GetNodeTextW(const DxdNodeRef* node, const char* keyword,
                         std::unique_ptr<BYTE[]>* block, DWORD* size);
    HRESULT GetOptionTextW(const DxdNodeRef* feature, const char* option, const char* keyword,
                           std::unique_ptr<BYTE[]>* block, DWORD* size, LANGID language);
    HRESULT GetOptionTextByName(const char* feature, const char* option, const char* keyword,
                                const BYTE** data, DWORD* size);
    HRESULT GetBoolAttribute(const DxdNodeRef* node, const char* keyword, DWORD* type,
                             const BYTE** data, DWORD* size);
    HRESULT GetBinaryAttribute(const DxdNodeRef* node, const char* keyword, DWORD* type,
                               const BYTE** data, DWORD* size);
    HRESULT GetFeatureDisplayName(const DxdNodeRef* feature, DWORD* type, const BYTE** data,
                                  DWORD* size);
    HRESULT GetOptionDisplayName(const DxdNodeRef* feature, const char* option, DWORD* type,
                                 const BYTE** data, DWORD* size, LANGID language);
    HRESULT GetOptionRegisterName(const DxdNodeRef* feature, const char* option, DWORD* type,
                                  const BYTE** data, DWORD* size, LANGID language);
    HRESULT GetDefaultOption(const DxdNodeRef* feature, DWORD* type, const BYTE** data,
                             DWORD* size);
    // The fixed geometry of feature PageSize, micrometres.
    HRESULT GetFixedGeometry(const char* feature, const char* option, const char* attribute,
                             DWORD* type, const BYTE** data, DWORD* size);
    HRESULT GetFeatureBitmap(const DxdNodeRef* feature, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size);
    HRESULT GetOptionBitmap(const DxdNodeRef* feature, const char* option, const char* attribute,
                            DWORD* type, const BYTE** data, DWORD* size);
    HRESULT AttachAttributeReader(const DxdNodeRef* parent, const char* keyword,
                                  CDDAttribute* reader);
    // The reader of a keyword below the top-level node of this kind and name.
    HRESULT AttachNamedNodeReader(const char* kind, const char* name, const char* keyword,
                                  CDDAttribute* reader);
    // The wide text of the keyword's first entry below the node, resolved when it is a resource
    // reference, in a new block the caller takes.
    HRESULT GetAttributeTextW(const DxdNodeRef* node, const char* keyword,
                              std::unique_ptr<BYTE[]>* block, DWORD* size, LANGID language);
    // The 8-bit text of the keyword's first entry below the node (null: the top level), resolved
    // through the value cache when it is a resource reference.
    HRESULT GetAttributeText(const DxdNodeRef* node, const char* keyword, DWORD* type,
                             const BYTE** data, DWORD* size);
    // Reads "RESDLL.<option>.<id>": the option's DLL list (`*Name:` of that option of feature
    // RESDLL) and the string id.
    bool ParseResourceReference(const char* reference, std::u16string& dlls, UINT& id) const;
    // "*" + name + ":"; empty for null.
    [[nodiscard]] static std::string MakeKeyword(const char* name);
    const WCHAR* InternWideString(const char* text);

private:
    // Answers a cached entry; false when the key is not cached.
    bool FindCached(const std::string& key, DWORD* type, const BYTE** data, DWORD* size) const;
    // Enters the block and answers it.
    void Cache(const std::string& key, DWORD type, std::unique_ptr<BYTE[]> block, DWORD size,
               DWORD* typeOut, const BYTE** data, DWORD* sizeOut);
    // The cached wide text under the key, else the first of the keywords that loads (cached).
    HRESULT CachedWideText(const std::string& key, DWORD* type, const BYTE** data, DWORD* size,
                           const std::function<HRESULT(std::unique_ptr<BYTE[]>*, DWORD*)>& load);
    HRESULT AnswerCurrent(const char* feature, HRESULT status, const std::string& text,
                          const char** option);
    bool IsIntegerFeature(const DxdNodeRef* feature);

    const CDeviceDescription_PlugIn* m_description;
    std::unique_ptr<CPrinterDriverSettings> m_settings;
    std::unique_ptr<CResourceHandler> m_resources;
    CDataCache m_cache;
    std::list<std::u16string> m_stringPool;
    std::map<std::string, std::string> m_currentTexts;
};

} // namespace Qvpf
