// Render-side test set-up: a printer whose Unidrv driver loads the probe plug-in by name from its
// OEM .ini file, with the probe's settings in printer data, and readers of what it printed.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "tests/support/TestFiles.h"

namespace QvTest {

inline constexpr const char16_t* kProbePrinter = u"Probe";
inline constexpr const char16_t* kProbeJob = u"C:\\Jobs\\probe.prn";

// What the probe offers (its printer data); 0 keeps the probe's own default.
struct CProbeSettings
{
    DWORD hooks = 0;
    DWORD graphicsCaps = 0;
    DWORD resolution = 0;
    DWORD fonts = 2;
};

inline void SetProbeValue(HANDLE printer, const char16_t* name, DWORD value)
{
    ASSERT_EQ(SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_DWORD,
                              reinterpret_cast<LPBYTE>(&value), sizeof(value)),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// Installs the probe driver (the sample GPD, the probe and its .ini) and its printer.
inline void InstallProbePrinter(const CProbeSettings& settings = {},
                                const char16_t* iniName = u"QVProbe.ini")
{
    namespace fs = std::filesystem;
    const fs::path probe = QVPF_PROBE_DIR;
    QvEmu::CDriverSpec driver;
    driver.name = u"Probe Driver";
    driver.filesToCopy = {SourceDir() / "samples" / "QVVantorC7.gpd", probe / "qvprobe.dll",
                          probe / "QVProbe.ini"};
    driver.driverPath = u"unidrv.dll";
    driver.configFile = u"unidrvui.dll";
    driver.dataFile = u"QVVantorC7.gpd";
    driver.dependentFiles = {u"QVVantorC7.gpd", iniName, u"qvprobe.dll"};
    ASSERT_EQ(QvEmu::InstallDriver(driver), static_cast<DWORD>(ERROR_SUCCESS));
    QvEmu::CPrinterSpec spec;
    spec.name = kProbePrinter;
    spec.driverName = driver.name;
    spec.port = kProbeJob;
    (void)HostPath(kProbeJob); // the port's folder
    ASSERT_EQ(QvEmu::AddPrinter(spec), static_cast<DWORD>(ERROR_SUCCESS));
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    std::u16string name(kProbePrinter);
    ASSERT_TRUE(OpenPrinterW(name.data(), &printer, &defaults));
    if (settings.hooks != 0)
        SetProbeValue(printer, u"ProbeHooks", settings.hooks);
    if (settings.graphicsCaps != 0)
        SetProbeValue(printer, u"ProbeGraphicsCaps", settings.graphicsCaps);
    if (settings.resolution != 0)
        SetProbeValue(printer, u"ProbeResolution", settings.resolution);
    SetProbeValue(printer, u"ProbeFonts", settings.fonts);
    ClosePrinter(printer);
}

inline HDC CreateProbeDc(const DEVMODEW* devmode = nullptr)
{
    return CreateDCW(u"WINSPOOL", kProbePrinter, nullptr, devmode);
}

// The lines the probe wrote into its job.
inline std::vector<std::string> ProbeJobLines()
{
    std::vector<std::string> lines;
    const std::string text = ReadHostFile(kProbeJob);
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// The names of the plug-in calls recorded, in order.
inline std::vector<std::string> PluginCallNames()
{
    std::vector<std::string> names;
    for (const auto& call : QvEmu::PluginCalls())
        names.push_back(call.name);
    return names;
}

// The recorded calls of one name.
inline std::vector<QvEmu::CPluginCall> CallsNamed(const std::string& name)
{
    std::vector<QvEmu::CPluginCall> calls;
    for (const auto& call : QvEmu::PluginCalls())
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

} // namespace QvTest
