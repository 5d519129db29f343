// The drawing layers of a page.
#include "render/job/RmPageLayers.h"

#include "render/base/RmPdev.h"

namespace Qvpf {
namespace {

// Keeps the switches of the stamp and header/footer layers in the device state and works out from
// the layout whether the logical page is turned.
bool StampSet(const RmJobOptions& o)
{
    return o.StampPerSheet != 0 || o.StampPerPage != 0;
}

} // namespace

int SetStampDrawing(RmPdev* pdev, bool stampOn, bool headerFooterOn)
{
    constexpr uint32_t kOpenPage = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
    // All three flags must be set; a started document without an open physical page is refused.
    if (pdev == nullptr || (pdev->pageFlags & kOpenPage) != kOpenPage)
        return -1;
    if (stampOn) {
        // The job is checked for something to draw only when the switch goes from off to on.
        const bool wasOff = pdev->stampSwitch == 0;
        pdev->stampSwitch = 1;
        if (wasOff && !StampSet(pdev->jobOptions) && !pdev->jobOptions.HeaderFooterItemsSet)
            return -1;
    } else {
        pdev->stampSwitch = 0;
    }
    pdev->headerFooterSwitch = headerFooterOn ? 1 : 0;
    return 0;
}

int IsLogicalPageRotated(const RmPdev* pdev)
{
    if (pdev == nullptr)
        return 0;
    const RmJobOptions& o = pdev->jobOptions;
    const RmLayoutState& l = pdev->layout;
    const uint32_t r0 = o.booklet ? l.landscapeSetting : l.orientation;
    // Turned cells invert the landscape setting; otherwise a single cell follows r0 and several
    // cells follow the landscape setting.
    const uint32_t r = l.cellsTurned ? (l.landscapeSetting == 0 ? 1 : 0)
                                     : (l.nupCells == 1 ? r0 : l.landscapeSetting);
    const bool replaying = pdev->bookletReplay[0] != 0 || pdev->bookletReplay[1] != 0;
    // A booklet inverts the answer, so r = 1 gives 0, except while a two-up booklet is replayed.
    if (!o.booklet || (l.bookletTwoUp && replaying))
        return r != 0 ? 1 : 0;
    return r != 0 ? 0 : 1;
}

} // namespace Qvpf
