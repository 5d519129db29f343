// The independent scaling feature.
#include "core/features/CFeature_IndependentScaling.h"

#include <string>

#include "core/config/CPreConfigInfo.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

// Gates the stored option behind the administrator presets: the base class is asked only when the
// display action for this keyword is "SHOW", and otherwise the answer is "Off". The plain read
// goes through the DEVMODE read, so both follow the same gate.
CFeature_IndependentScaling::CFeature_IndependentScaling(IDeviceModelMgr* manager,
                                                         CDeviceModelContainer* container,
                                                         const char* keyword,
                                                         const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

HRESULT CFeature_IndependentScaling::LoadCurrentOption(const char** option)
{
    // A null DEVMODE with size 0 is passed on to the base class if the presets show the feature.
    return LoadCurrentOptionEx(nullptr, 0, option);
}

HRESULT CFeature_IndependentScaling::LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                                         const char** option)
{
    if (option == nullptr)
        return E_INVALIDARG;
    const CPreConfigInfo presets(Manager() != nullptr ? Manager()->GetPrinter() : nullptr, nullptr);
    std::string action;
    // A preset that is absent, or any action other than exactly "SHOW", hides the stored value;
    // the caller still gets S_OK, and the stored option is left as it was.
    if (presets.GetDisplayAction(GetName(), action) && action == "SHOW")
        return CFeature_PlugIn::LoadCurrentOptionEx(devmode, devmodeSize, option);
    *option = "Off";
    return S_OK;
}

} // namespace Qvpf
