// uiplug.dll under test: the sample printer of either core installed, and the plug-in loaded
// by the core's user-interface side as the core loads it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/emu/EmuUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvTest {

// Installs the core's sample printer (from `samples`, the sample's files by default); null with a
// test failure when it or the plug-in does not load.
[[nodiscard]] std::unique_ptr<QvEmu::CUiDriver>
OpenSampleUi(QvSample::ESampleCore core,
             const std::filesystem::path& samples = QvSample::DefaultSamplesDir());

// The installed plug-in's file.
[[nodiscard]] std::u16string UiplugFile();

// The first call of that name the core recorded, or an empty call.
[[nodiscard]] QvEmu::CUiCall FindCall(const QvEmu::CUiDriver& driver, const std::string& name,
                                      const std::string& arguments = {});

} // namespace QvTest
