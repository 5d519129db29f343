// The bundled sample printer: its names and its installation on the emulated machine.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvSample {

// The core driver the sample printer runs under. Both drivers carry the same files (the GPD
// and the PPD among them); the Unidrv one is the default sample printer.
enum class ESampleCore
{
    Unidrv,
    PostScript
};

inline constexpr std::u16string_view kPrinterName = u"QV Vantor Color 7";
// Where the Unidrv sample printer's jobs go.
inline constexpr std::u16string_view kJobFile = u"C:\\Jobs\\QVVantorC7.prn";
inline constexpr std::u16string_view kDriverName = u"Halden Morvik QV Vantor Color 7";
inline constexpr std::u16string_view kPsPrinterName = u"QV Vantor Color 7 PS";
inline constexpr std::u16string_view kPsDriverName = u"Halden Morvik QV Vantor Color 7 PS";

constexpr std::u16string_view PrinterNameOf(ESampleCore core)
{
    return core == ESampleCore::Unidrv ? kPrinterName : kPsPrinterName;
}
constexpr std::u16string_view DriverNameOf(ESampleCore core)
{
    return core == ESampleCore::Unidrv ? kDriverName : kPsDriverName;
}

// The printer whose Unidrv driver loads the probe plug-in (qvprobe.dll, which reports what it
// receives) in place of rendplug.dll; the sample driver's other files are the same.
inline constexpr std::u16string_view kProbePrinterName = u"QV Vantor Color 7 Probe";
inline constexpr std::u16string_view kProbeDriverName = u"Halden Morvik QV Vantor Color 7 Probe";
// Where the probe printer's jobs go.
inline constexpr std::u16string_view kProbeJobFile = u"C:\\Jobs\\QVVantorC7Probe.prn";

// The samples folder of the source tree this program was built from, the build's folder of
// the sample driver's compiled resource modules, and the build's folder of the probe plug-in
// with its OEM .ini file.
std::filesystem::path DefaultSamplesDir();
std::filesystem::path DefaultModulesDir();
std::filesystem::path DefaultProbeDir();

// Installs the sample driver for the core (every file of the samples folder and of the modules
// folder, the description its data file; "unidrv.dll" or "pscript5.dll" its driver; under Unidrv
// the OEM .ini file naming rendplug.dll) and the core's sample printer on the current machine. When
// the printer is already there and a driver file's content differs, the driver is installed again,
// as an update (the printer keeps its identity and settings). Returns a Win32 error code;
// ERROR_SUCCESS also when nothing had to be done.
[[nodiscard]] DWORD
InstallSamplePrinter(const std::filesystem::path& samplesDir = DefaultSamplesDir(),
                     const std::filesystem::path& modulesDir = DefaultModulesDir(),
                     ESampleCore core = ESampleCore::Unidrv);

// Installs the probe printer: the Unidrv sample driver's files with the probe plug-in and its OEM
// .ini file. The same update rule as InstallSamplePrinter.
[[nodiscard]] DWORD
InstallProbePrinter(const std::filesystem::path& probeDir = DefaultProbeDir(),
                    const std::filesystem::path& samplesDir = DefaultSamplesDir(),
                    const std::filesystem::path& modulesDir = DefaultModulesDir());

} // namespace QvSample
