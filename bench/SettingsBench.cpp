// What opening a printer's settings costs: the container over the sample printer's description
// with current layout caches (construct, load, read every setting), and a read of one loaded
// value.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/util/CoreDriverKind.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::Die;

struct CSample
{
    HANDLE printer = nullptr;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    std::vector<std::string> keywords;
};

CSample& Sample()
{
    static CSample sample = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        CSample s;
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &s.printer, &defaults))
            Die("cannot open the sample printer");
        s.description = CDXDSingleton::GetInstance().Get(s.printer);
        std::vector<DxdNodeRef> features;
        (void)s.description->FindNodes(nullptr, "*Feature:", features);
        for (const DxdNodeRef& feature : features)
            s.keywords.emplace_back(s.description->GetNodeValue(&feature));
        SetIsPostScriptCore(kUnidrvCore);
        // The first container writes the layout caches; the measured ones find them current.
        std::vector<BYTE> part(64 * 1024);
        CPrinterDriverSettings warmUp(s.description.get(), s.printer, part);
        return s;
    }();
    return sample;
}

// Every application pays this when it opens the printer's settings. One iteration is a function
// of its own, so that a profile can take it by name (callgrind
// --toggle-collect=*OpenLoadAndReadAll*).
[[gnu::noinline]] void OpenLoadAndReadAll(CSample& sample, std::vector<BYTE>& part)
{
    CPrinterDriverSettings settings(sample.description.get(), sample.printer, part);
    settings.Load(sample.printer, 4);
    for (const std::string& keyword : sample.keywords) {
        std::string text;
        benchmark::DoNotOptimize(settings.GetValue(nullptr, 0, keyword.c_str(), text));
    }
}

void BM_ContainerLoadAndReadAll(benchmark::State& state)
{
    CSample& sample = Sample();
    std::vector<BYTE> part(64 * 1024);
    for (auto _ : state)
        OpenLoadAndReadAll(sample, part);
}
BENCHMARK(BM_ContainerLoadAndReadAll)->Unit(benchmark::kMicrosecond);

// A value already loaded: what the user interface pays per read.
void BM_LoadedValueRead(benchmark::State& state)
{
    CSample& sample = Sample();
    std::vector<BYTE> part(64 * 1024);
    CPrinterDriverSettings settings(sample.description.get(), sample.printer, part);
    settings.Load(sample.printer, 4);
    std::string text;
    (void)settings.GetValue(nullptr, 0, "StatusMonitor", text);
    for (auto _ : state)
        benchmark::DoNotOptimize(settings.GetValue(nullptr, 0, "StatusMonitor", text));
}
BENCHMARK(BM_LoadedValueRead);

} // namespace

BENCHMARK_MAIN();
