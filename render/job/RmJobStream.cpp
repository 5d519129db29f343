// The frame of a PCL XL job.
#include "render/job/RmJobStream.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "render/devicedata/DeviceData.h"
#include "render/devicedata/DdObject.h"
#include "render/job/RmJobInfo.h"
#include "render/job/RmPageWriter.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/job/RmStreamText.h"
#include "render/base/RmUtil.h"
#include "render/base/RenderBridge.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlJobFrame.h"
#include "render/xl/XlOutputSink.h"
#include "platform/WinSpool.h"
#include "platform/WinSystem.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

// Writes the frame around a PCL XL job: BeginXlJob puts out the job control header, the stream
// header, the session start and identifying comments, and EndXlJob closes the session and adds the
// PJL trailer. The order matters, because the printer reads PJL before the XL stream and again
// only after the universal exit that starts the trailer. The text built here goes through
// WriteSinkData, which refuses it unless the job is marked open. Form-creation jobs leave out the
// job control, session and trailer.
constexpr size_t kTrailerBufferBytes = 513;

int WriteText(RmPdev* pdev, const std::string& text)
{
    return WriteSinkData(pdev, static_cast<uint32_t>(text.size()), text.data());
}

bool FormCreation(RmPdev* pdev)
{
    return GetRmSettingValue(pdev, kRmSettingFormCreation, kRmTypeUInt16) == 1;
}

// The first call only asks for the size, the second fills the buffer. Any failure, or a size above
// 1 MiB, gives an empty name, so a missing port does not fail the comment. The name points into
// the buffer and is copied before that goes away.
std::u16string PortName(HANDLE printer)
{
    DWORD needed = 0;
    (void)GetPrinterW(printer, 2, nullptr, 0, &needed);
    if (needed == 0 || needed > 1u << 20)
        return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer, 2, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pPortName != nullptr ? std::u16string(info->pPortName) : std::u16string();
}

int WriteTrailer(RmPdev* pdev)
{
    char uel[kUelBytes];
    // The universal exit takes the printer out of the XL stream; without it the PJL lines would be
    // read as XL data.
    if (WriteUel(uel) != static_cast<int>(kUelBytes) || WriteSinkData(pdev, kUelBytes, uel) != 0)
        return -1;
    if (pdev->jobInfo == nullptr)
        return -1;
    std::vector<char> buffer(kTrailerBufferBytes);
    int more = 1;
    // Each round writes whole lines of at most 513 bytes in total, and the record remembers where
    // to go on. The missing-item warnings are not used here, so an incomplete record still gets
    // its trailer.
    while (more) {
        uint32_t warnings = 0;
        const int n =
            FormatJobInfoLines(*pdev->jobInfo, buffer.data(), buffer.size(), more, warnings);
        if (n < 0 || WriteSinkData(pdev, static_cast<uint32_t>(n), buffer.data()) != 0)
            return -1;
    }
    // The trailer ends here: no second universal exit.
    return WriteText(pdev, "@PJL EOJ\n");
}

} // namespace

int WriteSinkData(RmPdev* pdev, uint32_t length, const void* data)
{
    if (pdev == nullptr || pdev->outputSink == nullptr || (pdev->pageFlags & kPageJobOpen) == 0)
        return -1;
    // A short write counts as a failure, so 0 means that the sink took every byte.
    return WriteSinkBlock(pdev->outputSink.get(), length, data) == static_cast<int64_t>(length) ? 0 : -1;
}

int WriteJclHeaderOrTrailer(RmPdev* pdev, bool isHeader)
{
    if (pdev == nullptr)
        return -1;
    if (!isHeader)
        return WriteTrailer(pdev);
    const RmJobOptions& o = pdev->jobOptions;
    const uint32_t spooled = pdev->outputSink != nullptr ? pdev->outputSink->spooledPageCount : 0;
    const int32_t sheets =
        BookletSheetCount(o.combinedBookletFinishing == 1, spooled, o.coverTrayFlag != 0);
    BYTE* text = nullptr;
    DWORD length = 0;
    if (pdev->oemPdev == nullptr ||
        !MakeJobControlBlock(pdev->oemPdev, &text, &length, TRUE, sheets))
        return -1;
    const int result = WriteSinkData(pdev, length, text);
    // The block is released whether or not the write succeeded, which is why the result is kept
    // first.
    FreeHeldBuffer(&text);
    return result;
}

int WriteProgressComment(RmPdev* pdev, LPCWSTR message, uint32_t flags)
{
    if (pdev == nullptr)
        return -1;
    const DWORD now = GetTickCount();
    // The mark is set before the elapsed time is taken, so a message sent with this flag reports 0
    // ms. With a null message, setting the mark is all that happens; an empty message is still
    // written.
    if ((flags & kProgressMark) != 0)
        pdev->progressMark = now;
    if (message == nullptr)
        return 0;
    RmProgressParts parts;
    parts.flags = flags;
    std::u16string port;
    if ((flags & kProgressStamp) != 0) {
        GetLocalTime(&parts.localTime);
        parts.document = pdev->jobOptions.rawJobDocument;
        port = PortName(pdev->printer);
        parts.port = port;
    }
    // The tick counter wraps after about 49.7 days, and unsigned subtraction still gives the right
    // distance: a mark of 0xFFFFFFFB and a current value of 5 give 10.
    parts.elapsedMs = static_cast<int32_t>(now - pdev->progressMark);
    parts.message = message;
    return WriteXlComment(pdev, ProgressCommentText(parts).c_str());
}

int WriteVersionComments(RmPdev* pdev)
{
    if (WriteProgressComment(pdev, u"", kProgressStamp) != 0)
        return -1;
    const std::optional<std::u16string> path = FindDeviceDataFile(pdev->printer);
    OSVERSIONINFOEXW os{};
    // GetVersionExW fails unless the structure's size is set first.
    os.dwOSVersionInfoSize = sizeof(os);
    const size_t slash = path ? path->rfind(u'\\') : std::u16string::npos;
    bool ok = true;
    // Without a data file path, or without a system version, this comment is skipped and that is
    // no error. A failed write is remembered in `ok`, and the build comment is still tried.
    if (slash != std::u16string::npos && GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&os))) {
        const uint32_t dddVersion = pdev->deviceData ? pdev->deviceData->ddd.dataVersion : 0;
        const uint32_t cddVersion = pdev->deviceData ? pdev->deviceData->cdd.dataVersion : 0;
        const std::string name = WideToAnsi(path->substr(slash + 1));
        const std::string pack = WideToAnsi(os.szCSDVersion);
        char text[512];
        // The numbers are hexadecimal, so system build 19045 appears as 4a65. A text longer than
        // 511 characters is cut.
        std::snprintf(text, sizeof(text), "[%s:%lx:%lx][%lx:%lx:%lx:%lx:%s][%lx]", name.c_str(),
                      static_cast<unsigned long>(dddVersion),
                      static_cast<unsigned long>(cddVersion),
                      static_cast<unsigned long>(os.dwMajorVersion),
                      static_cast<unsigned long>(os.dwMinorVersion),
                      static_cast<unsigned long>(os.dwBuildNumber),
                      static_cast<unsigned long>(os.dwPlatformId), pack.c_str(),
                      static_cast<unsigned long>(
                          GetRmSettingValue(pdev, kRmSettingStreamVersion, kRmTypeUInt32)));
        ok = WriteProgressComment(pdev, Utf8ToWide(text).c_str(), kProgressElapsed) == 0;
    }
    char build[64];
    std::snprintf(build, sizeof(build), "[PF%s][DRV-x64]", "06130008");
    return StepResult(
        WriteProgressComment(pdev, Utf8ToWide(build).c_str(), kProgressElapsed) == 0 && ok);
}

// Each step runs only if the one before it succeeded, and a failure leaves what was already
// written in the sink.
int BeginXlJob(RmPdev* pdev, uint32_t)
{
    if (pdev == nullptr)
        return -1;
    // A form-creation job is saved as a form file: no job control, session or comments.
    const bool form = FormCreation(pdev);
    if (!form && WriteJclHeaderOrTrailer(pdev, true) != 0)
        return -1;
    if (WriteXlStreamHeader(pdev) != 0)
        return -1;
    if (!form && WriteXlSessionStart(pdev) != 0)
        return -1;
    const int versions = form ? 0 : WriteVersionComments(pdev);
    // For a form job `versions` is 0, so there the pass-through setting alone decides whether this
    // comment is written.
    if (versions == 0 && GetRmSettingValue(pdev, kRmSettingPassThrough, kRmTypeBool) != 0)
        return WriteXlComment(pdev, "QVPT=01");
    return versions;
}

int EndXlJob(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    bool closed = WriteProgressComment(pdev, u"EndJob", kProgressElapsed) == 0;
    // `closed` stands last so that both closing operators are tried even after the comment failed.
    // EndSession is sent only if CloseDataSource was written.
    if (!pdev->jobOptions.formCreation)
        closed = WriteXlByte(pdev, XlOp::CloseDataSource) == 0 &&
                 WriteXlByte(pdev, XlOp::EndSession) == 0 && closed;
    // The record is filled only now, when the page and side counts are final, and before the
    // trailer, which formats it.
    if (pdev->jobInfo != nullptr) {
        RmJobInfoJobFacts facts;
        facts.logicalPages = pdev->logicalPages;
        facts.logicalPagesValid = pdev->logicalPagesValid != 0;
        facts.sheetsCounted = static_cast<uint32_t>(pdev->sheetsCounted);
        facts.sidesWritten = pdev->sidesWritten;
        facts.passThrough = GetRmSettingValue(pdev, kRmSettingPassThrough, kRmTypeBool) != 0;
        facts.jobFeedCode = pdev->jobFeedCode;
        FillJobInfoRecord(*pdev->jobInfo, pdev->jobOptions, pdev->layout, facts);
    }
    if (FormCreation(pdev))
        return StepResult(closed);
    // The trailer is tried even when closing failed, so that the printer still gets the exit and
    // the end of job. The job as a whole then still reports -1.
    const int trailer = WriteJclHeaderOrTrailer(pdev, false);
    return closed ? trailer : -1;
}

} // namespace Qvpf
