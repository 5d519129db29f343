// Spooled sheets: their starts and ends, booklet order, and the replays of copies and posters.
#include "render/job/RmSpoolSheets.h"

#include <vector>

#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/job/RmJobStream.h"
#include "render/job/RmPageWriter.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/layout/RmBookletPlacement.h"
#include "render/layout/RmPosterPlacement.h"
#include "render/layout/RmSheetMedia.h"

namespace Qvpf {

namespace {

// Collects the pages of a job in the intermediate spool and writes them later in another order,
// size or number. A Begin function readies the spool and opens the page numbered firstSpooledPage
// + spooledPageCount, keeping its geometry beside it. The matching End then either leaves the page
// for later (driver copies, booklets) or replays it at once and closes the spool (posters,
// automatic colour). At the end of the job ReplaySpooledJob writes what is still held. The state
// is shared through RmPdev, and booklet and copy sheets need its sidesWritten to agree with the
// next spool number.
constexpr uint32_t kJobStarted = kPageDocumentStarted | kPageJobOpen;
constexpr uint16_t kJobSpoolCapacity = 80;
constexpr uint32_t kReplayAll = 0x1F;
// This set and the next split one face between two pages: 0x9 starts it and 0xE finishes it, both
// placing CTMs. Together they make 0xF, so kReplayClipToPage (0x10) is asked for only through
// kReplayAll, when a booklet page has the face to itself.
constexpr uint32_t kReplayFirstOfTwo = 0x9;  // page begin and CTMs
constexpr uint32_t kReplaySecondOfTwo = 0xE; // CTMs and the page's end

bool Active(const RmPdev* pdev)
{
    return (pdev->spoolFlags & kSpoolActive) != 0;
}

bool PageOpen(const RmPdev* pdev)
{
    return (pdev->spoolFlags & kSpoolPageOpen) != 0;
}

// Page numbers run through the job and not from the start of the spool: with firstSpooledPage 20
// and 3 pages held, the next is 23.
uint16_t NextSpoolPage(const RmPdev* pdev)
{
    return static_cast<uint16_t>(pdev->firstSpooledPage + pdev->spooledPageCount);
}

// The sheet's page begun in the spool with the job's colour collection, and its logical page
// kept beside it.
int BeginSheetPage(RmPdev* pdev, uint32_t kind)
{
    const RmJobOptions& o = pdev->jobOptions;
    const uint16_t page = NextSpoolPage(pdev);
    const auto limit = static_cast<uint16_t>(o.colorSetLimit);
    if (BeginSpooledPage(pdev, page, pdev->sheetColorState, kind,
                         static_cast<uint32_t>(o.colorSetCollect), limit,
                         static_cast<uint32_t>(o.colorSetValue)) != 0)
        return -1;
    // Stored under the page's own number because the replay may come when pdev->layout already
    // describes a later page; the booklet and poster replays load it back from there.
    return StoreSpoolSheetGeometry(pdev, pdev->layout, pdev->layout.orientation, page);
}

// A spool that is already active is kept, so later sheets of the job are added to it.
int StartJobSpool(RmPdev* pdev)
{
    return Active(pdev) ? 0 : StartIntermediateSpool(pdev, pdev->sidesWritten, kJobSpoolCapacity);
}

// A spool of one sheet, made anew.
int RestartSheetSpool(RmPdev* pdev)
{
    if (CloseIntermediateSpool(pdev) != 0)
        return -1;
    return StartIntermediateSpool(pdev, pdev->sidesWritten, 1);
}

// A failed lookup also gives -1, which the replay takes as "keep the recorded media source", so it
// does not stop the job.
int TrayMedia(RmPdev* pdev, uint16_t tray)
{
    int code = -1;
    if (GetTrayMediaCode(pdev->deviceData.get(), tray, code, pdev->currentTray) != 0)
        return -1;
    return code;
}

// A page replayed with the sheet's colour: found from the pages in automatic colour mode, else
// the job's fixed one.
int ReplayWithColour(RmPdev* pdev, uint16_t page, uint32_t flags, const RmMatrix* matrices,
                     uint16_t other, int32_t colorMode, int32_t media)
{
    if (colorMode == 0)
        return ReplaySpooledSheet(pdev, page, flags, matrices, other, false, media);
    // In a fixed mode `other` has no influence: modes 1 and 2 are their own class and the rest
    // give class 3.
    const uint32_t fixed = colorMode == 1 ? 1 : colorMode == 2 ? 2 : 3;
    return ReplaySpooledPage(pdev, page, flags, fixed, matrices, media);
}

} // namespace

// Sheets are spread so that subsets differ by at most one sheet, the longer ones first. For 18
// pages and 2 sheets per subset there are 5 sheets in 3 subsets of 2, 2 and 1 sheets: pages 0-7,
// 8-15 and 16-17, the last cut at the final page. Ranges are relative to page 0, so the caller
// adds its first page.
int SplitBookletSubsets(int32_t pages, bool reverse, int32_t sheetsPerSubset, BookletRange* ranges)
{
    if (pages < 1 || sheetsPerSubset < 1)
        return -1;
    const int32_t sheets = (pages + 3) / 4;
    const int32_t count = (sheets + sheetsPerSubset - 1) / sheetsPerSubset;
    if (ranges == nullptr)
        return count;
    int32_t start = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t own = sheets / count + (i < sheets % count ? 1 : 0);
        int32_t end = start + 4 * own - 1;
        if (end > pages - 1)
            end = pages - 1;
        ranges[reverse ? count - 1 - i : i] = BookletRange{start, end};
        start = end + 1;
    }
    return count;
}

// A sheet has two faces with two pages each, so 8 pages give 4 faces. With the cover flag the
// sheet holding page 0 has one face only: 6 pages give 3 faces, one for the cover and two for the
// inner sheet.
int32_t BookletFaceCount(int32_t first, int32_t last, int32_t coverFlag)
{
    if (coverFlag != 0 && first == 0)
        return ((last + 6) / 4) * 2 - 1;
    return ((last - first + 4) / 4) * 2;
}

// A face pairs a page counted from the front with one counted from the back. For pages 0-7 with
// binding side 0, back order 0 starts at the fold with 4 and 3 on face 0 and ends with 0 and 7 on
// face 3; back order 1 starts with 0 and 7. The halves swap from one face to the next, and again
// for binding side 1.
int32_t BookletPageAtFace(int32_t first, int32_t last, int32_t face, int32_t bindingSide,
                          int32_t half, int32_t backOrder, int32_t coverFlag)
{
    const int32_t faces = BookletFaceCount(first, last, coverFlag);
    const bool otherSide = bindingSide == 1;
    const bool secondHalf = half == 1;
    int32_t page = 0;
    if (backOrder == 0) {
        // The single-faced cover has no other side, which would upset the front and back parity of
        // the faces. Adding one treats the missing face as present.
        const int32_t cover = first == 0 && faces == face + 1 && coverFlag != 0 ? 1 : 0;
        const bool x = (((face + cover) % 2) != 0) != otherSide;
        page = x != secondHalf ? first + faces - face - 1 : first + faces + face;
    } else {
        const int32_t cover = first == 0 && coverFlag != 0 && face != 0 ? 1 : 0;
        const bool x = (((face + cover) % 2) != 0) != otherSide;
        page = x != secondHalf ? first + 2 * faces - face - 1 : first + face;
    }
    // Slots past the end are padding: with last 5, the slots for pages 6 and 7 come out blank.
    return page > last ? kBlankBookletPage : page;
}

int BeginPosterSheet(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    if (o.booklet || o.pagesPerSheet != 1 || PageOpen(pdev))
        return -1;
    // Driver copies need the whole job kept for repeating; otherwise the sheet is replayed when it
    // ends, so a spool for one sheet is enough.
    const int ready = o.driverCopies ? StartJobSpool(pdev) : RestartSheetSpool(pdev);
    return ready == 0 ? BeginSheetPage(pdev, kSpoolKindPoster) : -1;
}

// Unlike the other sheet starts this one does not open a spool: it must be active already, and its
// next number must equal the sides written so far.
int BeginBookletSheet(RmPdev* pdev)
{
    if (pdev == nullptr || !Active(pdev) || PageOpen(pdev) ||
        pdev->sidesWritten != NextSpoolPage(pdev))
        return -1;
    return BeginSheetPage(pdev, kSpoolKindBooklet);
}

int BeginColorSheet(RmPdev* pdev)
{
    if (pdev == nullptr || PageOpen(pdev))
        return -1;
    if (pdev->jobOptions.driverCopies)
        return StartJobSpool(pdev) == 0 ? BeginSheetPage(pdev, kSpoolKindCopies) : -1;
    return RestartSheetSpool(pdev) == 0 ? BeginSheetPage(pdev, kSpoolKindColor) : -1;
}

int BeginCopiesSheet(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    // StartJobSpool must run before the numbers are compared, since NextSpoolPage has to describe
    // the spool the page will go into.
    if (o.booklet || o.poster || PageOpen(pdev) || StartJobSpool(pdev) != 0 ||
        pdev->sidesWritten != NextSpoolPage(pdev))
        return -1;
    return BeginSheetPage(pdev, kSpoolKindCopies);
}

int EndSpooledSheet(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    // Tested first because driver copies hold back booklets, posters and colour sheets alike until
    // ReplaySpooledJob.
    if (o.driverCopies)
        return EndSpooledPage(pdev);
    if (o.booklet)
        return EndBookletSheet(pdev);
    if (o.poster) {
        if (!Active(pdev))
            return -1;
        // Read before EndSpooledPage, as ending the page may change the count the number is made
        // from.
        const uint16_t page = NextSpoolPage(pdev);
        bool ok = EndSpooledPage(pdev) == 0;
        ok = ok && ReplayPosterTiles(pdev, page) == 0;
        // The close is the left operand so that it runs even when ending or replaying the page
        // failed.
        return StepResult(CloseIntermediateSpool(pdev) == 0 && ok);
    }
    if (o.colorMode != 0 && o.colorSetCollect == 0)
        return -1;
    // ReplayNupSheet ends the page, replays it and closes the spool itself, so no EndSpooledPage
    // comes before it.
    return Active(pdev) ? ReplayNupSheet(pdev) : -1;
}

int EndBookletSheet(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    if (!PageOpen(pdev) || !o.booklet || o.poster || o.driverCopies)
        return -1;
    if (EndSpooledPage(pdev) != 0)
        return -1;
    const int32_t sheets = o.bookletSubsetSheets;
    // Only kind 2 writes subsets while the job is still running; the other kinds stay in the spool
    // until it is flushed.
    if (o.bookletKind != 2 || sheets <= 0)
        return 0;
    const bool firstSubset = pdev->firstSpooledPage == 0;
    // The single-faced cover takes two pages instead of four, so with 5 sheets the first subset is
    // full at 18 pages and later ones at 20.
    const int32_t full = 4 * sheets - (firstSubset && o.coverTrayFlag ? 2 : 0);
    if (pdev->spooledPageCount < full)
        return 0;
    const int flushed = FlushBookletSheets(pdev);
    return StepResult(CloseIntermediateSpool(pdev) == 0 && flushed == 0);
}

// Replays what the spool holds without closing it, so ReplaySpooledCopies can call it once per
// copy. An inactive or empty spool counts as success.
int FlushBookletSheets(RmPdev* pdev)
{
    if (pdev == nullptr || (pdev->pageFlags & kJobStarted) != kJobStarted)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    if (!o.booklet || o.poster)
        return -1;
    if (!Active(pdev) || pdev->spooledPageCount == 0)
        return 0;
    const int32_t n = pdev->spooledPageCount;
    const int32_t first = pdev->firstSpooledPage;
    const int32_t s = o.bookletSubsetSheets;
    const auto steps = static_cast<uint16_t>(s > 0 ? s - 1 : 0);
    int result = 0;
    if (o.driverCopies && o.bookletKind == 2) {
        const int32_t a = 4 * s;
        if (a <= 0)
            return -1;
        const int32_t subsets = o.coverTrayFlag ? (n + a - 3) / a : (n + a - 1) / a;
        for (int32_t k = 0; k < subsets; ++k) {
            const int32_t i = o.reverseOrder ? subsets - 1 - k : k;
            int32_t j = first + i * a;
            // Subsets after the first start two pages earlier to make up for the short cover
            // sheet: with 5 sheets (a = 20) the first covers pages 0-17 and the next starts at 18.
            if (j != 0 && o.coverTrayFlag)
                j -= 2;
            const int32_t end = i == subsets - 1            ? first + n - 1
                                : i == 0 && o.coverTrayFlag ? a - 3
                                                            : j + a - 1;
            if (end < j)
                return -1;
            result |= ReplayBookletSubset(pdev, j, end, steps);
        }
        return result;
    }
    if (o.bookletKind != 1)
        return ReplayBookletSubset(pdev, first, first + n - 1, steps);
    const int count = SplitBookletSubsets(n, o.reverseOrder != 0, s, nullptr);
    if (count <= 0)
        return -1;
    std::vector<BookletRange> ranges(static_cast<size_t>(count));
    (void)SplitBookletSubsets(n, o.reverseOrder != 0, s, ranges.data());
    // The range with the lowest pages is the longest, and reverse order puts it last in the
    // vector. Its creep steps serve all subsets: pages 0-7 give 7 / 4 = 1.
    const BookletRange& r0 = ranges[o.reverseOrder ? ranges.size() - 1 : 0];
    const auto creep = static_cast<uint16_t>((r0.last - r0.first) / 4);
    for (const BookletRange& r : ranges)
        result |= ReplayBookletSubset(pdev, first + r.first, first + r.last, creep);
    return result;
}

int ReplayBookletSubset(RmPdev* pdev, int32_t first, int32_t last, uint16_t creepSteps)
{
    if (pdev == nullptr || last < first || (pdev->pageFlags & kJobStarted) != kJobStarted)
        return -1;
    if (pdev->spooledPageCount == 0)
        return 0;
    const RmJobOptions& o = pdev->jobOptions;
    const RmLayoutState& l = pdev->layout;
    const int32_t faces = BookletFaceCount(first, last, o.coverTrayFlag);
    if (faces <= 0)
        return -1;
    // The index of the last sheet, which is also its number of creep steps: 4 faces, or 3 with a
    // single-faced cover, give 1.
    int32_t extent = (faces - 1) / 2;
    int32_t offset = 0;
    // A later subset shorter than the nominal size is counted as the final sheets of a full one.
    // With creepSteps 4 and 4 faces, extent 1 becomes 4 and offset 3, so its sheets get indexes 3
    // and 4.
    if (extent < creepSteps && first != 0 && l.creepMarginOn) {
        offset = creepSteps - extent;
        extent = creepSteps;
    }
    // Reverse output swaps the direction in which the sheets are run through, so the two settings
    // cancel out when both are on.
    const int32_t order = (o.bookletBackOrder != 0) != (o.reverseOrder != 0) ? 1 : 0;
    const uint32_t turned = l.bindingSide == 2 ? 1 : 0;
    // A two-sided cover sheet has page 0 on one face and page 1 on the other, and both must name
    // the cover tray. With the cover tray flag page 1 is already on the next sheet.
    const auto isCover = [&](int32_t page) { return page == 0 || (page == 1 && !o.coverTrayFlag); };
    for (int32_t i = 0; i < faces; ++i) {
        const int32_t r =
            BookletPageAtFace(first, last, i, l.bindingSide, 0, order, o.coverTrayFlag);
        const int32_t t =
            BookletPageAtFace(first, last, i, l.bindingSide, 1, order, o.coverTrayFlag);
        const bool cover = o.coverMode == 1 && (isCover(r) || isCover(t));
        const int32_t media = cover ? TrayMedia(pdev, static_cast<uint16_t>(o.coverTray)) : -1;
        if (r == -1 || t == -1)
            return -1;
        const bool blankR = r == kBlankBookletPage, blankT = t == kBlankBookletPage;
        // Both halves are empty only for a range of one page, which has 2 faces but fills one
        // slot. In order 0 the empty face comes before the page and is written; in order 1 it
        // would come after and is left out.
        if (blankR && blankT) {
            if (order == 0 &&
                WriteBlankPage(pdev, cover ? static_cast<uint16_t>(o.coverTray) : l.tray) != 0)
                return -1;
            continue;
        }
        const auto u = static_cast<uint16_t>(offset + i / 2);
        const auto e = static_cast<uint16_t>(extent);
        const auto replay = [&](int32_t half, int32_t page, uint32_t flags, int32_t other) {
            const uint16_t otherPage = other < 0 ? kNoSpooledPage : static_cast<uint16_t>(other);
            return ReplayBookletPage(pdev, half, turned, static_cast<uint16_t>(page), flags,
                                     otherPage, o.colorMode, media, e, u);
        };
        int done = 0;
        if (blankR || blankT) {
            // A page alone on its face has to both begin and end it, so it gets all flags and no
            // partner for its colour.
            done = blankT ? replay(0, r, kReplayAll, -1) : replay(1, t, kReplayAll, -1);
        } else if (r > t) {
            // The higher page number carries the page begin and the lower one the page end, for
            // example 7 and 0 on the outer face of 8 pages. Each names the other so that automatic
            // colour finds one class for the whole face.
            done = replay(0, r, kReplayFirstOfTwo, t) | replay(1, t, kReplaySecondOfTwo, r);
        } else {
            done = replay(1, t, kReplayFirstOfTwo, r) | replay(0, r, kReplaySecondOfTwo, t);
        }
        if (done != 0)
            return -1;
    }
    if (first == last && o.driverCollate && !o.newSectionCommand &&
        WriteBlankPage(pdev, l.tray) != 0)
        return -1;
    return ResetPageGraphicsState(pdev, false);
}

int ReplayBookletPage(RmPdev* pdev, int32_t half, uint32_t turned, uint16_t page,
                      uint32_t replayFlags, uint16_t otherPage, int32_t colorMode, int32_t media,
                      uint16_t creepSteps, uint16_t creepIndex)
{
    if (pdev == nullptr)
        return -1;
    // A local copy takes the geometry saved with this page, leaving the device's current layout
    // untouched.
    RmLayoutState layout = pdev->layout;
    if (LoadSpoolSheetGeometry(pdev, &layout.logicalPage, &layout.orientation, page) != 0)
        return -1;
    BookletCellParams params;
    RmMatrix matrices[3];
    if (FillBookletCellParams(&params, &pdev->jobOptions, &layout, static_cast<uint32_t>(half),
                              turned, page, creepSteps, creepIndex) != 0 ||
        ComposeBookletPageMatrix(&matrices[0], &params) != 0)
        return -1;
    // A two-up page gets three placements: the full one, one without the binding margin on half 0,
    // and one without binding margin or creep. Otherwise all three are equal.
    matrices[1] = matrices[2] = matrices[0];
    if (layout.bookletTwoUp) {
        BookletCellParams inner = params;
        if (half == 0)
            inner.bindingMargin = 0;
        BookletCellParams bare = params;
        bare.bindingMargin = bare.creepMargin = bare.creepSize = 0;
        if (ComposeBookletPageMatrix(&matrices[1], &inner) != 0 ||
            ComposeBookletPageMatrix(&matrices[2], &bare) != 0)
            return -1;
    }
    return ReplayWithColour(pdev, page, replayFlags, matrices, otherPage, colorMode, media);
}

int ReplaySpooledCopies(RmPdev* pdev)
{
    if (pdev == nullptr || !Active(pdev))
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    const uint16_t tray = pdev->layout.tray;
    const auto cover = static_cast<uint16_t>(o.coverTray);
    const auto interposer = static_cast<uint16_t>(o.interposerAfterJobTray);
    // Copies are repeated here only when the driver collates; otherwise the job is run through
    // once.
    const int copies = o.driverCollate && o.copies > 1 ? o.copies : 1;
    // Every copy writes each page's own matrix, also where the page before left the same one.
    const uint32_t tracking = pdev->pageState.ctm.valid;
    pdev->pageState.ctm.valid = 0;
    int result = 0;
    for (int k = 0; k < copies; ++k) {
        if (k > 0)
            result |= WriteSeparatorOrBlank(pdev, tray, 1);
        // Reverse order turns the extras round too: the after-job interposer leads and the cover
        // of mode 2 trails. Cover mode 1 adds no page here; ReplayBookletSubset gives the cover
        // face another media source instead.
        if (o.reverseOrder && o.interposerAfterJob) {
            result |= ResetPageGraphicsState(pdev, false) | WriteBlankPage(pdev, interposer) |
                      WriteSeparatorOrBlank(pdev, interposer, 2);
        } else if (!o.reverseOrder && o.coverMode == 2) {
            result |= WriteBlankPage(pdev, cover) | WriteSeparatorOrBlank(pdev, cover, 2);
        }
        result |= o.booklet ? FlushBookletSheets(pdev) : ReplaySpooledPages(pdev);
        if (o.reverseOrder && o.coverMode == 2) {
            result |= WriteBlankPage(pdev, cover);
        } else if (!o.reverseOrder && o.interposerAfterJob) {
            result |= ResetPageGraphicsState(pdev, false);
            if (interposer == tray)
                result |= WriteSeparatorOrBlank(pdev, tray, 2) | WriteBlankPage(pdev, tray);
            else
                result |= WriteBlankPage(pdev, interposer);
        }
    }
    // Reached after failures as well, since the loop collects results instead of returning early.
    pdev->pageState.ctm.valid = tracking;
    return result != 0 ? -1 : 0;
}

int ReplaySpooledPages(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    const int32_t n = pdev->spooledPageCount;
    int result = 0;
    for (int32_t k = 0; k < n; ++k) {
        const auto page =
            static_cast<uint16_t>(pdev->firstSpooledPage + (o.reverseOrder ? n - 1 - k : k));
        // Only page begins are asked for and no CTMs, which is why no matrices are passed.
        result |= o.poster ? ReplayPosterTiles(pdev, page)
                           : ReplayWithColour(pdev, page, kReplayPageBegins, nullptr,
                                              kNoSpooledPage, o.colorMode, -1);
    }
    return result != 0 ? -1 : 0;
}

int ReplayPosterTiles(RmPdev* pdev, uint16_t page)
{
    if (pdev == nullptr)
        return -1;
    RmLayoutState layout = pdev->layout;
    PosterTileGrid grid;
    if (LoadSpoolSheetGeometry(pdev, &layout.logicalPage, &layout.orientation, page) != 0 ||
        ComputePosterTileGrid(0, &layout, &grid) != 0)
        return -1;
    const int32_t tiles = grid.columns * grid.rows;
    int result = 0;
    // The whole page is replayed once per tile, each time under that tile's matrix: a grid of 2
    // columns and 3 rows writes it 6 times, from tile 5 down to 0 in reverse order.
    for (int32_t k = 0; k < tiles; ++k) {
        const int32_t t = pdev->jobOptions.reverseOrder ? tiles - 1 - k : k;
        RmMatrix tile;
        if (PosterTileMatrix(&grid, t, &tile) != 0)
            return -1;
        result |= ReplayWithColour(pdev, page, kReplayFirstOfTwo, &tile, kNoSpooledPage,
                                   pdev->jobOptions.colorMode, -1);
    }
    return StepResult(ResetPageGraphicsState(pdev, false) == 0 && result == 0);
}

int ReplaySpooledJob(RmPdev* pdev)
{
    if (pdev == nullptr || !Active(pdev))
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    int result = 0;
    // A deferred header has to go out before any replayed page.
    if (o.deferJobHeader)
        result |= BeginXlJob(pdev, 0);
    if (o.driverCopies)
        result |= ReplaySpooledCopies(pdev);
    else if (o.booklet)
        result |= FlushBookletSheets(pdev);
    else
        result = -1;
    // The job's end and the close of the spool follow even when the replay failed or there was
    // nothing it could replay; the failure is still returned.
    result |= EndXlJob(pdev);
    result |= CloseIntermediateSpool(pdev);
    return result != 0 ? -1 : 0;
}

} // namespace Qvpf
