// Print jobs of this process: documents written to a file, and their job information.
#include "platform/WinSpool.h"

#include <algorithm>

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/SpoolerStore.h"

using QvPlatform::CInfoPacker;
using QvPlatform::CPrinterHandle;
using QvPlatform::CPrinterRecord;

namespace {

// One document and all that the job calls report about it. The printer's name, driver and device
// mode are copied at the start, so the job can still be described after the printer is gone. A
// finished job stays in the map as printed; only AbortPrinter or a machine reset takes it out.
struct CJob
{
    DWORD id = 0;
    std::u16string printer;
    std::u16string driver;
    std::u16string document;
    std::u16string user;
    std::u16string machine;
    std::u16string datatype;
    std::u16string outputPath; // Windows path of the file the job is written to
    std::filesystem::path hostPath;
    std::vector<BYTE> devMode;
    uint64_t submitted = 0;
    // Counted when a page is begun; pagesPrinted stays 0 until the document ends and then takes
    // this number.
    DWORD pages = 0;
    DWORD pagesPrinted = 0;
    // Bytes that reached the file, including the part of a write that failed midway.
    DWORD size = 0;
    DWORD status = JOB_STATUS_SPOOLING;
    DWORD priority = DEF_PRIORITY;
    uint64_t order = 0; // place in the printer's queue: by submission until SetJobW moves it
    int fd = -1;        // open while the document is spooled
};

// The plan for injected write faults, used up by WritePrinter. The first skip writes pass
// untouched, then count writes are hit. With skip 2 and count 1 only the third write is hit, after
// which the plan switches itself off. The error is used only by the Fail fault, maxBytes only by
// the other kind.
struct CWriteFaults
{
    bool on = false;
    QvEmu::EWriteFault fault = QvEmu::EWriteFault::Fail;
    uint32_t skip = 0;
    uint32_t count = 0; // 0: without end
    DWORD maxBytes = 0;
    DWORD error = ERROR_WRITE_FAULT;
};

// All jobs of the process, the log of writes and the fault plan, under one lock. Pointers to jobs
// from CurrentJob and QueueOf lead into the map, so they may be used only while the lock is held.
struct CJobState
{
    std::mutex lock;
    std::map<DWORD, CJob> jobs; // by id, which is also the order of submission
    std::vector<QvEmu::CPrinterWrite> writes;
    CWriteFaults faults;
};

// Can be called twice: the descriptor is set to -1, so a second call can't close a number that the
// system has since given to another file.
void CloseJobFile(CJob& job)
{
    if (job.fd >= 0)
        ::close(job.fd);
    job.fd = -1;
}

CJobState& Jobs()
{
    // Lives to process exit; handles may close from atexit.
    static QvPlatform::NoDestructor<CJobState> state(QvPlatform::kSetUp, [](CJobState* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            // A job doesn't close its file when it is destroyed, so the files must be closed
            // before the map is cleared.
            for (auto& [id, job] : s->jobs)
                CloseJobFile(job);
            s->jobs.clear();
            s->writes.clear();
            s->faults = CWriteFaults{};
        });
    });
    return *state;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Turns the reason why a job's file couldn't be opened into a Windows error. A path that names a
// folder counts as access denied, as it does when Windows opens one as a file.
DWORD ErrorOfErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
        return ERROR_DISK_FULL;
    default:
        return ERROR_OPEN_FAILED;
    }
}

// Job ids are unique on the machine: a counter file under the root, changed under a lock.
DWORD NextJobId()
{
    const std::filesystem::path file = QvPlatform::MachineRoot() / "spooler" / "next-job-id";
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // The exclusive lock makes other processes wait until this one has read and advanced the
    // counter; closing the file releases it. A return of 0 means no id could be had.
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) {
        if (fd >= 0)
            ::close(fd);
        return 0;
    }
    // Zero-filled and read one byte short, so the text always ends in a zero for strtoul. Fifteen
    // characters are enough for the ten digits of the largest 32-bit id.
    char text[16] = {};
    const ssize_t n = ::pread(fd, text, sizeof(text) - 1, 0);
    DWORD id = n > 0 ? static_cast<DWORD>(std::strtoul(text, nullptr, 10)) : 0;
    // An empty, new or unreadable counter starts at 1, because a jobId of 0 in a handle means that
    // no document is started.
    if (id == 0)
        id = 1;
    const std::string next = std::to_string(id + 1);
    // The file holds the next free id: "7" gives out 7 and leaves "8". The id is handed out only
    // when its successor was stored, as otherwise the next caller would read the same number
    // again.
    const bool saved = ::ftruncate(fd, 0) == 0 && ::pwrite(fd, next.data(), next.size(), 0) ==
                                                      static_cast<ssize_t>(next.size());
    ::close(fd);
    return saved ? id : 0;
}

// True for a port that starts with a drive letter, a colon and a slash of either kind.
// "C:\out.prn" is a file path; "LPT1:" and a bare "C:" are not.
bool IsFilePath(std::u16string_view port)
{
    return port.size() >= 3 &&
           ((port[0] >= u'A' && port[0] <= u'Z') || (port[0] >= u'a' && port[0] <= u'z')) &&
           port[1] == u':' && (port[2] == u'\\' || port[2] == u'/');
}

// RAW and NT EMF are matched as prefixes, so variants such as "RAW [FF appended]" or "NT EMF
// 1.008" pass; TEXT must match as a whole. Case is ignored.
bool IsKnownDatatype(std::u16string_view datatype)
{
    auto startsWith = [&](std::u16string_view prefix) {
        return datatype.size() >= prefix.size() &&
               QvPlatform::EqualsNoCase(datatype.substr(0, prefix.size()), prefix);
    };
    return startsWith(u"RAW") || startsWith(u"NT EMF") ||
           QvPlatform::EqualsNoCase(datatype, u"TEXT");
}

// Pads the id to at least five digits: job 42 spools to 00042.SPL, while 123456 keeps its six
// digits.
std::u16string SpoolFileOf(DWORD id)
{
    std::u16string digits = QvPlatform::Utf8ToUtf16(std::to_string(id));
    if (digits.size() < 5)
        digits.insert(0, 5 - digits.size(), u'0');
    return std::u16string(QvPlatform::kSpoolFolder) + u"\\" + digits + u".SPL";
}

// The handle's job; null when the handle has no document in progress. Caller holds the lock.
CJob* CurrentJob(CJobState& state, const CPrinterHandle& handle)
{
    if (handle.jobId == 0)
        return nullptr;
    // The id may name no job even when it isn't 0: a machine reset clears the jobs but not the
    // handles. Such a handle counts as having no document.
    auto it = state.jobs.find(handle.jobId);
    return it == state.jobs.end() ? nullptr : &it->second;
}

// Builds the job in a local object and puts it in the map only once its file is open, so a start
// that fails leaves neither a job in the queue nor an id in the handle.
DWORD StartDoc(CPrinterHandle& handle, const CPrinterRecord& printer, const DOC_INFO_1W& doc,
               DWORD& jobId)
{
    CJobState& state = Jobs();
    {
        // A handle has one document at a time. The lock is held only for this look, not during the
        // file work below.
        std::lock_guard guard(state.lock);
        if (CurrentJob(state, handle) != nullptr)
            return ERROR_INVALID_PRINTER_STATE;
    }
    CJob job;
    // The document's datatype comes first, then the one the printer was opened with, then the
    // printer's own default.
    job.datatype = doc.pDatatype ? doc.pDatatype
                                 : (!handle.datatype.empty() ? handle.datatype : printer.datatype);
    // A raw-only printer takes every datatype that begins with RAW, so the RAW variants pass here
    // as well.
    if (!IsKnownDatatype(job.datatype) ||
        ((printer.attributes & PRINTER_ATTRIBUTE_RAW_ONLY) &&
         !QvPlatform::EqualsNoCase(job.datatype.substr(0, 3), u"RAW")))
        return ERROR_INVALID_DATATYPE;
    // Taken after the datatype check, so a refused datatype uses up no id. A failure further down
    // leaves a gap in the numbers.
    job.id = NextJobId();
    if (job.id == 0)
        return ERROR_CANTWRITE;

    // The output goes to the file named by the document, else to the port if that is a file path,
    // else to a spool file. For a port of "LPT1:" and job 42 that is 00042.SPL in the spool
    // folder.
    const bool spoolFile = doc.pOutputFile == nullptr && !IsFilePath(printer.port);
    job.outputPath = doc.pOutputFile ? std::u16string(doc.pOutputFile)
                                     : (spoolFile ? SpoolFileOf(job.id) : printer.port);
    auto host = QvPlatform::HostPathOf(job.outputPath);
    if (!host)
        return ERROR_INVALID_NAME;
    // Only the spool folder is created on demand. For a path chosen by the caller or the port, a
    // missing folder ends in ERROR_PATH_NOT_FOUND. An error here is ignored because the open below
    // would fail and report it.
    if (spoolFile) {
        std::error_code ec;
        std::filesystem::create_directories(host->parent_path(), ec);
    }
    job.hostPath = *host;
    // An existing file is emptied and overwritten. O_CLOEXEC keeps the descriptor out of programs
    // this process starts.
    job.fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (job.fd < 0)
        return ErrorOfErrno(errno);

    job.printer = printer.name;
    job.driver = printer.driver;
    job.document = doc.pDocName ? doc.pDocName : u"";
    job.user = QvPlatform::CurrentUserName();
    job.machine = QvPlatform::MachineName();
    // The device mode given to the handle wins, then the user's own for this printer, then the
    // printer's default.
    job.devMode =
        !handle.devMode.empty() ? handle.devMode : QvPlatform::ReadUserDevMode(printer.name);
    if (job.devMode.empty())
        job.devMode = printer.defaultDevMode;
    job.submitted = QvPlatform::NowFileTime();

    std::lock_guard guard(state.lock);
    jobId = job.id;
    // New jobs sort by id. Widening to 64 bits before the shift keeps large ids from overflowing.
    // After SetJobW has renumbered jobs 7, 8 and 9 to places 1, 2 and 3, job 10 still sorts behind
    // them.
    job.order = uint64_t{job.id} << 16;
    handle.jobId = job.id;
    state.jobs.emplace(job.id, std::move(job));
    return ERROR_SUCCESS;
}

// The jobs of a printer in queue order. Caller holds the lock.
std::vector<const CJob*> QueueOf(const CJobState& state, std::u16string_view printer)
{
    // Collected in id order from the map and then sorted stably, so jobs with the same order value
    // stay in order of id. Finished jobs are included.
    std::vector<const CJob*> queue;
    for (const auto& [id, job] : state.jobs)
        if (QvPlatform::EqualsNoCase(job.printer, printer))
            queue.push_back(&job);
    std::stable_sort(queue.begin(), queue.end(),
                     [](const CJob* a, const CJob* b) { return a->order < b->order; });
    return queue;
}

// Fills the fields that JOB_INFO_1W and JOB_INFO_2W have in common. The status text stays null, so
// the state is given by the Status bits alone.
template <class T>
void FillCommon(T& r, const CJob& job, DWORD position, CInfoPacker& pack)
{
    r.JobId = job.id;
    r.pPrinterName = pack.String(job.printer);
    r.pMachineName = pack.String(job.machine);
    r.pUserName = pack.String(job.user);
    r.pDocument = pack.String(job.document);
    r.pDatatype = pack.String(job.datatype);
    r.pStatus = nullptr;
    r.Status = job.status;
    r.Priority = job.priority;
    r.Position = position;
    r.TotalPages = job.pages;
    r.PagesPrinted = job.pagesPrinted;
    r.Submitted = QvPlatform::ToSystemTime(job.submitted);
}

// Each job comes with its position in a list of the same length, because the jobs may be a part of
// the queue and their index here is then not their place in it.
DWORD PackJobs(std::span<const CJob* const> jobs, std::span<const DWORD> positions, DWORD level,
               LPBYTE buffer, DWORD size, LPDWORD needed)
{
    if (level == 1)
        return QvPlatform::PackRecords<JOB_INFO_1W>(
            jobs.size(),
            [&](size_t i, JOB_INFO_1W& r, CInfoPacker& pack) {
                FillCommon(r, *jobs[i], positions[i], pack);
            },
            buffer, size, needed);
    if (level == 2)
        return QvPlatform::PackRecords<JOB_INFO_2W>(
            jobs.size(),
            [&](size_t i, JOB_INFO_2W& r, CInfoPacker& pack) {
                const CJob& job = *jobs[i];
                FillCommon(r, job, positions[i], pack);
                r.pNotifyName = pack.String(job.user);
                r.pPrintProcessor = pack.String(QvPlatform::kPrintProcessor);
                r.pParameters = pack.String(u"");
                r.pDriverName = pack.String(job.driver);
                // A job without a device mode reports null instead of a pointer to no bytes.
                r.pDevMode = job.devMode.empty()
                                 ? nullptr
                                 : reinterpret_cast<LPDEVMODEW>(pack.Bytes(job.devMode, 8));
                r.pSecurityDescriptor = nullptr;
                r.StartTime = 0;
                r.UntilTime = 0;
                r.Size = job.size;
                r.Time = 0;
            },
            buffer, size, needed);
    return ERROR_INVALID_LEVEL;
}

// A printer handle, also of a printer removed since (its jobs stay readable).
std::shared_ptr<CPrinterHandle> JobHandle(HANDLE hPrinter)
{
    auto handle = QvPlatform::FindPrinterHandle(hPrinter);
    return handle && !handle->server ? handle : nullptr;
}

} // namespace

namespace QvPlatform {

// Takes the job lock itself, and std::mutex is not recursive, so it must not be called with the
// lock held. The count includes documents already printed.
DWORD JobCountOf(std::u16string_view printer)
{
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    return static_cast<DWORD>(QueueOf(state, printer).size());
}

// Finishes the handle's document if it has one: the file is closed and kept, and the job stays in
// the queue as printed. Without a document it only clears the handle's id. It takes the job lock,
// so a caller must have let go of it.
void EndDocumentOf(CPrinterHandle& handle)
{
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    if (CJob* job = CurrentJob(state, handle)) {
        CloseJobFile(*job);
        job->status = JOB_STATUS_PRINTED;
        job->pagesPrinted = job->pages;
    }
    handle.jobId = 0;
}

} // namespace QvPlatform

extern "C" {

// Returns the job's id, or 0 with the last error set. Each check runs only while no earlier one
// has failed, so the first error is the one reported.
DWORD WINAPI StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo)
{
    std::shared_ptr<CPrinterHandle> handle;
    CPrinterRecord printer;
    DWORD error = QvPlatform::OpenedPrinter(hPrinter, handle, printer);
    if (error == ERROR_SUCCESS && Level != 1)
        error = ERROR_INVALID_LEVEL;
    if (error == ERROR_SUCCESS && pDocInfo == nullptr)
        error = ERROR_INVALID_PARAMETER;
    DWORD jobId = 0;
    if (error == ERROR_SUCCESS)
        error = StartDoc(*handle, printer, *reinterpret_cast<const DOC_INFO_1W*>(pDocInfo), jobId);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return jobId;
}

// Runs the action on the handle's current job under the job lock: ERROR_INVALID_HANDLE for a
// handle that is not a printer's, ERROR_SPL_NO_STARTDOC when no document is started.
extern "C++" template <class Action>
BOOL WithCurrentJob(HANDLE hPrinter, Action action)
{
    auto handle = JobHandle(hPrinter);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    CJob* job = CurrentJob(state, *handle);
    if (job == nullptr)
        return Fail(ERROR_SPL_NO_STARTDOC);
    // The action runs with the lock held, so it must not call anything that takes the lock again.
    // It may erase the job, as nothing here touches the job afterwards.
    return action(state, *handle, *job);
}

BOOL WINAPI StartPagePrinter(HANDLE hPrinter)
{
    return WithCurrentJob(hPrinter, [](CJobState&, auto&, CJob& job) {
        ++job.pages; // pages begun
        return TRUE;
    });
}

// Appends to the job's file, subject to the fault plan, and logs the outcome. The log entry is
// made after the job lock was released by WithCurrentJob, under a second lock. A call refused for
// its pointers is not logged.
BOOL WINAPI WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten)
{
    if (pcWritten == nullptr || (pBuf == nullptr && cbBuf != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    *pcWritten = 0;
    // Stays 0 when no job is reached, so a write without a started document is logged under job 0.
    DWORD jobId = 0;
    const BOOL result = WithCurrentJob(hPrinter, [&](CJobState& state, auto&, CJob& job) -> BOOL {
        jobId = job.id;
        // An injected fault takes this write: shorter, or none at all.
        DWORD allowed = cbBuf;
        CWriteFaults& f = state.faults;
        if (f.on) {
            if (f.skip > 0) {
                --f.skip;
            } else {
                if (f.fault == QvEmu::EWriteFault::Fail) {
                    // A count of 0 fails the first test and is never decremented, which makes the
                    // fault last until it is cleared or replaced. A count of 1 drops to 0 here and
                    // ends the plan.
                    if (f.count != 0 && --f.count == 0)
                        f.on = false;
                    return Fail(f.error);
                }
                // A short write is reported as a success with fewer bytes: with 100 bytes given
                // and maxBytes 30, 30 are written and the call returns TRUE.
                allowed = std::min(allowed, f.maxBytes);
                if (f.count != 0 && --f.count == 0)
                    f.on = false;
            }
        }
        const auto* bytes = static_cast<const char*>(pBuf);
        DWORD done = 0;
        // The system may take only part of the data, so the loop goes on from where it stopped.
        // With nothing to write it doesn't run, and the call succeeds with 0 bytes.
        while (done < allowed) {
            const ssize_t n = ::write(job.fd, bytes + done, allowed - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                const int cause = errno;
                // Bytes written before the failure are in the file, so they count in the job's
                // size and are reported to the caller along with the error.
                job.size += done;
                *pcWritten = done;
                return Fail(cause == ENOSPC ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
            }
            done += static_cast<DWORD>(n);
        }
        job.size += done;
        *pcWritten = done;
        return TRUE;
    });
    // Saved because the locking and logging below could change the last error; it is set again
    // before returning.
    const DWORD error = result ? ERROR_SUCCESS : GetLastError();
    CJobState& state = Jobs();
    {
        std::lock_guard guard(state.lock);
        state.writes.push_back({jobId, cbBuf, *pcWritten, result, error});
    }
    if (!result)
        SetLastError(error);
    return result;
}

BOOL WINAPI EndPagePrinter(HANDLE hPrinter)
{
    // Pages are counted at their start, so this only checks that a document is in progress.
    return WithCurrentJob(hPrinter, [](CJobState&, auto&, CJob&) { return TRUE; });
}

BOOL WINAPI EndDocPrinter(HANDLE hPrinter)
{
    auto handle = JobHandle(hPrinter);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    {
        // This scope must end before EndDocumentOf is called, which takes the same lock and would
        // otherwise block forever.
        CJobState& state = Jobs();
        std::lock_guard guard(state.lock);
        if (CurrentJob(state, *handle) == nullptr)
            return Fail(ERROR_SPL_NO_STARTDOC);
    }
    QvPlatform::EndDocumentOf(*handle);
    return TRUE;
}

// Drops the document: closes and deletes its file, frees the handle for a new start and takes the
// job out of the queue. The file goes even when the caller chose its path, and a failure to delete
// it is not reported.
BOOL WINAPI AbortPrinter(HANDLE hPrinter)
{
    return WithCurrentJob(hPrinter, [](CJobState& state, auto& handle, CJob& job) {
        CloseJobFile(job);
        std::error_code ec;
        std::filesystem::remove(job.hostPath, ec);
        handle.jobId = 0;
        state.jobs.erase(job.id); // last: job lives in the map
        return TRUE;
    });
}

// Finds the job by walking its printer's queue, because the position it reports is its place
// there, counted from 1. A job of another printer is refused like an unknown id.
BOOL WINAPI GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                    LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    auto handle = JobHandle(hPrinter);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    const auto queue = QueueOf(state, handle->printer);
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i]->id != JobId)
            continue;
        const DWORD position = static_cast<DWORD>(i + 1);
        const DWORD error = PackJobs({&queue[i], 1}, {&position, 1}, Level, pJob, cbBuf, pcbNeeded);
        return error == ERROR_SUCCESS ? TRUE : Fail(error);
    }
    return Fail(ERROR_INVALID_PARAMETER);
}

// Applies only the priority and the position; the other fields of the caller's structure are
// ignored. Control commands are refused before the structure is looked at.
BOOL WINAPI SetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD Command)
{
    auto handle = JobHandle(hPrinter);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    if (Command != 0)
        return Fail(ERROR_NOT_SUPPORTED);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    if (pJob == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto& info = *reinterpret_cast<const JOB_INFO_1W*>(pJob);
    if (info.Priority < MIN_PRIORITY || info.Priority > MAX_PRIORITY)
        return Fail(ERROR_INVALID_PARAMETER);
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    auto found = state.jobs.find(JobId);
    // An id belongs to the whole machine, so the job's printer is compared too: a handle can
    // change only jobs of its own printer.
    if (found == state.jobs.end() ||
        !QvPlatform::EqualsNoCase(found->second.printer, handle->printer))
        return Fail(ERROR_INVALID_PARAMETER);
    CJob& job = found->second;
    job.priority = info.Priority;
    // Position 0 leaves the job where it is.
    if (info.Position != 0) {
        // Renumber the queue with the job at its new place.
        auto queue = QueueOf(state, handle->printer);
        // The job is taken out first, so the new place counts among the others. In a queue A, B,
        // C, moving A to position 3 leaves B, C, inserts at index 2 and gives B, C, A. A position
        // past the end puts the job last.
        std::erase(queue, &job);
        const size_t at = std::min<size_t>(info.Position - 1, queue.size());
        queue.insert(queue.begin() + static_cast<ptrdiff_t>(at), &job);
        // The whole queue gets new order values, 65536, 131072 and so on. The const may be cast
        // away because the pointers lead to jobs in the map, which are not const themselves.
        for (size_t i = 0; i < queue.size(); ++i)
            const_cast<CJob*>(queue[i])->order = uint64_t{i + 1} << 16;
    }
    return TRUE;
}

// Returns a window of the queue. FirstJob counts from 0 but the reported positions from 1:
// FirstJob 2 and NoJobs 2 in a queue of five give positions 3 and 4. A FirstJob past the end
// selects nothing.
BOOL WINAPI EnumJobsW(HANDLE hPrinter, DWORD FirstJob, DWORD NoJobs, DWORD Level, LPBYTE pJob,
                      DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    if (pcbNeeded == nullptr || pcReturned == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    auto handle = JobHandle(hPrinter);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    if (Level != 1 && Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    const auto queue = QueueOf(state, handle->printer);
    std::vector<const CJob*> jobs;
    std::vector<DWORD> positions;
    for (size_t i = FirstJob; i < queue.size() && jobs.size() < NoJobs; ++i) {
        jobs.push_back(queue[i]);
        positions.push_back(static_cast<DWORD>(i + 1));
    }
    const DWORD error = PackJobs(jobs, positions, Level, pJob, cbBuf, pcbNeeded);
    if (error != ERROR_SUCCESS)
        return Fail(error);
    *pcReturned = static_cast<DWORD>(jobs.size());
    return TRUE;
}

} // extern "C"

namespace QvEmu {

// Returns a copy made under the lock, so the caller can read it while other threads go on writing.
std::vector<CPrinterWrite> PrinterWrites()
{
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    return state.writes;
}

// Empties only the log; the jobs and the fault plan stay.
void ClearPrinterWrites()
{
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    state.writes.clear();
}

// Replaces the whole plan, including what was left of an earlier skip or count. The values are
// given by position, so they must follow the order of the fields in CWriteFaults.
void FailPrinterWrites(EWriteFault fault, uint32_t skip, uint32_t count, DWORD maxBytes,
                       DWORD error)
{
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    state.faults = CWriteFaults{true, fault, skip, count, maxBytes, error};
}

// A default plan is switched off, so the next write goes through whole.
void ClearPrinterWriteFaults()
{
    CJobState& state = Jobs();
    std::lock_guard guard(state.lock);
    state.faults = CWriteFaults{};
}

} // namespace QvEmu
