// The window-message record a page's or control's window procedure hands, by reference, to the
// display and its controls; the page's private messages; and the two helpers every control uses
// on a record: which window it concerns, and the one update request it may post.
#pragma once

#include "platform/WinUser.h"

namespace Qvpf {

// The page's private messages.
inline constexpr UINT kWmUpdateRequest = WM_APP + 1; // re-evaluate and refresh the page
inline constexpr UINT kWmShowMessages = WM_APP + 2;  // show the messages queued while opening
inline constexpr UINT kWmEditValidate = WM_APP + 3;  // an edit's check waits for Cancel/Defaults
inline constexpr UINT kWmHotKeyTable = WM_APP + 4;   // rebuild the page's hot-key table

// Built on the stack for one message; `window` is the window it was sent to.
class CMsgInfo
{
public:
    CMsgInfo(UINT message, WPARAM wParam, LPARAM lParam, HWND window)
        : message(message), wParam(wParam), lParam(lParam), window(window)
    {}
    virtual ~CMsgInfo() = default;

    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    HWND window;
    // Set once the update message was posted for this record.
    bool updateRequested = false;
};

// The window the message concerns: a tooltip request's tool, a help request's item, the child
// under a context-menu click on the dialog itself (the dialog over no visible child), the control
// of a command, scroll or static-colour message; null for any other message.
[[nodiscard]] HWND GetMessageTargetWindow(const CMsgInfo& message);

// Posts kWmUpdateRequest (no parameters) to the record's window, once per record: nothing when
// the record already posted or has no window.
void RequestDialogUpdate(CMsgInfo& message);

} // namespace Qvpf
