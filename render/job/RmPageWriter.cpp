// The page writers of the PCL XL stream.
#include "render/job/RmPageWriter.h"

#include <cstring>
#include <memory>

#include "render/devicedata/DdObject.h"
#include "render/devicedata/DeviceData.h"
#include "render/layout/RmPageCtm.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/layout/RmSheetMedia.h"
#include "render/job/RmSpoolReplay.h"
#include "render/base/RmUtil.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlJobFrame.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlPageFrames.h"
#include "render/xl/XlStateCache.h"
#include "render/job/RmJobInfo.h"

namespace Qvpf {

namespace {

// Gives the raw pointer behind a holder that can be tested and dereferenced, or null when it is
// empty. Ownership stays with the holder.
template <typename T>
DeviceData* DataOf(T& held)
{
    return held ? &*held : nullptr;
}

// Sends a code comment to the device's record sink; shared by the QVSR and QVIG writers.
int WriteCode(RmPdev* pdev, const char* name, int value)
{
    return WriteXlCodeComment(RecordSink(pdev), name, value);
}

} // namespace

int WritePageStart(RmPdev* pdev, uint32_t colourClass, int16_t mediaSource, int mediaSizeCode,
                   const float customSize[2])
{
    if (pdev == nullptr || customSize == nullptr)
        return -1;
    const int written =
        WriteXlPageStart(pdev, colourClass, mediaSource, mediaSizeCode, customSize);
    // Without job information the entry is left out. The result is that of the page start alone,
    // so an entry that fails does not change it.
    if (pdev->jobInfo != nullptr) {
        RmJobInfoPageFacts page;
        const RmJobOptions& o = pdev->jobOptions;
        page.formCreation = o.formCreation != 0;
        page.paperWidth = pdev->layout.physicalPage.paperWidth;
        page.paperHeight = pdev->layout.physicalPage.paperHeight;
        page.customSize = mediaSizeCode == kMediaCodeCustom;
        page.pageModeWord = pdev->pageModeWord;
        page.colorMode = o.colorMode;
        page.pageColorClass = pdev->pageColorClass;
        page.colorCount = pdev->pageColorCount;
        page.colorSetCollect = o.colorSetCollect != 0;
        // The bin is the one BeginPhysicalSheet took from the layout after its update.
        page.bin = pdev->selectedBin;
        page.booklet = o.booklet != 0;
        page.duplexPerSheet = o.duplexPerSheet != 0;
        page.duplexMode = pdev->layout.duplexMode;
        // A page entry that cannot be added costs the trailer's line, not the page.
        (void)AddPageJobInfo(*pdev->jobInfo, page);
    }
    return written;
}

int BeginPhysicalPage(RmPdev* pdev)
{
    if (pdev == nullptr || (pdev->pageFlags & kPageJobOpen) == 0)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    if (o.setting5149 && WriteXlComment(pdev, "InformOrientation") != 0)
        return -1;
    uint32_t colourClass = 0;
    // A set colour mode decides alone: 1 gives class 1, 2 gives 2, anything else 3. With mode 0
    // the page's own class decides: up to 1 gives 1, 2 gives 2, and a higher one fails before the
    // page start.
    if (o.colorMode != 0) {
        colourClass = o.colorMode == 2 ? 2 : o.colorMode == 1 ? 1 : 3;
    } else if (pdev->pageColorClass <= 2) {
        colourClass = pdev->pageColorClass == 2 ? 2 : 1;
    } else {
        return -1;
    }
    // Set before the page begins, because WritePageStart copies it into the job information;
    // WriteBlankPage uses 0 instead.
    pdev->pageModeWord = 2;
    // The result of the tray lookup is ignored, so a missing media code does not stop the page,
    // while a missing media size below does.
    int source = -1;
    (void)GetTrayMediaCode(DataOf(pdev->deviceData), pdev->layout.tray, source, pdev->currentTray);
    int sizeCode = 0;
    float size[2] = {};
    if (GetPageMediaSize(DataOf(pdev->deviceData), pdev->layout.physicalPage, sizeCode, size) != 0)
        return -1;
    return BeginXlPage(pdev, colourClass, static_cast<int16_t>(source), sizeCode, size);
}

int ResetPageGraphicsState(RmPdev* pdev, bool force)
{
    if (pdev == nullptr)
        return -1;
    const RmJobOptions& o = pdev->jobOptions;
    // Without force or a form overlay the cached state stays valid and only the page CTM is reset.
    if (force || o.formOverlay) {
        (void)ResetXlStateCache(pdev);
        pdev->pageState.resetRequest = 1;
        pdev->pageState.cacheResetMode = o.poster || o.booklet || o.reverseOrder ? 1 : 0;
    }
    return ResetPageCtm(&pdev->pageState);
}

int WriteQvsrComment(RmPdev* pdev)
{
    return pdev != nullptr ? WriteCode(pdev, "QVSR", QvsrValue(pdev->jobOptions)) : -1;
}

int WriteQvigComment(RmPdev* pdev, uint8_t imageClass)
{
    if (pdev == nullptr)
        return -1;
    // Repeats are skipped by comparing with the class stored below. That is stored only after a
    // successful write, so a failed comment is tried again on the next call.
    if (pdev->xlState.imageClass == imageClass)
        return 0;
    if (WriteCode(pdev, "QVIG", imageClass) != 0)
        return -1;
    pdev->xlState.imageClass = imageClass;
    return 0;
}

int NeedsBlankBackFace(RmPdev* pdev, int which)
{
    // A negative value stands for the paper-change case; the others pass through unchanged.
    return DecideBlankBackFace(pdev, which < 0 ? kBlankBackPaperChange : which, 0, nullptr);
}

int WriteSeparatorOrBlank(RmPdev* pdev, uint16_t bin, int which)
{
    if (pdev == nullptr)
        return -1;
    // The section comment takes the place of the blank page, so the bin and the reason play no
    // part in this case.
    if (pdev->jobOptions.newSectionCommand)
        return WriteXlComment(pdev, "QVSN=00");
    return NeedsBlankBackFace(pdev, which) ? WriteBlankPage(pdev, bin) : 0;
}

// Picks the tray in steps: the DEVMODE source or the tray setting, then the first tray for
// booklets and n-up, then the cover tray. It is not a plain query: it also updates firstTray,
// coverTrayFlag and coverMode, so an extra call can change the trays of later pages.
int SelectPageMediaSource(RmPdev* pdev, uint16_t* bin)
{
    if (pdev == nullptr || bin == nullptr)
        return -1;
    RmJobOptions& o = pdev->jobOptions;
    const auto source =
        static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingDefaultSource, kRmTypeInt16));
    const auto sourceSetting =
        static_cast<uint16_t>(GetRmSettingValue(pdev, kRmSettingTray, kRmTypeUInt16));
    uint16_t chosen = source;
    bool devmodeSource = true;
    // In mode 2 the tray setting wins unless it is 258. In the other modes the DEVMODE source wins
    // unless it is 15, which hands the choice to the setting.
    if (GetRmSettingValue(pdev, kRmSettingTrayBySetting, kRmTypeByte) != 2) {
        if (source == 15) {
            chosen = sourceSetting;
            devmodeSource = false;
        }
    } else if (sourceSetting != 258) {
        chosen = sourceSetting;
        devmodeSource = false;
    }
    // Cover mode 1 goes together with the tray setting; a source taken from the DEVMODE turns it
    // off for the rest of the job.
    if (devmodeSource && o.coverMode == 1)
        o.coverMode = 0;
    if (pdev->sidesWritten == 0) {
        // Remembered before the cover rules apply, so booklet and n-up sheets return to the
        // ordinary tray and not to the cover's.
        pdev->firstTray = static_cast<int16_t>(chosen);
        if (o.coverMode == 1 &&
            DecideBlankBackFace(pdev, kBlankBackLayoutMedia, static_cast<uint16_t>(o.coverTray),
                                nullptr) == 0)
            o.coverTrayFlag = 1;
    }
    if (o.booklet || pdev->layout.nupCells > 1)
        chosen = static_cast<uint16_t>(pdev->firstTray);
    if (o.coverMode == 1) {
        // One-sided, the cover is the first side only, so the mode ends at once. In duplex, the
        // second side also takes the cover tray unless coverTrayFlag is set; the next choice after
        // that ends the mode.
        if (pdev->sidesWritten == 0) {
            chosen = static_cast<uint16_t>(o.coverTray);
            if (o.duplexSides != 2)
                o.coverMode = 0;
        } else if (pdev->sidesWritten == 1 && o.duplexSides == 2 && !o.coverTrayFlag) {
            chosen = static_cast<uint16_t>(o.coverTray);
        } else {
            o.coverMode = 0;
        }
    }
    *bin = chosen;
    return 0;
}

// Sets the physical-open flag for its own page and clears it at the end, so a caller that already
// had a page open must set the flag again, as the interposer loop does.
int WriteBlankPage(RmPdev* pdev, uint16_t tray)
{
    if (pdev == nullptr)
        return -1;
    pdev->pageFlags |= kPagePhysicalOpen;
    bool ok = (pdev->pageFlags & kPageJobOpen) != 0;
    if (ok) {
        int source = -1;
        (void)GetTrayMediaCode(DataOf(pdev->deviceData), tray, source, pdev->currentTray);
        int sizeCode = 0;
        float size[2] = {};
        // Marks the page as blank while its start is written; the value returns to 2 afterwards,
        // even when a step failed.
        pdev->pageModeWord = 0;
        // The steps stop at the first failure, so EndPage is written only after the page start,
        // the identity CTM and the comment have succeeded.
        ok = GetPageMediaSize(DataOf(pdev->deviceData), pdev->layout.physicalPage, sizeCode,
                              size) == 0 &&
             BeginXlPage(pdev, pdev->jobOptions.colorMode != 0 ? 3 : 1,
                         static_cast<int16_t>(source), sizeCode, size) == 0 &&
             RecordLogicalPageCtm(pdev, RmMatrix{}) == 0 &&
             WriteXlComment(pdev, "QVCC=00") == 0 && WriteXlEndPage(pdev) == 0;
        pdev->pageModeWord = 2;
    }
    pdev->pageFlags &= ~kPagePhysicalOpen;
    return StepResult(ok);
}

} // namespace Qvpf
