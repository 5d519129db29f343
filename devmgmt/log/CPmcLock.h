// A critical section with scoped locking, for the library's own locks.
#pragma once

#include "platform/WinSync.h"

// Wraps a critical section that CPmcLockGuard enters when constructed and leaves when destroyed,
// so early returns release it too. The owning thread may enter again, but each enter needs its own
// leave.
class CPmcLock
{
public:
    CPmcLock() { InitializeCriticalSection(&m_section); }
    ~CPmcLock() { DeleteCriticalSection(&m_section); }
    CPmcLock(const CPmcLock&) = delete;
    CPmcLock& operator=(const CPmcLock&) = delete;

    void enter() { EnterCriticalSection(&m_section); }
    void leave() { LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

class CPmcLockGuard
{
public:
    explicit CPmcLockGuard(CPmcLock& lock) : m_lock(lock) { m_lock.enter(); }
    ~CPmcLockGuard() { m_lock.leave(); }
    CPmcLockGuard(const CPmcLockGuard&) = delete;
    CPmcLockGuard& operator=(const CPmcLockGuard&) = delete;

private:
    // A reference: the lock must outlive the guard.
    CPmcLock& m_lock;
};
