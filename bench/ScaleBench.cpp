// How three paths grow with the description, over generated descriptions of 1,000, 4,000 and
// 16,000 features: the options of every feature (each filtered by its option macro), the
// constraint handler's load of the rule arrays (one array per feature), and the option states
// of every feature (CheckArraysEx). The fitted complexity is reported for each; the time ratio
// per doubling is (t(16,000) / t(4,000))^(1/2).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchPrinter.h"
#include "core/constraints/CCstHandler.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/TextConvert.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

constexpr int kOptions = 4;
constexpr int kMacroEvery = 8; // one feature in eight has an option macro

std::string Feature(int f, int features)
{
    return "F" + std::to_string(f % features);
}

// Pick-one features kept in memory, a macro for every eighth, and one rule array per feature:
// a condition that holds (one text for all, which keeps the strings within the image's 16-bit
// indexes) and a restriction of a feature (each is restricted by one array: 7 has no factor in
// common with the sizes).
std::string ScaleDescription(int features)
{
    std::string text = "*RegSubKey: Halden\\Scale" + std::to_string(features) + "\r\n";
    for (int f = 0; f < features; ++f) {
        text += "*Feature: " + Feature(f, features) + "\r\n{\r\n    *OEMDataType: TEMPORARY\r\n";
        text += "    *DataType: BYTE\r\n    *InputType: PickOne\r\n    *DefaultOption: O0\r\n";
        for (int o = 0; o < kOptions; ++o)
            text += "    *Option: O" + std::to_string(o) +
                    "\r\n    {\r\n        *Value: " + std::to_string(o) + "\r\n    }\r\n";
        text += "}\r\n";
    }
    for (int f = 0; f < features; f += kMacroEvery)
        text += "*ConstraintMacro: CM_" + Feature(f, features) +
                "\r\n{\r\n    *Return: LIST(O0, O1, O2)\r\n}\r\n";
    for (int f = 0; f < features; ++f) {
        text += "*ConstraintsArray: A" + std::to_string(f) + "\r\n{\r\n";
        text += "    *Constraint: LIST(F0.O0, NORMAL, NONE)\r\n";
        text += "    *Constraint: LIST(" + Feature(f * 7 + 3, features) +
                ".LIST(O2, O3), NOTALLOW, NONE)\r\n}\r\n";
    }
    return text;
}

// 1,000, 4,000 and 16,000 features, with the fitted complexity.
void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();
}

struct CScalePrinter
{
    HANDLE printer = nullptr;
    std::shared_ptr<CDeviceDescription_PlugIn_bin> description;
    std::vector<std::string> features;
    // A Unidrv core with one feature of its own, for the manager.
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> helper;
};

// One printer per size on the benchmark's machine, each with a driver of its own.
CScalePrinter& Printer(int features)
{
    // The machine of the whole run, made on the first use.
    [[maybe_unused]] static const bool machine = [] {
        QvEmu::UseFreshMachine();
        (void)SHCreateDirectoryExW(nullptr, QvEmu::DriverFolder().c_str(), nullptr);
        return true;
    }();
    static std::map<int, CScalePrinter> printers;
    CScalePrinter& p = printers[features];
    if (p.description)
        return p;
    const std::u16string size = Utf8ToWide(std::to_string(features));
    const std::u16string file = u"SCALE" + size + u".DXD";
    QvBench::WriteDriverFile(file, ScaleDescription(features));
    QvEmu::CDriverSpec driver;
    driver.name = u"QV Scale " + size + u" Driver";
    driver.dependentFiles = {file};
    QvEmu::CPrinterSpec spec;
    spec.name = u"QV Scale " + size;
    spec.driverName = driver.name;
    spec.port = u"LPT1:";
    if (QvEmu::InstallDriver(driver) != 0 || QvEmu::AddPrinter(spec) != 0)
        QvBench::Die("cannot install the printer");
    std::u16string name(spec.name);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &p.printer, &defaults))
        QvBench::Die("cannot open the printer");
    p.description = CDXDSingleton::GetInstance().Get(p.printer);
    if (!p.description)
        QvBench::Die("no description");
    for (int f = 0; f < features; ++f)
        p.features.push_back(Feature(f, features));
    std::string error;
    p.core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv,
                                         "*GPDSpecVersion: \"1.0\"\r\n*Feature: CoreOnly\r\n"
                                         "{\r\n*DefaultOption: A\r\n*Option: A\r\n{\r\n}\r\n}\r\n",
                                         error);
    if (!p.core)
        QvBench::Die(error.c_str());
    p.devmode = p.core->DefaultDevmode(0);
    p.helper = p.core->HelperUni(reinterpret_cast<DEVMODEW*>(p.devmode.data()),
                                 static_cast<DWORD>(p.devmode.size()));
    SetIsPostScriptCore(kUnidrvCore);
    return p;
}

void BM_OptionsOfEveryFeature(benchmark::State& state)
{
    CScalePrinter& p = Printer(static_cast<int>(state.range(0)));
    size_t filtered = 0;
    for (auto _ : state) {
        // A new manager each time: a feature keeps its options once listed.
        state.PauseTiming();
        auto manager = std::make_unique<CDeviceModelMgr>();
        manager->SetDeviceDescription(p.description.get());
        manager->SetPrinter(p.printer);
        manager->SetCoreHelperUni(p.helper.get());
        if (manager->Initialize(kInitModeUserInterface) != S_OK)
            QvBench::Die("Initialize failed");
        state.ResumeTiming();
        filtered = 0;
        for (const std::string& feature : p.features) {
            std::vector<std::string> options;
            if (manager->GetOptionNames(feature, options, 0) != S_OK)
                QvBench::Die("no options");
            filtered += options.size() < kOptions ? 1 : 0;
        }
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    if (filtered != p.features.size() / kMacroEvery)
        QvBench::Die("the macros do not filter the options");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptionsOfEveryFeature)->Apply(Sizes);

void BM_ConstraintHandlerLoad(benchmark::State& state)
{
    CScalePrinter& p = Printer(static_cast<int>(state.range(0)));
    QvTest::CCstTestModel model(p.description.get());
    for (auto _ : state) {
        const auto handler = CCstHandler::Create(p.description.get(), &model);
        if (!handler || handler->NormalArrayCount() != p.features.size())
            QvBench::Die("the arrays do not load");
        benchmark::DoNotOptimize(handler.get());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConstraintHandlerLoad)->Apply(Sizes);

void BM_OptionStatesOfEveryFeature(benchmark::State& state)
{
    CScalePrinter& p = Printer(static_cast<int>(state.range(0)));
    QvTest::CCstTestModel model(p.description.get());
    const auto handler = CCstHandler::Create(p.description.get(), &model);
    if (!handler)
        QvBench::Die("no handler");
    size_t restricted = 0;
    for (auto _ : state) {
        restricted = 0;
        for (const std::string& feature : p.features) {
            CCstOptionsInfo options;
            (void)handler->CheckArraysEx(feature, options);
            restricted += options.GetList().size();
        }
    }
    if (restricted != 2 * p.features.size())
        QvBench::Die("the rules restrict the wrong options");
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptionStatesOfEveryFeature)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
