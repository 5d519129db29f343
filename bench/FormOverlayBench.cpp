// A 100-page job over a 200 KB form: the form defined once and run on every page, and as a
// booklet, where every replayed page begin defines it again. Counters: printer MB and form MB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/job/RmFormOverlays.h"
#include "render/xl/XlOutputSink.h"
#include "platform/WinFile.h"

#include "bench/support/BenchPrinter.h"
#include "bench/support/SampleBenchPrinter.h"
#include "bench/support/SinkBenchJob.h"

namespace {

using namespace Qvpf;
using QvBench::Die;

constexpr int kPages = 100;
constexpr size_t kFormBytes = 200 * 1024;
constexpr char16_t kFormPath[] = u"C:\\Forms\\bench.frm";

// A form of placement values and comments with one large embedded block, as a scanned logo.
void WriteForm()
{
    std::string form = ") HP-PCL XL;2;1;Form\n";
    const std::string comment = "FormResoX=300";
    form += std::string{'\xC8', '\xC0', static_cast<char>(comment.size())} + comment + "\xF8\x81\x47";
    while (form.size() + 64 < kFormBytes) {
        form += std::string("\xD3\x64\x00\x32\x00\xF8\x2A\x75", 8);  // PageOrigin
        form += std::string("\xFB\x20", 2) + std::string(32, '\x55'); // embedded data
    }
    form.resize(kFormBytes, 'A'); // operators pad it to size
    (void)CreateDirectoryW(u"C:\\Forms", nullptr);
    const HANDLE file = CreateFileW(kFormPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, form.data(), static_cast<DWORD>(form.size()), &written, nullptr) ||
        written != form.size())
        Die("cannot write the form");
    (void)CloseHandle(file);
}

bool Job(RmPdev* p, bool booklet)
{
    p->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
    uint32_t size = 0;
    uint16_t colour = 0;
    if (CopyFormFile(nullptr, kFormPath, &size, &colour, 0, 0) != 1 || size != kFormBytes)
        return false;
    for (int n = 0; n < kPages; ++n) {
        if ((booklet || n == 0) && DefineFormStream(p, kFormPath, size) != 0)
            return false;
        if (ExecuteFormStream(p) != 0)
            return false;
    }
    return true;
}

void Run(benchmark::State& state, bool booklet)
{
    (void)QvBench::OpenedSamplePrinter(); // the machine is set up outside the timing
    WriteForm();
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\form-bench.prn",
            [booklet](RmPdev* p) {
                p->layout.resolutionX = p->layout.resolutionY = 600;
                return Job(p, booklet);
            },
            bytes, calls);
    const double forms = booklet ? kPages : 1;
    state.SetBytesProcessed(static_cast<int64_t>(forms * kFormBytes) * state.iterations());
    state.counters["printer_MB"] = static_cast<double>(bytes) / 1048576.0;
}

void BM_FormDefinedOnceRunOnEveryPage(benchmark::State& state)
{
    Run(state, false);
}
BENCHMARK(BM_FormDefinedOnceRunOnEveryPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FormDefinedAtEveryBookletPageBegin(benchmark::State& state)
{
    Run(state, true);
}
BENCHMARK(BM_FormDefinedAtEveryBookletPageBegin)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
