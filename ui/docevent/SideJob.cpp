// The side job that has the rendering plug-in write the main job's job-data file.
#include "ui/docevent/SideJob.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/devmode/CoreDevmodePart.h"
#include "core/jobcontrol/CJobInfoFileName.h"
#include "core/model/CDMLiteAccess.h"
#include "core/util/SpoolerInfo.h"
#include "ui/docevent/CDocEvent.h"
#include "platform/WinSpool.h"

namespace Qvpf {

namespace {

// Prints a small extra job whose only purpose is to carry a job-data block to the rendering
// plug-in through printer escapes. SendJobDataBySideJob runs the whole course: CreateSideJobDC
// marks a copy of the settings and opens a document and a page on it, SendSideJobData sends the
// file name and then the block, and the job is ended. Two job ids are in play: the side job's own,
// used to raise its priority, and the main job's, from which the file name is made. A thread-local
// flag keeps the side job from starting another one.
constexpr DWORD kSideJobPriority = MAX_PRIORITY;

// Set while this thread prints a side job: that job's own documents hand over nothing.
thread_local bool t_inSideJob = false;

// Clears the flag on every way out, exceptions included. It sets false instead of restoring the
// old value, so scopes must not be nested; SendJobDataBySideJob checks the flag before making one.
struct SideJobScope
{
    SideJobScope() { t_inSideJob = true; }
    ~SideJobScope() { t_inSideJob = false; }
    SideJobScope(const SideJobScope&) = delete;
    SideJobScope& operator=(const SideJobScope&) = delete;
};

// The plug-in's part behind the core driver's: its offset in the driver-extra bytes, or -1.
int64_t PrivatePartOffset(const DEVMODEW& devmode, int32_t driverKind)
{
    // The driver-extra bytes hold the core driver's part first and the plug-in's behind it. With
    // 1000 extra bytes and a core part of 600 the result is 600. A core part of size 0, or one
    // that fills all the extra bytes, leaves no plug-in part to mark.
    const uint32_t extra = devmode.dmDriverExtra;
    const auto* driverExtra = reinterpret_cast<const BYTE*>(&devmode) + devmode.dmSize;
    const bool postScript = driverKind == CDocEvent::kKindPostScript;
    if (!postScript && driverKind != 2 && driverKind != CDocEvent::kKindUnidrv)
        return -1;
    const uint32_t coreSize = CoreDriverPartSize(std::span(driverExtra, extra), postScript);
    if (coreSize == 0 || coreSize >= extra)
        return -1;
    return coreSize;
}

} // namespace

HRESULT MarkCreateJobType(HANDLE printer, DEVMODEW* devmode, int32_t driverKind)
{
    // Changes the given settings in place, so callers that need them unmarked must pass a copy.
    if (devmode == nullptr)
        return E_FAIL;
    const int64_t offset = PrivatePartOffset(*devmode, driverKind);
    if (offset < 0)
        return E_FAIL;
    // Held in a shared pointer for the whole function, because the access object below works on
    // the raw pointer.
    std::shared_ptr<const CDeviceDescription_PlugIn> description;
    try {
        description = CDXDSingleton::GetInstance().Get(printer);
    } catch (const std::invalid_argument&) {
        return E_FAIL;
    }
    // The offset counts from the driver-extra bytes, so dmSize is added: with dmSize 220, 1000
    // extra bytes and offset 600 the part starts at byte 820 and is 400 bytes long.
    BYTE* part = reinterpret_cast<BYTE*>(devmode) + devmode->dmSize + offset;
    const size_t partSize = devmode->dmDriverExtra - static_cast<size_t>(offset);
    CDMLiteAccess access(description.get(), printer, devmode, SettingsBlob(part, partSize),
                         nullptr);
    if (!access.Load(false))
        return E_FAIL;
    return access.SetSettingInt("DocEventCreateJobType", 1);
}

HDC CreateSideJobDC(HANDLE printer, const DEVMODEW* devmode, int32_t driverKind)
{
    if (devmode == nullptr)
        return nullptr;
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    // The copy covers the public part and the driver-extra bytes. Marking it leaves the main job's
    // settings as they were.
    std::vector<BYTE> copy(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
    auto* marked = reinterpret_cast<DEVMODEW*>(copy.data());
    if (MarkCreateJobType(printer, marked, driverKind) != S_OK)
        return nullptr;
    PrinterInfoBuffer info;
    info.printer = printer;
    info.level = 4;
    if (!LoadPrinterInfo(info) || info.As<PRINTER_INFO_4W>() == nullptr ||
        info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr)
        return nullptr;
    const std::u16string name = info.As<PRINTER_INFO_4W>()->pPrinterName;
    HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, marked);
    if (dc == nullptr)
        return nullptr;
    DOCINFOW doc{};
    doc.cbSize = sizeof(DOCINFOW);
    doc.lpszDocName = name.c_str();
    doc.lpszDatatype = u"emf";
    const int jobId = StartDocW(dc, &doc);
    // StartDoc returns the job id, which is above 0 on success. On failure the device context is
    // deleted here; on success the caller receives it with document and page open and must end
    // both.
    if (jobId < 1 || StartPage(dc) < 1) {
        DeleteDC(dc);
        return nullptr;
    }
    // Ahead of the main job, so that the file exists when its StartDoc looks for it.
    JobInfoBuffer job;
    job.printer = printer;
    job.jobId = static_cast<DWORD>(jobId);
    job.level = 1;
    // Raising the priority is an extra: if the job cannot be read or set, the side job still goes
    // on.
    if (LoadJobInfo(job) && job.As<JOB_INFO_1W>() != nullptr) {
        // Only the structure is copied; its text pointers still lead into the job buffer, which
        // must live until SetJob returns. Position 0 tells the spooler to leave the position
        // alone.
        JOB_INFO_1W record = *job.As<JOB_INFO_1W>();
        record.Priority = kSideJobPriority;
        record.Position = 0;
        (void)SetJobW(printer, static_cast<DWORD>(jobId), 1, reinterpret_cast<LPBYTE>(&record), 0);
    }
    return dc;
}

HRESULT SendSideJobData(HANDLE printer, HDC dc, int32_t jobId, uint32_t size, const BYTE* block)
{
    if (dc == nullptr)
        return E_FAIL;
    JobInfoBuffer job;
    job.printer = printer;
    // This is the main job's id, not the side job's, so that the file gets the name belonging to
    // the main job.
    job.jobId = static_cast<DWORD>(jobId);
    job.level = 1;
    if (!LoadJobInfo(job) || job.As<JOB_INFO_1W>() == nullptr)
        return E_FAIL;
    CJobInfoFileName fileName;
    (void)fileName.SetFromJob(*job.As<JOB_INFO_1W>());
    std::u16string name;
    if (fileName.GetFileName(name) != 0)
        return E_FAIL;
    // The name only: the rendering plug-in puts it in its own temporary folder.
    const int nameBytes = static_cast<int>((name.size() + 1) * sizeof(char16_t));
    // The name has to go before the data. Its length is in bytes with the closing NUL: ten
    // characters make 22. ExtEscape gives 0 for an escape not supported and less for an error, so
    // both count as failure.
    if (ExtEscape(dc, kEscapeQpdSideJob, nameBytes, reinterpret_cast<LPCSTR>(name.c_str()), 0,
                  nullptr) < 1)
        return E_FAIL;
    return ExtEscape(dc, kEscapeQpdJobData, static_cast<int>(size), reinterpret_cast<LPCSTR>(block),
                     0, nullptr) >= 1
               ? S_OK
               : E_FAIL;
}

HRESULT SendJobDataBySideJob(const SideJobRequest& request, uint32_t size, const BYTE* block)
{
    if (block == nullptr || t_inSideJob)
        return E_FAIL;
    // Set before the device context is made, because starting the side job's document already
    // raises document events on this thread.
    SideJobScope scope;
    HDC dc = CreateSideJobDC(request.printer, request.devmode, request.driverKind);
    if (dc == nullptr)
        return E_FAIL;
    const HRESULT sent = SendSideJobData(request.printer, dc, request.jobId, size, block);
    // All three calls run whatever became of the data, and their results are looked at afterwards,
    // so a failed EndPage does not leave the document open or the device context undeleted.
    const int endPage = EndPage(dc);
    const int endDoc = EndDoc(dc);
    const BOOL deleted = DeleteDC(dc);
    if (endPage < 1 || endDoc < 1 || !deleted)
        return E_FAIL;
    return sent;
}

} // namespace Qvpf
