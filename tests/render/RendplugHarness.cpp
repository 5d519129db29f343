// The rendering plug-in under test.
#include "tests/render/RendplugHarness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "render/base/COemPDEV.h"
#include "render/base/RmResourceModule.h"
#include "render/shell/RmModule.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuSpooler.h"
#include "tools/sample/SamplePrinter.h"

namespace QvTest {

namespace fs = std::filesystem;

// Brings the plug-in up step by step and runs devices on it. The constructor installs and opens
// the printer, gets a class factory from the DLL or from the linked objects, creates the plug-in
// object, hands it the core's interfaces and asks for its private DEVMODE size. A failed step
// reports a test failure and returns early with m_oem still null, which is what Loaded() tests.
// After that, NewDevice composes a DEVMODE, Enable stores the OEM PDEV in the device and Disable
// clears it. SampleVariant and AttachInProcess prepare what the constructor needs, so they are
// called before it.
CRendplug::CRendplug(EPluginSource source, const fs::path& samplesDir) : m_source(source)
{
    const DWORD installed = samplesDir.empty() ? QvSample::InstallSamplePrinter()
                                               : QvSample::InstallSamplePrinter(samplesDir);
    if (installed != ERROR_SUCCESS) {
        ADD_FAILURE() << "the sample printer does not install: " << installed;
        return;
    }
    std::u16string name(QvSample::kPrinterName);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &m_printer, &defaults)) {
        ADD_FAILURE() << "the sample printer does not open";
        return;
    }
    std::string error;
    m_core = QvEmu::CPrintCore::Open(m_printer, error);
    if (!m_core) {
        ADD_FAILURE() << error;
        return;
    }
    PFN_DllGetClassObject getClassObject = &Qvpf::RmGetClassObject;
    if (source == EPluginSource::Dll) {
        const std::u16string file = QvEmu::DriverFolder() + u"\\rendplug.dll";
        m_module = LoadLibraryW(file.c_str());
        if (m_module == nullptr) {
            ADD_FAILURE() << "rendplug.dll does not load: " << GetLastError();
            return;
        }
        // An export that is not found gives null here, and the next check catches it.
        getClassObject = reinterpret_cast<PFN_DllGetClassObject>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_module, "DllGetClassObject")));
    }
    IClassFactory* factory = nullptr;
    if (getClassObject == nullptr || FAILED(getClassObject(CLSID_OEMRENDER, IID_IClassFactory,
                                                           reinterpret_cast<void**>(&factory)))) {
        ADD_FAILURE() << "no class factory";
        return;
    }
    IPrintOemUni3* oem = nullptr;
    const HRESULT made =
        factory->CreateInstance(nullptr, IID_IPrintOemUni3, reinterpret_cast<void**>(&oem));
    // The factory has done its work whether or not an object was made, so it is released before
    // the result is looked at.
    factory->Release();
    if (FAILED(made)) {
        ADD_FAILURE() << "no plug-in object";
        return;
    }
    // The core object is given a pointer into this buffer, so it is a member and must not be
    // resized while m_coreObject lives. It has 0x2000 bytes of private room because the plug-in's
    // real size is not known until the OEMDM_SIZE call below.
    m_helperDevmode = m_core->DefaultDevmode(0x2000);
    m_coreObject = QvEmu::NewUnidrvCoreObject(
        m_core->HelperUni(reinterpret_cast<DEVMODEW*>(m_helperDevmode.data()),
                          static_cast<DWORD>(m_helperDevmode.size())));
    if (FAILED(oem->PublishDriverInterface(m_coreObject.get()))) {
        ADD_FAILURE() << "the core's interfaces are refused";
        oem->Release();
        return;
    }
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = m_printer;
    // The upper bound is the private room given to the helper DEVMODE above, and it also lets the
    // size fit the WORD it is stored in.
    if (oem->DevMode(OEMDM_SIZE, &size) != S_OK || size.cbBufSize < 32 || size.cbBufSize > 0x2000) {
        ADD_FAILURE() << "no private DEVMODE size";
        oem->Release();
        return;
    }
    m_privateSize = static_cast<WORD>(size.cbBufSize);
    // Set as the last step. The failure paths above release the object themselves, so the
    // destructor has no second reference to drop.
    m_oem = oem;
}

CRendplug::~CRendplug()
{
    // The plug-in object goes before its module is freed, because Release runs code that lives in
    // that module. The printer handle was passed to the plug-in, so it is closed after both.
    if (m_oem != nullptr) {
        (void)m_oem->DisableDriver();
        m_oem->Release();
    }
    m_coreObject.reset();
    if (m_module != nullptr)
        FreeLibrary(m_module);
    if (m_printer != nullptr)
        ClosePrinter(m_printer);
}

std::unique_ptr<CTestDevice> CRendplug::NewDevice()
{
    auto device = std::make_unique<CTestDevice>();
    device->devmode = m_core->DefaultDevmode(m_privateSize);
    auto* dm = reinterpret_cast<DEVMODEW*>(device->devmode.data());
    // The private part follows the public DEVMODE and the core's own block. With a dmSize of 220
    // and a block of 100 bytes, for example, it would start at byte 320.
    BYTE* part = device->devmode.data() + dm->dmSize + m_core->BlockSize();
    // A second DEVMODE without a private part serves as the public input, so the plug-in does not
    // read from the buffer it writes to.
    std::vector<BYTE> coreDefaults = m_core->DefaultDevmode(0);
    OEMDMPARAM param{};
    param.cbSize = sizeof(param);
    param.hPrinter = m_printer;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(coreDefaults.data());
    param.pPublicDMOut = dm;
    param.pOEMDMOut = part;
    param.cbBufSize = m_privateSize;
    if (m_oem->DevMode(OEMDM_DEFAULT, &param) != S_OK) {
        ADD_FAILURE() << "no default private part";
        return nullptr;
    }
    DEVOBJ& devobj = device->devobj;
    devobj.dwSize = sizeof(DEVOBJ);
    devobj.hPrinter = m_printer;
    // Null for the in-process plug-in, which has no module loaded here.
    devobj.hOEM = m_module;
    // This pointer and the next lead into device->devmode, so that vector must not be resized
    // while the device object is in use.
    devobj.pPublicDM = dm;
    devobj.pOEMDM = part;
    // The engine's device: the render device only keeps it, so any token of this device does.
    devobj.hEngine = reinterpret_cast<HANDLE>(&device->patterns);
    device->gdi.ulLogPixelsX = device->gdi.ulLogPixelsY = 600;
    // At 600 dpi the A4 sheet is 4960 by 7014 dots. Taking 100 dots off every side leaves 4760 by
    // 6814, which agrees with the origin of 100, 100 that Enable passes.
    device->gdi.ulHorzRes = 4760;
    device->gdi.ulVertRes = 6814;
    device->gdi.szlPhysSize = {4960, 7014};
    return device;
}

// The adjustments come before EnablePDEV on the same thread, because the plug-in parks its PDEV
// for that thread in the first and takes it up in the second. The results of the adjustments and
// of EnableDriver are dropped, and the caller sees what EnablePDEV returned.
HRESULT CRendplug::Enable(CTestDevice& device)
{
    PDEV_IMAGEABLE_AREA area{100, 100, static_cast<LONG>(device.gdi.ulHorzRes),
                             static_cast<LONG>(device.gdi.ulVertRes)};
    PDEV_PAPER_SIZE paper{device.gdi.szlPhysSize.cx, device.gdi.szlPhysSize.cy};
    BOOL done = FALSE;
    (void)m_oem->GetPDEVAdjustment(&device.devobj, PDEV_ADJUST_IMAGEABLE_AREA_TYPE, &area,
                                   sizeof(area), &done);
    (void)m_oem->GetPDEVAdjustment(&device.devobj, PDEV_ADJUST_PAPER_SIZE_TYPE, &paper,
                                   sizeof(paper), &done);
    PDEVOEM pdev = nullptr;
    DRVENABLEDATA table{};
    (void)m_oem->EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table);
    const HRESULT hr = m_oem->EnablePDEV(&device.devobj, const_cast<PWSTR>(u"QV Vantor Color 7"),
                                         HS_DDI_MAX, device.patterns, sizeof(GDIINFO), &device.gdi,
                                         sizeof(DEVINFO), &device.dev, &table, &pdev);
    device.devobj.pdevOEM = pdev;
    return hr;
}

HRESULT CRendplug::Disable(CTestDevice& device)
{
    const HRESULT hr = m_oem->DisablePDEV(&device.devobj);
    // Cleared whatever the result, so OemPdev and Model give null from here on.
    device.devobj.pdevOEM = nullptr;
    return hr;
}

Qvpf::COemPDEVBase* CRendplug::OemPdev(const CTestDevice& device)
{
    return static_cast<Qvpf::COemPDEVBase*>(device.devobj.pdevOEM);
}

Qvpf::IDeviceModelMgr* CRendplug::Model(const CTestDevice& device)
{
    Qvpf::COemPDEVBase* pdev = OemPdev(device);
    return pdev != nullptr ? pdev->GetDeviceModelMgr() : nullptr;
}

fs::path SampleVariant(const std::vector<std::pair<std::string, std::string>>& replacements,
                       const std::string& includeName)
{
    const fs::path folder = QvEmu::MachineRoot() / "sample-variant";
    std::error_code ec;
    // The folder is the same for every call, so a new variant replaces the one before it and a
    // path returned earlier then shows the new text.
    fs::remove_all(folder, ec);
    fs::copy(QvSample::DefaultSamplesDir(), folder, fs::copy_options::recursive, ec);
    const fs::path include = folder / includeName;
    // Binary mode keeps the line ends as they are, so a search text that spans lines has to match
    // those of the file.
    std::ifstream in(include, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    for (const auto& [from, to] : replacements) {
        // The first match alone is replaced. The pairs run in order over text already changed, so
        // a later pair can match what an earlier one put in.
        const size_t at = text.find(from);
        if (at == std::string::npos)
            ADD_FAILURE() << includeName << " holds no \"" << from << "\"";
        else
            text.replace(at, from.size(), to);
    }
    std::ofstream(include, std::ios::binary | std::ios::trunc) << text;
    return folder;
}

// Returns null with a test failure when the file cannot be written or loaded, and then nothing is
// attached. After a success the caller ends the attachment with RmProcessDetach.
HMODULE AttachInProcess(const std::u16string& windowsPath)
{
    QvEmu::CResourceModuleBuilder builder;
    if (!builder.AddString(0x0409, 1, u"render plug-in") || !builder.Save(windowsPath)) {
        ADD_FAILURE() << "no module file";
        return nullptr;
    }
    const HMODULE module = LoadLibraryExW(windowsPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (module == nullptr)
        ADD_FAILURE() << "the module file does not load: " << GetLastError();
    else {
        // A folder cached before attach was read without a module handle: the host program's.
        Qvpf::ForgetModuleFolder();
        Qvpf::RmProcessAttach(module);
    }
    return module;
}

} // namespace QvTest
