// The render side of a document.
#include "render/job/RmDocument.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "render/job/RmFormOverlays.h"
#include "render/job/RmJobInfo.h"
#include "render/job/RmJobStream.h"
#include "render/job/RmMarkingHandOff.h"
#include "render/job/RmPageStates.h"
#include "render/job/RmPageWriter.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolSheets.h"
#include "render/job/RmSubJobs.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettingReaders.h"
#include "render/settings/RmSettings.h"
#include "render/job/RmStreamText.h"
#include "render/base/RmResourceModule.h"
#include "render/base/RmTempFileRecords.h"
#include "render/base/RmUtil.h"
#include "render/color/ColorEngine.h"
#include "render/xl/XlBitmapRotation.h"
#include "render/xl/XlJobResources.h"
#include "render/xl/XlOutputSink.h"
#include "render/base/RmFileIo.h"
#include "render/xl/XlJobFrame.h"
#include "render/xl/XlStateCache.h"
#include "render/layout/RmJobLayout.h"
#include "render/layout/RmSheetMedia.h"
#include "core/util/FileHelpers.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// The image setting: 0 uncompressed, 2 JPEG photographs, others run-length.
constexpr uint16_t kImageSettingId = 330;
// The file a fax job leaves for the render side to delete at its end.
constexpr uint16_t kFaxJobFileSetting = 375;

// These two bits are tested and cleared together: a page may be output only while both stand, and
// EndJob and AbortJobOutput drop both, so that nothing more is started until RmStartDocOutput runs
// again.
constexpr uint32_t kJobStarted = kPageDocumentStarted | kPageJobOpen;

// AbortJobOutput sets this bit and leaves it set after its cleanup. RmStartDocJob and
// RmStartDocOutput clear it, so every output step between the abort and the next document start is
// refused.
bool Aborted(const RmPdev* pdev)
{
    return (pdev->pageFlags & kPageJobAborted) != 0;
}

// A missing sink counts as not open, so callers may close the sink on a true answer without a null
// test of their own.
bool SinkOpen(const RmPdev* pdev)
{
    return pdev->outputSink != nullptr && pdev->outputSink->mode != kSinkClosed;
}

// A marked job is written whole into a temp file for the marking library, never straight to
// the printer: without its file nothing of it is written.
int ReplayMarkedJob(RmPdev* pdev)
{
    XlOutputSink* sink = pdev->outputSink.get();
    WCHAR jobFile[MAX_PATH] = {};
    // The tests run left to right: a name is made only for an existing sink, and the file is
    // opened only under a made name.
    if (sink == nullptr || MakeRmTempFileName(jobFile) != 1 || OpenSinkFile(sink, jobFile) != 0) {
        // An empty buffer means that no name was made, so there is nothing to delete.
        if (jobFile[0] != 0)
            (void)DeleteFileW(jobFile);
        (void)CloseIntermediateSpool(pdev);
        return -1;
    }
    int result = ReplaySpooledJob(pdev);
    // The file is closed before the marking library gets it, and a failed close fails the job even
    // when the replay went well.
    if (CloseSinkFile(sink) != 0)
        result = -1;
    // Only a job written whole is marked. The temp file goes afterwards in either case.
    if (result == 0)
        result = ApplyGuardmarkToJob(pdev, jobFile);
    // A job file that stays is purged by a later job.
    if (!DeleteFileW(jobFile))
        (void)RegisterTempFile(jobFile);
    return result;
}

// The sub-job's header page before the pages of the one job; with the header page alone it is
// the job's only side.
int WriteFirstHeaderPage(RmPdev* pdev)
{
    std::vector<uint8_t> record(kSubJobPageRecordBytes, 0);
    const int result = LoadSubJobRecord(pdev, 0, record) | WriteSubJobHeaderPage(pdev, record);
    // The header page counts as a side because EndJob takes a count of 0 as a job with nothing
    // written. The count stays at 0xFFFF instead of going past it.
    if (result == 0 && HeaderPageOnly(pdev) && pdev->sidesWritten != 0xFFFF)
        ++pdev->sidesWritten;
    return result != 0 ? -1 : 0;
}

// The page a split job's header pages take when they take the document's.
int SaveSubJobGeometry(RmPdev* pdev)
{
    RmSubJobState& s = pdev->subJobs;
    // The flag is true only when both the geometry and the media size were read. EndJob tests it
    // before it writes the job as sub-jobs, so half-read values are not used there.
    s.geometrySaved = GetPageGeometry(pdev, &s.geometry) == 0 &&
                      GetPageMediaSize(pdev->deviceData.get(), s.geometry, s.mediaCode,
                                       s.mediaSize) == 0;
    return s.geometrySaved ? 0 : -1;
}

// The fax job's file that the fax settings name goes with the job: only a full path of a plain
// file, and one already gone is no failure.
int DeleteFaxJobFile(RmPdev* pdev)
{
    // The setting reader returns a string setting as an integer that holds the pointer.
    const auto* name = reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, kFaxJobFileSetting, kRmTypeString)));
    // No name, or an empty one, means there is no file to delete, which is a success.
    if (name == nullptr || name[0] == 0)
        return 0;
    const std::u16string_view path(name);
    // A name that fails either test is reported as a failure and nothing is deleted.
    if (!IsFullFilePath(path) || !IsPlainFilePath(path))
        return -1;
    if (DeleteFileW(name))
        return 0;
    // The error code must be read straight after DeleteFileW, before another system call can
    // replace it.
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
}

} // namespace

// Makes everything that RmStartDocOutput later relies on: fresh options, a cleared layout, a sink
// with a reset spool and, when it can be had, a colour engine. The sink and the options are
// required; a missing engine still gives 0.
int RmStartDocJob(RmPdev* pdev, HANDLE printer)
{
    if (pdev == nullptr)
        return -1;
    // The options start from their defaults so that no value of an earlier document survives where
    // the load sets nothing.
    pdev->jobOptions = RmJobOptions{};
    RmJobData data;
    data.printer = printer;
    const int loaded =
        LoadJobOptions(pdev->jobOptions, pdev, GetXlStreamVersion(pdev), pdev->deviceModel, data);
    // The layout and flags are cleared before the load result is looked at. After a failed load
    // the document-started bit is therefore off, and the page functions refuse to run.
    pdev->layout = RmLayoutState{};
    pdev->pageFlags = pdev->spoolFlags = 0;
    if (loaded != 0)
        return -1;
    // These two are set after LoadJobOptions, which fills the same structure. RmStartDocOutput
    // takes the printer for the sink from here.
    pdev->jobOptions.rawJobContext = nullptr;
    pdev->jobOptions.rawJobPrinter = printer;
    (void)FreeJobSink(pdev);
    pdev->outputSink.reset(CreateXlOutputSink(GetResourceModule()));
    if (pdev->outputSink == nullptr)
        return -1;
    // A sink whose spool could not be reset is dropped at once, so the later InitIntermediateSpool
    // finds no sink and fails too.
    if (ResetSinkSpool(pdev->outputSink.get()) != 0) {
        pdev->outputSink.reset();
        return -1;
    }
    // Without an engine the job's colours go out as the application drew them.
    RmColorEngine* engine = nullptr;
    // The earlier job's engine is destroyed first, so a failed creation leaves no engine instead
    // of a stale one.
    pdev->colorEngine.reset();
    if (CreateColorEngine(&engine, pdev, pdev->deviceModel, GetResourceModule(), printer) == 0)
        pdev->colorEngine.reset(engine);
    return 0;
}

// Puts the record into the state of a started document without a job: the first drawing starts the
// job through EnsurePageStarted. RmStartDocJob must have run before it, since the sink and the
// printer come from there.
int RmStartDocOutput(RmPdev* pdev, LPCWSTR documentName)
{
    if (pdev == nullptr)
        return -1;
    // A failure is remembered instead of returned at once, so the job information and the
    // temp-file key are still set up when the image store cannot be made.
    bool failed = false;
    // The abort bit goes first because the whole flag word is replaced only after the state cache
    // reset and the progress comment below.
    pdev->pageFlags &= ~kPageJobAborted;
    pdev->pageState = RmPageState{};
    // The reset above also cleared the pointer back to the record, so it is set again here.
    pdev->pageState.pdev = pdev;
    pdev->pageState.resetRequest = 1;
    pdev->pageState.cacheResetMode = 1;
    (void)ResetXlStateCache(pdev);
    (void)WriteProgressComment(pdev, nullptr, kProgressMark);
    // An assignment, not an added bit: job, sheet and page bits of an earlier document are dropped
    // with it.
    pdev->pageFlags = kPageDocumentStarted;
    pdev->spoolFlags = 0;
    RmJobOptions& o = pdev->jobOptions;
    // The whole buffer is zeroed because the copy below writes no terminator. At most
    // kRawJobDocumentChars - 1 characters are copied, so the last one stays zero and a longer name
    // is cut.
    std::fill(std::begin(o.rawJobDocument), std::end(o.rawJobDocument), u'\0');
    if (documentName != nullptr) {
        const std::u16string_view name(documentName);
        name.substr(0, kRawJobDocumentChars - 1).copy(o.rawJobDocument, kRawJobDocumentChars - 1);
    }
    o.rawJobReserved = 0;
    // The image store: its access mode from the image setting.
    ImageSpoolFile* imageFile = nullptr;
    ImageBandList* imageBands = nullptr;
    pdev->imageBands.reset();
    pdev->imageSpool.reset();
    if (CreateImageSpoolFile(&imageFile, pdev, &imageBands, GetSettingWord(pdev, kImageSettingId),
                             GetResourceModule()) == 0) {
        // The record takes ownership of both raw pointers only after a successful creation.
        pdev->imageSpool.reset(imageFile);
        pdev->imageBands.reset(imageBands);
    } else {
        failed = true;
    }
    // Without the buffer the job still prints, its images unturned.
    pdev->rotationBuffer.reset(o.finishingCheck != 0 ? CreateRotationBuffer() : nullptr);
    // A record that is already there is filled again. After a finished or aborted job a new one is
    // made, since ReleaseJobResources has freed the old.
    if (pdev->jobInfo == nullptr)
        pdev->jobInfo = std::make_unique<RmJobInfo>();
    CreateJobInfoRecord(*pdev->jobInfo);
    // Temp-file records go under the driver's own key from the first job on; a key path that
    // cannot be built or does not fit keeps the one before.
    LPWSTR keyPath = nullptr;
    if (BuildDriverKeyPath(pdev, &keyPath) == 0) {
        (void)SetTempFileBasePath(keyPath);
        (void)GlobalFree(keyPath);
    }
    // The sink gets its printer only when the image store exists. Without a printer handle this
    // step fails the document start.
    if (!failed && InitIntermediateSpool(pdev, o.rawJobPrinter) != 0)
        failed = true;
    return failed ? -1 : 0;
}

int InitIntermediateSpool(RmPdev* pdev, HANDLE printer)
{
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return -1;
    pdev->spoolFlags = 0;
    XlOutputSink* sink = pdev->outputSink.get();
    // What earlier jobs left behind goes first.
    (void)InitSpoolTempFile(&sink->spoolFile, 1, sink->resourceModule);
    sink->printer = printer;
    // Without a printer the sink is marked closed, so SinkOpen is false for it and later steps do
    // not try to close it.
    if (printer == nullptr) {
        sink->mode = kSinkClosed;
        return -1;
    }
    sink->length = 0;
    // Output goes straight to the printer from here on. OpenFormFileOutput redirects a sink to a
    // file only while it is in this mode.
    sink->mode = kSinkPrinter;
    return 0;
}

// Only flags change here, and nothing is written. The job and the page are started by
// EnsurePageStarted when something is drawn, so a repeated call on an open page changes nothing
// and returns TRUE.
BOOL RmStartPage(RmPdev* pdev)
{
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // EnsurePageStarted sets this bit when a page could not be started, and from then on further
    // pages are refused.
    if ((pdev->shellFlags & kShellDocumentFailed) != 0)
        return FALSE;
    if ((pdev->shellFlags & kShellPageOpen) == 0) {
        // Runs for pages opened before the job output has begun: either of the two bits missing is
        // enough.
        if ((pdev->pageFlags & kJobStarted) != kJobStarted)
            pdev->shellFlags |= kShellJobHasPages;
        pdev->shellFlags |= kShellPageOpen;
        pdev->shellFlags &= ~kShellTookOverJob;
    }
    return TRUE;
}

// Cheap to call before each drawing: with a logical page open it only checks the flags. Otherwise
// it goes through StartPageOutput, which in turn begins the job and the sheet when they are not
// open yet.
int EnsurePageStarted(RmPdev* pdev)
{
    if (pdev == nullptr || Aborted(pdev) || (pdev->pageFlags & kPageDocumentStarted) == 0)
        return -1;
    // Suppressed output starts no page; the document itself has not failed.
    if ((pdev->shellFlags & kShellOutputSuppressed) != 0)
        return -1;
    pdev->pageFlags |= kPageDrawingStarted;
    int result = 0;
    if ((pdev->pageFlags & kPageLogicalOpen) == 0)
        result = StartPageOutput(pdev);
    // A success code alone is not enough. The document, job, sheet and logical page bits must all
    // be set before drawing goes on.
    constexpr uint32_t kOpen = kJobStarted | kPagePhysicalOpen | kPageLogicalOpen;
    if (result == 0 && (pdev->pageFlags & kOpen) != kOpen)
        result = -1;
    if (result != 0)
        pdev->shellFlags |= kShellDocumentFailed;
    return result;
}

// Opens the levels from the outside in: job, then physical sheet, then logical page. It refuses
// when a logical page is already open, so a page is not placed twice.
int StartPageOutput(RmPdev* pdev)
{
    if (pdev == nullptr || Aborted(pdev) || (pdev->pageFlags & kPageDocumentStarted) == 0 ||
        (pdev->pageFlags & kPageLogicalOpen) != 0)
        return -1;
    // The settings are cached once, at the first page, and the bit keeps later pages from reading
    // them again.
    if ((pdev->shellFlags & kShellHotSettingsCached) == 0) {
        CacheRmSettings(pdev, true);
        pdev->shellFlags |= kShellHotSettingsCached;
    }
    int result = 0;
    if ((pdev->pageFlags & kPageJobOpen) == 0) {
        result = BeginJobOutput(pdev);
        // BeginJobOutput aborts the job itself when it fails, so there is nothing left to clean up
        // here.
        if (Aborted(pdev))
            return -1;
    }
    // The application's pages of a header-only fax job are not printed.
    if (HeaderPageOnly(pdev))
        return result;
    if (result == 0)
        result = FlushOpenNupSheet(pdev);
    // The sheet bit is read after the flush above, so a new sheet begins when the flush has left
    // none open.
    if (result == 0 && (pdev->pageFlags & kPagePhysicalOpen) == 0)
        result = BeginPhysicalSheet(pdev);
    if (result == 0) {
        pdev->pageFlags |= kPageLogicalOpen;
        result = WriteProgressComment(pdev, u"StartPage", kProgressElapsed) |
                 PlaceLogicalPage(pdev) | WriteQvsrComment(pdev);
        // The rotation is worked out for the value 1 alone, while RmStartDocOutput makes the
        // buffer for every non-zero value. With 2 the job has a buffer, but finishingRotation is
        // not set here.
        if (pdev->jobOptions.finishingCheck == 1)
            pdev->finishingRotation = static_cast<uint32_t>(NeedsFinishingRotation(pdev));
    }
    if (result != 0)
        (void)AbortJobOutput(pdev);
    return result;
}

int BeginJobOutput(RmPdev* pdev)
{
    // The spool test refuses only when both bits of 0x8001 are set; 0x8000 or 0x0001 alone lets
    // the job begin.
    if (pdev == nullptr || Aborted(pdev) || (pdev->pageFlags & kPageDocumentStarted) == 0 ||
        (pdev->spoolFlags & 0x8001) == 0x8001)
        return -1;
    // The bit is set before anything is written. If a later step fails, AbortJobOutput clears it
    // again.
    pdev->pageFlags |= kPageJobOpen;
    int result = PrepareJobLayout(pdev);
    if (result == 0) {
        RmJobOptions& o = pdev->jobOptions;
        result = ResetPageGraphicsState(pdev, true);
        // A form job writes no job header here: its pages are kept, and EmitSpooledJob writes the
        // header once the output is known.
        if (o.formCreation) {
            o.driverCopies = 1;
        } else if (SplitsSubJobs(pdev)) {
            // Every sub-job replays the pages: they are kept as driver copies.
            result |= SaveSubJobGeometry(pdev);
            o.driverCopies = 1;
        } else {
            // With a deferred header the result is still 0 at this point, so the header page and
            // cover steps below are tried all the same.
            if (!o.deferJobHeader)
                result |= BeginXlJob(pdev, 0);
            if (result == 0 && WritesSubJobHeader(pdev))
                result = WriteFirstHeaderPage(pdev);
            // The cover is written only when the printer makes the copies, not the driver.
            if (result == 0 && o.coverMode == 2 && !o.driverCopies) {
                const auto tray = static_cast<uint16_t>(o.coverTray);
                result = WriteBlankPage(pdev, tray) | WriteSeparatorOrBlank(pdev, tray, 2);
            }
        }
    }
    if (result != 0)
        (void)AbortJobOutput(pdev);
    return result;
}

// Ends the logical page, and aborts the whole job when that fails. An aborted job gives FALSE.
BOOL RmSendPage(RmPdev* pdev)
{
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BOOL first = TRUE;
    BOOL second = FALSE;
    if (!Aborted(pdev) && HeaderPageOnly(pdev)) {
        // A header-only job has no page of its own to start it, so the first page sent begins the
        // job, which writes the header page. A side already counted or an open job keeps it from
        // starting twice.
        if (pdev->sidesWritten == 0 && (pdev->pageFlags & kPageJobOpen) == 0)
            (void)BeginJobOutput(pdev);
        second = TRUE;
    } else if (!Aborted(pdev)) {
        const int ended = EndLogicalPage(pdev);
        second = ended == 0 ? TRUE : FALSE;
        if (ended != 0)
            (void)AbortJobOutput(pdev);
    }
    // The bit is cleared after a failure too, so the next RmStartPage opens a page of its own.
    pdev->shellFlags &= ~kShellPageOpen;
    return first && second;
}

// Closes what is still open from the inside out, writes the pages that were kept back, then closes
// the sink and frees the resources. Failures are collected instead of returned at once, so the
// cleanup still runs after a failed write.
int EndJob(RmPdev* pdev)
{
    if (pdev == nullptr || Aborted(pdev) || (pdev->pageFlags & kPageDocumentStarted) == 0)
        return -1;
    if ((pdev->pageFlags & kPageLogicalOpen) != 0) {
        (void)WriteProgressComment(pdev, u"EndJob without EndPage", kProgressElapsed);
        (void)EndLogicalPage(pdev);
        // The flag decides, not the return value: a page that is still open would make the job end
        // invalid, so the function gives up here.
        if ((pdev->pageFlags & kPageLogicalOpen) != 0)
            return -1;
    }
    // A sheet with fewer pages than it has cells is still open here and is ended as it is.
    if ((pdev->pageFlags & kPagePhysicalOpen) != 0) {
        (void)WriteProgressComment(pdev, u"EndJob with left Nup", kProgressElapsed);
        (void)EndPhysicalPage(pdev);
        if ((pdev->pageFlags & kPagePhysicalOpen) != 0)
            return -1;
    }
    int result = 0;
    if (NeedsBlankBackFace(pdev, 1))
        result |= SkipDuplexBackFace(pdev, true);
    ++pdev->sheetsCounted;
    // With no side written there is no job to end, so the sink is closed without a job trailer.
    if (pdev->sidesWritten == 0) {
        if (SinkOpen(pdev))
            (void)CloseOutputSink(pdev->outputSink.get());
    } else if ((pdev->spoolFlags & kSpoolActive) != 0) {
        // The pages kept for the whole job are written now, in their order.
        if (pdev->jobOptions.formCreation)
            result |= EmitSpooledJob(pdev);
        else if (SplitsSubJobs(pdev) && pdev->subJobs.geometrySaved)
            result |= EmitSubJobs(pdev) | CloseIntermediateSpool(pdev);
        else if (pdev->jobOptions.markingOn)
            result |= ReplayMarkedJob(pdev);
        else
            result |= ReplaySpooledJob(pdev);
    } else {
        const RmJobOptions& o = pdev->jobOptions;
        // The sheet after the job must come before EndXlJob, which ends the stream.
        if (o.interposerAfterJob) {
            const auto tray = static_cast<uint16_t>(o.interposerAfterJobTray);
            result |= ResetPageGraphicsState(pdev, false);
            // When the interposer tray is also the tray of the job's pages, a separator or blank
            // page goes first.
            if (tray == pdev->layout.tray)
                result |= WriteSeparatorOrBlank(pdev, tray, 2);
            result |= WriteBlankPage(pdev, tray);
        }
        result |= EndXlJob(pdev);
    }
    // The fax file is removed only after the pages have been written or replayed.
    if (pdev->directFax != 0)
        result |= DeleteFaxJobFile(pdev);
    // The last data may fail to go out at the close, so a failed close fails the job.
    if (SinkOpen(pdev) && CloseOutputSink(pdev->outputSink.get()) != 0)
        result = -1;
    (void)ReleaseJobResources(pdev);
    // With the document bit gone a second EndJob returns -1 and touches nothing.
    pdev->pageFlags &= ~kJobStarted;
    return result;
}

int AbortJobOutput(RmPdev* pdev)
{
    if (pdev == nullptr || Aborted(pdev) || (pdev->pageFlags & kPageDocumentStarted) == 0)
        return -1;
    // Set before the cleanup so that the abort runs once: a further call from any step returns -1
    // at the top.
    pdev->pageFlags |= kPageJobAborted;
    if (SinkOpen(pdev))
        (void)CloseOutputSink(pdev->outputSink.get());
    // Spooled pages of an aborted job are never written: their file goes now.
    if ((pdev->spoolFlags & kSpoolActive) != 0 && pdev->outputSink != nullptr)
        (void)EndSinkSpool(pdev->outputSink.get());
    pdev->spoolFlags = 0;
    pdev->spooledPageCount = 0;
    const int released = ReleaseJobResources(pdev);
    pdev->pageFlags &= ~kJobStarted;
    return released;
}

// Plain values are copied and owned objects are moved, so each resource has one owner afterwards.
// The order at the end matters: the successor's own sink is freed before the new one arrives.
void MoveRenderJob(RmPdev* from, RmPdev* to)
{
    // With the same record on both sides the code below would free the very sink it is about to
    // move.
    if (from == nullptr || to == nullptr || from == to)
        return;
    to->jobOptions = from->jobOptions;
    to->layout = from->layout;
    to->savedLayout = from->savedLayout;
    to->pageFlags = from->pageFlags;
    to->spoolFlags = from->spoolFlags;
    to->firstSpooledPage = from->firstSpooledPage;
    to->spooledPageCount = from->spooledPageCount;
    to->spoolColorSet = from->spoolColorSet;
    to->sheetsCounted = from->sheetsCounted;
    to->sidesWritten = from->sidesWritten;
    to->logicalPages = from->logicalPages;
    to->logicalPagesValid = from->logicalPagesValid;
    to->cellsUsed = from->cellsUsed;
    to->sideOfSheet = from->sideOfSheet;
    to->physicalPageNumber = from->physicalPageNumber;
    to->startPageCallValue = from->startPageCallValue;
    to->oneUpOverride = from->oneUpOverride;
    std::copy(std::begin(from->bookletReplay), std::end(from->bookletReplay), to->bookletReplay);
    to->pageDirection = from->pageDirection;
    to->jobFeedCode = from->jobFeedCode;
    to->sheetColorState = from->sheetColorState;
    to->sheetColorFixed = from->sheetColorFixed;
    to->pageColorClass = from->pageColorClass;
    to->pageColorCount = from->pageColorCount;
    to->selectedBin = from->selectedBin;
    to->pageModeWord = from->pageModeWord;
    to->firstTray = from->firstTray;
    to->currentTray = from->currentTray;
    to->finishingRotation = from->finishingRotation;
    to->stampSwitch = from->stampSwitch;
    to->headerFooterSwitch = from->headerFooterSwitch;
    to->progressMark = from->progressMark;
    to->directFax = from->directFax;
    to->subJobs = std::move(from->subJobs);
    to->jobInfoDefaults = from->jobInfoDefaults;
    to->jobInfo = std::move(from->jobInfo);
    to->headerFooter = std::move(from->headerFooter);
    to->stampSavedCtm = from->stampSavedCtm;
    // The old record's heap goes at its DisablePDEV: what moves lives outside it, and the
    // successor's own blocks of the same kind are freed first.
    (void)FreeJobSink(to);
    to->outputSink = std::move(from->outputSink);
    to->imageSpool = std::move(from->imageSpool);
    to->imageBands = std::move(from->imageBands);
    to->colorEngine = std::move(from->colorEngine);
    to->rotationBuffer = std::move(from->rotationBuffer);
    to->xlState = from->xlState;
    to->pageState = from->pageState;
    // The copied page state still points to the old record, which is going away.
    to->pageState.pdev = to;
    // With its flags at 0 the old record refuses EndJob and AbortJobOutput, so the job cannot be
    // ended twice.
    from->pageFlags = from->spoolFlags = 0;
}

// Shared by the normal end and the abort. The sink and the options stay: FreeJobSink or the next
// RmStartDocJob deals with them.
int ReleaseJobResources(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    pdev->pageState = RmPageState{};
    pdev->rotationBuffer.reset();
    pdev->imageBands.reset();
    pdev->imageSpool.reset();
    pdev->jobInfo.reset();
    pdev->savedLayout = RmLayoutState{};
    pdev->colorEngine.reset();
    pdev->subJobs.geometrySaved = false; // each split job saves its own
    return 0;
}

int FreeJobSink(RmPdev* pdev)
{
    // No sink is a success, so a repeated call does nothing.
    if (pdev == nullptr || pdev->outputSink == nullptr)
        return 0;
    if (SinkOpen(pdev))
        (void)CloseOutputSink(pdev->outputSink.get());
    pdev->outputSink.reset();
    return 0;
}

} // namespace Qvpf
