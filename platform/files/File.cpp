// File handles: CreateFileW and the calls on an open file, over a host descriptor.
#include "platform/WinFile.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuFile.h"
#include "platform/files/internal/FileOwner.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;
using namespace QvPlatform;

namespace {

// What a file handle stands for. The object owns its descriptor and closes it when the last shared
// pointer goes, so a call that got one from FileOf keeps the descriptor open while it runs, even
// if the handle is closed meanwhile.
class CFileObject final : public CKernelObject
{
public:
    CFileObject(int fd, DWORD access, bool directory)
        : m_fd(fd), m_access(access), m_directory(directory)
    {}
    ~CFileObject() override
    {
        // Unlinks by the name resolved at the open. The descriptor is still open here, and the
        // host keeps the data until the last descriptor on it closes.
        if (!m_deleteOnClose.empty())
            ::unlink(m_deleteOnClose.c_str());
        // Also runs for objects that were never registered, such as a refused open or a handle to
        // a link itself. It comes before the close, so the host cannot give the inode to a new
        // file while the entry still stands.
        UnregisterOpen(this);
        ::close(m_fd);
    }
    CFileObject(const CFileObject&) = delete;
    CFileObject& operator=(const CFileObject&) = delete;

    const int m_fd;
    const DWORD m_access; // file-specific rights
    const bool m_directory;
    // Empty: the file stays after the close.
    fs::path m_deleteOnClose;
    std::mutex m_lock; // one position change at a time

    // True when at least one of the given rights is there, not only when all are: WriteFile passes
    // both write rights and is content with either.
    bool Can(DWORD rights) const { return (m_access & rights) != 0; }
    // A handle that may append but not overwrite writes at the end.
    bool AppendsOnly() const { return Can(FILE_APPEND_DATA) && !Can(FILE_WRITE_DATA); }
};

// The open file behind a handle; ERROR_INVALID_HANDLE when there is none.
std::shared_ptr<CFileObject> FileOf(HANDLE handle)
{
    auto file = FindHandleAs<CFileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

HANDLE FailHandle(DWORD error)
{
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
}

// The write faults asked for by a test; one state for the process, cleared with the machine.
struct CFileWriteFaults
{
    std::mutex lock;
    bool on = false;
    QvEmu::EWriteFault fault = QvEmu::EWriteFault::Fail;
    // Writes let through untouched before the fault begins.
    uint32_t skip = 0;
    uint32_t count = 0; // 0: without end
    // The most bytes one write may put down; read for faults other than Fail.
    DWORD maxBytes = 0;
    DWORD error = ERROR_DISK_FULL;
};

CFileWriteFaults& WriteFaults()
{
    // Lives to process exit.
    static QvPlatform::NoDestructor<CFileWriteFaults> faults(QvPlatform::kSetUp,
                                                             [](CFileWriteFaults* f) {
                                                                 // A reset only switches the faults off. The other
                                                                 // fields keep their values until FailFileWrites sets
                                                                 // them all anew.
                                                                 OnMachineReset([f] {
                                                                     std::lock_guard guard(f->lock);
                                                                     f->on = false;
                                                                 });
                                                             });
    return *faults;
}

// How many bytes this write may write (all of them without a fault); false: it fails with the
// fault's error.
bool AllowedByFaults(DWORD& allowed, DWORD& error)
{
    CFileWriteFaults& f = WriteFaults();
    std::lock_guard guard(f.lock);
    if (!f.on)
        return true;
    // Skipped writes do not use up the count. With skip 1 and count 2 the first write passes, the
    // second and third meet the fault, and the fourth passes again.
    if (f.skip > 0) {
        --f.skip;
        return true;
    }
    // A count of 0 is tested before the decrement, so it stays 0 and the fault stays on. The write
    // that brings the count down to 0 still meets the fault, because the code below no longer
    // looks at the switch.
    if (f.count != 0 && --f.count == 0)
        f.on = false;
    if (f.fault == QvEmu::EWriteFault::Fail) {
        error = f.error;
        return false;
    }
    // The write then succeeds but falls short: WriteFile returns TRUE and reports fewer bytes than
    // it was asked for.
    allowed = std::min(allowed, f.maxBytes);
    return true;
}

// Caller holds the file's lock.
std::optional<uint64_t> Position(const CFileObject& file)
{
    // A move by 0 from the current place only asks for the position; a descriptor that cannot seek
    // gives nothing.
    const off_t pos = ::lseek(file.m_fd, 0, SEEK_CUR);
    return pos < 0 ? std::nullopt : std::optional<uint64_t>(static_cast<uint64_t>(pos));
}

// Moves the position as SetFilePointerEx does; the new position or nothing with the error set.
std::optional<uint64_t> Seek(CFileObject& file, int64_t distance, DWORD method)
{
    // Where the distance counts from; it stays 0 for FILE_BEGIN.
    int64_t base = 0;
    if (method == FILE_CURRENT) {
        auto pos = Position(file);
        if (!pos) {
            SetLastError(ERROR_INVALID_FUNCTION);
            return std::nullopt;
        }
        base = static_cast<int64_t>(*pos);
    } else if (method == FILE_END) {
        // The size is asked of the host on each call, so growth through other handles counts.
        auto facts = FactsOfDescriptor(file.m_fd);
        if (!facts) {
            SetLastError(ERROR_INVALID_FUNCTION);
            return std::nullopt;
        }
        base = static_cast<int64_t>(facts->size);
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    // The base is not negative, so this sum cannot overflow. From position 10 a move of -10
    // reaches 0 and passes, while -11 would give -1 and is refused with the position unmoved.
    if (distance < 0 && base + distance < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return std::nullopt;
    }
    // Compares by subtraction, because the sum itself could overflow, which is undefined for
    // signed values.
    if (distance > 0 && base > std::numeric_limits<int64_t>::max() - distance) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    const int64_t target = base + distance;
    // A target past the end is accepted. The file grows only when something is written there or
    // SetEndOfFile is called.
    if (::lseek(file.m_fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::nullopt;
    }
    return static_cast<uint64_t>(target);
}

// A missing time, one of all zeros and one of all ones each mean that the stored time stays.
bool IsUnchanged(const FILETIME* time)
{
    return time == nullptr || (time->dwLowDateTime == 0 && time->dwHighDateTime == 0) ||
           (time->dwLowDateTime == 0xFFFFFFFFu && time->dwHighDateTime == 0xFFFFFFFFu);
}

// Turns 100-nanosecond steps counted from 1601 into seconds and nanoseconds from 1970. UTIME_OMIT
// makes futimens leave that time alone.
timespec TimespecOf(const FILETIME* time)
{
    if (IsUnchanged(time))
        return {0, UTIME_OMIT};
    constexpr int64_t kUnixEpoch = 116444736000000000ll;
    const int64_t since1970 = static_cast<int64_t>(FromFileTime(*time)) - kUnixEpoch;
    int64_t seconds = since1970 / 10000000;
    int64_t rest = since1970 % 10000000;
    // Division rounds toward zero, but futimens takes no negative nanoseconds. One step before
    // 1970 is -1, which gives 0 seconds and a rest of -1; this makes it -1 seconds and a rest of
    // 9999999, or 999999900 nanoseconds.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    return {static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

} // namespace

// Takes one of three ways: a folder, a link opened as itself, or a plain file. For a plain file
// the order is open, check what was opened, register the sharing, and only then truncate. The
// security attributes and the template handle are ignored.
extern "C" HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                                     LPSECURITY_ATTRIBUTES, DWORD creationDisposition,
                                     DWORD flagsAndAttributes, HANDLE)
{
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return FailHandle(ERROR_INVALID_PARAMETER);
    DWORD error = ERROR_SUCCESS;
    const auto host = ResolveFileName(fileName, error);
    if (!host)
        return FailHandle(error);

    DWORD access = FileAccessOf(desiredAccess);
    const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
    // Deleting on close counts as asking for the DELETE right, so RegisterOpen sees it when it
    // weighs this open against others.
    if (deleteOnClose)
        access |= DELETE;
    const bool writes = (access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    const bool truncates =
        creationDisposition == CREATE_ALWAYS || creationDisposition == TRUNCATE_EXISTING;
    // CREATE_ALWAYS may empty a file without write access being asked for; TRUNCATE_EXISTING may
    // not.
    if (creationDisposition == TRUNCATE_EXISTING && !writes)
        return FailHandle(ERROR_INVALID_PARAMETER);

    // Folders open only for their attributes and times, and only when the caller says so. A link
    // to a folder opened as a reparse point is the link, below.
    int err = 0;
    std::error_code folderLinkError;
    // The form with an error code gives false on failure instead of throwing, so a name that
    // cannot be examined goes on as no link.
    const bool opensLink = (flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0 &&
                           fs::is_symlink(*host, folderLinkError);
    if (auto facts = FactsOfPath(*host, err); facts && facts->IsDirectory() && !opensLink) {
        if (creationDisposition == CREATE_NEW)
            return FailHandle(ERROR_FILE_EXISTS);
        if (!(flagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) ||
            (creationDisposition != OPEN_EXISTING && creationDisposition != OPEN_ALWAYS))
            return FailHandle(ERROR_ACCESS_DENIED);
        // O_DIRECTORY makes the open fail if something else has taken the folder's place since the
        // check above.
        const int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return FailHandle(ErrorFromErrno(errno, *host));
        auto dir = std::make_shared<CFileObject>(fd, access, true);
        // The object must exist first, since the registration names it by its address, the same
        // one its destructor gives to UnregisterOpen. When refused, leaving the scope closes the
        // descriptor.
        if (!RegisterOpen(facts->id, access, shareMode, dir.get()))
            return FailHandle(ERROR_SHARING_VIOLATION);
        // The last error matters on success too: it is how OPEN_ALWAYS tells its caller that the
        // folder was already there.
        SetLastError(creationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return NewHandle(std::move(dir));
    }

    // Opening the link itself, as Windows does for a reparse point: the handle reports the
    // link's attributes and reads no data.
    std::error_code linkError;
    if ((flagsAndAttributes & FILE_FLAG_OPEN_REPARSE_POINT) != 0 &&
        fs::is_symlink(*host, linkError)) {
        if (creationDisposition == CREATE_NEW)
            return FailHandle(ERROR_FILE_EXISTS);
        if (truncates || writes)
            return FailHandle(ERROR_ACCESS_DENIED);
        // O_PATH with O_NOFOLLOW yields a descriptor for the link itself, on which the host
        // refuses reads. The handle is not registered, so share modes play no part for it.
        const int fd = ::open(host->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return FailHandle(ErrorFromErrno(errno, *host));
        SetLastError(creationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return NewHandle(std::make_shared<CFileObject>(fd, access, false));
    }

    // Without blocking: a FIFO or device in the file's place answers at once and is refused
    // below, after the open, on the descriptor itself.
    int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    // Truncating needs a writable descriptor even if the caller asked for no write access, so
    // CREATE_ALWAYS with read access alone opens O_RDWR. WriteFile still refuses such a handle,
    // because it goes by m_access and not by the descriptor.
    if (writes || truncates)
        flags |= (access & FILE_READ_DATA) != 0 || !writes ? O_RDWR : O_WRONLY;
    else
        flags |= O_RDONLY;
    // The mode counts only if the open creates the file, and the umask still takes bits away from
    // it.
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;

    // Create exclusively first, so that "existed before" is exact.
    int fd = -1;
    bool existed = false;
    const bool creates = creationDisposition == CREATE_NEW ||
                         creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS;
    // The file may vanish between the two opens: the exclusive create finds it, the plain open
    // gets ENOENT, and the next round tries to create it again. The limit ends the loop where both
    // answers keep repeating, as for a link whose target is missing.
    for (int attempt = 0; fd < 0 && attempt < 8; ++attempt) {
        if (creates) {
            fd = ::open(host->c_str(), flags | O_CREAT | O_EXCL, mode);
            if (fd >= 0 || errno != EEXIST)
                break;
            if (creationDisposition == CREATE_NEW)
                return FailHandle(ERROR_FILE_EXISTS);
        }
        fd = ::open(host->c_str(), flags);
        existed = fd >= 0;
        // ENOENT is worth another round only when this call may create the file; other errors are
        // final.
        if (fd < 0 && (errno != ENOENT || !creates))
            break;
    }
    if (fd < 0) {
        // A FIFO without a reader or a socket: no file Windows could open.
        if (errno == ENXIO || errno == ENODEV)
            return FailHandle(ERROR_ACCESS_DENIED);
        return FailHandle(ErrorFromErrno(errno, *host));
    }

    // From here on the object owns the descriptor, so each refusal below closes it just by
    // returning.
    auto file = std::make_shared<CFileObject>(fd, access, false);
    // Asks the descriptor and not the path, so the facts belong to what was really opened even if
    // the name now leads elsewhere.
    const auto facts = FactsOfDescriptor(fd);
    if (!facts)
        return FailHandle(ERROR_GEN_FAILURE);
    if (facts->IsDirectory() || facts->special)
        return FailHandle(ERROR_ACCESS_DENIED);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Holds only for a file that was there before. One just created with the read-only attribute
    // must stay writable through this first handle.
    if (existed && facts->IsReadOnly() && (writes || truncates))
        return FailHandle(ERROR_ACCESS_DENIED);
    if (!RegisterOpen(facts->id, access, shareMode, file.get()))
        return FailHandle(ERROR_SHARING_VIOLATION);
    // Waits until the sharing check has passed, so an open refused there has not emptied a file
    // that others are using.
    if (existed && truncates) {
        if (::ftruncate(fd, 0) != 0)
            return FailHandle(ErrorFromErrno(errno, *host));
        // The mode given to open has no effect on a file that already existed, so the attribute is
        // put on here.
        if (creationDisposition == CREATE_ALWAYS && (flagsAndAttributes & FILE_ATTRIBUTE_READONLY))
            ::fchmod(fd, 0444);
    }
    if (!existed)
        RecordNewOwner(fd);
    // Set after the last refusal, so that a failed open never makes the destructor remove the
    // file.
    if (deleteOnClose)
        file->m_deleteOnClose = *host;
    // ERROR_ALREADY_EXISTS goes with a valid handle here. OPEN_EXISTING and TRUNCATE_EXISTING need
    // the file to be there anyway and report ERROR_SUCCESS.
    SetLastError(
        existed && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
            ? ERROR_ALREADY_EXISTS
            : ERROR_SUCCESS);
    return NewHandle(std::move(file));
}

extern "C" BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                                LPOVERLAPPED overlapped)
{
    // Cleared before the checks, so a refused call does not leave an old count with the caller.
    if (bytesRead != nullptr)
        *bytesRead = 0;
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    if (file->m_directory)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!file->Can(FILE_READ_DATA))
        return Fail(ERROR_ACCESS_DENIED);
    if (buffer == nullptr && bytesToRead != 0)
        return Fail(ERROR_NOACCESS);

    // Held over the seek and the whole loop: calls on one handle share the descriptor's position,
    // and a second thread could otherwise move it in between.
    std::lock_guard guard(file->m_lock);
    // The offset is used as a plain seek; the call still finishes before it returns and leaves the
    // position behind the bytes read. OffsetHigh 1 with Offset 16 means byte 4294967312.
    if (overlapped != nullptr &&
        !Seek(*file,
              static_cast<int64_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) |
                                   overlapped->Offset),
              FILE_BEGIN))
        return FALSE;
    DWORD done = 0;
    // The host may deliver less than was asked for, so this goes on until the buffer is full or a
    // read of 0 bytes marks the end. A read interrupted by a signal is simply repeated.
    while (done < bytesToRead) {
        const ssize_t n = ::read(file->m_fd, static_cast<char*>(buffer) + done, bytesToRead - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Fail(ERROR_READ_FAULT);
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead != nullptr)
        *bytesRead = done;
    // A read at a given offset reports the end of the file; a plain read just reads nothing.
    if (overlapped != nullptr && done == 0 && bytesToRead != 0)
        return Fail(ERROR_HANDLE_EOF);
    return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite,
                                 LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    if (file->m_directory)
        return Fail(ERROR_INVALID_FUNCTION);
    if (!file->Can(FILE_WRITE_DATA | FILE_APPEND_DATA))
        return Fail(ERROR_ACCESS_DENIED);
    if (buffer == nullptr && bytesToWrite != 0)
        return Fail(ERROR_NOACCESS);

    std::lock_guard guard(file->m_lock);
    // The end is looked up anew for each write, and an offset in overlapped is ignored for such a
    // handle.
    if (file->AppendsOnly()) {
        if (!Seek(*file, 0, FILE_END))
            return FALSE;
    } else if (overlapped != nullptr &&
               !Seek(*file,
                     static_cast<int64_t>((static_cast<uint64_t>(overlapped->OffsetHigh) << 32) |
                                          overlapped->Offset),
                     FILE_BEGIN)) {
        return FALSE;
    }
    // The faults are asked only after the checks above, so calls refused there use up neither skip
    // nor count.
    DWORD allowed = bytesToWrite;
    DWORD faultError = 0;
    if (!AllowedByFaults(allowed, faultError))
        return Fail(faultError);
    DWORD done = 0;
    while (done < allowed) {
        const ssize_t n =
            ::write(file->m_fd, static_cast<const char*>(buffer) + done, allowed - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Reports how much was written before the failure. A full disk and a used-up quota both
        // become ERROR_DISK_FULL.
        if (n <= 0) {
            if (bytesWritten != nullptr)
                *bytesWritten = done;
            return Fail(n < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL
                                                                      : ERROR_WRITE_FAULT);
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = done;
    return TRUE;
}

// With a high part the two halves form one signed 64-bit distance: high -1 and low -16 join to
// 0xFFFFFFFFFFFFFFF0, a move of -16. The low half passes through DWORD first, or its sign would
// spread over the high half.
extern "C" DWORD WINAPI SetFilePointer(HANDLE handle, LONG distanceToMove, PLONG distanceToMoveHigh,
                                       DWORD moveMethod)
{
    auto file = FileOf(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    // Without the high part the distance is a signed 32-bit value and the result must fit 32 bits.
    const int64_t distance =
        distanceToMoveHigh == nullptr
            ? static_cast<int64_t>(distanceToMove)
            : static_cast<int64_t>(
                  (static_cast<uint64_t>(static_cast<DWORD>(*distanceToMoveHigh)) << 32) |
                  static_cast<DWORD>(distanceToMove));
    std::lock_guard guard(file->m_lock);
    if (distanceToMoveHigh == nullptr) {
        // Kept because Seek has already moved the descriptor by the time the result proves too
        // large.
        const auto saved = Position(*file);
        auto pos = Seek(*file, distance, moveMethod);
        if (!pos)
            return INVALID_SET_FILE_POINTER;
        // 0xFFFFFFFF is refused too, since it equals the failure value. From 0xFFFFFFF0 a move of
        // 14 gives 0xFFFFFFFE and passes, while a move of 15 is undone.
        if (*pos > 0xFFFFFFFEu) {
            if (saved)
                ::lseek(file->m_fd, static_cast<off_t>(*saved), SEEK_SET);
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
        return static_cast<DWORD>(*pos);
    }
    auto pos = Seek(*file, distance, moveMethod);
    if (!pos)
        return INVALID_SET_FILE_POINTER;
    *distanceToMoveHigh = static_cast<LONG>(*pos >> 32);
    // The low part may equal the failure value; the last error tells them apart.
    if (static_cast<DWORD>(*pos) == INVALID_SET_FILE_POINTER)
        SetLastError(NO_ERROR);
    return static_cast<DWORD>(*pos);
}

// The position goes out through its own 64-bit parameter, so no position can be mistaken for a
// failure.
extern "C" BOOL WINAPI SetFilePointerEx(HANDLE handle, LARGE_INTEGER distanceToMove,
                                        LARGE_INTEGER* newFilePointer, DWORD moveMethod)
{
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    std::lock_guard guard(file->m_lock);
    auto pos = Seek(*file, distanceToMove.QuadPart, moveMethod);
    if (!pos)
        return FALSE;
    if (newFilePointer != nullptr)
        newFilePointer->QuadPart = static_cast<LONGLONG>(*pos);
    return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE handle, LPDWORD fileSizeHigh)
{
    auto file = FileOf(handle);
    if (!file)
        return INVALID_FILE_SIZE;
    const auto facts = FactsOfDescriptor(file->m_fd);
    if (!facts) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return INVALID_FILE_SIZE;
    }
    // The upper half of the size: 5368709120 bytes give 1 here and 0x40000000 as the return value.
    if (fileSizeHigh != nullptr)
        *fileSizeHigh = static_cast<DWORD>(facts->size >> 32);
    // A size whose low half is 0xFFFFFFFF returns the failure value although the call worked; the
    // cleared error shows the difference.
    if (static_cast<DWORD>(facts->size) == INVALID_FILE_SIZE)
        SetLastError(NO_ERROR);
    return static_cast<DWORD>(facts->size);
}

extern "C" BOOL WINAPI GetFileSizeEx(HANDLE handle, LARGE_INTEGER* fileSize)
{
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    if (fileSize == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto facts = FactsOfDescriptor(file->m_fd);
    if (!facts)
        return Fail(ERROR_INVALID_FUNCTION);
    fileSize->QuadPart = static_cast<LONGLONG>(facts->size);
    return TRUE;
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE handle)
{
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    // The right to append is not enough, because this call can also shorten the file.
    if (file->m_directory || !file->Can(FILE_WRITE_DATA))
        return Fail(ERROR_ACCESS_DENIED);
    // Keeps the position from moving between reading it and cutting or extending the file there.
    std::lock_guard guard(file->m_lock);
    const auto pos = Position(*file);
    if (!pos || ::ftruncate(file->m_fd, static_cast<off_t>(*pos)) != 0)
        return Fail(errno == ENOSPC ? ERROR_DISK_FULL : ERROR_INVALID_PARAMETER);
    return TRUE;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE handle)
{
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    if (!file->Can(FILE_WRITE_DATA | FILE_APPEND_DATA))
        return Fail(ERROR_ACCESS_DENIED);
    if (::fsync(file->m_fd) != 0)
        return Fail(ERROR_WRITE_FAULT);
    return TRUE;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE handle, LPFILETIME creationTime,
                                   LPFILETIME lastAccessTime, LPFILETIME lastWriteTime)
{
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    const auto facts = FactsOfDescriptor(file->m_fd);
    if (!facts)
        return Fail(ERROR_INVALID_FUNCTION);
    if (creationTime != nullptr)
        *creationTime = ToFileTime(facts->creationTime);
    if (lastAccessTime != nullptr)
        *lastAccessTime = ToFileTime(facts->lastAccessTime);
    if (lastWriteTime != nullptr)
        *lastWriteTime = ToFileTime(facts->lastWriteTime);
    return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccessTime,
                                   const FILETIME* lastWriteTime)
{
    auto file = FileOf(handle);
    if (!file)
        return FALSE;
    if (!file->Can(FILE_WRITE_ATTRIBUTES))
        return Fail(ERROR_ACCESS_DENIED);
    // The host keeps no settable creation time; that one stays as it is.
    const timespec times[2] = {TimespecOf(lastAccessTime), TimespecOf(lastWriteTime)};
    // Times marked as unchanged arrive as UTIME_OMIT, so a caller can set either one alone.
    if (::futimens(file->m_fd, times) != 0)
        return Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

extern "C" BOOL WINAPI GetFileInformationByHandle(HANDLE handle,
                                                  LPBY_HANDLE_FILE_INFORMATION information)
{
    const auto file = FileOf(handle);
    if (!file)
        return FALSE;
    if (information == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto facts = FactsOfDescriptor(file->m_fd);
    if (!facts)
        return Fail(ERROR_GEN_FAILURE);
    *information = {};
    information->dwFileAttributes = facts->attributes;
    information->ftCreationTime = ToFileTime(facts->creationTime);
    information->ftLastAccessTime = ToFileTime(facts->lastAccessTime);
    information->ftLastWriteTime = ToFileTime(facts->lastWriteTime);
    information->dwVolumeSerialNumber = static_cast<DWORD>(facts->id.device);
    information->nFileSizeHigh = static_cast<DWORD>(facts->size >> 32);
    information->nFileSizeLow = static_cast<DWORD>(facts->size);
    information->nNumberOfLinks = facts->links;
    // The inode in two halves. Together with the volume number it lets a caller tell whether two
    // handles lead to the same file.
    information->nFileIndexHigh = static_cast<DWORD>(facts->id.inode >> 32);
    information->nFileIndexLow = static_cast<DWORD>(facts->id.inode);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

namespace QvPlatform {

// Lends the descriptor without passing on ownership: the caller must not close it, and must
// duplicate it to use it beyond the handle's life. The last error is left for the caller to set.
int DescriptorOfFileHandle(HANDLE handle)
{
    const auto file = FindHandleAs<CFileObject>(handle);
    return file ? file->m_fd : -1;
}

} // namespace QvPlatform

namespace QvEmu {

// Replaces whatever fault was set before and acts on writes through all file handles of the
// process. With skip 0 and count 0 it hits from the next write on, until ClearFileWriteFaults or a
// machine reset.
void FailFileWrites(EWriteFault fault, uint32_t skip, uint32_t count, DWORD maxBytes, DWORD error)
{
    CFileWriteFaults& f = WriteFaults();
    std::lock_guard guard(f.lock);
    f.on = true;
    f.fault = fault;
    f.skip = skip;
    f.count = count;
    f.maxBytes = maxBytes;
    f.error = error;
}

void ClearFileWriteFaults()
{
    CFileWriteFaults& f = WriteFaults();
    std::lock_guard guard(f.lock);
    f.on = false;
}

} // namespace QvEmu
