// qvhost's device-status program: its command line and the values it finds under "Printer Bidi".
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// The program the description names, the parameters it is started with, and the values written
// for it (up to the first that cannot be); false when the printer cannot be read.
bool ShowBidiProgram(HANDLE printer);

} // namespace QvHost
