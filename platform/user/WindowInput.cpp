// Focus and input: the focus window, capture, the cursor, key state, mouse tracking, and the
// emulation's user acting on the windows.
#include "platform/WinUser.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>

#include "platform/WinModule.h"
#include "platform/WinSystem.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace {

// Safety bound of one pump against a procedure that posts to itself for ever.
constexpr size_t kMaxPumped = 100000;

// A cursor: a system one by id, or a module's resource by name.
struct CCursor
{
    // Null for a system cursor, whose name is then its id in the "#32512" form.
    HINSTANCE module = nullptr;
    std::u16string name;
};

struct CCursors
{
    // LoadCursorW holds this from the search to the append, so two threads that load the same
    // cursor share one entry.
    std::mutex lock;
    std::deque<CCursor> loaded; // addresses are the handles, so never erased
};

CCursors& Cursors()
{
    static NoDestructor<CCursors> cursors;
    return *cursors;
}

// The ids LoadCursorW accepts with a null module; an id outside the list fails with
// ERROR_RESOURCE_NAME_NOT_FOUND.
constexpr ULONG_PTR kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640, 32641, 32642,
                                        32643, 32644, 32645, 32646, 32648, 32649, 32650, 32651};

// Brings ids and strings to one comparable form: id 32512 becomes "#32512", while a string is
// copied, so a cache entry does not depend on the caller's buffer.
std::u16string CursorName(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return std::u16string(name);
}

// Posts a queued input message carrying the modifiers held.
bool PostInput(HWND window, UINT message, WPARAM wParam, LPARAM lParam, BYTE modifiers)
{
    // The message goes to the queue of the thread that owns the window, which need not be the
    // caller's. The modifiers travel with it and become current only when TakeMessage hands it
    // out, so keys queued together can each carry a different state.
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowRecord(s, window);
    if (!w)
        return false;
    CThreadQueue& queue = QueueOf(s, w->threadId);
    queue.posted.push_back(
        CQueued{MSG{window, message, wParam, lParam, GetTickCount(), s.cursorPos, 0}, modifiers});
    queue.wake.notify_all();
    return true;
}

// Keys go to the focus window, else to the foreground one, else nowhere. Both handles are looked
// up because a stored one may outlive its window. The lock is released on return, so PostInput
// looks the window up again.
HWND KeyTarget()
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    if (FindWindowRecord(s, s.focus))
        return s.focus;
    return FindWindowRecord(s, s.foreground) ? s.foreground : nullptr;
}

BYTE ModifiersOf(unsigned keys)
{
    return static_cast<BYTE>(((keys & QvEmu::kShift) != 0 ? kModShift : 0) |
                             ((keys & QvEmu::kControl) != 0 ? kModControl : 0) |
                             ((keys & QvEmu::kAlt) != 0 ? kModAlt : 0));
}

// Queues a button press and its release. MoveMouse runs first, so WM_MOUSEMOVE is queued ahead of
// the button messages, but WM_SETCURSOR is sent directly and is handled before any of them. True
// means queued, not handled: the target's thread still has to pump.
bool Click(POINT screen, UINT down, UINT up)
{
    QvEmu::MoveMouse(screen);
    // A captured window gets the click even when the point lies outside it.
    HWND target = GetCapture();
    if (target == nullptr)
        target = WindowFromPoint(screen);
    if (target == nullptr || !IsWindowEnabled(target))
        return false;
    POINT client = screen;
    (void)ScreenToClient(target, &client);
    (void)SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                       MAKELPARAM(HTCLIENT, static_cast<int>(down)));
    // The client point is packed as two 16-bit halves: (10, 20) becomes 0x0014000A.
    const LPARAM at = MAKELPARAM(client.x, client.y);
    // The down message names its own button as held, 1 for MK_LBUTTON and 2 for MK_RBUTTON; by the
    // up message no button is held, hence 0.
    return PostInput(target, down, down == WM_LBUTTONDOWN ? 1 : 2, at, 0) &&
           PostInput(target, up, 0, at, 0);
}

} // namespace

extern "C" {

// Moves the focus in steps: check the new window, send WM_KILLFOCUS, store, send WM_SETFOCUS. The
// lock is not held during the sends, so a slow procedure does not keep other threads out, and the
// state has to be checked again after each one.
HWND WINAPI SetFocus(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    HWND old = nullptr;
    {
        std::lock_guard guard(s.lock);
        // A null handle is valid and just takes the focus away; a handle without a record fails
        // and leaves the focus alone.
        if (hWnd != nullptr && !FindWindowOrFail(s, hWnd))
            return nullptr;
        old = FindWindowRecord(s, s.focus) ? s.focus : nullptr;
    }
    // Giving the focus to the window that already has it sends no messages.
    if (old == hWnd)
        return old;
    // The stored focus is still the old window here, so GetFocus called from its WM_KILLFOCUS
    // handler returns that window.
    if (old != nullptr)
        (void)SendMessageW(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hWnd), 0);
    {
        std::lock_guard guard(s.lock);
        // The window may have gone while the old one lost the focus.
        s.focus = FindWindowRecord(s, hWnd) ? hWnd : nullptr;
    }
    if (hWnd != nullptr && IsWindow(hWnd))
        (void)SendMessageW(hWnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND WINAPI GetFocus()
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return FindWindowRecord(s, s.focus) ? s.focus : nullptr;
}

// The swap is done before the old holder is told, so GetCapture inside its WM_CAPTURECHANGED
// handler already gives the new window. If the old handle has died, SendMessageW finds no record
// and returns 0.
HWND WINAPI SetCapture(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    HWND old = nullptr;
    {
        std::lock_guard guard(s.lock);
        if (!FindWindowOrFail(s, hWnd))
            return nullptr;
        old = s.capture;
        s.capture = hWnd;
    }
    if (old != nullptr && old != hWnd)
        (void)SendMessageW(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hWnd));
    return old;
}

// Capture is cleared before the message goes out, so a handler that calls ReleaseCapture again
// finds nothing to release and the calls do not recurse. It succeeds even when no window had
// capture.
BOOL WINAPI ReleaseCapture()
{
    CWindowSystem& s = WindowSystem();
    HWND old = nullptr;
    {
        std::lock_guard guard(s.lock);
        old = s.capture;
        s.capture = nullptr;
    }
    if (old != nullptr)
        (void)SendMessageW(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND WINAPI GetCapture()
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return FindWindowRecord(s, s.capture) ? s.capture : nullptr;
}

// Gives the position stored in the window system; the host's pointer is not asked.
BOOL WINAPI GetCursorPos(POINT* lpPoint)
{
    if (lpPoint == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    *lpPoint = s.cursorPos;
    return TRUE;
}

// Takes the same path as a user's move, so the program's own call also posts WM_MOUSEMOVE and can
// end mouse tracking.
BOOL WINAPI SetCursorPos(int X, int Y)
{
    QvEmu::MoveMouse(POINT{X, Y});
    return TRUE;
}

// Checks that the cursor exists, then finds or adds its cache entry. The handle is the entry's
// address, so loading the same module and name again, in any letter case, returns the same handle.
HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName)
{
    if (lpCursorName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (hInstance == nullptr) {
        const auto id = reinterpret_cast<ULONG_PTR>(lpCursorName);
        if (!IS_INTRESOURCE(lpCursorName) ||
            std::find(std::begin(kSystemCursors), std::end(kSystemCursors), id) ==
                std::end(kSystemCursors)) {
            SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
            return nullptr;
        }
    } else if (FindResourceW(hInstance, lpCursorName, RT_GROUP_CURSOR) == nullptr) {
        return nullptr; // FindResourceW set the last error
    }
    const std::u16string name = CursorName(lpCursorName);
    CCursors& c = Cursors();
    std::lock_guard guard(c.lock);
    for (CCursor& cursor : c.loaded)
        if (cursor.module == hInstance && EqualsNoCase(cursor.name, name))
            return reinterpret_cast<HCURSOR>(&cursor);
    // push_back on a deque leaves references to older elements valid; a container that moves its
    // elements would break the handles already given out.
    c.loaded.push_back(CCursor{hInstance, name});
    return reinterpret_cast<HCURSOR>(&c.loaded.back());
}

HCURSOR WINAPI SetCursor(HCURSOR hCursor)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return std::exchange(s.cursor, hCursor);
}

HCURSOR WINAPI GetCursor()
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return s.cursor;
}

// Only one window is tracked at a time: a new TME_LEAVE request replaces the former one without
// telling its window. TME_QUERY is tested first and TME_CANCEL second, so either one wins over
// TME_LEAVE in the same call.
BOOL WINAPI _TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack)
{
    if (lpEventTrack == nullptr || lpEventTrack->cbSize != sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CWindowSystem& s = WindowSystem();
    HWND leaveAtOnce = nullptr;
    {
        std::lock_guard guard(s.lock);
        if ((lpEventTrack->dwFlags & TME_QUERY) != 0) {
            lpEventTrack->dwFlags = s.mouseTracked != nullptr ? TME_LEAVE : 0;
            lpEventTrack->hwndTrack = s.mouseTracked;
            return TRUE;
        }
        if ((lpEventTrack->dwFlags & TME_CANCEL) != 0) {
            // Cancelling for a window that is not the tracked one changes nothing, yet still
            // succeeds.
            if (s.mouseTracked == lpEventTrack->hwndTrack)
                s.mouseTracked = nullptr;
            return TRUE;
        }
        auto w = FindWindowOrFail(s, lpEventTrack->hwndTrack);
        if (!w)
            return FALSE;
        // Flags without TME_LEAVE, such as TME_HOVER alone, succeed and start nothing.
        if ((lpEventTrack->dwFlags & TME_LEAVE) == 0)
            return TRUE;
        s.mouseTracked = w->handle;
    }
    // When the pointer is already elsewhere, the window gets its WM_MOUSELEAVE now and does not
    // have to wait for the next MoveMouse.
    if (WindowFromPoint(s.cursorPos) != lpEventTrack->hwndTrack)
        leaveAtOnce = lpEventTrack->hwndTrack;
    if (leaveAtOnce != nullptr) {
        {
            std::lock_guard guard(s.lock);
            // Tracking ends with the leave message, so one request yields one message and the
            // window must ask again.
            s.mouseTracked = nullptr;
        }
        (void)PostMessageW(leaveAtOnce, WM_MOUSELEAVE, 0, 0);
    }
    return TRUE;
}

// Answers from the modifiers of the message this thread last fetched, not from a live keyboard.
// Only Shift, Control and Alt can read as down; any other key, 'A' for instance, gives 0.
SHORT WINAPI GetKeyState(int nVirtKey)
{
    const BYTE mods = CurrentModifiers();
    const bool down = (nVirtKey == VK_SHIFT && (mods & kModShift) != 0) ||
                      (nVirtKey == VK_CONTROL && (mods & kModControl) != 0) ||
                      (nVirtKey == VK_MENU && (mods & kModAlt) != 0);
    // The top bit makes the SHORT negative (-32768), so tests by sign and by mask both see the key
    // as down.
    return down ? static_cast<SHORT>(0x8000u) : 0;
}

// Also follows the last fetched message, so it gives no newer state than GetKeyState.
SHORT WINAPI GetAsyncKeyState(int vKey)
{
    return GetKeyState(vKey);
}

} // extern "C"

namespace QvPlatform {

// A message box takes the focus from the window that has it while it is up, and gives it back.
HWND BoxTakesFocus()
{
    // The caller must keep the returned handle, null if no window had the focus, and pass it to
    // BoxGivesFocusBack.
    return SetFocus(nullptr);
}

void BoxGivesFocusBack(HWND window)
{
    // The window may have been destroyed while the box was up; then the focus stays where it is.
    if (window != nullptr && IsWindow(window))
        (void)SetFocus(window);
}

} // namespace QvPlatform

namespace QvEmu {

// Lists all descendants depth first, each window ahead of its own children, with direct children
// at depth 1. The lock is held for the whole walk, so the views belong to one moment. An unknown
// parent gives an empty list.
std::vector<CWindowView> ListChildren(HWND parent)
{
    std::vector<CWindowView> views;
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    // A lambda cannot name itself, so it receives itself as an argument in order to recurse.
    auto walk = [&](auto& self, const CWindow& w, int depth) -> void {
        for (HWND h : w.children) {
            auto c = FindWindowRecord(s, h);
            if (!c)
                continue;
            CWindowView v;
            v.handle = h;
            v.depth = depth;
            v.id = c->id;
            v.className = c->className;
            v.text = c->text;
            v.style = c->style;
            v.exStyle = c->exStyle;
            // Child rectangles are stored relative to the parent's client origin: with that origin
            // at x 100, a child whose left is 5 is reported at 105.
            const POINT base = FindWindowRecord(s, c->parent) ? ClientOrigin(s, w) : POINT{};
            v.windowRect = RECT{c->rect.left + base.x, c->rect.top + base.y, c->rect.right + base.x,
                                c->rect.bottom + base.y};
            const RECT in = FrameInsets(*c, ScreenDpi());
            // std::max keeps the client area from turning inside out. A window from 100 to 104
            // with insets of 3 would run from 103 to 101; it is reported as 103 to 103, width 0.
            v.clientRect =
                RECT{v.windowRect.left + in.left, v.windowRect.top + in.top,
                     std::max(v.windowRect.left + in.left, v.windowRect.right - in.right),
                     std::max(v.windowRect.top + in.top, v.windowRect.bottom - in.bottom)};
            // These read the window's own style bits, so a child of a hidden or disabled parent
            // still counts as visible and enabled.
            v.visible = (c->style & WS_VISIBLE) != 0;
            v.enabled = (c->style & WS_DISABLED) == 0;
            v.focused = s.focus == h;
            views.push_back(std::move(v));
            self(self, *c, depth + 1);
        }
    };
    if (auto w = FindWindowRecord(s, parent))
        walk(walk, *w, 1);
    return views;
}

// Queues the down and up messages only; the character, if the key has one, is made by
// TranslateMessage when the down message is pumped.
bool PressKey(UINT virtualKey, unsigned modifiers)
{
    const HWND target = KeyTarget();
    if (target == nullptr)
        return false;
    const BYTE mods = ModifiersOf(modifiers);
    const bool sys = (mods & kModAlt) != 0 || virtualKey == VK_F10;
    // Bit 29 says that Alt is held. A plain F10 is a system key too, but leaves this bit clear.
    const LPARAM context = (mods & kModAlt) != 0 ? (LPARAM{1} << 29) : 0;
    const LPARAM down = 1 | context;
    // Besides the repeat count of 1, a release sets bit 30 (key was down) and bit 31 (going up):
    // 0xC0000001 without Alt, 0xE0000001 with it.
    const LPARAM up = 1 | context | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    return PostInput(target, sys ? WM_SYSKEYDOWN : WM_KEYDOWN, virtualKey, down, mods) &&
           PostInput(target, sys ? WM_SYSKEYUP : WM_KEYUP, virtualKey, up, mods);
}

// Posts one WM_CHAR per UTF-16 unit and no key messages, so a WM_KEYDOWN handler sees nothing and
// a surrogate pair arrives as two messages. The target is chosen once, so the text stays together
// even if the focus moves.
bool TypeText(std::u16string_view text)
{
    const HWND target = KeyTarget();
    if (target == nullptr)
        return false;
    for (char16_t c : text)
        if (!PostInput(target, WM_CHAR, c, 1, 0))
            return false;
    return true;
}

void MoveMouse(POINT screen)
{
    CWindowSystem& s = WindowSystem();
    HWND tracked = nullptr;
    {
        std::lock_guard guard(s.lock);
        // Stored first, because PostInput stamps s.cursorPos into the messages queued below.
        s.cursorPos = screen;
        tracked = s.mouseTracked;
    }
    const HWND under = WindowFromPoint(screen);
    // Handles are compared exactly, so moving onto any other window, or onto none, counts as
    // leaving.
    if (tracked != nullptr && tracked != under) {
        {
            std::lock_guard guard(s.lock);
            s.mouseTracked = nullptr;
        }
        (void)PostMessageW(tracked, WM_MOUSELEAVE, 0, 0);
    }
    // A captured window keeps getting moves from outside its area. Its client coordinates may then
    // be negative: -5 is packed as 0xFFFB, and GET_X_LPARAM restores the sign.
    const HWND target = GetCapture() != nullptr ? GetCapture() : under;
    if (target != nullptr) {
        POINT client = screen;
        (void)ScreenToClient(target, &client);
        (void)PostInput(target, WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y), 0);
    }
}

bool ClickAt(POINT screen)
{
    return Click(screen, WM_LBUTTONDOWN, WM_LBUTTONUP);
}

// If the release reaches DefWindowProcW, it becomes WM_CONTEXTMENU at the same point.
bool RightClickAt(POINT screen)
{
    return Click(screen, WM_RBUTTONDOWN, WM_RBUTTONUP);
}

// Unlike a click, a drag pumps after each stage, so the window can take capture on the button-down
// before the first move is routed.
bool DragMouse(POINT from, POINT to, int steps)
{
    QvEmu::MoveMouse(from);
    const HWND target = GetCapture() != nullptr ? GetCapture() : WindowFromPoint(from);
    if (target == nullptr || !IsWindowEnabled(target))
        return false;
    POINT client = from;
    (void)ScreenToClient(target, &client);
    if (!PostInput(target, WM_LBUTTONDOWN, 1, MAKELPARAM(client.x, client.y), 0))
        return false;
    (void)PumpMessages();
    // The lower bound also keeps the division below from dividing by zero.
    steps = std::clamp(steps, 1, 100);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing spreads the rounding and ends exactly on the target: 0 to 10
        // in 4 steps gives 2, 5, 7, 10.
        const POINT at{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        QvEmu::MoveMouse(at);
        (void)PumpMessages();
    }
    // Chosen afresh, since handlers run by the pumps may have taken or released capture or changed
    // the windows.
    const HWND up = GetCapture() != nullptr ? GetCapture() : WindowFromPoint(to);
    if (up == nullptr)
        return false;
    client = to;
    (void)ScreenToClient(up, &client);
    const bool ok = PostInput(up, WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y), 0);
    (void)PumpMessages();
    return ok;
}

bool FocusWindow(HWND window)
{
    if (!IsWindow(window))
        return false;
    (void)SetFocus(window);
    // Asked again because a WM_SETFOCUS handler may have passed the focus on.
    return GetFocus() == window;
}

// Runs the calling thread's messages, due timers included, until none is left or a stop condition
// below is met. It returns how many were dispatched and does not wait for new ones.
size_t PumpMessages()
{
    size_t dispatched = 0;
    std::set<HWND> painted;
    MSG msg{};
    // Looks before removing, so that a message that ends the loop is still there for the program's
    // own loop.
    while (dispatched < kMaxPumped && PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // A window that did not validate itself is not painted again in the same pump.
        if (msg.message == WM_PAINT && !painted.insert(msg.hwnd).second)
            break;
        if (msg.message == WM_QUIT)
            break;
        (void)PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
        (void)TranslateMessage(&msg);
        (void)DispatchMessageW(&msg);
        ++dispatched;
    }
    return dispatched;
}

HCURSOR CurrentCursor()
{
    return GetCursor();
}

} // namespace QvEmu
