// Whole regular files read within a bound, and the Win32 error of a failed host call.
#include "platform/kernel/internal/HostRead.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WinFile.h"

namespace fs = std::filesystem;

namespace QvPlatform {

// Reads a whole regular file into a string through one descriptor and turns a failed host call
// into a Win32 error. ReadRegularFile opens the file, checks its type and size, then fills its
// buffer through ReadUpTo until a short read shows the end. A failed open or read passes its errno
// through ErrorFromErrno, which looks at the parent folder to tell a missing file from a missing
// path.
DWORD ErrorFromErrno(int err, const fs::path& path)
{
    switch (err) {
    case ENOENT: {
        std::error_code ec;
        return fs::is_directory(path.parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                        : ERROR_PATH_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBUSY:
        return ERROR_BUSY;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        return ERROR_GEN_FAILURE;
    }
}

ssize_t ReadUpTo(int fd, void* buffer, size_t count)
{
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd, static_cast<char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        // An error discards the count so far, so a caller never takes a partial read for the end
        // of the file.
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

std::optional<std::string> ReadRegularFile(const fs::path& path, DWORD& error, uint64_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = ErrorFromErrno(errno, path);
        return std::nullopt;
    }
    // A FIFO, device, socket or folder is no regular file.
    struct stat st
    {};
    // The status comes from the open descriptor, so it describes the very file that is read even
    // if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    // The bound is checked before a byte is read, and again as the file grows while it is read.
    if (size > maxBytes) {
        ::close(fd);
        error = ERROR_FILE_TOO_LARGE;
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    int err = 0;
    // A full buffer does not prove the end: with no bound, a 10-byte file fills its 10 bytes, the
    // buffer grows to 4106, and the next read gets 0 of 4096 and stops. A file whose status gives
    // size 0 is read the same way.
    while (true) {
        if (done == bytes.size()) {
            // At the bound the buffer cannot grow, so one extra byte is tried: with a bound of 10,
            // a 10-byte file passes and an eleventh byte fails.
            if (done >= maxBytes) {
                char probe = 0;
                const ssize_t more = ReadUpTo(fd, &probe, 1);
                if (more > 0) {
                    ::close(fd);
                    error = ERROR_FILE_TOO_LARGE;
                    return std::nullopt;
                }
                if (more < 0)
                    err = errno;
                break;
            }
            // The file may have grown since its status.
            bytes.resize(static_cast<size_t>(std::min<uint64_t>(done + 4096, maxBytes)));
        }
        const size_t wanted = bytes.size() - done;
        const ssize_t n = ReadUpTo(fd, bytes.data() + done, wanted);
        if (n < 0) {
            // Kept now because the close below may change errno.
            err = errno;
            break;
        }
        done += static_cast<size_t>(n);
        if (static_cast<size_t>(n) < wanted)
            break; // the end of the file
    }
    ::close(fd);
    if (err != 0) {
        error = ErrorFromErrno(err, path);
        return std::nullopt;
    }
    // Cuts off the zero filler left by growth or by a file that shrank.
    bytes.resize(done);
    return bytes;
}

} // namespace QvPlatform
