// qvhost's report of uiplug.dll under both cores' user-interface side.
#pragma once

namespace QvHost {

// Loads uiplug.dll for the Unidrv and the PostScript sample printer as each core does and
// prints the calls of the load (GetInfo's signature and version among them), the DEVMODE's
// sizes and an application's DEVMODE merged into it; false when the plug-in cannot be loaded.
bool ShowUiplug();

} // namespace QvHost
