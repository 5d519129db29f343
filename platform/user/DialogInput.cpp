// The dialog manager's keyboard: tab and group order, Enter, Esc and mnemonics.
#include "platform/WinUser.h"

#include <mutex>
#include <vector>

#include "platform/WinSystem.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace {

// The controls of a dialog in tab order: its children in z-order, with the controls of a child
// that is a control parent (a page inside a sheet) in its place; caller holds the lock.
void CollectControls(CWindowSystem& s, const CWindow& parent, std::vector<HWND>& out)
{
    // A control parent that is hidden or disabled is not entered: its own handle goes into the
    // list instead, so none of its children can be reached, and Reachable then skips the handle
    // itself.
    for (HWND h : parent.children) {
        auto c = FindWindowRecord(s, h);
        if (!c)
            continue;
        if ((c->exStyle & WS_EX_CONTROLPARENT) != 0 && (c->style & WS_VISIBLE) != 0 &&
            (c->style & WS_DISABLED) == 0)
            CollectControls(s, *c, out);
        else
            out.push_back(h);
    }
}

// Takes a snapshot of the handles under the lock and returns it by value, so callers send messages
// and query styles after the lock is released. A handle with no window record gives an empty list.
std::vector<HWND> Controls(HWND dialog)
{
    std::vector<HWND> out;
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    if (auto d = FindWindowRecord(s, dialog))
        CollectControls(s, *d, out);
    return out;
}

DWORD StyleOf(HWND window)
{
    return static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
}

// A control a user can reach: shown and enabled by its own style, so that the order is known
// before the dialog itself is shown.
bool Reachable(HWND control)
{
    const DWORD style = StyleOf(control);
    return (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0;
}

// Finds the first reachable control in tab order whose text marks this letter, so a letter used
// twice goes to the earlier control. A false return lets IsDialogMessageW dispatch the key
// normally.
bool Mnemonic(HWND dialog, char16_t key)
{
    const char16_t want = FoldCase(key);
    const std::vector<HWND> controls = Controls(dialog);
    for (HWND c : controls) {
        if (!Reachable(c))
            continue;
        // Text past 255 characters is cut here, so a mark beyond that point is not found.
        char16_t text[256] = {};
        (void)GetWindowTextW(c, text, static_cast<int>(std::size(text)));
        bool named = false;
        // Requiring a character after the current one means a lone "&" at the end of the text
        // names nothing.
        for (const char16_t* p = text; *p != u'\0' && p[1] != u'\0'; ++p) {
            if (*p != u'&')
                continue;
            if (p[1] == u'&') {
                ++p; // "&&" is an ampersand
                continue;
            }
            // Only the first single "&" decides. In "A&&B&C" the pair is stepped over and C is the
            // letter compared.
            named = FoldCase(p[1]) == want;
            break;
        }
        if (!named)
            continue;
        const LRESULT code = SendMessageW(c, WM_GETDLGCODE, 0, 0);
        if ((code & DLGC_STATIC) != 0) {
            // A label's letter moves to the control after it.
            const HWND next = GetNextDlgTabItem(dialog, c, FALSE);
            if (next != nullptr)
                (void)SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
            return true;
        }
        (void)SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(c), TRUE);
        // Focus has already moved to the button by now, so its click handler runs with the button
        // focused.
        if ((code & (DLGC_BUTTON | DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
            (void)SendMessageW(c, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// Sends the WM_COMMAND of the focused push button if there is one, else that of the dialog's
// default button.
void Enter(HWND dialog)
{
    HWND button = GetFocus();
    int id = 0;
    if (button != nullptr && IsChild(dialog, button) &&
        (SendMessageW(button, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) !=
            0) {
        id = GetDlgCtrlID(button);
    } else {
        // The answer carries DC_HASDEFID in its high word and the id in its low word; without that
        // mark the id falls back to IDOK.
        const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
        id = HIWORD(static_cast<DWORD_PTR>(def)) == DC_HASDEFID
                 ? LOWORD(static_cast<DWORD_PTR>(def))
                 : IDOK;
        // The button may not exist; the command is still sent then, with a null control handle, so
        // a dialog without an OK button can react to Enter.
        button = GetDlgItem(dialog, id);
    }
    // A disabled default button does nothing, as a click on it would.
    if (button != nullptr && !IsWindowEnabled(button))
        return;
    (void)SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(button));
}

// Works like Enter with a fixed id: a dialog without a cancel button still receives IDCANCEL,
// while a disabled one blocks it.
void Escape(HWND dialog)
{
    const HWND cancel = GetDlgItem(dialog, IDCANCEL);
    if (cancel != nullptr && !IsWindowEnabled(cancel))
        return;
    (void)SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       reinterpret_cast<LPARAM>(cancel));
}

bool ShiftDown()
{
    // The high bit says the key is down; the low bit is only its toggle state.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

} // namespace

extern "C" {

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const std::vector<HWND> controls = Controls(hDlg);
    const auto n = static_cast<long>(controls.size());
    // With no hCtl in the list, the walk starts just outside it: -1 makes the first forward step
    // land on 0, and n makes the first backward step land on n - 1.
    long start = bPrevious ? n : -1;
    for (long i = 0; i < n; ++i)
        if (controls[static_cast<size_t>(i)] == hCtl)
            start = i;
    const long step = bPrevious ? -1 : 1;
    // Running k up to n brings the walk back to hCtl last. Adding n before the second % keeps the
    // index positive: going back from 0 among 4 controls gives -1, then 3. An empty list never
    // reaches the division.
    for (long k = 1; k <= n; ++k) {
        const long i = ((start + step * k) % n + n) % n;
        const HWND c = controls[static_cast<size_t>(i)];
        if ((StyleOf(c) & WS_TABSTOP) != 0 && Reachable(c))
            return c;
    }
    return hCtl;
}

HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious)
{
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const std::vector<HWND> controls = Controls(hDlg);
    const auto at = std::find(controls.begin(), controls.end(), hCtl);
    // A control outside the list has no group, so the first or last tab stop is used instead.
    if (at == controls.end())
        return GetNextDlgTabItem(hDlg, nullptr, bPrevious);
    // The group runs from a WS_GROUP control to the one before the next.
    auto first = at;
    while (first != controls.begin() && (StyleOf(*first) & WS_GROUP) == 0)
        --first;
    auto last = at + 1;
    while (last != controls.end() && (StyleOf(*last) & WS_GROUP) == 0)
        ++last;
    const std::vector<HWND> group(first, last);
    const auto n = static_cast<long>(group.size());
    const long here = at - first;
    const long step = bPrevious ? -1 : 1;
    // Stops before k reaches n, since hCtl itself is the fallback below. WS_TABSTOP is not asked
    // for here: arrow keys also reach group members that Tab skips.
    for (long k = 1; k < n; ++k) {
        const HWND c = group[static_cast<size_t>(((here + step * k) % n + n) % n)];
        if (Reachable(c))
            return c;
    }
    return hCtl;
}

// TRUE means the message is finished with, including translation and dispatch, so the caller must
// not dispatch it again.
BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg)
{
    if (lpMsg == nullptr || !IsWindow(hDlg) || (lpMsg->hwnd != hDlg && !IsChild(hDlg, lpMsg->hwnd)))
        return FALSE;
    if (lpMsg->message == WM_KEYDOWN) {
        const UINT vk = static_cast<UINT>(lpMsg->wParam);
        // The control that has the key is asked first, as its answer decides which keys the dialog
        // may take.
        const LRESULT code = SendMessageW(lpMsg->hwnd, WM_GETDLGCODE, lpMsg->wParam,
                                          reinterpret_cast<LPARAM>(lpMsg));
        if ((code & DLGC_WANTALLKEYS) == 0) {
            switch (vk) {
            case VK_TAB:
                // Leaving the switch falls through to the dispatch at the end, so the control gets
                // the tab character itself.
                if ((code & DLGC_WANTTAB) != 0)
                    break;
                (void)SendMessageW(hDlg, WM_NEXTDLGCTL, ShiftDown() ? 1 : 0, 0);
                return TRUE;
            case VK_LEFT:
            case VK_UP:
            case VK_RIGHT:
            case VK_DOWN: {
                if ((code & DLGC_WANTARROWS) != 0)
                    break;
                const HWND next =
                    GetNextDlgGroupItem(hDlg, lpMsg->hwnd, vk == VK_LEFT || vk == VK_UP);
                if (next != nullptr && next != lpMsg->hwnd)
                    (void)SendMessageW(hDlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(next), TRUE);
                // The arrow is consumed even if the group has nowhere else to go.
                return TRUE;
            }
            case VK_RETURN:
                Enter(hDlg);
                return TRUE;
            case VK_ESCAPE:
                Escape(hDlg);
                return TRUE;
            }
        }
    } else if (lpMsg->message == WM_SYSCHAR) {
        if (Mnemonic(hDlg, static_cast<char16_t>(lpMsg->wParam)))
            return TRUE;
    }
    (void)TranslateMessage(lpMsg);
    (void)DispatchMessageW(lpMsg);
    return TRUE;
}

} // extern "C"
