// A blank document of 1,000 and 10,000 pages through rendplug.dll under the emulated Unidrv core:
// pages per second, and the WritePrinter calls the job costs per megabyte (the sink gathers its
// pieces into whole 2048-byte buffers, so near 512; the tray edge table is read once, at enable).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

void BM_BlankJob(benchmark::State& state)
{
    const auto kPages = static_cast<int>(state.range(0));
    QvEmu::UseFreshMachine();
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        QvBench::Die("cannot install the sample printer");
    const std::u16string printer(QvSample::kPrinterName);
    double calls = 0;
    double bytes = 0;
    for (auto _ : state) {
        QvEmu::ClearPrinterWrites();
        HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
        if (dc == nullptr)
            QvBench::Die("no device context");
        DOCINFOW info{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
        if (StartDocW(dc, &info) <= 0)
            QvBench::Die("StartDoc failed");
        for (int i = 0; i < kPages; ++i) {
            StartPage(dc);
            EndPage(dc);
        }
        if (EndDoc(dc) <= 0)
            QvBench::Die("EndDoc failed");
        DeleteDC(dc);
        for (const QvEmu::CPrinterWrite& write : QvEmu::PrinterWrites()) {
            ++calls;
            bytes += write.written;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["WritePrinter/MB"] = bytes > 0 ? calls / (bytes / 1048576.0) : 0;
    state.counters["bytes/page"] = bytes / static_cast<double>(state.iterations()) / kPages;
}
BENCHMARK(BM_BlankJob)->ArgName("pages")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
