// The custom-size features `CustomPageWidth` and `CustomPageLength` with their limits.
#pragma once

#include <string>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

// "*MinValue:" and "*MaxValue:" (tenths of a millimetre) come from the description under the
// Unidrv core and for descriptions of version 1.2 and later under the PostScript core; else
// from the PostScript core's custom page size parameters. Each text is filled once and then
// answered whatever source would now be chosen.
class CFeature_CustomSize : public CFeature_PlugIn
{
public:
    CFeature_CustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                        const char* keyword, const DxdNodeRef& entry);
    ~CFeature_CustomSize() override;

    // The limits as kADT_ASCII, the size without the terminator; E_FAIL while either text is
    // still empty after its source was asked. Other names as the description feature.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;

    HRESULT LoadLimitsFromDescription();
    HRESULT LoadLimitsFromCore();

private:
    [[nodiscard]] bool LimitsFromDescription();

    std::string m_minText;
    std::string m_maxText;
};

} // namespace Qvpf
