// What the fuzz targets over the user interface's objects share: one core's sample printer with
// the user-interface object's default DEVMODE and a core helper bound to a copy of it.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzSetUp.h"
#include "fuzz/PluginObject.h"
#include "ui/shell/UiModule.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuPrintCore.h"
#include "tools/sample/SamplePrinter.h"

namespace QvFuzz {

// One core's printer, its default DEVMODE (with the plug-in's part) and a core helper bound to it.
struct CSample
{
    HANDLE printer = nullptr;
    std::shared_ptr<QvEmu::CPrintCore> core;
    std::vector<BYTE> defaults;
    std::vector<BYTE> bound;
    QvEmu::ComOwner<IPrintCoreHelper> helper;
};

inline CSample OpenSample(QvSample::ESampleCore core)
{
    if (QvSample::InstallSamplePrinter(QvSample::DefaultSamplesDir(), QvSample::DefaultModulesDir(),
                                       core) != ERROR_SUCCESS)
        SetUpFailed("the sample printer cannot be installed");
    CSample s;
    std::u16string name(QvSample::PrinterNameOf(core));
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.data(), &s.printer, &access))
        SetUpFailed("the sample printer cannot be opened");
    std::string error;
    s.core = QvEmu::CPrintCore::Open(s.printer, error);
    if (!s.core)
        SetUpFailed(error.c_str());
    // The user-interface object's own default DEVMODE, as the core asks for it.
    IPrintOemUI2* ui =
        MakePluginObject<IPrintOemUI2>(Qvpf::UiGetClassObject, CLSID_OEMUI, IID_IPrintOemUI2);
    if (ui == nullptr)
        SetUpFailed("the user-interface object cannot be made");
    QvEmu::ComOwner<IPrintOemUI2> owner(ui);
    OEMDMPARAM size{};
    size.cbSize = sizeof(size);
    size.hPrinter = s.printer;
    if (ui->DevMode(OEMDM_SIZE, &size) != S_OK)
        SetUpFailed("no private DEVMODE size");
    s.defaults = s.core->DefaultDevmode(static_cast<WORD>(size.cbBufSize));
    s.bound = s.defaults;
    auto* bound = reinterpret_cast<DEVMODEW*>(s.bound.data());
    const auto boundSize = static_cast<DWORD>(s.bound.size());
    QvEmu::ComOwner<IPrintCoreUI2> coreUi;
    if (core == QvSample::ESampleCore::PostScript) {
        s.helper.reset(s.core->HelperPS(bound, boundSize).release());
        coreUi = s.core->HelperUI2();
    } else {
        s.helper.reset(s.core->HelperUni(bound, boundSize).release());
    }
    if (ui->PublishDriverInterface(s.helper.get()) != S_OK ||
        (coreUi && ui->PublishDriverInterface(coreUi.get()) != S_OK))
        SetUpFailed("the user-interface object refuses the core's interfaces");
    std::vector<BYTE> bare = s.core->DefaultDevmode(0);
    OEMDMPARAM param{sizeof(OEMDMPARAM),
                     nullptr,
                     s.printer,
                     nullptr,
                     reinterpret_cast<DEVMODEW*>(bare.data()),
                     reinterpret_cast<DEVMODEW*>(s.defaults.data()),
                     nullptr,
                     s.defaults.data() + s.defaults.size() - size.cbBufSize,
                     size.cbBufSize};
    if (ui->DevMode(OEMDM_DEFAULT, &param) != S_OK)
        SetUpFailed("no default DEVMODE");
    std::memcpy(s.bound.data(), s.defaults.data(), s.bound.size());
    return s;
}

} // namespace QvFuzz
