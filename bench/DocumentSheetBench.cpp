// The sample's document sheet through uiplug.dll: opened with every page drawn, beside the
// settings load it starts with alone; one update cycle of its first page after a change, and one
// of its largest page after a user's pick in an option list, beside the constraint
// re-evaluation alone on the same data.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "core/interfaces/IDataMgr.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CDspBase.h"
#include "ui/sheet/CDspBasic.h"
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

// The display's controls; every page of the sheet is a display with controls.
size_t ControlCount(Qvpf::CDspBase& display)
{
    return static_cast<Qvpf::CDspBasic&>(display).Controls().size();
}

// Which page of the open sheet a benchmark works on: its index.
using PageChoice = std::function<int(HWND sheet)>;

int FirstPage(HWND)
{
    return 0;
}

// The page with the most controls, every page made first.
int LargestPage(HWND sheet)
{
    const size_t tabs = QvEmu::ReadSheet(sheet).tabs.size();
    for (size_t i = 0; i < tabs; ++i)
        (void)QvEmu::PickSheetPage(sheet, static_cast<int>(i));
    const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
    int largest = 0;
    size_t most = 0;
    for (size_t i = 0; i < view.pages.size(); ++i) {
        Qvpf::CDspBase* display = DisplayOf(view.pages[i]);
        if (display != nullptr && ControlCount(*display) > most) {
            most = ControlCount(*display);
            largest = static_cast<int>(i);
        }
    }
    return largest;
}

// Opens the document sheet and hands the chosen page's display, shown, to `work` inside the
// sheet, which is then cancelled.
void InPage(benchmark::State& state, const PageChoice& choose,
            const std::function<void(Qvpf::CDspBase&, HWND)>& work)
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
                            const int index = choose(sheet);
                            (void)QvEmu::PickSheetPage(sheet, index);
                            const QvEmu::CSheetView view = QvEmu::ReadSheet(sheet);
                            const HWND page = static_cast<size_t>(index) < view.pages.size()
                                                  ? view.pages[static_cast<size_t>(index)]
                                                  : nullptr;
                            Qvpf::CDspBase* display = DisplayOf(page);
                            if (display != nullptr && display->GetDataMgr() != nullptr) {
                                ran = true;
                                work(*display, page);
                            }
                            (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
                        });
    if (!ran)
        state.SkipWithError("the document sheet's page has no display of the plug-in");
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
    InPage(state, FirstPage, [&](Qvpf::CDspBase& display, HWND) {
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
    InPage(state, FirstPage, [&](Qvpf::CDspBase& display, HWND page) {
        Qvpf::IDataMgr& data = *display.GetDataMgr();
        bool landscape = false;
        for (auto _ : state) {
            TurnOrientation(data, landscape);
            benchmark::DoNotOptimize(SendMessageW(page, Qvpf::kWmUpdateRequest, 0, 0));
        }
    });
}
BENCHMARK(UpdateCycle)->Unit(benchmark::kMicrosecond);

// A user's pick in the first option list of the page with the most controls, alternating between
// its first two items; its change posts the page's update, which the pump then runs with every
// control's update.
void ComboChangeCycle(benchmark::State& state)
{
    InPage(state, LargestPage, [&](Qvpf::CDspBase& display, HWND page) {
        state.SetLabel(display.GetLayoutName() + ", " + std::to_string(ControlCount(display)) +
                       " controls");
        HWND combo = nullptr;
        for (const QvEmu::CWindowView& w : QvEmu::ListChildren(page))
            if (combo == nullptr && w.depth == 1 && w.className == u"ComboBox" && w.visible &&
                w.enabled && QvEmu::ReadList(w.handle).items.size() >= 2)
                combo = w.handle;
        if (combo == nullptr) {
            state.SkipWithError("the largest page has no option list of two items");
            return;
        }
        int item = QvEmu::ReadList(combo).selection == 0 ? 1 : 0;
        for (auto _ : state) {
            if (!QvEmu::PickItem(combo, item)) {
                state.SkipWithError("the option list refused the pick");
                break;
            }
            benchmark::DoNotOptimize(QvEmu::PumpMessages());
            item = 1 - item;
        }
    });
}
BENCHMARK(ComboChangeCycle)->Unit(benchmark::kMicrosecond);

void OnEventAlone(benchmark::State& state)
{
    InPage(state, FirstPage, [&](Qvpf::CDspBase& display, HWND) {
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
