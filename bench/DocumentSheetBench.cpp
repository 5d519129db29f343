// The sample's document sheet through uiplug.dll: opened with every page drawn, beside the
// settings load it starts with alone; one update cycle of its first page after a change, beside
// the constraint re-evaluation alone on the same data.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "core/interfaces/IDataMgr.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CDspBase.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinOemUI.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuWindows.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using QvEmu::ESheetButton;
using QvSample::ESampleCore;

// The sample printer of the Unidrv core on a fresh machine; null with the reason in `why`.
std::unique_ptr<QvEmu::CUiDriver> OpenSample(std::string& why)
{
    (void)QvEmu::UseFreshMachine();
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), QvSample::DefaultModulesDir(),
                                       ESampleCore::Unidrv) != ERROR_SUCCESS) {
        why = "the sample printer cannot be installed";
        return nullptr;
    }
    return QvEmu::CUiDriver::Open(QvSample::PrinterNameOf(ESampleCore::Unidrv), why);
}

// The plug-in's display behind a page window: the page keeps it in its DWLP_USER slot.
Qvpf::CDspBase* DisplayOf(HWND page)
{
    return page == nullptr ? nullptr
                           : reinterpret_cast<Qvpf::CDspBase*>(GetWindowLongPtrW(page, DWLP_USER));
}

// Opens the document sheet and hands its first page's display to `work` inside the sheet, which
// is then cancelled.
void InFirstPage(benchmark::State& state, const std::function<void(Qvpf::CDspBase&, HWND)>& work)
{
    std::string why;
    auto driver = OpenSample(why);
    if (!driver) {
        state.SkipWithError(why.c_str());
        return;
    }
    bool ran = false;
    (void)driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL,
                        [&](HWND sheet) {
                            const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
                            const HWND page = view.pages.empty() ? nullptr : view.pages[0];
                            Qvpf::CDspBase* display = DisplayOf(page);
                            if (display != nullptr && display->GetDataMgr() != nullptr) {
                                ran = true;
                                work(*display, page);
                            }
                            (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
                        });
    if (!ran)
        state.SkipWithError("the document sheet's first page has no display of the plug-in");
}

void DocumentSheetAllPagesDrawn(benchmark::State& state)
{
    std::string why;
    auto driver = OpenSample(why);
    if (!driver) {
        state.SkipWithError(why.c_str());
        return;
    }
    bool everyPage = true;
    for (auto _ : state) {
        // Each page shown once, as a user clicking through the tabs, and painted.
        (void)driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL,
                            [&](HWND sheet) {
                                const size_t tabs = QvEmu::ReadSheet(sheet).tabs.size();
                                for (size_t i = 0; i < tabs; ++i) {
                                    everyPage &= QvEmu::PickSheetPage(sheet, static_cast<int>(i));
                                    benchmark::DoNotOptimize(QvEmu::SnapshotWindow(sheet));
                                }
                                for (const HWND page : QvEmu::ReadSheet(sheet).pages)
                                    everyPage &= page != nullptr;
                                (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
                            });
    }
    if (!everyPage)
        state.SkipWithError("a page of the document sheet was not made");
}
BENCHMARK(DocumentSheetAllPagesDrawn)->Unit(benchmark::kMillisecond);

void LoadSettingsAlone(benchmark::State& state)
{
    InFirstPage(state, [&](Qvpf::CDspBase& display, HWND) {
        Qvpf::IDataMgr& data = *display.GetDataMgr();
        const int32_t host = display.GetSystemUIInfo()->HostKind();
        for (auto _ : state)
            data.LoadSettings(data.GetPrinter(), host, true, false);
    });
}
BENCHMARK(LoadSettingsAlone)->Unit(benchmark::kMillisecond);

// The first page's orientation turned, as its radio buttons would, before each measure.
void TurnOrientation(Qvpf::IDataMgr& data, bool& landscape)
{
    landscape = !landscape;
    (void)data.SetCurrentOptionString("Orientation", landscape ? "Landscape" : "Portrait");
}

void UpdateCycle(benchmark::State& state)
{
    InFirstPage(state, [&](Qvpf::CDspBase& display, HWND page) {
        Qvpf::IDataMgr& data = *display.GetDataMgr();
        bool landscape = false;
        for (auto _ : state) {
            TurnOrientation(data, landscape);
            benchmark::DoNotOptimize(SendMessageW(page, Qvpf::kWmUpdateRequest, 0, 0));
        }
    });
}
BENCHMARK(UpdateCycle)->Unit(benchmark::kMicrosecond);

void OnEventAlone(benchmark::State& state)
{
    InFirstPage(state, [&](Qvpf::CDspBase& display, HWND) {
        Qvpf::IDataMgr& data = *display.GetDataMgr();
        bool landscape = false;
        for (auto _ : state) {
            TurnOrientation(data, landscape);
            benchmark::DoNotOptimize(data.OnEvent());
        }
    });
}
BENCHMARK(OnEventAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
