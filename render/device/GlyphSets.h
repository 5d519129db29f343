// The glyph sets the device fonts share across the process: the one of the 256-code range and
// the Shift-JIS one, made on first demand by the device fonts and freed at the module's detach,
// with the lock that guards them (made and deleted with the module's other locks).
#pragma once

#include "platform/WinSync.h"

namespace Qvpf {

[[nodiscard]] CRITICAL_SECTION& GlyphSetLock();
[[nodiscard]] void*& SharedGlyphSet();
[[nodiscard]] void*& ShiftJisGlyphSet();

} // namespace Qvpf
