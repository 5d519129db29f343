// N-up frames and the blank-back-face rule.
#include "render/xl/XlPageFrames.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmLocks.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlStateCache.h"
#include "render/xl/XlPageWriter.h"

namespace Qvpf {

namespace {

// Draws the black borders around the cells of an N-up sheet and decides whether a blank back face
// may be or is to be printed. DrawNupFrames first has SetupFrameLineState write the pen state and
// work out the insets, then strokes four lines per cell and ends by setting the identity page CTM.
// The blank-back side is separate and writes nothing to the page: DecideBlankBackFace combines the
// job options with media flags that DeviceDataMediaFlag reads from device data. Missing media data
// counts as permission there, while missing job state counts as a refusal.
constexpr uint16_t kDefaultResolution = 600;
constexpr uint8_t kRoundStyle = 1;
constexpr uint8_t kRopSource = 0xF0;

// A quarter point in pixels at the resolution.
double QuarterPoint(uint16_t resolution)
{
    // A resolution of 0 is taken as 600, giving 600 * 0.25 / 72 = 2.08 pixels.
    return (resolution != 0 ? resolution : kDefaultResolution) * 0.25 / 72;
}

} // namespace

// The insets are stored before anything is written, so they are usable even when -1 comes back.
// The writes form one && chain, so the first failure skips the rest.
int SetupFrameLineState(RmPdev* pdev, int32_t* insetX, int32_t* insetY)
{
    if (pdev == nullptr)
        return -1;
    const double dx = QuarterPoint(pdev->layout.resolutionX);
    const double dy = QuarterPoint(pdev->layout.resolutionY);
    // Roughly half the line width, rounded up, which keeps the stroke inside the cell: 2.08 pixels
    // gives (2.08 + 1.999) / 2 = 2.04, so 2.
    if (insetX != nullptr)
        *insetX = static_cast<int32_t>((dx + 1.999) * 0.5);
    if (insetY != nullptr)
        *insetY = static_cast<int32_t>((dy + 1.999) * 0.5);
    // One pen serves both directions, so its width is the rounded mean of the two truncated sizes:
    // 600 by 1200 dpi gives (2 + 4 + 1) / 2 = 3.
    const auto width =
        static_cast<uint16_t>((static_cast<int32_t>(dx) + static_cast<int32_t>(dy) + 1) / 2);
    return WriteXlSetClipToPage(pdev) == 0 && WriteXlSetPenWidth(pdev, width) == 0 &&
                   WriteXlSetLineJoin(pdev, kRoundStyle) == 0 &&
                   WriteXlSetLineCap(pdev, kRoundStyle) == 0 && WriteXlSolidLine(pdev) == 0 &&
                   WriteXlSetColorSpace(pdev, kXlRgb) == 0 && WriteXlNullBrush(pdev) == 0 &&
                   WriteXlSetRop(pdev, kRopSource) == 0 &&
                   WriteXlSetColorSpace(pdev, kXlRgb) == 0 && WriteXlPenRgb(pdev, 0, 0, 0) == 0
               ? 0
               : -1;
}

int DrawNupFrames(RmPdev* pdev, uint32_t cellCount)
{
    if (pdev == nullptr)
        return -1;
    // The identity written at the end must reach the printer whatever CTM was stored.
    const uint32_t compare = pdev->pageState.ctm.valid;
    pdev->pageState.ctm.valid = 0;
    int32_t insetX = 0, insetY = 0;
    bool ok = SetupFrameLineState(pdev, &insetX, &insetY) == 0;
    // The cells of the side being written: a back face mirrors its alignment and margin. The
    // cells are laid out with the pages done before the sheet, as its pages were.
    const int side = pdev->sideOfSheet % 2;
    // The min keeps the unsigned subtraction from wrapping: 10 pages with 4 cells used gives 6,
    // but 2 pages with 4 cells used gives 0.
    const uint32_t pagesDone =
        pdev->logicalPages - std::min<uint32_t>(pdev->cellsUsed, pdev->logicalPages);
    for (uint32_t i = 0; i < cellCount; ++i) {
        RmCellRect cell;
        if (GetNupCellRect(&cell, kLayerEndOfSheet, &pdev->layout, static_cast<int>(i), side,
                           pagesDone) != 0) {
            // A cell without a rectangle makes the result -1 but does not stop the remaining
            // frames.
            ok = false;
            continue;
        }
        const int32_t l = cell.left + insetX, r = cell.right - insetX;
        const int32_t t = cell.top + insetY, b = cell.bottom - insetY;
        // Left edge down, bottom edge right, right edge up, top edge left.
        ok = WriteXlLine(pdev, l, t, l, b) == 0 && ok;
        ok = WriteXlLine(pdev, l, b, r, b) == 0 && ok;
        ok = WriteXlLine(pdev, r, b, r, t) == 0 && ok;
        ok = WriteXlLine(pdev, r, t, l, t) == 0 && ok;
    }
    ok = SetPageCtm(&pdev->pageState, RmMatrix{}) == 0 && ok;
    // The saved value goes back only after the identity is set, since SetPageCtm has to run with
    // the flag cleared.
    pdev->pageState.ctm.valid = compare;
    ok = ResetPageCtm(&pdev->pageState) == 0 && ok;
    return ok ? 0 : -1;
}

// Answers 0 only for a tray entry of one of two kinds, in a new enough format, whose flag is 0.
// Any failed lookup or other entry gives 1, so absent data does not forbid a blank back.
int DeviceDataMediaFlag(RmPdev* pdev, uint16_t value, uint16_t tableId)
{
    if (pdev == nullptr || pdev->deviceData == nullptr)
        return 1;
    std::unique_ptr<DdObject> entry;
    uint16_t kind = 0;
    if (GetDdValue(false, &pdev->deviceData->ddd, &pdev->deviceData->cdd, tableId, &value, &kind,
                   entry) != kDdOk ||
        !entry)
        return 1;
    uint32_t version = 0;
    {
        // The lock covers just the version read; it is taken after GetDdValue has returned.
        const CRmLockScope hold(ERmLock::DeviceData);
        version = pdev->deviceData->ddd.formatVersion;
    }
    int flag = 1;
    if (const auto* tray = std::get_if<DdTrayObject>(&entry->body);
        tray != nullptr && version >= kDdFormatFlags &&
        (entry->kind == kDdKindTrayByNumber || entry->kind == kDdKindTrayBySetting))
        flag = tray->flag != 0 ? 1 : 0;
    (void)FreeDdObject(entry, -1);
    // The flag was copied out before the entry was freed, because `tray` points into that entry.
    return flag;
}

int DecideBlankBackFace(RmPdev* pdev, int which, uint16_t trayKind, const DdPaperObject* paper)
{
    // The layout's paper record, looked up only when the rule comes to need it.
    std::unique_ptr<DdObject> held;
    // Set on the first attempt, so a failed lookup is not repeated either. `held` owns the record
    // and must outlive the pointer handed out.
    bool looked = false;
    auto layoutPaper = [&]() -> const DdPaperObject* {
        if (!looked) {
            looked = true;
            DeviceData* data = pdev != nullptr && pdev->deviceData ? &*pdev->deviceData : nullptr;
            // Needs a non-null pdev; the calls to this lambda all come after the null return
            // below.
            const auto id = static_cast<uint16_t>(pdev->layout.physicalPage.paperSizeId);
            uint16_t kind = 0;
            if (data == nullptr ||
                GetDdValue(false, &data->ddd, &data->cdd, kDdValuePaper, &id, &kind, held) != kDdOk)
                held.reset();
        }
        return held != nullptr ? std::get_if<DdPaperObject>(&held->body) : nullptr;
    };
    // Tray 7 is judged by the paper's flag alone, the bypass tray by its table entry, the paper's
    // flag and the selected paper type, and other non-zero trays by their table entry. Tray 0
    // skips these tests. A null paper does not refuse, and the paper type setting is checked last
    // in every case that gets that far.
    auto mediaAllows = [&](uint16_t tray, const DdPaperObject* sheetPaper) {
        if (tray == kTrayKindSeven) {
            if (sheetPaper != nullptr && sheetPaper->flag == 0)
                return false;
        } else if (tray != 0) {
            if (DeviceDataMediaFlag(pdev, tray, kMediaTrayTable) == 0)
                return false;
            if (tray == kTrayBypass) {
                if (sheetPaper != nullptr && sheetPaper->flag == 0)
                    return false;
                char option[256] = {};
                COemPDEVUni* oem = pdev != nullptr ? pdev->oemPdev : nullptr;
                // Refuses only when the option was read and cannot be selected for duplex; an
                // unreadable option passes.
                if (GetFeatureOptionA(oem, "BypassPaperType", sizeof(option), option) != 0 &&
                    CanSelectPaperTypeWhenDuplex(oem, option) == 0)
                    return false;
            }
        }
        const auto paperType = static_cast<uint16_t>(
            pdev != nullptr ? GetRmSettingValue(pdev, kRmSettingPaperType, kRmTypeUInt16) : 0);
        return paperType == 0 || DeviceDataMediaFlag(pdev, paperType, kMediaPaperTypeTable) != 0;
    };
    // Answered before the null test, so this question also works without a pdev, resting then
    // largely on the given paper.
    if (which == kBlankBackMediaOnly)
        return mediaAllows(trayKind, paper) ? 1 : 0;
    if (pdev == nullptr)
        return 0;
    if (which == kBlankBackLayoutMedia)
        return mediaAllows(trayKind, layoutPaper()) ? 1 : 0;
    const RmJobOptions& o = pdev->jobOptions;
    if (o.duplexSides != 2)
        return 0;
    // The cover question needs two-sided printing and suitable media, but ignores the current
    // side, booklet and page order.
    if (which == kBlankBackCover)
        return mediaAllows(static_cast<uint16_t>(o.coverTray), layoutPaper()) ? 1 : 0;
    // Reached for a paper change or the document end: only side 1 of a non-booklet sheet
    // qualifies.
    if (pdev->sideOfSheet != 1 || o.booklet || !mediaAllows(pdev->layout.tray, layoutPaper()))
        return 0;
    if (o.reverseOrder)
        return 1;
    // In forward order a paper change gives 0, and the document end gives 1 only with driver
    // collation.
    return which == kBlankBackEndOfDocument && o.driverCollate ? 1 : 0;
}

int MediaAllowsBlankBackFace(RmPdev* pdev, const DdPaperObject* paper, uint16_t trayKind)
{
    // The paper and tray arguments are in the opposite order here.
    return DecideBlankBackFace(pdev, kBlankBackMediaOnly, trayKind, paper);
}

} // namespace Qvpf
