// "SysTabControl32": a row of tabs with their texts, images and data, one of them current; a
// user's click or arrow key asks the parent first (TCN_SELCHANGING, which may refuse) and tells
// it after (TCN_SELCHANGE). Setting the current tab by message notifies nobody.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kTabControl[] = u"SysTabControl32";
// An item whose mask has a bit outside this set is refused whole. The two numeric bits are
// accepted, but no handler here stores or returns anything for them.
constexpr UINT kKnownMask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM | 0x0004u | 0x0010u;
constexpr size_t kMaxText = 1024;
constexpr size_t kMaxTabs = 1024;

struct CTab
{
    std::u16string text;
    int image = -1;
    LPARAM param = 0;
};

// The state kept per window. cur is an index into tabs, or -1 for no current tab. Inserting and
// deleting shift it so that it stays on the same tab, and the code that sets it from a message or
// a user's choice checks it with InRange first.
struct CTabs
{
    std::vector<CTab> tabs;
    int cur = -1;
};

// Runs f on the window's state. The plain auto return type drops references, so a caller gets a
// copy of what f returns and not a reference into the state.
template <class F>
auto WithTabs(HWND w, F&& f)
{
    return WindowStates<CTabs>().With(w, std::forward<F>(f));
}

// The sign is tested before the cast, because -1 cast to size_t would become a huge number.
bool InRange(const CTabs& t, int i)
{
    return i >= 0 && static_cast<size_t>(i) < t.tabs.size();
}

int RowHeight(HWND w)
{
    return ControlLineHeight(w) + ScaledPixels(8);
}

// Each tab's box along the top row; the current one stands out by two pixels.
std::vector<RECT> Boxes(HWND w, const CTabs& t)
{
    // These are the plain boxes used for hit testing, TCM_GETITEMRECT and text placement; the
    // current tab's extra size is added only in PaintTabs. With ScaledPixels(n) equal to n, texts
    // 40 and 30 wide give boxes from 2 to 54 and from 54 to 96, with no gap between them.
    std::vector<RECT> out;
    const int h = RowHeight(w);
    int x = ScaledPixels(2);
    for (const CTab& tab : t.tabs) {
        const int width = ControlTextWidth(w, tab.text) + ScaledPixels(12);
        out.push_back(RECT{x, ScaledPixels(2), x + width, h});
        x += width;
    }
    return out;
}

// Converts between the page's display area and the whole control, in place. The two branches are
// exact inverses. With a row height of 24 and an edge of 2, a display area of (10,40,110,140)
// grows to (8,14,112,142), and shrinking that gives the first one back. The caller makes sure r is
// not null.
void Adjust(HWND w, BOOL larger, RECT* r)
{
    const int h = RowHeight(w), edge = ScaledPixels(2);
    if (larger) {
        r->left -= edge;
        r->right += edge;
        r->top -= h + edge;
        r->bottom += edge;
    } else {
        r->left += edge;
        r->right -= edge;
        r->top += h + edge;
        r->bottom -= edge;
    }
}

// A user's choice of a tab.
bool Choose(HWND w, int index)
{
    // Choosing the tab that is already current stops here, so the parent hears nothing about it.
    const bool changes = WithTabs(w, [&](CTabs& t) { return InRange(t, index) && t.cur != index; });
    if (!changes)
        return false;
    NMHDR head{};
    if (NotifyParentOf(w, TCN_SELCHANGING, head) != 0)
        return false;
    // The index is checked a second time because the parent's TCN_SELCHANGING handler can delete
    // tabs before it returns. Setting cur without the check could leave it past the end.
    if (!WithTabs(w, [&](CTabs& t) {
            if (!InRange(t, index))
                return false;
            t.cur = index;
            return true;
        }))
        return false;
    (void)InvalidateRect(w, nullptr, TRUE);
    // Sent after cur is stored, so a parent that asks for TCM_GETCURSEL in its handler gets the
    // new tab.
    NMHDR after{};
    (void)NotifyParentOf(w, TCN_SELCHANGE, after);
    return true;
}

void PaintTabs(HWND w, HDC dc)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    (void)FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    CControlFont font(w, dc);
    // A copy of the whole state, so boxes, texts and cur come from one moment and boxes[i] belongs
    // to t.tabs[i] throughout the loop.
    const CTabs t = WithTabs(w, [](CTabs& s) { return s; });
    const std::vector<RECT> boxes = Boxes(w, t);
    // The page's edge is drawn before the tabs so that the current tab can paint over part of it.
    RECT page{r.left, RowHeight(w), r.right, r.bottom};
    (void)DrawEdge(dc, &page, EDGE_RAISED, BF_RECT);
    (void)SetBkMode(dc, TRANSPARENT);
    const bool focused = GetFocus() == w;
    for (size_t i = 0; i < boxes.size(); ++i) {
        RECT box = boxes[i];
        const bool current = static_cast<int>(i) == t.cur;
        if (current) {
            box.left -= ScaledPixels(2);
            box.right += ScaledPixels(2);
            box.top -= ScaledPixels(2);
            // Boxes end at the row height, which is where the page's top edge starts. One more
            // pixel lets the fill cover the outer line of that edge, and the tab seems open to its
            // page.
            box.bottom += 1;
        }
        (void)FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
        (void)DrawEdge(dc, &box, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
        (void)SetTextColor(dc, GetSysColor(IsWindowEnabled(w) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        // The text is centred in the plain box and not in the enlarged one, so it does not move
        // when the tab becomes current.
        RECT text = boxes[i];
        const std::u16string& s = t.tabs[i].text;
        (void)DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                        DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        if (current && focused) {
            RECT f{text.left + 2, text.top + 2, text.right - 2, text.bottom - 2};
            (void)DrawFocusRect(dc, &f);
        }
    }
}

std::optional<LRESULT> TabProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TCM_INSERTITEMW: {
        const auto* item = reinterpret_cast<const TCITEMW*>(lParam);
        // The index arrives as a WPARAM; as an int, a value such as -1 is negative and is refused
        // here, before it could reach std::min and the iterator arithmetic.
        if (item == nullptr || (item->mask & ~kKnownMask) != 0 || static_cast<int>(wParam) < 0)
            return -1;
        CTab tab;
        if ((item->mask & TCIF_TEXT) != 0)
            tab.text = CallerText(item->pszText, kMaxText);
        if ((item->mask & TCIF_IMAGE) != 0)
            tab.image = item->iImage;
        if ((item->mask & TCIF_PARAM) != 0)
            tab.param = item->lParam;
        const int at = WithTabs(w, [&](CTabs& t) -> int {
            if (t.tabs.size() >= kMaxTabs)
                return -1;
            // An index past the end appends: 7 with three tabs becomes 3. The value returned to
            // the caller is this real position.
            const int i = std::min(static_cast<int>(wParam), static_cast<int>(t.tabs.size()));
            t.tabs.insert(t.tabs.begin() + i, std::move(tab));
            // The first tab put into an empty control becomes current. Otherwise a tab inserted at
            // or before the current one pushes it right: with cur 2, inserting at 2 makes cur 3,
            // still the same tab.
            if (t.cur < 0)
                t.cur = 0;
            else if (i <= t.cur)
                ++t.cur;
            return i;
        });
        (void)InvalidateRect(w, nullptr, TRUE);
        return at;
    }
    case TCM_DELETEITEM: {
        const int i = static_cast<int>(wParam);
        const bool ok = WithTabs(w, [&](CTabs& t) {
            if (!InRange(t, i))
                return false;
            t.tabs.erase(t.tabs.begin() + i);
            // Deleting the current tab leaves none current and does not pick a neighbour. Deleting
            // an earlier one moves cur down: with cur 3, deleting tab 1 gives 2.
            if (t.cur == i)
                t.cur = -1;
            else if (t.cur > i)
                --t.cur;
            return true;
        });
        (void)InvalidateRect(w, nullptr, TRUE);
        return ok ? TRUE : FALSE;
    }
    case TCM_DELETEALLITEMS:
        WithTabs(w, [](CTabs& t) { t = CTabs{}; });
        (void)InvalidateRect(w, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMCOUNT:
        return WithTabs(w, [](CTabs& t) { return static_cast<LRESULT>(t.tabs.size()); });
    case TCM_GETCURSEL:
        return WithTabs(w, [](CTabs& t) { return t.cur; });
    case TCM_SETCURSEL: {
        // Returns the previous index, which is -1 if no tab was current. An index out of range
        // also returns -1 and leaves the current tab as it was.
        const LRESULT old = WithTabs(w, [&](CTabs& t) -> LRESULT {
            const int i = static_cast<int>(wParam);
            if (!InRange(t, i))
                return -1;
            return std::exchange(t.cur, i);
        });
        (void)InvalidateRect(w, nullptr, TRUE);
        return old;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* item = reinterpret_cast<TCITEMW*>(lParam);
        if (item == nullptr || (item->mask & ~kKnownMask) != 0)
            return FALSE;
        const int i = static_cast<int>(wParam);
        // The new text is read from the caller before the state is entered; for TCM_GETITEMW it
        // stays empty and is not used.
        const std::u16string text = message == TCM_SETITEMW && (item->mask & TCIF_TEXT) != 0
                                        ? CallerText(item->pszText, kMaxText)
                                        : u"";
        std::u16string got;
        const bool ok = WithTabs(w, [&](CTabs& t) {
            if (!InRange(t, i))
                return false;
            CTab& tab = t.tabs[static_cast<size_t>(i)];
            if (message == TCM_SETITEMW) {
                if ((item->mask & TCIF_TEXT) != 0)
                    tab.text = text;
                if ((item->mask & TCIF_IMAGE) != 0)
                    tab.image = item->iImage;
                if ((item->mask & TCIF_PARAM) != 0)
                    tab.param = item->lParam;
            } else {
                // The text is copied here and written to the caller's buffer after WithTabs
                // returns, while image and data go straight into the item. Fields whose mask bit
                // is clear are left alone, and for an index out of range the item is not touched.
                got = tab.text;
                if ((item->mask & TCIF_IMAGE) != 0)
                    item->iImage = tab.image;
                if ((item->mask & TCIF_PARAM) != 0)
                    item->lParam = tab.param;
            }
            return true;
        });
        if (ok && message == TCM_GETITEMW && (item->mask & TCIF_TEXT) != 0)
            (void)CopyTextOut(got, item->pszText, item->cchTextMax);
        if (ok && message == TCM_SETITEMW)
            (void)InvalidateRect(w, nullptr, TRUE);
        return ok ? TRUE : FALSE;
    }
    case TCM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        const int i = static_cast<int>(wParam);
        const std::vector<RECT> boxes = WithTabs(w, [&](CTabs& t) { return Boxes(w, t); });
        if (r == nullptr || i < 0 || static_cast<size_t>(i) >= boxes.size())
            return FALSE;
        *r = boxes[static_cast<size_t>(i)];
        return TRUE;
    }
    case TCM_ADJUSTRECT:
        if (auto* r = reinterpret_cast<RECT*>(lParam))
            Adjust(w, static_cast<BOOL>(wParam), r);
        return 0;
    case WM_LBUTTONDOWN: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const std::vector<RECT> boxes = WithTabs(w, [&](CTabs& t) { return Boxes(w, t); });
        // Left and top edges count as inside, right and bottom do not, so a point on the border of
        // two neighbours belongs to the right one alone. A click on the page hits no box and
        // changes nothing.
        for (size_t i = 0; i < boxes.size(); ++i)
            if (p.x >= boxes[i].left && p.x < boxes[i].right && p.y >= boxes[i].top &&
                p.y < boxes[i].bottom) {
                (void)SetFocus(w);
                (void)Choose(w, static_cast<int>(i));
                break;
            }
        return 0;
    }
    case WM_LBUTTONUP: {
        // Sent for a release anywhere in the control, with no test of which tab is under the
        // cursor.
        NMHDR head{};
        (void)NotifyParentOf(w, NM_CLICK, head);
        return 0;
    }
    case WM_KEYDOWN: {
        NMTCKEYDOWN note{};
        note.wVKey = static_cast<WORD>(wParam);
        (void)NotifyParentOf(w, TCN_KEYDOWN, note.hdr);
        // Read after TCN_KEYDOWN has returned, so changes the parent made in its handler count.
        // With no current tab, cur is -1 and the right arrow chooses tab 0; the left arrow does
        // nothing. Neither wraps round at the ends.
        const auto [cur, count] =
            WithTabs(w, [](CTabs& t) { return std::pair{t.cur, static_cast<int>(t.tabs.size())}; });
        if (wParam == VK_LEFT && cur > 0)
            (void)Choose(w, cur - 1);
        else if (wParam == VK_RIGHT && cur + 1 < count)
            (void)Choose(w, cur + 1);
        return 0;
    }
    case WM_GETDLGCODE:
        // Without this a dialog would take the arrow keys for moving between its controls, and
        // WM_KEYDOWN would not see them.
        return DLGC_WANTARROWS;
    case WM_PAINT:
        return PaintControl(w, PaintTabs);
    case WM_ERASEBKGND:
        // PaintTabs fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    // The focus rectangle and the grey text of a disabled control depend on these states, so a
    // change needs a repaint.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterTabClass()
{
    return RegisterControl<CTabs, TabProc>(kTabControl, IDC_ARROW);
}

} // namespace QvPlatform

namespace QvEmu {

// Reads the state directly, without messages. A handle that is no window, or a window of another
// class, gives the view as it was constructed.
CTabsView ReadTabs(HWND tabs)
{
    CTabsView v;
    if (!IsWindow(tabs) || !IsClass(tabs, kTabControl))
        return v;
    WithTabs(tabs, [&](CTabs& t) {
        for (const CTab& tab : t.tabs)
            v.texts.push_back(tab.text);
        v.current = t.cur;
    });
    return v;
}

// Clicks the middle of the tab's box, as a user would: a box from (2,2) to (54,24) is clicked at
// (28,13), turned into screen coordinates. True means the click was delivered, not that the tab is
// now current, since the parent may refuse the change.
bool ClickTab(HWND tabs, int index)
{
    RECT r{};
    if (!IsWindow(tabs) || !IsClass(tabs, kTabControl) ||
        !SendMessageW(tabs, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)))
        return false;
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    (void)ClientToScreen(tabs, &p);
    if (!ClickAt(p))
        return false;
    (void)PumpMessages();
    return true;
}

} // namespace QvEmu
