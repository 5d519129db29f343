// rendhost's device-data and call-trace report: the sample printer's papers, trays and fonts as
// the rendering plug-in reads them, and the trace of one EnablePDEV with the trace switched on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {
class COemPDEVBase;
}

namespace QvRendhost {

// The pair found among the printer's driver files, object by object.
void ShowSampleDeviceData(HANDLE printer, size_t width);

// Runs one enable of the plug-in (through `enable`, which calls back with the OEM PDEV before
// the device is disabled) with "Log" of the driver's .cfg on for the run, and prints the trace
// file: the plug-in's call lines and the settings dump of the OEM PDEV's model.
void ShowEnableTrace(
    HANDLE printer,
    const std::function<std::string(const std::function<void(Qvpf::COemPDEVBase*)>&)>& enable);

} // namespace QvRendhost
