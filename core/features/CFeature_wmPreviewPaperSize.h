// The paper size of the watermark preview: the paper sizes without long sizes and the custom
// size.
#pragma once

#include <string>
#include <vector>

#include "core/features/CFeature_PaperSize_Common.h"

namespace Qvpf {

class CFeature_wmPreviewPaperSize : public CFeature_PaperSize_Common
{
public:
    CFeature_wmPreviewPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                const char* keyword, const DxdNodeRef& entry);
    ~CFeature_wmPreviewPaperSize() override;

    using CFeature::GetOptions;
    // `PaperSize`'s sizes and forms less those "@CM_PaperSize_LONGX" lists and "SpecifySize";
    // E_FAIL when the `PaperSize` list cannot be read.
    HRESULT GetOptions(const char* const** names, DWORD* count) override;
    // As `PaperSize` answers for the same option.
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID language) override;

private:
    std::vector<std::string> m_optionKeys;
    std::vector<const char*> m_options;
};

} // namespace Qvpf
