// Whether the watermark preview is drawn in colour; the default follows the colour settings.
#pragma once

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_PreviewInColor : public CFeature_PlugIn
{
public:
    CFeature_PreviewInColor(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                            const char* keyword, const DxdNodeRef& entry);

    // "DefaultOption": "Off" for ColorSwitch "Mono" or OutputColor "Gray", else "On"; worked out
    // at every call.
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override;
};

} // namespace Qvpf
