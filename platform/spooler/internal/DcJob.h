// The spooler's job behind a printer DC, as each of the DC's renderers starts it.
#pragma once

#include <memory>
#include <string>

#include "platform/WinSpool.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/spooler/internal/SpoolerStore.h"

namespace QvPlatform {

// The spooler's data type for a DOCINFOW data type: none is "RAW"; "emf" is the print
// processor's EMF type, but "RAW" on a printer that takes only RAW (GDI renders such jobs at
// once); any other name goes to the spooler as it is.
inline std::u16string SpoolerDatatype(HANDLE printer, LPCWSTR datatype)
{
    if (datatype == nullptr)
        return u"RAW";
    if (!EqualsNoCase(datatype, u"emf"))
        return datatype;
    std::shared_ptr<CPrinterHandle> handle;
    CPrinterRecord record;
    if (OpenedPrinter(printer, handle, record) == ERROR_SUCCESS &&
        (record.attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0)
        return u"RAW";
    return u"NT EMF 1.008";
}

// StartDoc's job on the printer: its id, 0 when the DC is already in a document
// (ERROR_INVALID_PARAMETER) or the spooler refuses. The name and datatype default as GDI's do.
inline DWORD StartDcJob(HANDLE printer, DWORD currentJob, LPCWSTR docName, LPCWSTR output,
                        LPCWSTR datatype)
{
    if (currentJob != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string type = SpoolerDatatype(printer, datatype);
    DOC_INFO_1W info{const_cast<LPWSTR>(docName != nullptr ? docName : u""),
                     const_cast<LPWSTR>(output), type.data()};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
}

} // namespace QvPlatform
