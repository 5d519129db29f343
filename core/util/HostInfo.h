// Facts about the operating system, the host program and the logged-on default user.
#pragma once

#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// True when Windows is major.minor or later (both parts compared greater-or-equal).
[[nodiscard]] bool IsOsVersionAtLeast(DWORD major, DWORD minor = 0);

// 0 unknown or unsupported, 1 Windows 2000 (5.0), 2 XP (5.1), 3 5.2, 4 any 6.x, 5 Windows 10 or
// later. The Windows 10 test is made once per process.
[[nodiscard]] int32_t GetOsGeneration();

// The file name of the host program: the first command-line argument after its last '\'.
[[nodiscard]] bool GetProgramName(std::u16string& name);

// The host program is the 64-bit print host of 32-bit applications: "splwow64", with or without
// ".exe", in any letter case. False when the program's name cannot be read.
[[nodiscard]] bool IsHostSplwow64();

// The machine's default logon user (Winlogon "DefaultUserName"); false when the value is missing
// or not 1 to 256 bytes long.
[[nodiscard]] bool GetWinlogonDefaultUserName(std::u16string& name);

// Forgets the process-wide UI language and OS generation, for a host that switches the machine it
// runs on (the tests); a driver process never needs it.
void ResetHostCaches();

} // namespace Qvpf
