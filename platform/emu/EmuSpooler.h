// Control of the emulated spooler for tests and host programs: rights, drivers and printers.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace QvEmu {

// Whether the process runs as an administrator: writes under HKEY_LOCAL_MACHINE, opening
// printers with PRINTER_ACCESS_ADMINISTER and changing forms need it. The default is an
// administrator, or a normal user when QVPF_ADMINISTRATOR is "0". Reset with the machine.
void SetAdministrator(bool administrator);

// Both records' members have default initializers, so that callers may name only what they need.

// A printer driver as an installation declares it. File names are those in the driver folder.
struct CDriverSpec
{
    std::u16string name = {};
    // Host files copied into the driver folder under their own names before the driver is
    // declared; files already in the folder need no entry here.
    std::vector<std::filesystem::path> filesToCopy = {};
    std::u16string driverPath = {}; // "Driver"
    std::u16string dataFile = {};   // "Data File"
    std::u16string configFile = {}; // "Configuration File"
    std::u16string helpFile = {};   // "Help File"
    std::vector<std::u16string> dependentFiles = {};
    std::u16string monitor = {};  // "Monitor"
    std::u16string datatype = {}; // "Datatype"
};

// A printer as an installation declares it.
struct CPrinterSpec
{
    std::u16string name = {};       // no '\' or ','
    std::u16string driverName = {}; // an installed driver
    std::u16string port = {}; // "LPT1:", "IP_10.0.0.9", or a file path such as "C:\out\job.prn"
    DWORD attributes = 0x00000040; // PRINTER_ATTRIBUTE_LOCAL
    std::u16string shareName = {};
    std::u16string location = {};
    std::u16string comment = {};
};

// These write the registry keys a real installation writes (HKLM ...\Control\Print\...), so
// that other processes on the same machine root see the drivers and printers. They run as the
// installer, whatever SetAdministrator says. Results are Win32 error codes.

// Copies the files and declares (or redeclares) the driver. ERROR_FILE_NOT_FOUND when a file to
// copy is missing, ERROR_INVALID_PARAMETER for an empty name.
[[nodiscard]] DWORD InstallDriver(const CDriverSpec& driver);

// Declares the printer with an empty "PrinterDriverData" key. ERROR_INVALID_PRINTER_NAME for a
// bad name, ERROR_PRINTER_ALREADY_EXISTS, ERROR_UNKNOWN_PRINTER_DRIVER.
[[nodiscard]] DWORD AddPrinter(const CPrinterSpec& printer);

// What the spooler does once a printer is added: the driver's user interface (the plug-in its
// OEM .ini names) gets PRINTER_EVENT_INITIALIZE with a handle of every right, in a process of its
// own, so that this process loads nothing of the driver. AddPrinter leaves it to the caller.
// ERROR_SUCCESS also when the driver has no plug-in or cannot be loaded;
// ERROR_INVALID_PRINTER_NAME when there is no such printer.
[[nodiscard]] DWORD InitializePrinter(const std::u16string& name);

// Removes the printer with its printer data. ERROR_INVALID_PRINTER_NAME when there is none.
[[nodiscard]] DWORD RemovePrinter(const std::u16string& name);

// Security settings, kept in this process and reset with the machine.

// Whether the print server's security lets the current user list printers
// (SERVER_ACCESS_ENUMERATE). Denied, EnumPrintersW and opening the print server for that right
// fail with ERROR_ACCESS_DENIED. The default allows it.
void SetPrinterListingAllowed(bool allowed);

// Gives the printer a security that denies every user: OpenPrinterW of it fails with
// ERROR_ACCESS_DENIED, while handles already open keep working. A printer added again under the
// name is another printer and is not denied. ERROR_INVALID_PRINTER_NAME when there is none.
[[nodiscard]] DWORD DenyPrinterAccess(const std::u16string& name);

// Who may change the forms database. ByRights: adding, changing and deleting forms need an
// administrator. AddNotChange: every user may add and delete forms and nobody may change one
// (SetFormW fails with ERROR_ACCESS_DENIED). ByRights again with the machine.
enum class EFormsAccess
{
    ByRights,
    AddNotChange
};
void SetFormsAccess(EFormsAccess access);

// Every WritePrinter call of this process, in order: the job, the bytes asked and written, the
// answer and its error. Kept until cleared or the machine is switched.
struct CPrinterWrite
{
    DWORD jobId = 0;
    DWORD requested = 0;
    DWORD written = 0;
    BOOL result = FALSE;
    DWORD error = 0; // the last error of a failed call
};
std::vector<CPrinterWrite> PrinterWrites();
void ClearPrinterWrites();

// WritePrinter faults: after `skip` more writes go through, the next `count` writes (0: every
// later one) write at most maxBytes and answer TRUE with the shorter count (Short), or write
// nothing and fail with the error (Fail). Cleared by ClearPrinterWriteFaults and the machine.
enum class EWriteFault
{
    Short,
    Fail
};
void FailPrinterWrites(EWriteFault fault, uint32_t skip, uint32_t count = 0, DWORD maxBytes = 0,
                       DWORD error = ERROR_WRITE_FAULT);
void ClearPrinterWriteFaults();

// "C:\Windows\System32\spool\drivers\x64\3", where the drivers' files lie.
std::u16string DriverFolder();

} // namespace QvEmu
