// "SysListView32": rows of items with their sub-items' texts, images, data and states under
// columns (a report; the other views show the items' texts in one column), the selection and
// focus the keyboard and the mouse move, checkboxes, grid lines, and the notifications. A state
// set by the parent notifies as a user's change does; the parent may refuse any change while
// LVN_ITEMCHANGING is being sent.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

// The window class name. RegisterListViewClass registers it, and ReadListView and
// ClickListViewItem check a window against it before they touch its CView.
constexpr char16_t kListView[] = u"SysListView32";
// Upper limit handed to CallerText when an item or column text is read from the caller.
constexpr size_t kMaxText = 4096;
constexpr size_t kMaxRows = 1000000;
constexpr size_t kMaxColumns = 256;
// The item fields this view accepts. A request with any other mask bit fails as a whole rather
// than being half carried out. LVIF_INDENT is accepted, but no indent is stored and GetItem
// reports 0.
constexpr UINT kItemMask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE | LVIF_INDENT;
// The column fields InsertColumn accepts. LVCF_SUBITEM passes the check but its value is not kept,
// because a column's position is also its sub-item number.
constexpr UINT kColumnMask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
// The state bits a caller may set. SetItemState and InsertItem drop the rest without failing the
// call.
constexpr UINT kStateBits = LVIS_FOCUSED | LVIS_SELECTED | LVIS_CUT | LVIS_DROPHILITED |
                            LVIS_STATEIMAGEMASK;
// A checkbox is stored as a state image index in the item's state: index 2 is checked and index 1
// unchecked, which gives 0x2000 and 0x1000 within LVIS_STATEIMAGEMASK.
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);

struct CColumn
{
    std::u16string text;
    int width = 0;
    int fmt = LVCFMT_LEFT;
};

// One item. The texts vector may be shorter than the column count, and a slot that is not there
// reads as an empty text, so adding a column at the end need not touch the rows.
struct CRow
{
    std::vector<std::u16string> texts; // the item's, then its sub-items'
    int image = 0;
    LPARAM param = 0;
    // LVIS_ bits together with the checkbox's state image. Once the item is in the list, changes
    // go through ChangeState so that the parent hears of them; switching checkboxes on is the
    // exception.
    UINT state = 0;
};

// The state kept per window, reached through WithView.
struct CView
{
    std::vector<CColumn> columns;
    std::vector<CRow> rows;
    // Index of the first row shown. Scrolling counts in whole rows, so a row's y follows from its
    // distance to this one.
    int top = 0;
    DWORD ex = 0;
    // Indexed by the LVSIL_ value of LVM_SETIMAGELIST. Drawing and measuring use the LVSIL_SMALL
    // entry.
    HIMAGELIST images[3]{};
    // Cleared by WM_SETREDRAW. While it is false Invalidate does nothing, so a parent can fill the
    // list without a repaint per row.
    bool redraw = true;
    int pressed = -1; // the item the left button went down on
};

// Runs f on the window's CView and returns what f returns. Notifications are sent outside these
// calls, because the parent's handler may send messages that change the same view. Whatever was
// read before a notification therefore has to be checked again after it.
template <class F>
auto WithView(HWND w, F&& f)
{
    return WindowStates<CView>().With(w, std::forward<F>(f));
}

// The sign is tested before the cast, since -1 as a size_t would be a huge number. The value -1
// stands for "no item" in much of this code and fails here.
bool InRange(const CView& v, int index)
{
    return index >= 0 && static_cast<size_t>(index) < v.rows.size();
}

int Count(HWND w)
{
    return WithView(w, [](CView& v) { return static_cast<int>(v.rows.size()); });
}

bool IsReport(HWND w)
{
    return (ControlStyle(w) & LVS_TYPEMASK) == LVS_REPORT;
}

int LineHeight(HWND w)
{
    return ControlLineHeight(w);
}

// 0 means there is no small image list or its size could not be read; ImageWidth then reserves no
// room for an image.
int SmallImageWidth(const CView& v)
{
    int cx = 0, cy = 0;
    return v.images[LVSIL_SMALL] != nullptr &&
                   ImageList_GetIconSize(v.images[LVSIL_SMALL], &cx, &cy)
               ? cx
               : 0;
}

// The tallest of text, image and checkbox decides, and every row has the same height. As cy starts
// at 0, cy + 1 keeps the result at 1 or more, which the divisions in RowsPerPage and HitTest and
// the grid loop in PaintView rely on.
int RowHeight(HWND w, const CView& v)
{
    int cx = 0, cy = 0;
    if (v.images[LVSIL_SMALL] != nullptr)
        (void)ImageList_GetIconSize(v.images[LVSIL_SMALL], &cx, &cy);
    int h = std::max(LineHeight(w) + ScaledPixels(2), cy + 1);
    if ((v.ex & LVS_EX_CHECKBOXES) != 0)
        h = std::max(h, ScaledPixels(16));
    return h;
}

// 0 when no header is drawn. The row geometry adds this value without asking about the view's
// style, so drawing and hit testing stay in step.
int HeaderHeight(HWND w)
{
    if (!IsReport(w) || (ControlStyle(w) & LVS_NOCOLUMNHEADER) != 0)
        return 0;
    return LineHeight(w) + ScaledPixels(6);
}

// The columns drawn: a report's own, or one as wide as the window.
std::vector<CColumn> ColumnsShown(HWND w, const CView& v)
{
    // With the columns a report has, or with the single window-wide one below, the callers run the
    // same code. In the other views only texts[0] finds a column, so sub-items are not drawn.
    if (IsReport(w))
        return v.columns;
    RECT r{};
    (void)GetClientRect(w, &r);
    return {CColumn{u"", static_cast<int>(r.right - r.left), LVCFMT_LEFT}};
}

// Counts whole rows only: a client height of 200 with a header of 20 and rows of 18 gives 180 / 18
// = 10. The lower bound of 1 keeps paging and EnsureVisible working in a window too small for one
// row.
int RowsPerPage(HWND w, const CView& v)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    return std::max(1, static_cast<int>(r.bottom - r.top - HeaderHeight(w)) / RowHeight(w, v));
}

// The parts of the first column before the label: the checkbox, then the image.
int CheckWidth(const CView& v)
{
    return (v.ex & LVS_EX_CHECKBOXES) != 0 ? ScaledPixels(16) : 0;
}

// The image's width plus a small gap. It is also the icon part's width in RectsOf, so without
// images that part is empty and the label moves left.
int ImageWidth(const CView& v)
{
    const int cx = SmallImageWidth(v);
    return cx > 0 ? cx + ScaledPixels(2) : 0;
}

// Repaints the whole client area after a change, unless WM_SETREDRAW has switched drawing off.
void Invalidate(HWND w)
{
    if (WithView(w, [](CView& v) { return v.redraw; }))
        (void)InvalidateRect(w, nullptr, TRUE);
}

// A row's parts in client coordinates. A part that is not present has zero width, so the
// left-to-right tests in HitTest pass over it.
struct CRowRects
{
    RECT bounds{}; // the row across every column
    RECT check{};
    RECT icon{};
    RECT label{}; // the first column after checkbox and image
};

// Works out the parts of any row, on screen or not; painting, hit testing, LVM_GETITEMRECT and
// test clicks all use it, so they agree on where things are.
CRowRects RectsOf(HWND w, const CView& v, int index)
{
    CRowRects r;
    const int h = RowHeight(w, v);
    // With a header of 20, rows of 18 and top at 3, item 5 starts at 20 + 2 * 18 = 56. An item
    // above top gets a y that is less than the header's height.
    const int y = HeaderHeight(w) + (index - v.top) * h;
    int right = 0;
    const std::vector<CColumn> columns = ColumnsShown(w, v);
    for (const CColumn& c : columns)
        right += c.width;
    const int first = columns.empty() ? 0 : columns.front().width;
    r.bounds = RECT{0, y, right, y + h};
    const int check = CheckWidth(v), image = ImageWidth(v);
    r.check = RECT{0, y, check, y + h};
    r.icon = RECT{check, y, check + image, y + h};
    // The left edge is held to the column's width. In a first column narrower than checkbox and
    // image the label becomes empty instead of running backwards.
    r.label = RECT{std::min(first, check + image), y, first, y + h};
    return r;
}

// Carries the item's lParam, by which a parent finds its own data. For an index out of range
// lParam stays 0.
NMLISTVIEW NoteFor(const CView& v, int index)
{
    NMLISTVIEW n{};
    n.iItem = index;
    n.iSubItem = 0;
    if (InRange(v, index))
        n.lParam = v.rows[static_cast<size_t>(index)].param;
    return n;
}

// One item's state change: LVN_ITEMCHANGING (refusable), the change, LVN_ITEMCHANGED.
bool ChangeState(HWND w, int index, UINT state, UINT mask)
{
    NMLISTVIEW note{};
    // Reads the old state and fills the note in one go; no value means there is no such item.
    const std::optional<UINT> old = WithView(w, [&](CView& v) -> std::optional<UINT> {
        if (!InRange(v, index))
            return std::nullopt;
        note = NoteFor(v, index);
        return v.rows[static_cast<size_t>(index)].state;
    });
    if (!old)
        return false;
    // Bits outside the mask keep their value. Checking a selected item whose state is 0x1002, with
    // state 0x2000 and mask 0xF000, gives 0x0002 | 0x2000 = 0x2002.
    const UINT now = (*old & ~mask) | (state & mask);
    // Nothing would change, so the parent is not told, yet the call counts as a success.
    if (now == *old)
        return true;
    note.uOldState = *old;
    note.uNewState = now;
    note.uChanged = LVIF_STATE;
    // The list still holds the old state while the parent decides. A non-zero answer refuses the
    // change, and false goes back to the caller.
    if (NotifyParentOf(w, LVN_ITEMCHANGING, note.hdr) != 0)
        return false;
    const bool ok = WithView(w, [&](CView& v) {
        // The parent's handler may have deleted items in the meantime, so the index is checked a
        // second time before the write.
        if (!InRange(v, index))
            return false;
        v.rows[static_cast<size_t>(index)].state = now;
        return true;
    });
    if (!ok)
        return false;
    (void)NotifyParentOf(w, LVN_ITEMCHANGED, note.hdr);
    Invalidate(w);
    return true;
}

// Lists the items that have at least one of the bits, in ascending order. Pass -1 as except to
// leave none out. The result is a copy, so callers can go through it while their ChangeState calls
// notify the parent.
std::vector<int> WithState(HWND w, UINT bits, int except)
{
    return WithView(w, [&](CView& v) {
        std::vector<int> out;
        for (size_t i = 0; i < v.rows.size(); ++i)
            if ((v.rows[i].state & bits) != 0 && static_cast<int>(i) != except)
                out.push_back(static_cast<int>(i));
        return out;
    });
}

// LVM_SETITEMSTATE: the focus is one item's; so is the selection of a single-selection view.
bool SetItemState(HWND w, int index, UINT state, UINT mask)
{
    // Bits the view does not keep are dropped here, before they could reach an item's state or a
    // notification.
    mask &= kStateBits;
    // Index -1 means every item. The focus is masked out because only one item may have it.
    if (index == -1) {
        bool ok = true;
        const int n = Count(w);
        // ChangeState stands before "&& ok" so that it still runs for the remaining items after
        // one has refused. The result is true only if all of them succeeded.
        for (int i = 0; i < n; ++i)
            ok = ChangeState(w, i, state, mask & ~LVIS_FOCUSED) && ok;
        return ok;
    }
    if (!WithView(w, [&](CView& v) { return InRange(v, index); }))
        return false;
    // Only setting the bit matters here; clearing it leaves the other items alone. The previous
    // holders lose it through ChangeState, so the parent is told of the loss before the gain.
    if ((mask & state & LVIS_FOCUSED) != 0)
        for (int other : WithState(w, LVIS_FOCUSED, index))
            (void)ChangeState(w, other, 0, LVIS_FOCUSED);
    if ((mask & state & LVIS_SELECTED) != 0 && (ControlStyle(w) & LVS_SINGLESEL) != 0)
        for (int other : WithState(w, LVIS_SELECTED, index))
            (void)ChangeState(w, other, 0, LVIS_SELECTED);
    return ChangeState(w, index, state, mask);
}

// Moves top by no more than is needed. With 10 rows to a page and top at 0, item 12 gives top = 12
// - 10 + 1 = 3, which makes it the last full row. An item already on the page leaves top as it is.
void EnsureVisible(HWND w, int index)
{
    const int rows = WithView(w, [&](CView& v) { return RowsPerPage(w, v); });
    WithView(w, [&](CView& v) {
        if (!InRange(v, index))
            return;
        if (index < v.top)
            v.top = index;
        else if (index >= v.top + rows)
            v.top = index - rows + 1;
    });
    Invalidate(w);
}

// A user's choice of one item: the others lose their selection, it gets selection and focus.
void ChooseOnly(HWND w, int index)
{
    // The item itself is left out, so choosing one that is already selected does not report a loss
    // and a gain of its selection.
    for (int other : WithState(w, LVIS_SELECTED, index))
        (void)ChangeState(w, other, 0, LVIS_SELECTED);
    // With index -1, as after a click on empty space, the selection is cleared and the focus stays
    // where it was.
    if (index >= 0) {
        (void)SetItemState(w, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(w, index);
    }
}

// Shared entry check of InsertItem: a null pointer or an unknown mask bit is turned down.
bool ReadItemIn(const LVITEMW* item)
{
    return item != nullptr && (item->mask & ~kItemMask) == 0;
}

// Builds the row first and then puts it in. Returns the index it ended up at, or -1.
LRESULT InsertItem(HWND w, const LVITEMW* item)
{
    if (!ReadItemIn(item) || item->iSubItem != 0 || item->iItem < 0)
        return -1;
    CRow row;
    // A text that the parent would supply on request is stored as an empty one. Either way slot 0
    // exists, so a row has at least its item text.
    if ((item->mask & LVIF_TEXT) != 0 && item->pszText != LPSTR_TEXTCALLBACKW)
        row.texts.push_back(CallerText(item->pszText, kMaxText));
    else
        row.texts.emplace_back();
    if ((item->mask & LVIF_IMAGE) != 0)
        row.image = item->iImage;
    if ((item->mask & LVIF_PARAM) != 0)
        row.param = item->lParam;
    const UINT wanted = (item->mask & LVIF_STATE) != 0 ? item->state & item->stateMask & kStateBits
                                                       : 0u;
    const int at = WithView(w, [&](CView& v) -> int {
        if (v.rows.size() >= kMaxRows)
            return -1;
        // An index past the end appends: asking for 50 in a list of 3 puts the item at 3.
        const int i = std::min(item->iItem, static_cast<int>(v.rows.size()));
        if ((v.ex & LVS_EX_CHECKBOXES) != 0)
            row.state = kUnchecked;
        // Selection and focus are held back here and applied below through SetItemState. That way
        // the former holders lose them where only one item may have them, and the parent is
        // notified.
        row.state |= wanted & ~(LVIS_FOCUSED | LVIS_SELECTED);
        v.rows.insert(v.rows.begin() + i, std::move(row));
        return i;
    });
    if (at < 0)
        return -1;
    if ((wanted & (LVIS_FOCUSED | LVIS_SELECTED)) != 0)
        (void)SetItemState(w, at, wanted, LVIS_FOCUSED | LVIS_SELECTED);
    Invalidate(w);
    return at;
}

// Serves LVM_SETITEMW and, with textOnly, LVM_SETITEMTEXTW. In the second case the caller's mask
// is not looked at and only the text is written.
LRESULT SetItem(HWND w, const LVITEMW* item, bool textOnly)
{
    if (item == nullptr || (!textOnly && (item->mask & ~kItemMask) != 0))
        return FALSE;
    const UINT mask = textOnly ? LVIF_TEXT : item->mask;
    const std::u16string text = (mask & LVIF_TEXT) != 0 && item->pszText != LPSTR_TEXTCALLBACKW
                                    ? CallerText(item->pszText, kMaxText)
                                    : u"";
    const int index = item->iItem, sub = item->iSubItem;
    const bool ok = WithView(w, [&](CView& v) {
        if (!InRange(v, index) || sub < 0)
            return false;
        // A sub-item needs an existing column, so sub-item 2 needs at least three columns. It has
        // only a text; image, data and state belong to the item.
        if (sub > 0 && (static_cast<size_t>(sub) >= std::max<size_t>(1, v.columns.size()) ||
                        (mask & ~LVIF_TEXT) != 0))
            return false;
        CRow& row = v.rows[static_cast<size_t>(index)];
        if ((mask & LVIF_TEXT) != 0) {
            // Rows grow only when a text is stored: writing sub-item 3 into a row with one text
            // leaves empty texts in slots 1 and 2.
            if (row.texts.size() <= static_cast<size_t>(sub))
                row.texts.resize(static_cast<size_t>(sub) + 1);
            row.texts[static_cast<size_t>(sub)] = text;
        }
        if ((mask & LVIF_IMAGE) != 0)
            row.image = item->iImage;
        if ((mask & LVIF_PARAM) != 0)
            row.param = item->lParam;
        return true;
    });
    if (!ok)
        return FALSE;
    // The state comes last and outside WithView, since it notifies the parent. If the parent
    // refuses it the call returns FALSE, but the text, image and data written above stay.
    if ((mask & LVIF_STATE) != 0 && !SetItemState(w, index, item->state, item->stateMask))
        return FALSE;
    Invalidate(w);
    return TRUE;
}

// LVM_GETITEMW (whole) and LVM_GETITEMTEXTW (the text's length).
LRESULT GetItem(HWND w, int index, LVITEMW* item, bool textOnly)
{
    if (item == nullptr || (!textOnly && (item->mask & ~kItemMask) != 0))
        return textOnly ? 0 : FALSE;
    const UINT mask = textOnly ? LVIF_TEXT : item->mask;
    // LVM_GETITEMTEXTW passes the row in wParam, while LVM_GETITEMW has it in the structure.
    if (!textOnly)
        index = item->iItem;
    std::u16string text;
    const bool ok = WithView(w, [&](CView& v) {
        if (!InRange(v, index) || item->iSubItem < 0 ||
            (item->iSubItem > 0 &&
             static_cast<size_t>(item->iSubItem) >= std::max<size_t>(1, v.columns.size())))
            return false;
        const CRow& row = v.rows[static_cast<size_t>(index)];
        const size_t sub = static_cast<size_t>(item->iSubItem);
        // A row shorter than the column list answers with an empty text, not with a failure.
        text = sub < row.texts.size() ? row.texts[sub] : u"";
        // Only the bits the caller asked for in stateMask are reported.
        if ((mask & LVIF_STATE) != 0)
            item->state = row.state & item->stateMask;
        if ((mask & LVIF_IMAGE) != 0)
            item->iImage = row.image;
        if ((mask & LVIF_PARAM) != 0)
            item->lParam = row.param;
        if ((mask & LVIF_INDENT) != 0)
            item->iIndent = 0;
        return true;
    });
    if (!ok)
        return textOnly ? 0 : FALSE;
    // The text was copied inside WithView and is written to the caller's buffer here, within
    // cchTextMax. CopyTextOut's result is what LVM_GETITEMTEXTW returns.
    int copied = 0;
    if ((mask & LVIF_TEXT) != 0)
        copied = CopyTextOut(text, item->pszText, item->cchTextMax);
    return textOnly ? copied : TRUE;
}

// The parent is notified while the row still exists, so it can read the item and release what its
// lParam refers to. The answer to LVN_DELETEITEM is not used.
bool DeleteItem(HWND w, int index)
{
    NMLISTVIEW note{};
    if (!WithView(w, [&](CView& v) {
            note = NoteFor(v, index);
            return InRange(v, index);
        }))
        return false;
    (void)NotifyParentOf(w, LVN_DELETEITEM, note.hdr);
    const bool ok = WithView(w, [&](CView& v) {
        // Checked again because the handler of LVN_DELETEITEM may itself have removed rows.
        if (!InRange(v, index))
            return false;
        v.rows.erase(v.rows.begin() + index);
        // Keeps top on an existing row: with 10 rows and top at 9, deleting one moves top to 8. An
        // empty list gets 0.
        v.top = std::clamp(v.top, 0, std::max(0, static_cast<int>(v.rows.size()) - 1));
        return true;
    });
    Invalidate(w);
    return ok;
}

// Also run from WM_NCDESTROY, so a parent that frees its data on LVN_DELETEITEM gets its chance
// when the window goes away.
bool DeleteAll(HWND w)
{
    NMLISTVIEW note{};
    note.iItem = -1;
    // A non-zero answer spares the parent one LVN_DELETEITEM per item.
    const bool quiet = NotifyParentOf(w, LVN_DELETEALLITEMS, note.hdr) != 0;
    if (!quiet) {
        // From the last to the first, so that deleting one item does not shift the index of those
        // still to come.
        for (int i = Count(w) - 1; i >= 0; --i)
            (void)DeleteItem(w, i);
    }
    // Needed when the parent answered non-zero and the loop was skipped; it also removes any rows
    // left after the loop.
    WithView(w, [](CView& v) {
        v.rows.clear();
        v.top = 0;
    });
    Invalidate(w);
    return true;
}

// Returns the position the column was given, or -1. An index past the end appends.
LRESULT InsertColumn(HWND w, int index, const LVCOLUMNW* c)
{
    if (c == nullptr || (c->mask & ~kColumnMask) != 0 || index < 0)
        return -1;
    CColumn col;
    if ((c->mask & LVCF_TEXT) != 0)
        col.text = CallerText(c->pszText, kMaxText);
    if ((c->mask & LVCF_WIDTH) != 0)
        col.width = std::max(0, c->cx);
    // Keeps the two alignment bits only. PaintView compares fmt for equality with LVCFMT_RIGHT and
    // LVCFMT_CENTER, so a further flag would make the text fall back to the left.
    if ((c->mask & LVCF_FMT) != 0)
        col.fmt = c->fmt & 3;
    const int at = WithView(w, [&](CView& v) -> int {
        if (v.columns.size() >= kMaxColumns)
            return -1;
        const int i = std::min(index, static_cast<int>(v.columns.size()));
        v.columns.insert(v.columns.begin() + i, std::move(col));
        // Sub-item texts follow their columns.
        if (i > 0)
            for (CRow& r : v.rows)
                if (r.texts.size() > static_cast<size_t>(i))
                    r.texts.insert(r.texts.begin() + i, std::u16string{});
        return i;
    });
    Invalidate(w);
    return at;
}

// LVSCW_AUTOSIZE fits the widest text; LVSCW_AUTOSIZE_USEHEADER the header's too, and the
// last column takes what is left of the window.
bool SetColumnWidth(HWND w, int column, int width)
{
    // What the measuring needs, copied out in one WithView call so that the texts can be measured
    // outside it.
    struct CTexts
    {
        bool ok = false, last = false;
        std::u16string header;
        std::vector<std::u16string> texts;
        int others = 0, extra = 0;
    };
    const CTexts t = WithView(w, [&](CView& v) {
        CTexts r;
        if (column < 0 || static_cast<size_t>(column) >= v.columns.size())
            return r;
        r.ok = true;
        r.last = static_cast<size_t>(column) + 1 == v.columns.size();
        r.header = v.columns[static_cast<size_t>(column)].text;
        for (const CRow& row : v.rows)
            if (static_cast<size_t>(column) < row.texts.size())
                r.texts.push_back(row.texts[static_cast<size_t>(column)]);
        for (size_t i = 0; i < v.columns.size(); ++i)
            if (i != static_cast<size_t>(column))
                r.others += v.columns[i].width;
        // The first column also holds checkbox and image, so its width must cover them besides the
        // text.
        if (column == 0)
            r.extra = CheckWidth(v) + ImageWidth(v);
        return r;
    });
    if (!t.ok)
        return false;
    // Twice the inset of 6 that PaintView leaves on each side of a text; without it a fitted text
    // would end in an ellipsis.
    const int margin = ScaledPixels(12);
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        const bool header = width == LVSCW_AUTOSIZE_USEHEADER;
        int widest = 0;
        for (const std::u16string& s : t.texts)
            widest = std::max(widest, ControlTextWidth(w, s));
        width = widest + margin + t.extra;
        if (header) {
            width = std::max(width, ControlTextWidth(w, t.header) + margin);
            RECT client{};
            (void)GetClientRect(w, &client);
            // With a client width of 500 and 320 taken by the other columns, the last one gets at
            // least 180, or more if its texts need it.
            if (t.last)
                width = std::max(width, static_cast<int>(client.right) - t.others);
        }
    }
    // Any other negative width ends up as 0.
    WithView(w, [&](CView& v) { v.columns[static_cast<size_t>(column)].width = std::max(0, width); });
    Invalidate(w);
    return true;
}

// Finds the item and the part of it under a client point, or -1 with LVHT_NOWHERE. The header
// counts as nowhere.
std::pair<int, UINT> HitTest(HWND w, POINT p)
{
    RECT client{};
    (void)GetClientRect(w, &client);
    return WithView(w, [&](CView& v) -> std::pair<int, UINT> {
        const int header = HeaderHeight(w);
        if (p.x < 0 || p.y < header || p.x >= client.right || p.y >= client.bottom)
            return {-1, LVHT_NOWHERE};
        // With a header of 20, rows of 18 and top at 3, y = 60 gives 3 + 40 / 18 = 5. The check
        // above has ruled out a y within the header, so the division never sees a negative number.
        const int index = v.top + (p.y - header) / RowHeight(w, v);
        if (!InRange(v, index))
            return {-1, LVHT_NOWHERE};
        const CRowRects r = RectsOf(w, v, index);
        if (p.x >= r.bounds.right)
            return {-1, LVHT_NOWHERE};
        // The parts are tested from left to right, so each test needs only the right edge.
        if (p.x < r.check.right)
            return {index, LVHT_ONITEMSTATEICON};
        if (p.x < r.icon.right)
            return {index, LVHT_ONITEMICON};
        // With full-row selection a point on any column counts as the label, so a click on a
        // sub-item chooses the item; without it, only the first column does.
        if (p.x < r.label.right || (v.ex & LVS_EX_FULLROWSELECT) != 0)
            return {index, LVHT_ONITEMLABEL};
        return {-1, LVHT_NOWHERE};
    });
}

// Searches after start, which is not itself a candidate; -1 searches from the first item.
LRESULT NextItem(HWND w, int start, UINT flags)
{
    return WithView(w, [&](CView& v) -> LRESULT {
        const int n = static_cast<int>(v.rows.size());
        if (start < -1 || start >= n)
            return -1;
        // LVNI_ABOVE gives the row just before start and does not look at the state flags.
        if ((flags & LVNI_ABOVE) != 0)
            return start > 0 ? start - 1 : -1;
        // LVNI_FOCUSED and LVNI_SELECTED have the same values as the LVIS_ bits, so they compare
        // directly with the state. If both are given an item needs both; if neither is, want is 0
        // and the next item matches.
        const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED);
        for (int i = start + 1; i < n; ++i)
            if ((v.rows[static_cast<size_t>(i)].state & want) == want)
                return i;
        return -1;
    });
}

// Paints from a copy of the visible part: background, header, rows, then grid lines over them.
void PaintView(HWND w, HDC dc)
{
    RECT client{};
    (void)GetClientRect(w, &client);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    (void)FillRect(dc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    CControlFont font(w, dc);
    (void)SetBkMode(dc, TRANSPARENT);
    const DWORD style = ControlStyle(w);
    const bool focused = GetFocus() == w;
    const CView v = WithView(w, [&](CView& s) {
        // Only the rows on the page are copied.
        CView copy;
        copy.columns = s.columns;
        copy.ex = s.ex;
        std::copy_n(s.images, 3, copy.images);
        // One more than the whole rows, for the row cut off at the bottom edge.
        const int rows = RowsPerPage(w, s) + 1;
        // The copied rows are numbered from 0, so with top at 0 RectsOf puts the first of them
        // directly under the header.
        copy.top = 0;
        for (int i = s.top; i < s.top + rows && InRange(s, i); ++i)
            copy.rows.push_back(s.rows[static_cast<size_t>(i)]);
        return copy;
    });
    const int firstIndex = WithView(w, [](CView& s) { return s.top; });
    const std::vector<CColumn> columns = ColumnsShown(w, v);
    const int header = HeaderHeight(w);
    const int h = RowHeight(w, v);
    auto place = [](int fmt) {
        return fmt == LVCFMT_RIGHT ? DT_RIGHT : fmt == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
    };
    const UINT line = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;
    if (header > 0) {
        int x = 0;
        for (const CColumn& c : columns) {
            RECT box{x, 0, x + c.width, header};
            (void)FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
            (void)DrawEdge(dc, &box, EDGE_RAISED, BF_RECT);
            RECT text{box.left + ScaledPixels(6), 0, box.right - ScaledPixels(6), header};
            (void)SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            (void)DrawTextW(dc, c.text.c_str(), static_cast<int>(c.text.size()), &text,
                            line | place(c.fmt));
            x += c.width;
        }
        RECT rest{x, 0, client.right, header};
        (void)FillRect(dc, &rest, GetSysColorBrush(COLOR_BTNFACE));
        (void)DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT);
    }
    const bool fullRow = (v.ex & LVS_EX_FULLROWSELECT) != 0;
    for (size_t i = 0; i < v.rows.size(); ++i) {
        const CRow& row = v.rows[i];
        const CRowRects r = RectsOf(w, v, static_cast<int>(i));
        // A plain selection shows only while the view has the focus or has LVS_SHOWSELALWAYS. A
        // drop highlight shows in either case.
        const bool selected = (row.state & (LVIS_SELECTED | LVIS_DROPHILITED)) != 0 &&
                              (focused || (style & LVS_SHOWSELALWAYS) != 0 ||
                               (row.state & LVIS_DROPHILITED) != 0);
        // A selection kept visible without the focus is grey, which tells it apart from the active
        // one.
        const int back = focused || (row.state & LVIS_DROPHILITED) != 0 ? COLOR_HIGHLIGHT
                                                                         : COLOR_BTNFACE;
        RECT lit = fullRow ? RECT{r.label.left, r.bounds.top, r.bounds.right, r.bounds.bottom}
                           : r.label;
        if (!fullRow && !row.texts.empty()) {
            // Without full-row selection the highlight hugs the text: a label from 20 to 200 with
            // a text 50 wide is lit up to 20 + 50 + 12 = 82. It never passes the column's edge.
            lit.right = std::min<LONG>(
                r.label.right,
                r.label.left + ControlTextWidth(w, row.texts[0]) + ScaledPixels(12));
        }
        if (selected)
            (void)FillRect(dc, &lit, GetSysColorBrush(back));
        if ((v.ex & LVS_EX_CHECKBOXES) != 0) {
            const int side = ScaledPixels(13);
            RECT box{r.check.left + (r.check.right - r.check.left - side) / 2,
                     r.check.top + (r.check.bottom - r.check.top - side) / 2, 0, 0};
            box.right = box.left + side;
            box.bottom = box.top + side;
            const bool on = (row.state & LVIS_STATEIMAGEMASK) == kChecked;
            (void)DrawFrameControl(dc, &box, DFC_BUTTON,
                                   DFCS_BUTTONCHECK | (on ? DFCS_CHECKED : 0u));
        }
        if (v.images[LVSIL_SMALL] != nullptr) {
            int cx = 0, cy = 0;
            (void)ImageList_GetIconSize(v.images[LVSIL_SMALL], &cx, &cy);
            (void)ImageList_Draw(v.images[LVSIL_SMALL], row.image, dc, r.icon.left,
                                 r.icon.top + (h - cy) / 2, ILD_TRANSPARENT);
        }
        int x = 0;
        for (size_t c = 0; c < columns.size(); ++c) {
            // The first text starts after checkbox and image, the others at their column's left
            // edge.
            const int left = c == 0 ? r.label.left : x;
            RECT text{left + ScaledPixels(6), r.bounds.top, x + columns[c].width - ScaledPixels(6),
                      r.bounds.bottom};
            // The light text colour goes only where the dark highlight was filled; on the grey one
            // the normal colour stays readable.
            const bool onLit = selected && (c == 0 || fullRow) && back == COLOR_HIGHLIGHT;
            (void)SetTextColor(dc, GetSysColor(!enabled  ? COLOR_GRAYTEXT
                                               : onLit   ? COLOR_HIGHLIGHTTEXT
                                                         : COLOR_WINDOWTEXT));
            // The conditional yields a temporary string, and binding it to a const reference keeps
            // it alive until the end of the loop body.
            const std::u16string& s = c < row.texts.size() ? row.texts[c] : std::u16string();
            (void)DrawTextW(dc, s.c_str(), static_cast<int>(s.size()), &text,
                            line | place(columns[c].fmt));
            x += columns[c].width;
        }
        if (focused && (row.state & LVIS_FOCUSED) != 0)
            (void)DrawFocusRect(dc, &lit);
    }
    if ((v.ex & LVS_EX_GRIDLINES) != 0 && IsReport(w)) {
        const HBRUSH grid = GetSysColorBrush(COLOR_BTNFACE);
        int x = 0;
        for (const CColumn& c : columns) {
            x += c.width;
            // The line takes the last pixel of its column, so it needs no width of its own.
            RECT bar{x - 1, header, x, client.bottom};
            (void)FillRect(dc, &bar, grid);
        }
        // The first line is the bottom pixel of the first row. The lines go on below the last item
        // to the end of the window.
        for (int y = header + h - 1; y < client.bottom; y += h) {
            RECT bar{0, y, x, y + 1};
            (void)FillRect(dc, &bar, grid);
        }
    }
    (void)firstIndex;
}

// Tells the parent first, then moves the focus and selection or toggles the checkbox.
void Key(HWND w, WPARAM key)
{
    NMLVKEYDOWN note{};
    note.wVKey = static_cast<WORD>(key);
    (void)NotifyParentOf(w, LVN_KEYDOWN, note.hdr);
    // Counted after LVN_KEYDOWN, as the parent may have added or removed items while handling it.
    const int n = Count(w);
    if (n == 0)
        return;
    const int rows = WithView(w, [&](CView& v) { return RowsPerPage(w, v); });
    const std::vector<int> focus = WithState(w, LVIS_FOCUSED, -1);
    // -1 when no item has the focus; the clamp below then turns Up, Down and the paging keys into
    // a move to a valid item.
    const int at = focus.empty() ? -1 : focus.front();
    int to = at;
    switch (key) {
    case VK_UP:
        to = at - 1;
        break;
    case VK_DOWN:
        to = at + 1;
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = n - 1;
        break;
    case VK_PRIOR:
        to = at - (rows - 1);
        break;
    case VK_NEXT:
        // One row of the old page stays in view: from item 4 with 10 rows to a page the target is
        // 13, and VK_PRIOR leads from 13 back to 4.
        to = std::max(0, at) + rows - 1;
        break;
    case VK_SPACE:
        if (at >= 0 && (WithView(w, [](CView& v) { return v.ex; }) & LVS_EX_CHECKBOXES) != 0) {
            const UINT state = static_cast<UINT>(WithView(w, [&](CView& v) {
                return InRange(v, at) ? v.rows[static_cast<size_t>(at)].state : 0u;
            }));
            (void)ChangeState(w, at,
                              (state & LVIS_STATEIMAGEMASK) == kChecked ? kUnchecked : kChecked,
                              LVIS_STATEIMAGEMASK);
        }
        return;
    case VK_RETURN: {
        NMHDR head{};
        (void)NotifyParentOf(w, NM_RETURN, head);
        return;
    }
    default:
        return;
    }
    // At either end the target equals the current item, so Up on the first item changes nothing
    // and sends no state notifications.
    to = std::clamp(to, 0, n - 1);
    if (to != at || focus.empty())
        ChooseOnly(w, to);
}

// Index -1 tells the parent that the click met no item. The point is passed on in client
// coordinates, as it came with the mouse message.
void NotifyClick(HWND w, UINT code, int index, LPARAM at)
{
    NMITEMACTIVATE note{};
    note.iItem = index;
    note.ptAction = POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    (void)NotifyParentOf(w, code, note.hdr);
}

// Both buttons act when they go down; the click itself is reported when they come up, from
// WM_LBUTTONUP or WM_RBUTTONUP.
void ButtonDown(HWND w, LPARAM at, bool right)
{
    // The focus moves before the hit test. WM_SETFOCUS notifies the parent, which may change the
    // rows, and the test must see them as they are afterwards.
    if (GetFocus() != w)
        (void)SetFocus(w);
    const auto [index, where] = HitTest(w, POINT{GET_X_LPARAM(at), GET_Y_LPARAM(at)});
    // Remembered until the button comes up, so that the click names the item it began on. The
    // init-capture gives the lambda its own copy of the structured binding.
    WithView(w, [&, i = index](CView& v) { v.pressed = i; });
    const DWORD ex = WithView(w, [](CView& v) { return v.ex; });
    // A left click on the box toggles it and returns, so selection and focus stay as they were.
    if (!right && index >= 0 && where == LVHT_ONITEMSTATEICON && (ex & LVS_EX_CHECKBOXES) != 0) {
        const UINT state = static_cast<UINT>(WithView(w, [&, i = index](CView& v) {
            return InRange(v, i) ? v.rows[static_cast<size_t>(i)].state : 0u;
        }));
        (void)ChangeState(w, index,
                          (state & LVIS_STATEIMAGEMASK) == kChecked ? kUnchecked : kChecked,
                          LVIS_STATEIMAGEMASK);
        return;
    }
    // A right click on a selected item keeps the selection.
    if (right && index >= 0 && !WithState(w, LVIS_SELECTED, -1).empty() &&
        (WithView(w, [&, i = index](CView& v) {
             return InRange(v, i) ? v.rows[static_cast<size_t>(i)].state : 0u;
         }) & LVIS_SELECTED) != 0)
        return;
    // Also reached with -1, which clears the selection.
    ChooseOnly(w, index);
}

// Answers the messages this control handles; an empty result leaves the message to the registered
// control's default handling.
std::optional<LRESULT> ViewProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_INSERTCOLUMNW:
        return InsertColumn(w, static_cast<int>(wParam), reinterpret_cast<const LVCOLUMNW*>(lParam));
    case LVM_DELETECOLUMN: {
        const int c = static_cast<int>(wParam);
        const bool ok = WithView(w, [&](CView& v) {
            if (c < 0 || static_cast<size_t>(c) >= v.columns.size())
                return false;
            v.columns.erase(v.columns.begin() + c);
            // The mirror of InsertColumn: later texts move one slot down. The item's own text in
            // slot 0 stays even if column 0 is removed.
            for (CRow& r : v.rows)
                if (static_cast<size_t>(c) < r.texts.size() && c > 0)
                    r.texts.erase(r.texts.begin() + c);
            return true;
        });
        Invalidate(w);
        return ok ? TRUE : FALSE;
    }
    case LVM_SETCOLUMNWIDTH:
        // The width is the signed low word, so 0xFFFF arrives as -1, which is LVSCW_AUTOSIZE.
        return SetColumnWidth(w, static_cast<int>(wParam), static_cast<int>(static_cast<short>(
                                                               LOWORD(static_cast<DWORD>(lParam)))))
                   ? TRUE
                   : FALSE;
    case LVM_GETCOLUMNWIDTH:
        return WithView(w, [&](CView& v) -> LRESULT {
            // wParam is unsigned, so a negative index becomes a huge one and is answered with 0.
            return wParam < v.columns.size() ? v.columns[wParam].width : 0;
        });
    case LVM_INSERTITEMW:
        return InsertItem(w, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return SetItem(w, reinterpret_cast<const LVITEMW*>(lParam), false);
    case LVM_SETITEMTEXTW: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (item == nullptr)
            return FALSE;
        // The row number comes in wParam. It is set in a copy, as the caller's structure is const
        // here.
        LVITEMW copy = *item;
        copy.iItem = static_cast<int>(wParam);
        return SetItem(w, &copy, true);
    }
    case LVM_GETITEMW:
        return GetItem(w, 0, reinterpret_cast<LVITEMW*>(lParam), false);
    case LVM_GETITEMTEXTW:
        return GetItem(w, static_cast<int>(wParam), reinterpret_cast<LVITEMW*>(lParam), true);
    case LVM_DELETEITEM:
        return DeleteItem(w, static_cast<int>(wParam)) ? TRUE : FALSE;
    case LVM_DELETEALLITEMS:
        return DeleteAll(w) ? TRUE : FALSE;
    case LVM_GETITEMCOUNT:
        return Count(w);
    case LVM_SETITEMSTATE: {
        const auto* item = reinterpret_cast<const LVITEMW*>(lParam);
        if (item == nullptr)
            return FALSE;
        return SetItemState(w, static_cast<int>(wParam), item->state, item->stateMask) ? TRUE
                                                                                       : FALSE;
    }
    case LVM_GETITEMSTATE:
        return WithView(w, [&](CView& v) -> LRESULT {
            const int i = static_cast<int>(wParam);
            return InRange(v, i) ? v.rows[static_cast<size_t>(i)].state & static_cast<UINT>(lParam)
                                 : 0;
        });
    case LVM_GETNEXTITEM:
        return NextItem(w, static_cast<int>(wParam), LOWORD(static_cast<DWORD>(lParam)));
    case LVM_GETSELECTEDCOUNT:
        return static_cast<LRESULT>(WithState(w, LVIS_SELECTED, -1).size());
    case LVM_HITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return -1;
        const auto [index, where] = HitTest(w, info->pt);
        info->flags = where;
        info->iItem = index;
        info->iSubItem = 0;
        return index;
    }
    case LVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr)
            return FALSE;
        // The caller passes the wanted part in the rectangle's left field, so it must be read
        // before the result overwrites it. On failure the rectangle is left alone.
        const int code = r->left;
        const std::optional<CRowRects> rects =
            WithView(w, [&](CView& v) -> std::optional<CRowRects> {
                if (!InRange(v, static_cast<int>(wParam)))
                    return std::nullopt;
                return RectsOf(w, v, static_cast<int>(wParam));
            });
        if (!rects || code < LVIR_BOUNDS || code > LVIR_SELECTBOUNDS)
            return FALSE;
        *r = code == LVIR_ICON    ? rects->icon
             : code == LVIR_LABEL ? rects->label
                                  : rects->bounds;
        return TRUE;
    }
    case LVM_ENSUREVISIBLE:
        if (!WithView(w, [&](CView& v) { return InRange(v, static_cast<int>(wParam)); }))
            return FALSE;
        EnsureVisible(w, static_cast<int>(wParam));
        return TRUE;
    case LVM_GETTOPINDEX:
        return WithView(w, [](CView& v) { return v.top; });
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        // A mask of 0 replaces the whole style. Otherwise only masked bits change: 0x21 with mask
        // and value 0x04 becomes 0x25.
        const DWORD mask = wParam == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(wParam);
        const DWORD old = WithView(w, [&](CView& v) {
            const DWORD was = v.ex;
            v.ex = (v.ex & ~mask) | (static_cast<DWORD>(lParam) & mask);
            // Checkboxes give every item its unchecked image.
            if ((v.ex & LVS_EX_CHECKBOXES) != 0 && (was & LVS_EX_CHECKBOXES) == 0)
                for (CRow& r : v.rows)
                    if ((r.state & LVIS_STATEIMAGEMASK) == 0)
                        r.state |= kUnchecked;
            return was;
        });
        Invalidate(w);
        return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return static_cast<LRESULT>(WithView(w, [](CView& v) { return v.ex; }));
    case LVM_SETIMAGELIST: {
        // Keeps the index within the three entries of images.
        if (wParam > LVSIL_STATE)
            return 0;
        // The view keeps only the handle. The previous list goes back to the caller and is not
        // destroyed here.
        const HIMAGELIST old = WithView(w, [&](CView& v) {
            return std::exchange(v.images[wParam], reinterpret_cast<HIMAGELIST>(lParam));
        });
        Invalidate(w);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_SETREDRAW:
        // Changes made while drawing was off left no invalid area, so switching it on repaints
        // everything.
        WithView(w, [&](CView& v) { v.redraw = wParam != 0; });
        if (wParam != 0)
            (void)InvalidateRect(w, nullptr, TRUE);
        return 0;
    case WM_PAINT:
        return PaintControl(w, PaintView);
    case WM_ERASEBKGND:
        // PaintView fills the whole client area itself; erasing beforehand would only flicker.
        return 1;
    case WM_GETDLGCODE:
        // In a dialog the arrow keys would otherwise move between the controls and never reach
        // Key.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT: {
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        Invalidate(w);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        NMHDR head{};
        (void)NotifyParentOf(w, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, head);
        // The highlight's colour and the focus rectangle depend on the focus, so both messages
        // need a repaint.
        Invalidate(w);
        return 0;
    }
    case WM_KEYDOWN:
        Key(w, wParam);
        return 0;
    case WM_VSCROLL: {
        const int code = LOWORD(static_cast<DWORD>(wParam));
        const int rows = WithView(w, [&](CView& v) { return RowsPerPage(w, v); });
        WithView(w, [&](CView& v) {
            // Line codes move by 1 and page codes by a page; other codes add 0.
            int top = v.top + (code == SB_LINEDOWN ? 1 : code == SB_LINEUP ? -1 : 0) +
                      (code == SB_PAGEDOWN ? rows : code == SB_PAGEUP ? -rows : 0);
            // Stops when the last page is full: with 25 rows and 10 to a page, top goes no further
            // than 15.
            v.top = std::clamp(top, 0, std::max(0, static_cast<int>(v.rows.size()) - rows));
        });
        Invalidate(w);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        ButtonDown(w, lParam, message == WM_RBUTTONDOWN);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        // Reads the pressed item and resets it to -1, so a later button-up without its own
        // button-down reports no item.
        const int index = WithView(w, [](CView& v) { return std::exchange(v.pressed, -1); });
        NotifyClick(w, message == WM_LBUTTONUP ? NM_CLICK : NM_RCLICK, index, lParam);
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        const auto [index, where] = HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        (void)where;
        NotifyClick(w, NM_DBLCLK, index, lParam);
        return 0;
    }
    case WM_NCDESTROY: {
        (void)DeleteAll(w);
        break;
    }
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterListViewClass()
{
    return RegisterControl<CView, ViewProc>(kListView, IDC_ARROW);
}

} // namespace QvPlatform

namespace QvEmu {

// Gives a snapshot of columns, rows and selection as plain data. A window of another class yields
// the empty default, because no CView may be looked up for it.
CReportView ReadListView(HWND view)
{
    CReportView out;
    if (!IsWindow(view) || !IsClass(view, kListView))
        return out;
    WithView(view, [&](CView& v) {
        for (const CColumn& c : v.columns)
            out.columns.push_back({c.text, c.width});
        for (const CRow& r : v.rows) {
            CReportView::CRowView row{r.texts, r.state, r.param};
            // Pads short rows so that each has a text for every column. Longer rows are not cut.
            row.texts.resize(std::max(row.texts.size(), v.columns.size()));
            out.rows.push_back(std::move(row));
        }
        out.top = v.top;
        out.extendedStyle = v.ex;
    });
    // Works on the copied rows, which are in list order, so the selected indexes come out
    // ascending.
    for (size_t i = 0; i < out.rows.size(); ++i) {
        if ((out.rows[i].state & LVIS_FOCUSED) != 0)
            out.focused = static_cast<int>(i);
        if ((out.rows[i].state & LVIS_SELECTED) != 0)
            out.selected.push_back(static_cast<int>(i));
    }
    return out;
}

// Clicks an item by way of screen coordinates, as a user would, so focus, hit test and
// notifications take their normal path.
bool ClickListViewItem(HWND view, int index, EClick click)
{
    if (!IsWindow(view) || !IsClass(view, kListView) || index < 0 || index >= Count(view))
        return false;
    // Must come before RectsOf, whose result depends on top.
    EnsureVisible(view, index);
    const CRowRects r = WithView(view, [&](CView& v) { return RectsOf(view, v, index); });
    const RECT& box = click == kOnCheckbox ? r.check : r.label;
    // An empty part cannot be hit: there is no box without checkboxes, and no label in a first
    // column too narrow for one.
    if (box.right <= box.left)
        return false;
    POINT p{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    (void)ClientToScreen(view, &p);
    // Any kind other than double and right is a single left click, including the one on the
    // checkbox.
    const bool ok = click == kDoubleClick ? DoubleClickAt(p)
                    : click == kRightClick ? RightClickAt(p)
                                           : ClickAt(p);
    (void)PumpMessages();
    return ok;
}

} // namespace QvEmu
