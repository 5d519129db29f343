// The finishing function set derived from the finishing features.
#include "core/features/CFeature_FunctionSettings.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/features/internal/SpecialFeatureHelpers.h"
#include "core/interfaces/IDeviceModelMgr.h"

namespace Qvpf {

namespace {

using SpecialFeature::OptionIs;
using SpecialFeature::OptionIsNot;

// True only when the option was read and equals one of the values exactly; a null manager or a
// failed read gives false, so the caller moves on to its next test.
bool OptionIsOneOf(IDeviceModelMgr* manager, const char* keyword,
                   std::initializer_list<std::string_view> values)
{
    std::string option;
    return manager != nullptr && manager->GetCurrentOptionString(keyword, option) == S_OK &&
           std::find(values.begin(), values.end(), option) != values.end();
}

} // namespace

CFeature_FunctionSettings::CFeature_FunctionSettings(IDeviceModelMgr* manager,
                                                     CDeviceModelContainer* container,
                                                     const char* keyword, const DxdNodeRef& entry)
    : CFeature_PlugIn(manager, container, keyword, entry, false)
{}

// Reduces many finishing options to one name by taking the first test that matches, so the order
// of the tests is the priority. Offset stacking comes first, then punching, stapling, folding, the
// interposer and the stacker. Moving a test changes the answer wherever two settings are active
// together.
const char* CFeature_FunctionSettings::DeriveFunctionSet() const
{
    IDeviceModelMgr* const m = Manager();
    const bool punch = OptionIsNot(m, "PunchHoleInMenu", "None");
    const bool zFold = OptionIs(m, "ZFoldHalfSheet", "On");
    // Offset stacking is the only branch that names combinations: with punching and Z-fold it
    // gives "FS_ZFold_Punch_Offset". Without it, the same two settings give just "FS_Punch".
    // Stapling is not looked at here, so offset with stapling gives "FS_Offset".
    if (OptionIsNot(m, "OffsetStacking", "None")) {
        if (punch)
            return zFold ? "FS_ZFold_Punch_Offset" : "FS_Punch_Offset";
        return zFold ? "FS_ZFold_Offset" : "FS_Offset";
    }
    if (punch)
        return "FS_Punch";
    if (OptionIsNot(m, "StapleInMenu", "Off"))
        return "FS_Staple";
    if (OptionIs(m, "FoldingType", "BiFoldAndStapleMultiple"))
        return "FS_SaddleStaple";
    if (OptionIsOneOf(
            m, "FoldingType",
            {"BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldSingle", "BiFoldMutiple"}))
        return "FS_BiFold";
    if (OptionIsOneOf(m, "FoldingType",
                      {"CTriFoldSingleInside", "CTriFoldSingleOutside", "CTriFoldSingle",
                       "ZTriFoldSingle", "ZTriFoldSingleInside", "ZTriFoldSingleOutside"}))
        return "FS_CFold";
    // Z-fold alone is reported only after punching, stapling and the other folds have been ruled
    // out.
    if (zFold)
        return "FS_ZFold";
    // Each pair needs both its switch and its tray: a front cover from another tray does not
    // count, nor does an interposer tray whose cover is off.
    const bool interposer =
        (OptionIs(m, "AddFrontCover", "On") && OptionIs(m, "FrontCoverTray", "Interposer")) ||
        (OptionIs(m, "AddBackCover", "On") && OptionIs(m, "BackCoverTray", "Interposer")) ||
        (OptionIs(m, "InsertSeparators", "True") && OptionIs(m, "SeparatorTray", "Interposer"));
    if (interposer)
        return "FS_Interposer";
    if (OptionIsNot(m, "Stacker", "False"))
        return "FS_HCStacker";
    return "FS_Default";
}

HRESULT CFeature_FunctionSettings::LoadCurrentOption(const char** option)
{
    // The stored option is not consulted, so the base class is not called. The derived text is a
    // literal and needs no owner.
    if (option == nullptr)
        return E_INVALIDARG;
    *option = DeriveFunctionSet();
    return S_OK;
}

} // namespace Qvpf
