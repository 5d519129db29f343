// qvhost's data-item report: the sample printer's items as the rendering plug-in reads them.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Loads the manager with adapters as the rendering plug-in enables its device (Unidrv core,
// store kind 4) and prints each item in list order: number, kind, size, value, value list and
// the adapter class serving it. False when the description or the core driver cannot be opened.
bool ShowItems(HANDLE printer);

} // namespace QvHost
