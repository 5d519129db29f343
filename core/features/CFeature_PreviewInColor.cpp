// The colour preview feature.
#include "core/features/CFeature_PreviewInColor.h"

#include "core/features/internal/SpecialFeatureHelpers.h"

namespace Qvpf {

// Answers the default option of the colour preview from the current colour settings and leaves
// every other attribute to CFeature_PlugIn.
CFeature_PreviewInColor::CFeature_PreviewInColor(IDeviceModelMgr* manager,
                                                 CDeviceModelContainer* container,
                                                 const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_PreviewInColor::GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                                   DWORD* size)
{
    // Only the default is computed; the options and the current value still follow the inherited
    // path.
    if (!SpecialFeature::IsDefaultOption(name))
        return CFeature_PlugIn::GetAttributeValue(name, type, data, size);
    using SpecialFeature::OptionIs;
    // Either setting alone is enough for "Off".
    const bool mono =
        OptionIs(Manager(), "ColorSwitch", "Mono") || OptionIs(Manager(), "OutputColor", "Gray");
    return SpecialFeature::AnswerText(mono ? "Off" : "On", type, data, size);
}

} // namespace Qvpf
