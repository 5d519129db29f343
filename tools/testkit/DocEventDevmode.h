// A sample printer's DEVMODE with settings written into its private part, as the user interface
// writes them: for the document-event tests and rendhost.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/emu/EmuUiDriver.h"

namespace QvTest {

using DocEventSettings = std::vector<std::pair<std::string, std::string>>;

// The driver's DEVMODE with the settings (options, or texts of text features); false with the
// first setting refused in `failed`.
bool DevmodeWithSettings(const QvEmu::CUiDriver& driver, const DocEventSettings& settings,
                         std::vector<BYTE>& devmode, std::string& failed);

} // namespace QvTest
