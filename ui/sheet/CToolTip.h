// A display's one tooltip window, shared by all its controls.
#pragma once

#include "platform/WinCommCtrl.h"
#include "platform/WinUser.h"

namespace Qvpf {

// The tooltip window goes with its owner window; this object does not destroy it.
class CToolTip
{
public:
    CToolTip();
    virtual ~CToolTip() = default;

    // Creates the window, owned by `owner`, in the plug-in's module; a non-zero `maxWidth` is
    // the tips' width in pixels. False when the window cannot be made.
    virtual bool Create(HWND owner, int maxWidth);
    // A rectangle of the owner with a fixed text.
    virtual bool AddToolRect(UINT id, const RECT& rect, LPCWSTR text);
    // A window with a fixed text.
    virtual bool AddToolText(HWND window, LPCWSTR text);
    // A window whose text is asked for when shown (TTN_GETDISPINFOW to the owner).
    virtual bool AddTool(HWND window);
    virtual LRESULT UpdateToolText(HWND window, LPCWSTR text);
    virtual LRESULT UpdateRectText(UINT id, LPCWSTR text);
    virtual LRESULT SetToolRect(UINT id, const RECT& rect);
    virtual LRESULT Update();

    [[nodiscard]] HWND GetWindow() const { return m_window; }

private:
    TOOLINFOW Record(UINT flags, UINT_PTR id) const;

    HWND m_owner = nullptr;
    HWND m_window = nullptr;
    UINT m_recordSize; // 64 bytes before Windows XP, 72 after
};

} // namespace Qvpf
