// The private feature table the escapes and the page settings ask.
#include "render/job/RmPescDrawing.h"

#include <cstring>
#include <string>

#include "core/interfaces/IDeviceModelMgr.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"

namespace Qvpf {

namespace {

constexpr uint32_t kXl20 = 0x2000000;
constexpr uint32_t kXl21 = 0x2010000;

// In the order they are tried: a feature may have a row for each version.
constexpr PrivateFeatureRow kPrivateFeatures[] = {
    {kPescFeatureGate, 0x1071, kXl20, 0x7F8F, 65280, 65280},
    {kPescFeatureDirectBlt, 0x1072, kXl21, 16, 0, 0},
    {kPescFeatureDirectBlt, 0x1072, kXl20, 0, 0, 0},
    {kPescFeaturePageColorMode, 0x1073, kXl21, 31, 0, 0},
    {kPescFeatureLayout, 0x1074, kXl20, 799, 139, 0},
    {kPescFeatureGmb, 0x1078, kXl20, 1, 0, 0},
    {0x1105, 0x1075, kXl20, 0, 0, 0},
    {0x1106, 0x1077, kXl20, 0, 0, 0},
    {0x1107, 0x1077, kXl20, 0, 0, 0},
    {kPescFeatureJobOwner, 0x1080, kXl20, 1, 0, 0},
    {kPescFeatureAccountId, 0x1081, kXl20, 1, 0, 0},
    {kPescFeatureJobOwnerPassword, 0x1082, kXl20, 1, 0, 0},
    {kPescFeatureBillingId, 0x1083, kXl20, 1, 0, 0},
    {kPescFeatureBillingIdPassword, 0x1084, kXl20, 1, 0, 0},
    {kPescFeatureLoginName, 0x1085, kXl20, 1, 0, 0},
    {kPescFeatureDocName, 0x1086, kXl20, 1, 0, 0},
};

// The job-owner texts go only to printers of this driver's own feature set.
bool IsNativeFeatureSet(IDeviceModelMgr* model)
{
    std::string set, pdl;
    if (model == nullptr || model->GetCurrentOptionString("pfsst_FeatureSet", set) != S_OK ||
        set != "QV")
        return false;
    return model->GetCurrentOptionString("PDLKind", pdl) != S_OK || pdl != "PS";
}

// The layout row's two-sided flags; the rest of its flags hold on every printer.
constexpr uint32_t kLayoutTwoSidedFlags = 0x4 | 0x8;

// Page colour modes may be chosen only on a printer that prints colour and black and white, and
// not where the administrator's presets or the description fix the colour choice.
bool PageColorModeAllowed(RmPdev* pdev)
{
    if (pdev->pesc.colorCapability == 0 || pdev->outputColorEnforced != 0)
        return false;
    if (GetRmSettingValue(pdev, kRmSettingPageColorModeLocked, kRmTypeByte) == 1)
        return false;
    char flag[64] = {};
    return GetModelAttributeA(pdev->deviceModel, "OutputColor", "*CustomizeFlag:", sizeof(flag),
                              flag) == 0 ||
           std::strcmp(flag, "NotChange") != 0;
}

} // namespace

int CheckPrivateEscapeSupport(RmPdev* pdev, uint16_t feature, PrivateFeatureRow* row)
{
    if (pdev == nullptr)
        return -1;
    if (feature == kPescFeatureDirectBlt &&
        GetRmSettingValue(pdev, kRmSettingNoJournal, kRmTypeBool) != 0)
        return -1;
    if (feature >= kPescFeatureJobOwner && feature <= kPescFeatureDocName &&
        !IsNativeFeatureSet(pdev->deviceModel))
        return -1;
    const uint32_t version = pdev->pesc.xlVersion;
    if (version < kXl20 || version > kXl21)
        return -1;
    for (const PrivateFeatureRow& candidate : kPrivateFeatures) {
        if (candidate.feature != feature || version < candidate.minimumVersion)
            continue;
        if (feature == kPescFeaturePageColorMode && !PageColorModeAllowed(pdev))
            continue;
        if (row != nullptr) {
            *row = candidate;
            if (feature == kPescFeatureLayout && pdev->pesc.layoutCapability == 0)
                row->flags &= ~kLayoutTwoSidedFlags;
        }
        return 0;
    }
    return -1;
}

} // namespace Qvpf
