// A blank document through rendplug.dll under the emulated Unidrv core: pages per second and the
// WritePrinter calls the job costs per megabyte at 1,000 and 10,000 pages (the sink gathers its
// pieces into whole 2048-byte buffers, so near 512; the tray edge table is read once, at enable);
// and the peak memory of a process printing 100 pages beside one printing 100,000.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

constexpr std::string_view kPeakJobFlag = "--peak-job=";

// The emulated core's record of every plug-in call is the tests' and would grow with the job
// (about 0.3 KB a page).
void UseFreshPrinter()
{
    QvEmu::UseFreshMachine();
    QvEmu::SetRenderRecording(false);
    if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
        QvBench::Die("cannot install the sample printer");
}

void PrintBlank(int pages)
{
    const std::u16string printer(QvSample::kPrinterName);
    HDC dc = CreateDCW(u"WINSPOOL", printer.c_str(), nullptr, nullptr);
    if (dc == nullptr)
        QvBench::Die("no device context");
    DOCINFOW info{sizeof(DOCINFOW), u"Blank", nullptr, nullptr, 0};
    if (StartDocW(dc, &info) <= 0)
        QvBench::Die("StartDoc failed");
    for (int i = 0; i < pages; ++i) {
        StartPage(dc);
        EndPage(dc);
    }
    if (EndDoc(dc) <= 0)
        QvBench::Die("EndDoc failed");
    DeleteDC(dc);
}

void BM_BlankJob(benchmark::State& state)
{
    const auto pages = static_cast<int>(state.range(0));
    UseFreshPrinter();
    double calls = 0;
    double bytes = 0;
    for (auto _ : state) {
        QvEmu::ClearPrinterWrites();
        PrintBlank(pages);
        for (const QvEmu::CPrinterWrite& write : QvEmu::PrinterWrites()) {
            ++calls;
            bytes += write.written;
        }
    }
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages),
                                                   benchmark::Counter::kIsIterationInvariantRate);
    state.counters["WritePrinter/MB"] = bytes > 0 ? calls / (bytes / 1048576.0) : 0;
    state.counters["bytes/page"] = bytes / static_cast<double>(state.iterations()) / pages;
}
BENCHMARK(BM_BlankJob)->ArgName("pages")->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The peak resident size in MB of this program printing one blank job of `pages` in a process
// of its own; -1 when it could not be run.
double PeakMegabytesOfJob(int pages)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                      ("qvpf-peak-job-" + std::to_string(pages) + ".txt");
    const std::string command = "'" + self.string() + "' " + std::string(kPeakJobFlag) +
                                std::to_string(pages) + " > '" + out.string() + "'";
    double kilobytes = -1;
    if (std::system(command.c_str()) == 0)
        std::ifstream(out) >> kilobytes;
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    return kilobytes < 0 ? -1 : kilobytes / 1024.0;
}

void BM_BlankJobPeakMemory(benchmark::State& state)
{
    double small = -1, large = -1;
    for (auto _ : state) {
        small = PeakMegabytesOfJob(100);
        large = PeakMegabytesOfJob(100000);
    }
    if (small < 0 || large < 0) {
        state.SkipWithError("the job process failed");
        return;
    }
    state.counters["peak_MB_100_pages"] = small;
    state.counters["peak_MB_100000_pages"] = large;
    state.counters["growth_MB"] = large - small;
}
BENCHMARK(BM_BlankJobPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The job process: prints the pages and writes its peak resident size in kB.
int RunPeakJob(int pages)
{
    UseFreshPrinter();
    PrintBlank(pages);
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) {
            std::printf("%ld\n", std::strtol(line.c_str() + 6, nullptr, 10));
            return 0;
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]).starts_with(kPeakJobFlag))
        return RunPeakJob(std::atoi(argv[1] + kPeakJobFlag.size()));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
