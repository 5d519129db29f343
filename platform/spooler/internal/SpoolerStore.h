// The spooler's machine state: printers and drivers as the registry declares them, and handles.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinSpool.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/registry/internal/Hive.h"

namespace QvPlatform {

// Where Windows keeps the spooler's configuration, below HKEY_LOCAL_MACHINE.
inline constexpr std::u16string_view kPrintersKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
inline constexpr std::u16string_view kDriversKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3";
inline constexpr std::u16string_view kFormsKey =
    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Forms";
// Below HKEY_CURRENT_USER: the users' own DEVMODEs, one REG_BINARY value per printer name.
inline constexpr std::u16string_view kUserDevModesKey = u"Printers\\DevModePerUser";

inline constexpr std::u16string_view kEnvironment = u"Windows x64";
inline constexpr std::u16string_view kDriverDirectory =
    u"C:\\Windows\\System32\\spool\\DRIVERS\\x64";
inline constexpr std::u16string_view kDriverFolder =
    u"C:\\Windows\\System32\\spool\\drivers\\x64\\3";
inline constexpr std::u16string_view kSpoolFolder = u"C:\\Windows\\System32\\spool\\PRINTERS";
inline constexpr std::u16string_view kPrintProcessor = u"winprint";

struct CPrinterRecord
{
    uint64_t keyId = 0; // the registry key's id: a printer re-added under the name is another
    std::u16string name;
    std::u16string driver;
    std::u16string port;
    std::u16string shareName;
    std::u16string location;
    std::u16string comment;
    std::u16string printProcessor;
    std::u16string datatype;
    std::u16string parameters;
    std::u16string separatorFile;
    DWORD attributes = 0;
    DWORD priority = 1;
    DWORD defaultPriority = 0;
    DWORD startTime = 0;
    DWORD untilTime = 0;
    DWORD status = 0;
    std::vector<BYTE> defaultDevMode; // empty when the printer has none
};

struct CDriverRecord
{
    std::u16string name;
    DWORD version = 3;
    std::u16string monitor;
    std::u16string datatype;

    // The declared files as full paths (DriverFilePath), absent for an empty name, and the
    // dependent files as one list of NUL-terminated paths: made once per record, since a job
    // asks for its driver's files often.
    std::optional<std::u16string> driverFullPath;
    std::optional<std::u16string> dataFullPath;
    std::optional<std::u16string> configFullPath;
    std::optional<std::u16string> helpFullPath;
    std::optional<std::u16string> dependentFullPaths;
};

// True for names a printer may have: not empty, without '\' and ','.
bool IsValidPrinterName(std::u16string_view name);

std::optional<CPrinterRecord> ReadPrinter(std::u16string_view name);
// Every printer, sorted by name.
std::vector<CPrinterRecord> ReadPrinters();
// The driver as declared; null when there is none.
std::shared_ptr<const CDriverRecord> ReadDriver(std::u16string_view name);
// Writes the printer's declaration (all its values) in one save; the key is created when new.
LONG SavePrinter(const CPrinterRecord& printer);

// The registry path of a printer's key, and of a key below it.
std::u16string PrinterKeyPath(std::u16string_view printer, std::u16string_view subKey = {});

// A full path in the driver folder for a declared file name (names with a '\' are kept).
std::u16string DriverFilePath(std::u16string_view file);

// The whole DEVMODE (public part and driver extra) when the bytes hold a well-formed one.
std::optional<std::span<const BYTE>> DevModeBytes(std::span<const BYTE> bytes);
std::optional<std::span<const BYTE>> DevModeBytes(const DEVMODEW* devMode);

// The user's own DEVMODE for a printer; empty when none.
std::vector<BYTE> ReadUserDevMode(std::u16string_view printer);
LONG WriteUserDevMode(std::u16string_view printer, std::span<const BYTE> devMode);
LONG DeleteUserDevMode(std::u16string_view printer);

// An open printer (or the print server, for a null name).
class CPrinterHandle : public CKernelObject
{
public:
    bool server = false;
    std::u16string printer; // the name as declared
    uint64_t keyId = 0;
    std::vector<std::u16string> keyPath; // the printer's registry key, split once at open
    std::shared_ptr<CHive> hive;         // the machine hive it is declared in, taken at open
    ACCESS_MASK granted = 0;
    std::u16string datatype;   // from PRINTER_DEFAULTSW, empty: the printer's
    std::vector<BYTE> devMode; // from PRINTER_DEFAULTSW, empty: none
    DWORD jobId = 0;           // the document in progress, 0: none

    // The printer's record as last read from the hive, and the hive content it came from:
    // OpenedPrinter reads the registry again only after it changed.
    std::mutex recordLock;
    uint64_t recordGeneration = 0;
    std::optional<CPrinterRecord> record;

    // The printer's key as OpenedPrinterKey last found it (null: gone), and the hive content it
    // was found in; used only inside reads of `hive`, whose lock guards them.
    uint64_t keyGeneration = 0;
    const CHiveKey* key = nullptr;
};

std::shared_ptr<CPrinterHandle> FindPrinterHandle(HANDLE handle);

// The printer behind a printer handle: ERROR_INVALID_HANDLE for anything else (also the print
// server), ERROR_PRINTER_DELETED when the printer is gone.
DWORD OpenedPrinter(HANDLE handle, std::shared_ptr<CPrinterHandle>& object,
                    CPrinterRecord& printer);

// The registry key of a printer's handle, as its path from the machine hive's root; null when
// the printer behind it is gone (or was re-added under the name). Call only inside a read of the
// handle's hive: the key found is kept for the next read of the same content.
const CHiveKey* OpenedPrinterKey(const CHiveKey& root, CPrinterHandle& handle);

// Jobs of this process (kept by the job functions): how many a printer has, and the end of the
// document in progress on a handle, as EndDocPrinter ends it.
DWORD JobCountOf(std::u16string_view printer);
void EndDocumentOf(CPrinterHandle& handle);

// A FILETIME count as UTC calendar time.
SYSTEMTIME ToSystemTime(uint64_t fileTime);

// The machine's name as jobs carry it: "\\" and the computer name.
std::u16string MachineName();

// Security the emulation can give the print server and printers, kept in-process and reset with
// the machine: whether the current user may list printers (SERVER_ACCESS_ENUMERATE), and the
// printers (by key id) whose security denies everyone.
bool MayListPrinters();
void SetMayListPrinters(bool allowed);
bool IsPrinterAccessDenied(uint64_t keyId);
void DenyPrinterAccessById(uint64_t keyId);

} // namespace QvPlatform
