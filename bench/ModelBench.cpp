// What a printer context of a large description costs: the three device models and a feature
// object per feature built over a generated description of 500 features (half mapped onto the
// Unidrv core's features), and one current-value read per feature.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/features/CFeature_PlugIn.h"
#include "core/model/CDeviceModelContainer.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::CGeneratedPrinter;
using QvBench::kFeatures;
using QvBench::kPrivateSize;
using CBench = CGeneratedPrinter;

CBench& Bench()
{
    static CBench bench = QvBench::InstallGeneratedPrinter(u"QV Model Bench", "Bench");
    return bench;
}

struct CContext
{
    CDeviceModelContainer container;
    std::vector<std::unique_ptr<CFeature_PlugIn>> features;
};

void Build(CBench& b, CContext& context)
{
    context.container.CreatePublicModel(reinterpret_cast<DEVMODEW*>(b.devmode.data()));
    context.container.CreateGpdModel(b.helper.get());
    context.container.CreatePlugInModel(
        b.description.get(),
        SettingsBlob(b.devmode.data() + b.devmode.size() - kPrivateSize, kPrivateSize), b.printer);
    context.features.reserve(b.nodes.size());
    for (const DxdNodeRef& node : b.nodes)
        context.features.push_back(std::make_unique<CFeature_PlugIn>(
            nullptr, &context.container, b.description->GetNodeValue(&node), node, false));
}

int64_t ReadAll(CContext& context)
{
    int64_t answered = 0;
    for (const auto& feature : context.features) {
        const char* option = nullptr;
        answered += feature->GetCurrentOption(&option) == S_OK ? 1 : 0;
        benchmark::DoNotOptimize(option);
    }
    return answered;
}

// A plug-in call that builds its printer context and reads every setting once.
void BM_BuildModelsAndFeaturesThenReadEach(benchmark::State& state)
{
    CBench& b = Bench();
    for (auto _ : state) {
        CContext context;
        Build(b, context);
        if (ReadAll(context) != kFeatures)
            state.SkipWithError("a feature has no current value");
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

// The same reads on a context that already exists.
void BM_ReadEachFeature(benchmark::State& state)
{
    CBench& b = Bench();
    CContext context;
    Build(b, context);
    for (auto _ : state) {
        if (ReadAll(context) != kFeatures)
            state.SkipWithError("a feature has no current value");
    }
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

BENCHMARK(BM_BuildModelsAndFeaturesThenReadEach)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadEachFeature)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
