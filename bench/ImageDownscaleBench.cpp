// A 4000 x 3000 photograph drawn 8 x 6 inches on a 600 dpi page, reduced to 300 dpi: the
// downscaler alone and the whole image written through a printer job (time and bytes sent),
// against the graphics engine stretching the same pixels with pixman and with its area mean, and
// against writing the photograph unreduced.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/image/ImageDownscaler.h"
#include "render/image/ImageWriter.h"
#include "render/xl/XlJobResources.h"
#include "platform/WinGdi.h"

#include "bench/support/BenchPrinter.h"
#include "bench/support/SinkBenchJob.h"

namespace {

using namespace Qvpf;

// Both sizes are 4:3, so the picture is not distorted. Eight by six inches at 300 dpi come to
// 2,400 by 1,800 pixels, fewer than the source has.
constexpr uint32_t kSourceWidth = 4000, kSourceHeight = 3000;
constexpr uint32_t kTargetWidth = 4800, kTargetHeight = 3600; // 8 x 6 inches at 600 dpi
constexpr uint32_t kDpi = 600, kReducedDpi = 300;

// Blue-green-red rows, 4-byte aligned: smooth colour with sensor noise.
const std::vector<uint8_t>& Photo()
{
    static std::vector<uint8_t> bits;
    if (!bits.empty())
        return bits;
    // 36,000,000 bytes. A row is 12,000 bytes, already a multiple of four, so pixels can be
    // addressed without padding.
    bits.resize(size_t{kSourceWidth} * 3 * kSourceHeight);
    uint32_t noise = 55;
    for (uint32_t y = 0; y < kSourceHeight; ++y)
        for (uint32_t x = 0; x < kSourceWidth; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                noise = noise * 1103515245u + 12345u;
                const int n = static_cast<int>((noise >> 16) % 9) - 4;
                // The channels climb at different rates: at x = 400, y = 0 they are 38, 58 and 78.
                // The value lies between 18 and 237 and the noise between -4 and 4, so the sum
                // stays within 14 to 241 and needs no clamp.
                const int v = static_cast<int>((x * (c + 1) / 20 + y / (12 + c * 4)) % 220) + 18;
                bits[(size_t{y} * kSourceWidth + x) * 3 + c] = static_cast<uint8_t>(v + n);
            }
    return bits;
}

// The one source of the reduced size, so that the downscaler, the printer job and the engine
// stretch are compared at equal dimensions.
SIZEL Reduced()
{
    return ComputeDownscaledSize(kSourceWidth, kSourceHeight, kTargetWidth, kTargetHeight, kDpi,
                                 kDpi, kReducedDpi);
}

// Describes the shared pixels without owning them; they live in the static vector of Photo, which
// outlasts the surface.
SURFOBJ PhotoSurface()
{
    SURFOBJ s{};
    // SURFOBJ has writable pointers, hence the cast. Writing through them would change the
    // photograph for the benchmarks that follow.
    auto* bits = const_cast<uint8_t*>(Photo().data());
    s.sizlBitmap = {static_cast<LONG>(kSourceWidth), static_cast<LONG>(kSourceHeight)};
    s.iBitmapFormat = BMF_24BPP;
    s.iType = STYPE_BITMAP;
    // A positive stride with pvScan0 at the start of the bits means the first row in memory is the
    // top one.
    s.lDelta = static_cast<LONG>(kSourceWidth * 3);
    s.pvScan0 = s.pvBits = bits;
    s.cjBits = static_cast<ULONG>(Photo().size());
    return s;
}

void BM_DownscalerRows(benchmark::State& state)
{
    const SIZEL reduced = Reduced();
    const std::vector<uint8_t>& photo = Photo();
    uint64_t out = 0;
    for (auto _ : state) {
        // Set up and freed in each pass, so these costs count along with the rows.
        ImageDownscaler scaler;
        if (InitDownscaler(&scaler, kSourceWidth, kSourceHeight, reduced.cx, reduced.cy) != 0)
            QvBench::Die("the downscaler refuses the sizes");
        out = 0;
        for (uint32_t y = 0; y < kSourceHeight; ++y) {
            const uint8_t* row = nullptr;
            // The returned byte counts are summed and the row itself is not read, so the time
            // holds the scaling without any writing.
            out += DownscaleRow(&scaler, photo.data() + size_t{y} * kSourceWidth * 3, &row);
        }
        benchmark::DoNotOptimize(out);
        FreeDownscaler(&scaler);
    }
    state.counters["width"] = reduced.cx;
    state.counters["height"] = reduced.cy;
    state.counters["bytes_out"] = static_cast<double>(out);
}
BENCHMARK(BM_DownscalerRows)->Unit(benchmark::kMillisecond);

// The photograph written as a raw PCL XL image through a printer job, reduced or not.
void WritePhoto(benchmark::State& state, bool reduce)
{
    const SIZEL reduced = Reduced();
    SURFOBJ surface = PhotoSurface();
    uint64_t bytes = 0;
    size_t calls = 0;
    for (auto _ : state)
        QvBench::RunSinkJob(
            state, u"C:\\Jobs\\downscale-bench.prn",
            [&](RmPdev* p) {
                ImageSpoolFile* file = nullptr;
                ImageBandList* bands = nullptr;
                if (CreateImageSpoolFile(&file, p, &bands, 0, nullptr) != 0)
                    return false;
                // The device takes ownership straight after creation, so a failed InitDownscaler
                // can return without releasing them here.
                p->imageSpool.reset(file);
                p->imageBands.reset(bands);
                ImageDownscaler scaler;
                if (reduce &&
                    InitDownscaler(&scaler, kSourceWidth, kSourceHeight, reduced.cx, reduced.cy) !=
                        0)
                    return false;
                // Right and bottom are exclusive: 100 to 4,900 by 100 to 3,700 gives the 4,800 by
                // 3,600 target. It is the same with and without reduction, as the printed size
                // does not change.
                const RECTL target{100, 100, 100 + static_cast<LONG>(kTargetWidth),
                                   100 + static_cast<LONG>(kTargetHeight)};
                // A null scaler selects the unreduced image.
                const BOOL ok = WriteBltImage(
                    p, &surface, SIZEL{static_cast<LONG>(kSourceWidth), kSourceHeight},
                    POINTL{0, 0}, target, nullptr, nullptr, nullptr, reduce ? &scaler : nullptr,
                    TRUE);
                FreeDownscaler(&scaler);
                // Both are released within the job, the bands before the spool file.
                p->imageBands.reset();
                p->imageSpool.reset();
                return ok != FALSE;
            },
            bytes, calls);
    state.counters["bytes_sent"] = static_cast<double>(bytes);
    state.counters["WritePrinter"] = static_cast<double>(calls);
}

void BM_WriteReducedPhoto(benchmark::State& state)
{
    WritePhoto(state, true);
}
BENCHMARK(BM_WriteReducedPhoto)->Unit(benchmark::kMillisecond);

void BM_WriteUnreducedPhoto(benchmark::State& state)
{
    WritePhoto(state, false);
}
BENCHMARK(BM_WriteUnreducedPhoto)->Unit(benchmark::kMillisecond);

// The graphics engine's own stretch of the same pixels into a memory bitmap of the reduced size:
// pixman's scaling (COLORONCOLOR) or the emulation's area mean (HALFTONE); what it would send
// is its result's bytes.
void EngineScale(benchmark::State& state, int mode)
{
    const SIZEL reduced = Reduced();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(kSourceWidth);
    // A negative height marks the rows as top-down, matching the order in Photo. The target uses
    // the same sign, so the stretch does not flip the picture.
    info.bmiHeader.biHeight = -static_cast<LONG>(kSourceHeight);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Copies the format, so the engine scales 24-bit pixels to 24-bit pixels and only the
    // dimensions differ.
    BITMAPINFO target = info;
    target.bmiHeader.biWidth = reduced.cx;
    target.bmiHeader.biHeight = -reduced.cy;
    HDC dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc == nullptr || bitmap == nullptr)
        QvBench::Die("no memory bitmap");
    // The previous bitmap is kept to be selected back below, because GDI does not delete a bitmap
    // that is still selected into a device context.
    HGDIOBJ old = SelectObject(dc, bitmap);
    (void)SetStretchBltMode(dc, mode);
    for (auto _ : state) {
        if (StretchDIBits(dc, 0, 0, reduced.cx, reduced.cy, 0, 0, kSourceWidth, kSourceHeight,
                          Photo().data(), &info, DIB_RGB_COLORS, SRCCOPY) == 0)
            state.SkipWithError("the stretch failed");
        // The bits belong to the bitmap and are valid until it is deleted, after the loop.
        benchmark::DoNotOptimize(bits);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    state.counters["width"] = reduced.cx;
    state.counters["height"] = reduced.cy;
    // Counts pixel bytes without row padding: 2,400 by 1,800 would give 12,960,000.
    state.counters["bytes_out"] = static_cast<double>(reduced.cx) * 3 * reduced.cy;
}

void BM_PixmanStretch(benchmark::State& state)
{
    EngineScale(state, COLORONCOLOR);
}
BENCHMARK(BM_PixmanStretch)->Unit(benchmark::kMillisecond);

void BM_EngineAreaMean(benchmark::State& state)
{
    EngineScale(state, HALFTONE);
}
BENCHMARK(BM_EngineAreaMean)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
