// The "ListBox" and "ComboBox" controls and a combo's drop-down list ("ComboLBox"): items with
// their data, the selection, owner-drawn items, scrolling, and the notifications a user's choices
// send. Setting the selection by message notifies nobody.
//
// A combo's notifications, in order: a click on its button CBN_DROPDOWN; a click on an item of the
// open list CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP; a click on the button of an open list, or
// the focus leaving, CBN_SELENDCANCEL, CBN_CLOSEUP; the arrows CBN_SELCHANGE, Enter on an open
// list CBN_SELENDOK, CBN_CLOSEUP, Esc CBN_SELENDCANCEL, CBN_CLOSEUP; typing in a drop-down
// combo's edit CBN_EDITUPDATE, CBN_EDITCHANGE. The open list grows the combo over the windows
// below it, raised above its siblings until it closes.
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

// "ListBox" and "ComboLBox" windows run the same ListProc, so the class name is what tells a plain
// list from a combo's list at run time. HasClass compares these names without regard to ASCII
// case.
constexpr char16_t kListBox[] = u"ListBox";
constexpr char16_t kComboBox[] = u"ComboBox";
constexpr char16_t kComboList[] = u"ComboLBox";
// Child ids the combo gives its two children. WM_COMMAND recognises the edit by its window handle,
// not by this id.
constexpr int kListId = 1000;
constexpr int kEditId = 1001;
// From a combo's list to the combo: the user clicked item wParam.
constexpr UINT kPicked = WM_USER + 0x0300;

struct CItem
{
    // Stays empty in an owner-drawn list without LBS_HASSTRINGS, where AddItem stores the added
    // value in data instead.
    std::u16string text;
    ULONG_PTR data = 0;
};

// State of one list window, whether it stands alone or belongs to a combo. Adding, deleting and
// resetting keep cur on the item it was on, or at -1, and Relayout keeps top within the scrollable
// range after the items, the size or the item height change.
struct CListState
{
    std::vector<CItem> items;
    // Index of the selected item, -1 for none.
    int cur = -1;
    // Index of the first item drawn. Code that changes it calls Relayout afterwards, except the
    // reset on creation and Relayout itself.
    int top = 0;
    int itemHeight = 0; // 0 until measured
    int extent = 0;     // LB_SETHORIZONTALEXTENT
};

// State of one combo. The window is larger than its field while the list is open, so the field's
// own size is kept here and not read back from the window.
struct CComboState
{
    HWND list = nullptr;
    HWND edit = nullptr;
    bool dropped = false;
    // Width asked for with CB_SETDROPPEDWIDTH. The wider of this and fieldWidth is used, so 0
    // means as wide as the field.
    int droppedWidth = 0;
    // Works as the upper limit of rows in Drop: with 30, a list of 50 items opens 30 rows high and
    // one of 3 items opens 3 rows high.
    int minVisible = 30;
    // Height of the field's content alone. FieldHeight adds the frame.
    int fieldItemHeight = 0;
    // Width of the closed combo. WM_SIZE updates it only while the list is closed, so CloseUp can
    // restore it.
    int fieldWidth = 0;
    HWND above = nullptr; // the sibling above the combo before its list opened
    int quiet = 0;        // the combo itself is setting its edit's text
};

// Runs f on the window's live state and hands back what f returns. The functions passed in below
// send no messages themselves: notifying and redrawing follow once the call has returned.
template <class F>
auto ChangeList(HWND w, F&& f)
{
    return WindowStates<CListState>().With(w, std::forward<F>(f));
}

// A snapshot: it doesn't follow later changes, so code that sends a message and then needs current
// values must read again. It also copies the items, which is why Relayout avoids it.
CListState ListOf(HWND w)
{
    return WindowStates<CListState>().Copy(w);
}

template <class F>
auto ChangeCombo(HWND w, F&& f)
{
    return WindowStates<CComboState>().With(w, std::forward<F>(f));
}

CComboState ComboOf(HWND w)
{
    return WindowStates<CComboState>().Copy(w);
}

// A failed GetClassNameW gives length 0, which matches none of the names used here. The sizes are
// compared first because this form of std::equal reads as many characters from the second range as
// the first one has.
bool HasClass(HWND w, const char16_t* name)
{
    WCHAR buffer[32]{};
    const int n = GetClassNameW(w, buffer, 32);
    const std::u16string_view have(buffer, static_cast<size_t>(std::max(0, n)));
    const std::u16string_view want(name);
    return have.size() == want.size() &&
           std::equal(have.begin(), have.end(), want.begin(), [](char16_t a, char16_t b) {
               auto low = [](char16_t c) {
                   return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
               };
               return low(a) == low(b);
           });
}

bool IsComboList(HWND w)
{
    return HasClass(w, kComboList);
}

// Equality that folds only A to Z: "Abc" equals "aBC", but accented letters that differ in case
// stay different.
bool Same(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto low = [](char16_t c) {
            return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
        };
        if (low(a[i]) != low(b[i]))
            return false;
    }
    return true;
}

// Folds the same way as Same, so two texts are equal there exactly when neither sorts before the
// other here. A prefix sorts first, and folding to lower case puts '_' (0x5F) before 'A' (compared
// as 0x61).
bool LessNoCase(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
            auto low = [](char16_t c) {
                return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
            };
            return low(x) < low(y);
        });
}

// ---- The list ----------------------------------------------------------------------------------

// Who hears of a list: the list's parent, or for a combo's list the combo's parent as the combo.
struct CListOwner
{
    // The window that receives WM_DRAWITEM and WM_CTLCOLORLISTBOX.
    HWND parent = nullptr;
    // The control named to that window as the source: the list itself, or the combo in place of
    // its inner list.
    HWND item = nullptr;
    UINT type = ODT_LISTBOX;
    UINT id = 0;
};

CListOwner OwnerOf(HWND list)
{
    // The list's direct parent is the combo, so the receiver is one level further up, and the id
    // is the combo's rather than the list's own.
    if (IsComboList(list)) {
        const HWND combo = GetParent(list);
        return {GetParent(combo), combo, ODT_COMBOBOX, static_cast<UINT>(GetDlgCtrlID(combo))};
    }
    return {GetParent(list), list, ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(list))};
}

bool IsOwnerDrawn(HWND list)
{
    return (ControlStyle(list) & LBS_OWNERDRAWFIXED) != 0;
}

// Decides what LB_ADDSTRING's lParam means: a text pointer when true, a plain value to store when
// false.
bool KeepsStrings(HWND list)
{
    return !IsOwnerDrawn(list) || (ControlStyle(list) & LBS_HASSTRINGS) != 0;
}

// Until a height has been set, the line height of the control's font serves, so a later font
// change is picked up without further work.
int ItemHeight(HWND list, const CListState& st)
{
    return st.itemHeight > 0 ? st.itemHeight : ControlLineHeight(list);
}

// Counts whole rows only: a client height of 100 with items of 16 gives 6. At least 1 is returned
// even for a list too small for a row, so paging and clamping have a step to work with. itemHeight
// must not be 0.
int RowsOf(HWND list, int itemHeight)
{
    RECT r{};
    (void)GetClientRect(list, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top) / itemHeight);
}

int VisibleRows(HWND list, const CListState& st)
{
    return RowsOf(list, ItemHeight(list, st));
}

// The bar needs both the style and more items than fit: with 6 visible rows it appears at the
// seventh item.
bool BarShown(HWND list, const CListState& st)
{
    return (ControlStyle(list) & WS_VSCROLL) != 0 &&
           static_cast<int>(st.items.size()) > VisibleRows(list, st);
}

// The items' area and the bar's, which sits inside the client area at its right.
RECT ItemsArea(HWND list, const CListState& st)
{
    RECT r{};
    (void)GetClientRect(list, &r);
    // The max keeps the rectangle from turning inside out when the list is narrower than a scroll
    // bar.
    if (BarShown(list, st))
        r.right = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    return r;
}

RECT BarArea(HWND list)
{
    RECT r{};
    (void)GetClientRect(list, &r);
    r.left = std::max(r.left, r.right - GetSystemMetrics(SM_CXVSCROLL));
    return r;
}

// Keeps the top index in range and the bar's range and position with it.
void Relayout(HWND list)
{
    // Only the counts are read: a copy of the items would make each added item cost them all.
    const auto [itemHeight, oldTop, count] = ChangeList(list, [](const CListState& s) {
        return std::tuple{s.itemHeight, s.top, static_cast<int>(s.items.size())};
    });
    // Works from the values read above instead of calling VisibleRows, which needs a full
    // CListState.
    const int rows = RowsOf(list, itemHeight > 0 ? itemHeight : ControlLineHeight(list));
    // The last allowed top fills the final page: 20 items with 6 rows give 14, so a top of 20
    // becomes 14. When everything fits, or the list is empty, the top is 0.
    const int top = std::clamp(oldTop, 0, std::max(0, count - rows));
    if (top != oldTop)
        ChangeList(list, [&](CListState& s) { s.top = top; });
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The range ends at the last index, not the count. With a page of 6 and nMax 19, a scroll
    // bar's highest position is 19 - 6 + 1 = 14, the same limit as the clamp above.
    si.nMax = std::max(0, count - 1);
    si.nPage = static_cast<UINT>(rows);
    si.nPos = top;
    (void)SetScrollInfo(list, SB_VERT, &si, FALSE);
    (void)InvalidateRect(list, nullptr, TRUE);
}

// Positions are relative to the top item: with top 3 and height 16, item 5 starts at y 32 and item
// 1 at -32. Nothing is clipped, so an item scrolled out of view gets a rectangle outside the
// client area.
RECT ItemRect(HWND list, const CListState& st, int index)
{
    const RECT area = ItemsArea(list, st);
    const int h = ItemHeight(list, st);
    const int y = area.top + (index - st.top) * h;
    return RECT{area.left, y, area.right, y + h};
}

// Draws one item from the snapshot st, whose cur decides whether it looks selected. index must be
// valid, as the items are indexed without a check. Only an owner hears of action; the built-in
// drawing ignores it.
void DrawItem(HWND list, HDC dc, const CListState& st, int index, UINT action)
{
    const RECT r = ItemRect(list, st, index);
    const bool selected = index == st.cur;
    // A combo's list doesn't take the focus when clicked, so its selected row counts as focused
    // for the owner's drawing.
    const bool focused = GetFocus() == list || (IsComboList(list) && selected);
    if (IsOwnerDrawn(list)) {
        const CListOwner owner = OwnerOf(list);
        DRAWITEMSTRUCT item{};
        item.CtlType = owner.type;
        item.CtlID = owner.id;
        item.itemID = static_cast<UINT>(index);
        item.itemAction = action;
        // ODS_FOCUS is given only together with ODS_SELECTED. Whether the item is disabled follows
        // the owner's control, so for a combo's list it is the combo that counts.
        item.itemState = (selected ? ODS_SELECTED : 0u) | (selected && focused ? ODS_FOCUS : 0u) |
                         (IsWindowEnabled(owner.item) ? 0u : ODS_DISABLED);
        item.hwndItem = owner.item;
        item.hDC = dc;
        item.rcItem = r;
        item.itemData = st.items[static_cast<size_t>(index)].data;
        if (owner.parent != nullptr)
            (void)SendMessageW(owner.parent, WM_DRAWITEM, item.CtlID,
                               reinterpret_cast<LPARAM>(&item));
        return;
    }
    (void)FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    (void)SetBkMode(dc, TRANSPARENT);
    (void)SetTextColor(dc, GetSysColor(!IsWindowEnabled(list) ? COLOR_GRAYTEXT
                                       : selected             ? COLOR_HIGHLIGHTTEXT
                                                              : COLOR_WINDOWTEXT));
    // The text is inset on the left only; the highlight behind it still covers the full row.
    RECT text{r.left + ScaledPixels(2), r.top, r.right, r.bottom};
    const std::u16string& s = st.items[static_cast<size_t>(index)].text;
    (void)DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                    DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Unlike the owner-drawn state above, this tests the real focus, so a list that doesn't hold
    // it shows the highlight without a focus rectangle.
    if (selected && GetFocus() == list)
        (void)DrawFocusRect(dc, &r);
}

void PaintList(HWND list, HDC dc)
{
    // One snapshot serves the whole paint, so the rows and the bar agree even if an owner changes
    // the list while it is drawing.
    const CListState st = ListOf(list);
    RECT client{};
    (void)GetClientRect(list, &client);
    const CListOwner owner = OwnerOf(list);
    // The parent may choose the background. Without a parent or an answer, the window colour is
    // used.
    HBRUSH brush = nullptr;
    if (owner.parent != nullptr)
        brush = reinterpret_cast<HBRUSH>(SendMessageW(owner.parent, WM_CTLCOLORLISTBOX,
                                                      reinterpret_cast<WPARAM>(dc),
                                                      reinterpret_cast<LPARAM>(owner.item)));
    (void)FillRect(dc, &client, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    // A combo's list is painted with the font of its combo.
    CControlFont font(IsComboList(list) ? owner.item : list, dc);
    const int rows = VisibleRows(list, st);
    const int count = static_cast<int>(st.items.size());
    // One row more than fits is drawn, to cover a partly visible row at the bottom: with top 3 and
    // 6 whole rows, items 3 to 9 are drawn if they exist.
    for (int i = st.top; i < std::min(count, st.top + rows + 1); ++i)
        DrawItem(list, dc, st, i, ODA_DRAWENTIRE);
    if (BarShown(list, st)) {
        SCROLLINFO si{};
        si.cbSize = sizeof(si);
        si.fMask = SIF_ALL;
        (void)GetScrollInfo(list, SB_VERT, &si);
        DrawScrollBar(dc, BarArea(list), true, si, IsWindowEnabled(list) != FALSE);
    }
}

// The items whose selection changed, drawn again at once: owner-drawn ones as ODA_SELECT.
void RedrawSelection(HWND list, int before, int after)
{
    // Built-in drawing can wait for the next paint. An owner-drawn list goes on to draw at once,
    // but only when it is visible.
    if (!IsOwnerDrawn(list) || !IsWindowVisible(list)) {
        (void)InvalidateRect(list, nullptr, TRUE);
        return;
    }
    // SetSelection stores the new selection before calling here, so the snapshot draws the item at
    // before as unselected and the one at after as selected.
    const CListState st = ListOf(list);
    const HDC dc = GetDC(list);
    if (dc == nullptr)
        return;
    {
        // The inner block ends the font object's life before the DC is released.
        CControlFont font(list, dc);
        const int count = static_cast<int>(st.items.size());
        // Either index may be -1, when there was or is no selection. The upper bound is inclusive
        // so that the partly visible bottom row is redrawn too.
        for (int i : {before, after})
            if (i >= 0 && i < count && i >= st.top && i <= st.top + VisibleRows(list, st))
                DrawItem(list, dc, st, i, ODA_SELECT);
    }
    (void)ReleaseDC(list, dc);
}

// Scrolls so the item shows.
void ShowItem(HWND list, int index)
{
    // Scrolls no further than needed: with 6 rows and top 0, item 9 gives top 4 and becomes the
    // last whole row, while an item above the top becomes the first row. An item already in view
    // moves nothing.
    const CListState st = ListOf(list);
    const int rows = VisibleRows(list, st);
    int top = st.top;
    if (index < top)
        top = index;
    else if (index >= top + rows)
        top = index - rows + 1;
    if (top != st.top) {
        // An index of -1 would give a negative top, hence the max. Relayout then applies the upper
        // limit and updates the scroll bar.
        ChangeList(list, [&](CListState& s) { s.top = std::max(0, top); });
        Relayout(list);
    }
}

// Sets the selection; true when it changed.
bool SetSelection(HWND list, int index)
{
    // The index isn't checked here, so callers pass -1 or a valid one. Choosing the current item
    // again returns false without scrolling or redrawing, and that result is what holds back
    // repeated change notifications.
    const int before = ListOf(list).cur;
    if (before == index)
        return false;
    // Stored before the scrolling and redrawing, which both read the state afresh.
    ChangeList(list, [&](CListState& s) { s.cur = index; });
    if (index >= 0)
        ShowItem(list, index);
    RedrawSelection(list, before, index);
    return true;
}

// A combo's list stays silent, because the combo reports the same events with its own CBN codes.
void NotifyList(HWND list, WORD code)
{
    if (IsComboList(list))
        return;
    // Selection codes need LBS_NOTIFY; the focus codes are sent without it.
    if ((code == LBN_SELCHANGE || code == LBN_DBLCLK || code == LBN_SELCANCEL) &&
        (ControlStyle(list) & LBS_NOTIFY) == 0)
        return;
    NotifyParent(list, code);
}

// A user's choice of an item.
void Choose(HWND list, int index)
{
    // The list leaves its own selection alone here. The combo answers kPicked through ComboChoose,
    // which sets the selection, updates the field and sends the notifications in their order.
    if (IsComboList(list)) {
        (void)SendMessageW(GetParent(list), kPicked, static_cast<WPARAM>(index), 0);
        return;
    }
    if (SetSelection(list, index))
        NotifyList(list, LBN_SELCHANGE);
}

// Works out a wanted top for each scroll code and leaves the limits to Relayout. The selection
// doesn't move.
void Scroll(HWND list, int code, int thumb)
{
    const CListState st = ListOf(list);
    const int rows = VisibleRows(list, st);
    int top = st.top;
    switch (code) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    // The bar pages by the full number of rows, whereas the Page Up and Page Down keys move the
    // selection by one less.
    case SB_PAGEUP:
        top -= rows;
        break;
    case SB_PAGEDOWN:
        top += rows;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        top = thumb;
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        // Deliberately past the end: Relayout brings it back to the last full page, for instance
        // from 20 to 14 with 20 items and 6 rows.
        top = static_cast<int>(st.items.size());
        break;
    // Other codes, such as SB_ENDSCROLL, leave the list where it is.
    default:
        return;
    }
    ChangeList(list, [&](CListState& s) { s.top = std::max(0, top); });
    Relayout(list);
}

// Returns the new item's index, LB_ERR for a position beyond the end, or LB_ERRSPACE when the text
// or the list would exceed its limit. A negative position appends. In a sorted list that keeps
// strings, the position is ignored.
LRESULT AddItem(HWND list, int at, LPARAM lParam, bool sorted)
{
    CItem item;
    if (KeepsStrings(list)) {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text adds an empty item.
        item.text = text != nullptr ? std::u16string(text) : std::u16string();
        if (item.text.size() > QVPF_MAX_ITEM_TEXT)
            return LB_ERRSPACE;
    } else {
        item.data = static_cast<ULONG_PTR>(lParam);
    }
    // The count check, the search for the place and the insertion share one access to the state,
    // so the index returned belongs to the list the item went into.
    const LRESULT index = ChangeList(list, [&](CListState& s) -> LRESULT {
        const int count = static_cast<int>(s.items.size());
        if (count >= QVPF_MAX_LIST_ITEMS)
            return LB_ERRSPACE;
        int where = at;
        // upper_bound places an item after its equals: adding "b" to "a", "B", "c" gives index 2.
        // The binary search relies on the items being in this order already, which LB_INSERTSTRING
        // doesn't enforce.
        if (sorted && KeepsStrings(list))
            where = static_cast<int>(std::upper_bound(s.items.begin(), s.items.end(), item,
                                                      [](const CItem& a, const CItem& b) {
                                                          return LessNoCase(a.text, b.text);
                                                      }) -
                                     s.items.begin());
        else if (where < 0)
            where = count;
        else if (where > count)
            return LB_ERR;
        s.items.insert(s.items.begin() + where, std::move(item));
        // Inserting at or before the selection moves it along with its item: with item 2 selected,
        // inserting at 1 makes it 3. No selection (-1) is unaffected, since where is at least 0.
        if (s.cur >= where)
            ++s.cur;
        return where;
    });
    // The error codes are negative, so this holds only when an item was added.
    if (index >= 0)
        Relayout(list);
    return index;
}

// Searches from the item after start, wraps round and looks at start last: with 5 items and start
// 3 the order is 4, 0, 1, 2, 3. A start of -1 or beyond the end begins at item 0. The whole text
// must match, ignoring ASCII case.
LRESULT FindExact(const CListState& st, int start, LPCWSTR text)
{
    const int count = static_cast<int>(st.items.size());
    if (text == nullptr || count == 0)
        return LB_ERR;
    const std::u16string_view want(text);
    const int from = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (from + n) % count;
        if (Same(st.items[static_cast<size_t>(i)].text, want))
            return i;
    }
    return LB_ERR;
}

// The conversion to int turns a WPARAM of -1 into a negative number, so it is refused rather than
// taken as a huge index.
bool InRange(const CListState& st, WPARAM index)
{
    return static_cast<int>(index) >= 0 &&
           static_cast<size_t>(static_cast<int>(index)) < st.items.size();
}

// The list box messages a list and a combo's list both answer; false for another.
bool ListMessage(HWND list, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case LB_ADDSTRING:
        // Position -1 means append, which applies when the list isn't sorted.
        result = AddItem(list, -1, lParam, (ControlStyle(list) & LBS_SORT) != 0);
        return true;
    case LB_INSERTSTRING:
        // Places the item where asked even in a list with LBS_SORT. An index of -1 appends.
        result = AddItem(list, static_cast<int>(wParam), lParam, false);
        return true;
    case LB_DELETESTRING:
        result = ChangeList(list, [&](CListState& s) -> LRESULT {
            if (!InRange(s, wParam))
                return LB_ERR;
            const int i = static_cast<int>(wParam);
            // Answers with the number of items left. Deleting the selected item clears the
            // selection, and deleting one before it moves the index down by one, so it stays on
            // the same item. Nobody is notified.
            s.items.erase(s.items.begin() + i);
            if (s.cur == i)
                s.cur = -1;
            else if (s.cur > i)
                --s.cur;
            return static_cast<LRESULT>(s.items.size());
        });
        // Deleting the last remaining item returns 0, which is a success, so the test is against
        // LB_ERR and not against zero.
        if (result != LB_ERR)
            Relayout(list);
        return true;
    case LB_RESETCONTENT:
        ChangeList(list, [](CListState& s) {
            // Only the items, the selection and the scroll position go; the item height and the
            // horizontal extent are kept.
            s.items.clear();
            s.cur = -1;
            s.top = 0;
        });
        Relayout(list);
        result = 0;
        return true;
    case LB_GETCOUNT:
        result = static_cast<LRESULT>(ListOf(list).items.size());
        return true;
    case LB_GETCURSEL: {
        const int cur = ListOf(list).cur;
        result = cur >= 0 ? cur : LB_ERR;
        return true;
    }
    case LB_SETCURSEL: {
        const CListState st = ListOf(list);
        // An index of -1 clears the selection and yet returns LB_ERR. Other invalid indexes return
        // LB_ERR too, but leave the selection as it was.
        const bool valid = InRange(st, wParam);
        if (valid || static_cast<int>(wParam) == -1)
            (void)SetSelection(list, valid ? static_cast<int>(wParam) : -1);
        result = valid ? static_cast<LRESULT>(static_cast<int>(wParam)) : LB_ERR;
        return true;
    }
    case LB_GETTEXT:
    case LB_GETTEXTLEN: {
        const CListState st = ListOf(list);
        if (!InRange(st, wParam)) {
            result = LB_ERR;
            return true;
        }
        const CItem& item = st.items[wParam];
        // Without strings the "text" is the item's value: LB_GETTEXT writes it to the caller's
        // pointer, and both messages return its size in bytes.
        if (!KeepsStrings(list)) {
            if (message == LB_GETTEXT && lParam != 0)
                *reinterpret_cast<ULONG_PTR*>(lParam) = item.data;
            result = sizeof(ULONG_PTR);
            return true;
        }
        if (message == LB_GETTEXT) {
            // No size comes with this pointer: the caller's buffer must hold the length from
            // LB_GETTEXTLEN plus one character for the terminator, which that length leaves out.
            auto* out = reinterpret_cast<LPWSTR>(lParam);
            if (out == nullptr) {
                result = LB_ERR;
                return true;
            }
            std::copy(item.text.begin(), item.text.end(), out);
            out[item.text.size()] = u'\0';
        }
        result = static_cast<LRESULT>(item.text.size());
        return true;
    }
    case LB_GETITEMDATA: {
        const CListState st = ListOf(list);
        // A stored value of -1 looks the same to the caller as LB_ERR.
        result = InRange(st, wParam) ? static_cast<LRESULT>(st.items[wParam].data) : LB_ERR;
        return true;
    }
    case LB_SETITEMDATA:
        result = ChangeList(list, [&](CListState& s) -> LRESULT {
            if (!InRange(s, wParam))
                return LB_ERR;
            s.items[wParam].data = static_cast<ULONG_PTR>(lParam);
            return LB_OKAY;
        });
        return true;
    case LB_SETITEMHEIGHT: {
        // The height comes from the low word and must be 1 to 255. Refusing 0 matters because row
        // counts and hit tests divide by the height. wParam is ignored, as all items share one
        // height.
        const int height = LOWORD(static_cast<DWORD>(lParam));
        if (height <= 0 || height > 255) {
            result = LB_ERR;
            return true;
        }
        ChangeList(list, [&](CListState& s) { s.itemHeight = height; });
        Relayout(list);
        result = LB_OKAY;
        return true;
    }
    case LB_GETITEMHEIGHT:
        result = ItemHeight(list, ListOf(list));
        return true;
    case LB_GETITEMRECT: {
        const CListState st = ListOf(list);
        if (!InRange(st, wParam) || lParam == 0) {
            result = LB_ERR;
            return true;
        }
        *reinterpret_cast<RECT*>(lParam) = ItemRect(list, st, static_cast<int>(wParam));
        result = 1;
        return true;
    }
    case LB_SETHORIZONTALEXTENT:
        ChangeList(list, [&](CListState& s) { s.extent = static_cast<int>(wParam); });
        result = 0;
        return true;
    case LB_GETHORIZONTALEXTENT:
        result = ListOf(list).extent;
        return true;
    case LB_SETTOPINDEX: {
        const CListState st = ListOf(list);
        // An empty list accepts 0 as its top although it has no item 0.
        if (!InRange(st, wParam) && !(wParam == 0 && st.items.empty())) {
            result = LB_ERR;
            return true;
        }
        // Relayout may lower this: with 20 items and 6 rows a top of 18 ends as 14, and the answer
        // is still LB_OKAY.
        ChangeList(list, [&](CListState& s) { s.top = static_cast<int>(wParam); });
        Relayout(list);
        result = LB_OKAY;
        return true;
    }
    case LB_GETTOPINDEX:
        result = ListOf(list).top;
        return true;
    case LB_FINDSTRINGEXACT:
        result =
            FindExact(ListOf(list), static_cast<int>(wParam), reinterpret_cast<LPCWSTR>(lParam));
        return true;
    }
    return false;
}

// The item a navigation key moves the selection to among count items (count > 0), from the
// current one (-1: none); Page Up and Page Down move by rows less one where rows is not 0. -1
// for a key that moves nothing.
int KeyedItem(WPARAM key, int at, int count, int rows)
{
    switch (key) {
    case VK_UP:
        // With nothing selected, Up and Down both go to the first item. At either end the result
        // is the current item, which SetSelection treats as no change.
        return at < 0 ? 0 : std::max(0, at - 1);
    case VK_DOWN:
        return at < 0 ? 0 : std::min(count - 1, at + 1);
    case VK_HOME:
        return 0;
    case VK_END:
        return count - 1;
    case VK_PRIOR:
        // With item 10 selected and 6 rows, Page Up gives 5 and Page Down gives 15, so one row of
        // the old page stays in sight. The combo passes 0 rows, which makes both keys do nothing
        // there.
        return rows != 0 ? std::max(0, at - rows + 1) : -1;
    case VK_NEXT:
        return rows != 0 ? std::min(count - 1, std::max(0, at) + rows - 1) : -1;
    default:
        return -1;
    }
}

// KeyedItem needs at least one item, hence the early return. At the ends of the list, Choose finds
// the selection unchanged and sends nothing.
void ListKey(HWND list, WPARAM key)
{
    const CListState st = ListOf(list);
    const int count = static_cast<int>(st.items.size());
    if (count == 0)
        return;
    const int at = KeyedItem(key, st.cur, count, VisibleRows(list, st));
    if (at >= 0)
        Choose(list, at);
}

// The scroll bar's area and the space below the last item both give -1. With top 3 and items 16
// high, a click at y 40 lands on 3 + 40 / 16 = 5.
int ItemAt(HWND list, POINT p)
{
    const CListState st = ListOf(list);
    const RECT area = ItemsArea(list, st);
    if (p.x < area.left || p.x >= area.right || p.y < area.top || p.y >= area.bottom)
        return -1;
    const int i = st.top + (p.y - area.top) / ItemHeight(list, st);
    return i < static_cast<int>(st.items.size()) ? i : -1;
}

// Window procedure of both plain lists and combo lists. The LB_ messages are tried first; an empty
// result means the message wasn't fully handled here.
std::optional<LRESULT> ListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (ListMessage(list, message, wParam, lParam, result))
        return result;
    switch (message) {
    case WM_CREATE:
        ChangeList(list, [](CListState& s) { s = CListState{}; });
        // An owner-drawn list asks its parent once for the height of its items.
        if (IsOwnerDrawn(list) && !IsComboList(list)) {
            // A combo's list is left out because MeasureCombo asks the combo's parent on its
            // behalf.
            MEASUREITEMSTRUCT m{};
            m.CtlType = ODT_LISTBOX;
            m.CtlID = static_cast<UINT>(GetDlgCtrlID(list));
            m.itemID = 0;
            RECT r{};
            (void)GetClientRect(list, &r);
            m.itemWidth = static_cast<UINT>(r.right - r.left);
            // Filled in beforehand, so a parent that doesn't answer leaves the font's line height
            // in place.
            m.itemHeight = static_cast<UINT>(ControlLineHeight(list));
            if (const HWND parent = GetParent(list))
                (void)SendMessageW(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
            // Keeps the divisor in RowsOf and ItemAt above 0, and within the range
            // LB_SETITEMHEIGHT accepts.
            const int height = std::clamp<int>(static_cast<int>(m.itemHeight), 1, 255);
            ChangeList(list, [&](CListState& s) { s.itemHeight = height; });
        }
        Relayout(list);
        break;
    case WM_PAINT:
        return PaintControl(list, PaintList);
    // PaintList fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
    case WM_SETFONT: {
        // The default handling goes first; then the layout is redone, since the client height and
        // the font's line height both decide how many rows fit.
        const LRESULT r = DefWindowProcW(list, message, wParam, lParam);
        Relayout(list);
        return r;
    }
    case WM_ENABLE:
        (void)InvalidateRect(list, nullptr, TRUE);
        break;
    case WM_SETFOCUS:
        (void)InvalidateRect(list, nullptr, TRUE);
        NotifyList(list, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        (void)InvalidateRect(list, nullptr, TRUE);
        NotifyList(list, LBN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const CListState st = ListOf(list);
        // The bar is painted inside the client area, so clicks on it arrive here and have to be
        // sorted out before any item is looked up.
        if (BarShown(list, st)) {
            const RECT bar = BarArea(list);
            SCROLLINFO si{};
            si.cbSize = sizeof(si);
            si.fMask = SIF_ALL;
            (void)GetScrollInfo(list, SB_VERT, &si);
            const int code = ScrollPartAt(bar, true, si, p);
            if (code >= 0) {
                (void)SendMessageW(list, WM_VSCROLL, MAKEWPARAM(code, si.nPos), 0);
                return 0;
            }
        }
        // A combo's list must not take the focus: the combo or its edit would lose it, and that
        // closes the list with CBN_SELENDCANCEL before the click could choose an item.
        if (!IsComboList(list) && GetFocus() != list)
            (void)SetFocus(list);
        const int item = ItemAt(list, p);
        if (item >= 0) {
            Choose(list, item);
            // Comes after Choose, so the parent hears LBN_DBLCLK when the item is already
            // selected. A double click on empty space reports nothing.
            if (message == WM_LBUTTONDBLCLK)
                NotifyList(list, LBN_DBLCLK);
        }
        return 0;
    }
    case WM_VSCROLL:
        // The thumb position is the high word read as a signed 16-bit number.
        Scroll(list, LOWORD(static_cast<DWORD>(wParam)),
               static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))));
        return 0;
    case WM_KEYDOWN:
        ListKey(list, wParam);
        return 0;
    }
    return std::nullopt;
}

// ---- The combo ----------------------------------------------------------------------------------

UINT ComboKind(HWND combo)
{
    // The low two bits hold the kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and CBS_DROPDOWNLIST 3, so
    // they are compared as a value and not tested as separate flags.
    return ControlStyle(combo) & 3u;
}

// Adds 3 pixels above and 3 below the content, matching the insets in FieldInside: an item height
// of 16 gives a field of 22.
int FieldHeight(const CComboState& st)
{
    return st.fieldItemHeight + 6;
}

// Sits 2 pixels inside the field's right edge: with a width of 120, a bar width of 17 and a field
// height of 22 it spans x 101 to 118 and y 2 to 20. The max stops it from passing the left edge in
// a narrow combo.
RECT ButtonRect(const CComboState& st)
{
    const int w = st.fieldWidth;
    const int button = GetSystemMetrics(SM_CXVSCROLL);
    return RECT{std::max(2, w - 2 - button), 2, w - 2, FieldHeight(st) - 2};
}

// What remains for the edit or the drawn selection. In the same example it runs from x 3 to 100
// and from y 3 to 19, so its height equals fieldItemHeight.
RECT FieldInside(const CComboState& st)
{
    const RECT button = ButtonRect(st);
    return RECT{3, 3, button.left - 1, FieldHeight(st) - 3};
}

void SetEditQuietly(HWND combo, const std::u16string& text)
{
    const CComboState st = ComboOf(combo);
    // A combo without an edit keeps the text as its own window text, and the repaint shows the
    // selected item.
    if (st.edit == nullptr) {
        (void)DefWindowProcW(combo, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        (void)InvalidateRect(combo, nullptr, TRUE);
        return;
    }
    // While quiet is above 0, WM_COMMAND doesn't pass the edit's EN_UPDATE and EN_CHANGE on, so
    // text set by the program isn't reported as typing. Each increment needs the decrement below,
    // or the combo would stay silent about real typing.
    ChangeCombo(combo, [](CComboState& s) { ++s.quiet; });
    (void)SendMessageW(st.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    (void)SendMessageW(st.edit, EM_SETSEL, 0, -1);
    ChangeCombo(combo, [](CComboState& s) { --s.quiet; });
}

// The selection's text in the field (the edit of a drop-down combo).
void ShowSelection(HWND combo)
{
    const CComboState st = ComboOf(combo);
    const CListState list = ListOf(st.list);
    std::u16string text;
    // With no selection the text stays empty, which clears the field.
    if (list.cur >= 0 && static_cast<size_t>(list.cur) < list.items.size())
        text = list.items[static_cast<size_t>(list.cur)].text;
    SetEditQuietly(combo, text);
}

// Only the edit needs placing: the button is worked out from the state when drawn or clicked, and
// Drop places the list.
void Layout(HWND combo)
{
    const CComboState st = ComboOf(combo);
    if (st.edit != nullptr) {
        const RECT in = FieldInside(st);
        (void)MoveWindow(st.edit, in.left, in.top, in.right - in.left, in.bottom - in.top, TRUE);
    }
}

// Sets the outer size without moving the combo. It is used only while the list is closed, as it
// would cut an open one off.
void Resize(HWND combo, int width, int height)
{
    (void)SetWindowPos(combo, nullptr, 0, 0, width, height,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Drop(HWND combo)
{
    if (ComboOf(combo).dropped || ComboOf(combo).list == nullptr)
        return;
    // The parent may size the list while it hears of the drop (CB_SETDROPPEDWIDTH).
    NotifyParent(combo, CBN_DROPDOWN);
    // Read again because the parent may have filled the list, changed its width or opened it while
    // handling CBN_DROPDOWN.
    const CComboState st = ComboOf(combo);
    if (st.dropped || st.list == nullptr)
        return;
    const CListState list = ListOf(st.list);
    // An empty list still opens one row high.
    const int rows = std::clamp(static_cast<int>(list.items.size()), 1, st.minVisible);
    // The 2 extra pixels make room for the list's one-pixel border at top and bottom.
    const int height = rows * ItemHeight(st.list, list) + 2;
    const int width = std::max(st.droppedWidth, st.fieldWidth);
    // Remembered so CloseUp can put the combo back behind the same sibling; null when it was
    // already first.
    const HWND above = GetWindow(combo, GW_HWNDPREV);
    // The flag has to be set before the window grows: WM_SIZE would otherwise take the dropped
    // width for the field's width.
    ChangeCombo(combo, [&](CComboState& s) {
        s.dropped = true;
        s.above = above;
    });
    (void)SetWindowPos(combo, HWND_TOP, 0, 0, width, FieldHeight(st) + height,
                       SWP_NOMOVE | SWP_NOACTIVATE);
    (void)MoveWindow(st.list, 0, FieldHeight(st), width, height, FALSE);
    // Done once the list has its final height, because the visible rows, and so the scrolling to
    // the selection below, depend on it.
    Relayout(st.list);
    if (list.cur >= 0)
        ShowItem(st.list, list.cur);
    (void)ShowWindow(st.list, SW_SHOWNA);
    (void)InvalidateRect(combo, nullptr, TRUE);
}

// ok picks between CBN_SELENDOK and CBN_SELENDCANCEL, and notify says whether that code is sent at
// all. CBN_CLOSEUP goes out either way, last, when the combo has its closed size again. On a
// closed combo nothing happens.
void CloseUp(HWND combo, bool ok, bool notify)
{
    const CComboState st = ComboOf(combo);
    if (!st.dropped)
        return;
    if (notify)
        NotifyParent(combo, ok ? CBN_SELENDOK : CBN_SELENDCANCEL);
    ChangeCombo(combo, [](CComboState& s) { s.dropped = false; });
    (void)ShowWindow(st.list, SW_HIDE);
    // The sibling may have been destroyed while the list was open; the combo then stays at the
    // top.
    HWND after = st.above != nullptr && IsWindow(st.above) ? st.above : HWND_TOP;
    (void)SetWindowPos(combo, after, 0, 0, st.fieldWidth, FieldHeight(st),
                       SWP_NOMOVE | SWP_NOACTIVATE);
    // The open list covered part of the parent, which has to be drawn again.
    if (const HWND parent = GetParent(combo))
        (void)InvalidateRect(parent, nullptr, TRUE);
    NotifyParent(combo, CBN_CLOSEUP);
}

// A user's choice from the list (or the arrows): the field shows it, the parent hears of it.
void ComboChoose(HWND combo, int index, bool fromList)
{
    const CComboState st = ComboOf(combo);
    // CBN_SELCHANGE is sent only for a real change, and after the field has been updated.
    if (SetSelection(st.list, index)) {
        ShowSelection(combo);
        NotifyParent(combo, CBN_SELCHANGE);
    } else if (fromList) {
        // Picking the current item again still rewrites the field, since the user may have typed
        // something else into the edit.
        ShowSelection(combo);
    }
    // An arrow key leaves an open list open; a click closes it as accepted.
    if (fromList)
        CloseUp(combo, true, true);
}

void ComboKey(HWND combo, UINT message, WPARAM key)
{
    const CComboState st = ComboOf(combo);
    // Alt combinations arrive as WM_SYSKEYDOWN, so the message itself tells whether Alt is down.
    const bool alt = message == WM_SYSKEYDOWN;
    // F4, Alt+Down and Alt+Up each toggle the list. Closing it this way counts as accepting,
    // unlike a click on the button.
    if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        if (st.dropped)
            CloseUp(combo, true, true);
        else
            Drop(combo);
        return;
    }
    if (st.dropped && key == VK_RETURN) {
        CloseUp(combo, true, true);
        return;
    }
    if (st.dropped && key == VK_ESCAPE) {
        CloseUp(combo, false, true);
        return;
    }
    const CListState list = ListOf(st.list);
    const int count = static_cast<int>(list.items.size());
    if (count == 0)
        return;
    // Enter and Esc on a closed combo also get this far; KeyedItem returns -1 for them, so they do
    // nothing.
    const int at = KeyedItem(key, list.cur, count, 0);
    if (at >= 0)
        ComboChoose(combo, at, false);
}

void PaintCombo(HWND combo, HDC dc)
{
    const CComboState st = ComboOf(combo);
    // Covers the field only, as the window also spans the list while that is open.
    RECT field{0, 0, st.fieldWidth, FieldHeight(st)};
    const bool enabled = IsWindowEnabled(combo) != FALSE;
    // A disabled drop-down list asks its parent for the colours of static text; the other cases
    // ask for those of an edit.
    const HBRUSH brush = ControlBrush(
        combo, dc,
        ComboKind(combo) == CBS_DROPDOWNLIST && !enabled ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    (void)FillRect(dc, &field, brush != nullptr ? brush : GetSysColorBrush(COLOR_WINDOW));
    RECT edge = field;
    (void)DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    DrawScrollArrow(dc, ButtonRect(st), true, true, enabled);
    // The edit is a child window and paints its own text.
    if (st.edit != nullptr)
        return;
    const CListState list = ListOf(st.list);
    RECT in = FieldInside(st);
    // While the list is open the field loses its highlight, and the list shows the selection
    // instead.
    const bool focused = GetFocus() == combo && !st.dropped;
    const bool has = list.cur >= 0 && static_cast<size_t>(list.cur) < list.items.size();
    // The owner draws the selection field too, into a DC holding the control's font.
    CControlFont font(combo, dc);
    if (IsOwnerDrawn(st.list)) {
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_COMBOBOX;
        item.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
        // With nothing selected the owner is still asked to draw, with an itemID of -1 and data 0,
        // so that it can paint an empty field.
        item.itemID = has ? static_cast<UINT>(list.cur) : static_cast<UINT>(-1);
        item.itemAction = ODA_DRAWENTIRE;
        item.itemState = ODS_COMBOBOXEDIT | (focused ? ODS_SELECTED | ODS_FOCUS : 0u) |
                         (enabled ? 0u : ODS_DISABLED);
        item.hwndItem = combo;
        item.hDC = dc;
        item.rcItem = in;
        item.itemData = has ? list.items[static_cast<size_t>(list.cur)].data : 0;
        if (const HWND parent = GetParent(combo))
            (void)SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
        return;
    }
    if (focused)
        (void)FillRect(dc, &in, GetSysColorBrush(COLOR_HIGHLIGHT));
    (void)SetBkMode(dc, TRANSPARENT);
    (void)SetTextColor(dc, GetSysColor(!enabled  ? COLOR_GRAYTEXT
                                       : focused ? COLOR_HIGHLIGHTTEXT
                                                 : COLOR_WINDOWTEXT));
    if (has) {
        const std::u16string& text = list.items[static_cast<size_t>(list.cur)].text;
        RECT t{in.left + ScaledPixels(2), in.top, in.right, in.bottom};
        (void)DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if (focused)
        (void)DrawFocusRect(dc, &in);
}

void MeasureCombo(HWND combo)
{
    const CComboState st = ComboOf(combo);
    int field = ControlLineHeight(combo);
    int items = field;
    if (IsOwnerDrawn(st.list)) {
        // The parent is asked twice: itemID -1 for the selection field, then 0 for the list's
        // items.
        for (int which : {-1, 0}) {
            MEASUREITEMSTRUCT m{};
            m.CtlType = ODT_COMBOBOX;
            m.CtlID = static_cast<UINT>(GetDlgCtrlID(combo));
            m.itemID = static_cast<UINT>(which);
            m.itemWidth = static_cast<UINT>(st.fieldWidth);
            // On the second round this holds the first answer. If the line height is 16 and the
            // parent answers 20 for the field and nothing for the items, both become 20.
            m.itemHeight = static_cast<UINT>(field);
            if (const HWND parent = GetParent(combo))
                (void)SendMessageW(parent, WM_MEASUREITEM, m.CtlID, reinterpret_cast<LPARAM>(&m));
            const int h = std::clamp<int>(static_cast<int>(m.itemHeight), 1, 255);
            (which < 0 ? field : items) = h;
        }
    }
    ChangeCombo(combo, [&](CComboState& s) { s.fieldItemHeight = field; });
    (void)SendMessageW(st.list, LB_SETITEMHEIGHT, 0, MAKELPARAM(items, 0));
}

// The list's answer is returned as it stands, which works because LB_ERR and CB_ERR share the
// value -1 and LB_ERRSPACE and CB_ERRSPACE the value -2.
LRESULT ForwardToList(HWND combo, UINT lbMessage, WPARAM wParam, LPARAM lParam)
{
    const HWND list = ComboOf(combo).list;
    return list != nullptr ? SendMessageW(list, lbMessage, wParam, lParam) : CB_ERR;
}

std::optional<LRESULT> ComboProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        const DWORD style = ControlStyle(combo);
        // No WS_VISIBLE: the list stays hidden until Drop shows it. The lines below carry the
        // combo's own options over to the matching list styles.
        DWORD listStyle = WS_CHILD | WS_BORDER | WS_VSCROLL;
        if ((style & CBS_OWNERDRAWFIXED) != 0)
            listStyle |= LBS_OWNERDRAWFIXED;
        if ((style & CBS_HASSTRINGS) != 0)
            listStyle |= LBS_HASSTRINGS;
        if ((style & CBS_SORT) != 0)
            listStyle |= LBS_SORT;
        // The state is set before the children are created, as MeasureCombo gives the parent the
        // field width.
        ChangeCombo(combo, [&](CComboState& s) {
            s = CComboState{};
            s.fieldWidth = cs != nullptr ? cs->cx : 0;
        });
        // The size is provisional; Drop sets the real one each time the list opens.
        const HWND list = CreateWindowExW(0, kComboList, nullptr, listStyle, 0, 0, 10, 10, combo,
                                          reinterpret_cast<HMENU>(static_cast<intptr_t>(kListId)),
                                          cs != nullptr ? cs->hInstance : nullptr, nullptr);
        if (list == nullptr)
            return -1;
        ChangeCombo(combo, [&](CComboState& s) { s.list = list; });
        // Needs the list to exist, and has to come before the Resize below, which takes its height
        // from the measured field.
        MeasureCombo(combo);
        // Both other kinds, simple and drop-down, get an edit, which starts with the combo's
        // window name as its text.
        if ((style & 3u) != CBS_DROPDOWNLIST) {
            DWORD editStyle = WS_CHILD | WS_VISIBLE;
            if ((style & CBS_AUTOHSCROLL) != 0)
                editStyle |= ES_AUTOHSCROLL;
            const HWND edit = CreateWindowExW(
                0, u"Edit", cs != nullptr ? cs->lpszName : nullptr, editStyle, 0, 0, 10, 10, combo,
                reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)),
                cs != nullptr ? cs->hInstance : nullptr, nullptr);
            if (edit == nullptr)
                return -1;
            // Until this is stored, WM_COMMAND doesn't recognise the edit, so nothing it sends
            // while being created reaches the parent as a CBN code.
            ChangeCombo(combo, [&](CComboState& s) { s.edit = edit; });
        }
        const CComboState st = ComboOf(combo);
        // The height given at creation is replaced by the field's own, so the closed combo covers
        // only its field.
        Resize(combo, st.fieldWidth, FieldHeight(st));
        Layout(combo);
        return 0;
    }
    case WM_PAINT:
        return PaintControl(combo, PaintCombo);
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        // While the list is open the combo claims the messages themselves, so a dialog doesn't
        // take Enter and Esc for its default and cancel buttons.
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (ComboOf(combo).dropped ? DLGC_WANTMESSAGE : 0);
    case WM_SIZE: {
        const CComboState st = ComboOf(combo);
        // The size of an open combo includes the list and says nothing about the field. A width of
        // 0 is ignored as well.
        if (!st.dropped && LOWORD(static_cast<DWORD>(lParam)) != 0) {
            ChangeCombo(combo,
                        [&](CComboState& s) { s.fieldWidth = LOWORD(static_cast<DWORD>(lParam)); });
            Layout(combo);
        }
        break;
    }
    case WM_SETFONT: {
        const CComboState st = ComboOf(combo);
        (void)DefWindowProcW(combo, message, wParam, lParam);
        (void)SendMessageW(st.list, WM_SETFONT, wParam, lParam);
        if (st.edit != nullptr)
            (void)SendMessageW(st.edit, WM_SETFONT, wParam, lParam);
        // An owner-drawn combo keeps the heights its parent chose. Otherwise they follow the new
        // font, and so does the closed combo's height.
        if (!IsOwnerDrawn(st.list)) {
            MeasureCombo(combo);
            const CComboState now = ComboOf(combo);
            if (!now.dropped)
                Resize(combo, now.fieldWidth, FieldHeight(now));
            Layout(combo);
        }
        (void)InvalidateRect(combo, nullptr, TRUE);
        return 0;
    }
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        // With an edit, the text lives there. The combo's own window text is set along with it by
        // WM_SETTEXT, but reads are answered by the edit.
        const HWND edit = ComboOf(combo).edit;
        if (edit != nullptr) {
            const LRESULT r = SendMessageW(edit, message, wParam, lParam);
            if (message == WM_SETTEXT)
                (void)DefWindowProcW(combo, message, wParam, lParam);
            return r;
        }
        break;
    }
    case WM_ENABLE:
        if (const HWND edit = ComboOf(combo).edit)
            (void)EnableWindow(edit, wParam != 0);
        (void)InvalidateRect(combo, nullptr, TRUE);
        break;
    case WM_SETFOCUS: {
        const HWND edit = ComboOf(combo).edit;
        // The focus moves on to the edit, whose EN_SETFOCUS then produces the one CBN_SETFOCUS.
        if (edit != nullptr) {
            (void)SetFocus(edit);
            return 0;
        }
        (void)InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        // With an edit, the combo also loses the focus when handing it over in WM_SETFOCUS, so
        // nothing is reported here. EN_KILLFOCUS does the same work when the edit loses it.
        if (ComboOf(combo).edit == nullptr) {
            CloseUp(combo, false, true);
            (void)InvalidateRect(combo, nullptr, TRUE);
            NotifyParent(combo, CBN_KILLFOCUS);
        }
        return 0;
    case WM_COMMAND: {
        const CComboState st = ComboOf(combo);
        // Commands from other children are left to the default handling.
        if (reinterpret_cast<HWND>(lParam) != st.edit || st.edit == nullptr)
            break;
        switch (HIWORD(static_cast<DWORD>(wParam))) {
        case EN_UPDATE:
            if (st.quiet == 0)
                NotifyParent(combo, CBN_EDITUPDATE);
            break;
        case EN_CHANGE:
            if (st.quiet == 0)
                NotifyParent(combo, CBN_EDITCHANGE);
            break;
        case EN_SETFOCUS:
            NotifyParent(combo, CBN_SETFOCUS);
            break;
        case EN_KILLFOCUS:
            // Comes before CBN_KILLFOCUS, so the parent hears of the cancelled list first. It does
            // nothing when the list is closed.
            CloseUp(combo, false, true);
            NotifyParent(combo, CBN_KILLFOCUS);
            break;
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        const CComboState st = ComboOf(combo);
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Below the field lies the room the window gained for the open list; a click there does
        // nothing.
        if (p.y >= FieldHeight(st))
            return 0;
        const RECT button = ButtonRect(st);
        const bool onButton = p.x >= button.left && p.x < button.right;
        // With an edit only the button opens the list. Without one, the whole field does.
        if (st.edit != nullptr && !onButton)
            return 0;
        const HWND focus = st.edit != nullptr ? st.edit : combo;
        if (GetFocus() != focus)
            (void)SetFocus(focus);
        if (st.dropped)
            CloseUp(combo, false, true);
        else
            Drop(combo);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Other Alt keys are left to the default handling, so Alt+F4 isn't taken for the F4 that
        // toggles the list.
        if (message == WM_KEYDOWN || wParam == VK_DOWN || wParam == VK_UP) {
            ComboKey(combo, message, wParam);
            return 0;
        }
        break;
    case kPicked:
        ComboChoose(combo, static_cast<int>(wParam), true);
        return 0;
    case CB_ADDSTRING:
        return ForwardToList(combo, LB_ADDSTRING, wParam, lParam);
    case CB_INSERTSTRING:
        return ForwardToList(combo, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING:
    case CB_RESETCONTENT: {
        // Compared afterwards to see whether the selection went or its index moved. An edit keeps
        // its text even when the item it came from is deleted.
        const int before = ListOf(ComboOf(combo).list).cur;
        const LRESULT r = ForwardToList(
            combo, message == CB_DELETESTRING ? LB_DELETESTRING : LB_RESETCONTENT, wParam, lParam);
        if (ListOf(ComboOf(combo).list).cur != before && ComboOf(combo).edit == nullptr)
            ShowSelection(combo);
        return r;
    }
    case CB_GETCOUNT:
        return ForwardToList(combo, LB_GETCOUNT, 0, 0);
    case CB_GETCURSEL:
        return ForwardToList(combo, LB_GETCURSEL, 0, 0);
    case CB_SETCURSEL: {
        // Unlike a plain list, a combo given an invalid index loses its selection. The field is
        // refreshed either way, and goes blank when nothing is selected.
        const LRESULT r = ForwardToList(combo, LB_SETCURSEL, wParam, lParam);
        if (r == CB_ERR)
            (void)ForwardToList(combo, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        ShowSelection(combo);
        return r;
    }
    case CB_GETLBTEXT:
        return ForwardToList(combo, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN:
        return ForwardToList(combo, LB_GETTEXTLEN, wParam, lParam);
    case CB_FINDSTRINGEXACT:
        return ForwardToList(combo, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_GETITEMDATA:
        return ForwardToList(combo, LB_GETITEMDATA, wParam, lParam);
    case CB_SETITEMDATA:
        return ForwardToList(combo, LB_SETITEMDATA, wParam, lParam);
    case CB_SETITEMHEIGHT: {
        const int height = LOWORD(static_cast<DWORD>(lParam));
        if (height <= 0 || height > 255)
            return CB_ERR;
        // An index of -1 means the selection field, whose height also sets that of the closed
        // combo. Any other index sets the one height all the list's items share.
        if (static_cast<int>(wParam) == -1) {
            ChangeCombo(combo, [&](CComboState& s) { s.fieldItemHeight = height; });
            const CComboState st = ComboOf(combo);
            if (!st.dropped)
                Resize(combo, st.fieldWidth, FieldHeight(st));
            Layout(combo);
            return CB_OKAY;
        }
        return ForwardToList(combo, LB_SETITEMHEIGHT, 0, lParam);
    }
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wParam) == -1)
            return ComboOf(combo).fieldItemHeight;
        return ForwardToList(combo, LB_GETITEMHEIGHT, 0, 0);
    case CB_SETDROPPEDWIDTH: {
        const int width = static_cast<int>(wParam);
        if (width < 0 || width > 0x7FFF)
            return CB_ERR;
        // Takes effect the next time the list opens. The answer is the width that will be used:
        // asking for 80 on a field of 120 returns 120.
        ChangeCombo(combo, [&](CComboState& s) { s.droppedWidth = width; });
        return std::max(width, ComboOf(combo).fieldWidth);
    }
    case CB_GETDROPPEDWIDTH: {
        const CComboState st = ComboOf(combo);
        return std::max(st.droppedWidth, st.fieldWidth);
    }
    case CB_SETMINVISIBLE: {
        const int n = static_cast<int>(wParam);
        if (n <= 0 || n > QVPF_MAX_LIST_ITEMS)
            return FALSE;
        ChangeCombo(combo, [&](CComboState& s) { s.minVisible = n; });
        return TRUE;
    }
    case CB_GETMINVISIBLE:
        return ComboOf(combo).minVisible;
    case CB_LIMITTEXT: {
        const HWND edit = ComboOf(combo).edit;
        if (edit == nullptr)
            return CB_ERR;
        (void)SendMessageW(edit, EM_LIMITTEXT, wParam, 0);
        return TRUE;
    }
    case CB_SETEDITSEL: {
        const HWND edit = ComboOf(combo).edit;
        if (edit == nullptr)
            return CB_ERR;
        // The low word is the start and the high word the end. Both are read as signed, so 0xFFFF
        // becomes the -1 that EM_SETSEL gives a special meaning.
        const DWORD range = static_cast<DWORD>(lParam);
        (void)SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(range))),
                           static_cast<SHORT>(HIWORD(range)));
        return TRUE;
    }
    case CB_SHOWDROPDOWN:
        // Closing by message leaves out CBN_SELENDOK and CBN_SELENDCANCEL; CBN_DROPDOWN and
        // CBN_CLOSEUP are still sent.
        if (wParam != 0)
            Drop(combo);
        else
            CloseUp(combo, false, false);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return ComboOf(combo).dropped ? TRUE : FALSE;
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

// Stops at the first class that fails to register and returns false; classes registered before it
// aren't removed here.
bool RegisterListClasses()
{
    return RegisterControl<CListState, ListProc>(kListBox, IDC_ARROW) &&
           RegisterControl<CListState, ListProc>(kComboList, IDC_ARROW) &&
           RegisterControl<CComboState, ComboProc>(kComboBox, IDC_ARROW);
}

// Having a combo as parent isn't enough: the window must be the very edit that combo created.
// dropped may be null, and is written only when the answer is true.
bool IsComboEdit(HWND edit, bool* dropped)
{
    const HWND parent = GetParent(edit);
    if (parent == nullptr || !HasClass(parent, kComboBox))
        return false;
    const CComboState st = ComboOf(parent);
    if (st.edit != edit)
        return false;
    if (dropped != nullptr)
        *dropped = st.dropped;
    return true;
}

} // namespace QvPlatform

extern "C" BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, COMBOBOXINFO* pcbi)
{
    // cbSize has to match exactly, so the caller must set it before the call.
    if (pcbi == nullptr || pcbi->cbSize != sizeof(COMBOBOXINFO) || !IsWindow(hwndCombo) ||
        !HasClass(hwndCombo, kComboBox)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const CComboState st = ComboOf(hwndCombo);
    pcbi->rcItem = FieldInside(st);
    pcbi->rcButton = ButtonRect(st);
    pcbi->stateButton = st.dropped ? 0x00000008u : 0u; // pressed while the list is open
    pcbi->hwndCombo = hwndCombo;
    // Without an edit, the combo itself is reported as the item window.
    pcbi->hwndItem = st.edit != nullptr ? st.edit : hwndCombo;
    pcbi->hwndList = st.list;
    return TRUE;
}

// Returns how many whole rows fit, at least 1, and not how many items there are. A result of 0
// means the window isn't a list.
extern "C" DWORD WINAPI GetListBoxInfo(HWND hwnd)
{
    if (!IsWindow(hwnd) || !(HasClass(hwnd, kListBox) || HasClass(hwnd, kComboList)))
        return 0;
    return static_cast<DWORD>(VisibleRows(hwnd, ListOf(hwnd)));
}

namespace QvEmu {

// Returns a copy of what the control holds, with items and data in step by index. A handle that is
// no window gives a default view. For a combo the items come from its inner list and the text from
// its edit, or from the combo itself when it has none.
CListView ReadList(HWND control)
{
    CListView v;
    if (!IsWindow(control))
        return v;
    HWND list = control;
    if (HasClass(control, kComboBox)) {
        const CComboState st = ComboOf(control);
        list = st.list;
        v.dropped = st.dropped;
        v.editText = ControlText(st.edit != nullptr ? st.edit : control);
    }
    const CListState st = ListOf(list);
    for (const CItem& item : st.items) {
        v.items.push_back(item.text);
        v.data.push_back(item.data);
    }
    v.selection = st.cur;
    v.top = st.top;
    return v;
}

namespace {

// Takes a client position and pumps the messages before returning, so a caller can check the
// outcome right away, as PickItem does after clicking the button.
bool ClickClient(HWND w, POINT p)
{
    (void)ClientToScreen(w, &p);
    if (!ClickAt(p))
        return false;
    (void)PumpMessages();
    return true;
}

} // namespace

// Chooses an item by clicking, so the control reacts and notifies as it does for a user. A closed
// combo is opened first. True means the click was made; the selection isn't checked afterwards.
bool PickItem(HWND control, int index)
{
    if (!IsWindow(control))
        return false;
    HWND list = control;
    if (HasClass(control, kComboBox)) {
        const CComboState st = ComboOf(control);
        list = st.list;
        if (!st.dropped) {
            const RECT b = ButtonRect(st);
            if (!ClickClient(control, POINT{(b.left + b.right) / 2, (b.top + b.bottom) / 2}))
                return false;
        }
        // Read again, since the click may have failed to open the list.
        if (!ComboOf(control).dropped)
            return false;
    } else if (!HasClass(control, kListBox)) {
        return false;
    }
    // Read only after the combo has opened, because the parent may fill the list on CBN_DROPDOWN.
    const CListState st = ListOf(list);
    if (index < 0 || static_cast<size_t>(index) >= st.items.size())
        return false;
    // The item has to be in view first; otherwise its rectangle could lie outside the list and the
    // click would miss it.
    ShowItem(list, index);
    RECT r{};
    (void)SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                       reinterpret_cast<LPARAM>(&r));
    return ClickClient(list, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// The text must match exactly, including case, unlike LB_FINDSTRINGEXACT. Among duplicates the
// first one is picked.
bool PickItemText(HWND control, std::u16string_view text)
{
    const CListView v = ReadList(control);
    for (size_t i = 0; i < v.items.size(); ++i)
        if (v.items[i] == text)
            return PickItem(control, static_cast<int>(i));
    return false;
}

bool DoubleClickAt(POINT screen)
{
    const HWND w = WindowFromPoint(screen);
    if (w == nullptr || !IsWindowEnabled(w))
        return false;
    POINT p = screen;
    (void)ScreenToClient(w, &p);
    const LPARAM at = MAKELPARAM(p.x, p.y);
    // The second press is posted as WM_LBUTTONDBLCLK, the sequence a real double click produces,
    // so a list selects on the first press and reports LBN_DBLCLK on the second. The messages are
    // only queued here, and a failed post stops the rest.
    return PostMessageW(w, WM_LBUTTONDOWN, 0, at) && PostMessageW(w, WM_LBUTTONUP, 0, at) &&
           PostMessageW(w, WM_LBUTTONDBLCLK, 0, at) && PostMessageW(w, WM_LBUTTONUP, 0, at);
}

} // namespace QvEmu
