// The machine's in-process COM class registry, for tests and host programs.
#pragma once

#include <functional>

#include "platform/WinTypes.h"

namespace QvEmu {

// Answers the class object of one class for an interface, as a server's DllGetClassObject does
// for that class.
using ComClassObjectFunction = std::function<HRESULT(REFIID riid, void** object)>;

// Registers (or replaces) the class. The registry is emptied when the machine is switched.
void RegisterComClass(const CLSID& clsid, ComClassObjectFunction getClassObject);
void UnregisterComClass(const CLSID& clsid);

} // namespace QvEmu
