// A feature of the plug-ins' own description, possibly mapped onto a core-driver feature: then
// its options and value come from the core driver, option names translated both ways.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/description/DxdNodeRef.h"
#include "core/features/CFeature.h"

namespace Qvpf {

// Mapped through "*GPDKeywordMap:" under the Unidrv core, "*PPDKeywordMap:" under the PostScript
// core, as the container of its own printer reports: at feature level the core keyword, at option
// level the core option. Model 0 answers attributes, readers and byte values; an unmapped
// feature's value is the search of CFeature over models 0, 1, 2.
class CFeature_PlugIn : public CFeature
{
public:
    CFeature_PlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                    const DxdNodeRef& entry, bool needOptionUpdate);
    ~CFeature_PlugIn() override;

    HRESULT GetAttributeReader(const char* keyword, CDDAttribute* reader) override;
    // The description's attribute; when that fails for a mapped feature, the attribute under the
    // mapped names (the core model under PostScript, the description under Unidrv).
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;
    HRESULT GetOptionAttributeReader(const char* option, const char* keyword,
                                     CDDAttribute* reader) override;
    // 2 for `*Featuretype:` PRINTER_PROPERTY, else 1.
    int32_t GetFeatureType() override;
    // From `*InputType:` (PickOne 6, Integer 2, Text 7, other 6); without it 8 for a feature with
    // `*Action:`, else 6.
    uint8_t GetInputType() override;
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;
    HRESULT LoadCurrentOptionBytes(BYTE* buffer, DWORD* size) override;
    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    HRESULT StoreCurrentOptionBytes(const BYTE* data, DWORD size) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;
    HRESULT EnumOptionsFromModel(const char* const** names, DWORD* count) override;

    // `out` is the core option the map gives the option (true), else the option itself (false).
    virtual bool TranslateToCoreOption(const std::string& option, std::string& out) const;
    // Empty when the feature is not mapped.
    [[nodiscard]] virtual const std::string& GetMappedKeyword() const { return m_mappedKeyword; }
    virtual HRESULT BuildOptionMap(CDeviceModelContainer* container);
    // The description options whose mapped core option the core lists (the core's options when
    // the description lists none); under PostScript an option without a map is its own name,
    // under Unidrv it is dropped.
    virtual HRESULT EnumMappedOptions(const char* const** names, DWORD* count);
    virtual HRESULT EnumDescriptionOptions(const char* const** names, DWORD* count);

    // Replaces a core option by the first description option (in byte order) mapped to it; true
    // when one is. The replacement points into the feature.
    bool TranslateFromCoreOption(const char** option) const;

    [[nodiscard]] const DxdNodeRef& Entry() const { return m_entry; }

protected:
    [[nodiscard]] const char* MappingKeyword() const;
    [[nodiscard]] bool IsUnidrv() const;

private:
    std::map<std::string, std::string> m_optionMap;
    std::string m_mappedKeyword;
    std::vector<const char*> m_optionList;
    DxdNodeRef m_entry;
};

} // namespace Qvpf
