// The zoom percentage feature.
#include "core/features/CFeature_SpecifyZoomValue.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/model/PaperGeometry.h"

namespace Qvpf {

// Replaces the stored zoom percentage by a computed one while ApplicationZoom is "Off"; both load
// methods make that test first and otherwise use the inherited lookup.
CFeature_SpecifyZoomValue::CFeature_SpecifyZoomValue(IDeviceModelMgr* manager,
                                                     CDeviceModelContainer* container,
                                                     const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_SpecifyZoomValue::ComputeZoom(const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    std::string paper;
    std::string output;
    // Both paper sizes come from the manager's current options, and anything but S_OK for either
    // one ends the computation.
    if (Manager()->GetCurrentOptionString("PaperSize", paper) != S_OK ||
        Manager()->GetCurrentOptionString("OutputPaperSize", output) != S_OK)
        return E_FAIL;
    // The cap keeps the text to four digits, well within the buffer: 141 gives "141", 12000 gives
    // "9999". The caller receives a pointer to the member buffer, which the next computation
    // overwrites.
    const uint32_t percent = std::min(CalcPaperZoomPercent(Manager(), paper, output), kMaxZoomText);
    (void)std::snprintf(m_zoomText.data(), m_zoomText.size(), "%u", percent);
    *option = m_zoomText.data();
    return S_OK;
}

HRESULT CFeature_SpecifyZoomValue::LoadCurrentOption(const char** option)
{
    if (SpecialFeature::OptionIs(Manager(), "ApplicationZoom", "Off"))
        return ComputeZoom(option);
    return CFeature_PlugIn::LoadCurrentOption(option);
}

HRESULT CFeature_SpecifyZoomValue::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                       const char** option)
{
    // The switch is read from the manager's current settings, not from the DEVMODE passed in.
    if (SpecialFeature::OptionIs(Manager(), "ApplicationZoom", "Off"))
        return ComputeZoom(option);
    return CFeature_PlugIn::LoadCurrentOptionEx(devmode, devmodeSize, option);
}

} // namespace Qvpf
