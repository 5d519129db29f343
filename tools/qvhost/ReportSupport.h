// What qvhost's reports open of the printer before they start.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/description/CDXDSingleton.h"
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

} // namespace QvHost
