// The numbered locks of the render side.
#include "render/base/RmLocks.h"

#include "platform/WinSync.h"

namespace Qvpf {

namespace {

// Keeps a process-wide table of critical sections that callers reach by index. CreateRmLocks has
// to run before the first enter, and DeleteRmLocks only once no thread holds or awaits a lock,
// because the created flags are read without synchronization.
constexpr DWORD kSpinCount = 4000;

struct CRmLock
{
    CRITICAL_SECTION section{};
    bool created = false;
};

CRmLock g_lockTable[kRmLockCount];

} // namespace

void CreateRmLocks()
{
    for (CRmLock& lock : g_lockTable)
        if (!lock.created)
            lock.created =
                InitializeCriticalSectionAndSpinCount(&lock.section, kSpinCount) != FALSE;
}

void DeleteRmLocks()
{
    for (CRmLock& lock : g_lockTable) {
        if (lock.created) {
            DeleteCriticalSection(&lock.section);
            // Clearing the flag lets a later CreateRmLocks make the section again.
            lock.created = false;
        }
    }
}

void EnterRmLock(int index)
{
    if (g_lockTable[index].created)
        EnterCriticalSection(&g_lockTable[index].section);
}

void LeaveRmLock(int index)
{
    if (g_lockTable[index].created)
        LeaveCriticalSection(&g_lockTable[index].section);
}

} // namespace Qvpf
