// The output (finished) paper size: "SameAsPaperSize" or a paper size the output can take.
#pragma once

#include <string>
#include <vector>

#include "core/features/CFeature_PaperSize_Common.h"
#include "core/features/internal/PaperFeatureHelpers.h"

namespace Qvpf {

// Options and attributes come from `PaperSize` through the manager. The value is checked
// against a checksum of the chosen form's name (`SelectedOutputFormCRC`), so a form renamed
// behind a stored value falls back to the factory default. In the rendering plug-in a local
// custom form reads as "SpecifySize" with the size kept in `SelectedLocalFormWidth` and
// `SelectedLocalFormLength` (micrometres).
class CFeature_OutputPaperSize : public CFeature_PaperSize_Common
{
public:
    CFeature_OutputPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                             const char* keyword, const DxdNodeRef& entry);
    ~CFeature_OutputPaperSize() override;

    using CFeature::GetOptions;
    // "SameAsPaperSize", the description sizes that are not fixed against output, then the
    // common and local custom forms inside the custom-size limits. E_FAIL when a `PaperSize`
    // group or the limits cannot be read.
    HRESULT GetOptions(const char* const** names, DWORD* count) override;
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;
    // "DefaultOption" is "SameAsPaperSize" when "@CM_OutputPaperSize" lists it.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;
    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                 DWORD* pairsWritten, DWORD* result) override;
    HRESULT StoreCurrentOption(const char* option, DWORD* result) override;

    // Takes over the value of the feature named by `*InheritFrom:` once, leaving "INITIAL" there.
    void InheritValue();
    // True when the stored checksum names another form than the option's; the value is then
    // reset to `*FactoryDefault:` (when there is one).
    bool CheckSelectedForm(const std::string& option);
    void StoreFormChecksum(const std::string& option);
    void StoreLocalFormSize(const std::string& option);

private:
    std::u16string m_sameAsName; // resource 23052, loaded on first ask
    int32_t m_localFormWidth = 0;
    int32_t m_localFormLength = 0;

    std::vector<std::string> m_optionKeys;
    std::vector<const char*> m_options;
    CFormDimensionCache m_formDimensions; // of the custom forms the options offer
    std::u16string m_backslash = u"\\";
    int32_t m_sizeAnswer[2] = {};
    std::string m_value; // behind the last LoadCurrentOption answer
};

} // namespace Qvpf
