// Messages: sending through procedure chains, per-thread queues, timers and paint, and the
// default procedure.
#include "platform/WinUser.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/WinSystem.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/WindowSurface.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace QvPlatform {

// Modifier state of the message this thread last fetched. TakeMessage writes it; GetKeyState,
// TranslateMessage and the Shift+F10 test in DefWindowProcW read it. Messages posted by Post carry
// 0, so fetching one reads as no modifiers held.
BYTE& CurrentModifiers()
{
    thread_local BYTE modifiers = 0;
    return modifiers;
}

} // namespace QvPlatform

namespace {

// Sends inside one another on one thread; past this the call fails instead of using up the stack.
constexpr int kMaxSendDepth = 200;
// File times count units of 100 nanoseconds, 10000 to the millisecond.
constexpr uint64_t kFileTimePerMs = 10000;
// Posted messages one queue holds, as Windows' quota; past it a post fails.
constexpr size_t kMaxPosted = 10000;

// Kept per thread because each thread has its own stack to protect.
thread_local int t_sendDepth = 0;
thread_local DWORD t_messageTime = 0;

// Whether a queued message passes a GetMessageW filter; caller holds the lock.
bool Passes(CWindowSystem& s, const MSG& msg, HWND filter, UINT low, UINT high)
{
    // Two zeros mean no filter by number; otherwise both ends of the range are included.
    if (!(low == 0 && high == 0) && (msg.message < low || msg.message > high))
        return false;
    if (filter == nullptr)
        return true;
    // The special filter -1 asks only for thread messages, those without a window.
    if (filter == reinterpret_cast<HWND>(-1))
        return msg.hwnd == nullptr;
    // Climbs the parents, so a filter on a window also lets through the messages of its
    // descendants.
    for (auto w = FindWindowRecord(s, msg.hwnd); w; w = FindWindowRecord(s, w->parent))
        if (w->handle == filter)
            return true;
    return false;
}

// The next message for this thread, or nothing: posted, quit, paint, then timers.
bool TakeMessage(MSG* out, HWND filter, UINT low, UINT high, bool remove)
{
    // One lock covers the whole search, so the choice between the sources is made on a single
    // state. Nothing here waits; GetMessageW does the waiting.
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    const DWORD thread = GetCurrentThreadId();
    CThreadQueue& queue = QueueOf(s, thread);
    for (auto it = queue.posted.begin(); it != queue.posted.end();) {
        // A window destroyed since the post loses its messages.
        if (it->msg.hwnd != nullptr && !FindWindowRecord(s, it->msg.hwnd)) {
            it = queue.posted.erase(it);
            continue;
        }
        if (!Passes(s, it->msg, filter, low, high)) {
            // A message that fails the filter keeps its place, so a later call without the filter
            // still gets it in order.
            ++it;
            continue;
        }
        *out = it->msg;
        // Set on a plain look too, so the modifiers match the message just returned even if it
        // stays queued.
        CurrentModifiers() = it->modifiers;
        if (remove)
            queue.posted.erase(it);
        return true;
    }
    // Quit comes up only when no posted message passes, so work posted before or after
    // PostQuitMessage is delivered first. The number range is ignored, but a filter on a
    // particular window holds it back.
    if (queue.quit && (filter == nullptr || filter == reinterpret_cast<HWND>(-1))) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue.quitCode), 0, GetTickCount(), {}, 0};
        if (remove)
            queue.quit = false;
        return true;
    }
    // Paint messages are made on demand and not stored. Removing one does not clear needsPaint
    // here, so the window comes up again until something else clears it.
    if (const HWND handle = NextToPaint(s, thread)) {
        MSG paint{handle, WM_PAINT, 0, 0, GetTickCount(), s.cursorPos, 0};
        if (Passes(s, paint, filter, low, high)) {
            *out = paint;
            return true;
        }
        // A filtered window: any other that passes.
        for (const auto& [h, w] : s.windows) {
            if (w->threadId != thread || !w->needsPaint || w->life != EWindowLife::Alive)
                continue;
            paint.hwnd = h;
            if (!Passes(s, paint, filter, low, high))
                continue;
            *out = paint;
            return true;
        }
    }
    // Timers come last, so a thread with a steady flow of posted messages gets them late.
    const uint64_t now = NowFileTime();
    for (CTimer& t : s.timers) {
        if (t.threadId != thread || now < t.due)
            continue;
        // The callback travels in lParam, where DispatchMessageW looks for it.
        MSG timer{t.window,       WM_TIMER,    t.id, reinterpret_cast<LPARAM>(t.proc),
                  GetTickCount(), s.cursorPos, 0};
        if (!Passes(s, timer, filter, low, high))
            continue;
        *out = timer;
        // The next period counts from now, so missed ones are dropped: a 10 ms timer fetched 35 ms
        // late gives one message and is due again in 10 ms. Without removal the due time stands
        // and the timer shows again at the next look.
        if (remove)
            t.due = now + t.elapse * kFileTimePerMs;
        return true;
    }
    return false;
}

BOOL Post(DWORD thread, const MSG& msg)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    CThreadQueue& queue = QueueOf(s, thread);
    // Tested before adding, so a queue stops at 10000 entries and the next post fails until some
    // are taken.
    if (queue.posted.size() >= kMaxPosted) {
        SetLastError(ERROR_NOT_ENOUGH_QUOTA);
        return FALSE;
    }
    queue.posted.push_back(CQueued{msg, 0});
    queue.wake.notify_all();
    return TRUE;
}

// The caller must hold the lock and use the pointer only while holding it, since it points into
// the window's record.
std::u16string* TextOf(CWindowSystem& s, HWND hWnd)
{
    auto w = FindWindowRecord(s, hWnd);
    return w ? &w->text : nullptr;
}

// The parent of a child window, for the messages that climb; null for a top-level one.
HWND ParentOfChild(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowRecord(s, hWnd);
    // The style decides, not the parent field: a window without WS_CHILD gives null even if it has
    // a parent, so climbing messages stop there.
    return w && (w->style & WS_CHILD) != 0 ? w->parent : nullptr;
}

LPARAM ScreenPoint(POINT p)
{
    return MAKELPARAM(p.x, p.y);
}

// The structure lives on this stack frame, so the message has to be sent; a posted one would carry
// a pointer that is dead by the time it is read.
LRESULT SendHelp(HWND hWnd)
{
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, 0, hWnd, 0, {}};
    info.iCtrlId = static_cast<int>(GetWindowLongPtrW(hWnd, GWLP_ID));
    (void)GetCursorPos(&info.MousePos);
    info.dwContextId = 0;
    return SendMessageW(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace

extern "C" {

// Calls the procedure directly, with no window lookup and no count toward the send depth. A null
// procedure gives 0.
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam)
{
    if (lpPrevWndFunc == nullptr)
        return 0;
    return lpPrevWndFunc(hWnd, Msg, wParam, lParam);
}

// The procedure is read under the lock and called after it is released, on the caller's own thread
// even if another thread owns the window.
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto w = FindWindowOrFail(s, hWnd);
        if (!w)
            return 0;
        // A window without a procedure of its own gets the default handling.
        proc = w->proc != nullptr ? w->proc : DefWindowProcW;
    }
    // The depth starts at 0, so 200 nested sends run and the 201st returns 0 with
    // ERROR_STACK_OVERFLOW.
    if (t_sendDepth >= kMaxSendDepth) {
        SetLastError(ERROR_STACK_OVERFLOW);
        return 0;
    }
    ++t_sendDepth;
    const LRESULT result = proc(hWnd, Msg, wParam, lParam);
    --t_sendDepth;
    return result;
}

BOOL WINAPI InSendMessage()
{
    // Every send runs on the sender's thread, so none comes from another thread.
    return FALSE;
}

// Goes to the thread that owns the window, or to the calling thread when the handle is null; in
// that case the message carries the point (0, 0).
BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    DWORD thread = GetCurrentThreadId();
    POINT cursor{};
    if (hWnd != nullptr) {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto w = FindWindowOrFail(s, hWnd);
        if (!w)
            return FALSE;
        thread = w->threadId;
        cursor = s.cursorPos;
    }
    // The lock was released in between, so the window may be gone by now; TakeMessage drops such a
    // message.
    return GuardBool([&] {
        return Post(thread, MSG{hWnd, Msg, wParam, lParam, GetTickCount(), cursor, 0});
    });
}

// The message has no window, so a filter on a window skips it and DispatchMessageW ignores it; the
// thread's loop must handle it itself.
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return GuardBool([&] {
        return Post(idThread, MSG{nullptr, Msg, wParam, lParam, GetTickCount(), {}, 0});
    });
}

void WINAPI PostQuitMessage(int nExitCode)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    CThreadQueue& queue = QueueOf(s, GetCurrentThreadId());
    // A flag, not a queued message: two calls before the fetch give one WM_QUIT, with the later
    // exit code.
    queue.quit = true;
    queue.quitCode = nExitCode;
    queue.wake.notify_all();
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg)
{
    if (lpMsg == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return GuardBool([&] {
        // Of the options only PM_REMOVE is looked at; without it the message stays for the next
        // call.
        if (!TakeMessage(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0))
            return FALSE;
        t_messageTime = lpMsg->time;
        return TRUE;
    });
}

// Returns 0 for WM_QUIT, -1 for bad arguments and 1 otherwise, so a loop that tests only for
// non-zero would take an error for a message.
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (lpMsg == nullptr ||
        (hWnd != nullptr && hWnd != reinterpret_cast<HWND>(-1) && !IsWindow(hWnd))) {
        SetLastError(lpMsg == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        if (PeekMessageW(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, PM_REMOVE))
            return lpMsg->message == WM_QUIT ? FALSE : TRUE;
        // Another thread may post or move the clock; timers are looked at again each while.
        CWindowSystem& s = WindowSystem();
        // A post between the failed look and this wait notifies no one; the 10 ms limit bounds the
        // delay that causes. The wait gives up the lock, so other threads can post meanwhile.
        std::unique_lock guard(s.lock);
        QueueOf(s, GetCurrentThreadId()).wake.wait_for(guard, std::chrono::milliseconds(10));
    }
}

// Turns a key-down into a character message for letters, digits and a few control keys; TRUE means
// one was queued. It uses the modifiers of the last fetched message, so it must run before another
// message is fetched.
BOOL WINAPI TranslateMessage(const MSG* lpMsg)
{
    if (lpMsg == nullptr || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    const UINT vk = static_cast<UINT>(lpMsg->wParam);
    const BYTE mods = CurrentModifiers();
    const bool shift = (mods & kModShift) != 0;
    char16_t c = 0;
    // Control wins over Shift: C with Control gives 3. Otherwise A gives 0x41 with Shift and 0x61
    // without.
    if (vk >= 'A' && vk <= 'Z')
        c = (mods & kModControl) != 0 ? static_cast<char16_t>(vk - 'A' + 1)
                                      : static_cast<char16_t>(shift ? vk : vk + 0x20);
    else if (vk >= '0' && vk <= '9')
        c = static_cast<char16_t>(vk);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_TAB || vk == VK_ESCAPE || vk == VK_BACK)
        c = static_cast<char16_t>(vk == VK_RETURN ? u'\r' : vk);
    // Keys with no character here, such as arrows and function keys, end without a message.
    if (c == 0)
        return FALSE;
    const UINT message = lpMsg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    return GuardBool([&] {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        // The character comes next, before the key goes up.
        QueueOf(s, GetCurrentThreadId())
            .posted.push_front(CQueued{
                MSG{lpMsg->hwnd, message, c, lpMsg->lParam, lpMsg->time, lpMsg->pt, 0}, mods});
        return TRUE;
    });
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg)
{
    if (lpMsg == nullptr)
        return 0;
    // A timer with a callback goes straight to it and bypasses the window procedure, which is how
    // a timer without a window gets handled.
    if (lpMsg->message == WM_TIMER && lpMsg->lParam != 0) {
        const auto proc = reinterpret_cast<TIMERPROC>(lpMsg->lParam);
        proc(lpMsg->hwnd, WM_TIMER, lpMsg->wParam, GetTickCount());
        return 0;
    }
    if (lpMsg->hwnd == nullptr)
        return 0;
    return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

DWORD WINAPI GetMessageTime()
{
    return t_messageTime;
}

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    if (hWnd != nullptr && !FindWindowOrFail(s, hWnd))
        return 0;
    // Out-of-range periods are adjusted, not refused: 0 becomes USER_TIMER_MINIMUM.
    const UINT elapse = std::clamp(uElapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    const uint64_t due = NowFileTime() + elapse * kFileTimePerMs;
    if (hWnd != nullptr) {
        for (CTimer& t : s.timers)
            if (t.window == hWnd && t.id == nIDEvent) {
                // Setting the same window and id again replaces the timer and restarts its period,
                // but leaves it with the thread that first set it.
                t = CTimer{hWnd, nIDEvent, elapse, lpTimerFunc, t.threadId, due};
                return nIDEvent != 0 ? nIDEvent : 1;
            }
    }
    // Without a window the given id is ignored and a new one is made, so the caller must keep the
    // result to pass to KillTimer.
    const UINT_PTR id = hWnd != nullptr ? nIDEvent : s.nextTimerId++;
    return GuardResult<UINT_PTR>(0, [&] {
        s.timers.push_back(CTimer{hWnd, id, elapse, lpTimerFunc, GetCurrentThreadId(), due});
        // Zero would mean failure, so a window's timer with id 0 returns 1. It is still stored
        // under 0, and KillTimer finds it by 0.
        return id != 0 ? id : UINT_PTR{1};
    });
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    // Timer messages are made only when fetched, so removing the entry leaves no WM_TIMER of its
    // own waiting in the queue.
    const size_t removed = std::erase_if(
        s.timers, [&](const CTimer& t) { return t.window == hWnd && t.id == uIDEvent; });
    if (removed == 0) {
        SetLastError(ERROR_TIMER_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// DefaultPaint sees each message first, and what it takes never reaches the switch. Messages
// unknown to both return 0.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    CWindowSystem& s = WindowSystem();
    if (LRESULT painted = 0; DefaultPaint(hWnd, Msg, wParam, lParam, painted))
        return painted;
    switch (Msg) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // The name given at creation becomes the window text, unless it is a resource id, which is
        // no string to copy.
        if (create != nullptr && create->lpszName != nullptr && !IS_INTRESOURCE(create->lpszName)) {
            std::lock_guard guard(s.lock);
            if (std::u16string* text = TextOf(s, hWnd))
                *text = create->lpszName;
        }
        return TRUE;
    }
    case WM_SETTEXT: {
        std::lock_guard guard(s.lock);
        std::u16string* text = TextOf(s, hWnd);
        if (text == nullptr)
            return FALSE;
        const auto* given = reinterpret_cast<LPCWSTR>(lParam);
        return GuardBool([&] {
            // Null text clears the window text.
            text->assign(given != nullptr ? given : u"");
            return TRUE;
        });
    }
    case WM_GETTEXT: {
        std::lock_guard guard(s.lock);
        const std::u16string* text = TextOf(s, hWnd);
        auto* buffer = reinterpret_cast<LPWSTR>(lParam);
        if (text == nullptr || buffer == nullptr || wParam == 0)
            return 0;
        // wParam counts the terminator too: with a text of 10 and wParam 5, four units and the
        // terminator are written and 4 is returned. The zero test above keeps wParam - 1 from
        // wrapping round.
        const size_t n = std::min<size_t>(text->size(), wParam - 1);
        std::copy_n(text->data(), n, buffer);
        buffer[n] = u'\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard guard(s.lock);
        const std::u16string* text = TextOf(s, hWnd);
        // The terminator is not counted, so a buffer for WM_GETTEXT needs one more.
        return text != nullptr ? static_cast<LRESULT>(text->size()) : 0;
    }
    // A procedure that wants to keep its window open must handle WM_CLOSE and not pass it on.
    case WM_CLOSE:
        (void)DestroyWindow(hWnd);
        return 0;
    case WM_SETFONT: {
        std::lock_guard guard(s.lock);
        if (auto w = FindWindowRecord(s, hWnd))
            w->font = reinterpret_cast<HFONT>(wParam);
        return 0;
    }
    case WM_GETFONT: {
        std::lock_guard guard(s.lock);
        auto w = FindWindowRecord(s, hWnd);
        return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return 1; // MA_ACTIVATE
    case WM_SETCURSOR: {
        // A parent may set the cursor for its children first.
        if (const HWND parent = ParentOfChild(hWnd))
            if (SendMessageW(parent, WM_SETCURSOR, wParam, lParam) != 0)
                return TRUE;
        // The low word is the hit code. A class without a cursor leaves the current one in place.
        if (static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))) == HTCLIENT) {
            const auto cursor = reinterpret_cast<HCURSOR>(GetClassLongPtrW(hWnd, GCLP_HCURSOR));
            if (cursor != nullptr)
                (void)SetCursor(cursor);
        }
        // FALSE lets the chain go on: a parent reached from its child sets its own class cursor
        // first, then the child sets its own over it.
        return FALSE;
    }
    case WM_CONTEXTMENU:
    case WM_HELP:
        // Climbs until some procedure does not pass the message on. For WM_CONTEXTMENU wParam
        // stays the window where it began, so an ancestor can tell which child was meant.
        if (const HWND parent = ParentOfChild(hWnd))
            return SendMessageW(parent, Msg, Msg == WM_CONTEXTMENU ? wParam : 0, lParam);
        return Msg == WM_HELP ? TRUE : 0;
    case WM_KEYDOWN:
        if (wParam == VK_F1)
            return SendHelp(hWnd);
        // The point (-1, -1) tells the handler that the menu was asked for by keyboard, so there
        // is no mouse position to use.
        if (wParam == VK_APPS)
            return SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd),
                                MAKELPARAM(-1, -1));
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10 && (CurrentModifiers() & kModShift) != 0)
            return SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd),
                                MAKELPARAM(-1, -1));
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        (void)ClientToScreen(hWnd, &p);
        return SendMessageW(hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hWnd), ScreenPoint(p));
    }
    // WM_SIZE and WM_MOVE are derived here, so a procedure that handles WM_WINDOWPOSCHANGED
    // without passing it on gets neither from this path.
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos == nullptr)
            return 0;
        RECT client{};
        (void)GetClientRect(hWnd, &client);
        // The client area's corner, mapped into the parent's client coordinates, is what WM_MOVE
        // reports.
        POINT origin{0, 0};
        (void)MapWindowPoints(hWnd, GetAncestor(hWnd, GA_PARENT), &origin, 1);
        if ((pos->flags & SWP_NOSIZE) == 0)
            (void)SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED,
                               MAKELPARAM(client.right, client.bottom));
        if ((pos->flags & SWP_NOMOVE) == 0)
            (void)SendMessageW(hWnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
        return 0;
    }
    }
    return 0;
}

} // extern "C"
