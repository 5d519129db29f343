// rendhost's private-escape support report.
#include "tools/rendhost/EscapeSupportReport.h"

#include <cstdio>

#include "render/base/COemPDEV.h"
#include "render/base/RmPdev.h"
#include "render/job/RmPescDrawing.h"

namespace QvRendhost {
namespace {

using namespace Qvpf;

// Lists which private escapes the sample printer supports under two PCL XL versions. The table
// pairs feature codes with the names to print. The report enables the device through a function it
// is given, sets the device's version to each value in turn and asks the support check about every
// table entry. The device's own version is saved before and put back afterwards.
constexpr struct
{
    uint16_t feature;
    const char* name;
} kFeatures[] = {
    {kPescFeatureGate, "PESC_PRIVATEGATE"},
    {kPescFeatureDirectBlt, "PESC_DIRECT_BLT"},
    {kPescFeaturePageColorMode, "PESC_SET_PAGE_COLORMODE"},
    {kPescFeatureLayout, "PESC_LAYOUT"},
    {0x1105, "0x1075"},
    {0x1106, "0x1077"},
    {0x1107, "0x1077"},
    {kPescFeatureGmb, "PESC_GMB_INTERACTION"},
    {kPescFeatureJobOwner, "PESC_JOBOWNER"},
    {kPescFeatureAccountId, "PESC_ACCOUNTID"},
    {kPescFeatureJobOwnerPassword, "PESC_JOBOWNERPASSWORD"},
    {kPescFeatureBillingId, "PESC_BILLINGID"},
    {kPescFeatureBillingIdPassword, "PESC_BILLINGIDPASSWORD"},
    {kPescFeatureLoginName, "PESC_LOGINNAME"},
    {kPescFeatureDocName, "PESC_DOCNAME"},
};

} // namespace

// The enabling function runs the callback with the device and returns a text; if that is not
// empty, it is printed as the failure.
void ShowPrivateEscapeSupport(const std::function<std::string(const EnabledDeviceUse&)>& enable)
{
    std::printf("Private escapes the sample printer supports (feature, escape, minimum version, "
                "flags, limits):\n");
    const std::string failed = enable([](COemPDEVBase* oem, const GDIINFO&, const DEVINFO&) {
        RmPdev* pdev = oem != nullptr ? oem->RenderPdev() : nullptr;
        // Leaves only the callback, so the closing blank line is still printed.
        if (!IsValidRmPdev(pdev)) {
            std::printf("  no render device\n");
            return;
        }
        std::printf("  the printer: %s, %s\n",
                    pdev->pesc.layoutCapability != 0 ? "two-sided" : "one-sided",
                    pdev->pesc.colorCapability != 0 ? "colour and black and white"
                                                    : "one colour mode");
        const uint32_t kept = pdev->pesc.xlVersion;
        // The major version is in the top byte and the minor in the next, so 0x2010000 prints as
        // 2.1.
        for (const uint32_t version : {0x2000000u, 0x2010000u}) {
            pdev->pesc.xlVersion = version;
            std::printf("  PCL XL %u.%u:\n", version >> 24, (version >> 16) & 0xFF);
            for (const auto& f : kFeatures) {
                PrivateFeatureRow row;
                // Zero means supported, and only then is the row read.
                if (CheckPrivateEscapeSupport(pdev, f.feature, &row) != 0) {
                    std::printf("    0x%04X %-23s not supported\n", f.feature, f.name);
                    continue;
                }
                std::printf("    0x%04X %-23s escape 0x%04X, from %u.%u, flags 0x%X, limits %u, %u\n",
                            f.feature, f.name, row.escape, row.minimumVersion >> 24,
                            (row.minimumVersion >> 16) & 0xFF, row.flags, row.limit1, row.limit2);
            }
        }
        // Puts back the version the loop overwrote, so the device does not keep the last one
        // tried.
        pdev->pesc.xlVersion = kept;
    });
    if (!failed.empty())
        std::printf("  %s\n", failed.c_str());
    std::printf("\n");
}

} // namespace QvRendhost
