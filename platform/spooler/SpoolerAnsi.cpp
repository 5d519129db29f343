// The ANSI forms of the printer and driver information: the wide records, their texts converted
// to the ANSI code page (GetACP) and packed again into the caller's buffer.
#include "platform/WinSpool.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinNls.h"
#include "platform/spooler/internal/InfoPacker.h"

using QvPlatform::CInfoPacker;

namespace {

// Answers the ANSI printer and driver queries by running the wide query twice, first for the size
// and then for the data, and rebuilding that result field by field. Each entry point checks its
// arguments, holds the wide record in a local buffer, and hands PackRecords a lambda that copies
// numbers and converts texts through the pack helpers. The wide record must outlive that packing,
// because the lambda reads texts through pointers held in it. Failures reach the caller as FALSE
// plus the last error, set here or left by the wide call.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// The ANSI text of `units` UTF-16 units (NULs inside kept); characters the code page lacks
// become its default character, as the system's A forms do.
std::string Ansi(const WCHAR* text, size_t units)
{
    if (text == nullptr || units == 0)
        return {};
    const int count = static_cast<int>(units);
    // The explicit count keeps the conversion from stopping at a NUL and adds no terminator to the
    // byte count, which is what lets PackTextList pass several texts at once.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string ansi(static_cast<size_t>(bytes), '\0');
    (void)WideCharToMultiByte(CP_ACP, 0, text, count, ansi.data(), bytes, nullptr, nullptr);
    return ansi;
}

// A null text stays null, while an empty one is still packed as an empty string, so the caller can
// tell the two apart.
LPSTR PackText(CInfoPacker& pack, const WCHAR* text)
{
    if (text == nullptr)
        return nullptr;
    return pack.StringA(Ansi(text, std::char_traits<char16_t>::length(text)));
}

// A list of NUL-ended texts ended by one more NUL.
LPSTR PackTextList(CInfoPacker& pack, const WCHAR* list)
{
    if (list == nullptr)
        return nullptr;
    size_t units = 0;
    // Each step skips one text and its NUL. For "ab", NUL, "c", NUL, NUL the count goes 0, 3, 5
    // and stops at the closing NUL, which is not included in the 5 units.
    while (list[units] != 0)
        units += std::char_traits<char16_t>::length(list + units) + 1;
    return pack.StringA(Ansi(list, units));
}

// A name field in its fixed room (not always NUL-ended), cut at a whole character and NUL-ended.
void CopyName(CHAR* out, const WCHAR* name, size_t room)
{
    size_t units = 0;
    // The room is tested before the unit is read, since a full field has no NUL to stop at.
    while (units < room && name[units] != 0)
        ++units;
    std::string ansi = Ansi(name, units);
    // Whole wide units are dropped and the rest converted again, because cutting the bytes could
    // split a double-byte character. With room 32, 20 characters of two bytes give 40 bytes and
    // shrink to 15 characters, 30 bytes. The size must end below room so that the zero fill leaves
    // a final NUL.
    while (ansi.size() >= room && units > 0)
        ansi = Ansi(name, --units);
    std::memset(out, 0, room);
    std::memcpy(out, ansi.data(), ansi.size());
}

// The DEVMODEA of a DEVMODEW with its private bytes. A DEVMODEW of an older, shorter size lacks
// the later fields, which stay 0.
LPDEVMODEA PackDevMode(CInfoPacker& pack, const DEVMODEW* devMode)
{
    if (devMode == nullptr)
        return nullptr;
    DEVMODEW wide{};
    std::memcpy(&wide, devMode, std::min<size_t>(devMode->dmSize, sizeof(DEVMODEW)));
    DEVMODEA ansi{};
    CopyName(ansi.dmDeviceName, wide.dmDeviceName, CCHDEVICENAME);
    CopyName(ansi.dmFormName, wide.dmFormName, CCHFORMNAME);
    const auto* in = reinterpret_cast<const BYTE*>(&wide);
    auto* out = reinterpret_cast<BYTE*>(&ansi);
    // The two structures differ in the width of their two name fields, so the fields between the
    // names and those after them are laid out alike at shifted offsets and can be copied as two
    // blocks.
    std::memcpy(out + offsetof(DEVMODEA, dmSpecVersion), in + offsetof(DEVMODEW, dmSpecVersion),
                offsetof(DEVMODEW, dmFormName) - offsetof(DEVMODEW, dmSpecVersion));
    std::memcpy(out + offsetof(DEVMODEA, dmLogPixels), in + offsetof(DEVMODEW, dmLogPixels),
                sizeof(DEVMODEW) - offsetof(DEVMODEW, dmLogPixels));
    // Must follow the block copy, which brought over the wide dmSize. Readers find the private
    // bytes at dmSize, so it has to match the ANSI structure.
    ansi.dmSize = sizeof(DEVMODEA);
    std::vector<BYTE> bytes(sizeof(DEVMODEA) + devMode->dmDriverExtra);
    std::memcpy(bytes.data(), &ansi, sizeof(ansi));
    // The private bytes start at the source's own dmSize, which may differ from sizeof(DEVMODEW),
    // and move to directly behind the ANSI structure. dmDriverExtra came across with the block
    // copy and still gives their length.
    std::memcpy(bytes.data() + sizeof(DEVMODEA),
                reinterpret_cast<const BYTE*>(devMode) + devMode->dmSize, devMode->dmDriverExtra);
    return reinterpret_cast<LPDEVMODEA>(pack.Bytes(bytes, 8));
}

// The wide record of a call that sizes first; nothing with the last error set.
template <class Call>
std::optional<std::vector<BYTE>> WideRecord(Call&& call)
{
    DWORD needed = 0;
    if (call(nullptr, 0, &needed))
        return std::vector<BYTE>();
    // Too small a buffer is the expected answer to the sizing call; another error ends the query
    // and stays the last error for the caller.
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return std::nullopt;
    std::vector<BYTE> record(needed);
    if (!call(record.data(), needed, &needed))
        return std::nullopt;
    // The record's pointers lead into its own buffer. Moving the vector keeps that buffer in
    // place, whereas a copy would leave them pointing into freed memory.
    return record;
}

// A null environment gives an empty string, not a failure; nullopt means the conversion failed.
// The caller therefore has to look at its own pointer again to tell null from empty.
std::optional<std::u16string> WideEnvironment(LPCSTR environment)
{
    if (environment == nullptr)
        return std::u16string();
    const int units = MultiByteToWideChar(CP_ACP, 0, environment, -1, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::u16string wide(static_cast<size_t>(units), u'\0');
    (void)MultiByteToWideChar(CP_ACP, 0, environment, -1, wide.data(), units);
    // Length -1 makes the conversion count and write the terminator, so "ab" gives 3 units; the
    // string keeps its own NUL and drops this one.
    wide.pop_back();
    return wide;
}

DWORD Result(DWORD error)
{
    // Success leaves the thread's last error as it was.
    if (error != ERROR_SUCCESS)
        SetLastError(error);
    return error;
}

} // namespace

extern "C" {

BOOL WINAPI GetPrinterA(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                        LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Level != 2)
        return Fail(ERROR_INVALID_LEVEL);
    const auto wide = WideRecord(
        [&](BYTE* b, DWORD n, DWORD* needed) { return GetPrinterW(hPrinter, 2, b, n, needed); });
    if (!wide)
        return FALSE;
    const auto& w = *reinterpret_cast<const PRINTER_INFO_2W*>(wide->data());
    // The size reported in pcbNeeded comes from packing the ANSI record; the wide size stays
    // inside WideRecord, as the two differ.
    return Result(QvPlatform::PackRecords<PRINTER_INFO_2A>(
               1,
               [&](size_t, PRINTER_INFO_2A& r, CInfoPacker& pack) {
                   r.pServerName = PackText(pack, w.pServerName);
                   r.pPrinterName = PackText(pack, w.pPrinterName);
                   r.pShareName = PackText(pack, w.pShareName);
                   r.pPortName = PackText(pack, w.pPortName);
                   r.pDriverName = PackText(pack, w.pDriverName);
                   r.pComment = PackText(pack, w.pComment);
                   r.pLocation = PackText(pack, w.pLocation);
                   r.pDevMode = PackDevMode(pack, w.pDevMode);
                   r.pSepFile = PackText(pack, w.pSepFile);
                   r.pPrintProcessor = PackText(pack, w.pPrintProcessor);
                   r.pDatatype = PackText(pack, w.pDatatype);
                   r.pParameters = PackText(pack, w.pParameters);
                   // The descriptor is not carried over: callers get null even when the wide
                   // record has one.
                   r.pSecurityDescriptor = nullptr;
                   r.Attributes = w.Attributes;
                   r.Priority = w.Priority;
                   r.DefaultPriority = w.DefaultPriority;
                   r.StartTime = w.StartTime;
                   r.UntilTime = w.UntilTime;
                   r.Status = w.Status;
                   r.cJobs = w.cJobs;
                   r.AveragePPM = w.AveragePPM;
               },
               pPrinter, cbBuf, pcbNeeded)) == ERROR_SUCCESS
               ? TRUE
               : FALSE;
}

BOOL WINAPI GetPrinterDriverA(HANDLE hPrinter, LPSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                              DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Level != 3)
        return Fail(ERROR_INVALID_LEVEL);
    std::optional<std::u16string> environment = WideEnvironment(pEnvironment);
    if (!environment)
        return Fail(ERROR_INVALID_ENVIRONMENT);
    const auto wide = WideRecord([&](BYTE* b, DWORD n, DWORD* needed) {
        // A null environment is passed on as null, so the wide call applies its own handling of it
        // rather than seeing an empty name.
        return GetPrinterDriverW(hPrinter, pEnvironment != nullptr ? environment->data() : nullptr,
                                 3, b, n, needed);
    });
    if (!wide)
        return FALSE;
    const auto& w = *reinterpret_cast<const DRIVER_INFO_3W*>(wide->data());
    return Result(QvPlatform::PackRecords<DRIVER_INFO_3A>(
               1,
               [&](size_t, DRIVER_INFO_3A& r, CInfoPacker& pack) {
                   r.cVersion = w.cVersion;
                   r.pName = PackText(pack, w.pName);
                   r.pEnvironment = PackText(pack, w.pEnvironment);
                   r.pDriverPath = PackText(pack, w.pDriverPath);
                   r.pDataFile = PackText(pack, w.pDataFile);
                   r.pConfigFile = PackText(pack, w.pConfigFile);
                   r.pHelpFile = PackText(pack, w.pHelpFile);
                   // This field holds several texts in a row; PackText would stop after the first
                   // file name.
                   r.pDependentFiles = PackTextList(pack, w.pDependentFiles);
                   r.pMonitorName = PackText(pack, w.pMonitorName);
                   r.pDefaultDataType = PackText(pack, w.pDefaultDataType);
               },
               pDriverInfo, cbBuf, pcbNeeded)) == ERROR_SUCCESS
               ? TRUE
               : FALSE;
}

} // extern "C"
