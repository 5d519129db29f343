// A DrvBitBlt through the plug-in's hook, the trace log off, beside the render module's blit
// entry called directly: what the hook's trace switch, argument checks and guard cost a blit.
// The device's page is open, so both reach the same drawing work.
#include <benchmark/benchmark.h>

#include "render/base/RmTraceLog.h"
#include "render/shell/DdiHooks.h"
#include "render/shell/RmDrawing.h"
#include "tests/render/shell/HookDevice.h"

namespace {

struct CBlitDevice : QvTest::CHookDevice
{
    CBlitDevice()
    {
        Qvpf::ResetTraceState();
        pdev.pageFlags = Qvpf::kPageDocumentStarted | Qvpf::kPageJobOpen | Qvpf::kPagePhysicalOpen |
                         Qvpf::kPageLogicalOpen;
    }
};

PFN_DrvBitBlt BitBltHook()
{
    for (const DRVFN& fn : Qvpf::HookTable(false))
        if (fn.iFunc == INDEX_DrvBitBlt)
            return FromPfn<PFN_DrvBitBlt>(fn.pfn);
    return nullptr;
}

void BM_HookedBitBlt(benchmark::State& state)
{
    CBlitDevice device;
    const PFN_DrvBitBlt hook = BitBltHook();
    RECTL rect{100, 100, 200, 200};
    for (auto _ : state) {
        const BOOL drawn = hook(&device.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr,
                                nullptr, nullptr, nullptr, 0xF0F0);
        benchmark::DoNotOptimize(drawn);
    }
    if (hook(&device.surface, nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr, nullptr,
             nullptr, 0xF0F0) != TRUE)
        state.SkipWithError("the hook did not draw");
}
BENCHMARK(BM_HookedBitBlt);

void BM_RenderEntryBitBlt(benchmark::State& state)
{
    CBlitDevice device;
    RECTL rect{100, 100, 200, 200};
    for (auto _ : state) {
        RECTL source = rect;
        const BOOL drawn = Qvpf::RmBitBlt(&device.surface, nullptr, nullptr, nullptr, nullptr,
                                          &rect, &source, nullptr, nullptr, nullptr, nullptr,
                                          0xF0F0, Qvpf::EBltKind::BitBlt, nullptr, 0);
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_RenderEntryBitBlt);

} // namespace

BENCHMARK_MAIN();
