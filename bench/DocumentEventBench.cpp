// What document events cost a document: 100 pages through the probe plug-in with the probe
// document-event handler taking every event, beside the same document through the GDI front with
// no handler.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/WinGdi.h"
#include "platform/emu/EmuDocEvents.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuRender.h"
#include "tests/platform/spooler/DocEventProbe.h"
#include "tools/sample/SamplePrinter.h"

namespace {

constexpr int kPages = 100;

[[noreturn]] void Die(const char* what)
{
    std::fprintf(stderr, "benchmark set-up failed: %s\n", what);
    std::exit(1);
}

void SetUpMachine()
{
    static const bool done = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallProbePrinter() != ERROR_SUCCESS)
            Die("cannot install the probe printer");
        // The records are for tests and rendhost; a user's job keeps none.
        QvEmu::SetRenderRecording(false);
        return true;
    }();
    (void)done;
}

// One document per iteration: each page a line and an escape, as an application prints it.
void PrintDocument(benchmark::State& state, HDC dc)
{
    DOCINFOW doc{sizeof(DOCINFOW), u"bench", nullptr, nullptr, 0};
    const DWORD asked = QUERYESCSUPPORT;
    for (auto _ : state) {
        if (StartDocW(dc, &doc) <= 0)
            Die("the document did not start");
        for (int page = 0; page < kPages; ++page) {
            if (StartPage(dc) <= 0)
                Die("the page did not start");
            MoveToEx(dc, 100, 100 + page, nullptr);
            LineTo(dc, 2000, 100 + page);
            benchmark::DoNotOptimize(ExtEscape(dc, QUERYESCSUPPORT, sizeof(asked),
                                               reinterpret_cast<LPCSTR>(&asked), 0, nullptr));
            if (EndPage(dc) <= 0)
                Die("the page did not end");
        }
        if (EndDoc(dc) <= 0)
            Die("the document did not end");
    }
    state.SetItemsProcessed(state.iterations() * kPages);
}

HDC ProbeDc()
{
    const std::u16string name(QvSample::kProbePrinterName);
    HDC dc = CreateDCW(u"WINSPOOL", name.c_str(), nullptr, nullptr);
    if (dc == nullptr)
        Die("the probe printer gives no device context");
    return dc;
}

void BM_HundredPagesGdiFrontAlone(benchmark::State& state)
{
    SetUpMachine();
    QvEmu::ClearDocumentEventHandlers();
    HDC dc = ProbeDc();
    PrintDocument(state, dc);
    DeleteDC(dc);
}

void BM_HundredPagesWithProbeHandler(benchmark::State& state)
{
    SetUpMachine();
    QvTest::CDocEventProbe probe;
    probe.Install(QvSample::kProbePrinterName);
    // The probe keeps what each event brought; one document's worth at a time.
    probe.actions[DOCUMENTEVENT_STARTDOC] = [&](HDC) { probe.events.clear(); };
    HDC dc = ProbeDc();
    PrintDocument(state, dc);
    DeleteDC(dc);
    QvEmu::ClearDocumentEventHandlers();
}

} // namespace

BENCHMARK(BM_HundredPagesGdiFrontAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HundredPagesWithProbeHandler)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
