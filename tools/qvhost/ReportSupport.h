// What qvhost's reports open of the printer before they start.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/description/CDXDSingleton.h"
#include "core/storage/CPrinterDriverSettings.h"
#include "core/storage/PrivateDevmodePart.h"
#include "core/util/CoreDriverKind.h"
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

} // namespace QvHost
