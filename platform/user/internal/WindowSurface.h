// The pixel surfaces of top-level windows and the DCs that draw on them, for the painting calls,
// the default procedures and the snapshots.
#pragma once

#include <memory>
#include <vector>

#include "platform/WinUser.h"
#include "platform/emu/EmuPicture.h"
#include "platform/gdi/internal/GdiObjects.h"
#include "platform/user/internal/WindowTree.h"

namespace QvPlatform {

// A DC on the window's surface: its client area (whole: the window from its top left corner),
// clipped to where it shows; only (client coordinates) cuts it further when given. Null with
// ERROR_NOT_ENOUGH_MEMORY for a surface past QVPF_MAX_SURFACE_SIDE, or the window's error.
HDC NewWindowDc(HWND window, bool whole, const std::vector<RECT>* only = nullptr);

// Frees the surface of a top-level window being destroyed (nothing for another window).
void DropSurface(HWND window);

// Marks the window's client area and frame for painting, and those of its visible children;
// caller holds the lock.
void InvalidateWhole(CWindowSystem& s, CWindow& w);

// What DefWindowProcW does for the painting messages (WM_PAINT, WM_NCPAINT, WM_ERASEBKGND,
// WM_CTLCOLOR*); false for another message.
bool DefaultPaint(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer);
// Fills the DC's client area with the brush the window's WM_CTLCOLORDLG answers (a dialog's
// WM_ERASEBKGND).
LRESULT EraseDialogBackground(HWND dialog, HDC dc);

// The window's pixels as they are on its top-level window's surface (the frame included); empty
// when it has none.
QvEmu::CPicture PictureOfWindow(HWND window);

} // namespace QvPlatform
