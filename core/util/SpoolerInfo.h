// Printer and job information read from the spooler into owned buffers.
#pragma once

#include <string>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "platform/WinSpool.h"

namespace Qvpf {

// The spooler's GetPrinterW result for `printer` at `level`; the record's strings point into the
// buffer. The buffer is empty when nothing is held.
struct PrinterInfoBuffer
{
    std::vector<BYTE> buffer;
    HANDLE printer = nullptr;
    DWORD level = 0;

    // The held record as the level's structure (PRINTER_INFO_2W for level 2); null when empty.
    template <class T>
    [[nodiscard]] const T* As() const
    {
        return buffer.empty() ? nullptr : reinterpret_cast<const T*>(buffer.data());
    }
};

// The spooler's GetJobW result for job `jobId` of `printer` at `level`.
struct JobInfoBuffer
{
    std::vector<BYTE> buffer;
    HANDLE printer = nullptr;
    DWORD jobId = 0;
    DWORD level = 0;

    // The held record as the level's structure (JOB_INFO_1W for level 1); null when empty.
    template <class T>
    [[nodiscard]] const T* As() const
    {
        return buffer.empty() ? nullptr : reinterpret_cast<const T*>(buffer.data());
    }
};

// Drops the held record and reads it afresh; true when the buffer holds the new record (it is
// left empty otherwise).
[[nodiscard]] bool LoadPrinterInfo(PrinterInfoBuffer& info);
[[nodiscard]] bool LoadJobInfo(JobInfoBuffer& info);

// A new handle of the same printer, opened by its name (pPrinterName at level 4) with
// PRINTER_ALL_ACCESS: the handle the driver was given may lack the administer rights that
// deleting printer data needs, even for an administrator. Empty when the name cannot be read or
// the printer does not open so (a normal user).
[[nodiscard]] CPrinterHandle OpenPrinterWithFullAccess(HANDLE printer);

// The printer's name (pPrinterName at level 4); empty on failure.
[[nodiscard]] std::u16string GetPrinterName(HANDLE printer);

// The printer's driver name (pName at level 1); empty on failure.
[[nodiscard]] std::u16string GetPrinterDriverName(HANDLE printer);

// True when the printer's attributes have PRINTER_ATTRIBUTE_RAW_ONLY; false when they cannot be
// read.
[[nodiscard]] bool IsPrinterRawOnly(HANDLE printer);

} // namespace Qvpf
