// The bold font every control title shares, and the count of live controls that keeps it: made
// by the first title that needs it, deleted when the last control goes. Both happen under one
// lock, so sheets on two threads may share the font.
#pragma once

#include <cstdint>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace Qvpf {

class CTitleFont
{
public:
    // A control was made / destroyed; the font goes with the last control.
    static void AddControl();
    static void ReleaseControl();
    // Sets the shared font on the title window (no redraw), made bold from the window's own font
    // when there is none yet; nothing when the window has no font that can be read.
    static void Apply(HWND title);

    // For the tests: the font now (null for none) and the live controls.
    [[nodiscard]] static HFONT Current();
    [[nodiscard]] static uint32_t LiveControls();
};

} // namespace Qvpf
