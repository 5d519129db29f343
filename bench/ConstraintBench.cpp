// Speed of the constraint rules: loading every rule array of a generated description with 2,000
// rules, and one evaluation of all of them (option and feature states) against the settings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/CstBenchRules.h"
#include "core/constraints/CConstraintsArray.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

constexpr char16_t kPath[] = u"C:\\bench\\constraints.dxd";

// Filled by WriteDescription before any benchmark runs. The benchmarks borrow the raw pointer, so
// it must not be replaced while they hold models or accessors over it.
std::unique_ptr<CDeviceDescription_PlugIn_bin> g_description;

// Generates the description as text, one PaperSize feature and the rule features followed by the
// rule arrays, and has it built at kPath. A failure ends the process with code 1, as neither
// benchmark can run without it.
void WriteDescription()
{
    (void)SHCreateDirectoryExW(nullptr, u"C:\\bench", nullptr);
    std::string text = "*ModelID: 0x7C5\r\n";
    auto feature = [&](const std::string& name) {
        text += "*Feature: " + name + "\r\n{\r\n    *DefaultOption: O0\r\n";
        // Each option gets its own width, 500 more than the last: O0 is 3000, O1 is 3500 and O2 is
        // 4000, all 9000 high.
        for (int o = 0; o < QvBench::kRuleOptions; ++o) {
            text += "    *Option: O" + std::to_string(o) + "\r\n    {\r\n";
            text += "        *PageDimensions: (" + std::to_string(3000 + 500 * o) + ", 9000)\r\n";
            text += "    }\r\n";
        }
        text += "}\r\n";
    };
    feature("PaperSize");
    for (int f = 0; f < QvBench::kRuleFeatures; ++f)
        feature(QvBench::RuleFeature(f));
    text += QvBench::RuleArraysText(false);
    g_description = QvBench::BuildRuleDescription(kPath, text);
    if (!g_description) {
        std::fprintf(stderr, "cannot write the benchmark description\n");
        std::exit(1);
    }
}

using Arrays = std::vector<std::unique_ptr<CConstraintsArray>>;

// Finds the array nodes and creates one object for each, in the order found. The accessor and the
// facade are handed over by pointer; both callers declare them before the arrays, so that they are
// destroyed after them.
Arrays LoadArrays(const CDXDAccess& accessor, CCstDMM& facade)
{
    std::vector<DxdNodeRef> entries;
    (void)accessor.FindNodes(nullptr, "*ConstraintsArray:", entries);
    Arrays arrays;
    for (const DxdNodeRef& entry : entries)
        arrays.push_back(CConstraintsArray::Create(&accessor, &facade, entry));
    return arrays;
}

// Times finding the nodes, creating the arrays and destroying them at the end of each pass. The
// model, facade and accessor are set up once outside the loop.
void BM_LoadEveryArray(benchmark::State& state)
{
    QvTest::CCstTestModel model(g_description.get());
    CCstDMM facade(&model);
    const CDXDAccess accessor(g_description.get());
    size_t rules = 0;
    for (auto _ : state) {
        Arrays arrays = LoadArrays(accessor, facade);
        // Reset on every pass, so the counter reports the rules of one load and not a sum over the
        // iterations.
        rules = 0;
        for (const auto& array : arrays)
            rules += array->GetRules().size();
        benchmark::DoNotOptimize(arrays);
    }
    state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(BM_LoadEveryArray)->Unit(benchmark::kMillisecond);

// The option states of every feature and the feature states, over every array.
void BM_EvaluateEveryRule(benchmark::State& state)
{
    QvTest::CCstTestModel model(g_description.get());
    CCstDMM facade(&model);
    const CDXDAccess accessor(g_description.get());
    // Loaded once before the loop, so only the evaluation is timed.
    const Arrays arrays = LoadArrays(accessor, facade);
    std::vector<std::string> features;
    (void)model.GetFeatureNames(features);
    size_t restricted = 0;
    for (auto _ : state) {
        restricted = 0;
        for (const std::string& feature : features) {
            // One collection for each feature: every array adds to it, so its list gathers what
            // all the arrays say about that feature. The passes cost features times arrays calls.
            CCstOptionsInfo options;
            for (const auto& array : arrays)
                (void)array->CollectOptionStates(feature, options);
            restricted += options.GetList().size();
        }
        // The feature states need no loop over features; one collection takes them from every
        // array.
        CCstFeaturesInfo states;
        for (const auto& array : arrays)
            (void)array->CollectFeatureStates(states);
        benchmark::DoNotOptimize(states);
    }
    state.counters["restricted"] = static_cast<double>(restricted);
}
BENCHMARK(BM_EvaluateEveryRule)->Unit(benchmark::kMillisecond);

} // namespace

// A main of its own, because the description must exist before the benchmarks run.
int main(int argc, char** argv)
{
    // The machine comes first, since the description is written to its C: drive.
    QvEmu::UseFreshMachine();
    WriteDescription();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv; anything left over is reported and ends the
    // run with code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
