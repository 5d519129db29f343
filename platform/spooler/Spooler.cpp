// Printers and drivers: opening printers, their information levels, enumeration, drivers.
#include "platform/WinSpool.h"

#include <system_error>

#include "platform/kernel/internal/Machine.h"
#include "platform/registry/internal/RegistryStore.h"
#include "platform/spooler/internal/InfoPacker.h"
#include "platform/spooler/internal/SpoolerStore.h"

using QvPlatform::CInfoPacker;
using QvPlatform::CPrinterHandle;
using QvPlatform::CPrinterRecord;

namespace {

// Answers the Windows printer calls from the printer and driver records kept in the registry. The
// exported functions check their arguments, fetch the current record behind a handle through
// OpenedPrinter and pass it to internal functions that return an error code, which Result or Fail
// turns into a BOOL and the last error. Open settles the rights of a handle once, and the setters
// for levels 2 and 8 test them later. Answers of variable size follow the two-call pattern: the
// caller learns the size needed, then calls again with a buffer.
constexpr ACCESS_MASK kGenericRead = 0x80000000u;
constexpr ACCESS_MASK kGenericWrite = 0x40000000u;
constexpr ACCESS_MASK kGenericExecute = 0x20000000u;
constexpr ACCESS_MASK kGenericAll = 0x10000000u;
// The bits that only an administrator may hold. One mask serves printers and the server because
// their administer and use rights are different bits.
constexpr ACCESS_MASK kAdministratorRights =
    PRINTER_ACCESS_ADMINISTER | DELETE | WRITE_DAC | WRITE_OWNER | SERVER_ACCESS_ADMINISTER;
// Windows' defaults for a local printer's timeouts, in milliseconds.
constexpr DWORD kDeviceNotSelectedTimeout = 15000;
// Both timeouts are reported as they stand for every printer at level 5; they are not part of the
// printer record.
constexpr DWORD kTransmissionRetryTimeout = 45000;

// Returns FALSE so that a caller can set the error and leave in one statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// Success leaves the thread's last error as it was, so it means something only after FALSE.
BOOL Result(DWORD error)
{
    return error == ERROR_SUCCESS ? TRUE : Fail(error);
}

// Replaces the generic bits by printer or server rights and keeps the specific ones. Asking for
// kGenericRead with PRINTER_ACCESS_ADMINISTER on a printer gives PRINTER_READ |
// PRINTER_ACCESS_ADMINISTER. Asking for nothing gives the least useful right, so that a handle
// opened without defaults can still be used.
ACCESS_MASK MapPrinterRights(ACCESS_MASK desired, bool server)
{
    if (desired == 0)
        return server ? SERVER_ACCESS_ENUMERATE : PRINTER_ACCESS_USE;
    ACCESS_MASK mapped =
        desired & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | MAXIMUM_ALLOWED);
    // The three give the same set here, with none of the administrator's rights in it.
    if (desired & (kGenericRead | kGenericWrite | kGenericExecute))
        mapped |= server ? SERVER_READ : PRINTER_READ;
    if (desired & kGenericAll)
        mapped |= server ? SERVER_ALL_ACCESS : PRINTER_ALL_ACCESS;
    // Asks for as much as the user may have, so by itself it does not fail the administrator check
    // in Open: a normal user simply gets the read set.
    if (desired & MAXIMUM_ALLOWED) {
        const bool admin = QvPlatform::IsAdministrator();
        mapped |= server ? (admin ? SERVER_ALL_ACCESS : SERVER_READ)
                         : (admin ? PRINTER_ALL_ACCESS : PRINTER_READ);
    }
    return mapped;
}

// Fills the handle object step by step and enters it in the handle table only at the end. Any
// earlier return therefore leaves *phPrinter null and nothing for the caller to close.
DWORD Open(std::u16string_view name, bool isServer, LPHANDLE phPrinter,
           const PRINTER_DEFAULTSW* pDefault)
{
    if (phPrinter == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phPrinter = nullptr;
    auto handle = std::make_shared<CPrinterHandle>();
    handle->server = isServer;
    if (!isServer) {
        // "\\server\printer", ",Job n" and port names are not served by this spooler.
        auto printer = QvPlatform::ReadPrinter(name);
        if (!printer)
            return ERROR_INVALID_PRINTER_NAME;
        // Checked by the id of the key just read, before any rights are worked out, so that even
        // an administrator is refused.
        if (QvPlatform::IsPrinterAccessDenied(printer->keyId))
            return ERROR_ACCESS_DENIED;
        // The record's own spelling, which can differ from what the caller passed.
        handle->printer = printer->name;
        handle->keyId = printer->keyId;
        // Data calls find the printer through these, with no look-up by name.
        if (!QvPlatform::SplitKeyPath(QvPlatform::PrinterKeyPath(printer->name), handle->keyPath))
            return ERROR_INVALID_PRINTER_NAME;
        handle->hive = QvPlatform::MachineHive();
    }
    handle->granted = MapPrinterRights(pDefault ? pDefault->DesiredAccess : 0, isServer);
    // Tested after the mapping, because a generic request can hide administrator rights:
    // kGenericAll becomes PRINTER_ALL_ACCESS, which contains PRINTER_ACCESS_ADMINISTER.
    if ((handle->granted & kAdministratorRights) && !QvPlatform::IsAdministrator())
        return ERROR_ACCESS_DENIED;
    // Without defaults a server handle asks for SERVER_ACCESS_ENUMERATE, so when listing is not
    // allowed even the plainest open of the server is refused.
    if (isServer && (handle->granted & SERVER_ACCESS_ENUMERATE) && !QvPlatform::MayListPrinters())
        return ERROR_ACCESS_DENIED;
    if (pDefault != nullptr) {
        if (pDefault->pDatatype != nullptr)
            handle->datatype = pDefault->pDatatype;
        // A DEVMODE that DevModeBytes does not accept is passed over here and the open goes on,
        // while the setters answer ERROR_INVALID_PARAMETER for one.
        if (auto devMode = QvPlatform::DevModeBytes(pDefault->pDevMode))
            handle->devMode.assign(devMode->begin(), devMode->end());
    }
    *phPrinter = QvPlatform::NewHandle(std::move(handle));
    return ERROR_SUCCESS;
}

// Both commas stay when a part is empty: a printer "Office" with driver "Gen" and no location
// gives "Office,Gen,".
std::u16string Description(const CPrinterRecord& p)
{
    return p.name + u"," + p.driver + u"," + p.location;
}

// Lets an empty registry text be packed as a missing one.
std::optional<std::u16string> NonEmpty(const std::u16string& text)
{
    return text.empty() ? std::nullopt : std::optional<std::u16string>(text);
}

LPDEVMODEW PackDevMode(CInfoPacker& pack, const std::vector<BYTE>& devMode)
{
    // A printer without a stored DEVMODE reports a null pointer, not an empty structure.
    if (devMode.empty())
        return nullptr;
    return reinterpret_cast<LPDEVMODEW>(pack.Bytes(devMode, 8));
}

// Packs printers at an information level (1, 2, 4, 5, 8 or 9).
DWORD PackPrinters(std::span<const CPrinterRecord> printers, DWORD level, LPBYTE buffer, DWORD size,
                   LPDWORD needed)
{
    // GetPrinterW passes its level on unchecked, so the default case is what refuses 3, 6 or 7
    // there. EnumPrintersW narrows the levels to 1, 2, 4 and 5 before it gets here.
    switch (level) {
    case 1:
        return QvPlatform::PackRecords<PRINTER_INFO_1W>(
            printers.size(),
            [&](size_t i, PRINTER_INFO_1W& r, CInfoPacker& pack) {
                const CPrinterRecord& p = printers[i];
                r.Flags = PRINTER_ENUM_ICON8;
                r.pDescription = pack.String(Description(p));
                r.pName = pack.String(p.name);
                r.pComment = pack.String(p.comment);
            },
            buffer, size, needed);
    case 2:
        return QvPlatform::PackRecords<PRINTER_INFO_2W>(
            printers.size(),
            [&](size_t i, PRINTER_INFO_2W& r, CInfoPacker& pack) {
                const CPrinterRecord& p = printers[i];
                r.pServerName = nullptr; // local printers
                r.pPrinterName = pack.String(p.name);
                r.pShareName = pack.String(p.shareName);
                r.pPortName = pack.String(p.port);
                r.pDriverName = pack.String(p.driver);
                r.pComment = pack.String(p.comment);
                r.pLocation = pack.String(p.location);
                // Levels 2 and 8 report the printer's default DEVMODE; level 9 reports the user's
                // own.
                r.pDevMode = PackDevMode(pack, p.defaultDevMode);
                r.pSepFile = pack.String(p.separatorFile);
                r.pPrintProcessor = pack.String(p.printProcessor);
                r.pDatatype = pack.String(p.datatype);
                r.pParameters = pack.String(p.parameters);
                r.pSecurityDescriptor = nullptr;
                r.Attributes = p.attributes;
                r.Priority = p.priority;
                r.DefaultPriority = p.defaultPriority;
                r.StartTime = p.startTime;
                r.UntilTime = p.untilTime;
                r.Status = p.status;
                // Asked for at the time of the call, as the number of jobs is not part of the
                // record.
                r.cJobs = QvPlatform::JobCountOf(p.name);
                r.AveragePPM = 0;
            },
            buffer, size, needed);
    case 4:
        return QvPlatform::PackRecords<PRINTER_INFO_4W>(
            printers.size(),
            [&](size_t i, PRINTER_INFO_4W& r, CInfoPacker& pack) {
                r.pPrinterName = pack.String(printers[i].name);
                r.pServerName = nullptr;
                r.Attributes = printers[i].attributes;
            },
            buffer, size, needed);
    case 5:
        return QvPlatform::PackRecords<PRINTER_INFO_5W>(
            printers.size(),
            [&](size_t i, PRINTER_INFO_5W& r, CInfoPacker& pack) {
                r.pPrinterName = pack.String(printers[i].name);
                r.pPortName = pack.String(printers[i].port);
                r.Attributes = printers[i].attributes;
                r.DeviceNotSelectedTimeout = kDeviceNotSelectedTimeout;
                r.TransmissionRetryTimeout = kTransmissionRetryTimeout;
            },
            buffer, size, needed);
    case 8:
        return QvPlatform::PackRecords<PRINTER_INFO_8W>(
            printers.size(),
            [&](size_t i, PRINTER_INFO_8W& r, CInfoPacker& pack) {
                r.pDevMode = PackDevMode(pack, printers[i].defaultDevMode);
            },
            buffer, size, needed);
    case 9: {
        // The users' DEVMODEs are not in the printer records. They are read up front, in the order
        // of printers, so that the callback only copies and index i fits both lists.
        std::vector<std::vector<BYTE>> devModes;
        for (const CPrinterRecord& p : printers)
            devModes.push_back(QvPlatform::ReadUserDevMode(p.name));
        return QvPlatform::PackRecords<PRINTER_INFO_9W>(
            printers.size(),
            [&](size_t i, PRINTER_INFO_9W& r, CInfoPacker& pack) {
                r.pDevMode = PackDevMode(pack, devModes[i]);
            },
            buffer, size, needed);
    }
    default:
        return ERROR_INVALID_LEVEL;
    }
}

// Works on its own copy of the record and saves it once at the end, so a refused field leaves the
// stored printer unchanged.
DWORD SetPrinter2(const CPrinterHandle& handle, CPrinterRecord printer, const PRINTER_INFO_2W& info)
{
    if ((handle.granted & PRINTER_ACCESS_ADMINISTER) == 0)
        return ERROR_ACCESS_DENIED;
    // A name that differs only in case is accepted, but the stored spelling stays.
    if (info.pPrinterName != nullptr && !QvPlatform::EqualsNoCase(info.pPrinterName, printer.name))
        return ERROR_NOT_SUPPORTED; // renaming is not emulated
    if (info.pDriverName != nullptr) {
        // Checked before the change, so that a printer never names a driver that is not installed.
        if (!QvPlatform::ReadDriver(info.pDriverName))
            return ERROR_UNKNOWN_PRINTER_DRIVER;
        printer.driver = info.pDriverName;
    }
    std::optional<std::span<const BYTE>> devMode;
    // A null DEVMODE keeps the current default, whereas one that cannot be read is an error. The
    // assignment inside the condition is intended.
    if (info.pDevMode != nullptr && !(devMode = QvPlatform::DevModeBytes(info.pDevMode)))
        return ERROR_INVALID_PARAMETER;
    // A null pointer leaves the field alone; an empty string clears it.
    auto take = [](std::u16string& field, LPCWSTR text) {
        if (text != nullptr)
            field = text;
    };
    take(printer.shareName, info.pShareName);
    take(printer.port, info.pPortName);
    take(printer.comment, info.pComment);
    take(printer.location, info.pLocation);
    take(printer.separatorFile, info.pSepFile);
    take(printer.printProcessor, info.pPrintProcessor);
    take(printer.datatype, info.pDatatype);
    take(printer.parameters, info.pParameters);
    if (devMode)
        printer.defaultDevMode.assign(devMode->begin(), devMode->end());
    // The spooler keeps whether a printer is local or a connection itself.
    constexpr DWORD kKept = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK;
    // Example: with LOCAL (0x40) stored, a request of SHARED | NETWORK (0x18) gives 0x40 | 0x08 =
    // 0x48. The printer becomes shared and stays local.
    printer.attributes = (printer.attributes & kKept) | (info.Attributes & ~kKept);
    // Unlike the texts, the numbers have no value that means "not given" and are always taken
    // over. A caller that wants to change one field should start from what GetPrinter returned.
    printer.priority = info.Priority;
    printer.defaultPriority = info.DefaultPriority;
    printer.startTime = info.StartTime;
    printer.untilTime = info.UntilTime;
    return static_cast<DWORD>(QvPlatform::SavePrinter(printer));
}

DWORD SetPrinter8(const CPrinterHandle& handle, CPrinterRecord printer, const PRINTER_INFO_8W& info)
{
    if ((handle.granted & PRINTER_ACCESS_ADMINISTER) == 0)
        return ERROR_ACCESS_DENIED;
    std::optional<std::span<const BYTE>> devMode;
    // The DEVMODE is all this level carries, so null is an error here, while level 2 reads it as
    // "no change".
    if (info.pDevMode == nullptr || !(devMode = QvPlatform::DevModeBytes(info.pDevMode)))
        return ERROR_INVALID_PARAMETER;
    printer.defaultDevMode.assign(devMode->begin(), devMode->end());
    return static_cast<DWORD>(QvPlatform::SavePrinter(printer));
}

// Takes no handle because it asks for no administer right: it touches only the user's own DEVMODE
// and not the printer record. Null removes that DEVMODE.
DWORD SetPrinter9(const CPrinterRecord& printer, const PRINTER_INFO_9W& info)
{
    if (info.pDevMode == nullptr)
        return static_cast<DWORD>(QvPlatform::DeleteUserDevMode(printer.name));
    auto devMode = QvPlatform::DevModeBytes(info.pDevMode);
    if (!devMode)
        return ERROR_INVALID_PARAMETER;
    return static_cast<DWORD>(QvPlatform::WriteUserDevMode(printer.name, *devMode));
}

// A missing or empty name means the local machine, as it does in the Windows calls.
bool IsThisMachine(LPCWSTR name)
{
    return name == nullptr || *name == 0 ||
           QvPlatform::EqualsNoCase(name, QvPlatform::MachineName());
}

bool IsOurEnvironment(LPCWSTR environment)
{
    // Only null stands for the default; an empty string gets no special treatment, as it does in
    // IsThisMachine.
    return environment == nullptr ||
           QvPlatform::EqualsNoCase(environment, QvPlatform::kEnvironment);
}

} // namespace

extern "C" {

BOOL WINAPI OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    // The null test is passed on separately because ArgText turns null into an empty view. A null
    // name opens the print server, while an empty one is looked up as a printer.
    return Result(
        Open(QvPlatform::ArgText(pPrinterName), pPrinterName == nullptr, phPrinter, pDefault));
}

BOOL WINAPI OpenPrinter2W(LPCWSTR pPrinterName, LPHANDLE phPrinter, PPRINTER_DEFAULTSW pDefault,
                          PPRINTER_OPTIONSW /*pOptions*/)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    // The cache options concern remote printers only.
    return Result(
        Open(QvPlatform::ArgText(pPrinterName), pPrinterName == nullptr, phPrinter, pDefault));
}

BOOL WINAPI ClosePrinter(HANDLE hPrinter)
{
    // The shared pointer keeps the printer object alive until this function returns, even after
    // its handle is removed below.
    auto handle = QvPlatform::FindPrinterHandle(hPrinter);
    if (!handle)
        return Fail(ERROR_INVALID_HANDLE);
    // A document still open ends as EndDocPrinter would end it.
    if (handle->jobId != 0)
        QvPlatform::EndDocumentOf(*handle);
    // Comes last, so that the document is ended while the handle is still in the table.
    QvPlatform::RemoveHandle(hPrinter);
    return TRUE;
}

BOOL WINAPI GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                        LPDWORD pcbNeeded)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<CPrinterHandle> handle;
    CPrinterRecord printer;
    // Reads the record anew on each call, so the answer shows changes made since the handle was
    // opened.
    if (const DWORD error = QvPlatform::OpenedPrinter(hPrinter, handle, printer))
        return Fail(error);
    // A single printer is passed as a list of one, so that GetPrinter and EnumPrinters share the
    // same packing.
    return Result(PackPrinters({&printer, 1}, Level, pPrinter, cbBuf, pcbNeeded));
}

// The checks run from handle to level to arguments, which decides the error a caller sees when
// several are wrong.
BOOL WINAPI SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command)
{
    std::shared_ptr<CPrinterHandle> handle;
    CPrinterRecord printer;
    if (const DWORD error = QvPlatform::OpenedPrinter(hPrinter, handle, printer))
        return Fail(error);
    if (Level != 2 && Level != 8 && Level != 9)
        return Fail(ERROR_INVALID_LEVEL);
    // Control commands such as pausing or purging are refused; only a change of settings, with a
    // structure to read, goes on.
    if (Command != 0 || pPrinter == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (Level == 2)
        return Result(SetPrinter2(*handle, printer, *reinterpret_cast<PRINTER_INFO_2W*>(pPrinter)));
    if (Level == 8)
        return Result(SetPrinter8(*handle, printer, *reinterpret_cast<PRINTER_INFO_8W*>(pPrinter)));
    // Level 9 gets no handle, as its change needs no rights on the printer.
    return Result(SetPrinter9(printer, *reinterpret_cast<PRINTER_INFO_9W*>(pPrinter)));
}

BOOL WINAPI EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                          LPDWORD pcbNeeded, LPDWORD pcReturned)
{
    // Both counters are required, even for a call that only asks for the size.
    if (pcbNeeded == nullptr || pcReturned == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *pcReturned = 0;
    if (Level != 1 && Level != 2 && Level != 4 && Level != 5)
        return Fail(ERROR_INVALID_LEVEL);
    if (!IsThisMachine(Name))
        return Fail(ERROR_INVALID_NAME);
    if (!QvPlatform::MayListPrinters())
        return Fail(ERROR_ACCESS_DENIED);
    // The name was checked to be this machine above, so listing by name amounts to listing the
    // local printers.
    const bool local = (Flags & (PRINTER_ENUM_LOCAL | PRINTER_ENUM_NAME)) != 0;
    const bool connections = (Flags & PRINTER_ENUM_CONNECTIONS) != 0;
    std::vector<CPrinterRecord> printers;
    for (auto& p : QvPlatform::ReadPrinters()) {
        const bool isConnection = (p.attributes & PRINTER_ATTRIBUTE_NETWORK) != 0;
        // Each printer answers to one flag group only: network connections to
        // PRINTER_ENUM_CONNECTIONS, the rest to the local flags. With neither group set the call
        // works on an empty list.
        if (isConnection ? connections : local)
            printers.push_back(std::move(p));
    }
    const DWORD error = PackPrinters(printers, Level, pPrinterEnum, cbBuf, pcbNeeded);
    // On a buffer that is too small the count stays 0, and only pcbNeeded tells the caller how to
    // go on.
    if (error == ERROR_SUCCESS)
        *pcReturned = static_cast<DWORD>(printers.size());
    return Result(error);
}

BOOL WINAPI GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo,
                              DWORD cbBuf, LPDWORD pcbNeeded)
{
    const QvPlatform::CHiveCallScope oneCheck; // its reads share one check of the hive
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::shared_ptr<CPrinterHandle> handle;
    CPrinterRecord printer;
    if (const DWORD error = QvPlatform::OpenedPrinter(hPrinter, handle, printer))
        return Fail(error);
    if (!IsOurEnvironment(pEnvironment))
        return Fail(ERROR_INVALID_ENVIRONMENT);
    // The printer record holds only the driver's name, so the driver may be gone although the
    // printer is still there.
    auto driver = QvPlatform::ReadDriver(printer.driver);
    if (!driver)
        return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    const std::u16string environment(QvPlatform::kEnvironment);
    // Level 3 begins with the fields of level 2.
    auto packLevel2 = [&](auto& r, CInfoPacker& pack) {
        r.cVersion = driver->version;
        r.pName = pack.String(driver->name);
        r.pEnvironment = pack.String(environment);
        r.pDriverPath = pack.OptionalString(driver->driverFullPath);
        r.pDataFile = pack.OptionalString(driver->dataFullPath);
        r.pConfigFile = pack.OptionalString(driver->configFullPath);
    };
    switch (Level) {
    case 1:
        return Result(QvPlatform::PackRecords<DRIVER_INFO_1W>(
            1,
            [&](size_t, DRIVER_INFO_1W& r, CInfoPacker& pack) {
                r.pName = pack.String(driver->name);
            },
            pDriverInfo, cbBuf, pcbNeeded));
    case 2:
        return Result(QvPlatform::PackRecords<DRIVER_INFO_2W>(
            1, [&](size_t, DRIVER_INFO_2W& r, CInfoPacker& pack) { packLevel2(r, pack); },
            pDriverInfo, cbBuf, pcbNeeded));
    case 3:
        return Result(QvPlatform::PackRecords<DRIVER_INFO_3W>(
            1,
            [&](size_t, DRIVER_INFO_3W& r, CInfoPacker& pack) {
                packLevel2(r, pack);
                r.pHelpFile = pack.OptionalString(driver->helpFullPath);
                r.pDependentFiles = pack.OptionalString(driver->dependentFullPaths);
                // An empty monitor or data type is passed on as missing, not as an empty string.
                r.pMonitorName = pack.OptionalString(NonEmpty(driver->monitor));
                r.pDefaultDataType = pack.OptionalString(NonEmpty(driver->datatype));
            },
            pDriverInfo, cbBuf, pcbNeeded));
    default:
        // The level is judged last, so a bad handle, environment or driver is reported before a
        // bad level.
        return Fail(ERROR_INVALID_LEVEL);
    }
}

// Does its own size check and copy, as the answer is a bare string and not a structure for
// PackRecords.
BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                       LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded)
{
    if (pcbNeeded == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!IsThisMachine(pName))
        return Fail(ERROR_INVALID_NAME);
    if (!IsOurEnvironment(pEnvironment))
        return Fail(ERROR_INVALID_ENVIRONMENT);
    if (Level != 1)
        return Fail(ERROR_INVALID_LEVEL);
    // A set-up program copies its files into the folder it is told, so the folder is made to exist
    // first. An error in making it does not fail the call, whose answer is only the name.
    if (auto host = QvPlatform::HostPathOf(QvPlatform::kDriverFolder)) {
        std::error_code ec;
        std::filesystem::create_directories(*host, ec);
    }
    // The path as programs on the emulated machine see it, not the host folder made above. The
    // size needed is in bytes and includes the terminator: 10 characters need 22 bytes with a
    // two-byte WCHAR.
    const std::u16string_view folder = QvPlatform::kDriverDirectory;
    *pcbNeeded = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
    // A null buffer with size 0 is the usual question for the size and goes on to
    // ERROR_INSUFFICIENT_BUFFER; null with any other size is a caller's mistake.
    if (pDriverDirectory == nullptr && cbBuf != 0)
        return Fail(ERROR_INVALID_USER_BUFFER);
    // The size needed is at least one character, so past this check cbBuf is not 0 and the buffer,
    // by the check before, is not null.
    if (cbBuf < *pcbNeeded)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    auto* out = reinterpret_cast<LPWSTR>(pDriverDirectory);
    std::copy(folder.begin(), folder.end(), out);
    // Written separately because the view's length leaves the terminator out.
    out[folder.size()] = 0;
    return TRUE;
}

} // extern "C"
