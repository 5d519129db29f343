// A decimal box left with a new value: the text read and checked, the value written and the page
// updated (the box's own update cycle), beside ParseDecimalText of the same text alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/support/CstBenchRules.h"
#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/layout/CLayoutHandler.h"
#include "ui/controls/CEditBox.h"
#include "ui/controls/DecimalText.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinFile.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuResources.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

// PaperWidth runs from 1000 to 3000, so both typed widths, 2105 and 2970, fall inside it. The edit
// box reaches its control through RESDLL.Lay.1001: the file that option Lay names, then the
// control's number in it. That file name must match the module the page saves and loads.
constexpr const char* kDescription =
    "*RegSubKey: EditBench\r\n"
    "*Feature: RESDLL\r\n{\r\n    *Option: Lay\r\n    {\r\n"
    "        *Name: \"EditBench.dll\"\r\n    }\r\n}\r\n"
    "*Feature: Units\r\n{\r\n    *Option: Millimeter\r\n    {\r\n    }\r\n}\r\n"
    "*Feature: PaperWidth\r\n{\r\n    *MaxValue: 3000\r\n    *MinValue: 1000\r\n}\r\n"
    "*Dialog: DLG_Bench\r\n{\r\n"
    "    *EditBox: EDT_Width\r\n    {\r\n        *Feature: PaperWidth\r\n"
    "        *Resource: RESDLL.Lay.1001\r\n    }\r\n}\r\n";

// Dialog 300 and control 1001 are repeated as plain numbers in CreateDialogParamW, the description
// and the WM_COMMAND below; change them together.
constexpr std::string_view kResources = R"(
language 0x0409
dialog 300
  caption "Bench"
  font 8 "MS Shell Dlg"
  rect 0 0 200 60
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1001 Edit "" 10 7 100 12 WS_TABSTOP
end
)";

// Numbers kept as the current option's text, as the device model keeps them.
class CBenchModel : public QvTest::CCstTestModel
{
public:
    using CCstTestModel::CCstTestModel;
    // An unset or empty option gives E_FAIL and leaves `value` alone. Other text must begin with a
    // number, since std::stoi throws otherwise.
    HRESULT GetCurrentOptionInt(const std::string& keyword, int32_t& value) override
    {
        std::string option;
        if (GetCurrentOptionString(keyword, option) != S_OK || option.empty())
            return E_FAIL;
        value = std::stoi(option);
        return S_OK;
    }
    HRESULT SetCurrentOptionInt(const std::string& keyword, int32_t value) override
    {
        return SetCurrentOptionString(keyword, std::to_string(value));
    }
};

// Returning 0 leaves each message to the default dialog handling; the box gets its messages by
// direct calls instead.
INT_PTR CALLBACK Quiet(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

struct CBenchPage
{
    // Each failed step returns early with `ready` still false, which Page() checks.
    CBenchPage()
    {
        (void)SHCreateDirectoryExW(nullptr, u"C:\\bench", nullptr);
        description = QvBench::BuildRuleDescription(u"C:\\bench\\edit.dxd", kDescription);
        if (!description)
            return;
        model = std::make_unique<CBenchModel>(description.get());
        model->AddFeature("DecimalComma", {}, ",");
        // The start value is neither 2105 nor 2970, so a page that was never written to fails the
        // benchmark's closing check.
        model->Set("PaperWidth", "2100");
        handler = CCstHandler::Create(description.get(), model.get());
        if (handler == nullptr || !layout.Initialize(description.get(), model.get()))
            return;
        // The data manager gets plain pointers; the page keeps ownership of all three objects.
        data.SetDeviceModelMgr(model.get());
        data.SetCstHandler(handler.get());
        data.SetLayoutHandler(&layout);
        QvEmu::CResourceModuleBuilder builder;
        std::string error;
        if (!QvEmu::CompileResourceSource(kResources, {}, builder, error) ||
            !builder.Save(u"C:\\bench\\EditBench.dll"))
            return;
        module = LoadLibraryW(u"C:\\bench\\EditBench.dll");
        dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(300), nullptr, &Quiet, 0);
        if (dialog == nullptr)
            return;
        info.mayChange = 1;
        // The value is kept in tenths: "210,5" is stored as 2105.
        box = std::make_unique<CEditBox_Decimal>(&info, &data, dialog, "EDT_Width", 1, 10, true);
        CMsgInfo start(WM_INITDIALOG, 0, 0, dialog);
        ready = box->Init(nullptr);
        (void)box->InitDisplay(start);
    }

    // Members are destroyed in reverse order, so the box goes before the info and data it was
    // given, and the model and handler before the description they were built from.
    std::unique_ptr<CDeviceDescription_PlugIn_bin> description;
    std::unique_ptr<CBenchModel> model;
    std::unique_ptr<CCstHandler> handler;
    CLayoutHandler layout;
    CDataMgr data;
    CSystemUIInfo info;
    HMODULE module = nullptr;
    HWND dialog = nullptr;
    std::unique_ptr<CEditBox_Decimal> box;
    bool ready = false;
};

CBenchPage& Page()
{
    // Built on the first call and kept for later ones, before the timed loop starts, so set-up is
    // not measured.
    static CBenchPage page;
    if (!page.ready) {
        std::fprintf(stderr, "cannot build the benchmark page\n");
        std::exit(1);
    }
    return page;
}

constexpr const char16_t* kTexts[] = {u"210,5", u"297,0"};

void BM_DecimalBoxLeft(benchmark::State& state)
{
    CBenchPage& page = Page();
    const HWND edit = page.box->GetControlWindow();
    size_t turn = 0;
    for (auto _ : state) {
        (void)SetWindowTextW(edit, kTexts[turn++ % 2]);
        // The notification as Windows packs it: control number in the low word, EN_KILLFOCUS in
        // the high word, the edit's handle in lParam.
        CMsgInfo leave(WM_COMMAND, MAKEWPARAM(1001, EN_KILLFOCUS),
                       reinterpret_cast<LPARAM>(edit), page.dialog);
        (void)page.box->OnCommand(leave);
        // The update is handed straight to the box, so no message queue is timed.
        CMsgInfo update(kWmUpdateRequest, 0, 0, page.dialog);
        (void)page.box->OnUpdate(update);
    }
    int32_t value = 0;
    (void)page.data.GetCurrentOptionInt("PaperWidth", value);
    // An odd number of turns ends on 2105, an even one on 2970.
    if (value != 2105 && value != 2970)
        state.SkipWithError("the value was not written");
}
BENCHMARK(BM_DecimalBoxLeft)->Unit(benchmark::kMicrosecond);

// The peer: the text read as a number, nothing else.
void BM_ParseDecimalTextAlone(benchmark::State& state)
{
    size_t turn = 0;
    for (auto _ : state) {
        int32_t value = 0;
        // The comma is passed in directly, so no window or model is read; DoNotOptimize keeps the
        // compiler from dropping the parse.
        benchmark::DoNotOptimize(ParseDecimalText(kTexts[turn++ % 2], value, 10, 1, u",", false));
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_ParseDecimalTextAlone)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
