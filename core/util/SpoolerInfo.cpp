// Printer and job information from the spooler, asked for size first, then read.
#include "core/util/SpoolerInfo.h"

#include "core/util/CDriverInfo.h"

#ifndef PRINTER_ATTRIBUTE_RAW_ONLY
// Reads variable-sized spooler records into owned byte buffers and answers single questions from
// them. ReadSized makes the two calls, the Load functions bind it to GetPrinterW or GetJobW, and
// the printer helpers set a level, load, and view the record through As. Strings in a record point
// into its buffer, so names are returned as copies.
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000
#endif

namespace Qvpf {

namespace {

// The spooler's two-call pattern: the needed size with no buffer, then the read itself.
template <class Call>
std::vector<BYTE> ReadSized(Call call)
{
    DWORD needed = 0;
    // The result is ignored: with no buffer this call is expected to fail, and what counts is the
    // size it reports.
    call(nullptr, 0, &needed);
    if (needed == 0)
        return {};
    std::vector<BYTE> buffer(needed);
    // If the record has grown since the first call, the buffer is too small and the result is
    // empty; there is no retry.
    if (!call(buffer.data(), needed, &needed))
        return {};
    return buffer;
}

} // namespace

bool LoadPrinterInfo(PrinterInfoBuffer& info)
{
    info.buffer.clear();
    info.buffer.shrink_to_fit();
    info.buffer = ReadSized([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetPrinterW(info.printer, info.level, data, size, needed);
    });
    return !info.buffer.empty();
}

bool LoadJobInfo(JobInfoBuffer& info)
{
    info.buffer.clear();
    info.buffer.shrink_to_fit();
    info.buffer = ReadSized([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return GetJobW(info.printer, info.jobId, info.level, data, size, needed);
    });
    return !info.buffer.empty();
}

std::u16string GetPrinterName(HANDLE printer)
{
    // The level must match the PRINTER_INFO_4W view below, since As casts without checking it.
    PrinterInfoBuffer info{{}, printer, 4};
    if (!LoadPrinterInfo(info) || info.As<PRINTER_INFO_4W>()->pPrinterName == nullptr)
        return {};
    return info.As<PRINTER_INFO_4W>()->pPrinterName;
}

CPrinterHandle OpenPrinterWithFullAccess(HANDLE printer)
{
    // OpenPrinterW takes a writable name.
    std::u16string name = GetPrinterName(printer);
    if (name.empty())
        return {};
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    CPrinterHandle full;
    if (!OpenPrinterW(name.data(), full.Out(), &defaults))
        return {};
    return full;
}

std::u16string GetPrinterDriverName(HANDLE printer)
{
    const CDriverInfo1 driver(printer);
    const DRIVER_INFO_1W* info = driver.Get();
    if (!info || !info->pName)
        return {};
    return info->pName;
}

bool IsPrinterRawOnly(HANDLE printer)
{
    PrinterInfoBuffer info{{}, printer, 2};
    if (!LoadPrinterInfo(info))
        return false;
    return (info.As<PRINTER_INFO_2W>()->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
}

} // namespace Qvpf
