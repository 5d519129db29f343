// Fuzz target: the DrvEscape hook over every escape code (the plug-ins' private ones, the render
// device's and the applications'), with input and output buffers of exactly the sizes given, on
// a render device enabled from the sample printer as the core enables it, with a document's
// information in place for the job data; the device's page state and job options are set from
// the input first, so the page escapes run inside and outside a page.
//
// Input: byte 0 picks the escape (an index into the codes the device knows, with the query and
// an unknown code among them; bit 7 takes the code's high half from byte 1), bytes 2-3 the
// output size (little-endian, at most 4096), byte 4 the page flags, byte 5 the pages per sheet,
// byte 6 the stamp and header/footer switches, bytes 7-8 the pages done; the rest is the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSetUp.h"
#include "fuzz/PluginObject.h"
#include "render/base/COemPDEV.h"
#include "render/base/DocumentInfoUni.h"
#include "render/base/RmPdev.h"
#include "render/shell/DdiHooks.h"
#include "render/escape/RenderEscapes.h"
#include "render/shell/RmModule.h"
#include "platform/WinDdi.h"
#include "platform/WinModule.h"
#include "platform/WinOemUni.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/ddwriter/DdWriter.h"
#include "tools/sample/SamplePrinter.h"

namespace {

constexpr ULONG kCodes[] = {
    0x0008,     0x0011,     0x0013,     0x0014,     0x1071,     0x1072,     0x1073, 0x1074,
    0x1078,     0x1080,     0x1081,     0x1082,     0x1083,     0x1084,     0x1085, 0x1086,
    0x5001,     0x5003,     0x5004,     0x5006,     0x5007,     0x5008,     0x500D, 0x5028,
    0x5029,     0x502B,     0x502E,     0x5033,     0x5034,     0x5043,     0x5044, 0x5002,
    0x5150446A, 0x5150446C, 0x5150446D, 0x5150446E, 0x5150446F, 0x51565056,
};

struct CDevice
{
    HANDLE printer = nullptr;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> helperDevmode;
    QvEmu::ComOwner<IUnknown> coreObject;
    QvEmu::ComOwner<IPrintOemUni3> oem;
    std::vector<BYTE> devmode;
    DEVOBJ devobj{};
    GDIINFO gdi{};
    DEVINFO dev{};
    HSURF patterns[HS_DDI_MAX] = {};
    SURFOBJ surface{};
    Qvpf::RmPdev* pdev = nullptr;
    PFN_DrvEscape escape = nullptr;
};

CDevice* g_device = nullptr;

// The plug-in object made and handed the core's interfaces, a DEVMODE composed with it, and the
// device enabled on it, as the core runs these steps.
void EnableSampleDevice(CDevice& d)
{
    // The fuzz build makes no driver modules: the device-data pair the device needs is written
    // from its source into a folder of the run's own.
    const std::filesystem::path modules = QvEmu::MachineRoot() / "escape-modules";
    std::filesystem::create_directories(modules);
    std::ifstream source(QvSample::DefaultSamplesDir() / "QVVantorC7.ddt");
    QvTools::CDdWriter writer;
    std::string parseError;
    if (!QvTools::ParseDdSource(source, writer, parseError) ||
        !writer.Write(modules / "QVVantorC7.DDD"))
        QvFuzz::SetUpFailed("the device data cannot be written");
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), modules) != ERROR_SUCCESS)
        QvFuzz::SetUpFailed("the sample printer cannot be installed");
    std::u16string name(QvSample::kPrinterName);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &d.printer, &access))
        QvFuzz::SetUpFailed("the sample printer cannot be opened");
    std::string error;
    d.core = QvEmu::CPrintCore::Open(d.printer, error);
    if (!d.core)
        QvFuzz::SetUpFailed(error.c_str());
    Qvpf::RmProcessAttach(GetModuleHandleW(nullptr));
    IPrintOemUni3* oem = QvFuzz::MakePluginObject<IPrintOemUni3>(
        Qvpf::RmGetClassObject, CLSID_OEMRENDER, IID_IPrintOemUni3);
    if (oem == nullptr)
        QvFuzz::SetUpFailed("the rendering plug-in object cannot be made");
    d.oem.reset(oem);
    d.helperDevmode = d.core->DefaultDevmode(0x2000);
    d.coreObject = QvEmu::NewUnidrvCoreObject(
        d.core->HelperUni(reinterpret_cast<DEVMODEW*>(d.helperDevmode.data()),
                          static_cast<DWORD>(d.helperDevmode.size())));
    if (d.oem->PublishDriverInterface(d.coreObject.get()) != S_OK)
        QvFuzz::SetUpFailed("the rendering plug-in refuses the core's interfaces");
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = d.printer;
    if (d.oem->DevMode(OEMDM_SIZE, &size) != S_OK || size.cbBufSize > 0x2000)
        QvFuzz::SetUpFailed("no private DEVMODE size");
    const auto privateSize = static_cast<WORD>(size.cbBufSize);
    d.devmode = d.core->DefaultDevmode(privateSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(d.devmode.data());
    BYTE* part = d.devmode.data() + dm->dmSize + d.core->BlockSize();
    std::vector<BYTE> coreDefaults = d.core->DefaultDevmode(0);
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.hPrinter = d.printer;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDefaults.data());
    param.pPublicDMOut = dm;
    param.pOEMDMOut = part;
    param.cbBufSize = privateSize;
    if (d.oem->DevMode(OEMDM_DEFAULT, &param) != S_OK)
        QvFuzz::SetUpFailed("no default private part");
    d.devobj.dwSize = sizeof(DEVOBJ);
    d.devobj.hPrinter = d.printer;
    d.devobj.pPublicDM = dm;
    d.devobj.pOEMDM = part;
    d.devobj.hEngine = reinterpret_cast<HANDLE>(&d.patterns);
    d.gdi.ulLogPixelsX = d.gdi.ulLogPixelsY = 600;
    d.gdi.ulHorzRes = 4760;
    d.gdi.ulVertRes = 6814;
    d.gdi.szlPhysSize = {4960, 7014};
    PDEV_IMAGEABLE_AREA area{100, 100, 4760, 6814};
    PDEV_PAPER_SIZE paper{4960, 7014};
    BOOL done = FALSE;
    (void)d.oem->GetPDEVAdjustment(&d.devobj, PDEV_ADJUST_IMAGEABLE_AREA_TYPE, &area, sizeof(area),
                                   &done);
    (void)d.oem->GetPDEVAdjustment(&d.devobj, PDEV_ADJUST_PAPER_SIZE_TYPE, &paper, sizeof(paper),
                                   &done);
    PDEVOEM pdev = nullptr;
    DRVENABLEDATA table{};
    (void)d.oem->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table);
    if (d.oem->EnablePDEV(&d.devobj, name.data(), HS_DDI_MAX, d.patterns, sizeof(GDIINFO), &d.gdi,
                          sizeof(DEVINFO), &d.dev, &table, &pdev) != S_OK ||
        pdev == nullptr)
        QvFuzz::SetUpFailed("the render device cannot be enabled");
    d.devobj.pdevOEM = pdev;
    d.surface.dhpdev = reinterpret_cast<DHPDEV>(&d.devobj);
    auto* oemPdev = static_cast<Qvpf::COemPDEVUni*>(pdev);
    d.pdev = oemPdev->RenderPdev();
    if (!Qvpf::IsValidRmPdev(d.pdev))
        QvFuzz::SetUpFailed("the render device is not valid");
    // The job data by escape and the packet land in a document's information.
    oemPdev->SetDocumentInfo(std::make_unique<Qvpf::DocumentInfoUni>());
    for (const DRVFN& fn : Qvpf::HookTable(true))
        if (fn.iFunc == INDEX_DrvEscape)
            d.escape = reinterpret_cast<PFN_DrvEscape>(fn.pfn);
    if (d.escape == nullptr)
        QvFuzz::SetUpFailed("the hook table holds no DrvEscape");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    g_device = new CDevice; // lives for the whole run
    EnableSampleDevice(*g_device);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    Qvpf::RmPdev& p = *g_device->pdev;
    ULONG code = kCodes[(data[0] & 0x7F) % std::size(kCodes)];
    if ((data[0] & 0x80) != 0)
        code |= static_cast<ULONG>(data[1]) << 16;
    const size_t outSize = std::min<size_t>(data[2] | (data[3] << 8), 4096);
    // Documents are not started here: the flags say how far a page is open, never that the job
    // stream is.
    p.pageFlags = data[4] & static_cast<uint8_t>(~Qvpf::kPageJobOpen);
    p.pageState.pdev = &p;
    p.jobOptions.pagesPerSheet = data[5] & 0x1F;
    p.jobOptions.StampPerPage = data[6] & 1;
    p.jobOptions.StampPerSheet = (data[6] >> 1) & 1;
    p.jobOptions.StampFirstPageOnly = (data[6] >> 2) & 1;
    p.jobOptions.BookletHeaderFooterSwitch = (data[6] >> 3) & 1;
    p.jobOptions.skipBlankPages = (data[6] >> 4) & 1;
    p.layout.bookletTwoUp = (data[6] >> 5) & 1;
    p.headerFooterSwitch = (data[6] >> 6) & 1;
    p.stampSwitch = (data[6] >> 7) & 1;
    p.logicalPages = static_cast<uint16_t>(data[7] | (data[8] << 8));
    p.physicalPageNumber = static_cast<uint16_t>(p.logicalPages / 2 + 1);

    // Buffers of exactly the sizes given, so a read or write past them is caught.
    const size_t inSize = size - 9;
    std::unique_ptr<uint8_t[]> in(inSize != 0 ? new uint8_t[inSize] : nullptr);
    std::copy_n(data + 9, inSize, in.get());
    std::unique_ptr<uint8_t[]> out(outSize != 0 ? new uint8_t[outSize] : nullptr);
    (void)g_device->escape(&g_device->surface, code, static_cast<ULONG>(inSize), in.get(),
                           static_cast<ULONG>(outSize), out.get());
    return 0;
}
