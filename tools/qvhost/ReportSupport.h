// What qvhost's reports open of the printer before they start.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/manager/CDeviceModelMgr.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/FileHelpers.h"
#include "platform/emu/EmuPrintCore.h"

namespace QvHost {

struct CReportPrinter
{
    std::shared_ptr<const Qvpf::CDeviceDescription_PlugIn> description;
    std::shared_ptr<QvEmu::CPrintCore> core;
};

// The printer's description and core driver, taken as the Unidrv core; false, with a line
// naming the report, when either cannot be opened.
inline bool OpenUnidrvPrinter(HANDLE printer, const char* report, CReportPrinter& out)
{
    try {
        out.description = Qvpf::CDXDSingleton::GetInstance().Get(printer);
    } catch (const std::invalid_argument&) {
    }
    std::string error;
    out.core = QvEmu::CPrintCore::Open(printer, error);
    if (!out.description || !out.core) {
        std::printf("%s: no description or core driver (%s)\n", report, error.c_str());
        return false;
    }
    Qvpf::SetIsPostScriptCore(Qvpf::kUnidrvCore);
    return true;
}

// The core's default DEVMODE with a private part of `privateSize` bytes at its end, holding the
// description's defaults as the DEVMODE handler writes them, and the Unidrv helper bound to it.
struct CReportDevmode
{
    std::vector<BYTE> bytes;
    QvEmu::ComOwner<IPrintCoreHelperUni> helper;
    WORD privateSize = 0;

    DEVMODEW* Public() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
    Qvpf::SettingsBlob PrivatePart()
    {
        return Qvpf::SettingsBlob(bytes.data() + bytes.size() - privateSize, privateSize);
    }
};

// False, with a line naming the report, when the core is not the Unidrv core.
inline bool MakeDefaultDevmode(HANDLE printer, const CReportPrinter& opened, const char* report,
                               CReportDevmode& out)
{
    out.privateSize = Qvpf::kPrivatePartHeaderSize + 16384;
    out.bytes = opened.core->DefaultDevmode(out.privateSize);
    out.helper = opened.core->HelperUni(out.Public(), static_cast<DWORD>(out.bytes.size()));
    if (!out.helper) {
        std::printf("%s: the core driver is not the Unidrv core\n", report);
        return false;
    }
    Qvpf::CPrinterDriverSettings defaults(opened.description.get(), printer, out.PrivatePart());
    std::vector<Qvpf::DxdNodeRef> all;
    (void)opened.description->FindNodes(nullptr, "*Feature:", all);
    for (const Qvpf::DxdNodeRef& node : all) {
        const char* keyword = opened.description->GetNodeValue(&node);
        std::string text;
        if (keyword != nullptr && defaults.Storage(0).GetDefaultText(keyword, text))
            (void)defaults.Storage(0).SetValue({}, keyword, text);
    }
    return true;
}

// The printer, its default DEVMODE and the device model manager over them, initialised in the
// mode; false, with a line naming the report, when any of them cannot be made.
inline bool OpenReportManager(HANDLE printer, const char* report, CReportPrinter& opened,
                              CReportDevmode& devmode, Qvpf::CDeviceModelMgr& manager,
                              Qvpf::InitMode mode = Qvpf::kInitModeUserInterface)
{
    if (!OpenUnidrvPrinter(printer, report, opened) ||
        !MakeDefaultDevmode(printer, opened, report, devmode))
        return false;
    manager.SetPublicDevmode(devmode.Public());
    manager.SetPrivateDevmode(devmode.PrivatePart());
    manager.SetDeviceDescription(opened.description.get());
    manager.SetCoreHelperUni(devmode.helper.get());
    manager.SetPrinter(printer);
    if (manager.Initialize(mode) != S_OK) {
        std::printf("%s: the device model manager cannot be initialised\n", report);
        return false;
    }
    return true;
}

// The folder of the printer's description file, with its closing backslash.
inline std::u16string DescriptionFolder(HANDLE printer)
{
    std::u16string folder = Qvpf::FindDependentFile(printer, u".dxd");
    folder.erase(folder.find_last_of(u'\\') + 1);
    return folder;
}

} // namespace QvHost
