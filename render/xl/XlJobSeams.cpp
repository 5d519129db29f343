// The records of live temporary files, until they are kept where other processes see them.
#include "render/xl/XlJobSeams.h"

#include <mutex>
#include <set>
#include <string>

#include "core/util/NoDestructor.h"

namespace Qvpf {

namespace {

std::mutex& TempFileLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::u16string>& TempFiles()
{
    static NoDestructor<std::set<std::u16string>> files; // lives to process exit
    return *files;
}

} // namespace

void RegisterTempFile(LPCWSTR path)
{
    if (path == nullptr)
        return;
    std::lock_guard guard(TempFileLock());
    TempFiles().insert(path);
}

void UnregisterTempFile(LPCWSTR path)
{
    if (path == nullptr)
        return;
    std::lock_guard guard(TempFileLock());
    TempFiles().erase(path);
}

int PurgeRegisteredTempFiles()
{
    return 0;
}

bool IsTempFileRegistered(LPCWSTR path)
{
    std::lock_guard guard(TempFileLock());
    return path != nullptr && TempFiles().count(path) != 0;
}

} // namespace Qvpf
