// What reading settings by item number costs the render module: every listed item of the sample
// printer read once, as at each job, with no and with 40 custom forms (20 common ones in the
// spooler, 20 of the user's own), beside reading the features behind them by keyword. The forms,
// the output sizes and the paper numbers are made again only when the forms manager's or the
// settings container's change count moves, so each pass counts those moves: none means the pass
// made none of them again.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/model/CForm.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SampleRenderDevice.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::Die;

// The features each built-in item of the sample reads; description-mapped items read the
// feature they name.
struct ItemFeatures
{
    DdmItemId item;
    std::vector<const char*> features;
};

const ItemFeatures kBuiltInFeatures[] = {
    {331, {"OffsetStacking"}},
    {474, {"OffsetStacking"}},
    {1287, {"WatermarkOptions"}},
    {1338, {"WatermarkOptions"}},
    {5203, {"AccountingSystem"}},
    {5186, {"AccountingSystem"}},
    {264, {"MultipleUp", "ImageOrder"}},
    {6, {"DMFields"}},
    {19, {"dmFormName"}},
    {445, {"PunchHoleInMenu"}},
    {448, {"FoldingType"}},
    {450, {"FoldingType"}},
    {20, {"PrintQuality"}},
    {21, {"YResolution"}},
    {14, {"PrintQuality", "YResolution"}},
    {10, {"PaperWidth"}},
    {9, {"PaperLength"}},
    {342, {"EnableMixSizePrint", "StapleInMenu"}},
    {343, {"EnableMixSizePrint", "PunchHoleInMenu"}},
    {1360, {"PunchHoleInMenu"}},
    {344, {"PunchHoleInMenu", "EnableMixSizePrint", "2Staple"}},
    {326, {"EnableMixSizePrint", "StapleInMenu", "1Staple"}},
    {325, {"MarginShiftPosition"}},
    {29280, {"FinishingSize"}},
    {29277, {"BodyPaperSize"}},
    {29299, {"CoverPaperSize"}},
    {262, {"PDLKind", "FitToNewPage"}},
    {1304, {"ProfileInputImage"}},
    {1305, {"ProfileInputImage"}},
    {1313, {"SeparatorOptions"}},
    {441, {"SeparatorOptions"}},
    {1291, {"CenterMargin"}},
    {1292, {"CenterMargin"}},
    {334, {"JobType"}},
    {336, {"JobType"}},
    {451, {"DelayedPrintTime"}},
    {452, {"DelayedPrintTime"}},
    {1858, {"MailboxPassword"}},
    {5159, {"SecurePrintPasscode"}},
    {8209, {"NetworkAddress"}},
    {8213, {"NetworkAddress"}},
    {435, {"MailboxNumber"}},
    {5199, {"pfsst_FeatureSet", "GetTrayInfomation"}},
    {1320, {"TonerSave"}},
    {29199, {"TonerSave"}},
    {287, {"PDLKind", "ProColorTemperature"}},
    {288, {"PDLKind", "ProGammaCorrection"}},
    {4357, {"TrayComposition"}},
    {4355, {"InstalledMemory"}},
    {1366, {"GradationCorrection"}},
    {385, {"FontSetupNotAppFontSize"}},
    {359, {"HFFontSize"}},
    {1856, {"wmScale"}},
    {321, {"PageLayout"}},
    {328, {"MixPageOrientation"}},
    {6145, {"TrayComposition", "HCFTray", "PaperSize_Tray1", "OutputPaperSize"}},
    {6146, {"TrayComposition", "HCFTray", "PaperSize_Tray2", "OutputPaperSize"}},
    {6147, {"TrayComposition", "HCFTray", "PaperSize_Tray3", "OutputPaperSize"}},
};

// The render device's manager over the sample printer, kept for the process as the render
// device keeps its own.
struct CSample
{
    QvSample::CSampleRenderDevice<CDeviceModelMgrDdm> device;
    std::vector<DdmItemId> items;
    std::vector<std::string> keywords; // the features behind the items, one read each
};

CSample& Sample()
{
    static CSample s = [] {
        CSample made;
        QvEmu::UseFreshMachine();
        std::string error;
        if (!QvSample::OpenSampleRenderDevice(made.device, error))
            Die(error.c_str());
        CDeviceModelMgrDdm& manager = *made.device.manager;
        manager.GetDdmItemList(made.items);

        for (const DdmItemId item : made.items) {
            CDdmAdapter* adapter = manager.FindDdmAdapter(item);
            const char* feature = nullptr;
            DdmValueKind kind = DdmValueKind::PerItem;
            uint32_t size = 0;
            if (adapter != nullptr && adapter->GetItemInfo(item, feature, kind, size) &&
                *feature != '\0') {
                made.keywords.emplace_back(feature);
                continue;
            }
            for (const ItemFeatures& row : kBuiltInFeatures) {
                if (row.item == item)
                    made.keywords.insert(made.keywords.end(), row.features.begin(),
                                         row.features.end());
            }
        }
        return made;
    }();
    return s;
}

// Custom forms until there are `count`, common and local ones in turn; sizes within the sample's
// custom-size limits, so the output sizes offer them.
void EnsureCustomForms(CSample& s, int64_t count)
{
    CForm& forms = *CForm::GetInstance(s.device.manager.get());
    std::vector<FormEntry> listed;
    if (!forms.GetForms(listed, kFormListCommon | kFormListLocal, false))
        Die("the custom forms cannot be listed");
    for (auto next = static_cast<int32_t>(listed.size()); next < count; ++next) {
        const LONG width = 100000 + 1000 * next;
        const LONG length = 150000 + 1000 * next;
        if (next % 2 == 0) {
            std::u16string name = u"Bench common " + std::u16string(1, u'A' + next / 2);
            FORM_INFO_1W info{FORM_USER, name.data(), {width, length}, {0, 0, width, length}};
            if (!AddFormW(s.device.printer, 1, reinterpret_cast<BYTE*>(&info)) ||
                !forms.RefreshAll())
                Die("a common form cannot be added");
        } else {
            FormEntry entry;
            entry.formName = u"Bench local " + std::u16string(1, u'A' + next / 2);
            entry.width = width;
            entry.length = length;
            entry.area = {0, length, width, 0};
            entry.kind = kFormKindLocal;
            if (!forms.AddForm(entry))
                Die("a local form cannot be added");
        }
    }
}

// One pass of each benchmark, kept out of line so that callgrind can count a pass's
// instructions alone (--toggle-collect on the function's name).
[[gnu::noinline]] void ReadEveryItemOnce(CSample& s)
{
    CDeviceModelMgrDdm& manager = *s.device.manager;
    for (const DdmItemId item : s.items) {
        DdmValueType type = DdmValueType::Integer;
        (void)manager.GetDdmItemSize(item, &type);
        if (type == DdmValueType::String) {
            const WCHAR* text = nullptr;
            benchmark::DoNotOptimize(manager.GetDdmItemStringPtr(nullptr, 0, item, &text));
        } else if (type == DdmValueType::Font) {
            LOGFONTW font{};
            benchmark::DoNotOptimize(manager.GetDdmItemFontW(item, &font));
        } else {
            int32_t value = 0;
            benchmark::DoNotOptimize(manager.GetDdmItemInt(nullptr, 0, item, &value));
        }
    }
}

[[gnu::noinline]] void ReadFeaturesByKeywordOnce(CSample& s)
{
    CDeviceModelMgrDdm& manager = *s.device.manager;
    for (const std::string& keyword : s.keywords) {
        const char* option = nullptr;
        benchmark::DoNotOptimize(manager.GetCurrentOption(keyword.c_str(), &option));
    }
}

// Each item in its own form: numbers, texts and fonts; the argument is the number of custom
// forms.
void BM_ReadEveryItem(benchmark::State& state)
{
    CSample& s = Sample();
    EnsureCustomForms(s, state.range(0));
    CDeviceModelMgrDdm& manager = *s.device.manager;
    const CForm& forms = *CForm::GetInstance(&manager);
    const uint64_t changesBefore = forms.ChangeCount();
    const uint64_t settingsBefore = manager.SettingsChangeCount().value_or(0);
    for (auto _ : state)
        ReadEveryItemOnce(s);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.items.size()));
    state.counters["items"] = static_cast<double>(s.items.size());
    state.counters["form list changes/pass"] =
        static_cast<double>(forms.ChangeCount() - changesBefore) /
        static_cast<double>(state.iterations());
    state.counters["settings changes/pass"] =
        static_cast<double>(manager.SettingsChangeCount().value_or(0) - settingsBefore) /
        static_cast<double>(state.iterations());
}
// Without forms first: forms are only ever added.
BENCHMARK(BM_ReadEveryItem)->Arg(0)->Arg(40);

// The same settings as the features' current options.
void BM_ReadFeaturesByKeyword(benchmark::State& state)
{
    CSample& s = Sample();
    for (auto _ : state)
        ReadFeaturesByKeywordOnce(s);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.keywords.size()));
    state.counters["items"] = static_cast<double>(s.items.size());
}
BENCHMARK(BM_ReadFeaturesByKeyword);

} // namespace

BENCHMARK_MAIN();
