// What each set-up of a device model manager costs over a generated description of 500 features
// (half mapped onto the Unidrv core's features): Initialize and LoadSettings as the rendering
// plug-in's device, its default DEVMODE and the user interface run them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/manager/CDeviceModelMgr.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::CGeneratedPrinter;
using QvBench::kFeatures;
using QvBench::kPrivateSize;
using CBench = CGeneratedPrinter;

CBench& Bench()
{
    static CBench bench = QvBench::InstallGeneratedPrinter(u"QV Manager Bench", "MgrBench");
    return bench;
}

// Travels as the benchmark's integer argument and is cast back in BM_InitializeAndLoad. EnablePdev
// loads from the DEVMODE in render mode, DefaultDevmode uses render mode without any DEVMODE, and
// UserInterface takes the DEVMODE in user-interface mode.
enum class ESequence
{
    EnablePdev,
    DefaultDevmode,
    UserInterface,
};

void BM_InitializeAndLoad(benchmark::State& state)
{
    CBench& b = Bench();
    const auto sequence = static_cast<ESequence>(state.range(0));
    auto* devmode = reinterpret_cast<DEVMODEW*>(b.devmode.data());
    for (auto _ : state) {
        CDeviceModelMgr manager;
        // Without a DEVMODE the private part must be empty too, so both are switched by the same
        // flag.
        const bool withDevmode = sequence != ESequence::DefaultDevmode;
        manager.SetPublicDevmode(withDevmode ? devmode : nullptr);
        manager.SetPrivateDevmode(withDevmode ? b.PrivatePart() : SettingsBlob());
        manager.SetDeviceDescription(b.description.get());
        manager.SetCoreHelperUni(b.helper.get());
        manager.SetPrinter(b.printer);
        const InitMode mode =
            sequence == ESequence::UserInterface ? kInitModeUserInterface : kInitModeRender;
        if (manager.Initialize(mode) != S_OK) {
            state.SkipWithError("Initialize failed");
            break;
        }
        // DefaultDevmode passes 0 where the other two pass 4, and only UserInterface sets the
        // first flag.
        manager.LoadSettings(b.printer, sequence == ESequence::DefaultDevmode ? 0 : 4,
                             sequence == ESequence::UserInterface, false);
        // The lookup is part of the timed pass and makes the result depend on the loaded manager,
        // which is destroyed before the next pass.
        benchmark::DoNotOptimize(manager.FindFeature("Feature499"));
    }
    // Counts 500 features per pass, so the item rate reads as features set up per second.
    state.SetItemsProcessed(state.iterations() * kFeatures);
}

BENCHMARK(BM_InitializeAndLoad)
    ->ArgName("sequence")
    ->Arg(static_cast<int>(ESequence::EnablePdev))
    ->Arg(static_cast<int>(ESequence::DefaultDevmode))
    ->Arg(static_cast<int>(ESequence::UserInterface))
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
