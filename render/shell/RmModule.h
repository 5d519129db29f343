// The rendering plug-in's module level: what the DLL entry sets up and tears down, the numbered
// locks of the render side, the module folder, the shared resource DLL and the class factory.
#pragma once

#include <cstdint>

#include "platform/WinCom.h"
#include "platform/WinSync.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;

inline constexpr int kRmLockCount = 9;
inline constexpr DWORD kNoTlsSlot = 0xFFFFFFFF;
inline constexpr DWORD kModuleFolderChars = 260;

// DLL_PROCESS_ATTACH and DLL_PROCESS_DETACH, in the orders the loader relies on.
void RmProcessAttach(HINSTANCE instance);
void RmProcessDetach();

// Locks 0 to 8 of the table; a lock whose creation failed is skipped. The index is not tested.
void EnterRmLock(int index);
void LeaveRmLock(int index);

// The per-thread slot where a prepared OEM PDEV waits for the next EnablePDEV; kNoTlsSlot when
// none was allocated.
[[nodiscard]] DWORD GetPdevTlsSlot();

// The guard of the shared glyph set (made on first demand by the device fonts, freed at detach)
// and its pointer.
[[nodiscard]] CRITICAL_SECTION& GlyphSetLock();
[[nodiscard]] void*& SharedGlyphSet();

// This DLL's folder with its trailing backslash into a buffer of `count` characters, whose last
// character is always set to 0: 1; 0 when the module's name cannot be read.
int GetModuleFolder(LPWSTR buffer, DWORD count);

// The language resource DLL shared by the render PDEVs, counted per holder; null when none is
// loaded. Acquire answers whether it took a reference, which the holder then gives back.
[[nodiscard]] HMODULE GetResourceModule();
bool AcquireResourceModule(COemPDEVUni* oemPdev);
void ReleaseResourceModule();
[[nodiscard]] uint32_t ResourceModuleRefs();

// The exports' work.
HRESULT RmGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object);
HRESULT RmCanUnloadNow();
// Made by the class factory; never lowered, so the module stays once an object was made.
void CountObjectMade();

} // namespace Qvpf
