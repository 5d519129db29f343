// What GDI asks of a printer's driver, as it reaches a driver only through the DDI: the device
// the driver enabled, the job's document and page calls, and a reset to another DEVMODE. The
// print core that serves printers implements it and sets its opener here.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/WinDdi.h"
#include "platform/engine/internal/DdiDevice.h"

namespace QvPlatform {

// The device a driver enabled, as GDI draws on it and asks it.
struct CPrinterDevice
{
    GDIINFO gdi{};
    DEVINFO dev{};
    std::unique_ptr<CDdiDevice> ddi;
    SURFOBJ* so = nullptr; // locked while the device lives

protected:
    ~CPrinterDevice() = default; // the driver owns its devices
};

// A printer's driver with its current device, open for one printer DC.
class CPrinterDriver
{
public:
    virtual ~CPrinterDriver() = default;

    [[nodiscard]] virtual CPrinterDevice& Device() = 0;
    // The job: the spooler's document with the driver's document and page calls. StartDoc
    // answers the job id, 0 on failure.
    virtual DWORD StartDoc(LPCWSTR docName, LPCWSTR output, LPCWSTR datatype) = 0;
    virtual bool StartPage() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    virtual bool AbortDoc() = 0;
    // A new device for the DEVMODE; false, the old device kept, when any step fails.
    virtual bool Reset(const DEVMODEW* devMode, std::string& why) = 0;
};

// Opens the printer's driver and enables its first device for the DEVMODE (null: the user's,
// else the printer's); null with the reason in why (and the last error set).
using PrinterDriverOpener = std::unique_ptr<CPrinterDriver> (*)(std::u16string_view printer,
                                                                const DEVMODEW* devMode,
                                                                std::string& why);
// Sets the print core's opener, before any printer DC is made; the opener before.
PrinterDriverOpener SetPrinterDriverOpener(PrinterDriverOpener opener);
// The driver through the opener set; null, with ERROR_NOT_SUPPORTED, while none is.
std::unique_ptr<CPrinterDriver> OpenPrinterDriver(std::u16string_view printer,
                                                  const DEVMODEW* devMode, std::string& why);

} // namespace QvPlatform
