// uiplug.dll under test.
#include "tests/ui/UiplugDriver.h"

#include <gtest/gtest.h>

#include "core/config/CLog.h"
#include "ui/process/UiCallTrace.h"
#include "ui/shell/UiModule.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"

namespace QvTest {

namespace {

// The in-process copies of the plug-in's process-wide state go with each machine.
const bool kRegistered = [] {
    // The flag exists so that this lambda runs during static initialization and the hook is in
    // place before a test resets the machine. Without the hook, log settings, trace and module
    // caches taken from one machine would still be in force on the next.
    QvEmu::OnMachineReset([] {
        Qvpf::ResetLogSettings();
        Qvpf::ResetUiTrace();
        Qvpf::ResetUiModuleCaches();
    });
    return true;
}();

} // namespace

std::unique_ptr<QvEmu::CUiDriver> OpenSampleUi(QvSample::ESampleCore core,
                                               const std::filesystem::path& samples)
{
    // The printer must be installed first, because Open finds it by name.
    if (QvSample::InstallSamplePrinter(samples, QvSample::DefaultModulesDir(), core) !=
        ERROR_SUCCESS) {
        ADD_FAILURE() << "the sample printer cannot be installed";
        return nullptr;
    }
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(core), why);
    if (!driver)
        ADD_FAILURE() << "uiplug.dll does not load: " << why;
    return driver;
}

std::u16string UiplugFile()
{
    return QvEmu::DriverFolder() + u"\\uiplug.dll";
}

QvEmu::CUiCall FindCall(const QvEmu::CUiDriver& driver, const std::string& name,
                        const std::string& arguments)
{
    // Empty arguments match a call with whatever arguments. The call is returned by value, so it
    // outlives the driver.
    for (const QvEmu::CUiCall& call : driver.Calls())
        if (call.name == name && (arguments.empty() || call.arguments == arguments))
            return call;
    return {};
}

} // namespace QvTest
