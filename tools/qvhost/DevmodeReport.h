// qvhost's DEVMODE report: the sample printer's default DEVMODE and an application's changed
// copy merged into it through the DEVMODE handler.
#pragma once

#include "platform/WinTypes.h"

namespace QvHost {

// Makes the printer's default DEVMODE as the user-interface plug-in answers OEMDM_DEFAULT under
// the Unidrv core (the stored image, else new defaults, which are then stored), merges an
// application's copy with another paper size, orientation, copies, duplex and colour into it as
// OEMDM_MERGE runs, and prints the private part's header before and after and each public field
// and private setting the merge changed, as "name=old -> new". False when the description or the
// core driver cannot be opened or the handler refuses the defaults or the merge.
bool ShowDevmodeMerge(HANDLE printer);

} // namespace QvHost
