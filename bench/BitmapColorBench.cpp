// The page colour check and the finishing rotation of an A4 page at 600 dpi in 24 bits
// (4960 x 7016 pixels, 104 MB), against a plain read of the same bytes and a plain copy. The
// page is grey all over, so each check reads every pixel; counters: MB/s.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "render/xl/XlBitmapRotation.h"
#include "render/xl/XlColorCheck.h"

namespace {

using namespace Qvpf;

constexpr uint32_t kWidth = 4960;
constexpr uint32_t kHeight = 7016;
constexpr size_t kBytes = size_t{kWidth} * kHeight * 3;

const std::vector<uint8_t>& Page()
{
    // A grey ramp: every pixel grey, and no two rows alike.
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> bits(kBytes);
        for (size_t i = 0; i < kBytes; ++i)
            bits[i] = static_cast<uint8_t>((i / 3) % 251);
        return bits;
    }();
    return page;
}

void Done(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kBytes);
}

void BM_PlainRead(benchmark::State& state)
{
    const std::vector<uint8_t>& page = Page();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (size_t i = 0; i + 8 <= kBytes; i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, page.data() + i, 8);
            sum ^= word;
        }
        benchmark::DoNotOptimize(sum);
    }
    Done(state);
}

void BM_PlainCopy(benchmark::State& state)
{
    const std::vector<uint8_t>& page = Page();
    std::vector<uint8_t> copy(kBytes);
    for (auto _ : state) {
        std::memcpy(copy.data(), page.data(), kBytes);
        benchmark::ClobberMemory();
    }
    Done(state);
}

void BM_ColorCheck(benchmark::State& state)
{
    const std::vector<uint8_t>& page = Page();
    const int mode = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const int code = ScanRgbForColor(page.data(), kBytes, kWidth, kHeight, 24, mode);
        if (code != (mode == kColorScanExact ? kColorAllGrey : kColorAllNearNeutral))
            state.SkipWithError("the grey page was not classed grey");
        benchmark::DoNotOptimize(code);
    }
    Done(state);
}

void BM_Rotate(benchmark::State& state)
{
    const std::vector<uint8_t>& page = Page();
    RotationBuffer buffer;
    for (auto _ : state) {
        const uint8_t* turned = nullptr;
        if (RotateBitmap90(kWidth, kHeight, kWidth * 3, 24, page.data(), kBytes, &turned,
                           &buffer) != 0)
            state.SkipWithError("the page was not turned");
        benchmark::DoNotOptimize(turned);
    }
    FreeRotationBuffer(&buffer);
    Done(state);
}

} // namespace

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorCheck)
    ->Arg(kColorScanExact)
    ->Arg(kColorScanTolerant)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rotate)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
