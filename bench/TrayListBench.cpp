// The tray list's measurement of ten trays (every row's size, direction, type and colour texts
// and the column widths) beside one update of a plain option list of as many options, both on a
// dialog of their own.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/CstBenchRules.h"
#include "core/constraints/CCstHandler.h"
#include "core/layout/CLayoutHandler.h"
#include "ui/controls/CComboBox_InputBinAndPaperInfo.h"
#include "ui/papernames/PaperDisplayNames.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuResources.h"
#include "tests/core/constraints/CstTestModel.h"
#include "tests/ui/papernames/PaperNamesData.h"

namespace {

using namespace Qvpf;

// One count sets the options of both lists, the tray settings and the items reported, so the two
// rates compare row for row.
constexpr int kTrays = 10;

// Builds the rule text: InputBin and Pick with the same options, a macro returning the tray list,
// and a dialog that ties one combo box to each feature.
std::string Description()
{
    // The resource path RESDLL.Lay leads to the name TrayBench.dll, under which the page's
    // constructor saves its module.
    std::string text = "*RegSubKey: TrayBench\r\n"
                       "*Feature: RESDLL\r\n{\r\n    *Option: Lay\r\n    {\r\n"
                       "        *Name: \"TrayBench.dll\"\r\n    }\r\n}\r\n"
                       "*Feature: ValidTray\r\n{\r\n    *MaxLength: 200\r\n}\r\n";
    std::string trays;
    for (const char* feature : {"InputBin", "Pick"}) {
        text += std::string("*Feature: ") + feature + "\r\n{\r\n";
        for (int i = 1; i <= kTrays; ++i)
            text += "    *Option: Tray" + std::to_string(i) + "\r\n    {\r\n    }\r\n";
        text += "}\r\n";
    }
    // The comma comes before each tray but the first, giving "Tray1, Tray2" and so on up to
    // "Tray10".
    for (int i = 1; i <= kTrays; ++i)
        trays += (i > 1 ? ", Tray" : "Tray") + std::to_string(i);
    text += "*ConstraintMacro: CM_InputBin_ADCSequence\r\n{\r\n    *Return: LIST(" + trays +
            ")\r\n}\r\n";
    // The numbers ending the two Resource paths, 1001 and 1003, are the item IDs of the dialog in
    // kResources, so they must change together.
    text += "*Dialog: DLG_Bench\r\n{\r\n"
            "    *ComboBox: CMB_Trays\r\n    {\r\n        *Feature: InputBin\r\n"
            "        *Resource: RESDLL.Lay.1001\r\n    }\r\n"
            "    *ComboBox: CMB_Pick\r\n    {\r\n        *Feature: Pick\r\n"
            "        *Resource: RESDLL.Lay.1003\r\n    }\r\n}\r\n";
    return text;
}

// Dialog 300 is the number passed to CreateDialogParamW. The two lists have the same size and
// style.
constexpr std::string_view kResources = R"(
language 0x0409
dialog 300
  caption "Bench"
  font 8 "MS Shell Dlg"
  rect 0 0 260 120
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1001 ComboBox "" 10 7 240 80 CBS_DROPDOWNLIST 0x210 WS_VSCROLL
  item 1003 ComboBox "" 10 47 240 80 CBS_DROPDOWNLIST 0x210 WS_VSCROLL
end
)";

// Answering 0 leaves each message to the dialog's default handling; the constructor starts the two
// controls itself.
INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// One dialog with both lists over a data manager whose paper answers come from tables.
struct CBenchPage
{
    // Each step hands its result to later ones, so a failure returns at once and leaves ready
    // false for Page() to find.
    CBenchPage()
    {
        (void)SHCreateDirectoryExW(nullptr, u"C:\\bench", nullptr);
        description = QvBench::BuildRuleDescription(u"C:\\bench\\trays.dxd", Description());
        if (!description)
            return;
        model = std::make_unique<QvTest::CCstTestModel>(description.get());
        handler = CCstHandler::Create(description.get(), model.get());
        if (handler == nullptr || !layout.Initialize(description.get(), model.get()))
            return;
        data.SetDeviceModelMgr(model.get());
        data.SetCstHandler(handler.get());
        data.SetLayoutHandler(&layout);
        data.strings = {{kIdsFeedLongEdge, u"LEF"},
                        {kIdsFeedShortEdge, u"SEF"},
                        {kIdsSizeDelimiters, u"()"},
                        {kIdsTypeDelimiters, u"()"}};
        data.featureAttributes["Units.DefaultOption"] = {"mm"};
        data.sizeBases = {{"A4", u"A4 (210x297mm)"}};
        data.names = {{"PaperType.Plain", u"Plain (64-105 gsm)"}, {"PaperColor.White", u"White"}};
        // Odd trays take a custom size and SEF, even ones A4 and LEF: Tray1 is
        // "*Size:100000,148000", Tray2 is "A4". The measurement thus meets five rows of each kind.
        for (int i = 1; i <= kTrays; ++i) {
            const std::string n = std::to_string(i);
            data.names["InputBin.Tray" + n] = u"Tray " + Utf8ToWide(n);
            data.names["Pick.Tray" + n] = u"Tray " + Utf8ToWide(n);
            data.settings["PaperSize_Tray" + n] = i % 2 == 0 ? "A4" : "*Size:100000,148000";
            data.settings["PaperDirection_Tray" + n] = i % 2 == 0 ? "LEF" : "SEF";
            data.settings["PaperType_Tray" + n] = "Plain";
            data.settings["PaperColor_Tray" + n] = "White";
        }
        QvEmu::CResourceModuleBuilder builder;
        std::string error;
        // The save runs only if the source compiled, and it must come before the load, which reads
        // the same path.
        if (!QvEmu::CompileResourceSource(kResources, {}, builder, error) ||
            !builder.Save(u"C:\\bench\\TrayBench.dll"))
            return;
        module = LoadLibraryW(u"C:\\bench\\TrayBench.dll");
        dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(300), nullptr, &Quiet, 0);
        if (dialog == nullptr)
            return;
        info.mayChange = 1;
        trays = std::make_unique<CComboBox_InputBinAndPaperInfo>(&info, &data, dialog,
                                                                 "CMB_Trays", 1);
        plain = std::make_unique<CComboBox>(&info, &data, dialog, "CMB_Pick");
        // Quiet ignores the dialog's real WM_INITDIALOG, so this one is made by hand for the
        // controls.
        CMsgInfo start(WM_INITDIALOG, 0, 0, dialog);
        // ready records the Init results alone, and the second Init is not tried when the first
        // fails.
        ready = trays->Init(nullptr) && plain->Init(nullptr);
        (void)trays->InitDisplay(start);
        (void)plain->InitDisplay(start);
    }

    // Members are destroyed in reverse order, so the controls go before the info and data they
    // were given pointers to, and the description goes last.
    std::unique_ptr<CDeviceDescription_PlugIn_bin> description;
    std::unique_ptr<QvTest::CCstTestModel> model;
    std::unique_ptr<CCstHandler> handler;
    CLayoutHandler layout;
    QvTest::CPaperNamesData data;
    CSystemUIInfo info;
    HMODULE module = nullptr;
    HWND dialog = nullptr;
    std::unique_ptr<CComboBox_InputBinAndPaperInfo> trays;
    std::unique_ptr<CComboBox> plain;
    bool ready = false;
};

CBenchPage& Page()
{
    // Built at the first call and then shared. Both benchmarks call Page() before their loops, so
    // the set-up is not timed.
    static CBenchPage page;
    // An unready page may have null controls, so the program ends here instead of returning it.
    if (!page.ready) {
        std::fprintf(stderr, "cannot build the benchmark page\n");
        std::exit(1);
    }
    return page;
}

void BM_MeasureTenTrays(benchmark::State& state)
{
    CBenchPage& page = Page();
    for (auto _ : state) {
        page.trays->MeasureTrays();
        // Using a measured column keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(page.trays->GetColumns().row);
    }
    state.SetItemsProcessed(state.iterations() * kTrays);
}
BENCHMARK(BM_MeasureTenTrays)->Unit(benchmark::kMicrosecond);

// The peer: the update every option list gets in the page's update cycle.
void BM_PlainComboUpdate(benchmark::State& state)
{
    CBenchPage& page = Page();
    // One message made ahead of the loop serves each pass, which leaves only OnUpdate to be timed.
    CMsgInfo update(kWmUpdateRequest, 0, 0, page.dialog);
    for (auto _ : state)
        benchmark::DoNotOptimize(page.plain->OnUpdate(update));
    // An update counts as ten items, like a measurement of ten trays.
    state.SetItemsProcessed(state.iterations() * kTrays);
}
BENCHMARK(BM_PlainComboUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
