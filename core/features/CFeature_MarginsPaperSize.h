// The paper size of one per-paper margin entry (`MarginsEntry1_PaperSize` to `..6_..`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/features/CFeature_PaperSize_Common.h"

namespace Qvpf {

// The value is stored as a decimal number, not a keyword: 0 for "NotDefined", the first
// `*DdmMap:` value of a description size (below 20000), or the custom-form number of a common
// custom form (20000 and above).
class CFeature_MarginsPaperSize : public CFeature_PaperSize_Common
{
public:
    CFeature_MarginsPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                              const char* keyword, const DxdNodeRef& entry);
    ~CFeature_MarginsPaperSize() override;

    using CFeature::GetOptions;
    // "NotDefined", the description sizes, then the common custom forms inside the custom-size
    // limits; E_FAIL when a `PaperSize` group or the limits cannot be read.
    HRESULT GetOptions(const char* const** names, DWORD* count) override;
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;
    // "DefaultOption" is "NotDefined" for every entry but the first.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;
    // The option whose number is stored; "NotDefined" when none has it.
    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;

    // 20000 to 65535 from the checksum of the form's display name before its last "(" (the
    // whole name when it has none); 0 when the name cannot be read or begins with "(".
    [[nodiscard]] uint16_t GetCustomFormNumber(const std::string& option);
    // The number stored for the option, in decimal.
    [[nodiscard]] std::string GetStoredNumber(const std::string& option);

private:
    // The description sizes of the list (after the macro filters); false when unreadable.
    [[nodiscard]] bool DescriptionSizes(std::vector<std::string>& sizes);

    std::u16string m_notDefinedName; // resource 35409, loaded on first ask
    std::vector<std::string> m_optionKeys;
    std::vector<const char*> m_options;
    std::string m_value; // behind the last LoadCurrentOption answer
};

} // namespace Qvpf
