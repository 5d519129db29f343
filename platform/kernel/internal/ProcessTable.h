// The machine's processes as other platform files ask about them.
#pragma once

#include "platform/WinTypes.h"

namespace QvPlatform {

// Whether the process of a handle (the pseudo handle, or one from OpenProcess) is a 32-bit one
// on the 64-bit machine; false when the handle is no process.
[[nodiscard]] bool ProcessWow64(HANDLE process, bool& wow64);

// The integrity level of this process (QvEmu::SetIntegrityLevel).
[[nodiscard]] DWORD ProcessIntegrityLevel();

} // namespace QvPlatform
