// The classes the system itself serves in process (the item-based file dialogs), found by
// CoGetClassObject when the machine's registry has no class of that id.
#pragma once

#include "platform/WinCom.h"

namespace QvPlatform {

// The class object for riid; REGDB_E_CLASSNOTREG for a class the system does not serve.
HRESULT SystemClassObject(REFCLSID clsid, REFIID riid, void** object);

} // namespace QvPlatform
