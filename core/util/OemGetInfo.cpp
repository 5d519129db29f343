// GetInfo of both plug-in objects.
#include "core/util/OemGetInfo.h"

#include <cstring>

#include "platform/WinOemUni.h"

namespace Qvpf {

// Answers a fixed DWORD for each supported mode, after checking the mode and then the buffer; the
// needed size is set before the buffer is tested, so a caller can ask for it with a null buffer.
// Failures leave their reason in the thread's last error.
HRESULT AnswerOemGetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed)
{
    if (needed == nullptr ||
        (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION && mode != OEMGI_GETPUBLISHERINFO &&
         mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    *needed = sizeof(DWORD);
    if (buffer == nullptr || size < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return E_FAIL;
    }
    DWORD value = 0;
    switch (mode) {
    case OEMGI_GETSIGNATURE:
        value = kPluginSignature;
        break;
    case OEMGI_GETVERSION:
        value = kPluginVersion;
        break;
    case OEMGI_GETREQUESTEDHELPERINTERFACES:
        value = OEMPUBLISH_IPRINTCOREHELPER;
        break;
    default: // OEMGI_GETPUBLISHERINFO
        *needed = 0;
        SetLastError(ERROR_NOT_SUPPORTED);
        return E_FAIL;
    }
    // Copied as bytes, so the caller's buffer needs no DWORD alignment.
    std::memcpy(buffer, &value, sizeof(value));
    return S_OK;
}

} // namespace Qvpf
