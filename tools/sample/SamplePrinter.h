// The bundled sample printer: its names and its installation on the emulated machine.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvSample {

inline constexpr std::u16string_view kPrinterName = u"QV Vantor Color 7";
inline constexpr std::u16string_view kDriverName = u"Halden Morvik QV Vantor Color 7";

// The samples folder of the source tree this program was built from, and the build's folder of
// the sample driver's compiled resource modules.
std::filesystem::path DefaultSamplesDir();
std::filesystem::path DefaultModulesDir();

// Installs the sample driver (every file of the samples folder and of the modules folder, the
// description its data file) and the sample printer on the current machine. When the printer is
// already there and a driver file's content differs, the driver is installed again, as an update
// (the printer keeps its identity and settings). Returns a Win32 error code; ERROR_SUCCESS also
// when nothing had to be done.
[[nodiscard]] DWORD
InstallSamplePrinter(const std::filesystem::path& samplesDir = DefaultSamplesDir(),
                     const std::filesystem::path& modulesDir = DefaultModulesDir());

} // namespace QvSample
