// What the system controls share: their styles and text, the parent's colours and notifications,
// the font they draw with, and the registration of each control file's classes.
#pragma once

#include <optional>
#include <string>
#include <type_traits>

#include "platform/WinUser.h"
#include "platform/user/internal/WindowStates.h"

namespace QvPlatform {

DWORD ControlStyle(HWND w);
std::u16string ControlText(HWND w);
// The brush the parent answers for the control's WM_CTLCOLOR* (its colours set in the DC).
HBRUSH ControlBrush(HWND w, HDC dc, UINT message);
// WM_COMMAND with the control's id and the code, to its parent.
void NotifyParent(HWND w, WORD code);
// A paint cycle calling paint with the DC.
LRESULT PaintControl(HWND w, void (*paint)(HWND, HDC));

// Selects the control's font (WM_GETFONT) for the scope.
class CControlFont
{
public:
    CControlFont(HWND w, HDC dc);
    ~CControlFont();
    CControlFont(const CControlFont&) = delete;
    CControlFont& operator=(const CControlFont&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// The height of a line of the control's font, pixels.
int ControlLineHeight(HWND w);
// The width of the text in the control's font, pixels.
int ControlTextWidth(HWND w, std::u16string_view text);

// A scroll bar in the rectangle, and the part (SB_LINEUP .. SB_THUMBPOSITION) a point is on, -1
// for none.
void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const SCROLLINFO& si, bool enabled);
void DrawScrollArrow(HDC dc, RECT box, bool vertical, bool forward, bool enabled);
int ScrollPartAt(const RECT& r, bool vertical, const SCROLLINFO& si, POINT p);

// A system control class: global, double clicks, the parent's DC.
bool RegisterControlClass(const char16_t* name, WNDPROC proc, LPCWSTR cursor);

// A control's own handling of a message: its answer, or nothing to leave the message to the tail
// every control shares.
using ControlHandler = std::optional<LRESULT> (*)(HWND w, UINT message, WPARAM wParam,
                                                  LPARAM lParam);

// The window procedure of a control class that keeps a TState for each of its windows (void: it
// keeps none in WindowStates): Handle answers what it handles; at WM_NCDESTROY, once Handle has
// seen it, the window's state goes; what Handle leaves goes to DefWindowProcW.
template <class TState, ControlHandler Handle>
LRESULT CALLBACK ControlProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    const std::optional<LRESULT> answer = Handle(w, message, wParam, lParam);
    if constexpr (!std::is_void_v<TState>) {
        if (message == WM_NCDESTROY)
            WindowStates<TState>().Erase(w);
    }
    return answer ? *answer : DefWindowProcW(w, message, wParam, lParam);
}

// Registers the control class with ControlProc<TState, Handle> as its procedure.
template <class TState, ControlHandler Handle>
bool RegisterControl(const char16_t* name, LPCWSTR cursor)
{
    return RegisterControlClass(name, &ControlProc<TState, Handle>, cursor);
}

// Whether the edit is a drop-down combo's own, and whether the combo's list is open.
bool IsComboEdit(HWND edit, bool* dropped);

// Each file's classes, registered with the plain controls.
bool RegisterEditClass();
bool RegisterListClasses();
bool RegisterScrollBarClass();
// The dialog class "#32770", there from the start as on Windows.
bool RegisterDialogClass();

// The common controls' classes, registered by InitCommonControlsEx.
bool RegisterTreeViewClass();
bool RegisterListViewClass();
bool RegisterTabClass();
bool RegisterUpDownClass();
bool RegisterTrackbarClass();
bool RegisterTooltipClass();
bool RegisterDatePickerClass();

// WM_NOTIFY to the control's parent with the head filled in (the control, its id, the code); the
// parent's answer.
LRESULT NotifyParentOf(HWND w, UINT code, NMHDR& head);
// A caller's text, read to its NUL but no further than the cap.
std::u16string CallerText(LPCWSTR text, size_t cap);
// The text into a caller's buffer of cch units, cut and NUL-terminated; the units copied.
int CopyTextOut(std::u16string_view text, LPWSTR buffer, int cch);
// The window's class name, compared without case.
bool IsClass(HWND w, std::u16string_view name);

} // namespace QvPlatform
