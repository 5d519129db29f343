// The zoom percentage: computed from the paper size and the output paper size while application
// zoom is off.
#pragma once

#include <array>

#include "core/features/CFeature_PlugIn.h"

namespace Qvpf {

class CFeature_SpecifyZoomValue : public CFeature_PlugIn
{
public:
    CFeature_SpecifyZoomValue(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                              const char* keyword, const DxdNodeRef& entry);

    // With ApplicationZoom "Off", the decimal text of the paper zoom (the caller's DEVMODE
    // ignored; E_FAIL when a paper size cannot be read); otherwise the stored value.
    HRESULT LoadCurrentOption(const char** option) override;
    HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                const char** option) override;

    // Four characters at most: a larger percentage is given as 9999.
    static constexpr uint32_t kMaxZoomText = 9999;

private:
    HRESULT ComputeZoom(const char** option);

    std::array<char, 16> m_zoomText{};
};

} // namespace Qvpf
