// qvhost's report of uiplug.dll under both cores.
#include "tools/qvhost/UiplugReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

void ShowCalls(QvEmu::CUiDriver& driver)
{
    for (const QvEmu::CUiCall& call : driver.Calls())
        std::printf("    %s(%s) -> %s\n", call.name.c_str(), call.arguments.c_str(),
                    call.result.c_str());
    driver.ClearCalls();
}

const DEVMODEW& Public(const std::vector<BYTE>& devmode)
{
    return *reinterpret_cast<const DEVMODEW*>(devmode.data());
}

bool ShowCore(QvSample::ESampleCore core)
{
    const bool unidrv = core == QvSample::ESampleCore::Unidrv;
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), QvSample::DefaultModulesDir(),
                                       core) != ERROR_SUCCESS) {
        std::fprintf(stderr, "qvhost: the sample printer cannot be installed\n");
        return false;
    }
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(core), why);
    if (!driver) {
        std::fprintf(stderr, "qvhost: uiplug.dll cannot be loaded: %s\n", why.c_str());
        return false;
    }
    std::printf("\nuiplug.dll of \"%s\" through the core's user-interface side (%s):\n  loading:\n",
                Qvpf::WideToUtf8(std::u16string(QvSample::PrinterNameOf(core))).c_str(),
                unidrv ? "Unidrv" : "PostScript");
    ShowCalls(*driver);
    const std::vector<BYTE> composed = driver->Devmode();
    std::printf("  DEVMODE: %zu bytes: public part %u, the core's block %u, private part %u\n",
                composed.size(), static_cast<unsigned>(Public(composed).dmSize),
                static_cast<unsigned>(driver->Core().BlockSize()),
                static_cast<unsigned>(driver->PrivateSize()));

    // An application's copy of the default: A3, landscape, two copies.
    std::vector<BYTE> application = composed;
    auto* app = reinterpret_cast<DEVMODEW*>(application.data());
    app->dmPaperSize = DMPAPER_A3;
    app->dmOrientation = DMORIENT_LANDSCAPE;
    app->dmCopies = 2;
    app->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
    if (!driver->Merge(app, static_cast<DWORD>(application.size()), why)) {
        std::fprintf(stderr, "qvhost: the merge is refused: %s\n", why.c_str());
        return false;
    }
    std::printf("  an application's DEVMODE (A3, landscape, 2 copies) merged:\n");
    ShowCalls(*driver);
    const std::vector<BYTE> merged = driver->Devmode();
    std::printf("    paper size %d, orientation %d, copies %d\n", Public(merged).dmPaperSize,
                Public(merged).dmOrientation, Public(merged).dmCopies);
    return true;
}

} // namespace

bool ShowUiplug()
{
    return ShowCore(QvSample::ESampleCore::Unidrv) && ShowCore(QvSample::ESampleCore::PostScript);
}

} // namespace QvHost
