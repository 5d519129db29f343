// The status of a call into the core driver's helper interfaces, as the plug-in takes it.
#pragma once

#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// The real core driver may fault inside its helpers' GetOption and SetOptions; its stand-in
// answers PRINTCORE_E_ACCESS_VIOLATION instead, which the plug-in takes as the caught fault:
// E_FAIL. Any other status is passed on.
[[nodiscard]] inline HRESULT GuardedCoreCall(HRESULT status)
{
    return status == PRINTCORE_E_ACCESS_VIOLATION ? E_FAIL : status;
}

} // namespace Qvpf
