// Message targets and the coalesced update request.
#include "ui/sheet/CMsgInfo.h"

#include "platform/WinCommCtrl.h"

namespace Qvpf {

// Where the window is found depends on the message: in the notification header, the help record,
// wParam or lParam. Null means that no particular control is concerned.
HWND GetMessageTargetWindow(const CMsgInfo& message)
{
    switch (message.message) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
        // Tools are registered by window, so the tool's id is its window.
        if (header != nullptr && header->code == TTN_GETDISPINFOW)
            return reinterpret_cast<HWND>(header->idFrom);
        return nullptr;
    }
    case WM_HELP: {
        const auto* help = reinterpret_cast<const HELPINFO*>(message.lParam);
        return help != nullptr ? static_cast<HWND>(help->hItemHandle) : nullptr;
    }
    case WM_CONTEXTMENU: {
        const auto target = reinterpret_cast<HWND>(message.wParam);
        // A click on a child control already names that control; only clicks on the dialog itself
        // need the search below.
        if (target != message.window)
            return target;
        // The casts keep the sign, since screen coordinates can be negative left of or above the
        // main monitor: 0xFFF6 becomes -10, not 65526.
        POINT point{static_cast<int16_t>(LOWORD(message.lParam)),
                    static_cast<int16_t>(HIWORD(message.lParam))};
        (void)ScreenToClient(message.window, &point);
        // A point outside the dialog gives null, as with the -1, -1 sent when the menu is opened
        // by keyboard; the dialog then stands in.
        const HWND child = ChildWindowFromPointEx(message.window, point, CWP_SKIPINVISIBLE);
        return child != nullptr ? child : message.window;
    }
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORSTATIC:
        // Null when no control sent it, as for a menu command.
        return reinterpret_cast<HWND>(message.lParam);
    default:
        return nullptr;
    }
}

// Several controls may ask while one message is handled; the flag in the shared record reduces
// that to a single posted refresh.
void RequestDialogUpdate(CMsgInfo& message)
{
    if (message.updateRequested || message.window == nullptr)
        return;
    (void)PostMessageW(message.window, kWmUpdateRequest, 0, 0);
    message.updateRequested = true;
}

} // namespace Qvpf
