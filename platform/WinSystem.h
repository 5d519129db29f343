// Facts about the emulated system and process: version, processor, user, computer, command line,
// process and thread ids, ticks and the performance counter.
#pragma once

#include "platform/WinTypes.h"

#ifndef ERROR_OLD_WIN_VERSION
#define ERROR_OLD_WIN_VERSION 1150
#endif

// Version records. GetVersionExW answers the machine's version (QvEmu::SetOsVersion, else
// QVPF_OS_VERSION as "major.minor.build", else Windows 10.0.19045), as an application with a
// compatibility manifest sees it.
struct OSVERSIONINFOW
{
    DWORD dwOSVersionInfoSize; // sizeof the record passed in, which says which record it is
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128]; // "Service Pack N", or empty
};
struct OSVERSIONINFOEXW
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using POSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using POSVERSIONINFOEXW = OSVERSIONINFOEXW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;
// The ANSI records: the same numbers, the service-pack text in the ANSI code page.
struct OSVERSIONINFOA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXA
{
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    CHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOA = OSVERSIONINFOA*;
using LPOSVERSIONINFOEXA = OSVERSIONINFOEXA*;
static_assert(sizeof(OSVERSIONINFOA) == 148);
static_assert(sizeof(OSVERSIONINFOEXA) == 156);
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
static_assert(offsetof(OSVERSIONINFOEXW, wServicePackMajor) == 276);
static_assert(offsetof(OSVERSIONINFOEXW, wProductType) == 282);

#define VER_PLATFORM_WIN32s 0
#define VER_PLATFORM_WIN32_WINDOWS 1
#define VER_PLATFORM_WIN32_NT 2

#define VER_NT_WORKSTATION 0x0000001
#define VER_NT_DOMAIN_CONTROLLER 0x0000002
#define VER_NT_SERVER 0x0000003

#define VER_SUITE_SMALLBUSINESS 0x00000001
#define VER_SUITE_ENTERPRISE 0x00000002
#define VER_SUITE_TERMINAL 0x00000010
#define VER_SUITE_SINGLEUSERTS 0x00000100
#define VER_SUITE_PERSONAL 0x00000200

// VerifyVersionInfoW fields (type mask bits) and conditions.
#define VER_MINORVERSION 0x0000001
#define VER_MAJORVERSION 0x0000002
#define VER_BUILDNUMBER 0x0000004
#define VER_PLATFORMID 0x0000008
#define VER_SERVICEPACKMINOR 0x0000010
#define VER_SERVICEPACKMAJOR 0x0000020
#define VER_SUITENAME 0x0000040
#define VER_PRODUCT_TYPE 0x0000080

#define VER_EQUAL 1
#define VER_GREATER 2
#define VER_GREATER_EQUAL 3
#define VER_LESS 4
#define VER_LESS_EQUAL 5
#define VER_AND 6 // suite mask: every bit asked for is present
#define VER_OR 7  // suite mask: at least one bit asked for is present

// Sets the condition of each field of typeMask in the mask (three bits a field); condition 0
// leaves the mask as it is.
extern "C" ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask,
                                                BYTE condition);
#define VER_SET_CONDITION(mask, type, condition)                                                   \
    ((mask) = VerSetConditionMask((mask), (type), (condition)))

// dwOSVersionInfoSize must be the size of one of the two records, else ERROR_INSUFFICIENT_BUFFER.
extern "C" BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW versionInformation);
// As GetVersionExW for the two ANSI records.
extern "C" BOOL WINAPI GetVersionExA(LPOSVERSIONINFOA versionInformation);

// Compares the machine's version with the record for the fields in typeMask. Major, minor and
// service-pack numbers compare as one version, the first field that differs deciding with its own
// condition. FALSE with ERROR_OLD_WIN_VERSION when the machine does not satisfy them;
// ERROR_INVALID_PARAMETER for an empty type mask or a field without a condition.
extern "C" BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW versionInformation, DWORD typeMask,
                                          ULONGLONG conditionMask);

// Processor and memory facts. The machine is 64-bit on the host's processor (x64 answers
// PROCESSOR_ARCHITECTURE_AMD64) with the host's processor count, 4096-byte pages and a 64 KB
// allocation granularity. QvEmu::SetWow64Process makes the process a 32-bit one on that machine:
// GetSystemInfo then answers an x86 processor while GetNativeSystemInfo keeps answering the
// machine.
#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
#define PROCESSOR_ARCHITECTURE_UNKNOWN 0xFFFF

#define PROCESSOR_INTEL_386 386
#define PROCESSOR_INTEL_486 486
#define PROCESSOR_INTEL_PENTIUM 586
#define PROCESSOR_AMD_X8664 8664

struct SYSTEM_INFO
{
    union {
        DWORD dwOemId;
        struct
        {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
using LPSYSTEM_INFO = SYSTEM_INFO*;
static_assert(sizeof(SYSTEM_INFO) == 48);
static_assert(offsetof(SYSTEM_INFO, dwActiveProcessorMask) == 24);
static_assert(offsetof(SYSTEM_INFO, wProcessorLevel) == 44);

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO systemInfo);
extern "C" void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO systemInfo);

// The current process: a pseudo handle (-1) that needs no closing, and the host's ids.
extern "C" HANDLE WINAPI GetCurrentProcess();
extern "C" DWORD WINAPI GetCurrentProcessId();
extern "C" DWORD WINAPI GetCurrentThreadId();

// The current thread: a pseudo handle (-2) that needs no closing.
extern "C" HANDLE WINAPI GetCurrentThread();

// Another process of the machine (platform/emu/EmuProcess.h) or this one, by id; close it with
// CloseHandle. Every access is granted. ERROR_INVALID_PARAMETER for an id that is no process.
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu
extern "C" HANDLE WINAPI OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// The id of a process handle (the pseudo handle: this process); 0 with ERROR_INVALID_HANDLE.
extern "C" DWORD WINAPI GetProcessId(HANDLE process);

// TRUE in *wow64 when the process runs as a 32-bit process on the 64-bit machine: the current
// process (its pseudo handle or a handle from OpenProcess) or another one of the machine. Any
// other handle fails with ERROR_INVALID_HANDLE.
extern "C" BOOL WINAPI IsWow64Process(HANDLE process, PBOOL wow64);

// The user the process runs as (QvPlatform::CurrentUserName). *size is in characters: on input
// the buffer's, on success the name's including the NUL. A short buffer fails with
// ERROR_INSUFFICIENT_BUFFER and the needed size.
#define UNLEN 256
extern "C" BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size);

// The machine's NetBIOS name: QvEmu::SetComputerName, else QVPF_COMPUTER_NAME, else the host's
// name up to its first '.', upper-case and cut to MAX_COMPUTERNAME_LENGTH. *size is in
// characters: on success the name's without the NUL; a buffer too small for the name and its NUL
// fails with ERROR_BUFFER_OVERFLOW and the needed size including the NUL.
#define MAX_COMPUTERNAME_LENGTH 15
extern "C" BOOL WINAPI GetComputerNameW(LPWSTR buffer, LPDWORD size);

// The process's command line, owned by the layer and valid for the life of the process: the host
// command line with each argument quoted as Windows quotes it and the program given by the
// Windows form of its path, or the line set by QvEmu::SetCommandLine.
extern "C" LPWSTR WINAPI GetCommandLineW();

// Splits a command line with the Windows rules: the program name runs to the first blank or, when
// it starts with a quote, to the next quote; in the other arguments 2n backslashes before a quote
// give n backslashes and the quote opens or closes a quoted part, 2n+1 give n and a literal quote,
// other backslashes stay, and "" inside a quoted part is a literal quote. An empty line gives the
// executable's path. The array and its strings are one block, freed with LocalFree; null with the
// last error on failure (ERROR_INVALID_PARAMETER for a null count).
extern "C" LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR cmdLine, int* numArgs);

// number * numerator / denominator through a 64-bit product, rounded half away from zero; -1
// when the denominator is 0 or the result does not fit an int.
extern "C" int WINAPI MulDiv(int number, int numerator, int denominator);

// Milliseconds since the host started; GetTickCount wraps after 49.7 days.
extern "C" DWORD WINAPI GetTickCount();
extern "C" ULONGLONG WINAPI GetTickCount64();
// Suspends the thread; 0 gives up the rest of its time slice. While the machine's clock is fixed
// (QvEmu::SetClock), a sleep also ends as soon as the clock is set past its end, so that a test
// can let a timed wait pass without waiting for it.
extern "C" void WINAPI Sleep(DWORD milliseconds);

// Threads. The handle (close it with CloseHandle; the thread runs on) is signalled when the
// thread ends, and GetExitCodeThread then answers its exit code (STILL_ACTIVE before). The
// security attributes and stack size are accepted; creation flags other than
// STACK_SIZE_PARAM_IS_A_RESERVATION fail with ERROR_INVALID_PARAMETER. No DllMain hears of
// threads.
#define STILL_ACTIVE 259
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000u
using LPTHREAD_START_ROUTINE = DWORD(WINAPI*)(LPVOID parameter);
extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES threadAttributes, SIZE_T stackSize,
                                      LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                                      DWORD creationFlags, LPDWORD threadId);
extern "C" BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// Text for an attached debugger; the machine keeps what was sent (QvEmu::DebuggerOutput).
extern "C" void WINAPI OutputDebugStringA(LPCSTR text);
// The same record, the text kept as UTF-8.
extern "C" void WINAPI OutputDebugStringW(LPCWSTR text);

// A monotonic counter at 10 MHz, as Windows 10 reports it.
extern "C" BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
extern "C" BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
