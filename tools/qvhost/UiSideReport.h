// qvhost's report of the core's user-interface side: the probe UI plug-in loaded as uiplug is.
#pragma once

namespace QvHost {

// Installs the probe printer, loads its UI plug-in through the core's user-interface side and
// prints the calls of a document sheet, a capability query and a printer initialisation; false
// when the plug-in cannot be loaded.
bool ShowUiSide();

} // namespace QvHost
