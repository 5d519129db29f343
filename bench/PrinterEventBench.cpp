// What a printer initialisation (PrinterEvent INITIALIZE) costs the spooler on the sample printer
// through the user-interface object: with a new object each time, as after each load of the
// plug-in, and again on the object that initialised once.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/base/ComObject.h"
#include "ui/shell/UiModule.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/emu/EmuMachine.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::Die;

// The class factory is held only for the length of this function, while the new object leaves it
// in an owner of its own.
CComOwner<IPrintOemUI2> NewUserInterfaceObject()
{
    void* factory = nullptr;
    void* object = nullptr;
    if (UiGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory) != S_OK)
        Die("no class factory");
    const CComOwner<IClassFactory> owner(static_cast<IClassFactory*>(factory));
    if (owner->CreateInstance(nullptr, IID_IPrintOemUI2, &object) != S_OK)
        Die("no user-interface object");
    return CComOwner<IPrintOemUI2>(static_cast<IPrintOemUI2*>(object));
}

// Set-up runs on the first call only, and later calls get the same string. The reference is not
// const because PrinterEvent takes a writable name.
std::u16string& SamplePrinterName()
{
    // The order matters: the printer is installed into the fresh machine, and the module is
    // attached before a class object is asked of it.
    static std::u16string name = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        UiProcessAttach(GetModuleHandleW(nullptr));
        return std::u16string(QvSample::kPrinterName);
    }();
    return name;
}

void BM_InitializeSamplePrinter(benchmark::State& state)
{
    // Comes before NewUserInterfaceObject, since this call attaches the module.
    std::u16string& name = SamplePrinterName();
    const bool fresh = state.range(0) != 0;
    CComOwner<IPrintOemUI2> ui = NewUserInterfaceObject();
    // Untimed first initialisation. With new_object 0 the loop therefore measures only repeats on
    // an object that has already initialised.
    if (ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0) != S_OK)
        Die("the initialisation fails");
    for (auto _ : state) {
        if (fresh) {
            // Making the new object and dropping the former one both happen in this assignment, so
            // neither is timed.
            state.PauseTiming();
            ui = NewUserInterfaceObject();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0));
    }
}
BENCHMARK(BM_InitializeSamplePrinter)
    ->ArgName("new_object")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
