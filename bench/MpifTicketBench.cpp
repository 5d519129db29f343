// The special-pages ticket of 200 special pages (covers, runs of inserts and page overrides)
// against the parse of the setting alone: the difference is the value maps, loaded at each
// write, and the text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/jobcontrol/CMpifTicket.h"
#include "tests/core/jobcontrol/MpifSettingsMgr.h"
#include "tests/support/SpecialPagesSummaryWriter.h"

namespace {

// Two covers, 99 inserts and 99 page overrides make 1 + 99 + 99 + 1 = 200 entries, the number
// BM_ParseSpecialPagesSummary insists on; both benchmarks read these same bytes.
std::vector<BYTE> TwoHundredPages()
{
    const QvTest::SummaryMedia a4 = {2, 1, 1, 0, 0, 0, 0};
    const QvTest::SummaryMedia custom = {4, 2, 2, 0, 0, 2970, 2100};
    QvTest::CSpecialPagesSummaryWriter writer;
    writer.Cover(true, 1, 1, a4);
    // The media alternate, custom on odd pages and A4 on even ones, so that no two neighbouring
    // inserts share one.
    for (uint16_t page = 1; page < 100; ++page)
        writer.Insert(0, 1, page, page % 2 == 0 ? a4 : custom);
    for (uint16_t page = 1; page < 100; ++page)
        writer.PageOverride(1, page, page, a4);
    writer.Cover(false, 1, 1, a4);
    return writer.Bytes();
}

void BM_BuildMpifTicket(benchmark::State& state)
{
    QvTest::CMpifSettingsMgr settings;
    settings.AddTicketOptions();
    const std::vector<BYTE> summary = TwoHundredPages();
    for (auto _ : state) {
        // Holder and ticket are new in each pass, so the text grows from an empty string every
        // time and its allocations are part of the measured cost.
        Qvpf::MpifTicketHolder holder{&settings, nullptr};
        std::string ticket;
        if (!Qvpf::BuildMpifTicket(holder, ticket, summary))
            state.SkipWithError("no ticket");
        benchmark::DoNotOptimize(ticket.data());
    }
    // The rate counts the bytes of the summary, not of the ticket, so it compares directly with
    // the rate of the parse benchmark.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * summary.size()));
}
BENCHMARK(BM_BuildMpifTicket);

void BM_ParseSpecialPagesSummary(benchmark::State& state)
{
    const std::vector<BYTE> summary = TwoHundredPages();
    std::vector<Qvpf::SpecialPageEntry> entries;
    for (auto _ : state) {
        if (Qvpf::ParseSpecialPagesSummary(entries, summary) != 200)
            state.SkipWithError("not 200 pages");
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * summary.size()));
}
BENCHMARK(BM_ParseSpecialPagesSummary);

} // namespace

BENCHMARK_MAIN();
