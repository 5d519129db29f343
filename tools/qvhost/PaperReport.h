// qvhost's paper-size report: every PaperSize option of the printer under the Unidrv core.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Prints each option of PaperSize (all groups) with its form number and kind, form name,
// dimensions and imageable area (micrometres: left, bottom, right, top from the top left
// corner), as the user interface's manager answers them. False when the description or the
// core driver cannot be opened.
bool ShowPaperSizes(HANDLE printer);

} // namespace QvHost
