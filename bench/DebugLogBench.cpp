// What one logged entry point costs: with the debug log off (one flag test) and on (the entry
// appended to DEBUG_LOG.txt: clock read, folder checks, open, DEVMODE and private dumps, close).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/config/CLog.h"
#include "core/config/LogDumps.h"
#include "core/util/PrinterData.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinIni.h"
#include "platform/WinSpool.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

constexpr char16_t kLogFile[] = u"C:\\Logs\\DEBUG_LOG\\DEBUG_LOG.txt";

using QvBench::Die;

// The four features of the private dump, answered at once.
struct CSettings
{
    HRESULT GetCurrentOption(const char*, const char** option)
    {
        *option = "Auto";
        return S_OK;
    }
    HRESULT GetFeatureAttributeRaw(const char*, const char*, DWORD*, const BYTE**, DWORD*)
    {
        return E_INVALIDARG;
    }
};

HANDLE SamplePrinter()
{
    static HANDLE printer = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE opened = nullptr;
        if (!OpenPrinterW(name.data(), &opened, &defaults))
            Die("cannot open the sample printer");
        if (!SetEnvironmentVariableW(u"TMP", u"C:\\Temp") ||
            (!CreateDirectoryW(u"C:\\Temp", nullptr) && GetLastError() != ERROR_ALREADY_EXISTS))
            Die("cannot set the temporary folder");
        return opened;
    }();
    return printer;
}

// A new process's log: on through an enabler of this user, or off (no enabler, no Log key).
void StartLog(bool on)
{
    const HANDLE printer = SamplePrinter();
    ResetLogSettings();
    if (!SetPrinterDataString(printer, u"", u"LogEnablerFileName", on ? u"enabler" : u"none"))
        Die("cannot name the enabler");
    const WCHAR* file = u"C:\\Temp\\enabler.cfg";
    if (!WritePrivateProfileStringW(u"LOG_ENABLER", u"DEST_DIR", u"C:\\Logs", file) ||
        !WritePrivateProfileStringW(u"LOG_ENABLER", u"FLAG", u"0x40007", file) ||
        !WritePrivateProfileStringW(u"LOG_ENABLER", u"EXPIRE_DATE", u"2147483000", file))
        Die("cannot write the enabler");
    StartDebugLog(printer);
}

// The rendering plug-in's device enable as it logs itself.
void LoggedEntryPoint(const DEVMODEW& devmode, CSettings& settings)
{
    if (IsLogEntryOn(kLogRenderEnable)) {
        CLog log;
        log << "<COemUni3::EnablePDEV> in\n";
        DumpDevmodeGroup(log, &devmode);
        if (IsLogEntryOn(kLogPrivateSettings)) {
            DumpPrivateDevmode(log, settings);
            log << '\n';
        }
    }
}

DEVMODEW SampleDevmode()
{
    DEVMODEW devmode{};
    std::u16string(QvSample::kPrinterName).copy(devmode.dmDeviceName, CCHDEVICENAME - 1);
    devmode.dmSize = sizeof(DEVMODEW);
    devmode.dmFields = 0x1 | 0x2 | 0x100 | 0x1000;
    devmode.dmPaperSize = 9;
    devmode.dmCopies = 1;
    return devmode;
}

void BM_LoggedEntryPointLogOff(benchmark::State& state)
{
    StartLog(false);
    const DEVMODEW devmode = SampleDevmode();
    CSettings settings;
    for (auto _ : state)
        LoggedEntryPoint(devmode, settings);
}
BENCHMARK(BM_LoggedEntryPointLogOff);

void BM_LoggedEntryPointLogOn(benchmark::State& state)
{
    StartLog(true);
    const DEVMODEW devmode = SampleDevmode();
    CSettings settings;
    int64_t entries = 0;
    for (auto _ : state) {
        LoggedEntryPoint(devmode, settings);
        // Keep the file small; each entry adds about 2 KB.
        if (++entries % 4096 == 0) {
            state.PauseTiming();
            (void)DeleteFileW(kLogFile);
            state.ResumeTiming();
        }
    }
    (void)DeleteFileW(kLogFile);
}
BENCHMARK(BM_LoggedEntryPointLogOn);

} // namespace

BENCHMARK_MAIN();
