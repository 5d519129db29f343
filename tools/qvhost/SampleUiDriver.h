// The sample printer of one core with its uiplug.dll loaded, for the reports that drive the user
// interface side.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/emu/EmuUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {

// Installs the sample printer of `core` and loads its uiplug.dll; null, with a line saying which
// step failed, when either cannot be done.
inline std::unique_ptr<QvEmu::CUiDriver> OpenSampleUiDriver(QvSample::ESampleCore core)
{
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), QvSample::DefaultModulesDir(),
                                       core) != ERROR_SUCCESS) {
        std::fprintf(stderr, "qvhost: the sample printer cannot be installed\n");
        return nullptr;
    }
    std::string why;
    auto driver = QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(core), why);
    if (!driver)
        std::fprintf(stderr, "qvhost: uiplug.dll cannot be loaded: %s\n", why.c_str());
    return driver;
}

} // namespace QvHost
