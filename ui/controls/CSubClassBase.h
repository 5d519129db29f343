// Window subclassing through a window property: the shared procedure finds the object on the
// window and hands it the message.
#pragma once

#include "platform/WinUser.h"

namespace Qvpf {

// A member of its owner; the window never deletes it.
class CSubClassBase
{
public:
    // Lets go of a window that is still alive: its procedure back when it is still ours, and the
    // property gone, so no message reaches the object after it.
    virtual ~CSubClassBase();
    CSubClassBase() = default;
    CSubClassBase(const CSubClassBase&) = delete;
    CSubClassBase& operator=(const CSubClassBase&) = delete;

    // Takes the window over; false for a null window.
    bool Subclass(HWND window);
    // The previous procedure's answer, or DefWindowProcW's when there is none.
    virtual LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    [[nodiscard]] HWND GetWindow() const { return m_window; }

private:
    static LRESULT CALLBACK SharedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    WNDPROC m_previous = nullptr;
};

} // namespace Qvpf
