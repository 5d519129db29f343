// Speed of the constraint handler: one change that pulls a chain of ten dependent solutions
// (alone, and among 2,000 other rules), one whose solutions fan out 19 levels deep (alone and
// among them), and the re-evaluation of every rule's feature states that the user interface runs
// after each change, over a generated description with 2,000 rules.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/BenchPrinter.h"
#include "bench/support/CstBenchRules.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

constexpr int kChainLinks = 10;
constexpr int kFanOutLevels = 19;

std::string FeatureText(const std::string& name, int options)
{
    std::string text = "*Feature: " + name + "\r\n{\r\n    *DefaultOption: O0\r\n";
    for (int o = 0; o < options; ++o)
        text += "    *Option: O" + std::to_string(o) + "\r\n    {\r\n    }\r\n";
    return text + "}\r\n";
}

// Features C0..C10 of options O0 and O1; C<i> to O1 changes C<i+1> to O1. With `crowd`, also
// the 200 features and 1,000 arrays of two rules each. With `fanOut`, also features L0..L19 of
// options O0, O1 and O2, where L<i> to O1 or O2 changes L<i+1> to O1 and then to O2: the pending
// values flip, nothing is pruned, and the walk of L0 to O1 doubles at each level.
std::unique_ptr<CDeviceDescription_PlugIn_bin> MakeDescription(const char16_t* path, bool crowd,
                                                               bool fanOut = false)
{
    (void)SHCreateDirectoryExW(nullptr, u"C:\\bench", nullptr);
    std::string text = "*ModelID: 0x7C5\r\n";
    for (int i = 0; i <= kChainLinks; ++i)
        text += FeatureText("C" + std::to_string(i), 2);
    for (int i = 0; i < kChainLinks; ++i)
        text += "*ConstraintsArray: Chain" + std::to_string(i) +
                "\r\n{\r\n    *Constraint: LIST(C" + std::to_string(i) + ".O1, CHANGE, C" +
                std::to_string(i + 1) + ".O1)\r\n}\r\n";
    for (int i = 0; fanOut && i <= kFanOutLevels; ++i)
        text += FeatureText("L" + std::to_string(i), 3);
    for (int i = 0; fanOut && i < kFanOutLevels; ++i) {
        const std::string next = "L" + std::to_string(i + 1);
        for (const char* option : {"O1", "O2"})
            text += "*ConstraintsArray: Fan" + std::to_string(i) + option +
                    "\r\n{\r\n    *Constraint: LIST(L" + std::to_string(i) + "." + option +
                    ", CHANGE, LIST(" + next + ".O1, " + next + ".O2))\r\n}\r\n";
    }
    // Feature-level rules among the crowd's, so that the feature states have something to
    // report.
    if (crowd) {
        for (int f = 0; f < QvBench::kRuleFeatures; ++f)
            text += FeatureText(QvBench::RuleFeature(f), QvBench::kRuleOptions);
        text += QvBench::RuleArraysText(true);
    }
    std::unique_ptr<CDeviceDescription_PlugIn_bin> description =
        QvBench::BuildRuleDescription(path, text);
    if (!description)
        QvBench::Die("cannot write the benchmark description");
    return description;
}

std::unique_ptr<CDeviceDescription_PlugIn_bin> g_chain;
std::unique_ptr<CDeviceDescription_PlugIn_bin> g_crowd;
std::unique_ptr<CDeviceDescription_PlugIn_bin> g_fanOut;
std::unique_ptr<CDeviceDescription_PlugIn_bin> g_crowdedFanOut;

// A handler over the description and a test model of its features.
struct CBenchHandler
{
    explicit CBenchHandler(const CDeviceDescription_PlugIn* description)
        : model(description), handler(CCstHandler::Create(description, &model))
    {
        if (!handler)
            QvBench::Die("no handler");
    }

    QvTest::CCstTestModel model;
    std::unique_ptr<CCstHandler> handler;
};

// Arg 0: the chain alone; 1: the chain among 2,000 rules.
void BM_ApplyChangeTenLinkChain(benchmark::State& state)
{
    const CDeviceDescription_PlugIn* description =
        state.range(0) == 0 ? g_chain.get() : g_crowd.get();
    CBenchHandler bench(description);
    CCstHandler* const handler = bench.handler.get();
    size_t solutions = 0;
    for (auto _ : state) {
        CFinalSolutionsInfo finals;
        if (!handler->ApplyChange("C0", "O1", finals))
            QvBench::Die("the chain does not resolve");
        solutions = finals.GetList().size();
        benchmark::DoNotOptimize(finals);
    }
    if (solutions != kChainLinks + 1)
        QvBench::Die("the chain resolves to the wrong settings");
    state.counters["solutions"] = static_cast<double>(solutions);
}
BENCHMARK(BM_ApplyChangeTenLinkChain)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A fan-out 19 levels deep, alone (arg 0) or among 2,000 rules (arg 1): worked out, it would
// take 2^20 steps; the change is answered (resolved or refused) within its step budget.
void BM_ApplyChangeFanOut(benchmark::State& state)
{
    const CDeviceDescription_PlugIn* description =
        state.range(0) == 0 ? g_fanOut.get() : g_crowdedFanOut.get();
    CBenchHandler bench(description);
    CCstHandler* const handler = bench.handler.get();
    bool resolved = false;
    for (auto _ : state) {
        CFinalSolutionsInfo finals;
        resolved = handler->ApplyChange("L0", "O1", finals);
        benchmark::DoNotOptimize(finals);
    }
    state.counters["resolved"] = resolved ? 1 : 0;
}
BENCHMARK(BM_ApplyChangeFanOut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OnEventTwoThousandRules(benchmark::State& state)
{
    CBenchHandler bench(g_crowd.get());
    CCstHandler* const handler = bench.handler.get();
    for (auto _ : state) {
        if (!handler->OnEvent())
            QvBench::Die("OnEvent fails");
        benchmark::ClobberMemory();
    }
    int dimmed = 0;
    for (int f = 0; f < QvBench::kRuleFeatures; ++f)
        dimmed += handler->GetConstraintAction(QvBench::RuleFeature(f)) != 0 ? 1 : 0;
    if (dimmed == 0)
        QvBench::Die("no feature is constrained");
    state.counters["constrained"] = dimmed;
}
BENCHMARK(BM_OnEventTwoThousandRules)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QvEmu::UseFreshMachine();
    g_chain = MakeDescription(u"C:\\bench\\chain.dxd", false);
    g_crowd = MakeDescription(u"C:\\bench\\crowd.dxd", true);
    g_fanOut = MakeDescription(u"C:\\bench\\fanout.dxd", false, true);
    g_crowdedFanOut = MakeDescription(u"C:\\bench\\crowdedfanout.dxd", true, true);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
