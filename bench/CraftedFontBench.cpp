// Hostile fonts against the download: a nest of composite glyphs (glyphs 0 to 7 each F references
// to the next) checked and glyph 0 downloaded, by F, the font file growing linearly with F; and a
// second run of N glyphs against a downloaded font already holding 65,000, by N. Counters: the
// font file's bytes and the job's bytes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/text/FontDownload.h"
#include "render/xl/TextRunAttributes.h"
#include "render/xl/TrueTypeTables.h"
#include "tests/render/text/CraftedFont.h"

#include "bench/support/SinkBenchJob.h"

namespace {

using namespace Qvpf;
using QvBench::Die;

struct CNest
{
    std::vector<uint8_t> file;
    TrueTypeTableSet set;
};

CNest Nest(benchmark::State& state)
{
    CNest nest{QvTest::NestedCompositeFont(static_cast<uint16_t>(state.range(0))), {}};
    if (ReadTrueTypeFile(nest.file, u"", &nest.set) != 0)
        Die("the crafted font cannot be read");
    state.counters["font_bytes"] = static_cast<double>(nest.file.size());
    return nest;
}

void BM_NestedCompositeCheck(benchmark::State& state)
{
    const CNest nest = Nest(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(IsUsableGlyph(nest.set, 0));
}
BENCHMARK(BM_NestedCompositeCheck)
    ->ArgName("F")
    ->RangeMultiplier(2)
    ->Range(1, 256)
    ->Unit(benchmark::kMicrosecond);

void BM_NestedCompositeDownload(benchmark::State& state)
{
    const CNest nest = Nest(state);
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\crafted-font-bench.prn",
            [&](RmPdev* p) { return WriteXlTrueTypeChar(p, 0, 0, {}, nest.set) == 0; }, bytes,
            calls);
    state.counters["job_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_NestedCompositeDownload)
    ->ArgName("F")
    ->RangeMultiplier(2)
    ->Range(1, 256)
    ->Unit(benchmark::kMicrosecond);

// The run's glyphs are the last N the font took, the ones a linear search meets last.
void BM_SecondRunAgainstAFullFont(benchmark::State& state)
{
    constexpr uint32_t kHeld = 65000;
    static RmPdev pdev;
    bool existed = false;
    if (AddDownloadedFont(&pdev, kRunTrueType, true, kHeld, "Full", &existed) != 0)
        Die("cannot add the font");
    XlFontEntry* font = pdev.downloadedFonts;
    uint16_t code = 0;
    bool found = false;
    for (uint32_t g = 0; g < kHeld; ++g)
        if (MapGlyphToCharCode(static_cast<uint16_t>(g), &code, &found, font) != 0)
            Die("cannot fill the font");
    const auto glyphs = static_cast<uint32_t>(state.range(0));
    for (auto _ : state)
        for (uint32_t g = kHeld - glyphs; g < kHeld; ++g) {
            (void)MapGlyphToCharCode(static_cast<uint16_t>(g), &code, &found, font);
            benchmark::DoNotOptimize(code);
        }
    DiscardDownloadedFonts(&pdev);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * glyphs);
}
BENCHMARK(BM_SecondRunAgainstAFullFont)
    ->ArgName("N")
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(65000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
