// The page state machine and the job layout of the first page.
#include "render/job/RmPageStates.h"

#include <algorithm>
#include <cmath>

#include "render/job/RmDocument.h"
#include "render/job/RmJobStream.h"
#include "render/job/RmMarkingHandOff.h"
#include "render/job/RmPageSettingOverrides.h"
#include "render/job/RmPageWriter.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/job/RmSpoolSheets.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/layout/RmSheetMedia.h"
#include "render/job/RmStreamText.h"
#include "render/base/RmUtil.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/base/RenderBridge.h"
#include "render/xl/XlJobFrame.h"
#include "render/xl/XlPageFrames.h"
#include "render/xl/XlPosterMarks.h"
#include "render/layout/RmJobLayout.h"

namespace Qvpf {

namespace {

// Paper units of 1/18432 inch in 0.1 mm.
int16_t Tenths(uint32_t units)
{
    // Adding 9216, half the divisor, rounds to the nearest tenth; the product is taken in 64 bits
    // before dividing. 18432 units (one inch) give 254, and 152391 units give 2100, an A4 width. A
    // result above 32767 would not fit the return type.
    return static_cast<int16_t>((static_cast<int64_t>(units) * 254 + 9216) / 18432);
}

// An odd remainder goes to the left and top because of the + 1: paper 2100 wide with 2015
// printable leaves 85, so centredLeft is 43 and 42 remain on the right.
void Centre(PageGeometry& g)
{
    g.centredLeft = static_cast<int16_t>((g.paperWidth - g.printableWidth + 1) / 2);
    g.centredTop = static_cast<int16_t>((g.paperHeight - g.printableHeight + 1) / 2);
}

// Fills the four sizes only. The caller sets the paper id, any landscape swap, the centring and
// the margins, and has to swap before it calls Centre.
void FillFromRecord(PageGeometry& g, const RmPaperRecord& record)
{
    g.paperWidth = Tenths(record.paperWidth);
    g.paperHeight = Tenths(record.paperHeight);
    g.printableWidth = Tenths(record.printableRight - record.printableLeft);
    g.printableHeight = Tenths(record.printableBottom - record.printableTop);
}

// The job type keeps its default when there is no OEM device or its lookup fails; the names come
// straight from the raw job options.
RmJobData JobDataOf(RmPdev* pdev)
{
    RmJobData data;
    char type[256] = {};
    if (pdev->oemPdev != nullptr && GetHeaderJobTypeA(pdev->oemPdev, type))
        data.jobType = type;
    data.documentName = pdev->jobOptions.rawJobDocument;
    data.printer = pdev->jobOptions.rawJobPrinter;
    return data;
}

// sidesWritten at 0 is what BeginPhysicalSheet and SelectPageMediaSource take as the first side of
// the job. physicalPageNumber starts at 1 because EndPhysicalPage advances it after the page it
// numbers.
void ResetCounters(RmPdev* pdev)
{
    pdev->sheetsCounted = 0;
    pdev->sidesWritten = 0;
    pdev->logicalPages = 0;
    pdev->logicalPagesValid = 1;
    pdev->cellsUsed = 0;
    pdev->sideOfSheet = 0;
    pdev->physicalPageNumber = 1;
    pdev->startPageCallValue = 0;
    pdev->oneUpOverride = 0;
}

// Sticks at 0xFFFF instead of wrapping, since a sidesWritten back at 0 would be read as the start
// of the job.
uint16_t Saturated(uint16_t v)
{
    return v == 0xFFFF ? v : static_cast<uint16_t>(v + 1);
}

} // namespace

// Builds the geometry in a local and stores it at the end, so a failed call leaves the caller's
// structure as it was. The paper id comes from the output paper setting, while the sizes come from
// the device's paper record.
int GetPageGeometry(RmPdev* pdev, PageGeometry* geometry)
{
    if (pdev == nullptr || geometry == nullptr)
        return -1;
    PageGeometry g;
    g.paperSizeId =
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingOutputPaperSize, kRmTypeUInt16));
    FillFromRecord(g, pdev->devicePaper);
    Centre(g);
    // The whole sheet counts as printable here, so the centred offsets, and the margins copied
    // from them below, become 0.
    if (pdev->jobOptions.edgeToEdge) {
        g.printableWidth = g.paperWidth;
        g.printableHeight = g.paperHeight;
        g.centredLeft = g.centredTop = 0;
    }
    g.marginLeft = g.marginRight = g.centredLeft;
    g.marginTop = g.marginBottom = g.centredTop;
    *geometry = g;
    return 0;
}

// Works on a local copy and writes to the layout state in its last steps, so a rejected
// orientation leaves the previous logical page in place.
int GetLayoutPaperGeometry(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmPaperRecord& record = pdev->currentPaper;
    PageGeometry g;
    g.paperSizeId =
        record.paperObject != nullptr ? static_cast<int16_t>(record.paperObject->key) : 0;
    FillFromRecord(g, record);
    // The record holds unturned sizes. They are swapped before Centre runs, so that the left and
    // top offsets belong to the turned paper.
    if (record.landscape) {
        std::swap(g.paperWidth, g.paperHeight);
        std::swap(g.printableWidth, g.printableHeight);
    }
    Centre(g);
    const uint64_t orientation = GetRmSettingValue(pdev, kRmSettingOrientation, kRmTypeInt16);
    if (orientation != 1 && orientation != 2)
        return -1;
    // Paper id 256 keeps its own printable area even when edge-to-edge printing is on.
    if (g.paperSizeId != 256 && pdev->jobOptions.edgeToEdge) {
        g.printableWidth = g.paperWidth;
        g.printableHeight = g.paperHeight;
        g.centredLeft = g.centredTop = 0;
    }
    g.marginLeft = g.centredLeft;
    g.marginTop = g.centredTop;
    // Right and bottom take what is left over, so the margins and the printable size add up to the
    // paper exactly: 2100 - 43 - 2015 gives 42 beside a left margin of 43.
    g.marginRight = static_cast<int16_t>(g.paperWidth - g.marginLeft - g.printableWidth);
    g.marginBottom = static_cast<int16_t>(g.paperHeight - g.marginTop - g.printableHeight);
    // User margins replace the computed ones without changing the printable size.
    if (pdev->jobOptions.userMargins && pdev->userMarginsValid) {
        const PageGeometry computed = g;
        g.marginLeft = static_cast<int16_t>(pdev->userMargins.left);
        g.marginRight = static_cast<int16_t>(pdev->userMargins.right);
        g.marginTop = static_cast<int16_t>(pdev->userMargins.top);
        g.marginBottom = static_cast<int16_t>(pdev->userMargins.bottom);
        // Margins that leave no room are dropped as a set, not one by one: left 1200 and right 900
        // on paper 2100 wide meet the limit, so all four computed margins come back.
        if (g.marginLeft + g.marginRight >= g.paperWidth ||
            g.marginTop + g.marginBottom >= g.paperHeight)
            g = computed;
    }
    pdev->layout.logicalPage = g;
    // The layout state stores 0 for setting 1 and 1 for setting 2; other values were refused
    // above.
    pdev->layout.orientation = orientation == 2 ? 1 : 0;
    return 0;
}

// The order matters: overrides go into the settings first, then the job options are loaded from
// them, then the paper, tray and layout state are built on those options. Errors collect in
// result, so the marking setting is still put back and the counters still reset before the call
// returns -1.
int PrepareJobLayout(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    // What applications set by escape holds for the whole job.
    int result = ApplyPageSettingOverrides(pdev, pdev, &pdev->pesc);
    // So do the owner and account values, through the job information the header reads.
    DocumentInfoUni* info = pdev->oemPdev != nullptr ? pdev->oemPdev->GetDocumentInfo() : nullptr;
    if (info != nullptr) {
        const auto* owner = reinterpret_cast<const BYTE*>(&pdev->pesc.owner);
        if (!info->jobInfo.SetEscapeOverrides({owner, sizeof(JobOwnerInfo)}))
            result = -1;
    }
    IDeviceModelMgr* model = pdev->deviceModel;
    const uint32_t version = GetXlStreamVersion(pdev);
    // The marking setting reads on while the options load when the job brings its second block.
    const bool markingBlock = TakeMarkingValues(pdev);
    // The job's own marking value is kept here because the setting is forced to 1 for the load; it
    // is put back afterwards whether or not the load succeeded.
    const auto marking = static_cast<uint32_t>(GetRmSettingValue(pdev, kRmSettingMarking, kRmTypeInt32));
    if (markingBlock)
        (void)SetRmSetting(kRmSettingMarking, pdev, 1);
    result |= LoadJobOptions(pdev->jobOptions, pdev, version, model, JobDataOf(pdev));
    if (markingBlock)
        (void)SetRmSetting(kRmSettingMarking, pdev, marking);
    RmLayoutState& l = pdev->layout;
    const int64_t resolution =
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    // The setting is read as a signed 16-bit value, so zero and negative readings fall back to 600
    // dots per inch in both directions.
    l.resolutionX = l.resolutionY = resolution <= 0 ? 600 : static_cast<uint16_t>(resolution);
    if (result == 0)
        result = GetLayoutPaperGeometry(pdev);
    if (result == 0)
        result = GetPageGeometry(pdev, &l.physicalPage);
    uint16_t bin = kTrayAuto;
    // A failed tray choice does not fail the job; the layout simply keeps the tray it had.
    if (result == 0 && SelectPageMediaSource(pdev, &bin) == 0)
        l.tray = bin;
    if (result == 0)
        result = LoadLayoutState(l, pdev, pdev->jobOptions, model);
    ResetCounters(pdev);
    if (result != 0)
        return -1;
    // Both codes need the finished layout state, so they come after LoadLayoutState. The last
    // argument is true for the job here and false for the single sheets in
    // BeginSheetColorAndDirection.
    ComputeFeedDirectionCode(pdev->jobOptions, l, pdev->pageDirection, true);
    pdev->jobFeedCode = JobFeedDirectionCode(l, pdev->pageDirection);
    return 0;
}

int BeginSheetColorAndDirection(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    // A colour mode other than 0 is settled before the sheet is drawn, which sheetColorFixed
    // records as 2; mode 0 leaves it at 0.
    pdev->sheetColorState = pdev->jobOptions.colorMode;
    pdev->sheetColorFixed = pdev->sheetColorState != 0 ? 2 : 0;
    // The direction code is computed even when the reset fails; the caller learns of the failure
    // from the returned value.
    const int reset = ResetPageGraphicsState(pdev, false);
    ComputeFeedDirectionCode(pdev->jobOptions, pdev->layout, pdev->pageDirection, false);
    return reset;
}

// Answers 0 for a null device or when the options forbid the turn. Otherwise the request is
// gathered from the options and the layout and decided with the device data.
int NeedsFinishingRotation(RmPdev* pdev)
{
    if (pdev == nullptr || pdev->jobOptions.noFinishingRotation)
        return 0;
    const FinishingRotationRequest request =
        MakeFinishingRotationRequest(pdev, pdev->jobOptions, pdev->layout);
    return DecideFinishingRotation(request, pdev->deviceData.get());
}

// Writes nothing to the stream. It refuses to run while a logical page is open, and reads the
// document's paper again when the layout was marked as changed. The mark itself stays set until
// EndLogicalPage clears it.
int FlushOpenNupSheet(RmPdev* pdev)
{
    if (pdev == nullptr || (pdev->pageFlags & kPageLogicalOpen) != 0)
        return -1;
    if ((pdev->pageFlags & kPageLayoutChanged) != 0 && GetLayoutPaperGeometry(pdev) != 0)
        return -1;
    return 0;
}

// Runs for each side, not only each sheet: it settles tray and layout, closes a half-filled sheet
// on a paper change, moves the sheet counters, puts in due interposers, prepares the spool, and
// last begins the page itself. It fails if a physical or logical page is still open.
int BeginPhysicalSheet(RmPdev* pdev)
{
    if (pdev == nullptr || (pdev->pageFlags & (kPagePhysicalOpen | kPageLogicalOpen)) != 0)
        return -1;
    pdev->pageFlags |= kPagePhysicalOpen;
    RmJobOptions& o = pdev->jobOptions;
    if (BeginSheetColorAndDirection(pdev) != 0)
        return -1;
    uint16_t bin = kTrayAuto;
    RmSheetFacts sheet;
    // -1 tells UpdateSheetLayout that no tray could be chosen for the page.
    sheet.pageTray = SelectPageMediaSource(pdev, &bin) == 0 ? bin : -1;
    // The sheet this side begins: a new one once the last is full.
    const bool newSheet = pdev->sidesWritten != 0 && pdev->sideOfSheet >= o.duplexSides;
    // sheetsCounted leaves out the sheet in progress and is raised only further down, hence the 2.
    // One-sided, the second page finds 0 counted and a full sheet, giving sheet 2; a duplex back
    // face finds 0 counted and room left, giving sheet 1.
    sheet.sheetNumber = static_cast<uint32_t>(pdev->sheetsCounted) + (newSheet ? 2 : 1);
    bool changed = false, trayAuto = false, duplexChanged = false;
    UpdateSheetLayout(pdev->layout, o, pdev, sheet, changed, trayAuto, duplexChanged);
    // Taken after the layout update, which works on the same layout state; WritePageStart reports
    // this bin in the job information.
    pdev->selectedBin = pdev->layout.tray;
    // A new paper starts on a new sheet.
    if (changed && o.duplexSides == 2 && SkipDuplexBackFace(pdev, NeedsBlankBackFace(pdev, 0)) != 0)
        return -1;
    // The first side counts nothing, as its sheet is only starting. For a paper change after a
    // duplex front, SkipDuplexBackFace has moved sideOfSheet from 1 to 2, so the sheet is counted
    // here and the side returns to 0.
    if (pdev->sidesWritten != 0) {
        if (changed) {
            ++pdev->sheetsCounted;
            if (pdev->sideOfSheet >= o.duplexSides)
                pdev->sideOfSheet = 0;
        } else if (pdev->sideOfSheet >= o.duplexSides) {
            ++pdev->sheetsCounted;
            pdev->sideOfSheet = 0;
        }
    }
    if (o.interposerInserts) {
        for (int16_t& position : o.interposerPositions) {
            // Positions are sheet numbers from 1, with 0 for an unused entry. The insert goes in
            // front of the sheet about to start: position 3 matches once two sheets are counted.
            if (position == 0 || position != pdev->sheetsCounted + 1)
                continue;
            // WriteBlankPage clears the physical-open flag when it ends, so the state is kept here
            // and set again after the insert.
            const bool wasOpen = (pdev->pageFlags & kPagePhysicalOpen) != 0;
            const auto tray = static_cast<uint16_t>(o.interposerInsertTray);
            // With the new-section command, a section comment stands before and after the insert.
            // Without it, a second blank page fills the insert's back face when one is due.
            bool ok = !o.newSectionCommand || WriteXlComment(pdev, "QVSN=00") == 0;
            ok = ok && ResetPageGraphicsState(pdev, false) == 0 && WriteBlankPage(pdev, tray) == 0;
            if (o.newSectionCommand)
                ok = ok && WriteXlComment(pdev, "QVSN=00") == 0;
            else if (NeedsBlankBackFace(pdev, 2))
                ok = ok && WriteBlankPage(pdev, tray) == 0;
            // Cleared so that the back side of the same sheet, which comes through here with the
            // same sheet count, does not insert it again.
            position = 0;
            if (wasOpen)
                pdev->pageFlags |= kPagePhysicalOpen;
            if (!ok)
                return -1;
        }
    }
    // Sheets of these layouts go to the intermediate spool and are written later.
    if (!pdev->oneUpOverride) {
        int spooled = 0;
        // The first matching layout wins, so a poster or booklet job does not also pass through
        // the colour or copies step. A one-up override bypasses them all.
        if (o.poster) {
            spooled = BeginPosterSheet(pdev);
        } else if (o.booklet) {
            // The spool is opened by the first booklet side only; later sides find it active and
            // go straight to BeginBookletSheet. The back order is fixed at that same moment, 0
            // when the device supports face-up booklet order and 1 otherwise.
            if ((pdev->spoolFlags & kSpoolActive) == 0) {
                spooled = StartIntermediateSpool(pdev, pdev->sidesWritten, 80);
                o.bookletBackOrder = GetCapabilitySupport(pdev, kCapBookletOrderFaceUp) ? 0 : 1;
            }
            if (spooled == 0)
                spooled = BeginBookletSheet(pdev);
        } else if (o.colorMode == 0 || o.colorSetCollect) {
            spooled = BeginColorSheet(pdev);
        } else if (o.driverCopies) {
            spooled = BeginCopiesSheet(pdev);
        }
        if (spooled != 0)
            return -1;
    }
    return BeginPhysicalPage(pdev);
}

// Acts only when sideOfSheet is 1, meaning a front is done and its back is still empty; at 0 or 2
// it returns 0 and writes nothing.
int SkipDuplexBackFace(RmPdev* pdev, bool fill)
{
    if (pdev == nullptr)
        return -1;
    if (pdev->sideOfSheet != 1)
        return 0;
    // With driver copies the empty back face is a spooled side of its own, so every copy has it.
    const bool spooled = pdev->jobOptions.driverCopies != 0;
    // The copies spool must already be active, since the front face went there; this call does not
    // open one.
    if (spooled && ((pdev->spoolFlags & kSpoolActive) == 0 || BeginCopiesSheet(pdev) != 0))
        return -1;
    bool ok = true;
    if (pdev->jobOptions.reverseOrder || fill)
        ok = WriteBlankPage(pdev, pdev->layout.tray) == 0;
    ok = ok && WriteProgressComment(pdev, u"skip backface of duplex", kProgressElapsed) == 0;
    // Runs even after a failed write, so the spooled side begun above is also ended.
    if (spooled)
        ok = EndSpooledPage(pdev) == 0 && ok;
    // The counters advance on failure too. sideOfSheet goes from 1 to 2, which makes
    // BeginPhysicalSheet treat the sheet as full.
    pdev->cellsUsed = 0;
    pdev->sidesWritten = Saturated(pdev->sidesWritten);
    ++pdev->sideOfSheet;
    return StepResult(ok);
}

// Closes the logical page, counts it and its cell, and closes the physical page once its cells are
// full. A page on which nothing was drawn is first started here, unless blank pages are skipped,
// in which case nothing is counted.
int EndLogicalPage(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    if ((pdev->pageFlags & kPageLogicalOpen) == 0) {
        if (pdev->jobOptions.skipBlankPages)
            return 0;
        // Starting an empty page must not make it look drawn on, so the drawing flag is put back
        // to its value from before the call.
        const uint32_t drawing = pdev->pageFlags & kPageDrawingStarted;
        const int started = EnsurePageStarted(pdev);
        pdev->pageFlags = (pdev->pageFlags & ~kPageDrawingStarted) | drawing;
        if (started != 0)
            return -1;
    }
    const int progress = WriteProgressComment(pdev, u"EndPage of Logical", kProgressElapsed);
    pdev->pageFlags &= ~(kPageLogicalOpen | kPageLayoutChanged);
    // A nonzero startPageCallValue leaves both counters alone. Under a one-up override the page
    // takes a cell but is not added to the logical pages.
    if (pdev->startPageCallValue == 0) {
        if (!pdev->oneUpOverride) {
            // At 0xFFFF the count stays and is marked invalid, so a reader can tell that it is no
            // longer exact.
            if (pdev->logicalPages == 0xFFFF)
                pdev->logicalPagesValid = 0;
            else
                ++pdev->logicalPages;
        }
        ++pdev->cellsUsed;
    }
    // Four pages per sheet: the first three calls leave cellsUsed at 1, 2 and 3, and the fourth
    // reaches 4 and ends the physical page, which sets it back to 0. A failed progress comment
    // does not prevent the close.
    if (pdev->cellsUsed >= pdev->jobOptions.pagesPerSheet)
        return StepResult(EndPhysicalPage(pdev) == 0 && progress == 0);
    return progress;
}

// Ends one side. Later steps still run after an earlier one fails, and the counters and flags move
// on in either case, so the next side can begin; the failure shows only in the result.
int EndPhysicalPage(RmPdev* pdev)
{
    if (pdev == nullptr || (pdev->pageFlags & kPageLogicalOpen) != 0)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    bool ok = true;
    // Poster marks and page frames are part of the page content and have to be written before the
    // EndPage operator.
    if (o.poster && o.posterMarks)
        ok = DrawPosterMarks(pdev) == 0;
    if (GetRmSettingValue(pdev, kRmSettingPageFrames, kRmTypeBool) != 0)
        ok = DrawPageFrames(pdev) == 0 && ok;
    if (!o.formCreation)
        ok = WriteXlEndPage(pdev) == 0 && WriteSpoolMarker(pdev) == 0 && ok;
    ok = WriteProgressComment(pdev, u"EndPage of Physical", kProgressElapsed) == 0 && ok;
    // Needs both flags: an active spool without an open page has nothing to end here.
    if ((pdev->spoolFlags & (kSpoolActive | kSpoolPageOpen)) == (kSpoolActive | kSpoolPageOpen))
        ok = EndSpooledSheet(pdev) == 0 && ok;
    // Cleared only now, because DrawPageFrames above still reads the number of cells used.
    pdev->cellsUsed = 0;
    pdev->sidesWritten = Saturated(pdev->sidesWritten);
    ++pdev->sideOfSheet;
    ++pdev->physicalPageNumber;
    pdev->pageFlags &= ~(kPagePhysicalOpen | kPageDrawingStarted);
    return StepResult(ok);
}

int PlaceLogicalPage(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    RmMatrix m;
    // With CTM records the replay places the page; the record keeps it as drawn. A two-up
    // booklet places it here, by the pages done before it (every other sheet turns).
    constexpr uint32_t kRecorded = kSpoolActive | kSpoolCtms | kSpoolPageOpen;
    // The identity is used only when all three spool flags are set together. In the other cases
    // the cell comes from cellsUsed, and sideOfSheet % 2 is 0 for a front and 1 for a back.
    if ((pdev->spoolFlags & kRecorded) == kRecorded && !pdev->layout.bookletTwoUp)
        m = RmMatrix{};
    else if (GetNupCellMatrix(0, &m, &pdev->layout, pdev->cellsUsed, pdev->sideOfSheet % 2,
                              pdev->logicalPages) != 0)
        return -1;
    return RecordLogicalPageCtm(pdev, m);
}

int DrawPageFrames(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    // The cell rectangles are the sheet's own dots: they are drawn in the sheet's space, with no
    // page placement that would move them off their cells.
    pdev->drawingFrames = 1;
    bool ok = true;
    if (pdev->layout.bookletTwoUp) {
        // The mark is added for this one record; the saved flags then go back whole, also when
        // recording fails.
        const uint32_t flags = pdev->spoolFlags;
        pdev->spoolFlags |= kSpoolCtmMarkB;
        ok = RecordLogicalPageCtm(pdev, RmMatrix{}) == 0;
        pdev->spoolFlags = flags;
    } else {
        ok = SetPageCtm(&pdev->pageState, RmMatrix{}) == 0;
    }
    ok = ok && DrawNupFrames(pdev, pdev->cellsUsed) == 0;
    // Reset on failure as well, so a later page is not handled as frame drawing.
    pdev->drawingFrames = 0;
    return StepResult(ok);
}

namespace {

// Combines the stamp and header/footer switches into the layer bits that ComputeSheetCtm and
// ComputeShiftedPageCtm hand to the placement.
uint32_t DrawingLayers(const RmPdev* pdev)
{
    return (pdev->stampSwitch != 0 ? kLayerStamp : 0) |
           (pdev->headerFooterSwitch != 0 ? kLayerHeaderFooter : 0);
}

// An application's shift in 0.1 mm, kept inside what the layout state holds.
int16_t ShiftTenths(int32_t base, float dots, uint16_t resolution, int sign)
{
    // 300 dots at 600 per inch give 127 tenths. A zero resolution or a value that is not finite
    // counts as no shift.
    const float tenths = resolution != 0 && std::isfinite(dots) ? dots * 254 / resolution : 0;
    const float sum = static_cast<float>(base) + sign * std::clamp(tenths, -65536.0f, 65536.0f);
    // The limit comes before the cast, because converting a float outside the 16-bit range is
    // undefined.
    return static_cast<int16_t>(std::clamp(sum, -32768.0f, 32767.0f));
}

} // namespace

int ComputeSheetCtm(RmPdev* pdev, RmMatrix* m)
{
    if (pdev == nullptr || m == nullptr)
        return -1;
    // Changes a copy, so the job's own layout keeps its cells, zoom, shifts and creep for the
    // pages that follow.
    RmLayoutState l = pdev->layout;
    l.nupCells = 1;
    l.nupColumns = l.nupRows = 1;
    l.cellsTurned = 0;
    l.nupOrder = 0;
    l.zoomOn = 0;
    l.zoomPercent = 100;
    l.marginShiftEdge = 0;
    l.imageShiftX = l.imageShiftY = 0;
    l.creepOn = 0;
    return GetNupCellMatrix(DrawingLayers(pdev), m, &l, 0, 0);
}

int ComputeShiftedPageCtm(RmPdev* pdev, RmMatrix* m, float dx, float dy, bool rotated)
{
    if (pdev == nullptr || m == nullptr)
        return -1;
    const RmLayoutState& current = pdev->layout;
    RmLayoutState l = current;
    // For a turned page the axes trade places and dy keeps its sign; otherwise dy is negated. From
    // zero shifts at 600 dots per inch, dx = dy = 300 gives X 127 and Y 127 when rotated, X 127
    // and Y -127 when not.
    if (rotated) {
        l.imageShiftX = ShiftTenths(current.imageShiftX, dy, current.resolutionY, 1);
        l.imageShiftY = ShiftTenths(current.imageShiftY, dx, current.resolutionX, 1);
    } else {
        l.imageShiftX = ShiftTenths(current.imageShiftX, dx, current.resolutionX, 1);
        l.imageShiftY = ShiftTenths(current.imageShiftY, dy, current.resolutionY, -1);
    }
    // The placement moves the page only when it is told a shift is on.
    if (l.imageShiftMode == 0 && (l.imageShiftX != 0 || l.imageShiftY != 0))
        l.imageShiftMode = 1;
    l.orientation = l.landscapeSetting = l.sheetTurned = rotated ? 1 : 0;
    // Cleared in the copy only. The turns further down read the binding edge from the current
    // layout.
    l.bindingEdge = 0;
    l.zoomOn = 0;
    l.zoomPercent = 100;
    l.nupCells = 1;
    l.nupColumns = l.nupRows = 1;
    l.nupOrder = 0;
    l.cellsTurned = 0;
    l.marginShiftEdge = 0;
    // The centred offsets replace the margins, so user margins do not move this placement.
    l.logicalPage.marginLeft = l.logicalPage.marginRight = l.logicalPage.centredLeft;
    l.logicalPage.marginTop = l.logicalPage.marginBottom = l.logicalPage.centredTop;
    if (pdev->bookletReplay[1] == 0)
        l.bookletTwoUp = 0;
    const uint32_t layers = DrawingLayers(pdev);
    if (GetNupCellMatrix(layers, m, &l, 0, pdev->sideOfSheet % 2) != 0)
        return -1;
    // A booklet's back pages and the binding edges that turn the sheet are drawn half-turned
    // about the paper.
    const RmJobOptions& o = pdev->jobOptions;
    const bool replaying =
        current.bookletTwoUp && (pdev->bookletReplay[0] != 0 || pdev->bookletReplay[1] != 0);
    const bool turnByEdge = current.bindingEdge == 3 || (current.bindingEdge == 1 && rotated) ||
                            (current.bindingEdge == 2 && !rotated);
    // The two conditions can both hold for a booklet: unturned, bound on side 2 and not replaying,
    // it gets two passes. Outside booklets only a one-cell layout can be turned, and at most once.
    int turns = 0;
    if ((o.booklet && !rotated && !replaying) ||
        (!o.booklet && current.nupCells == 1 && turnByEdge))
        ++turns;
    if (o.booklet && current.bindingSide == 2 && !replaying)
        ++turns;
    const PageGeometry& paper = current.physicalPage;
    for (int i = 0; i < turns; ++i) {
        // The call reads one matrix and writes another, so each pass starts from a copy of the
        // last result.
        const RmMatrix before = *m;
        if (ApplyPaperOffset(&l, layers, m, &before, paper.paperWidth, paper.paperHeight) != 0)
            return -1;
    }
    return 0;
}

} // namespace Qvpf
