// A 100 MB job through the intermediate spool into a spooler job: spooled and replayed as a
// booklet, and as three driver copies, against the same pages written directly. Counters: MB/s
// of printer output and WritePrinter calls a megabyte.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/job/RmSpool.h"
#include "render/job/RmSpoolReplay.h"
#include "render/job/RmSpoolSheets.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"
#include "bench/support/SampleBenchPrinter.h"
#include "bench/support/SinkBenchJob.h"

namespace {

using namespace Qvpf;
using QvBench::Die;

constexpr int kPages = 64;
constexpr uint32_t kBlock = 64 * 1024;
constexpr int kBlocksPerPage = 25; // 64 pages of 1.6 MB: 100 MB

// Filled once and reused for every write, so preparing content takes no part in the cost being
// compared.
const std::vector<uint8_t>& Block()
{
    static const std::vector<uint8_t> block(kBlock, 0x5A);
    return block;
}

// One page: its start, a CTM and its content, and its end.
bool WritePage(RmPdev* p)
{
    const float size[2] = {};
    if (BeginXlPage(p, 1, -1, 2, size) != 0 || RecordLogicalPageCtm(p, RmMatrix{}) != 0)
        return false;
    // 25 blocks of 65,536 bytes make 1,638,400 bytes a page, and 64 pages make 104,857,600. A
    // short write fails the page.
    for (int b = 0; b < kBlocksPerPage; ++b)
        if (WriteSinkBlock(p->outputSink.get(), kBlock, Block().data()) != kBlock)
            return false;
    return WriteXlEndPage(p) == 0 && WriteSpoolMarker(p) == 0;
}

enum class EHow
{
    Direct,
    Booklet,
    Copies
};

// Direct writes the pages straight to the sink. The other two modes open the spool, store each
// page between its begin and end calls, replay everything once the last page is in, and close the
// spool.
bool Job(RmPdev* p, EHow how)
{
    // The page writers are called without a document start of their own, so the flags describing
    // an open job are set by hand.
    p->pageFlags = kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen;
    if (how == EHow::Direct) {
        for (int n = 0; n < kPages; ++n)
            if (!WritePage(p))
                return false;
        return true;
    }
    RmJobOptions& o = p->jobOptions;
    // Reset first, so that only the options set below differ from the defaults. The copy count of
    // 3 is set in both spooled modes, but driverCopies is on only for Copies.
    o = RmJobOptions{};
    o.booklet = how == EHow::Booklet ? 1 : 0;
    o.driverCopies = how == EHow::Copies ? 1 : 0;
    o.copies = 3;
    o.driverCollate = 1;
    o.colorMode = 1;
    o.bookletBackOrder = 1;
    p->layout.bindingSide = 1;
    // The kind recorded with each page has to match the replay function chosen after the loop.
    const uint32_t kind = how == EHow::Booklet ? kSpoolKindBooklet : kSpoolKindCopies;
    if (StartIntermediateSpool(p, 0, 80) != 0)
        return false;
    for (int n = 0; n < kPages; ++n)
        if (BeginSpooledPage(p, static_cast<uint16_t>(n), 0, kind, 0, 0, 0) != 0 ||
            StoreSpoolSheetGeometry(p, p->layout, 0, static_cast<uint16_t>(n)) != 0 ||
            !WritePage(p) || EndSpooledPage(p) != 0)
            return false;
    // The replay result is held back so that the spool is closed even when the replay fails; the
    // job succeeds only if both return 0.
    const int replayed = how == EHow::Booklet ? FlushBookletSheets(p) : ReplaySpooledCopies(p);
    return CloseIntermediateSpool(p) == 0 && replayed == 0;
}

void Run(benchmark::State& state, EHow how)
{
    (void)QvBench::OpenedSamplePrinter(); // the machine is set up outside the timing
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\spool-bench.prn",
            [how](RmPdev* p) {
                p->pageState.pdev = p;
                p->layout.resolutionX = p->layout.resolutionY = 600;
                return Job(p, how);
            },
            bytes, calls);
    // bytes is taken as one job's output, so it is multiplied by the iterations: three runs count
    // three times that figure. The two counters below stay per job.
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.counters["printer_MB"] = static_cast<double>(bytes) / 1048576.0;
    // A job that produced no output reports 0 rather than dividing by zero.
    state.counters["WritePrinter/MB"] =
        bytes > 0 ? static_cast<double>(calls) / (static_cast<double>(bytes) / 1048576.0) : 0;
}

void BM_JobWrittenDirectly(benchmark::State& state)
{
    Run(state, EHow::Direct);
}
BENCHMARK(BM_JobWrittenDirectly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JobReplayedAsBooklet(benchmark::State& state)
{
    Run(state, EHow::Booklet);
}
BENCHMARK(BM_JobReplayedAsBooklet)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_JobReplayedAsThreeCopies(benchmark::State& state)
{
    Run(state, EHow::Copies);
}
BENCHMARK(BM_JobReplayedAsThreeCopies)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
