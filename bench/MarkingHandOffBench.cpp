// A marked 100 MB job with two outputs: the marking library (the recording stand-in, which makes
// each output as a copy of the job file) makes each output, and each is copied into its printer
// job, the first the driver's own, the second a RAW job; against a plain copy of the job file.
// Counters: printer MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "core/util/TextConvert.h"
#include "render/base/RmPdev.h"
#include "core/marking/MarkingBridge.h"
#include "render/job/RmMarkingHandOff.h"
#include "render/job/RmMarkingSetup.h"
#include "tests/render/MarkingLibrary.h"
#include "platform/WinFile.h"

#include "bench/support/BenchPrinter.h"
#include "bench/support/SampleBenchPrinter.h"
#include "bench/support/SinkBenchJob.h"

namespace {

using namespace Qvpf;
using QvBench::Die;

// 100 x 1,048,576 = 104,857,600 bytes, which WriteJob reaches in exactly 100 chunks of 1 MB.
constexpr size_t kJobBytes = size_t{100} << 20;
constexpr char16_t kJobPath[] = u"C:\\Jobs\\marking-bench.prn";
constexpr char16_t kCopyPath[] = u"C:\\Jobs\\marking-bench-copy.prn";

// Writes the job file from one reused chunk, so the PCL XL stream header stands at the start of
// every megabyte, followed by 0x55 bytes.
void WriteJob()
{
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    const HANDLE file = CreateFileW(kJobPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string chunk = ") HP-PCL XL;2;1\n";
    chunk.resize(size_t{1} << 20, '\x55');
    // An invalid handle skips the loop and is reported after it.
    for (size_t done = 0; file != INVALID_HANDLE_VALUE && done < kJobBytes; done += chunk.size()) {
        DWORD written = 0;
        if (!WriteFile(file, chunk.data(), static_cast<DWORD>(chunk.size()), &written, nullptr) ||
            written != chunk.size())
            Die("cannot write the job");
    }
    if (file == INVALID_HANDLE_VALUE)
        Die("cannot make the job");
    (void)CloseHandle(file);
}

// The job file is written once before the loop; each pass then creates a marking handle, has both
// outputs made and sent to the printer, and releases the handle.
void BM_MarkedJobWithTwoOutputs(benchmark::State& state)
{
    (void)QvBench::OpenedSamplePrinter();
    QvTest::CMarkingLibrary library;
    if (!library.Loaded())
        Die("the marking stand-in does not load");
    // Takes the job path from the second argument and the output path from the third, both as ANSI
    // text, and answers 1 for a copy made and 0 for a failure. FALSE lets the copy replace the
    // output of an earlier pass.
    library.actions["QVTMB_AddGM"] = [](const intptr_t* args) -> intptr_t {
        const std::u16string job = AnsiToWide(reinterpret_cast<const char*>(args[1]));
        const std::u16string output = AnsiToWide(reinterpret_cast<const char*>(args[2]));
        return CopyFileW(job.c_str(), output.c_str(), FALSE) ? 1 : 0;
    };
    WriteJob();
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state) {
        // Drops the calls recorded in the previous pass, so the record does not grow with the
        // iterations.
        library.calls.clear();
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\marking-own.prn",
            [](RmPdev* p) {
                // The flags for a started document and an open job are set by hand, because no
                // page is rendered here before the hand-off.
                p->pageFlags = kPageDocumentStarted | kPageJobOpen;
                // The second output's RAW job goes to the same printer handle as the driver's own
                // job.
                p->jobOptions.rawJobPrinter = p->outputSink->printer;
                GmbHandleHolder holder{GmbCreateHandle("P", "M", "PCLXL", 1), 2};
                // A null handle is caught before anything is sent, and a result of 0 counts as
                // success. The handle is released only afterwards, since the holder passed to the
                // call refers to it.
                const bool sent = holder.library != nullptr &&
                                  SendGuardmarkOutputs(&holder, 2, kJobPath, p) == 0;
                (void)GmbReleaseHandle(holder.library);
                return sent;
            },
            bytes, calls);
    }
    ForgetMarkingLibrary();
    // Counts the job file once per pass although two outputs are made from it, so the rate
    // compares directly with the plain copy. The printer_MB counter shows the bytes of the printer
    // side.
    state.SetBytesProcessed(static_cast<int64_t>(kJobBytes) * state.iterations());
    state.counters["printer_MB"] = static_cast<double>(bytes) / 1048576.0;
}
// The count is fixed at three; otherwise the library would choose it from the running time.
BENCHMARK(BM_MarkedJobWithTwoOutputs)->Unit(benchmark::kMillisecond)->Iterations(3);

// The baseline writes the job file itself, so it can run alone under a filter. From the second
// pass on, the copy overwrites the one before.
void BM_PlainCopyOfTheJobFile(benchmark::State& state)
{
    WriteJob();
    for (auto _ : state) {
        if (!CopyFileW(kJobPath, kCopyPath, FALSE))
            state.SkipWithError("the copy failed");
    }
    (void)DeleteFileW(kCopyPath);
    state.SetBytesProcessed(static_cast<int64_t>(kJobBytes) * state.iterations());
}
BENCHMARK(BM_PlainCopyOfTheJobFile)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
