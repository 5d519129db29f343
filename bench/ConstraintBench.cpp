// Speed of the constraint rules: loading every rule array of a generated description with 2,000
// rules, and one evaluation of all of them (option and feature states) against the settings.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/CConstraintsArray.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"
#include "core/util/CQvFile.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

constexpr int kFeatures = 200;
constexpr int kOptions = 8;
constexpr int kArrays = 1000; // two rules each
constexpr char16_t kPath[] = u"C:\\bench\\constraints.dxd";

std::unique_ptr<CDeviceDescription_PlugIn_bin> g_description;

std::string Feature(int f)
{
    return "F" + std::to_string(f % kFeatures);
}

// The restricting rule of array a, in one of the forms descriptions use.
std::string RestrictingRule(int a)
{
    const std::string f = Feature(a * 7 + 3);
    switch (a % 5) {
    case 0:
        return "LIST(" + f + ".!O0, DIMOUT, NONE)";
    case 1:
        return "LIST(" + f + ".LIST(O1, O2, O3), NOTALLOW, NONE, MSG_" + std::to_string(a) + ")";
    case 2:
        return "LIST(" + f + ".LIST(O1, O2, O3, O4)-O2*O3+O5, CHANGE, " + f + ".O0)";
    case 3:
        return "LIST(PaperSize^<WIDTH(5000), CHANGE, LIST(" + f + ".O0, PaperSize.O7))";
    default:
        return "LIST(" + f + ".@CM_Bench, SELECTIONCHANGE, " + f + ".O0)";
    }
}

void WriteDescription()
{
    (void)SHCreateDirectoryExW(nullptr, u"C:\\bench", nullptr);
    std::string text = "*ModelID: 0x7C5\r\n";
    auto feature = [&](const std::string& name) {
        text += "*Feature: " + name + "\r\n{\r\n    *DefaultOption: O0\r\n";
        for (int o = 0; o < kOptions; ++o) {
            text += "    *Option: O" + std::to_string(o) + "\r\n    {\r\n";
            text += "        *PageDimensions: (" + std::to_string(3000 + 500 * o) + ", 9000)\r\n";
            text += "    }\r\n";
        }
        text += "}\r\n";
    };
    feature("PaperSize");
    for (int f = 0; f < kFeatures; ++f)
        feature(Feature(f));
    text += "*ConstraintMacro: CM_Bench\r\n{\r\n    *Switch: F0\r\n    {\r\n";
    text += "        *Case: LIST(O0, O1)\r\n        {\r\n            *Return: LIST(O4, O5)\r\n";
    text += "        }\r\n    }\r\n    *Return: O6\r\n}\r\n";
    for (int a = 0; a < kArrays; ++a) {
        text += "*ConstraintsArray: A" + std::to_string(a) + "\r\n{\r\n";
        text += "    *Constraint: LIST(" + Feature(a) + ".LIST(O0, O2), NORMAL, NONE)\r\n";
        text += "    *Constraint: " + RestrictingRule(a) + "\r\n}\r\n";
    }
    {
        CQvFile file;
        if (!file.Open(kPath, CQvFile::kModeWrite) ||
            file.Write(std::as_bytes(std::span(text))) != text.size()) {
            std::fprintf(stderr, "cannot write the benchmark description\n");
            std::exit(1);
        }
    }
    const CDxdTree tree{std::u16string(kPath)};
    g_description = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDxdImage(tree));
}

using Arrays = std::vector<std::unique_ptr<CConstraintsArray>>;

Arrays LoadArrays(const CDXDAccess& accessor, CCstDMM& facade)
{
    std::vector<DxdNodeRef> entries;
    (void)accessor.FindNodes(nullptr, "*ConstraintsArray:", entries);
    Arrays arrays;
    for (const DxdNodeRef& entry : entries)
        arrays.push_back(CConstraintsArray::Create(&accessor, &facade, entry));
    return arrays;
}

void BM_LoadEveryArray(benchmark::State& state)
{
    QvTest::CCstTestModel model(g_description.get());
    CCstDMM facade(&model);
    const CDXDAccess accessor(g_description.get());
    size_t rules = 0;
    for (auto _ : state) {
        Arrays arrays = LoadArrays(accessor, facade);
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
    const Arrays arrays = LoadArrays(accessor, facade);
    std::vector<std::string> features;
    (void)model.GetFeatureNames(features);
    size_t restricted = 0;
    for (auto _ : state) {
        restricted = 0;
        for (const std::string& feature : features) {
            CCstOptionsInfo options;
            for (const auto& array : arrays)
                (void)array->CollectOptionStates(feature, options);
            restricted += options.GetList().size();
        }
        CCstFeaturesInfo states;
        for (const auto& array : arrays)
            (void)array->CollectFeatureStates(states);
        benchmark::DoNotOptimize(states);
    }
    state.counters["restricted"] = static_cast<double>(restricted);
}
BENCHMARK(BM_EvaluateEveryRule)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QvEmu::UseFreshMachine();
    WriteDescription();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
