// 100,000 messages through SendMessageW to a window subclassed twice, beside the same 100,000
// calls made to the window's own procedure directly; a 60-item dialog made from its template,
// beside the same windows made by CreateWindowExW.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuMachine.h"

namespace {

constexpr int kMessages = 100000;

// The procedures each subclass passes on to: Counter below Sub1, and Sub1 below Sub2.
WNDPROC g_below1 = nullptr;
WNDPROC g_below2 = nullptr;

// The answer to WM_USER depends on wp, so no call in the timed loops can be replaced by a
// constant. The rest must reach DefWindowProcW, because a 0 for WM_NCCREATE would make window
// creation fail.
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

// The outermost procedure: a sent message passes Sub2, then Sub1, then Counter.
LRESULT CALLBACK Sub2(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return CallWindowProcW(g_below2, w, m, wp, lp);
}

// The benchmark library may enter a benchmark function several times, so each call starts from a
// fresh machine and registers the class again before making the window.
HWND MakeWindow()
{
    (void)QvEmu::UseFreshMachine();
    WNDCLASSEXW wc{};
    // RegisterClassExW checks this size, so it must be set.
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
    // SetWindowLongPtrW returns the procedure it replaces. The window is new, so that is Counter
    // here and Sub1 in the next call; swapping the two calls would cross the chain.
    g_below1 = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub1)));
    g_below2 = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Sub2)));
    for (auto _ : state) {
        // The answers 1 to 100,000 add up to 5,000,050,000, which needs a 64-bit LRESULT.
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
    // Hides the pointer's value from the compiler, so the calls stay indirect and are not inlined.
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

constexpr int kItems = 60;

// TRUE for WM_INITDIALOG lets the dialog set its default focus; FALSE leaves other messages to the
// default handling.
INT_PTR CALLBACK Initialised(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

// The items' class, global so that the dialog module's windows find it.
void RegisterItems()
{
    (void)QvEmu::UseFreshMachine();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = Counter;
    wc.lpszClassName = u"BenchItem";
    (void)RegisterClassExW(&wc);
}

// A module whose dialog 1 holds 60 items in rows of six.
HMODULE SixtyItemModule()
{
    std::string source = "dialog 1\nfont 8 \"MS Shell Dlg\"\nrect 0 0 400 300\n"
                         "style WS_POPUP WS_CAPTION\n";
    // Six columns 60 units apart and rows 20 apart: item 13 gets ID 113 in column 1, row 2, at 60,
    // 40. Item 59 ends at 355, 194, inside the 400 by 300 dialog.
    for (int i = 0; i < kItems; ++i)
        source += "item " + std::to_string(100 + i) + " BenchItem \"Item\" " +
                  std::to_string(i % 6 * 60) + " " + std::to_string(i / 6 * 20) +
                  " 55 14 WS_TABSTOP\n";
    source += "end\n";
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    if (!QvEmu::CompileResourceSource(source, "/nonexistent", builder, error) ||
        !builder.Save(u"C:\\Bench\\dialog.dll"))
        return nullptr;
    // Only the resources are needed, so the module is loaded without running its entry point or
    // loading its imports.
    return LoadLibraryExW(u"C:\\Bench\\dialog.dll", nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

void DialogFromItsTemplate(benchmark::State& state)
{
    // Comes before the module is made, because it changes to a fresh machine; the class and the
    // module file then belong to the same one.
    RegisterItems();
    const HMODULE module = SixtyItemModule();
    if (module == nullptr) {
        state.SkipWithError("the dialog module was not made");
        return;
    }
    for (auto _ : state) {
        const HWND dialog =
            CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, Initialised, 0);
        // Destroying the dialog takes its items with it, so each pass starts without them and its
        // time covers both making and destroying.
        benchmark::DoNotOptimize(dialog);
        (void)DestroyWindow(dialog);
    }
    // Counts the items only, not the dialog window, as the peer below does.
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(DialogFromItsTemplate)->Unit(benchmark::kMillisecond);

void SameWindowsByCreateWindow(benchmark::State& state)
{
    RegisterItems();
    for (auto _ : state) {
        const HWND top = CreateWindowExW(0, u"BenchItem", u"", WS_POPUP | WS_CAPTION, 0, 0, 700,
                                         500, nullptr, nullptr, nullptr, nullptr);
        // The same six-column grid in pixels: item 13 sits at 105, 64. For a child window the menu
        // argument carries its ID, here 113.
        for (int i = 0; i < kItems; ++i)
            (void)CreateWindowExW(0, u"BenchItem", u"Item", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                  i % 6 * 105, i / 6 * 32, 96, 22, top,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(100 + i)), nullptr,
                                  nullptr);
        benchmark::DoNotOptimize(top);
        (void)DestroyWindow(top);
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(SameWindowsByCreateWindow)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
