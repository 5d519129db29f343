// The class factory's way to the print-ticket provider.
#pragma once

#include "platform/WinCom.h"

namespace Qvpf {

// A new print-ticket provider asked for the id, then released once: its answer, E_OUTOFMEMORY
// when it cannot be made.
[[nodiscard]] HRESULT CreateTicketProvider(REFIID riid, void** object);

} // namespace Qvpf
