// GetInfo of both plug-in objects: the signature, the packed version and the helper request.
#pragma once

#include "platform/WinTypes.h"

namespace Qvpf {

// The packed version of "6.13.0.8", answered for OEMGI_GETVERSION.
inline constexpr DWORD kPluginVersion = 0x6D000000;
inline constexpr DWORD kPluginSignature = 0x51565046; // 'QVPF'

// OEMGI_GETSIGNATURE, OEMGI_GETVERSION and OEMGI_GETREQUESTEDHELPERINTERFACES write 4 bytes and
// set *needed to 4; OEMGI_GETPUBLISHERINFO sets it to 0 and fails with ERROR_NOT_SUPPORTED. A
// buffer under 4 bytes fails with ERROR_INSUFFICIENT_BUFFER, a null `needed` or another mode with
// ERROR_INVALID_PARAMETER; every failure answers E_FAIL.
HRESULT AnswerOemGetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed);

} // namespace Qvpf
