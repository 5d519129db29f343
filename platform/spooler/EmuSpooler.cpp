// Installing drivers and printers on the emulated machine, as a setup program would.
#include "platform/emu/EmuSpooler.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/WinSpool.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/registry/internal/RegistryStore.h"
#include "platform/spooler/internal/SpoolerStore.h"

namespace QvEmu {

// Writes drivers and printers straight into the machine hive, without asking for the rights the
// spooler calls need. The order matters: AddPrinter refuses a printer whose driver is not
// installed, and InitializePrinter one that was not added. RemovePrinter deletes the printer's key
// with all below it, and the switches at the end make the emulated spooler refuse listing or
// opening printers.
DWORD InstallDriver(const CDriverSpec& driver)
{
    // The name becomes one key name in the path built below, where a backslash would start another
    // key level.
    if (driver.name.empty() || driver.name.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PARAMETER;
    auto folder = QvPlatform::HostPathOf(QvPlatform::kDriverFolder);
    if (!folder)
        return ERROR_PATH_NOT_FOUND;
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    // The first file that fails ends the installation. Files copied before it stay, but the driver
    // is not registered, since its values are written last.
    for (const auto& file : driver.filesToCopy) {
        if (!std::filesystem::is_regular_file(file, ec))
            return ERROR_FILE_NOT_FOUND;
        // Only the file name is kept, so files from different folders end up side by side and
        // equal names overwrite each other.
        std::filesystem::copy_file(file, *folder / file.filename(),
                                   std::filesystem::copy_options::overwrite_existing, ec);
        if (ec)
            return ERROR_CANNOT_MAKE;
    }
    const QvPlatform::CHiveValue values[] = {
        QvPlatform::RegDword(u"Version", 3),
        QvPlatform::RegString(u"Driver", driver.driverPath),
        QvPlatform::RegString(u"Data File", driver.dataFile),
        QvPlatform::RegString(u"Configuration File", driver.configFile),
        QvPlatform::RegString(u"Help File", driver.helpFile),
        QvPlatform::RegMultiString(u"Dependent Files", driver.dependentFiles),
        QvPlatform::RegString(u"Monitor", driver.monitor),
        QvPlatform::RegString(u"Datatype", driver.datatype),
    };
    std::u16string path(QvPlatform::kDriversKey);
    path += u'\\';
    path += driver.name;
    return static_cast<DWORD>(QvPlatform::WriteRegValues(*QvPlatform::MachineHive(), path, values));
}

DWORD AddPrinter(const CPrinterSpec& declared)
{
    if (!QvPlatform::IsValidPrinterName(declared.name))
        return ERROR_INVALID_PRINTER_NAME;
    if (QvPlatform::ReadPrinter(declared.name))
        return ERROR_PRINTER_ALREADY_EXISTS;
    if (!QvPlatform::ReadDriver(declared.driverName))
        return ERROR_UNKNOWN_PRINTER_DRIVER;
    QvPlatform::CPrinterRecord printer;
    printer.name = declared.name;
    printer.driver = declared.driverName;
    printer.port = declared.port;
    printer.attributes = declared.attributes;
    printer.shareName = declared.shareName;
    printer.location = declared.location;
    printer.comment = declared.comment;
    printer.printProcessor = QvPlatform::kPrintProcessor;
    printer.datatype = u"RAW";
    if (const LONG status = QvPlatform::SavePrinter(printer); status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    // The empty value list only creates the PrinterDriverData key.
    return static_cast<DWORD>(QvPlatform::WriteRegValues(
        *QvPlatform::MachineHive(), QvPlatform::PrinterKeyPath(declared.name, u"PrinterDriverData"),
        {}));
}

DWORD InitializePrinter(const std::u16string& name)
{
    if (!QvPlatform::IsValidPrinterName(name) || !QvPlatform::ReadPrinter(name))
        return ERROR_INVALID_PRINTER_NAME;
    // The spooler's own process: this one loads nothing of the driver and keeps its caches.
    const pid_t pid = ::fork();
    if (pid < 0)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (pid == 0) {
        {
            // The inner block closes the driver before _exit, which runs no destructors. _exit
            // also keeps the child from running the exit handlers and flushing the buffers it
            // copied from this process.
            std::string why;
            if (const auto ui = CUiDriver::Open(name, why, PRINTER_ALL_ACCESS))
                (void)ui->PrinterEvent(PRINTER_EVENT_INITIALIZE, 0);
        }
        ::_exit(0);
    }
    int status = 0;
    // A signal may interrupt the wait; it is repeated so that the child is still collected.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return ERROR_GEN_FAILURE;
    }
    // The child exits with 0 whether or not the driver opened or handled its event, so
    // ERROR_GEN_FAILURE here means that it crashed or was ended in another way.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

DWORD RemovePrinter(const std::u16string& name)
{
    if (!QvPlatform::IsValidPrinterName(name))
        return ERROR_INVALID_PRINTER_NAME;
    const LONG status =
        QvPlatform::DeleteRegTree(*QvPlatform::MachineHive(), QvPlatform::PrinterKeyPath(name));
    // The delete itself tells whether the printer existed, so no look-up is needed before it.
    return status == ERROR_FILE_NOT_FOUND ? ERROR_INVALID_PRINTER_NAME : static_cast<DWORD>(status);
}

void SetPrinterListingAllowed(bool allowed)
{
    QvPlatform::SetMayListPrinters(allowed);
}

DWORD DenyPrinterAccess(const std::u16string& name)
{
    const auto printer = QvPlatform::ReadPrinter(name);
    if (!printer)
        return ERROR_INVALID_PRINTER_NAME;
    // Tied to the key's id, which opening a printer checks, and not to the name.
    QvPlatform::DenyPrinterAccessById(printer->keyId);
    return ERROR_SUCCESS;
}

std::u16string DriverFolder()
{
    return std::u16string(QvPlatform::kDriverFolder);
}

} // namespace QvEmu
