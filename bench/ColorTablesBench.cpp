// The colour tables on a 600 dpi band (4960 x 256 pixels of 24 bits): the temperature matrix,
// a display profile's matrix, a scanner profile's 17-point grid, a fixed correction grid and a
// tone matrix, against a plain copy and LittleCMS with the same profiles; and the time to build
// the grid from a profile. Counters: Mpixel/s.
#include <benchmark/benchmark.h>

#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/color/ColorTables.h"
#include "tests/render/color/IccFixtures.h"

namespace {

using namespace Qvpf;

// The braces make the product a size_t: 4960 x 256 is 1,269,760 pixels, so each buffer of three
// bytes a pixel holds 3,809,280 bytes.
constexpr size_t kPixels = size_t{4960} * 256;

// The band is built on the first call and then shared, so all the table benchmarks read identical
// input.
const std::vector<uint8_t>& Band()
{
    static const std::vector<uint8_t> band = [] {
        std::vector<uint8_t> bits(kPixels * 3);
        // The index counts bytes, not pixels. The step of 7 shares no factor with 256, so a run of
        // 256 bytes takes every value once, and i / 4960 shifts the pattern by one every 4960
        // bytes. Pixel 0 is (0, 7, 14), pixel 1 is (21, 28, 35), and byte 4960 is (34720 + 1) %
        // 256 = 161.
        for (size_t i = 0; i < bits.size(); ++i)
            bits[i] = static_cast<uint8_t>((i * 7 + i / 4960) % 256);
        return bits;
    }();
    return band;
}

// Call it after the timing loop, when iterations() holds the full count. kIsRate divides the total
// by the elapsed time: 100 iterations in one second give about 127 Mpixel/s.
void Count(benchmark::State& state)
{
    state.counters["Mpixel/s"] = benchmark::Counter(
        static_cast<double>(kPixels) * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The first call builds both profiles, whichever is asked for. They are static, so the references
// and the data pointers taken from them stay valid through every benchmark.
const std::string& Profile(bool grid)
{
    static const std::string display = QvTest::DisplayProfile();
    static const std::string scanner = QvTest::ScannerProfile(true, true, 17);
    return grid ? scanner : display;
}

// The baseline: it moves as many bytes as the table benchmarks read and write, with no arithmetic
// on them.
void BM_PlainCopy(benchmark::State& state)
{
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        std::memcpy(out.data(), Band().data(), out.size());
        // Makes the output observable, so that the compiler cannot drop the writes as unused.
        benchmark::DoNotOptimize(out.data());
    }
    Count(state);
}
BENCHMARK(BM_PlainCopy);

// The table is built once before the loop, so only its application to the pixels is timed.
void BM_TemperatureTable(benchmark::State& state)
{
    ColorTable table;
    (void)BuildTemperatureTable(&table, 5000, 22);
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        ApplyColorTable(&table, Band().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    Count(state);
}
BENCHMARK(BM_TemperatureTable);

// Argument 0 takes the display profile and 1 the scanner profile. Parsing stays outside the loop
// here; BM_GridBuild times it for the scanner profile.
void BM_ProfileTable(benchmark::State& state)
{
    const std::string& bytes = Profile(state.range(0) != 0);
    ColorTable table;
    (void)ParseIccProfile(&table, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        ApplyColorTable(&table, Band().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    // The same labels as in BM_LittleCms, so that the two results for one profile can be paired.
    state.SetLabel(state.range(0) != 0 ? "17-point grid" : "matrix");
    Count(state);
}
BENCHMARK(BM_ProfileTable)->Arg(0)->Arg(1);

// The peer of BM_ProfileTable: the same profile bytes and the same band, with opening the profiles
// and creating the transform left out of the timing.
void BM_LittleCms(benchmark::State& state)
{
    const std::string& bytes = Profile(state.range(0) != 0);
    cmsHPROFILE profile = cmsOpenProfileFromMem(bytes.data(), bytes.size());
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(profile, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        // The last argument is a count of pixels, not bytes; TYPE_BGR_8 tells the library that
        // each takes three.
        cmsDoTransform(transform, Band().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(profile);
    state.SetLabel(state.range(0) != 0 ? "17-point grid" : "matrix");
    Count(state);
}
BENCHMARK(BM_LittleCms)->Arg(0)->Arg(1);

void BM_FixedGrid(benchmark::State& state)
{
    RmPdev pdev;
    // The mode must be set before BuildFixedLut, which reads its settings from the device it is
    // given.
    pdev.specialColorMode = 3;
    FixedLut lut;
    (void)BuildFixedLut(&lut, &pdev);
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        ApplyFixedLut(lut.grid.data(), Band().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    Count(state);
}
BENCHMARK(BM_FixedGrid);

void BM_ToneMatrix(benchmark::State& state)
{
    ToneMatrix tone;
    (void)BuildToneMatrix(&tone, 10, 20, 30);
    std::vector<uint8_t> out(kPixels * 3);
    for (auto _ : state) {
        ApplyToneMatrix(&tone, Band().data(), out.data(), kPixels);
        benchmark::DoNotOptimize(out.data());
    }
    Count(state);
}
BENCHMARK(BM_ToneMatrix);

// Reading a scanner profile whose 17-point lut16 grid is resampled and adapted node by node.
void BM_GridBuild(benchmark::State& state)
{
    // Fetched before the loop, so that generating the fixture is not timed with the parsing.
    const std::string& bytes = Profile(true);
    for (auto _ : state) {
        // A new table for each pass, so no parse starts from an earlier one's result; its
        // construction and destruction are part of the time. No pixel rate is counted, as the unit
        // of work is a whole profile.
        ColorTable table;
        benchmark::DoNotOptimize(
            ParseIccProfile(&table, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    }
}
BENCHMARK(BM_GridBuild)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
