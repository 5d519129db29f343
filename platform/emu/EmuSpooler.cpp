// Installing drivers and printers on the emulated machine, as a setup program would.
#include "platform/emu/EmuSpooler.h"

#include <system_error>

#include "platform/WinSpool.h"
#include "platform/internal/Machine.h"
#include "platform/internal/RegistryStore.h"
#include "platform/internal/SpoolerStore.h"

namespace QvEmu {

// Drivers and printers live as keys in the machine's registry hive, which these functions write
// and delete directly, answering Win32 codes. A driver has to be installed first, because
// AddPrinter looks it up by name and refuses a printer without one. Names are checked before
// anything is written, but steps already done are not rolled back when a later one fails. Listing
// rights and per-printer denial are handed to the spooler store instead.
DWORD InstallDriver(const CDriverSpec& driver)
{
    // The name becomes a single key under kDriversKey, so a backslash would split it into nested
    // keys.
    if (driver.name.empty() || driver.name.find(u'\\') != std::u16string::npos)
        return ERROR_INVALID_PARAMETER;
    auto folder = QvPlatform::HostPathOf(QvPlatform::kDriverFolder);
    if (!folder)
        return ERROR_PATH_NOT_FOUND;
    std::error_code ec;
    std::filesystem::create_directories(*folder, ec);
    // Copying comes before the registry write: if the second of two files is missing, the first
    // stays copied but the driver is not declared.
    for (const auto& file : driver.filesToCopy) {
        if (!std::filesystem::is_regular_file(file, ec))
            return ERROR_FILE_NOT_FOUND;
        // Only the file name is kept, so of two sources with the same name the later one wins.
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
    // The record must be saved before the data key is added; if it fails, the store's error is
    // returned as is.
    if (const LONG status = QvPlatform::SavePrinter(printer); status != ERROR_SUCCESS)
        return static_cast<DWORD>(status);
    // The empty value list leaves PrinterDriverData without values.
    return static_cast<DWORD>(QvPlatform::WriteRegValues(
        *QvPlatform::MachineHive(), QvPlatform::PrinterKeyPath(declared.name, u"PrinterDriverData"),
        {}));
}

DWORD RemovePrinter(const std::u16string& name)
{
    if (!QvPlatform::IsValidPrinterName(name))
        return ERROR_INVALID_PRINTER_NAME;
    const LONG status =
        QvPlatform::DeleteRegTree(*QvPlatform::MachineHive(), QvPlatform::PrinterKeyPath(name));
    // A missing key means no such printer, so it is reported as a bad name; other codes pass
    // through.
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
    // Denial is tied to the key's id, not the name, so a printer added again later is unaffected.
    QvPlatform::DenyPrinterAccessById(printer->keyId);
    return ERROR_SUCCESS;
}

std::u16string DriverFolder()
{
    return std::u16string(QvPlatform::kDriverFolder);
}

} // namespace QvEmu
