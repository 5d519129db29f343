// Control of the emulated system's facts for tests and host programs: version, bitness, computer
// name and command line. Every setting returns to its default when the machine is switched.
#pragma once

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvEmu {

// The Windows version the machine reports (GetVersionExW, VerifyVersionInfoW).
struct COsVersion
{
    DWORD major = 10;
    DWORD minor = 0;
    DWORD build = 19045;
    WORD servicePackMajor = 0;
    WORD servicePackMinor = 0;
    BYTE productType = 1;   // VER_NT_WORKSTATION
    WORD suiteMask = 0x100; // VER_SUITE_SINGLEUSERTS
};

// Sets the version; the default is QVPF_OS_VERSION ("major.minor" or "major.minor.build", the
// rest as above) when set and well formed, else the defaults of COsVersion.
void SetOsVersion(const COsVersion& version);

// true: the process is a 32-bit process on the 64-bit machine (GetSystemInfo, IsWow64Process).
// Default false.
void SetWow64Process(bool wow64);

// The name GetComputerNameW answers (at most MAX_COMPUTERNAME_LENGTH characters are kept); empty
// restores the default.
void SetComputerName(std::u16string_view name);

// The line GetCommandLineW answers; empty restores the process's own. Earlier lines stay valid.
void SetCommandLine(std::u16string_view commandLine);

// Everything OutputDebugStringA sent since the machine was switched or the output cleared, as
// one text; it keeps the last 1 MiB.
[[nodiscard]] std::string DebuggerOutput();
void ClearDebuggerOutput();

} // namespace QvEmu
