// A recursive critical section owned by an object, for the core's process-wide and per-object
// locks.
#pragma once

#include "platform/WinSync.h"

namespace Qvpf {

class CCriticalSection2
{
public:
    CCriticalSection2();
    CCriticalSection2(const CCriticalSection2&) = delete;
    CCriticalSection2& operator=(const CCriticalSection2&) = delete;
    virtual ~CCriticalSection2();

    // The owning thread may enter again; each Enter needs its Leave.
    void Enter();
    void Leave();

private:
    CRITICAL_SECTION m_section;
};

// Holds a critical section for the lifetime of the scope.
class CCriticalSectionLock
{
public:
    explicit CCriticalSectionLock(CCriticalSection2& section) : m_section(section)
    {
        m_section.Enter();
    }
    CCriticalSectionLock(const CCriticalSectionLock&) = delete;
    CCriticalSectionLock& operator=(const CCriticalSectionLock&) = delete;
    ~CCriticalSectionLock() { m_section.Leave(); }

private:
    CCriticalSection2& m_section;
};

} // namespace Qvpf
