// What the rendering plug-in's shell costs the core per device context: GetPDEVAdjustment (both
// requests), EnablePDEV and DisablePDEV of one device, beside GetPDEVAdjustment alone on a fresh
// device and on a device whose OEM PDEV is set up; and OEMDM_MERGE of an application's DEVMODE
// through the plug-in's DevMode, beside the DEVMODE handler's own merge steps.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "core/devmode/CDevmodeHandler.h"
#include "render/shell/RmModule.h"
#include "platform/WinModule.h"
#include "platform/WinOemUni.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

#include "bench/support/BenchPrinter.h"
#include "tests/render/FontBlock.h"
#include "tools/ddwriter/DdWriter.h"
#include "platform/emu/EmuSpooler.h"

namespace {

using QvBench::Die;

// The plug-in object over the sample printer with the core's interfaces, and the printer's
// DEVMODE as the core composes it.
struct CPlugin
{
    HANDLE printer = nullptr;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> helperDevmode;
    QvEmu::ComOwner<IUnknown> coreObject;
    IPrintOemUni3* oem = nullptr;
    WORD partSize = 0;
    std::vector<BYTE> devmode;
    std::vector<BYTE> application;

    BYTE* PartOf(std::vector<BYTE>& dm)
    {
        return dm.data() + reinterpret_cast<DEVMODEW*>(dm.data())->dmSize + core->BlockSize();
    }
};

CPlugin& Plugin()
{
    static CPlugin p = [] {
        CPlugin s;
        QvEmu::UseFreshMachine();
        if (QvSample::InstallSamplePrinter() != ERROR_SUCCESS)
            Die("cannot install the sample printer");
        std::u16string name(QvSample::kPrinterName);
        PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
        if (!OpenPrinterW(name.data(), &s.printer, &access))
            Die("cannot open the sample printer");
        std::string error;
        s.core = QvEmu::CPrintCore::Open(s.printer, error);
        if (!s.core)
            Die(error.c_str());
        Qvpf::RmProcessAttach(GetModuleHandleW(nullptr));
        IClassFactory* factory = nullptr;
        if (Qvpf::RmGetClassObject(CLSID_OEMRENDER, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)) != S_OK ||
            factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&s.oem)) !=
                S_OK)
            Die("no plug-in object");
        factory->Release();
        s.helperDevmode = s.core->DefaultDevmode(0x2000);
        s.coreObject = QvEmu::NewUnidrvCoreObject(
            s.core->HelperUni(reinterpret_cast<DEVMODEW*>(s.helperDevmode.data()),
                              static_cast<DWORD>(s.helperDevmode.size())));
        if (s.oem->PublishDriverInterface(s.coreObject.get()) != S_OK)
            Die("the core's interfaces are refused");
        OEMDMPARAM param{};
        param.cbSize = sizeof(param);
        param.hPrinter = s.printer;
        if (s.oem->DevMode(OEMDM_SIZE, &param) != S_OK)
            Die("no private part size");
        s.partSize = static_cast<WORD>(param.cbBufSize);
        s.devmode = s.core->DefaultDevmode(s.partSize);
        std::vector<BYTE> coreDefaults = s.core->DefaultDevmode(0);
        param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDefaults.data());
        param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(s.devmode.data());
        param.pOEMDMOut = s.PartOf(s.devmode);
        param.cbBufSize = s.partSize;
        if (s.oem->DevMode(OEMDM_DEFAULT, &param) != S_OK)
            Die("no default private part");
        // The application's copy: A3, landscape, two copies.
        s.application = s.devmode;
        auto* dm = reinterpret_cast<DEVMODEW*>(s.application.data());
        dm->dmFields |= DM_PAPERSIZE | DM_ORIENTATION | DM_COPIES;
        dm->dmPaperSize = DMPAPER_A3;
        dm->dmOrientation = DMORIENT_LANDSCAPE;
        dm->dmCopies = 2;
        return s;
    }();
    return p;
}

DEVOBJ DevobjOf(CPlugin& p, std::vector<BYTE>& devmode)
{
    DEVOBJ devobj{};
    devobj.dwSize = sizeof(devobj);
    devobj.hPrinter = p.printer;
    devobj.pPublicDM = reinterpret_cast<DEVMODEW*>(devmode.data());
    devobj.pOEMDM = p.PartOf(devmode);
    // The engine's device: the render device only keeps it.
    devobj.hEngine = reinterpret_cast<HANDLE>(&p);
    return devobj;
}

void Adjust(CPlugin& p, DEVOBJ& devobj)
{
    PDEV_IMAGEABLE_AREA area{0, 0, 4760, 6814};
    PDEV_PAPER_SIZE paper{4960, 7014};
    BOOL done = FALSE;
    (void)p.oem->GetPDEVAdjustment(&devobj, PDEV_ADJUST_IMAGEABLE_AREA_TYPE, &area, sizeof(area),
                                   &done);
    (void)p.oem->GetPDEVAdjustment(&devobj, PDEV_ADJUST_PAPER_SIZE_TYPE, &paper, sizeof(paper),
                                   &done);
}

PDEVOEM Enable(CPlugin& p, DEVOBJ& devobj)
{
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[HS_DDI_MAX] = {};
    PDEVOEM pdev = nullptr;
    if (p.oem->EnablePDEV(&devobj, nullptr, HS_DDI_MAX, patterns, sizeof(gdi), &gdi, sizeof(dev),
                          &dev, nullptr, &pdev) != S_OK)
        Die("EnablePDEV fails");
    devobj.pdevOEM = pdev;
    return pdev;
}

// What a device context costs the plug-in: both adjustments, enable, disable.
void BM_DeviceContext(benchmark::State& state)
{
    CPlugin& p = Plugin();
    for (auto _ : state) {
        DEVOBJ devobj = DevobjOf(p, p.devmode);
        Adjust(p, devobj);
        benchmark::DoNotOptimize(Enable(p, devobj));
        (void)p.oem->DisablePDEV(&devobj);
    }
}
BENCHMARK(BM_DeviceContext)->Unit(benchmark::kMillisecond);

// GetPDEVAdjustment of a new device: an OEM PDEV is made, set up and parked.
void BM_AdjustmentOfANewDevice(benchmark::State& state)
{
    CPlugin& p = Plugin();
    for (auto _ : state) {
        DEVOBJ devobj = DevobjOf(p, p.devmode);
        Adjust(p, devobj);
        state.PauseTiming();
        (void)p.oem->DisableDriver(); // drops the parked OEM PDEV
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AdjustmentOfANewDevice)->Unit(benchmark::kMillisecond);

// GetPDEVAdjustment of an enabled device: its OEM PDEV's model is set up again.
void BM_AdjustmentOfAnEnabledDevice(benchmark::State& state)
{
    CPlugin& p = Plugin();
    DEVOBJ devobj = DevobjOf(p, p.devmode);
    Enable(p, devobj);
    for (auto _ : state)
        Adjust(p, devobj);
    (void)p.oem->DisablePDEV(&devobj);
}
BENCHMARK(BM_AdjustmentOfAnEnabledDevice)->Unit(benchmark::kMillisecond);

// GetPDEVAdjustment that works its sizes out on a short-lived render device: an EnablePDEV (not
// timed) clears the sizes the last one kept.
void BM_UncachedAdjustment(benchmark::State& state)
{
    CPlugin& p = Plugin();
    for (auto _ : state) {
        state.PauseTiming();
        DEVOBJ enabled = DevobjOf(p, p.devmode);
        Enable(p, enabled);
        (void)p.oem->DisablePDEV(&enabled);
        DEVOBJ devobj = DevobjOf(p, p.devmode);
        state.ResumeTiming();
        Adjust(p, devobj);
        state.PauseTiming();
        (void)p.oem->DisableDriver();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UncachedAdjustment)->Unit(benchmark::kMillisecond);

// GetPDEVAdjustment answered from the sizes its first request computed.
void BM_CachedAdjustment(benchmark::State& state)
{
    CPlugin& p = Plugin();
    DEVOBJ devobj = DevobjOf(p, p.devmode);
    Adjust(p, devobj);
    for (auto _ : state)
        Adjust(p, devobj);
    (void)p.oem->DisableDriver();
}
BENCHMARK(BM_CachedAdjustment)->Unit(benchmark::kMicrosecond);

// OEMDM_MERGE of the application's copy into a fresh copy of the printer's DEVMODE.
OEMDMPARAM MergeParam(CPlugin& p, std::vector<BYTE>& output)
{
    std::memcpy(output.data(), p.devmode.data(), output.size());
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.hPrinter = p.printer;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(p.application.data());
    param.pOEMDMIn = p.PartOf(p.application);
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(output.data());
    param.pOEMDMOut = p.PartOf(output);
    param.cbBufSize = p.partSize;
    return param;
}

// OEMDM_MERGE through the plug-in object, beside the handler's steps alone.
void BM_MergeThroughTheShell(benchmark::State& state)
{
    CPlugin& p = Plugin();
    std::vector<BYTE> output = p.devmode;
    for (auto _ : state) {
        OEMDMPARAM param = MergeParam(p, output);
        benchmark::DoNotOptimize(p.oem->DevMode(OEMDM_MERGE, &param));
    }
}
BENCHMARK(BM_MergeThroughTheShell)->Unit(benchmark::kMicrosecond);

void BM_MergeByTheHandlerAlone(benchmark::State& state)
{
    CPlugin& p = Plugin();
    Qvpf::CDevmodeHandler handler(p.printer, Qvpf::CDevmodeHandler::kCallerRender);
    const auto helper = p.core->HelperUni(reinterpret_cast<DEVMODEW*>(p.helperDevmode.data()),
                                          static_cast<DWORD>(p.helperDevmode.size()));
    std::vector<BYTE> output = p.devmode;
    for (auto _ : state) {
        OEMDMPARAM param = MergeParam(p, output);
        HRESULT hr = handler.MergeDevmode(&param);
        hr |= handler.ApplyDmeRules(&param);
        (void)handler.ApplyCustomizedSettings(
            param.pPublicDMOut, {static_cast<BYTE*>(param.pOEMDMOut), p.partSize}, helper.get());
        benchmark::DoNotOptimize(hr);
    }
}
BENCHMARK(BM_MergeByTheHandlerAlone)->Unit(benchmark::kMicrosecond);

// The sample's device data with 200 more papers ahead of its own and 200 device fonts, written
// over the driver's pair once.
void UseLargeDeviceData()
{
    static const bool written = [] {
        QvTools::CDdWriter writer;
        for (uint16_t i = 0; i < 200; ++i) {
            QvTools::DdPaperSpec paper;
            paper.name.text = "Paper " + std::to_string(i);
            paper.geometry[0] = 7;
            paper.geometry[1] = 2;
            paper.geometry[2] = 4;
            paper.mediaCode = 'Q';
            writer.AddPaper(QvTools::kDdFileDdd, static_cast<uint16_t>(1000 + i), paper);
        }
        std::ifstream source(QvSample::DefaultSamplesDir() / "QVVantorC7.ddt");
        std::string error;
        if (!QvTools::ParseDdSource(source, writer, error))
            Die(error.c_str());
        for (uint16_t i = 0; i < 200; ++i) {
            QvTest::FontBlockSpec spec;
            spec.key = spec.name = "Font " + std::to_string(i);
            spec.kerning = {{'A', 'V', -70}, {'T', 'o', -80}};
            QvTools::DdFontSpec font;
            font.name.text = spec.key;
            font.text.text = "Helvetica";
            font.list1.push_back({spec.key});
            font.data = QvTest::FontBlock(spec);
            writer.AddFont(QvTools::kDdFileCdd, static_cast<uint16_t>(100 + i), font);
        }
        const auto path = QvEmu::HostPathOf(QvEmu::DriverFolder() + u"\\QVVantorC7.DDD");
        if (!path || !writer.Write(*path))
            Die("cannot write the large device data");
        return true;
    }();
    (void)written;
}

// A device context over the large device data: its fonts and papers are all read at enable.
void BM_DeviceContextOn200FontsAnd200Papers(benchmark::State& state)
{
    CPlugin& p = Plugin();
    UseLargeDeviceData();
    for (auto _ : state) {
        DEVOBJ devobj = DevobjOf(p, p.devmode);
        Adjust(p, devobj);
        benchmark::DoNotOptimize(Enable(p, devobj));
        (void)p.oem->DisablePDEV(&devobj);
    }
}
BENCHMARK(BM_DeviceContextOn200FontsAnd200Papers)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
