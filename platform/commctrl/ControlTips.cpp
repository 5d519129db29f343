// "tooltips_class32": tools (windows, or rectangles of a window) with their texts; a tip shows
// after the cursor rests on a tool for the initial delay on the machine's clock, and hides after
// the automatic-pop delay, when the cursor leaves or on TTM_POP. A tool whose text is
// LPSTR_TEXTCALLBACKW asks its window (TTN_GETDISPINFOW) each time its tip shows or is updated.
// With TTF_SUBCLASS the tool's window is watched for the mouse; the records are read by the size
// they state, and a size the layer does not know fails the message.
#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinModule.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kTooltips[] = u"tooltips_class32";
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxTools = 4096;
// TTM_ADDTOOLW refuses a tool with a flag outside this set. Being accepted does not mean being
// acted on: the code here branches on TTF_IDISHWND and TTF_SUBCLASS, and on kSetItem in the answer
// to a text request.
constexpr UINT kKnownFlags = TTF_IDISHWND | TTF_CENTERTIP | 0x0004u | TTF_SUBCLASS | 0x0020u |
                             0x0080u | TTF_TRANSPARENT | 0x1000u | 0x8000u;
constexpr UINT kSetItem = 0x8000u; // TTN_GETDISPINFOW: keep the answer as the tool's text
// Both timers belong to the tip window itself and are told apart by these ids in WM_TIMER. Setting
// one that is already running restarts it.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;
constexpr int kInitialDelay = 500;

// One registered tool, identified by hwnd and id together. hwnd is the window that gets its
// notifications. With TTF_IDISHWND the id is itself the handle of the tool's window and rect plays
// no part in hit testing; otherwise rect is an area in hwnd's client coordinates. While callback
// is set, text is empty and hwnd is asked instead.
struct CTool
{
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    HINSTANCE hinst = nullptr;
    std::u16string text;
    bool callback = false;
    LPARAM param = 0;
};

// The state kept per tooltip window. A mouse move makes Relay set pending and start the show
// timer; when that fires, Show turns pending into shown and starts the pop timer; Pop clears both
// and stops both timers. Because pending and shown are indices into tools, a removal must go
// through Pop first, or they would point at a different tool. shownText is what PaintTip draws.
struct CTip
{
    std::vector<CTool> tools;
    bool active = true;
    int maxWidth = -1;
    // Indexed by the TTDT_ values. A negative entry means not set, and Delay then works out a
    // default.
    int delays[4] = {-1, -1, -1, -1}; // TTDT_*
    std::optional<size_t> pending; // the tool the cursor rests on
    std::optional<size_t> shown;
    std::u16string shownText;
};

// Shared by the tooltips of the process, since several of them may watch one window, which can be
// subclassed just once. An entry exists while its set has at least one tooltip in it. The lock
// guards the map and must not be held while messages are sent, because handlers may come back to
// Watch or Unwatch.
struct CTips
{
    std::mutex lock;
    // A watched window's own procedure and the tooltips watching it.
    std::unordered_map<HWND, std::pair<WNDPROC, std::set<HWND>>> watched;
};

CTips& Tips()
{
    // Built on first use, and the reset handler is registered along with it, so that happens once.
    static NoDestructor<CTips> state(kSetUp, [](CTips* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->watched.clear();
        });
    });
    return *state;
}

template <class F>
auto WithTip(HWND w, F&& f)
{
    return WindowStates<CTip>().With(w, std::forward<F>(f));
}

// Also the null check for ToolMessage, which reads the record freely after this passes.
bool KnownSize(const TOOLINFOW* info)
{
    return info != nullptr && (info->cbSize == TTTOOLINFOW_V1_SIZE ||
                               info->cbSize == TTTOOLINFOW_V2_SIZE ||
                               info->cbSize == TTTOOLINFOW_V3_SIZE);
}

// Finds at most one tool, since TTM_ADDTOOLW refuses a pair of hwnd and id that is already there.
// The index holds only until the list changes, so callers that send a message in between look the
// tool up again.
std::optional<size_t> FindTool(const CTip& t, HWND hwnd, UINT_PTR id)
{
    for (size_t i = 0; i < t.tools.size(); ++i)
        if (t.tools[i].hwnd == hwnd && t.tools[i].id == id)
            return i;
    return std::nullopt;
}

// The window whose mouse messages the tool needs.
HWND WatchedWindow(const CTool& tool)
{
    return (tool.flags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(tool.id) : tool.hwnd;
}

// A text a tool record carries: a string, a resource string of hinst, or the callback mark.
void TakeText(const TOOLINFOW* info, CTool& tool)
{
    // This test comes first because the callback mark is a special pointer value and not the
    // address of a string; reading it as text would fail.
    tool.callback = info->lpszText == LPSTR_TEXTCALLBACKW;
    tool.text.clear();
    if (tool.callback || info->lpszText == nullptr)
        return;
    // A resource string is loaded here, when the text is given, and kept as plain text. If loading
    // fails n is 0 and the text stays empty.
    if (info->hinst != nullptr && IS_INTRESOURCE(info->lpszText)) {
        WCHAR buffer[1024]{};
        const int n = LoadStringW(info->hinst,
                                  static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpszText)),
                                  buffer, 1024);
        tool.text.assign(buffer, static_cast<size_t>(std::max(0, n)));
        return;
    }
    tool.text = CallerText(info->lpszText, kMaxText);
}

// Declared ahead because Watch installs it and Unwatch compares against it, while its body needs
// Relay and Pop.
LRESULT CALLBACK WatchProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam);

void Watch(HWND tip, HWND window)
{
    if (window == nullptr || !IsWindow(window))
        return;
    CTips& t = Tips();
    std::unique_lock guard(t.lock);
    auto it = t.watched.find(window);
    // The window is already subclassed. Doing it again would record WatchProc as the window's own
    // procedure, and WatchProc would then call itself without end.
    if (it != t.watched.end()) {
        it->second.second.insert(tip);
        return;
    }
    guard.unlock();
    const auto old = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchProc)));
    guard.lock();
    t.watched[window] = {old, {tip}};
}

void Unwatch(HWND tip, HWND window)
{
    CTips& t = Tips();
    WNDPROC restore = nullptr;
    {
        std::lock_guard guard(t.lock);
        auto it = t.watched.find(window);
        if (it == t.watched.end())
            return;
        it->second.second.erase(tip);
        // Other tooltips still need the mouse messages, so the subclass stays until the last one
        // leaves.
        if (!it->second.second.empty())
            return;
        restore = it->second.first;
        t.watched.erase(it);
    }
    // The old procedure goes back only if WatchProc is still the one installed. If someone
    // subclassed the window later, writing here would cut their procedure out.
    if (IsWindow(window) && GetWindowLongPtrW(window, GWLP_WNDPROC) ==
                                reinterpret_cast<LONG_PTR>(WatchProc))
        (void)SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(restore));
}

// Gives the delay in milliseconds. The automatic-pop default follows the initial delay: with
// nothing set they are 500 and 5000, and with the initial delay set to 200 the tip stays for 2000.
int Delay(const CTip& t, int which)
{
    const int initial = t.delays[TTDT_INITIAL] >= 0 ? t.delays[TTDT_INITIAL] : kInitialDelay;
    if (which == TTDT_INITIAL)
        return initial;
    return t.delays[which] >= 0 ? t.delays[which] : initial * 10; // TTDT_AUTOPOP
}

// The text a tool shows now: its own, or its window's answer to TTN_GETDISPINFOW.
std::u16string TextNow(HWND tip, size_t index)
{
    // Works on a copy of the tool, because the window asked below may add or delete tools while it
    // answers. An index that is no longer valid gives an empty text.
    const std::optional<CTool> tool = WithTip(tip, [&](CTip& t) -> std::optional<CTool> {
        return index < t.tools.size() ? std::optional<CTool>(t.tools[index]) : std::nullopt;
    });
    if (!tool)
        return {};
    if (!tool->callback)
        return tool->text;
    NMTTDISPINFOW note{};
    note.hdr.hwndFrom = tip;
    note.hdr.idFrom = tool->id;
    note.hdr.code = TTN_GETDISPINFOW;
    // The window can answer in three ways: fill szText in place, point lpszText at its own string,
    // or put a resource id there. hinst starts as the tool's own, so for a resource an id can be
    // enough.
    note.lpszText = note.szText;
    note.hinst = tool->hinst;
    // The flags go out as the tool has them, so a tool added with the kSetItem bit keeps its first
    // answer unless the window clears the bit.
    note.uFlags = tool->flags;
    note.lParam = tool->param;
    if (tool->hwnd != nullptr)
        (void)SendMessageW(tool->hwnd, WM_NOTIFY, tool->id, reinterpret_cast<LPARAM>(&note));
    std::u16string text;
    if (note.hinst != nullptr && note.lpszText != nullptr && IS_INTRESOURCE(note.lpszText)) {
        WCHAR buffer[1024]{};
        const int n = LoadStringW(note.hinst,
                                  static_cast<UINT>(reinterpret_cast<ULONG_PTR>(note.lpszText)),
                                  buffer, 1024);
        text.assign(buffer, static_cast<size_t>(std::max(0, n)));
    } else if (note.lpszText == note.szText) {
        // szText need not end in a zero if the window filled it completely, so the read is limited
        // to the array's size.
        text = CallerText(note.szText, std::size(note.szText));
    } else if (note.lpszText != nullptr && note.lpszText != LPSTR_TEXTCALLBACKW) {
        text = CallerText(note.lpszText, kMaxText);
    }
    if ((note.uFlags & kSetItem) != 0)
        WithTip(tip, [&](CTip& t) {
            // The list may have shrunk during the request, so the index is tested again. With
            // callback cleared, later tips use the stored text and the window is not asked any
            // more.
            if (index < t.tools.size()) {
                t.tools[index].text = text;
                t.tools[index].callback = false;
            }
        });
    return text;
}

// Shared by Show, which measures, and PaintTip, which draws: if their formats differed, the text
// would not fit the window. A width of zero or less, as with the initial -1, means a single line.
UINT DrawFormat(HWND tip, int maxWidth)
{
    UINT format = DT_LEFT | DT_NOCLIP | DT_EXPANDTABS;
    format |= maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE;
    if ((ControlStyle(tip) & TTS_NOPREFIX) != 0)
        format |= DT_NOPREFIX;
    return format;
}

// Hides the tip and also cancels one that is still waiting for its delay. TTN_POP goes out only if
// a tip was really shown.
void Pop(HWND tip)
{
    const std::optional<size_t> shown = WithTip(tip, [](CTip& t) {
        t.pending.reset();
        t.shownText.clear();
        // Taking the value and clearing it in one step means that a Pop called again from the
        // TTN_POP handler finds nothing shown and sends no second notification.
        return std::exchange(t.shown, std::nullopt);
    });
    (void)KillTimer(tip, kShowTimer);
    (void)KillTimer(tip, kPopTimer);
    if (!shown)
        return;
    (void)ShowWindow(tip, SW_HIDE);
    const std::optional<CTool> tool = WithTip(tip, [&](CTip& t) -> std::optional<CTool> {
        return *shown < t.tools.size() ? std::optional<CTool>(t.tools[*shown]) : std::nullopt;
    });
    if (tool && tool->hwnd != nullptr) {
        NMHDR head{tip, tool->id, TTN_POP};
        (void)SendMessageW(tool->hwnd, WM_NOTIFY, tool->id, reinterpret_cast<LPARAM>(&head));
    }
}

// Shows the tool's tip under the cursor, sized to its text; no tip for an empty text.
void Show(HWND tip, size_t index)
{
    // Asked for at each showing, before anything is measured, since a callback tool may answer
    // differently every time.
    const std::u16string text = TextNow(tip, index);
    if (text.empty()) {
        // This also clears pending and takes down a tip that is already up, as when TTM_UPDATE
        // finds that the text has become empty.
        Pop(tip);
        return;
    }
    const int maxWidth = WithTip(tip, [](CTip& t) { return t.maxWidth; });
    const HDC dc = GetDC(nullptr);
    // With a maximum width the rectangle starts that wide and DT_CALCRECT works out the height of
    // the wrapped lines; without one it grows to the length of the single line.
    RECT need{0, 0, maxWidth > 0 ? maxWidth : 0, 0};
    {
        // The inner block ends the font object's life before the device context is released.
        CControlFont font(tip, dc);
        (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &need,
                        DrawFormat(tip, maxWidth) | DT_CALCRECT);
    }
    (void)ReleaseDC(nullptr, dc);
    POINT cursor{};
    (void)GetCursorPos(&cursor);
    // The window gets the padding plus one pixel of border on each side. With a pad of 3, a text
    // of 100 by 16 makes a window of 108 by 24, and PaintTip's inset of 4 leaves 100 by 16 again.
    // SWP_NOACTIVATE keeps the focus where the user is working.
    const int pad = ScaledPixels(3);
    (void)SetWindowPos(tip, HWND_TOPMOST, cursor.x, cursor.y + ScaledPixels(20),
                       need.right - need.left + 2 * pad + 2, need.bottom - need.top + 2 * pad + 2,
                       SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const int autopop = WithTip(tip, [&](CTip& t) {
        t.shown = index;
        t.pending.reset();
        t.shownText = text;
        return Delay(t, TTDT_AUTOPOP);
    });
    (void)InvalidateRect(tip, nullptr, TRUE);
    (void)SetTimer(tip, kPopTimer, static_cast<UINT>(autopop), nullptr);
    // Looked up again because the tool may have gone while its text was fetched or the window was
    // shown.
    const std::optional<CTool> tool = WithTip(tip, [&](CTip& t) -> std::optional<CTool> {
        return index < t.tools.size() ? std::optional<CTool>(t.tools[index]) : std::nullopt;
    });
    if (tool && tool->hwnd != nullptr) {
        NMHDR head{tip, tool->id, TTN_SHOW};
        (void)SendMessageW(tool->hwnd, WM_NOTIFY, tool->id, reinterpret_cast<LPARAM>(&head));
    }
}

// The cursor is over the window at the point (its client coordinates).
void Relay(HWND tip, HWND window, POINT p, bool left)
{
    const auto [active, found, shown, pending, initial] = WithTip(tip, [&](CTip& t) {
        std::optional<size_t> at;
        if (!left)
            for (size_t i = 0; i < t.tools.size() && !at; ++i) {
                const CTool& tool = t.tools[i];
                if ((tool.flags & TTF_IDISHWND) != 0 ? reinterpret_cast<HWND>(tool.id) == window
                                                     : tool.hwnd == window &&
                                                           p.x >= tool.rect.left &&
                                                           p.x < tool.rect.right &&
                                                           p.y >= tool.rect.top &&
                                                           p.y < tool.rect.bottom)
                    at = i;
            }
        return std::tuple{t.active, at, t.shown, t.pending, Delay(t, TTDT_INITIAL)};
    });
    if (!active)
        return;
    // Moves within one tool do not restart the delay, which therefore counts from entering it.
    // After an automatic pop both indices are empty, so the next move over the same tool starts a
    // new delay.
    if (found && (found == shown || found == pending))
        return;
    Pop(tip);
    if (!found)
        return;
    // The copy into f is needed because a structured binding cannot be captured by a plain
    // reference capture before C++20.
    WithTip(tip, [&, f = found](CTip& t) { t.pending = f; });
    (void)SetTimer(tip, kShowTimer, static_cast<UINT>(initial), nullptr);
}

// Stands in front of the watched window's own procedure. It passes mouse events to the tooltips
// and then forwards every message, so the window behaves as before.
LRESULT CALLBACK WatchProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC old = nullptr;
    // Procedure and tooltips are copied under the lock and used after it is released. Relay and
    // Pop send messages whose handlers may call Watch or Unwatch, and locking the same std::mutex
    // again on this thread would deadlock.
    std::vector<HWND> tips;
    {
        CTips& t = Tips();
        std::lock_guard guard(t.lock);
        const auto it = t.watched.find(w);
        if (it != t.watched.end()) {
            old = it->second.first;
            tips.assign(it->second.second.begin(), it->second.second.end());
        }
    }
    if (message == WM_MOUSEMOVE || message == WM_MOUSELEAVE || message == WM_LBUTTONDOWN ||
        message == WM_RBUTTONDOWN) {
        if (message == WM_MOUSEMOVE) {
            // A request for WM_MOUSELEAVE is used up once the message is sent, so it is renewed
            // with each move.
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, w, 0};
            (void)_TrackMouseEvent(&track);
        }
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        for (HWND tip : tips)
            if (IsWindow(tip)) {
                if (message == WM_MOUSEMOVE)
                    Relay(tip, w, p, false);
                else
                    Pop(tip);
            }
    }
    // The window is going away, so its entry is removed. The loop runs over the copied list, which
    // Unwatch does not change, and old is still held for the last forward below.
    if (message == WM_NCDESTROY)
        for (HWND tip : tips)
            Unwatch(tip, w);
    return old != nullptr ? CallWindowProcW(old, w, message, wParam, lParam)
                          : DefWindowProcW(w, message, wParam, lParam);
}

void PaintTip(HWND tip, HDC dc)
{
    RECT r{};
    (void)GetClientRect(tip, &r);
    (void)FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
    (void)FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    const auto [text, maxWidth] =
        WithTip(tip, [](CTip& t) { return std::pair{t.shownText, t.maxWidth}; });
    CControlFont font(tip, dc);
    (void)SetBkMode(dc, TRANSPARENT);
    (void)SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    // Must match the size that Show computes: its pad plus the one pixel taken by the frame.
    const int pad = ScaledPixels(3) + 1;
    RECT inside{r.left + pad, r.top + pad, r.right - pad, r.bottom - pad};
    (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inside,
                    DrawFormat(tip, maxWidth));
}

// Handles the messages that carry a tool record. A null record or an unknown size gives FALSE
// before any other field is read.
LRESULT ToolMessage(HWND tip, UINT message, WPARAM wParam, const TOOLINFOW* info)
{
    if (!KnownSize(info))
        return FALSE;
    switch (message) {
    case TTM_ADDTOOLW: {
        if ((info->uFlags & ~kKnownFlags) != 0)
            return FALSE;
        CTool tool;
        tool.flags = info->uFlags;
        tool.hwnd = info->hwnd;
        tool.id = info->uId;
        tool.rect = info->rect;
        tool.hinst = info->hinst;
        // The shortest record ends before lParam, so reading it there would go past the caller's
        // memory; param then stays 0.
        if (info->cbSize >= TTTOOLINFOW_V2_SIZE)
            tool.param = info->lParam;
        TakeText(info, tool);
        const bool added = WithTip(tip, [&](CTip& t) {
            // A full list or a second tool with the same hwnd and id is refused. Watching starts
            // only after the tool is really in the list.
            if (t.tools.size() >= kMaxTools || FindTool(t, tool.hwnd, tool.id))
                return false;
            t.tools.push_back(tool);
            return true;
        });
        if (added && (tool.flags & TTF_SUBCLASS) != 0)
            Watch(tip, WatchedWindow(tool));
        return added ? TRUE : FALSE;
    }
    case TTM_DELTOOLW: {
        const std::optional<CTool> gone = WithTip(tip, [&](CTip& t) -> std::optional<CTool> {
            const std::optional<size_t> i = FindTool(t, info->hwnd, info->uId);
            if (!i)
                return std::nullopt;
            return t.tools[*i];
        });
        if (!gone)
            return 0;
        // Done while the tool is still in the list, so that TTN_POP reaches the right window. It
        // also takes down another tool's tip, because erasing shifts the indices after the gap.
        Pop(tip);
        const bool stillWatched = WithTip(tip, [&](CTip& t) {
            // Searched again, since the TTN_POP handler may have changed the list. The loop then
            // looks for another subclassing tool on the same window, which would still need the
            // watch.
            const std::optional<size_t> i = FindTool(t, info->hwnd, info->uId);
            if (i)
                t.tools.erase(t.tools.begin() + static_cast<std::ptrdiff_t>(*i));
            for (const CTool& other : t.tools)
                if ((other.flags & TTF_SUBCLASS) != 0 && WatchedWindow(other) == WatchedWindow(*gone))
                    return true;
            return false;
        });
        if ((gone->flags & TTF_SUBCLASS) != 0 && !stillWatched)
            Unwatch(tip, WatchedWindow(*gone));
        return 0;
    }
    case TTM_NEWTOOLRECTW:
        WithTip(tip, [&](CTip& t) {
            if (const std::optional<size_t> i = FindTool(t, info->hwnd, info->uId))
                t.tools[*i].rect = info->rect;
        });
        return 0;
    case TTM_UPDATETIPTEXTW: {
        CTool text;
        TakeText(info, text);
        const bool shownNow = WithTip(tip, [&](CTip& t) {
            const std::optional<size_t> i = FindTool(t, info->hwnd, info->uId);
            if (!i)
                return false;
            t.tools[*i].text = text.text;
            t.tools[*i].callback = text.callback;
            // A null hinst keeps the earlier one, which TextNow offers to the window for resource
            // answers.
            if (info->hinst != nullptr)
                t.tools[*i].hinst = info->hinst;
            return t.shown == i;
        });
        // Only a tip that is up now is redone, which measures and places it afresh; otherwise the
        // new text waits for the next showing.
        if (shownNow)
            (void)SendMessageW(tip, TTM_UPDATE, 0, 0);
        return 0;
    }
    case TTM_GETTEXTW: {
        auto* out = const_cast<TOOLINFOW*>(info);
        const std::optional<std::u16string> text =
            WithTip(tip, [&](CTip& t) -> std::optional<std::u16string> {
                const std::optional<size_t> i = FindTool(t, info->hwnd, info->uId);
                return i ? std::optional<std::u16string>(t.tools[*i].text) : std::nullopt;
            });
        // wParam is the buffer's size in characters, with 80 assumed for 0. A callback tool
        // returns its stored text, which is empty until an answer is kept; its window is not asked
        // here.
        if (text && out->lpszText != nullptr && out->lpszText != LPSTR_TEXTCALLBACKW)
            (void)CopyTextOut(*text, out->lpszText, wParam != 0 ? static_cast<int>(wParam) : 80);
        return 0;
    }
    }
    return 0;
}

std::optional<LRESULT> TipProc(HWND tip, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TTM_ADDTOOLW:
    case TTM_DELTOOLW:
    case TTM_NEWTOOLRECTW:
    case TTM_UPDATETIPTEXTW:
    case TTM_GETTEXTW:
        return ToolMessage(tip, message, wParam, reinterpret_cast<const TOOLINFOW*>(lParam));
    case TTM_ACTIVATE:
        WithTip(tip, [&](CTip& t) { t.active = wParam != 0; });
        // Switching off also hides a visible tip and drops a waiting one, after which Relay
        // ignores the mouse.
        if (wParam == 0)
            Pop(tip);
        return 0;
    case TTM_POP:
        Pop(tip);
        return 0;
    case TTM_UPDATE: {
        const std::optional<size_t> shown = WithTip(tip, [](CTip& t) { return t.shown; });
        if (shown)
            Show(tip, *shown);
        return 0;
    }
    case TTM_SETMAXTIPWIDTH:
        return WithTip(tip, [&](CTip& t) {
            return static_cast<LRESULT>(std::exchange(t.maxWidth, static_cast<int>(lParam)));
        });
    case TTM_GETMAXTIPWIDTH:
        return WithTip(tip, [](CTip& t) { return t.maxWidth; });
    case TTM_SETDELAYTIME:
        WithTip(tip, [&](CTip& t) {
            // Read as a signed 16-bit value, so -1 arrives as negative and brings back the
            // default.
            const int ms = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
            // One value sets all three delays: 300 gives 300 before showing, 3000 until the
            // automatic pop and 60 for TTDT_RESHOW. A negative value resets them together.
            if (wParam == TTDT_AUTOMATIC) {
                t.delays[TTDT_INITIAL] = ms;
                t.delays[TTDT_AUTOPOP] = ms < 0 ? -1 : ms * 10;
                t.delays[TTDT_RESHOW] = ms < 0 ? -1 : ms / 5;
            } else if (wParam <= TTDT_INITIAL) {
                t.delays[wParam] = ms;
            }
        });
        return 0;
    case TTM_GETTOOLCOUNT:
        return WithTip(tip, [](CTip& t) { return static_cast<LRESULT>(t.tools.size()); });
    case WM_TIMER:
        // Windows timers repeat, so this one is stopped at once to show the tip a single time. If
        // pending was cleared in the meantime, nothing is shown.
        if (wParam == kShowTimer) {
            (void)KillTimer(tip, kShowTimer);
            const std::optional<size_t> pending = WithTip(tip, [](CTip& t) { return t.pending; });
            if (pending)
                Show(tip, *pending);
            return 0;
        }
        if (wParam == kPopTimer) {
            Pop(tip);
            return 0;
        }
        break;
    case WM_PAINT:
        return PaintControl(tip, PaintTip);
    case WM_ERASEBKGND:
        return 1;
    case WM_NCHITTEST:
        // Lets the mouse reach the window beneath, so a tip lying under the cursor does not make
        // it leave the tool.
        return HTTRANSPARENT;
    case WM_NCDESTROY: {
        // Several tools may name the same window; the first Unwatch takes this tooltip off it and
        // the later ones change nothing. Leaving by break lets the default handling of the message
        // go on.
        const std::vector<CTool> tools = WithTip(tip, [](CTip& t) { return t.tools; });
        for (const CTool& tool : tools)
            if ((tool.flags & TTF_SUBCLASS) != 0)
                Unwatch(tip, WatchedWindow(tool));
        break;
    }
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterTooltipClass()
{
    return RegisterControl<CTip, TipProc>(kTooltips, IDC_ARROW);
}

} // namespace QvPlatform

namespace QvEmu {

// Gives an empty string for a handle that is not a tooltip and when no tip is up. While a tip
// shows, it is the text fetched at showing, including a callback's answer.
std::u16string ShownTipText(HWND tooltip)
{
    if (!IsWindow(tooltip) || !IsClass(tooltip, kTooltips))
        return {};
    return WithTip(tooltip, [](CTip& t) { return t.shown ? t.shownText : std::u16string(); });
}

} // namespace QvEmu
