// What the DEVMODE handler costs the core driver: OEMDM_MERGE of an application's DEVMODE into
// the sample printer's default one, as each plug-in runs it and step by step, through the
// user-interface object's DevMode beside the handler alone, and OEMDM_DEFAULT served from the
// cached image.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "platform/base/ComObject.h"
#include "core/util/CoreDriverKind.h"
#include "ui/shell/UiModule.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"

namespace {

using namespace Qvpf;

using QvBench::Die;

// One plug-in's handler over the sample printer (Unidrv core), with the core's output DEVMODE
// kept in one buffer that the core helper stays bound to, as in the plug-ins.
struct CSample
{
    HANDLE printer = nullptr;
    std::shared_ptr<QvEmu::CPrintCore> core;
    QvEmu::ComOwner<IPrintCoreHelper> helper;
    std::unique_ptr<CDevmodeHandler> handler;
    uint32_t partSize = 0;
    std::vector<BYTE> defaults;    // the default DEVMODE, our part at its end
    std::vector<BYTE> application; // the application's copy with its own choices
    std::vector<BYTE> output;      // what the core hands us to merge into
};

HANDLE OpenSamplePrinter()
{
    static const HANDLE printer = [] {
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE opened = nullptr;
        if (!OpenPrinterW(name.data(), &opened, &access))
            Die("cannot open the sample printer");
        return opened;
    }();
    return printer;
}

// The shells' OEMDM_DEFAULT: the stored image, else new defaults from a store-kind-0 manager.
CSample MakeSample(int32_t callerKind)
{
    SetIsPostScriptCore(kUnidrvCore);
    CSample s;
    s.printer = OpenSamplePrinter();
    std::string error;
    s.core = QvEmu::CPrintCore::Open(s.printer, error);
    if (!s.core)
        Die("cannot open the core driver");
    const auto description = CDXDSingleton::GetInstance().Get(s.printer);
    s.handler = std::make_unique<CDevmodeHandler>(s.printer, callerKind, description);
    s.partSize = s.handler->GetDevmodeSize();
    s.defaults = s.core->DefaultDevmode(static_cast<WORD>(s.partSize));
    BYTE* part = s.defaults.data() + s.defaults.size() - s.partSize;
    OEMDMPARAM param{
        sizeof(OEMDMPARAM), nullptr, s.printer, nullptr, nullptr, nullptr, nullptr, part,
        s.partSize};
    if (s.handler->GetDefaultDevmode(&param, false) != S_OK) {
        std::vector<BYTE> bare = s.core->DefaultDevmode(0);
        auto* barePublic = reinterpret_cast<DEVMODEW*>(bare.data());
        const auto bareHelper = s.core->HelperUni(barePublic, static_cast<DWORD>(bare.size()));
        CDeviceModelMgr manager;
        manager.SetDeviceDescription(description.get());
        manager.SetCoreHelperUni(bareHelper.get());
        manager.SetPrinter(s.printer);
        if (manager.Initialize(kInitModeUserInterface) != S_OK)
            Die("cannot initialise the device model manager");
        manager.LoadSettings(s.printer, 0, false, false);
        param.pPublicDMIn = barePublic;
        if (s.handler->CreateDefaultDevmode(&param, &manager) != S_OK)
            Die("cannot make the default DEVMODE");
    }
    s.application = s.defaults;
    auto* app = reinterpret_cast<DEVMODEW*>(s.application.data());
    app->dmPaperSize = DMPAPER_A3;
    app->dmOrientation = DMORIENT_LANDSCAPE;
    app->dmCopies = 3;
    app->dmDuplex = DMDUP_VERTICAL;
    app->dmColor = DMCOLOR_MONOCHROME;
    app->dmFields |= DM_DUPLEX | DM_COLOR;
    s.output = s.defaults;
    s.helper = s.core->Helper(reinterpret_cast<DEVMODEW*>(s.output.data()),
                              static_cast<DWORD>(s.output.size()));
    return s;
}

CSample& Sample(int32_t callerKind)
{
    static CSample render = MakeSample(CDevmodeHandler::kCallerRender);
    static CSample userInterface = MakeSample(CDevmodeHandler::kCallerUserInterface);
    SetIsPostScriptCore(kUnidrvCore);
    return callerKind == CDevmodeHandler::kCallerRender ? render : userInterface;
}

// The core's output DEVMODE back to the defaults (a copy of under 1 KB, part of every
// iteration) and the parameter block of one OEMDM_MERGE.
OEMDMPARAM ResetMerge(CSample& s)
{
    std::memcpy(s.output.data(), s.defaults.data(), s.output.size());
    return OEMDMPARAM{sizeof(OEMDMPARAM),
                      nullptr,
                      s.printer,
                      nullptr,
                      reinterpret_cast<DEVMODEW*>(s.application.data()),
                      reinterpret_cast<DEVMODEW*>(s.output.data()),
                      s.application.data() + s.application.size() - s.partSize,
                      s.output.data() + s.output.size() - s.partSize,
                      s.partSize};
}

SettingsBlob OutputPart(CSample& s)
{
    return {s.output.data() + s.output.size() - s.partSize, s.partSize};
}

// The application's part has been merged before (FirstMerge 0), as a DEVMODE an application got
// from the driver has, or is new (1): the first merge also reads the administrator presets.
void SetFirstMerge(CSample& s, bool first)
{
    s.application[s.application.size() - s.partSize + kPartFirstMergeOffset] = first ? 1 : 0;
}

// The user interface's OEMDM_MERGE: MergeDevmode, then UpdatePublicDevmode.
void BM_MergeUserInterface(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerUserInterface);
    SetFirstMerge(s, state.range(0) != 0);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        if (s.handler->MergeDevmode(&param) == S_OK)
            benchmark::DoNotOptimize(
                s.handler->UpdatePublicDevmode(param.pPublicDMOut, OutputPart(s), s.helper.get()));
    }
}
BENCHMARK(BM_MergeUserInterface)->ArgName("first")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same merge through the user-interface object's DevMode: its lock, its own handler (made by
// the first call, outside the timing), the public paper pair and the trace and dump tests.
void BM_MergeThroughIOemUI(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerUserInterface);
    SetFirstMerge(s, state.range(0) != 0);
    static const CComOwner<IPrintOemUI2> ui = [&] {
        UiProcessAttach(GetModuleHandleW(nullptr));
        void* factory = nullptr;
        void* object = nullptr;
        if (UiGetClassObject(CLSID_OEMUI, IID_IClassFactory, &factory) != S_OK)
            Die("no class factory");
        const CComOwner<IClassFactory> owner(static_cast<IClassFactory*>(factory));
        if (owner->CreateInstance(nullptr, IID_IPrintOemUI2, &object) != S_OK)
            Die("no user-interface object");
        CComOwner<IPrintOemUI2> made(static_cast<IPrintOemUI2*>(object));
        OEMDMPARAM size{};
        size.cbSize = sizeof(size);
        size.hPrinter = s.printer;
        if (made->PublishDriverInterface(s.helper.get()) != S_OK ||
            made->DevMode(OEMDM_SIZE, &size) != S_OK || size.cbBufSize != s.partSize)
            Die("the user-interface object does not take the sample's DEVMODE");
        return made;
    }();
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        benchmark::DoNotOptimize(ui->DevMode(OEMDM_MERGE, &param));
    }
}
BENCHMARK(BM_MergeThroughIOemUI)->ArgName("first")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The rendering side's OEMDM_MERGE: MergeDevmode, ApplyDmeRules, ApplyCustomizedSettings.
void BM_MergeRender(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerRender);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        benchmark::DoNotOptimize(s.handler->MergeDevmode(&param) |
                                 s.handler->ApplyDmeRules(&param));
        benchmark::DoNotOptimize(
            s.handler->ApplyCustomizedSettings(param.pPublicDMOut, OutputPart(s), s.helper.get()));
    }
}
BENCHMARK(BM_MergeRender)->Unit(benchmark::kMicrosecond);

// The steps alone, to see where a merge spends its time.
void BM_StepMergeDevmode(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerRender);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        benchmark::DoNotOptimize(s.handler->MergeDevmode(&param));
    }
}
BENCHMARK(BM_StepMergeDevmode)->Unit(benchmark::kMicrosecond);

void BM_StepConvertDevmode(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerRender);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        benchmark::DoNotOptimize(s.handler->ConvertDevmode(&param));
    }
}
BENCHMARK(BM_StepConvertDevmode)->Unit(benchmark::kMicrosecond);

void BM_StepApplyDmeRules(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerRender);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        benchmark::DoNotOptimize(s.handler->ApplyDmeRules(&param));
    }
}
BENCHMARK(BM_StepApplyDmeRules)->Unit(benchmark::kMicrosecond);

void BM_StepApplyCustomizedSettings(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerRender);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        benchmark::DoNotOptimize(
            s.handler->ApplyCustomizedSettings(param.pPublicDMOut, OutputPart(s), s.helper.get()));
    }
}
BENCHMARK(BM_StepApplyCustomizedSettings)->Unit(benchmark::kMicrosecond);

void BM_StepUpdatePublicDevmode(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerUserInterface);
    SetFirstMerge(s, state.range(0) != 0);
    for (auto _ : state) {
        OEMDMPARAM param = ResetMerge(s);
        (void)s.handler->ConvertDevmode(&param); // brings the application's FirstMerge over
        benchmark::DoNotOptimize(
            s.handler->UpdatePublicDevmode(param.pPublicDMOut, OutputPart(s), s.helper.get()));
    }
}
BENCHMARK(BM_StepUpdatePublicDevmode)
    ->ArgName("first")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond);

// OEMDM_DEFAULT once the image is cached: what every DEVMODE the core makes pays.
void BM_DefaultFromCache(benchmark::State& state)
{
    CSample& s = Sample(CDevmodeHandler::kCallerUserInterface);
    std::vector<BYTE> out(s.partSize);
    OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr,   s.printer, nullptr, nullptr, nullptr, nullptr,
                     out.data(),         s.partSize};
    for (auto _ : state)
        benchmark::DoNotOptimize(s.handler->GetDefaultDevmode(&param, true));
}
BENCHMARK(BM_DefaultFromCache);

} // namespace

BENCHMARK_MAIN();
