// The installed-options query of the sample printer against the device-configuration library's
// stand-in beside the driver: the explicit query and the sheet start's quick query, each with the
// library loaded and freed around every call (as the client does) and with the library kept
// loaded by the host, so that each call's load only counts a reference. The "library_loads"
// counter is the number of library calls, each of which loads and frees the library once.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/constraints/CCstHandler.h"
#include "core/datamgr/CDataMgr.h"
#include "core/description/CResourceHandler.h"
#include "core/layout/CLayoutHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/util/FileHelpers.h"
#include "platform/base/NoDestructor.h"
#include "platform/WinModule.h"
#include "platform/emu/EmuMachine.h"
#include "tools/outside/OutsideRecorder.h"
#include "tools/qvhost/ReportSupport.h"
#include "tools/sample/SamplePrinter.h"
#include "ui/options/CADCInfomationControl.h"

#include "bench/support/BenchPrinter.h"

namespace {

using QvBench::Die;

// The sample printer with its manager, handlers and data manager, built once.
struct CQueryPrinter
{
    HANDLE printer = nullptr;
    QvHost::CReportPrinter opened;
    QvHost::CReportDevmode devmode;
    Qvpf::CDeviceModelMgr manager;
    std::unique_ptr<Qvpf::CCstHandler> constraints;
    Qvpf::CLayoutHandler layout;
    std::unique_ptr<Qvpf::CResourceHandler> resources;
    Qvpf::CDataMgr data;
    std::u16string library;
};

template <class F>
F Proc(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

CQueryPrinter& SamplePrinter()
{
    static Qvpf::NoDestructor<CQueryPrinter> sample(Qvpf::kSetUp, [](CQueryPrinter* p) {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        std::u16string name(QvSample::kPrinterName);
        if (!OpenPrinterW(name.data(), &p->printer, nullptr) ||
            !QvHost::OpenUnidrvPrinter(p->printer, "bench", p->opened) ||
            !QvHost::MakeDefaultDevmode(p->printer, p->opened, "bench", p->devmode))
            Die("cannot open the sample printer");
        p->manager.SetPublicDevmode(p->devmode.Public());
        p->manager.SetPrivateDevmode(p->devmode.PrivatePart());
        p->manager.SetDeviceDescription(p->opened.description.get());
        p->manager.SetCoreHelperUni(p->devmode.helper.get());
        p->manager.SetPrinter(p->printer);
        if (p->manager.Initialize(Qvpf::kInitModeUserInterface) != S_OK)
            Die("the device model manager cannot be initialised");
        p->constraints = Qvpf::CCstHandler::Create(p->opened.description.get(), &p->manager);
        (void)p->layout.Initialize(p->opened.description.get(), &p->manager);
        std::u16string folder = Qvpf::FindDependentFile(p->printer, u".dxd");
        folder.erase(folder.find_last_of(u'\\') + 1);
        p->resources = std::make_unique<Qvpf::CResourceHandler>(folder);
        p->data.SetDeviceModelMgr(&p->manager);
        p->data.SetLayoutHandler(&p->layout);
        p->data.SetCstHandler(p->constraints.get());
        p->data.SetResourceHandler(p->resources.get());
        p->library = folder + u"QVZADC.dll";
    });
    return *sample;
}

int RunQuery(CQueryPrinter& sample, uint16_t mode)
{
    Qvpf::CADCInfomationControl query(nullptr, &sample.data, 0, true);
    std::string out;
    return query.Run(mode, out);
}

void BM_InstalledOptionsQuery(benchmark::State& state)
{
    CQueryPrinter& sample = SamplePrinter();
    const auto mode = static_cast<uint16_t>(state.range(0));
    const bool keptLoaded = state.range(1) != 0;
    // The stand-in's device answers every call with success and writes nothing, the same in
    // both forms (its script would go with each unload). One query with the library held counts
    // the calls of a query, each of which loads and frees the library once.
    const HMODULE adc =
        LoadLibraryExW(sample.library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (adc == nullptr)
        Die("no device-configuration library beside the driver");
    Proc<QvOutsideResetProc>(adc, "QvOutsideReset")();
    if (RunQuery(sample, mode) != 0)
        Die("the query fails");
    const int calls = Proc<QvOutsideCallCountProc>(adc, "QvOutsideCallCount")();
    if (!keptLoaded)
        (void)FreeLibrary(adc);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunQuery(sample, mode));
    if (keptLoaded)
        (void)FreeLibrary(adc);
    state.counters["library_loads"] = calls;
}
BENCHMARK(BM_InstalledOptionsQuery)
    ->ArgNames({"mode", "kept_loaded"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
