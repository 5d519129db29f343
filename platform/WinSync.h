// Win32 synchronisation: critical sections, thread-local slots, interlocked operations, mutexes
// and events.
//
// Mutexes and events are kernel handles (CloseHandle). A named one lives while a handle to it is
// open; names belong to the emulated machine inside this process (another process does not see
// them, and switching the machine forgets them), are compared exactly as Windows compares them,
// and "Local\" names the same object as the bare name, while "Global\" names are separate.
// Mutexes, events and whatever else is created under one name share the namespace. Only the
// ownership of a named mutex reaches other processes on the same machine root, as a Windows
// mutex excludes its owners in every process: while one process owns it, waits of the others
// time out or wait (the object and its existence stay per process).
#pragma once

#include "platform/WinTypes.h"

#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000u
#endif

// A recursive lock. The layout is the layer's own: only these functions look inside.
struct CRITICAL_SECTION
{
    alignas(16) BYTE Opaque[64];
};
using RTL_CRITICAL_SECTION = CRITICAL_SECTION;
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
using PCRITICAL_SECTION = CRITICAL_SECTION*;

#define CRITICAL_SECTION_NO_DEBUG_INFO 0x01000000

extern "C" void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count is accepted and not used; TRUE.
extern "C" BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section,
                                                             DWORD spinCount);
// ERROR_INVALID_PARAMETER for flags other than the CRITICAL_SECTION_* ones.
extern "C" BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spinCount,
                                                   DWORD flags);
extern "C" void WINAPI EnterCriticalSection(LPCRITICAL_SECTION section);
// TRUE when the lock was free or already the caller's.
extern "C" BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION section);
extern "C" void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION section);
extern "C" void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);

// Thread-local slots: TLS_MINIMUM_AVAILABLE + 1024 of them, as Windows has. A new slot reads null
// in every thread. TlsAlloc gives TLS_OUT_OF_INDEXES with ERROR_NO_MORE_ITEMS when all are taken;
// an index out of range fails with ERROR_INVALID_PARAMETER. TlsGetValue clears the last error
// when it succeeds, so a null value can be told from a failure.
#define TLS_MINIMUM_AVAILABLE 64
#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu
extern "C" DWORD WINAPI TlsAlloc();
extern "C" LPVOID WINAPI TlsGetValue(DWORD index);
extern "C" BOOL WINAPI TlsSetValue(DWORD index, LPVOID value);
extern "C" BOOL WINAPI TlsFree(DWORD index);

// Interlocked operations: sequentially consistent, on naturally aligned values.
inline LONG InterlockedIncrement(LONG volatile* addend)
{
    return __atomic_add_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedDecrement(LONG volatile* addend)
{
    return __atomic_sub_fetch(addend, 1, __ATOMIC_SEQ_CST);
}
// Returns the value before the operation.
inline LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* addend, LONG value)
{
    return __atomic_fetch_add(addend, value, __ATOMIC_SEQ_CST);
}
// Stores exchange when *destination equals comparand; returns the value found.
inline LONG InterlockedCompareExchange(LONG volatile* destination, LONG exchange, LONG comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* target, PVOID value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* destination, PVOID exchange,
                                               PVOID comparand)
{
    __atomic_compare_exchange_n(destination, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

// Access rights of mutexes and events (accepted; every handle has full access).
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x1F0001
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x1F0003

// Waits.
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu

// A mutex, owned at once by the caller when initialOwner is set. With a name already in use the
// existing mutex is opened (initialOwner ignored) and the last error is ERROR_ALREADY_EXISTS,
// else ERROR_SUCCESS; a name held by another kind of object fails with ERROR_INVALID_HANDLE.
extern "C" HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner,
                                      LPCWSTR name);
// The name taken in the ANSI code page (GetACP), then as CreateMutexW.
extern "C" HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner,
                                      LPCSTR name);
// ERROR_FILE_NOT_FOUND when no mutex has the name.
extern "C" HANDLE WINAPI OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
extern "C" BOOL WINAPI ReleaseMutex(HANDLE mutex);

// An event: manual-reset ones stay signalled until ResetEvent, auto-reset ones release one wait.
extern "C" HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset,
                                      BOOL initialState, LPCWSTR name);
extern "C" BOOL WINAPI SetEvent(HANDLE event);
extern "C" BOOL WINAPI ResetEvent(HANDLE event);

// Closes mutexes and events as every other kernel handle (declared here for their callers).
extern "C" BOOL WINAPI CloseHandle(HANDLE handle);

// WAIT_OBJECT_0 when the object was signalled (a mutex is then owned by the caller, recursively),
// WAIT_ABANDONED when a mutex's owner thread ended without releasing it (the caller owns it now),
// WAIT_TIMEOUT after the time-out in milliseconds (INFINITE waits forever), WAIT_FAILED with
// ERROR_INVALID_HANDLE for a handle that cannot be waited on.
extern "C" DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
