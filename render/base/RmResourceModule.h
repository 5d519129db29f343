// The module's own folder and the language resource DLL shared by the render PDEVs, both under
// the module lock.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

class COemPDEVUni;

inline constexpr DWORD kModuleFolderChars = 260;

// The module handle the folder is read from (set at process attach, before any other thread
// sees the module); forgetting drops the cached folder (at detach).
void SetRmModuleHandle(HMODULE module);
void ForgetModuleFolder();

// This DLL's folder with its trailing backslash into a buffer of `count` characters, whose last
// character is always set to 0: 1; 0 when the module's name cannot be read.
int GetModuleFolder(LPWSTR buffer, DWORD count);

// The language resource DLL shared by the render PDEVs, counted per holder; null when none is
// loaded. Acquire answers whether it took a reference, which the holder then gives back.
[[nodiscard]] HMODULE GetResourceModule();
bool AcquireResourceModule(COemPDEVUni* oemPdev);
void ReleaseResourceModule();
[[nodiscard]] uint32_t ResourceModuleRefs();

} // namespace Qvpf
