// What the render side costs a page: the sample document's pages printed through the probe
// plug-in (GDI, the DDI calls into the plug-in, its job output through the spooler), beside the
// engine drawing the same page alone on an A4 bitmap at the probe printer's resolution.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SampleDocument.h"
#include "tools/sample/SamplePrinter.h"

namespace {

constexpr int kDpi = 300; // the probe printer's default resolution

[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::exit(1);
}

HDC ProbePrinterDC()
{
    static const HDC dc = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallProbePrinter() != ERROR_SUCCESS)
            Die("cannot install the probe printer");
        // The record is for tests and rendhost; a user's job keeps none.
        QvEmu::SetRenderRecording(false);
        const std::u16string name(QvSample::kProbePrinterName);
        HDC made = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, nullptr);
        if (made == nullptr)
            Die("the probe printer gives no device context");
        return made;
    }();
    return dc;
}

// One job of one page per iteration, as an application prints it.
void BM_PageThroughProbePlugin(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    HDC dc = ProbePrinterDC();
    DOCINFOW doc{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
    for (auto _ : state) {
        if (StartDocW(dc, &doc) <= 0 || StartPage(dc) <= 0 || !QvSample::DrawSamplePage(dc, page) ||
            EndPage(dc) <= 0 || EndDoc(dc) <= 0)
            Die("the page did not print");
    }
    state.SetItemsProcessed(state.iterations());
}

// The same page drawn by the engine on a memory DC over the A4 sheet at the same resolution.
void BM_PageOnEngineAlone(benchmark::State& state)
{
    const int page = static_cast<int>(state.range(0));
    const int w = static_cast<int>(210 / 25.4 * kDpi + 0.5);
    const int h = static_cast<int>(297 / 25.4 * kDpi + 0.5);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (dc == nullptr || bitmap == nullptr)
        Die("no memory DC for the sheet");
    HGDIOBJ old = SelectObject(dc, bitmap);
    const RECT sheet{0, 0, w, h};
    for (auto _ : state) {
        // The page sets its own mapping; the sheet is cleared in pixels.
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (!QvSample::DrawSamplePage(dc, page, kDpi))
            Die("the page did not draw");
        benchmark::DoNotOptimize(bits);
    }
    state.SetItemsProcessed(state.iterations());
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

} // namespace

BENCHMARK(BM_PageThroughProbePlugin)
    ->DenseRange(0, QvSample::kSamplePages - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOnEngineAlone)
    ->DenseRange(0, QvSample::kSamplePages - 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
