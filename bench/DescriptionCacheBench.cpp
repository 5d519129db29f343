// Cold build (parse, merge, compile, write cache) against the warm path (stamp check and cache
// load) of a printer's description, for the sample printer and a large generated description.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/description/CDXDSingleton.h"
#include "core/util/CQvFile.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

constexpr char16_t kLargeDriver[] = u"QV Bench Driver";
constexpr char16_t kLargePrinter[] = u"QV Bench";

using QvBench::Die;

using QvBench::WriteDriverFile;

// 1500 features of 12 options each in one description file.
void InstallLargePrinter()
{
    std::string text = "*RegSubKey: Bench\r\n*ModelID: 1\r\n";
    // 1500 features of 12 options give 18000 options. The numbers appear again in the resource ids
    // below, where f * 12 + o keeps each id distinct, up to 117999.
    for (int f = 0; f < 1500; ++f) {
        text += "*Feature: Feature" + std::to_string(f) + "\r\n{\r\n";
        text +=
            "    *OEMDataType: OEMDM_MUST\r\n    *DataType: BYTE\r\n    *InputType: PickOne\r\n";
        text += "    *DefaultOption: Opt0\r\n";
        for (int o = 0; o < 12; ++o) {
            text += "    *Option: Opt" + std::to_string(o) + "\r\n    {\r\n";
            text += "        *Value: " + std::to_string(o + 1) + "\r\n";
            text += "        *rcNameID: RESDLL.STR." + std::to_string(100000 + f * 12 + o) + "\r\n";
            text += "    }\r\n";
        }
        text += "}\r\n";
    }
    WriteDriverFile(u"QVBENCH.DXD", text);
    // The section is named after the driver with underscores for its spaces, so it has to change
    // along with kLargeDriver.
    WriteDriverFile(u"QVBench.cfg", "[QV_Bench_Driver]\r\nColorMode.display=show\r\n");
    QvEmu::CDriverSpec driver;
    driver.name = kLargeDriver;
    // The same two names as the files written above; keep them in step.
    driver.dependentFiles = {u"QVBENCH.DXD", u"QVBench.cfg"};
    QvEmu::CPrinterSpec printer;
    printer.name = kLargePrinter;
    printer.driverName = kLargeDriver;
    printer.port = u"LPT1:";
    // The driver goes first because the printer refers to it by name, and the printer is not added
    // if the driver fails.
    if (QvEmu::InstallDriver(driver) != 0 || QvEmu::AddPrinter(printer) != 0)
        Die("cannot install the large printer");
}

// Each call opens a new handle, which the caller must close.
HANDLE OpenBenchPrinter(bool large)
{
    // The library may call a benchmark several times to settle its pass count, and four benchmarks
    // come through here, so the machine and both printers are set up only the first time.
    static bool ready = false;
    if (!ready) {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != 0)
            Die("cannot install the sample printer");
        InstallLargePrinter();
        ready = true;
    }
    // A copy that can be written to, since OpenPrinterW takes its name as a non-const pointer.
    std::u16string name(large ? std::u16string(kLargePrinter)
                              : std::u16string(QvSample::kPrinterName));
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, nullptr))
        Die("cannot open the printer");
    return printer;
}

// Clears every location the printer's cache can be in, as a file left in one of them could still
// be loaded. A failed delete is ignored, because a location may hold no file.
void RemoveCaches(HANDLE printer)
{
    const CDxdFileInfo info(printer);
    for (uint32_t location = 0; location < info.GetCacheLocationCount(); ++location)
        (void)DeleteFileW(info.GetCachePath(location).c_str());
}

void Run(benchmark::State& state, bool large, bool warm)
{
    HANDLE printer = OpenBenchPrinter(large);
    auto& singleton = CDXDSingleton::GetInstance();
    EDescriptionSource source = EDescriptionSource::Held;
    (void)singleton.Reload(printer, &source); // leaves a current cache behind
    for (auto _ : state) {
        // A build writes the cache again, so a cold pass has to remove it each time, not just once
        // before the loop. The clock is stopped meanwhile to keep the deletes out of the figure.
        if (!warm) {
            state.PauseTiming();
            RemoveCaches(printer);
            state.ResumeTiming();
        }
        (void)singleton.Reload(printer, &source);
        // Anything but Built counts as cached. A cold pass must report Built and a warm one must
        // not; otherwise the run is marked as failed rather than giving a time for the wrong path.
        const bool cached = source != EDescriptionSource::Built;
        if (cached != warm)
            state.SkipWithError("the description did not come from where it should");
    }
    ClosePrinter(printer);
}

void BM_SamplePrinterCold(benchmark::State& state)
{
    Run(state, false, false);
}
void BM_SamplePrinterWarm(benchmark::State& state)
{
    Run(state, false, true);
}
void BM_LargeDescriptionCold(benchmark::State& state)
{
    Run(state, true, false);
}
void BM_LargeDescriptionWarm(benchmark::State& state)
{
    Run(state, true, true);
}

BENCHMARK(BM_SamplePrinterCold)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SamplePrinterWarm)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LargeDescriptionCold)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeDescriptionWarm)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
