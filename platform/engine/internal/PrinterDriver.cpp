// The opener of printers' drivers that the print core sets for GDI.
#include "platform/engine/internal/PrinterDriver.h"

#include <atomic>

namespace QvPlatform {
namespace {

std::atomic<PrinterDriverOpener> g_opener{nullptr};

} // namespace

PrinterDriverOpener SetPrinterDriverOpener(PrinterDriverOpener opener)
{
    return g_opener.exchange(opener);
}

std::unique_ptr<CPrinterDriver> OpenPrinterDriver(std::u16string_view printer,
                                                  const DEVMODEW* devMode, std::string& why)
{
    const PrinterDriverOpener open = g_opener.load();
    if (open == nullptr) {
        why = "no print core serves printers";
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    return open(printer, devMode, why);
}

} // namespace QvPlatform
