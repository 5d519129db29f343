// The user-interface plug-in's module level: what the DLL entry keeps, the class factory of
// both classes, the counts DllCanUnloadNow answers from and the unload delay before 6.1.
#pragma once

#include "ui/process/UiLiveObject.h"

#include <cstdint>

#include "platform/WinCom.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// DLL_PROCESS_ATTACH: keeps the module handle and sets the C run-time's LC_CTYPE to the user's
// default. DLL_PROCESS_DETACH changes nothing.
void UiProcessAttach(HINSTANCE instance);
void UiProcessDetach();
// Null before the attach.
[[nodiscard]] HMODULE UiModuleHandle();

// The exports' work.
HRESULT UiGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT UiCanUnloadNow();

// The LockServer count (the live objects: ui/process/UiLiveObject.h).
[[nodiscard]] int32_t UiServerLockCount();
// True while the extra load reference of the unload delay is held.
[[nodiscard]] bool IsUiUnloadPinned();
// Forgets the cached version answer, as at load (tests switching machines).
void ResetUiModuleCaches();

} // namespace Qvpf
