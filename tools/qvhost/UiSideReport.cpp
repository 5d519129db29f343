// qvhost's report of the core's user-interface side.
#include "tools/qvhost/UiSideReport.h"

#include <cstdio>
#include <string>

#include "core/util/TextConvert.h"
#include "platform/WinGdi.h"
#include "platform/WinOemUI.h"
#include "platform/emu/EmuUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

// Names only the requests listed here; all others share one text, so the caller prints the page or
// answer next to it.
const char* FunctionName(UINT function)
{
    switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW:
        return "CPSFUNC_ADD_PROPSHEETPAGEW";
    case CPSFUNC_ADD_PCOMPROPSHEETUIW:
        return "CPSFUNC_ADD_PCOMPROPSHEETUIW";
    case CPSFUNC_SET_HSTARTPAGE:
        return "CPSFUNC_SET_HSTARTPAGE";
    case CPSFUNC_SET_RESULT:
        return "CPSFUNC_SET_RESULT";
    default:
        return "CPSFUNC_ other";
    }
}

// The core's calls since the last look.
void ShowCalls(QvEmu::CUiDriver& driver)
{
    for (const QvEmu::CUiCall& call : driver.Calls())
        std::printf("    %s(%s) -> %s\n", call.name.c_str(), call.arguments.c_str(),
                    call.result.c_str());
    // Emptying the list after printing makes each section show only the calls of its own step.
    // Leaving out a ShowCalls would move its calls under the next heading.
    driver.ClearCalls();
}

} // namespace

bool ShowUiSide()
{
    if (QvSample::InstallProbePrinter() != ERROR_SUCCESS) {
        std::fprintf(stderr, "qvhost: the probe printer cannot be installed\n");
        return false;
    }
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::kProbePrinterName, why);
    if (!driver) {
        std::fprintf(stderr, "qvhost: the probe UI plug-in cannot be loaded: %s\n", why.c_str());
        return false;
    }
    std::printf(
        "\nThe probe UI plug-in (qvprobeui.dll) of \"%s\" through the core's user-interface "
        "side (Unidrv):\n  loading:\n",
        Qvpf::WideToUtf8(std::u16string(QvSample::kProbePrinterName)).c_str());
    // Opening the driver above has already recorded the calls made while loading, so they are
    // printed before anything else runs.
    ShowCalls(*driver);

    std::printf("  a document sheet:\n");
    const QvEmu::CSheetRun run = driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT);
    // Printed before the page list, so the recorded calls of the sheet come first and the common
    // UI requests it made follow.
    ShowCalls(*driver);
    for (const QvEmu::CSheetPage& page : run.pages) {
        // A negative index marks a request that added no page, for which the answer is printed
        // instead. Index 0 is a valid page.
        if (page.page >= 0)
            std::printf("    common UI: %s -> page %d\n", FunctionName(page.function), page.page);
        else
            std::printf("    common UI: %s -> %ld\n", FunctionName(page.function),
                        static_cast<long>(page.answer));
    }
    // The result is the entry stored under the set-result reason.
    std::printf("    title \"%s\", result %lu\n", Qvpf::WideToUtf8(run.title).c_str(),
                static_cast<unsigned long>(run.stored[PROPSHEETUI_REASON_SET_RESULT]));

    std::printf("  capability queries (the core's answer passed as old):\n");
    // Both queries run before ShowCalls, so their calls appear together under one heading. The
    // returned values are dropped because the recorded calls already carry the results.
    for (WORD index : {DC_COPIES, DC_DUPLEX})
        (void)driver->Capability(index, nullptr);
    ShowCalls(*driver);

    std::printf("  a printer initialisation:\n");
    (void)driver->PrinterEvent(PRINTER_EVENT_INITIALIZE);
    ShowCalls(*driver);
    return true;
}

} // namespace QvHost
