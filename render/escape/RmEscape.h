// The render device's answer to the escapes the plug-ins' private escapes leave.
#pragma once

#include "platform/WinDdi.h"

namespace Qvpf {

// 1 success, 0 not supported, 0xFFFFFFFF malformed or failed.
ULONG RmDrvEscape(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

} // namespace Qvpf
