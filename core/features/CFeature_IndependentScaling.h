// Independent scaling of width and length: "Off" unless the administrator presets show it.
#pragma once

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_IndependentScaling : public CFeature_PlugIn
{
public:
    CFeature_IndependentScaling(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                const char* keyword, const DxdNodeRef& entry);

    HRESULT LoadCurrentOption(const char** option) override;
    // The presets are read at every call.
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;
};

} // namespace Qvpf
