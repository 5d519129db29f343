// What reading settings by item number costs the render module: every listed item of the sample
// printer read once, as at each job, beside reading the features behind them by keyword.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/ddm/CDeviceModelMgrDdm.h"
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

// Each item in its own form: numbers, texts and fonts.
void BM_ReadEveryItem(benchmark::State& state)
{
    CSample& s = Sample();
    CDeviceModelMgrDdm& manager = *s.device.manager;
    for (auto _ : state) {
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
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.items.size()));
}
BENCHMARK(BM_ReadEveryItem);

// The same settings as the features' current options.
void BM_ReadFeaturesByKeyword(benchmark::State& state)
{
    CSample& s = Sample();
    CDeviceModelMgrDdm& manager = *s.device.manager;
    for (auto _ : state) {
        for (const std::string& keyword : s.keywords) {
            const char* option = nullptr;
            benchmark::DoNotOptimize(manager.GetCurrentOption(keyword.c_str(), &option));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.keywords.size()));
    state.counters["items"] = static_cast<double>(s.items.size());
}
BENCHMARK(BM_ReadFeaturesByKeyword);

} // namespace

BENCHMARK_MAIN();
