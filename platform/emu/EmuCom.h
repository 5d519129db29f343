// The machine's in-process COM class registry, for tests and host programs.
#pragma once

#include <functional>
#include <string_view>

#include "platform/WinTypes.h"

namespace QvEmu {

// Answers the class object of one class for an interface, as a server's DllGetClassObject does
// for that class.
using ComClassObjectFunction = std::function<HRESULT(REFIID riid, void** object)>;

// Registers (or replaces) the class. The registry is emptied when the machine is switched.
void RegisterComClass(const CLSID& clsid, ComClassObjectFunction getClassObject);
void UnregisterComClass(const CLSID& clsid);

// Registers the class as served by the in-process server module at the Windows path: its first
// creation loads the module and asks its DllGetClassObject, and the module then stays loaded for
// the process. A module that does not load or has no DllGetClassObject answers
// REGDB_E_CLASSNOTREG.
void RegisterComServer(const CLSID& clsid, std::u16string_view modulePath);

} // namespace QvEmu
