// The graphics and document hooks the plug-in hands the core: the full table of 25 and the
// reduced table of 21 (without DitherColor, GradientFill, LineTo and PlgBlt).
#pragma once

#include <span>

#include "platform/WinDdi.h"

namespace Qvpf {

inline constexpr ULONG kFullHookCount = 25;
inline constexpr ULONG kReducedHookCount = 21;

// The table in its fixed order; the rows stay valid for the life of the process.
[[nodiscard]] std::span<const DRVFN> HookTable(bool full);

} // namespace Qvpf
