// The two-colour mode feature.
#include "core/features/CFeature_DualColorMode.h"

#include <cstring>

#include "core/features/internal/SpecialFeatureHelpers.h"

namespace Qvpf {

// Swaps the option name in display-name queries while "OutputColor" is "DualColorRed", then lets
// the base class look up the attribute under the new name. The stored option is not touched, so
// only the shown text changes.
CFeature_DualColorMode::CFeature_DualColorMode(IDeviceModelMgr* manager,
                                               CDeviceModelContainer* container,
                                               const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, true)
{}

HRESULT CFeature_DualColorMode::GetOptionAttribute(const char* option, const char* name,
                                                   DWORD* type, const BYTE** data, DWORD* size,
                                                   LANGID language)
{
    // The names are checked for null before strcmp, and the manager is asked about the colour only
    // for "DisplayName".
    if (option != nullptr && name != nullptr && std::strcmp(name, "DisplayName") == 0 &&
        SpecialFeature::OptionIs(Manager(), "OutputColor", "DualColorRed")) {
        const char* red = nullptr;
        if (std::strcmp(option, "LightNess") == 0)
            red = "LightNess_DualColorRed";
        else if (std::strcmp(option, "Saturation") == 0)
            red = "Saturation_DualColorRed";
        // Options other than the two above leave red null and take the ordinary lookup with the
        // caller's language; the red variants are looked up with language 0.
        if (red != nullptr)
            return CFeature_PlugIn::GetOptionAttribute(red, name, type, data, size, 0);
    }
    return CFeature_PlugIn::GetOptionAttribute(option, name, type, data, size, language);
}

} // namespace Qvpf
