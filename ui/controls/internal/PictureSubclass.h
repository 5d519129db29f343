// The picture controls' hold on their own window: the object in the window's user data, its
// procedure replaced by one that hands each message to the object's WindowProc.
#pragma once

#include "ui/sheet/CMsgInfo.h"
#include "platform/WinUser.h"

namespace Qvpf {

class CPictureSubclass
{
public:
    // Once per window; the object first, as the procedure may run as soon as it is set.
    template <typename Owner>
    void Install(HWND window, Owner* owner)
    {
        if (m_window != nullptr || window == nullptr)
            return;
        (void)SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Proc<Owner>)));
        m_window = window;
    }
    // Puts the previous procedure back while the window is still ours.
    void Restore(const void* owner);
    // The previous procedure's answer; E_FAIL without one.
    LRESULT CallPrevious(const CMsgInfo& message) const;

    [[nodiscard]] bool Installed() const { return m_window != nullptr; }

private:
    template <typename Owner>
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (owner == nullptr)
            return DefWindowProcW(window, message, wParam, lParam);
        CMsgInfo record(message, wParam, lParam, owner->GetDialogWindow());
        return owner->WindowProc(record);
    }

    HWND m_window = nullptr;
    WNDPROC m_previous = nullptr;
};

} // namespace Qvpf
