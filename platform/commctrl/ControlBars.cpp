// "msctls_trackbar32" and "msctls_updown32": a position in a range, moved by keys, clicks and
// drags, told to the parent by WM_HSCROLL or WM_VSCROLL; an up-down asks its parent first
// (UDN_DELTAPOS, which may refuse the step) and shows its position in its buddy with
// UDS_SETBUDDYINT.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

// Window class names and property names. The two properties are set on the buddy window, not on
// the up-down: one keeps the buddy's former window procedure, the other the up-down that hooked
// it.
constexpr char16_t kTrackbar[] = u"msctls_trackbar32";
constexpr char16_t kUpDown[] = u"msctls_updown32";
constexpr char16_t kBuddyProc[] = u"QvUpDownBuddyProc";
constexpr char16_t kBuddyOwner[] = u"QvUpDownOfBuddy";

// State of one trackbar. A range with max at or below min is allowed and is treated as having the
// single position min. The defaults give 0 to 100, one unit for an arrow key and 20 for a page.
struct CTrack
{
    int min = 0;
    int max = 100;
    int pos = 0;
    int line = 1;
    int page = 20;
    int ticFreq = 1;
    // Set by a press on the thumb and cleared by the button's release; mouse moves change the
    // position only while it is set.
    bool dragging = false;
    // Set by a press outside the thumb, so that the release still tells the parent TB_ENDTRACK
    // although nothing was dragged.
    bool paging = false;
};

// State of one up-down. low and high are kept as given, in either order, because their order
// decides which way the up arrow counts; Lowest and Highest give the sorted bounds.
struct CSpin
{
    int low = 100; // the system's default range runs down
    int high = 0;
    // The last accepted position. With UDS_SETBUDDYINT the buddy's text may be newer, so read it
    // through CurrentPos where typed text should count.
    int pos = 0;
    HWND buddy = nullptr;
    int pressed = 0; // +1 the up arrow, -1 the down arrow
};

// Runs f on the trackbar state kept for w and hands back its result. Callers mostly copy the state
// out and send messages after f has returned, so a parent that answers by messaging the control
// starts a fresh access.
template <class F>
auto WithTrack(HWND w, F&& f)
{
    return WindowStates<CTrack>().With(w, std::forward<F>(f));
}

// The same access for the up-down state.
template <class F>
auto WithSpin(HWND w, F&& f)
{
    return WindowStates<CSpin>().With(w, std::forward<F>(f));
}

// ---- trackbar ----

bool Vertical(HWND w)
{
    return (ControlStyle(w) & TBS_VERT) != 0;
}

// Thumb size along the axis. ChannelEnds, ThumbRect and thus hit testing build on it, so a change
// here moves all of them together.
int ThumbLength()
{
    return ScaledPixels(11);
}

// The channel's ends along the bar's axis, in client coordinates.
std::pair<int, int> ChannelEnds(HWND w)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    const int length = Vertical(w) ? r.bottom : r.right;
    // Half a thumb is added to the margin because the ends are positions of the thumb's centre: at
    // either end the whole thumb still lies inside the bar.
    const int margin = ScaledPixels(8) + ThumbLength() / 2;
    // The far end is at least one pixel past the near one, even in a tiny window, because PosAt
    // and OffsetOf work with b - a and PosAt divides by it.
    return {margin, std::max(margin + 1, length - margin)};
}

// A range may span the whole of int: its differences are taken in 64 bits.
int64_t Span(const CTrack& t)
{
    return int64_t{t.max} - t.min;
}

// Pixel of a position along the axis. With ends 13 and 113 and a range of 0 to 10, position 3
// gives 13 + 3 * 100 / 10 = 43. The position is clamped to the range first, and an empty or
// inverted range gives the near end, which also avoids a division by zero.
int OffsetOf(HWND w, const CTrack& t, int pos)
{
    const auto [a, b] = ChannelEnds(w);
    if (t.max <= t.min)
        return a;
    const int64_t along = std::clamp<int64_t>(int64_t{pos} - t.min, 0, Span(t));
    return a + static_cast<int>(along * (b - a) / Span(t));
}

// The inverse of OffsetOf, rounded to the nearest position by adding half the channel before
// dividing. With ends 13 and 113 and a range of 0 to 10, offset 47 gives (34 * 10 + 50) / 100 = 3
// and offset 48 gives (35 * 10 + 50) / 100 = 4. Offsets beyond the ends count as the ends, so a
// drag may leave the window.
int PosAt(HWND w, const CTrack& t, int offset)
{
    const auto [a, b] = ChannelEnds(w);
    if (t.max <= t.min)
        return t.min;
    const int64_t at = std::clamp(offset, a, b) - a;
    return static_cast<int>(t.min + (at * Span(t) + (b - a) / 2) / (b - a));
}

// The thumb's box centred on the current position. It takes the state as an argument instead of
// fetching it, so it can be called from inside WithTrack, as TBM_GETTHUMBRECT does.
RECT ThumbRect(HWND w, const CTrack& t)
{
    const int at = OffsetOf(w, t, t.pos);
    const int half = ThumbLength() / 2;
    const int across = ScaledPixels(21), lead = ScaledPixels(4);
    // The far edge is the near edge plus the full length, not the centre plus half: for an odd
    // length such as 11, half is 5 and a second half would lose a pixel.
    if (Vertical(w))
        return RECT{lead, at - half, lead + across, at - half + ThumbLength()};
    return RECT{at - half, lead, at - half + ThumbLength(), lead + across};
}

// Sends the scroll message for the bar's direction, with the control's handle in lParam. Without a
// parent nothing is sent.
void TellParent(HWND w, int code, int pos)
{
    const HWND parent = GetParent(w);
    if (parent == nullptr)
        return;
    // The position travels only with the two thumb codes; for the others the high word is 0
    // whatever the caller passed. It has 16 bits, so 70000 arrives as 4464, and a parent with a
    // larger range has to ask with TBM_GETPOS.
    const bool thumb = code == TB_THUMBPOSITION || code == TB_THUMBTRACK;
    (void)SendMessageW(parent, Vertical(w) ? WM_VSCROLL : WM_HSCROLL,
                       MAKEWPARAM(static_cast<WORD>(code), thumb ? static_cast<WORD>(pos) : 0),
                       reinterpret_cast<LPARAM>(w));
}

// Sets the position, held within the range, and repaints; the parent is not told. The argument has
// 64 bits so that a step past the limits of int is clamped instead of wrapping round.
void MoveTo(HWND w, int64_t pos)
{
    WithTrack(w, [&](CTrack& t) {
        // The upper bound is max(min, max) because std::clamp requires ordered bounds; an inverted
        // range therefore pins the position to min.
        t.pos = static_cast<int>(std::clamp<int64_t>(pos, t.min, std::max(t.min, t.max)));
    });
    (void)InvalidateRect(w, nullptr, TRUE);
}

// A step by a key or a click on the channel: the position moves, then the parent hears the code.
void Step(HWND w, int code)
{
    // Works on a copy, so no state access is open while MoveTo changes the state and the parent is
    // called.
    const CTrack t = WithTrack(w, [](CTrack& s) { return s; });
    // In 64 bits, since the position minus a large page can fall below the smallest int.
    int64_t pos = t.pos;
    switch (code) {
    case TB_LINEUP:
        pos -= t.line;
        break;
    case TB_LINEDOWN:
        pos += t.line;
        break;
    case TB_PAGEUP:
        pos -= t.page;
        break;
    case TB_PAGEDOWN:
        pos += t.page;
        break;
    case TB_TOP:
        pos = t.min;
        break;
    case TB_BOTTOM:
        pos = t.max;
        break;
    }
    // The move comes before the message, so a parent that reads TBM_GETPOS in its handler gets the
    // new position. The parent hears the code even when the position was already at the end and
    // did not change.
    MoveTo(w, pos);
    TellParent(w, code, WithTrack(w, [](CTrack& s) { return s.pos; }));
}

// Draws back to front: background, channel, ticks, thumb, focus frame. It covers the whole client
// area, which is why WM_ERASEBKGND can report the erasing as done.
void PaintTrack(HWND w, HDC dc)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    // The parent may supply the background through WM_CTLCOLORSTATIC; a null brush falls back to
    // the button face colour.
    const HBRUSH back = ControlBrush(w, dc, WM_CTLCOLORSTATIC);
    (void)FillRect(dc, &r, back != nullptr ? back : GetSysColorBrush(COLOR_BTNFACE));
    const CTrack t = WithTrack(w, [](CTrack& s) { return s; });
    const DWORD style = ControlStyle(w);
    const bool vertical = Vertical(w);
    const auto [a, b] = ChannelEnds(w);
    const int mid = ScaledPixels(4) + ScaledPixels(21) / 2;
    // The channel is four pixels thick around the thumb's middle and reaches two pixels past the
    // centre positions at each end.
    RECT channel =
        vertical ? RECT{mid - 2, a - 2, mid + 2, b + 2} : RECT{a - 2, mid - 2, b + 2, mid + 2};
    (void)FillRect(dc, &channel, GetSysColorBrush(COLOR_WINDOW));
    (void)DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
    if ((style & TBS_NOTICKS) == 0) {
        const int tickAt = ScaledPixels(4) + ScaledPixels(21) + ScaledPixels(2);
        // One mark a pixel wide, beside the thumb's band. It uses OffsetOf like the thumb does, so
        // a mark lines up with the thumb's centre at the same position.
        auto tick = [&](int pos, int length) {
            const int at = OffsetOf(w, t, pos);
            const RECT mark = vertical ? RECT{tickAt, at, tickAt + length, at + 1}
                                       : RECT{at, tickAt, at + 1, tickAt + length};
            (void)FillRect(dc, &mark, GetSysColorBrush(COLOR_BTNTEXT));
        };
        // The marks at both ends are drawn even without TBS_AUTOTICKS and are longer than the
        // inner ones.
        tick(t.min, ScaledPixels(4));
        tick(t.max, ScaledPixels(4));
        // Inner marks are left out when there would be more than about 1000, which bounds the
        // painting time for huge ranges: 0 to 5000 with a frequency of 1 shows the end marks only.
        // The loop counts in 64 bits so that the last addition near the top of int cannot
        // overflow. A range of 0 to 100 with a frequency of 10 gets nine inner marks, 10 to 90.
        if ((style & TBS_AUTOTICKS) != 0 && t.ticFreq > 0 && t.max > t.min &&
            Span(t) / t.ticFreq <= 1000)
            for (int64_t p = int64_t{t.min} + t.ticFreq; p < t.max; p += t.ticFreq)
                tick(static_cast<int>(p), ScaledPixels(3));
    }
    RECT thumb = ThumbRect(w, t);
    (void)FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    (void)DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    if (GetFocus() == w) {
        RECT focus = r;
        (void)DrawFocusRect(dc, &focus);
    }
}

// The mouse coordinate that matters for this bar. The macros keep the sign, which a captured mouse
// left of or above the window needs.
int AlongAxis(HWND w, LPARAM at)
{
    return Vertical(w) ? GET_Y_LPARAM(at) : GET_X_LPARAM(at);
}

// Handles the trackbar's messages. It returns a value for a message it answers and nullopt for one
// it leaves to its caller. Setters sent by the program change the state silently; keys and the
// mouse also tell the parent.
std::optional<LRESULT> TrackProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto redraw = [&](bool yes) {
        if (yes)
            (void)InvalidateRect(w, nullptr, TRUE);
    };
    switch (message) {
    case TBM_GETPOS:
        return WithTrack(w, [](CTrack& t) { return t.pos; });
    case TBM_GETRANGEMIN:
        return WithTrack(w, [](CTrack& t) { return t.min; });
    case TBM_GETRANGEMAX:
        return WithTrack(w, [](CTrack& t) { return t.max; });
    case TBM_GETLINESIZE:
        return WithTrack(w, [](CTrack& t) { return t.line; });
    case TBM_GETPAGESIZE:
        return WithTrack(w, [](CTrack& t) { return t.page; });
    case TBM_SETPOS:
        // MoveTo clamps and repaints, whatever redraw flag came in wParam.
        MoveTo(w, static_cast<int>(lParam));
        return 0;
    case TBM_SETRANGE:
    case TBM_SETRANGEMIN:
    case TBM_SETRANGEMAX:
        WithTrack(w, [&](CTrack& t) {
            if (message == TBM_SETRANGE) {
                // The packed form carries two signed 16-bit values, so the cast to short is needed
                // for negative bounds: a low word of 0xFFF6 becomes -10 instead of 65526. Wider
                // ranges come through the two messages that set one bound each.
                t.min = static_cast<short>(LOWORD(static_cast<DWORD>(lParam)));
                t.max = static_cast<short>(HIWORD(static_cast<DWORD>(lParam)));
            } else if (message == TBM_SETRANGEMIN) {
                t.min = static_cast<int>(lParam);
            } else {
                t.max = static_cast<int>(lParam);
            }
            // Keeps the position inside the new range. While a program sets the bounds one after
            // the other the range may be inverted for a moment, and the position then rests on
            // min.
            t.pos = std::clamp(t.pos, t.min, std::max(t.min, t.max));
        });
        redraw(wParam != 0);
        return 0;
    case TBM_SETTICFREQ:
        // At least 1, because painting divides by the frequency and steps by it.
        WithTrack(w, [&](CTrack& t) { t.ticFreq = std::max(1, static_cast<int>(wParam)); });
        redraw(true);
        return 0;
    case TBM_SETPAGESIZE:
    case TBM_SETLINESIZE:
        // Answers with the former size. A negative size becomes 0, so that no page or line step
        // can run backwards.
        return WithTrack(w, [&](CTrack& t) {
            int& field = message == TBM_SETPAGESIZE ? t.page : t.line;
            return static_cast<LRESULT>(
                std::exchange(field, std::max(0, static_cast<int>(lParam))));
        });
    case TBM_GETTHUMBRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r != nullptr)
            *r = WithTrack(w, [&](CTrack& t) { return ThumbRect(w, t); });
        return 0;
    }
    case WM_KEYDOWN: {
        // -1 stands for no match, since TB_LINEUP itself is 0.
        int code = -1;
        switch (wParam) {
        // Left and Up both lower the position, whichever way the bar lies, because min is at the
        // left or the top.
        case VK_LEFT:
        case VK_UP:
            code = TB_LINEUP;
            break;
        case VK_RIGHT:
        case VK_DOWN:
            code = TB_LINEDOWN;
            break;
        case VK_PRIOR:
            code = TB_PAGEUP;
            break;
        case VK_NEXT:
            code = TB_PAGEDOWN;
            break;
        case VK_HOME:
            code = TB_TOP;
            break;
        case VK_END:
            code = TB_BOTTOM;
            break;
        }
        if (code >= 0)
            Step(w, code);
        return 0;
    }
    case WM_KEYUP:
        // Releasing one of the keys that step ends the movement for the parent. Holding a key
        // repeats WM_KEYDOWN, so many steps can come before one TB_ENDTRACK.
        if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN ||
            wParam == VK_PRIOR || wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
            TellParent(w, TB_ENDTRACK, 0);
        return 0;
    case WM_LBUTTONDOWN: {
        (void)SetFocus(w);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // One copy serves both the hit test and the direction below, so they judge the same thumb.
        const CTrack t = WithTrack(w, [](CTrack& s) { return s; });
        const RECT thumb = ThumbRect(w, t);
        (void)SetCapture(w);
        // The right and bottom edges are outside, as is usual for a RECT.
        if (p.x >= thumb.left && p.x < thumb.right && p.y >= thumb.top && p.y < thumb.bottom) {
            WithTrack(w, [](CTrack& s) { s.dragging = true; });
            return 0;
        }
        WithTrack(w, [](CTrack& s) { s.paging = true; });
        // A press outside the thumb moves one page toward the pointer, compared with the thumb's
        // centre along the axis. A press on the tick marks beside the thumb counts too.
        Step(w, AlongAxis(w, lParam) < OffsetOf(w, t, t.pos) ? TB_PAGEUP : TB_PAGEDOWN);
        return 0;
    }
    case WM_MOUSEMOVE: {
        const bool dragging = WithTrack(w, [](CTrack& s) { return s.dragging; });
        if (!dragging)
            break;
        // The thumb's centre goes to the pointer; the distance between the pointer and the centre
        // at the press is not kept.
        const int pos = WithTrack(w, [&](CTrack& s) { return PosAt(w, s, AlongAxis(w, lParam)); });
        // Several pixels can map to one position, so the parent gets TB_THUMBTRACK only when the
        // position really differs.
        if (pos != WithTrack(w, [](CTrack& s) { return s.pos; })) {
            MoveTo(w, pos);
            TellParent(w, TB_THUMBTRACK, pos);
        }
        return 0;
    }
    case WM_LBUTTONUP: {
        // Both flags are read and cleared in one access, before the capture is released and the
        // parent called, so a message arriving during those calls finds the drag already over.
        const auto [dragging, paging] = WithTrack(w, [](CTrack& s) {
            return std::pair{std::exchange(s.dragging, false), std::exchange(s.paging, false)};
        });
        if (GetCapture() == w)
            (void)ReleaseCapture();
        // A drag ends with TB_THUMBPOSITION carrying the final position and then TB_ENDTRACK; a
        // page click sends TB_ENDTRACK alone. A release with neither flag set tells the parent
        // nothing.
        if (dragging)
            TellParent(w, TB_THUMBPOSITION, WithTrack(w, [](CTrack& s) { return s.pos; }));
        if (dragging || paging)
            TellParent(w, TB_ENDTRACK, 0);
        return 0;
    }
    case WM_PAINT:
        return PaintControl(w, PaintTrack);
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // Keeps a dialog from using the arrow keys to move the focus to another control.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    return std::nullopt;
}

// ---- up-down ----

bool Horizontal(HWND w)
{
    return (ControlStyle(w) & UDS_HORZ) != 0;
}

// Decimal text with an optional comma before each group of three digits, built from the last digit
// forward: 1234567 gives 1,234,567 and 0 gives 0.
std::u16string Digits(int value, bool thousands)
{
    const bool negative = value < 0;
    std::u16string out;
    // Widened before negating, because the smallest int has no positive counterpart in int.
    long long v = negative ? -static_cast<long long>(value) : value;
    int n = 0;
    do {
        if (thousands && n > 0 && n % 3 == 0)
            out.insert(out.begin(), u',');
        out.insert(out.begin(), static_cast<char16_t>(u'0' + v % 10));
        v /= 10;
        ++n;
    } while (v != 0);
    if (negative)
        out.insert(out.begin(), u'-');
    return out;
}

// The buddy's text as a number: digits with an optional sign and group commas.
bool ParseBuddy(const std::u16string& text, int& value)
{
    long long v = 0;
    bool any = false, negative = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A minus sign counts only as the very first character; anywhere else it makes the text
        // invalid.
        if (c == u'-' && i == 0)
            negative = true;
        else if (c >= u'0' && c <= u'9') {
            v = v * 10 + (c - u'0');
            any = true;
            // Checked after each digit, so a long row of digits is refused before the 64-bit sum
            // could overflow.
            if (v > 0x7FFFFFFFLL)
                return false;
        } else if (c != u',' && c != u' ')
            return false;
    }
    // Commas and spaces were skipped wherever they stood, so 1,234 gives 1234. Text without a
    // digit returns false although value is written, so callers must look at the result first.
    value = static_cast<int>(negative ? -v : v);
    return any;
}

// Writes the kept position into the buddy, only with UDS_SETBUDDYINT. It goes with CurrentPos,
// which reads the same text back; the commas written here are the ones ParseBuddy skips.
void ShowInBuddy(HWND w)
{
    const CSpin s = WithSpin(w, [](CSpin& x) { return x; });
    if (s.buddy == nullptr || (ControlStyle(w) & UDS_SETBUDDYINT) == 0)
        return;
    const std::u16string text = Digits(s.pos, (ControlStyle(w) & UDS_NOTHOUSANDS) == 0);
    (void)SetWindowTextW(s.buddy, text.c_str());
}

int Lowest(const CSpin& s)
{
    return std::min(s.low, s.high);
}

int Highest(const CSpin& s)
{
    return std::max(s.low, s.high);
}

// The position a buddy with UDS_SETBUDDYINT holds, or the kept one.
int CurrentPos(HWND w, bool* error)
{
    const CSpin s = WithSpin(w, [](CSpin& x) { return x; });
    if (error != nullptr)
        *error = FALSE;
    // Without a buddy that shows the number, the kept position is the only source and there is no
    // error.
    if (s.buddy == nullptr || (ControlStyle(w) & UDS_SETBUDDYINT) == 0)
        return s.pos;
    int value = 0;
    // Text that is no number or lies outside the range is refused, not clamped: the kept position
    // is returned, and error, if given, is set.
    if (!ParseBuddy(ControlText(s.buddy), value) || value < Lowest(s) || value > Highest(s)) {
        if (error != nullptr)
            *error = TRUE;
        return s.pos;
    }
    // The typed value becomes the kept position, so even a query brings the state up to date.
    WithSpin(w, [&](CSpin& x) { x.pos = value; });
    return value;
}

// One step toward the upper end (up) or the lower: UDN_DELTAPOS first, refusable, then the
// position, the buddy and WM_VSCROLL (WM_HSCROLL with UDS_HORZ).
void Spin(HWND w, bool up)
{
    // Read first, so a number typed into the buddy is the starting point of the step; the copy of
    // the state below then holds it too.
    const int pos = CurrentPos(w, nullptr);
    const CSpin s = WithSpin(w, [](CSpin& x) { return x; });
    // Up moves toward high. With low 0 and high 10 it adds 1; with the default low 100 and high 0
    // it subtracts 1, and down does the opposite.
    const int delta = (s.high >= s.low) == up ? 1 : -1;
    NMUPDOWN note{};
    note.iPos = pos;
    note.iDelta = delta;
    // A nonzero answer cancels the step: position, buddy text and parent's scroll message are all
    // left out.
    if (NotifyParentOf(w, UDN_DELTAPOS, note.hdr) != 0)
        return;
    // Taken from the note again, because the parent may have changed iDelta or iPos, for instance
    // to step by 5. The 64-bit sum keeps a step past the limits of int from overflowing.
    long long next = static_cast<long long>(note.iPos) + note.iDelta;
    if (next < Lowest(s) || next > Highest(s)) {
        if ((ControlStyle(w) & UDS_WRAP) == 0)
            next = std::clamp<long long>(next, Lowest(s), Highest(s));
        else
            next = next < Lowest(s) ? Highest(s) : Lowest(s);
    }
    // State and buddy are updated before the scroll message, so a parent that reads either in its
    // handler gets the new value. The message itself carries only the low 16 bits.
    WithSpin(w, [&](CSpin& x) { x.pos = static_cast<int>(next); });
    ShowInBuddy(w);
    if (const HWND parent = GetParent(w))
        (void)SendMessageW(parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL,
                           MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(next)),
                           reinterpret_cast<LPARAM>(w));
    (void)InvalidateRect(w, nullptr, TRUE);
}

// Tells the parent that a press or a held key is over; the position does not change here.
void EndSpin(HWND w)
{
    if (const HWND parent = GetParent(w))
        (void)SendMessageW(parent, Horizontal(w) ? WM_HSCROLL : WM_VSCROLL,
                           MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(w));
}

// The buddy's arrow keys spin with UDS_ARROWKEYS.
LRESULT CALLBACK BuddyProc(HWND buddy, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both properties are read before anything else, since WM_NCDESTROY removes them below while
    // the former procedure is still to be called.
    const auto old = reinterpret_cast<WNDPROC>(GetPropW(buddy, kBuddyProc));
    const auto spin = static_cast<HWND>(GetPropW(buddy, kBuddyOwner));
    // The owner is tested with IsWindow because the property holds a bare handle, which does not
    // notice when the up-down goes away. The two keys are swallowed here, so the buddy's own
    // procedure does not see them.
    if (spin != nullptr && IsWindow(spin) && (message == WM_KEYDOWN || message == WM_KEYUP) &&
        (wParam == VK_UP || wParam == VK_DOWN)) {
        if (message == WM_KEYDOWN)
            Spin(spin, wParam == VK_UP);
        else
            EndSpin(spin);
        return 0;
    }
    // The last message of the buddy's life: the former procedure is put back and the properties
    // are removed, then the message still goes on to it.
    if (message == WM_NCDESTROY && old != nullptr) {
        (void)SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        (void)RemovePropW(buddy, kBuddyProc);
        (void)RemovePropW(buddy, kBuddyOwner);
    }
    return old != nullptr ? CallWindowProcW(old, buddy, message, wParam, lParam)
                          : DefWindowProcW(buddy, message, wParam, lParam);
}

// Takes BuddyProc off a buddy that is given up, or when the up-down is destroyed. A null or dead
// handle is ignored, and a buddy that was not hooked has no saved procedure to restore.
void Unhook(HWND buddy)
{
    if (buddy == nullptr || !IsWindow(buddy))
        return;
    const auto old = reinterpret_cast<WNDPROC>(GetPropW(buddy, kBuddyProc));
    if (old != nullptr)
        (void)SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    (void)RemovePropW(buddy, kBuddyProc);
    (void)RemovePropW(buddy, kBuddyOwner);
}

// Makes buddy the new partner, or none if null, and returns the former one. A handle that is no
// window changes nothing and returns null, the same result as having had no buddy before.
HWND SetBuddy(HWND w, HWND buddy)
{
    if (buddy != nullptr && !IsWindow(buddy))
        return nullptr;
    const HWND old = WithSpin(w, [&](CSpin& s) { return std::exchange(s.buddy, buddy); });
    // The old buddy is released before the new one is hooked. Given the same window again, this
    // removes its hook first, so the code below can set it afresh.
    Unhook(old);
    if (buddy == nullptr)
        return old;
    const DWORD style = ControlStyle(w);
    // A window that already carries the property is not hooked again; otherwise BuddyProc could be
    // saved as its own former procedure and call itself without end.
    if ((style & UDS_ARROWKEYS) != 0 && GetPropW(buddy, kBuddyProc) == nullptr) {
        const LONG_PTR was =
            SetWindowLongPtrW(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(BuddyProc));
        (void)SetPropW(buddy, kBuddyProc, reinterpret_cast<HANDLE>(was));
        (void)SetPropW(buddy, kBuddyOwner, w);
    }
    // Aligned, the up-down takes the buddy's edge and the buddy gives up that width.
    if ((style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) != 0) {
        RECT b{}, me{};
        (void)GetWindowRect(buddy, &b);
        (void)GetWindowRect(w, &me);
        const HWND parent = GetParent(w);
        // GetWindowRect answers in screen coordinates, but SetWindowPos places a child relative to
        // its parent.
        POINT tl{b.left, b.top};
        if (parent != nullptr)
            (void)ScreenToClient(parent, &tl);
        // The up-down keeps its width and takes the buddy's height. A buddy 100 wide at x 10 with
        // an up-down 18 wide becomes 82 wide, and with UDS_ALIGNRIGHT the up-down starts at 92. If
        // both align bits are set, right wins.
        const int width = me.right - me.left, height = b.bottom - b.top;
        const int buddyWidth = std::max(0, static_cast<int>(b.right - b.left) - width);
        if ((style & UDS_ALIGNRIGHT) != 0) {
            (void)SetWindowPos(buddy, nullptr, tl.x, tl.y, buddyWidth, height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
            (void)SetWindowPos(w, nullptr, tl.x + buddyWidth, tl.y, width, height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
        } else {
            (void)SetWindowPos(w, nullptr, tl.x, tl.y, width, height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
            (void)SetWindowPos(buddy, nullptr, tl.x + width, tl.y, buddyWidth, height,
                               SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    // A new buddy shows the position at once, replacing whatever text it had if UDS_SETBUDDYINT is
    // set.
    ShowInBuddy(w);
    return old;
}

// The two halves of the client area, up first and down second. Horizontally, up is the right half.
// Painting, hit testing and ClickUpDown share this split, so they agree on the middle line.
std::pair<RECT, RECT> Arrows(HWND w)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    if (Horizontal(w)) {
        const int mid = r.right / 2;
        return {RECT{mid, 0, r.right, r.bottom}, RECT{0, 0, mid, r.bottom}};
    }
    const int mid = r.bottom / 2;
    return {RECT{0, 0, r.right, mid}, RECT{0, mid, r.right, r.bottom}};
}

void PaintSpin(HWND w, HDC dc)
{
    const auto [up, down] = Arrows(w);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    const bool vertical = !Horizontal(w);
    DrawScrollArrow(dc, up, vertical, true, enabled);
    DrawScrollArrow(dc, down, vertical, false, enabled);
}

// Handles the up-down's messages, with nullopt for those it leaves to its caller. Clicks and keys
// both go through Spin and EndSpin, as do the arrow keys caught in the buddy.
std::optional<LRESULT> SpinProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        if ((ControlStyle(w) & UDS_AUTOBUDDY) != 0) {
            // With UDS_AUTOBUDDY the partner is the window just before this one in the z-order, so
            // in a dialog the buddy has to be created right before the up-down.
            const HWND previous = GetWindow(w, GW_HWNDPREV);
            if (previous != nullptr)
                (void)SetBuddy(w, previous);
        }
        break;
    case UDM_SETRANGE32:
        WithSpin(w, [&](CSpin& s) {
            // The order is kept even if low is greater than high, since Spin takes its direction
            // from it; only the position is clamped to the sorted bounds.
            s.low = static_cast<int>(wParam);
            s.high = static_cast<int>(lParam);
            s.pos = std::clamp(s.pos, Lowest(s), Highest(s));
        });
        return 0;
    case UDM_GETRANGE32: {
        const CSpin s = WithSpin(w, [](CSpin& x) { return x; });
        // Either pointer may be null, when the caller wants just one bound.
        if (auto* low = reinterpret_cast<int*>(wParam))
            *low = s.low;
        if (auto* high = reinterpret_cast<int*>(lParam))
            *high = s.high;
        return 0;
    }
    case UDM_SETPOS32: {
        // Fetched before the change, so the answer is the former position including a number typed
        // into the buddy.
        const int old = CurrentPos(w, nullptr);
        WithSpin(w, [&](CSpin& s) {
            s.pos = std::clamp(static_cast<int>(lParam), Lowest(s), Highest(s));
        });
        ShowInBuddy(w);
        (void)InvalidateRect(w, nullptr, TRUE);
        return old;
    }
    case UDM_GETPOS32: {
        BOOL error = FALSE;
        bool failed = false;
        // The answer is the position even when the buddy's text is unusable; the optional BOOL in
        // lParam is the only sign that it is the kept value.
        const int pos = CurrentPos(w, &failed);
        error = failed ? TRUE : FALSE;
        if (auto* out = reinterpret_cast<BOOL*>(lParam))
            *out = error;
        return pos;
    }
    case UDM_SETBUDDY:
        return reinterpret_cast<LRESULT>(SetBuddy(w, reinterpret_cast<HWND>(wParam)));
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(WithSpin(w, [](CSpin& s) { return s.buddy; }));
    case WM_LBUTTONDOWN: {
        const auto [up, down] = Arrows(w);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const bool onUp = p.x >= up.left && p.x < up.right && p.y >= up.top && p.y < up.bottom;
        (void)SetCapture(w);
        // A press that is not on the up half counts as down. The value is remembered so that
        // WM_LBUTTONUP ends only a press that began here.
        WithSpin(w, [&](CSpin& s) { s.pressed = onUp ? 1 : -1; });
        const HWND buddy = WithSpin(w, [](CSpin& s) { return s.buddy; });
        // The focus goes to the buddy, so the user can go on typing or using the arrow keys there.
        if (buddy != nullptr)
            (void)SetFocus(buddy);
        Spin(w, onUp);
        return 0;
    }
    case WM_LBUTTONUP: {
        // Reset before the capture is released and the parent called, so one press gives one
        // SB_ENDSCROLL.
        const int pressed = WithSpin(w, [](CSpin& s) { return std::exchange(s.pressed, 0); });
        if (GetCapture() == w)
            (void)ReleaseCapture();
        if (pressed != 0)
            EndSpin(w);
        return 0;
    }
    case WM_KEYDOWN:
        if ((ControlStyle(w) & UDS_ARROWKEYS) != 0 && (wParam == VK_UP || wParam == VK_DOWN)) {
            Spin(w, wParam == VK_UP);
            return 0;
        }
        break;
    case WM_KEYUP:
        if ((ControlStyle(w) & UDS_ARROWKEYS) != 0 && (wParam == VK_UP || wParam == VK_DOWN)) {
            EndSpin(w);
            return 0;
        }
        break;
    case WM_PAINT:
        return PaintControl(w, PaintSpin);
    case WM_ERASEBKGND:
        return 1;
    case WM_ENABLE:
        (void)InvalidateRect(w, nullptr, TRUE);
        break;
    case WM_NCDESTROY: {
        // The up-down may go before its buddy, so the hook and the properties naming this window
        // are taken off here.
        Unhook(WithSpin(w, [](CSpin& s) { return s.buddy; }));
        break;
    }
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterTrackbarClass()
{
    return RegisterControl<CTrack, TrackProc>(kTrackbar, IDC_ARROW);
}

bool RegisterUpDownClass()
{
    return RegisterControl<CSpin, SpinProc>(kUpDown, IDC_ARROW);
}

} // namespace QvPlatform

namespace QvEmu {

// A snapshot of a trackbar or an up-down; another window or a dead handle gives the default view.
CRangeView ReadRange(HWND control)
{
    CRangeView v;
    if (!IsWindow(control))
        return v;
    if (IsClass(control, kTrackbar)) {
        const CTrack t = WithTrack(control, [](CTrack& s) { return s; });
        v = CRangeView{true, t.min, t.max, t.pos, t.line, t.page, nullptr, u""};
    } else if (IsClass(control, kUpDown)) {
        const CSpin s = WithSpin(control, [](CSpin& x) { return x; });
        v = CRangeView{true, s.low, s.high, s.pos, 1, 0, s.buddy, u""};
        if (s.buddy != nullptr)
            v.buddyText = ControlText(s.buddy);
    }
    return v;
}

// Clicks the middle of an arrow with real mouse input instead of calling Spin, so focus,
// notifications and buddy behave as for a user. Messages are pumped before returning, so the
// effects can be read afterwards.
bool ClickUpDown(HWND upDown, bool up)
{
    if (!IsWindow(upDown) || !IsClass(upDown, kUpDown))
        return false;
    const auto [upBox, downBox] = Arrows(upDown);
    const RECT& box = up ? upBox : downBox;
    POINT p{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    (void)ClientToScreen(upDown, &p);
    if (!ClickAt(p))
        return false;
    (void)PumpMessages();
    return true;
}

bool DragTrackbarThumb(HWND trackbar, int pos)
{
    if (!IsWindow(trackbar) || !IsClass(trackbar, kTrackbar))
        return false;
    // The drag starts in the middle of the thumb, which makes WM_LBUTTONDOWN begin a drag instead
    // of a page step. The end is where OffsetOf puts the wanted position, clamped to the range.
    const CTrack t = WithTrack(trackbar, [](CTrack& s) { return s; });
    const RECT thumb = ThumbRect(trackbar, t);
    POINT from{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    const int target = OffsetOf(trackbar, t, std::clamp(pos, t.min, std::max(t.min, t.max)));
    // Only the coordinate along the axis changes. PosAt turns the target back into exactly pos
    // when there are at least two pixels to a position; in a denser range the result can be
    // slightly off.
    POINT to = from;
    (Vertical(trackbar) ? to.y : to.x) = target;
    (void)ClientToScreen(trackbar, &from);
    (void)ClientToScreen(trackbar, &to);
    return DragMouse(from, to);
}

} // namespace QvEmu
