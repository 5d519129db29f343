// The lock across processes: flock on a file that stays in place.
#include "platform/kernel/internal/FileLock.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace QvPlatform {

CFileLock::CFileLock(const std::filesystem::path& path)
{
    // The lock file is never removed: a holder of a removed file would lock alone.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return;
    int status = 0;
    while ((status = ::flock(m_fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (status != 0) {
        const int err = errno;
        ::close(m_fd);
        m_fd = -1;
        errno = err;
    }
}

CFileLock::~CFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the lock
}

} // namespace QvPlatform
