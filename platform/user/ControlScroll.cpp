// Scroll bars: the ranges and positions of windows' own bars and of "ScrollBar" controls, their
// drawing and the parts a click lands on.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kScrollBar[] = u"ScrollBar";

// The key pairs a window with a bar number, so one window can hold separate entries for SB_HORZ,
// SB_VERT and SB_CTL. An entry first appears when SetScrollInfo touches the bar; until then
// readers get the values of Fresh.
struct CBars
{
    // Guards bars. It is not recursive, so code holding it must not call the scroll functions
    // below, which take it themselves.
    std::mutex lock;
    std::map<std::pair<HWND, int>, SCROLLINFO> bars;
};

CBars& Bars()
{
    static NoDestructor<CBars> state(kSetUp, [](CBars* s) {
        // A machine reset empties the map, so bars go back to the defaults of Fresh.
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->bars.clear();
        });
    });
    return *state;
}

// The state of a bar nobody has set: range 0 to 100, page 0, position 0. cbSize must be filled in
// because GetScrollInfo rejects a structure without a size it knows.
SCROLLINFO Fresh()
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.nMax = 100;
    return si;
}

// A window's own bar, or the control's when it is a "ScrollBar".
bool ValidBar(HWND w, int bar)
{
    if (!IsWindow(w))
        return false;
    // SB_BOTH is refused, since each entry describes a single bar.
    return bar == SB_HORZ || bar == SB_VERT || bar == SB_CTL;
}

// Brings an entry back within its rules after a change and returns the resulting position. An
// inverted range collapses to nMin, the page never exceeds the range, and the position stops where
// the last page begins. With range 0 to 100 and page 10, the highest position is 100 - 9 = 91, so
// a request for 95 yields 91.
int Clamp(SCROLLINFO& si)
{
    if (si.nMax < si.nMin)
        si.nMax = si.nMin;
    // Counted in 64 bits because a range from INT_MIN to INT_MAX holds more values than an int can
    // express.
    const long long span = static_cast<long long>(si.nMax) - si.nMin + 1;
    if (si.nPage > span)
        si.nPage = static_cast<UINT>(span);
    // The inner max makes page 0 act like page 1, so a bar without a page can reach nMax itself.
    const int most = static_cast<int>(std::max<long long>(
        si.nMin, si.nMax - std::max<long long>(0, static_cast<long long>(si.nPage) - 1)));
    si.nPos = std::clamp(si.nPos, si.nMin, most);
    si.nTrackPos = si.nPos;
    return si.nPos;
}

void Redraw(HWND w, BOOL redraw)
{
    if (redraw)
        (void)InvalidateRect(w, nullptr, TRUE);
}

bool IsVerticalControl(HWND w)
{
    // SBS_HORZ is zero, so a horizontal control is recognised only by the missing SBS_VERT bit.
    return (ControlStyle(w) & SBS_VERT) != 0;
}

void PaintScrollBar(HWND w, HDC dc)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    SCROLLINFO si = Fresh();
    si.fMask = SIF_ALL;
    (void)GetScrollInfo(w, SB_CTL, &si);
    DrawScrollBar(dc, r, IsVerticalControl(w), si, IsWindowEnabled(w) != FALSE);
}

// Returns a result for the messages it answers and nullopt for the others. The SBM_ messages go
// through the same public functions as direct calls, so both routes share one stored state and one
// set of checks.
std::optional<LRESULT> ScrollBarProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        return PaintControl(w, PaintScrollBar);
    case WM_ERASEBKGND:
        // Claims the erase as done, because DrawScrollBar fills the whole client rectangle itself
        // and a separate erase would only flicker.
        return 1;
    case WM_LBUTTONDOWN: {
        RECT r{};
        (void)GetClientRect(w, &r);
        SCROLLINFO si = Fresh();
        si.fMask = SIF_ALL;
        (void)GetScrollInfo(w, SB_CTL, &si);
        const bool vertical = IsVerticalControl(w);
        const int code =
            ScrollPartAt(r, vertical, si, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // SB_LINEUP is 0, so a miss is reported as -1 and the test has to include zero.
        if (code >= 0) {
            // The control only reports the click and leaves its own position alone; the thumb
            // moves when someone sets a new position. The control's handle travels in lParam so
            // that the parent can tell which bar was used.
            if (const HWND parent = GetParent(w)) {
                const UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
                (void)SendMessageW(parent, scroll, MAKEWPARAM(code, 0),
                                   reinterpret_cast<LPARAM>(w));
                (void)SendMessageW(parent, scroll, MAKEWPARAM(SB_ENDSCROLL, 0),
                                   reinterpret_cast<LPARAM>(w));
            }
        }
        return 0;
    }
    case SBM_SETPOS:
        return SetScrollPos(w, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS:
        return GetScrollPos(w, SB_CTL);
    case SBM_SETRANGE:
        return SetScrollRange(w, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), FALSE);
    case SBM_GETRANGE:
        return GetScrollRange(w, SB_CTL, reinterpret_cast<int*>(wParam),
                              reinterpret_cast<int*>(lParam));
    case SBM_SETSCROLLINFO:
        return SetScrollInfo(w, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam),
                             static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO:
        return GetScrollInfo(w, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    case WM_NCDESTROY: {
        CBars& b = Bars();
        std::lock_guard guard(b.lock);
        // Drops the entry so that a later control given the same handle value starts from the
        // defaults.
        b.bars.erase({w, SB_CTL});
        break;
    }
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

// One arrow button with a small triangle pointing the way it scrolls.
void DrawScrollArrow(HDC dc, RECT box, bool vertical, bool forward, bool enabled)
{
    (void)DrawEdge(dc, &box, EDGE_RAISED, BF_RECT | BF_MIDDLE);
    // For a vertical forward arrow in a 17 by 17 box at the origin, the centre is 8,8 and size is
    // 4. The tip lies at y = 8 + 2 + 1 = 11 and the base at y = 7, from x = 4 to x = 12.
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const int size = std::max(2, std::min(box.right - box.left, box.bottom - box.top) / 4);
    POINT p[3];
    if (vertical) {
        const int tip = forward ? cy + size / 2 + 1 : cy - size / 2 - 1;
        const int base = forward ? tip - size : tip + size;
        p[0] = POINT{cx - size, base};
        p[1] = POINT{cx + size, base};
        p[2] = POINT{cx, tip};
    } else {
        const int tip = forward ? cx + size / 2 + 1 : cx - size / 2 - 1;
        const int base = forward ? tip - size : tip + size;
        p[0] = POINT{base, cy - size};
        p[1] = POINT{base, cy + size};
        p[2] = POINT{tip, cy};
    }
    const HBRUSH brush = GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    const HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Without a pen, Polygon only fills the triangle and adds no outline. Both old objects are
    // selected back afterwards, so the caller's DC keeps its brush and pen.
    const HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    (void)Polygon(dc, p, 3);
    (void)SelectObject(dc, oldPen);
    (void)SelectObject(dc, oldBrush);
}

} // namespace QvPlatform

namespace {

// The thumb's place along the track, in pixels from the track's start, and its length.
std::pair<int, int> Thumb(int track, const SCROLLINFO& si)
{
    const long long span = static_cast<long long>(si.nMax) - si.nMin + 1;
    if (span <= 0 || track <= 0)
        return {0, 0};
    // The thumb takes the page's share of the range, or a fixed size when no page is set. The
    // clamp below keeps it large enough to grab but never longer than the track.
    int length = si.nPage == 0 ? std::min(track, ScaledPixels(16))
                               : static_cast<int>(track * static_cast<long long>(si.nPage) / span);
    length = std::clamp(length, std::min(track, ScaledPixels(8)), track);
    // The number of steps the position can take, matching the upper limit in Clamp, so the last
    // position puts the thumb flush with the track's end. With track 100, range 0 to 100, page 10
    // and a thumb of 9 pixels, room is 91 and position 91 lands at 91 * 91 / 91 = 91, which is 100
    // - 9.
    const long long room = span - std::max<long long>(1, si.nPage);
    const long long at =
        room <= 0 ? 0 : (static_cast<long long>(si.nPos) - si.nMin) * (track - length) / room;
    return {static_cast<int>(std::clamp<long long>(at, 0, track - length)), length};
}

} // namespace

namespace QvPlatform {

void DrawScrollBar(HDC dc, const RECT& r, bool vertical, const SCROLLINFO& si, bool enabled)
{
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    // Halving the length keeps the two buttons from overlapping on a very short bar. ScrollPartAt
    // repeats this formula, and the two must stay the same or clicks will not match the picture.
    const int button =
        std::min(along / 2, GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL));
    (void)FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
    RECT first = vertical ? RECT{r.left, r.top, r.right, r.top + button}
                          : RECT{r.left, r.top, r.left + button, r.bottom};
    RECT last = vertical ? RECT{r.left, r.bottom - button, r.right, r.bottom}
                         : RECT{r.right - button, r.top, r.right, r.bottom};
    DrawScrollArrow(dc, first, vertical, false, enabled);
    DrawScrollArrow(dc, last, vertical, true, enabled);
    const int track = along - 2 * button;
    const auto [at, length] = Thumb(track, si);
    // A thumb that fills the track means there is nothing to scroll, so only the buttons and the
    // track are drawn, as for a disabled bar.
    if (!enabled || length <= 0 || length >= track)
        return;
    RECT thumb = vertical
                     ? RECT{r.left, r.top + button + at, r.right, r.top + button + at + length}
                     : RECT{r.left + button + at, r.top, r.left + button + at + length, r.bottom};
    (void)DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
}

// Maps a point to an SB_ code, or -1 outside the bar; the right and bottom edges count as outside.
// Take a bar 134 pixels long with buttons of 17 and a 9 pixel thumb at 91: offset 60 is 43 into
// the track, before the thumb, and gives SB_PAGEUP, while offset 117 already gives SB_LINEDOWN.
int ScrollPartAt(const RECT& r, bool vertical, const SCROLLINFO& si, POINT p)
{
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
        return -1;
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int button =
        std::min(along / 2, GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL));
    const int offset = vertical ? p.y - r.top : p.x - r.left;
    if (offset < button)
        return SB_LINEUP;
    if (offset >= along - button)
        return SB_LINEDOWN;
    const auto [at, length] = Thumb(along - 2 * button, si);
    if (offset - button < at)
        return SB_PAGEUP;
    if (offset - button >= at + length)
        return SB_PAGEDOWN;
    return SB_THUMBPOSITION;
}

bool RegisterScrollBarClass()
{
    return RegisterControl<void, ScrollBarProc>(kScrollBar, IDC_ARROW);
}

} // namespace QvPlatform

// Changes only the fields named in fMask, creating the entry if needed, and returns the position
// after clamping, which may differ from the one asked for.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw)
{
    // The size 4 bytes smaller is the structure without its last field, nTrackPos, and is accepted
    // too.
    if (!ValidBar(hwnd, nBar) || lpsi == nullptr ||
        (lpsi->cbSize != sizeof(SCROLLINFO) && lpsi->cbSize != sizeof(SCROLLINFO) - 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int pos = 0;
    {
        CBars& b = Bars();
        std::lock_guard guard(b.lock);
        auto [it, made] = b.bars.try_emplace({hwnd, nBar}, Fresh());
        SCROLLINFO& si = it->second;
        if ((lpsi->fMask & SIF_RANGE) != 0) {
            si.nMin = lpsi->nMin;
            si.nMax = lpsi->nMax;
        }
        if ((lpsi->fMask & SIF_PAGE) != 0)
            si.nPage = lpsi->nPage;
        if ((lpsi->fMask & SIF_POS) != 0)
            si.nPos = lpsi->nPos;
        // Clamping waits until all fields are in, so a position is judged against the range sent
        // with it. On a new bar, range 0 to 500 with position 300 in one call gives 300; sending
        // the position first would cut it to 100.
        pos = Clamp(si);
    }
    // Runs after the lock is released, so no window call is made while holding it.
    Redraw(hwnd, redraw);
    return pos;
}

// Succeeds even for a bar that was never set, reporting the defaults. Fields not named in fMask
// are left as the caller had them.
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi)
{
    if (!ValidBar(hwnd, nBar) || lpsi == nullptr ||
        (lpsi->cbSize != sizeof(SCROLLINFO) && lpsi->cbSize != sizeof(SCROLLINFO) - 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si = Fresh();
    {
        CBars& b = Bars();
        std::lock_guard guard(b.lock);
        const auto it = b.bars.find({hwnd, nBar});
        if (it != b.bars.end())
            si = it->second;
    }
    if ((lpsi->fMask & SIF_RANGE) != 0) {
        lpsi->nMin = si.nMin;
        lpsi->nMax = si.nMax;
    }
    if ((lpsi->fMask & SIF_PAGE) != 0)
        lpsi->nPage = si.nPage;
    if ((lpsi->fMask & SIF_POS) != 0)
        lpsi->nPos = si.nPos;
    // A caller using the shorter structure has no room for nTrackPos, so writing it would run past
    // the end.
    if ((lpsi->fMask & SIF_TRACKPOS) != 0 && lpsi->cbSize == sizeof(SCROLLINFO))
        lpsi->nTrackPos = si.nTrackPos;
    return TRUE;
}

int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw)
{
    if (!ValidBar(hWnd, nBar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Read before the update, since the function returns the previous position while SetScrollInfo
    // returns the new one.
    const int old = GetScrollPos(hWnd, nBar);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = nPos;
    (void)SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return old;
}

int WINAPI GetScrollPos(HWND hWnd, int nBar)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    // A failure also gives 0, which is a valid position; only the last error set by GetScrollInfo
    // tells them apart.
    return GetScrollInfo(hWnd, nBar, &si) ? si.nPos : 0;
}

// The stored position and page are clamped to the new range: with position 80, a range of 0 to 50
// moves the bar to 50.
BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw)
{
    if (!ValidBar(hWnd, nBar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE;
    si.nMin = nMinPos;
    si.nMax = nMaxPos;
    (void)SetScrollInfo(hWnd, nBar, &si, bRedraw);
    return TRUE;
}

BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos)
{
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE;
    // Both pointers are checked before anything is written, so a failed call leaves the caller's
    // values untouched.
    if (lpMinPos == nullptr || lpMaxPos == nullptr || !GetScrollInfo(hWnd, nBar, &si)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lpMinPos = si.nMin;
    *lpMaxPos = si.nMax;
    return TRUE;
}

BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow)
{
    if (!IsWindow(hWnd) || wBar < SB_HORZ || wBar > SB_BOTH) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A control is a window of its own, so it is shown or hidden whole, without being activated.
    // For a window's own bars the style bits are changed instead.
    if (wBar == SB_CTL) {
        (void)ShowWindow(hWnd, bShow ? SW_SHOWNA : SW_HIDE);
        return TRUE;
    }
    DWORD bits = 0;
    if (wBar == SB_HORZ || wBar == SB_BOTH)
        bits |= WS_HSCROLL;
    if (wBar == SB_VERT || wBar == SB_BOTH)
        bits |= WS_VSCROLL;
    const DWORD style = ControlStyle(hWnd);
    const DWORD next = bShow ? style | bits : style & ~bits;
    // Nothing is touched when the bits already match, which saves a needless frame update.
    // Otherwise SWP_FRAMECHANGED is needed, because changing the style alone does not make the
    // window recalculate its frame and client area.
    if (next != style) {
        (void)SetWindowLongPtrW(hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
        (void)SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                           SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE |
                               SWP_FRAMECHANGED);
        (void)InvalidateRect(hWnd, nullptr, TRUE);
    }
    return TRUE;
}
