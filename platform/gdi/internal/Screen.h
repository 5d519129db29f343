// The screen GDI draws the window system's DCs on: its dots per inch, and its DCs.
#pragma once

#include "platform/WinGdi.h"

namespace QvPlatform {

// The screen's dots per inch (QvEmu::SetScreenDpi): 96 on a new machine.
int ScreenDpi();

// A new DC of the screen with GDI's defaults selected: the desktop's, which serves metrics and
// fonts, and what the window system makes each window's DC from.
HDC NewScreenDc();

} // namespace QvPlatform
