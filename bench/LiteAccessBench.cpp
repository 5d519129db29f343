// One setting answered from a DEVMODE and printer data by the light settings access, against the
// same answer through a full device model manager, over a generated description of 500 features
// (even ones in the private part, odd ones kept by the Unidrv core). Each is measured built for
// the one question, and built once and asked again.
#include <benchmark/benchmark.h>

#include <string>

#include "core/manager/CDeviceModelMgr.h"
#include "core/model/CDMLiteAccess.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::CGeneratedPrinter;

// Installed on first use and shared by all four benchmarks, so the installation runs before their
// timed loops and both ways of asking see the same description and settings.
CGeneratedPrinter& Bench()
{
    static CGeneratedPrinter bench =
        QvBench::InstallGeneratedPrinter(u"QV Lite Access Bench", "LiteBench");
    return bench;
}

// A view into the printer's own byte buffer, not a copy: it holds only as long as that buffer is
// neither resized nor freed.
DEVMODEW* Devmode(CGeneratedPrinter& b)
{
    return reinterpret_cast<DEVMODEW*>(b.devmode.data());
}

// Feature 498 lives in the private part, 499 in the core driver.
std::string FeatureOf(const benchmark::State& state)
{
    return "Feature" + std::to_string(state.range(0));
}

// Hands the manager the same description, printer, DEVMODE, private part and core helper that the
// light access takes in its constructor. They are set before Initialize, and the settings are
// loaded only if it returns S_OK; otherwise the result is false and the manager must not be asked.
bool SetUpManager(CDeviceModelMgr& manager, CGeneratedPrinter& b)
{
    manager.SetPublicDevmode(Devmode(b));
    manager.SetPrivateDevmode(b.PrivatePart());
    manager.SetDeviceDescription(b.description.get());
    manager.SetCoreHelperUni(b.helper.get());
    manager.SetPrinter(b.printer);
    if (manager.Initialize(kInitModeRender) != S_OK)
        return false;
    // The same arguments as the EnablePdev sequence in ManagerBench.cpp.
    manager.LoadSettings(b.printer, 4, false, false);
    return true;
}

// Construction, Load, the question and the destruction all fall inside the timed loop. The
// feature's name is built before it, so forming the string costs nothing in the result.
void BM_LiteAccessBuiltForOneQuestion(benchmark::State& state)
{
    CGeneratedPrinter& b = Bench();
    const std::string feature = FeatureOf(state);
    std::string option;
    for (auto _ : state) {
        CDMLiteAccess lite(b.description.get(), b.printer, Devmode(b), b.PrivatePart(),
                           b.helper.get());
        (void)lite.Load(false);
        if (lite.GetSetting(feature, option) != S_OK) {
            // SkipWithError only marks the run as failed; the break is what leaves the loop.
            state.SkipWithError("GetSetting failed");
            break;
        }
        benchmark::DoNotOptimize(option.data());
    }
}

// The counterpart with a whole manager per pass: its set-up, one answer and its destruction are
// timed together.
void BM_ManagerBuiltForOneQuestion(benchmark::State& state)
{
    CGeneratedPrinter& b = Bench();
    const std::string feature = FeatureOf(state);
    std::string option;
    for (auto _ : state) {
        CDeviceModelMgr manager;
        // The question is reached only if the set-up succeeded, so one message covers both
        // failures.
        if (!SetUpManager(manager, b) || manager.GetCurrentOptionString(feature, option) != S_OK) {
            state.SkipWithError("the manager does not answer");
            break;
        }
        benchmark::DoNotOptimize(option.data());
    }
}

// Loaded once before the loop, so only GetSetting is timed. The option string also outlives the
// passes and can reuse its storage.
void BM_LiteAccessAskedAgain(benchmark::State& state)
{
    CGeneratedPrinter& b = Bench();
    const std::string feature = FeatureOf(state);
    CDMLiteAccess lite(b.description.get(), b.printer, Devmode(b), b.PrivatePart(), b.helper.get());
    (void)lite.Load(false);
    std::string option;
    for (auto _ : state) {
        if (lite.GetSetting(feature, option) != S_OK) {
            state.SkipWithError("GetSetting failed");
            break;
        }
        benchmark::DoNotOptimize(option.data());
    }
}

void BM_ManagerAskedAgain(benchmark::State& state)
{
    CGeneratedPrinter& b = Bench();
    const std::string feature = FeatureOf(state);
    CDeviceModelMgr manager;
    // A failed set-up returns before the timed loop is entered, so no break is needed here.
    if (!SetUpManager(manager, b)) {
        state.SkipWithError("Initialize failed");
        return;
    }
    std::string option;
    for (auto _ : state) {
        if (manager.GetCurrentOptionString(feature, option) != S_OK) {
            state.SkipWithError("the manager does not answer");
            break;
        }
        benchmark::DoNotOptimize(option.data());
    }
}

// Each benchmark runs for an even and an odd feature, 498 and 499, so that both places a setting
// can be kept are measured.
BENCHMARK(BM_LiteAccessBuiltForOneQuestion)->Arg(498)->Arg(499)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagerBuiltForOneQuestion)->Arg(498)->Arg(499)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LiteAccessAskedAgain)->Arg(498)->Arg(499)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ManagerAskedAgain)->Arg(498)->Arg(499)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
