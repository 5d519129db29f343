// qvhost's report of the installed-options query against the scripted device.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// The explicit query of the sample printer against the device-configuration library's stand-in
// beside the driver, with a scripted device: each setting it writes (name = old -> new), the
// trays, ADCResult and the capability-change settings. False when the printer cannot be opened.
bool ShowInstalledOptions(HANDLE printer);

} // namespace QvHost
