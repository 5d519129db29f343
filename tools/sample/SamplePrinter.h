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
// The build's folder of the outside libraries' stand-ins (driver/, system/).
std::filesystem::path DefaultOutsideDir();

// The document-monitor suite's key (HKEY_LOCAL_MACHINE, 32-bit view), its client's file name, and
// where the stand-ins the system provides are put (C:\Windows\System32).
inline constexpr std::u16string_view kDocMonKey = u"SOFTWARE\\Morvik\\Harborline\\Client\\DocMon";
inline constexpr std::u16string_view kDocMonClient = u"QvDocMon.dll";
inline constexpr std::u16string_view kCredentialsPromptFile =
    u"C:\\Windows\\System32\\QvCredPrompt.dll";

// Puts the stand-ins of what the system and other vendors provide onto the machine: the browser
// frame library, the document-monitor client with its suite's key, and the credentials prompt
// component, registered for this process (COM classes last only as long as the process). Files
// already there with the same content are left. Returns a Win32 error code.
[[nodiscard]] DWORD
InstallOutsideLibraries(const std::filesystem::path& outsideDir = DefaultOutsideDir());

// Installs the sample driver for the core (every file of the samples folder, of the modules
// folder and of the outside libraries' driver/ folder, the description its data file; "unidrv.dll"
// or "pscript5.dll" its driver; the core's OEM .ini file: under Unidrv naming rendplug.dll and
// uiplug.dll, under PostScript uiplug.dll) and the core's
// sample printer on the current machine. When the printer is already there and a driver file's
// content differs, the driver is installed again, as an update (the printer keeps its identity and
// settings). The outside libraries of the system come first (InstallOutsideLibraries). Returns a
// Win32 error code; ERROR_SUCCESS also when nothing had to be done.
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
