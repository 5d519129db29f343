// An exclusive lock across processes, held on a lock file that stands for the data it guards.
#pragma once

#include <filesystem>

namespace QvPlatform {

// Holds an exclusive advisory lock on path (created when missing; its folder must exist) for
// the life of the object, waiting for any other holder, in this process or another. Every
// object opens the file anew, so two threads of one process exclude each other too.
class CFileLock
{
public:
    explicit CFileLock(const std::filesystem::path& path);
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;

    // False when the lock file could not be opened or locked; errno tells why.
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace QvPlatform
