// The plain theme's drawing of window frames and captions, and the system control classes
// (the static, button, edit, list, combo, scroll-bar and dialog kinds) it registers.
#pragma once

#include "platform/WinUser.h"

namespace QvPlatform {

// The frame and caption of the window, on a DC of the whole window (GetWindowDC).
void DrawWindowFrame(HWND window, HDC windowDc);

// Registers the system control classes the theme draws, once per machine; false when one cannot
// be registered.
bool EnsureSystemControls();

// Registers a class of the system's own unless it is there already; false when it cannot be.
bool EnsureSystemClass(const WNDCLASSEXW& wc);

// A pixel size at the screen's dots per inch of one at 96.
int ScaledPixels(int at96);

} // namespace QvPlatform
