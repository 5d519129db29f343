// Fuzz target: an application's DEVMODE (public part, driver extra, the private part inside it or
// beside it) converted and merged into the sample printer's default DEVMODE: through the DEVMODE
// handler as the rendering plug-in drives it, through the user-interface object's DevMode under
// either core driver, and through the rendering plug-in object's own DevMode.
//
// Input: byte 0 picks the way in (bits 0-1: 0 the rendering side's handler, 1 the user-interface
// object under Unidrv, 2 under PostScript, 3 the rendering plug-in object;
// bit 2 MERGE instead of CONVERT,
// bit 3 the part beside the DEVMODE, bit 4 no public DEVMODE and the part beside); bytes 1-2
// (little-endian) the part's offset inside the DEVMODE; the rest is the DEVMODE, then the part when
// it lies beside.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/devmode/CDevmodeHandler.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
#include "platform/base/NoDestructor.h"
#include "fuzz/FuzzSetUp.h"
#include "fuzz/PluginObject.h"
#include "render/shell/RmModule.h"
#include "ui/shell/UiModule.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinOemUni.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

// One plug-in's view of one sample printer, kept for the whole process as the shells keep theirs:
// the core's output DEVMODE is one buffer, reset to the defaults before each input, because the
// core helper (and the handler's light access through it) stays bound to it.
struct CSession
{
    HANDLE printer = nullptr;
    int32_t coreKind = kUnidrvCore;
    std::shared_ptr<QvEmu::CPrintCore> core;
    QvEmu::ComOwner<IPrintCoreHelper> helper;
    std::unique_ptr<CDevmodeHandler> handler;
    std::vector<BYTE> defaults; // the default DEVMODE with its private part at the end
    std::vector<BYTE> output;   // the core's output DEVMODE
    uint32_t partSize = 0;
    // The rendering plug-in object, in place of the handler (its own, made at its first call).
    QvEmu::ComOwner<IUnknown> coreObject;
    QvEmu::ComOwner<IPrintOemUni3> shell;
    // The user-interface object, in place of the handler, with the core UI it was handed.
    QvEmu::ComOwner<IPrintOemUI2> ui;
    QvEmu::ComOwner<IPrintCoreUI2> coreUI;
};

// Kept past the exit handlers: the objects' settings end scopes whose list is a static of its own.
NoDestructor<std::vector<CSession>> g_sessionStore;
std::vector<CSession>& g_sessions = *g_sessionStore;

HANDLE OpenSample(QvSample::ESampleCore core)
{
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), QvSample::DefaultModulesDir(),
                                       core) != ERROR_SUCCESS)
        QvFuzz::SetUpFailed("the sample printer cannot be installed");
    std::u16string name(QvSample::PrinterNameOf(core));
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(name.data(), &printer, &access))
        QvFuzz::SetUpFailed("the sample printer cannot be opened");
    return printer;
}

// OEMDM_SIZE, then OEMDM_DEFAULT as the shells run it: the stored image, else new defaults from a
// manager loaded with store kind 0.
CSession MakeSession(HANDLE printer, int32_t coreKind, int32_t callerKind)
{
    SetIsPostScriptCore(coreKind);
    CSession s;
    s.printer = printer;
    s.coreKind = coreKind;
    std::string error;
    s.core = QvEmu::CPrintCore::Open(printer, error);
    if (!s.core)
        QvFuzz::SetUpFailed(error.c_str());
    const auto description = CDXDSingleton::GetInstance().Get(printer);
    s.handler = std::make_unique<CDevmodeHandler>(printer, callerKind, description);
    s.partSize = s.handler->GetDevmodeSize();
    s.defaults = s.core->DefaultDevmode(static_cast<WORD>(s.partSize));
    auto* publicPart = reinterpret_cast<DEVMODEW*>(s.defaults.data());
    BYTE* part = s.defaults.data() + s.defaults.size() - s.partSize;
    OEMDMPARAM param{sizeof(OEMDMPARAM), nullptr, printer, nullptr,
                     publicPart,         nullptr, nullptr, part,
                     s.partSize};
    if (s.handler->GetDefaultDevmode(&param, callerKind == CDevmodeHandler::kCallerUserInterface) !=
        S_OK) {
        // The manager sees the core's default DEVMODE without our part, as at OEMDM_DEFAULT.
        std::vector<BYTE> bare = s.core->DefaultDevmode(0);
        auto* barePublic = reinterpret_cast<DEVMODEW*>(bare.data());
        const auto bareHelper = s.core->Helper(barePublic, static_cast<DWORD>(bare.size()));
        CDeviceModelMgr manager;
        manager.SetDeviceDescription(description.get());
        if (coreKind == kUnidrvCore)
            manager.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(bareHelper.get()));
        else
            manager.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(bareHelper.get()));
        manager.SetPrinter(printer);
        if (manager.Initialize(callerKind == CDevmodeHandler::kCallerRender
                                   ? kInitModeRender
                                   : kInitModeUserInterface) != S_OK)
            QvFuzz::SetUpFailed("the device model manager cannot be initialised");
        manager.LoadSettings(printer, 0, false, false);
        param.pPublicDMIn = barePublic;
        if (s.handler->CreateDefaultDevmode(&param, &manager) != S_OK)
            QvFuzz::SetUpFailed("the default DEVMODE cannot be made");
    }
    s.output = s.defaults;
    s.helper = s.core->Helper(reinterpret_cast<DEVMODEW*>(s.output.data()),
                              static_cast<DWORD>(s.output.size()));
    return s;
}

// The user-interface object over the printer, handed the core's helper (and, under PostScript,
// its user interface) as the core hands them, its defaults made by its own SIZE and DEFAULT.
CSession MakeUiSession(HANDLE printer, int32_t coreKind)
{
    CSession s;
    s.printer = printer;
    s.coreKind = coreKind;
    std::string error;
    s.core = QvEmu::CPrintCore::Open(printer, error);
    if (!s.core)
        QvFuzz::SetUpFailed(error.c_str());
    IPrintOemUI2* ui = QvFuzz::MakePluginObject<IPrintOemUI2>(Qvpf::UiGetClassObject, CLSID_OEMUI,
                                                              IID_IPrintOemUI2);
    if (ui == nullptr)
        QvFuzz::SetUpFailed("the user-interface object cannot be made");
    s.ui.reset(ui);
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = printer;
    if (s.ui->DevMode(OEMDM_SIZE, &size) != S_OK)
        QvFuzz::SetUpFailed("the user-interface object gives no private DEVMODE size");
    s.partSize = size.cbBufSize;
    s.defaults = s.core->DefaultDevmode(static_cast<WORD>(s.partSize));
    s.output = s.defaults;
    auto* bound = reinterpret_cast<DEVMODEW*>(s.output.data());
    const auto boundSize = static_cast<DWORD>(s.output.size());
    if (coreKind == kPostScriptCore) {
        s.helper.reset(s.core->HelperPS(bound, boundSize).release());
        s.coreUI = s.core->HelperUI2();
    } else {
        s.helper.reset(s.core->HelperUni(bound, boundSize).release());
    }
    if (s.ui->PublishDriverInterface(s.helper.get()) != S_OK ||
        (s.coreUI && s.ui->PublishDriverInterface(s.coreUI.get()) != S_OK))
        QvFuzz::SetUpFailed("the user-interface object refuses the core's interfaces");
    std::vector<BYTE> bare = s.core->DefaultDevmode(0);
    OEMDMPARAM param{sizeof(OEMDMPARAM),
                     nullptr,
                     printer,
                     nullptr,
                     reinterpret_cast<DEVMODEW*>(bare.data()),
                     reinterpret_cast<DEVMODEW*>(s.defaults.data()),
                     nullptr,
                     s.defaults.data() + s.defaults.size() - s.partSize,
                     s.partSize};
    if (s.ui->DevMode(OEMDM_DEFAULT, &param) != S_OK)
        QvFuzz::SetUpFailed("the user-interface object gives no default DEVMODE");
    std::memcpy(s.output.data(), s.defaults.data(), s.output.size());
    return s;
}

// Bytes of a little-endian u16 at an offset of the input, 0 past its end.
uint16_t U16At(const uint8_t* data, size_t size, size_t offset)
{
    const uint16_t low = offset < size ? data[offset] : 0;
    const uint16_t high = offset + 1 < size ? data[offset + 1] : 0;
    return static_cast<uint16_t>(low | high << 8);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    const HANDLE unidrv = OpenSample(QvSample::ESampleCore::Unidrv);
    const HANDLE postScript = OpenSample(QvSample::ESampleCore::PostScript);
    g_sessions.push_back(MakeSession(unidrv, kUnidrvCore, CDevmodeHandler::kCallerRender));
    Qvpf::UiProcessAttach(GetModuleHandleW(nullptr));
    g_sessions.push_back(MakeUiSession(unidrv, kUnidrvCore));
    g_sessions.push_back(MakeUiSession(postScript, kPostScriptCore));
    // The rendering plug-in object over the render session's printer and DEVMODEs.
    Qvpf::RmProcessAttach(GetModuleHandleW(nullptr));
    CSession shell = MakeSession(unidrv, kUnidrvCore, CDevmodeHandler::kCallerRender);
    IPrintOemUni3* oem = QvFuzz::MakePluginObject<IPrintOemUni3>(
        Qvpf::RmGetClassObject, CLSID_OEMRENDER, IID_IPrintOemUni3);
    if (oem == nullptr)
        QvFuzz::SetUpFailed("the rendering plug-in object cannot be made");
    shell.shell.reset(oem);
    shell.coreObject = QvEmu::NewUnidrvCoreObject(shell.core->HelperUni(
        reinterpret_cast<DEVMODEW*>(shell.output.data()), static_cast<DWORD>(shell.output.size())));
    if (shell.shell->PublishDriverInterface(shell.coreObject.get()) != S_OK)
        QvFuzz::SetUpFailed("the rendering plug-in refuses the core's interfaces");
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = unidrv;
    if (shell.shell->DevMode(OEMDM_SIZE, &size) != S_OK || size.cbBufSize != shell.partSize)
        QvFuzz::SetUpFailed("the rendering plug-in's private part has another size");
    g_sessions.push_back(std::move(shell));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t control = data[0];
    CSession& s = g_sessions[control & 3];
    const bool merge = (control & 4) != 0;
    const bool noPublic = (control & 16) != 0;
    // Without a public DEVMODE the part can only be a block of its own.
    const bool beside = (control & 8) != 0 || noPublic;
    const uint16_t partOffset = U16At(data, size, 1);
    data += 3;
    size -= 3;

    // The core hands over dmSize + dmDriverExtra bytes (whatever those fields say); bytes the
    // input lacks are zero. Every reader needs the fields up to dmDriverExtra.
    constexpr size_t kSizeFields = offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD);
    const size_t declared = size_t{U16At(data, size, offsetof(DEVMODEW, dmSize))} +
                            U16At(data, size, offsetof(DEVMODEW, dmDriverExtra));
    const size_t devmodeBytes = std::max(declared, kSizeFields);
    const auto devmode = std::make_unique<BYTE[]>(devmodeBytes);
    std::memset(devmode.get(), 0, devmodeBytes);
    std::memcpy(devmode.get(), data, std::min(size, devmodeBytes));

    // A part beside the DEVMODE is as large as the part the core asked for.
    const auto besidePart = std::make_unique<BYTE[]>(s.partSize);
    std::memset(besidePart.get(), 0, s.partSize);
    if (size > devmodeBytes)
        std::memcpy(besidePart.get(), data + devmodeBytes,
                    std::min<size_t>(size - devmodeBytes, s.partSize));
    BYTE* inputPart =
        beside ? besidePart.get() : devmode.get() + std::min<size_t>(partOffset, declared);

    std::memcpy(s.output.data(), s.defaults.data(), s.output.size());
    auto* publicOut = reinterpret_cast<DEVMODEW*>(s.output.data());
    BYTE* outputPart = s.output.data() + s.output.size() - s.partSize;
    OEMDMPARAM param{sizeof(OEMDMPARAM),
                     nullptr,
                     s.printer,
                     nullptr,
                     noPublic ? nullptr : reinterpret_cast<DEVMODEW*>(devmode.get()),
                     publicOut,
                     inputPart,
                     outputPart,
                     s.partSize};
    SetIsPostScriptCore(s.coreKind);
    HRESULT status = S_OK;
    if (s.shell) {
        status = s.shell->DevMode(merge ? OEMDM_MERGE : OEMDM_CONVERT, &param);
    } else if (s.ui) {
        status = s.ui->DevMode(merge ? OEMDM_MERGE : OEMDM_CONVERT, &param);
    } else if (!merge) {
        status = s.handler->ConvertDevmode(&param);
    } else {
        CDevmodeHandler& handler = *s.handler;
        status = handler.MergeDevmode(&param);
        status |= handler.ApplyDmeRules(&param);
        (void)handler.ApplyCustomizedSettings(publicOut, {outputPart, s.partSize}, s.helper.get());
    }

    // Whatever came in, the core's sizes stay, and a merged part carries our whole header.
    const auto* defaultsPublic = reinterpret_cast<const DEVMODEW*>(s.defaults.data());
    if (publicOut->dmSize != defaultsPublic->dmSize ||
        publicOut->dmDriverExtra != defaultsPublic->dmDriverExtra)
        std::abort();
    PrivatePartHeader header;
    if (merge && status == S_OK &&
        (!ReadPartHeader({outputPart, s.partSize}, header) || header.size != s.partSize ||
         header.size2 != s.partSize || header.signature != kPrivatePartSignature ||
         header.signature2 != kPrivatePartSignature || header.version != kPrivatePartVersion ||
         header.version2 != kPrivatePartVersion))
        std::abort();
    return 0;
}
