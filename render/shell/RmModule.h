// The rendering plug-in's module level: what the DLL entry sets up and tears down (the numbered
// locks and the resource DLL of base/ among them, and the device fonts' glyph sets), the
// per-thread PDEV slot and the class factory.
#pragma once

#include <cstdint>

#include "render/base/RmLocks.h"
#include "render/base/RmResourceModule.h"
#include "platform/WinCom.h"
#include "platform/WinSync.h"
#include "platform/WinTypes.h"

namespace Qvpf {

inline constexpr DWORD kNoTlsSlot = 0xFFFFFFFF;

// DLL_PROCESS_ATTACH and DLL_PROCESS_DETACH, in the orders the loader relies on.
void RmProcessAttach(HINSTANCE instance);
void RmProcessDetach();

// The per-thread slot where a prepared OEM PDEV waits for the next EnablePDEV; kNoTlsSlot when
// none was allocated.
[[nodiscard]] DWORD GetPdevTlsSlot();

// The exports' work.
HRESULT RmGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT RmCanUnloadNow();
// Made by the class factory; never lowered, so the module stays once an object was made.
void CountObjectMade();

} // namespace Qvpf
