// PCL XL output through the sink into a spooler job: 10,000 one-colour rectangles with the state
// cache, against the same with the cache reset before each object (every state operator sent
// again); and a 100,000-point polyline packed into its smallest point forms, against plain
// absolute sint16 points, once in short steps only and once with a long jump in a hundred steps
// (a run takes the type every step of it fits). Counters: bytes, WritePrinter calls and calls a
// megabyte, bytes per point.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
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

constexpr int kRectangles = 10000;
constexpr uint32_t kPolylinePoints = 100000;

bool Rectangles(RmPdev* p, bool resetEach)
{
    for (int i = 0; i < kRectangles; ++i) {
        if (resetEach)
            (void)ResetXlStateCache(p);
        const int32_t x = (i % 100) * 48, y = (i / 100) * 70;
        if (WriteXlSetColorSpace(p, kXlRgb) != 0 || WriteXlSetRop(p, 0xF0) != 0 ||
            WriteXlNullPen(p) != 0 || WriteXlBrushRgb(p, 200, 30, 30) != 0 ||
            WriteXlRectangle(p, x, y, x + 40, y + 60) != 0)
            return false;
    }
    return true;
}

void Report(benchmark::State& state, uint64_t bytes, size_t calls, double per)
{
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["WritePrinter_calls"] = static_cast<double>(calls);
    state.counters["WritePrinter/MB"] =
        bytes > 0 ? static_cast<double>(calls) / (static_cast<double>(bytes) / 1048576.0) : 0;
    if (per > 0)
        state.counters["bytes_per_point"] = static_cast<double>(bytes) / per;
}

void BM_RectanglesWithStateCache(benchmark::State& state)
{
    (void)QvBench::OpenedSamplePrinter(); // the machine is set up outside the timing
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\xl-bench.prn", [](RmPdev* p) { return Rectangles(p, false); }, bytes,
            calls);
    Report(state, bytes, calls, 0);
}
BENCHMARK(BM_RectanglesWithStateCache)->Unit(benchmark::kMillisecond);

void BM_RectanglesCacheResetEachObject(benchmark::State& state)
{
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\xl-bench.prn", [](RmPdev* p) { return Rectangles(p, true); }, bytes,
            calls);
    Report(state, bytes, calls, 0);
}
BENCHMARK(BM_RectanglesCacheResetEachObject)->Unit(benchmark::kMillisecond);

// A pen's path across a page in steps below 100 pixels; with `jumps`, one step in a hundred is
// up to 2000 pixels long.
std::vector<XlPoint> MakePolyline(bool jumps)
{
    {
        std::vector<XlPoint> out;
        uint32_t seed = 12345;
        int32_t x = 2000, y = 3000;
        for (uint32_t i = 0; i < kPolylinePoints; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int32_t step = jumps && (seed >> 16) % 100 == 0 ? 2000 : 60;
            x = std::clamp<int32_t>(x + static_cast<int32_t>((seed >> 8) % (2 * step)) - step, 0,
                                    4900);
            y = std::clamp<int32_t>(y + static_cast<int32_t>((seed >> 20) % (2 * step)) - step, 0,
                                    7000);
            out.push_back({x, y});
        }
        return out;
    }
}

const std::vector<XlPoint>& Polyline(bool jumps)
{
    static const std::vector<XlPoint> smooth = MakePolyline(false);
    static const std::vector<XlPoint> jumping = MakePolyline(true);
    return jumps ? jumping : smooth;
}

void BM_PolylinePacked(benchmark::State& state)
{
    const std::vector<XlPoint>& points = Polyline(state.range(0) != 0);
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\xl-bench.prn",
            [&](RmPdev* p) {
                XlPoint current{2000, 3000};
                return WriteXlByte(p, XlOp::NewPath) == 0 &&
                       WriteXlSetCursor(p, current.x, current.y) == 0 &&
                       WriteXlLinePoints(p, kPolylinePoints, points.data(), &current) == 0;
            },
            bytes, calls);
    Report(state, bytes, calls, kPolylinePoints);
}
BENCHMARK(BM_PolylinePacked)->ArgName("jumps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same points as absolute sint16 pairs in runs of at most 65,535.
void BM_PolylinePlainSInt16(benchmark::State& state)
{
    const std::vector<XlPoint>& points = Polyline(state.range(0) != 0);
    uint64_t bytes = 0;
    size_t calls = 0;
    std::vector<uint8_t> packed;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\xl-bench.prn",
            [&](RmPdev* p) {
                if (WriteXlByte(p, XlOp::NewPath) != 0 || WriteXlSetCursor(p, 2000, 3000) != 0)
                    return false;
                for (size_t done = 0; done < points.size();) {
                    const size_t n = std::min<size_t>(points.size() - done, 65535);
                    packed.clear();
                    for (size_t i = done; i < done + n; ++i) {
                        for (int32_t v : {points[i].x, points[i].y}) {
                            packed.push_back(static_cast<uint8_t>(v));
                            packed.push_back(static_cast<uint8_t>(v >> 8));
                        }
                    }
                    if (WriteXlUInt16Attr(p, static_cast<uint16_t>(n), XlAttr::NumberOfPoints) !=
                            0 ||
                        WriteXlUByteAttr(p, kXlPointSInt16, XlAttr::PointType) != 0 ||
                        WriteXlByte(p, XlOp::LinePath) != 0 ||
                        WriteXlEmbeddedData(p, static_cast<uint32_t>(packed.size()),
                                            packed.data()) != 0)
                        return false;
                    done += n;
                }
                return true;
            },
            bytes, calls);
    Report(state, bytes, calls, kPolylinePoints);
}
BENCHMARK(BM_PolylinePlainSInt16)->ArgName("jumps")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
