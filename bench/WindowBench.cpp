// 100,000 messages through SendMessageW to a window subclassed twice, beside the same 100,000
// calls made to the window's own procedure directly.
#include <benchmark/benchmark.h>

#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"

namespace {

constexpr int kMessages = 100000;

WNDPROC g_below1 = nullptr;
WNDPROC g_below2 = nullptr;

LRESULT CALLBACK Counter(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_USER)
        return static_cast<LRESULT>(wp + 1);
    return DefWindowProcW(w, m, wp, lp);
}

LRESULT CALLBACK Sub1(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return CallWindowProcW(g_below1, w, m, wp, lp);
}

LRESULT CALLBACK Sub2(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return CallWindowProcW(g_below2, w, m, wp, lp);
}

HWND MakeWindow()
{
    (void)QvEmu::UseFreshMachine();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Counter;
    wc.lpszClassName = u"BenchCounter";
    (void)RegisterClassExW(&wc);
    return CreateWindowExW(0, u"BenchCounter", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           nullptr, nullptr);
}

void SendThroughTwoSubclasses(benchmark::State& state)
{
    const HWND w = MakeWindow();
    g_below1 = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub1)));
    g_below2 = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub2)));
    for (auto _ : state) {
        LRESULT sum = 0;
        for (int i = 0; i < kMessages; ++i)
            sum += SendMessageW(w, WM_USER, static_cast<WPARAM>(i), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(SendThroughTwoSubclasses)->Unit(benchmark::kMillisecond);

void CallTheProcedureDirectly(benchmark::State& state)
{
    const HWND w = MakeWindow();
    WNDPROC proc = Counter;
    benchmark::DoNotOptimize(proc);
    for (auto _ : state) {
        LRESULT sum = 0;
        for (int i = 0; i < kMessages; ++i)
            sum += proc(w, WM_USER, static_cast<WPARAM>(i), 0);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(CallTheProcedureDirectly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
