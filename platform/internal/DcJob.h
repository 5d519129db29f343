// The spooler's job behind a printer DC, as each of the DC's renderers starts it.
#pragma once

#include "platform/WinSpool.h"

namespace QvPlatform {

// StartDoc's job on the printer: its id, 0 when the DC is already in a document
// (ERROR_INVALID_PARAMETER) or the spooler refuses. The name and datatype default as GDI's do.
inline DWORD StartDcJob(HANDLE printer, DWORD currentJob, LPCWSTR docName, LPCWSTR output,
                        LPCWSTR datatype)
{
    if (currentJob != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DOC_INFO_1W info{const_cast<LPWSTR>(docName != nullptr ? docName : u""),
                     const_cast<LPWSTR>(output),
                     const_cast<LPWSTR>(datatype != nullptr ? datatype : u"RAW")};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
}

} // namespace QvPlatform
