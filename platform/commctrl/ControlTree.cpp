// "SysTreeView32": items with their texts, data, states and children; expanding and collapsing,
// the caret (the selection), scrolling, the keyboard and the mouse, and the notifications a user's
// changes and the parent's own send. Handles are never reused: a deleted item's handle, or one
// of another tree, fails every message without touching anything.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinString.h"
#include "platform/emu/EmuWindows.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowStates.h"

using namespace QvPlatform;

namespace {

// Keeps one CTree per window, a map from ids to nodes, and runs a tree control's messages on it.
// TreeProc routes a message to its handler; handlers touch the state inside short WithTree
// callbacks and notify the parent between those callbacks. The parent can change the tree while it
// answers, so code after a notification looks its ids up again. Shown flattens the expanded part
// into a list of rows, and scrolling, hit tests, keys and painting count in indices of that list.
// Changes that can shorten the list run FixTop before Invalidate. The functions at the end read
// the tree as text or handles and click its items.
constexpr char16_t kTreeView[] = u"SysTreeView32";
constexpr size_t kMaxText = 4096;
// A limit per tree: Insert answers 0 once a tree already holds this many items.
constexpr size_t kMaxItems = 200000;
// Insert, GetItem and SetItem refuse the whole request when its mask has a bit outside this set,
// rather than ignoring the bit.
constexpr UINT kKnownMask =
    TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE | TVIF_HANDLE | TVIF_SELECTEDIMAGE |
    TVIF_CHILDREN;
// The state bits an item keeps; the selection is the caret's.
constexpr UINT kKeptState = TVIS_CUT | TVIS_DROPHILITED | TVIS_BOLD | TVIS_EXPANDED |
                            TVIS_EXPANDEDONCE | 0xF000u;

using Id = uintptr_t;

// Nodes refer to each other by id, not by pointer. An id in a parent's kids must have a node in
// the map whose parent field names that parent; the nodes.at calls throw if the two ever disagree.
struct CNode
{
    std::u16string text;
    LPARAM param = 0;
    // Holds only kKeptState bits. TVIS_SELECTED is not stored here; Describe and GetItem add it
    // when the item is the caret.
    UINT state = 0;
    int children = 0; // cChildren: 1 shows a button before any child exists
    int image = 0;
    int selectedImage = 0;
    // 0 for a root item, whose id then stands in CTree::roots instead of a node's kids.
    Id parent = 0;
    // The order here is the display order, and the sibling queries walk it.
    std::vector<Id> kids;
};

struct CTree
{
    std::unordered_map<Id, CNode> nodes;
    std::vector<Id> roots;
    // 0 when nothing is selected.
    Id caret = 0;
    Id top = 0; // the first item shown, 0 for the first of all
    HIMAGELIST images = nullptr;
    // Cleared by WM_SETREDRAW with a zero wParam; Invalidate then does nothing until drawing is
    // turned on again.
    bool redraw = true;
};

// The way to a window's CTree; it returns whatever the callback returns. Keep notifications out of
// the callback: the parent may send messages back to the same tree, and those change the maps and
// lists the callback is reading.
template <class F>
auto WithTree(HWND w, F&& f)
{
    return WindowStates<CTree>().With(w, std::forward<F>(f));
}

// Item handles are unique across the process's trees.
Id NewId()
{
    // Starts at 1 so that 0 can mean "no item" for parents, the caret and the top row. The counter
    // is atomic, so trees on different threads still get distinct ids.
    static std::atomic<Id> next{1};
    return next.fetch_add(1);
}

// A plain cast; id 0 becomes the null handle, which is how "none" reaches the caller.
HTREEITEM HandleOf(Id id)
{
    return reinterpret_cast<HTREEITEM>(id);
}

// The handle is treated as a number to look up and is never dereferenced, so a stale or made-up
// one simply misses in Find.
Id IdOf(HTREEITEM h)
{
    return reinterpret_cast<Id>(h);
}

const CNode* Find(const CTree& t, Id id)
{
    const auto it = t.nodes.find(id);
    return it == t.nodes.end() ? nullptr : &it->second;
}

CNode* Find(CTree& t, Id id)
{
    const auto it = t.nodes.find(id);
    return it == t.nodes.end() ? nullptr : &it->second;
}

// The item's parent must still be in the map, or at() throws. The reference points into the
// parent's node, so it must not outlive that node.
std::vector<Id>& SiblingsOf(CTree& t, const CNode& n)
{
    return n.parent == 0 ? t.roots : t.nodes.at(n.parent).kids;
}

// A non-zero children value counts even with no kids, so a parent can announce children, get a
// button drawn and insert them when TVN_ITEMEXPANDING arrives.
bool HasChildren(const CNode& n)
{
    return !n.kids.empty() || n.children != 0;
}

// The expanded bit can be set on an item without kids; such an item shows nothing below it, so it
// does not count as expanded here. Expand compares the raw bit instead.
bool IsExpanded(const CNode& n)
{
    return (n.state & TVIS_EXPANDED) != 0 && !n.kids.empty();
}

// Counts the steps up to a root: a root gives 0, its grandchild gives 2. An unknown id gives 0 as
// well.
int DepthOf(const CTree& t, Id id)
{
    int depth = 0;
    for (const CNode* n = Find(t, id); n != nullptr && n->parent != 0; n = Find(t, n->parent))
        ++depth;
    return depth;
}

// The items a user can see by scrolling, in order: each expanded item's children after it.
std::vector<Id> Shown(const CTree& t)
{
    std::vector<Id> out;
    out.reserve(t.nodes.size());
    // An explicit stack of lists and positions replaces recursion, so deep nesting cannot exhaust
    // the call stack. With A expanded over B and C, and D a second root, the result is A, B, C, D.
    std::vector<std::pair<const std::vector<Id>*, size_t>> stack{{&t.roots, 0}};
    while (!stack.empty()) {
        auto& [list, at] = stack.back();
        if (at >= list->size()) {
            stack.pop_back();
            continue;
        }
        // The position moves on before the kids are pushed, so the walk resumes at the next
        // sibling. The push may reallocate the stack, after which list and at must not be used.
        const Id id = (*list)[at++];
        out.push_back(id);
        const CNode& n = t.nodes.at(id);
        if (IsExpanded(n))
            stack.emplace_back(&n.kids, 0);
    }
    return out;
}

// A linear search that gives -1 when the id is absent; callers test for that before using the
// result as an index, or lift it to 0.
int IndexIn(const std::vector<Id>& list, Id id)
{
    const auto it = std::find(list.begin(), list.end(), id);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

// Strict: an item is not its own ancestor. Pass a real ancestor id, because 0 matches the parent
// field of the roots and would give true for any existing item.
bool IsAncestor(const CTree& t, Id ancestor, Id id)
{
    for (const CNode* n = Find(t, id); n != nullptr; n = Find(t, n->parent))
        if (n->parent == ancestor)
            return true;
    return false;
}

// RowsOf, HitTest and PaintTree divide by this, so it has to stay above zero.
int RowHeight(HWND w)
{
    return ControlLineHeight(w) + ScaledPixels(2);
}

int Indent()
{
    return ScaledPixels(19);
}

int RowsOf(HWND w)
{
    RECT r{};
    (void)GetClientRect(w, &r);
    // Counts whole rows: a client height of 100 with rows of 18 gives 5. The minimum of 1 keeps
    // paging and the scroll limits meaningful in a window lower than one row.
    return std::max(1, static_cast<int>(r.bottom - r.top) / RowHeight(w));
}

// How many indent columns stand before an item's text.
int LevelOf(HWND w, const CTree& t, Id id)
{
    // TVS_LINESATROOT adds a column in front of the roots. PaintTree works out the same sum for
    // itself, and the two must agree or clicks will miss what is drawn.
    const bool rootColumn = (ControlStyle(w) & TVS_LINESATROOT) != 0;
    return DepthOf(t, id) + (rootColumn ? 1 : 0);
}

// A top item that is hidden or gone counts as index 0, because the -1 from IndexIn is raised to 0.
int TopIndex(const CTree& t, const std::vector<Id>& shown)
{
    return t.top == 0 ? 0 : std::max(0, IndexIn(shown, t.top));
}

// Repaints the whole client area, unless redrawing is switched off for this tree.
void Invalidate(HWND w)
{
    const bool redraw = WithTree(w, [](CTree& t) { return t.redraw; });
    if (redraw)
        (void)InvalidateRect(w, nullptr, TRUE);
}

// Keeps the top row an item that is shown, and the last page full.
void FixTop(HWND w)
{
    // Call this after anything that can shorten the list of shown items or change the window's
    // height.
    const int rows = RowsOf(w);
    WithTree(w, [&](CTree& t) {
        const std::vector<Id> shown = Shown(t);
        int top = TopIndex(t, shown);
        if (t.top != 0 && IndexIn(shown, t.top) < 0) {
            // The top item went out of sight: its nearest shown ancestor takes its place.
            Id up = t.top;
            // Climbs until an ancestor is in the list. An item that no longer exists ends the
            // climb with 0, and the view goes back to the first row.
            while (up != 0 && IndexIn(shown, up) < 0) {
                const CNode* n = Find(t, up);
                up = n == nullptr ? 0 : n->parent;
            }
            top = up == 0 ? 0 : IndexIn(shown, up);
        }
        // With 12 shown items and 5 rows the top index is at most 7, so no blank rows appear below
        // the last item. When everything fits the limit is 0.
        top = std::clamp(top, 0, std::max(0, static_cast<int>(shown.size()) - rows));
        // Storing the id, not the index, keeps the same item at the top when rows are inserted or
        // removed above it.
        t.top = shown.empty() ? 0 : shown[static_cast<size_t>(top)];
    });
}

// Fills the item part of a notification. For id 0 or a deleted item the result has a null hItem,
// which Expand and Delete read as "gone".
TVITEMW Describe(const CTree& t, Id id)
{
    TVITEMW item{};
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.stateMask = 0xFFFFu;
    const CNode* n = Find(t, id);
    if (n == nullptr)
        return item;
    item.hItem = HandleOf(id);
    item.state = n->state | (t.caret == id ? TVIS_SELECTED : 0u);
    item.lParam = n->param;
    item.cChildren = HasChildren(*n) ? 1 : 0;
    return item;
}

LRESULT NotifyTree(HWND w, UINT code, NMTREEVIEWW& note)
{
    // hdr is the first member of NMTREEVIEWW, so its address is also the address of the whole
    // structure the parent reads.
    return NotifyParentOf(w, code, note.hdr);
}

// Scrolls by the least amount that brings the item onto the page, and does nothing for an item
// under a collapsed ancestor, so run OpenAncestors first. It does not repaint; callers do that.
void ScrollInto(HWND w, Id id)
{
    const int rows = RowsOf(w);
    WithTree(w, [&](CTree& t) {
        const std::vector<Id> shown = Shown(t);
        const int at = IndexIn(shown, id);
        if (at < 0)
            return;
        int top = TopIndex(t, shown);
        // With top 3 and 5 rows, item 9 sets top to 9 - 5 + 1 = 5 and becomes the last row, while
        // item 1 becomes the first row.
        if (at < top)
            top = at;
        else if (at >= top + rows)
            top = at - rows + 1;
        t.top = shown[static_cast<size_t>(std::max(0, top))];
    });
}

// Expand and SelectCaret call each other: a collapse can move the caret, and a caret move can open
// ancestors. The recursion ends because an opening never moves the caret.
bool SelectCaret(HWND w, Id id, UINT action);

// Expands, collapses or toggles an item. A user's change notifies always; the parent's
// TVM_EXPAND only until the item has once been expanded.
bool Expand(HWND w, Id id, UINT code, bool user)
{
    // What the item looked like before the parent was asked. It is copied out of the callback,
    // since a node pointer might not survive the notification.
    struct CBefore
    {
        bool alive = false, has = false, expanded = false, once = false;
        TVITEMW item{};
    };
    const CBefore b = WithTree(w, [&](CTree& t) {
        CBefore r;
        const CNode* n = Find(t, id);
        if (n == nullptr)
            return r;
        r.alive = true;
        r.has = HasChildren(*n);
        r.expanded = (n->state & TVIS_EXPANDED) != 0;
        r.once = (n->state & TVIS_EXPANDEDONCE) != 0;
        r.item = Describe(t, id);
        return r;
    });
    // An item with neither kids nor announced children cannot be expanded or collapsed, and the
    // parent hears nothing.
    if (!b.alive || !b.has)
        return false;
    const bool open = code == TVE_TOGGLE ? !b.expanded : code == TVE_EXPAND;
    // Already in the wanted state: this succeeds without a notification. A toggle never stops
    // here, because it always asks for the opposite state.
    if (open == b.expanded)
        return true;
    // TVIS_EXPANDEDONCE is among the kept bits, so a parent that clears it with TVM_SETITEM is
    // notified of its own expansions again.
    const bool notify = user || !b.once;
    NMTREEVIEWW note{};
    note.action = open ? TVE_EXPAND : TVE_COLLAPSE;
    note.itemNew = b.item;
    if (notify && NotifyTree(w, TVN_ITEMEXPANDINGW, note) != 0)
        return false;
    const bool caretHidden = WithTree(w, [&](CTree& t) {
        // The TVN_ITEMEXPANDING handler may have inserted the children or deleted the item, so the
        // node is looked up afresh.
        CNode* n = Find(t, id);
        if (n == nullptr)
            return false;
        if (open)
            n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        else
            n->state &= ~TVIS_EXPANDED;
        // True only when the caret is strictly below the collapsed item; a caret on the item
        // itself stays visible and stays put.
        return !open && t.caret != 0 && IsAncestor(t, id, t.caret);
    });
    // A collapse that hides the caret moves it to the collapsed item.
    if (caretHidden)
        (void)SelectCaret(w, id, TVC_UNKNOWN);
    // A collapse can take away the top row or leave the last page short.
    FixTop(w);
    if (notify) {
        // Described again so that TVN_ITEMEXPANDED carries the new state bits. If the item is gone
        // by now, hItem is null and the notification is left out.
        note.itemNew = WithTree(w, [&](CTree& t) { return Describe(t, id); });
        if (note.itemNew.hItem != nullptr)
            (void)NotifyTree(w, TVN_ITEMEXPANDEDW, note);
    }
    Invalidate(w);
    return true;
}

// Opens every ancestor of the item so it can be seen.
void OpenAncestors(HWND w, Id id)
{
    // The chain is copied out as ids because each Expand below may notify the parent, which may
    // delete items. Expand just returns false for one that has vanished.
    std::vector<Id> chain = WithTree(w, [&](CTree& t) {
        std::vector<Id> up;
        for (const CNode* n = Find(t, id); n != nullptr && n->parent != 0;
             n = Find(t, n->parent))
            up.push_back(n->parent);
        return up;
    });
    // Collected from the nearest parent upwards, then turned round so the outermost ancestor opens
    // first and its notifications come first.
    std::reverse(chain.begin(), chain.end());
    for (Id a : chain)
        (void)Expand(w, a, TVE_EXPAND, false);
}

// Moves the caret: TVN_SELCHANGING (a non-zero answer refuses), then TVN_SELCHANGED.
bool SelectCaret(HWND w, Id id, UINT action)
{
    NMTREEVIEWW note{};
    note.action = action;
    const bool ok = WithTree(w, [&](CTree& t) {
        // Id 0 is allowed and clears the selection; any other id must exist.
        if (id != 0 && Find(t, id) == nullptr)
            return false;
        note.itemOld = Describe(t, t.caret);
        note.itemNew = Describe(t, id);
        return true;
    });
    if (!ok)
        return false;
    // The caret is already there, or there was none and none is asked for: success without
    // notifications, opening or scrolling.
    if (IdOf(note.itemOld.hItem) == id)
        return true;
    if (NotifyTree(w, TVN_SELCHANGINGW, note) != 0)
        return false;
    // Checked a second time, since the TVN_SELCHANGING handler may have deleted the new item. In
    // that case the caret is left as it is.
    const bool alive = WithTree(w, [&](CTree& t) {
        if (id != 0 && Find(t, id) == nullptr)
            return false;
        t.caret = id;
        return true;
    });
    if (!alive)
        return false;
    if (id != 0) {
        // The order matters: ScrollInto ignores an item that is still under a collapsed ancestor.
        OpenAncestors(w, id);
        ScrollInto(w, id);
    }
    // Both items are described again, so TVN_SELCHANGED shows the selected bit moved from the old
    // one to the new one. An item deleted meanwhile comes out with a null handle.
    WithTree(w, [&](CTree& t) {
        note.itemOld = Describe(t, IdOf(note.itemOld.hItem));
        note.itemNew = Describe(t, id);
    });
    (void)NotifyTree(w, TVN_SELCHANGEDW, note);
    Invalidate(w);
    return true;
}

LRESULT Insert(HWND w, const TVINSERTSTRUCTW* in)
{
    if (in == nullptr || (in->item.mask & ~kKnownMask) != 0)
        return 0;
    const TVITEMW& item = in->item;
    // LPSTR_TEXTCALLBACKW is a marker and not a readable pointer, so it must not reach CallerText.
    // The item's text is then stored empty.
    const bool callbackText =
        (item.mask & TVIF_TEXT) != 0 && item.pszText == LPSTR_TEXTCALLBACKW;
    std::u16string text =
        (item.mask & TVIF_TEXT) != 0 && !callbackText ? CallerText(item.pszText, kMaxText) : u"";
    // Taken before the checks below, so a refused insertion uses up an id. That does no harm: ids
    // need to be unique, not consecutive.
    const Id id = NewId();
    const bool made = WithTree(w, [&](CTree& t) {
        if (t.nodes.size() >= kMaxItems)
            return false;
        Id parent = 0;
        // A null parent and TVI_ROOT both mean a root item. Any other handle must belong to this
        // tree.
        if (in->hParent != nullptr && in->hParent != TVI_ROOT) {
            parent = IdOf(in->hParent);
            if (Find(t, parent) == nullptr)
                return false;
        }
        std::vector<Id>& siblings = parent == 0 ? t.roots : t.nodes.at(parent).kids;
        size_t at = siblings.size();
        const HTREEITEM after = in->hInsertAfter;
        if (after == TVI_FIRST) {
            at = 0;
        } else if (after == TVI_SORT) {
            at = 0;
            // Stops at the first greater text, so equal texts keep their order of arrival: "pear"
            // put into apple, pear, zoo lands at index 2. The position is meaningful only while
            // the siblings are already sorted.
            while (at < siblings.size() &&
                   lstrcmpiW(t.nodes.at(siblings[at]).text.c_str(), text.c_str()) <= 0)
                ++at;
        } else if (after != TVI_LAST && after != nullptr) {
            // The item to insert after must be a child of the same parent; otherwise the insertion
            // fails and does not fall back to the end. A null handle is treated like TVI_LAST.
            const int i = IndexIn(siblings, IdOf(after));
            if (i < 0)
                return false;
            at = static_cast<size_t>(i) + 1;
        }
        CNode n;
        n.text = std::move(text);
        n.parent = parent;
        if ((item.mask & TVIF_PARAM) != 0)
            n.param = item.lParam;
        // Bits outside stateMask are dropped, and so is TVIS_SELECTED: inserting an item does not
        // move the caret.
        if ((item.mask & TVIF_STATE) != 0)
            n.state = item.state & item.stateMask & kKeptState;
        if ((item.mask & TVIF_CHILDREN) != 0)
            n.children = item.cChildren;
        if ((item.mask & TVIF_IMAGE) != 0)
            n.image = item.iImage;
        if ((item.mask & TVIF_SELECTEDIMAGE) != 0)
            n.selectedImage = item.iSelectedImage;
        // The id enters the sibling list and the node enters the map in the same callback, so no
        // other handler sees one without the other. The siblings reference stays valid, as an
        // unordered_map does not move its elements when it grows.
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(at), id);
        t.nodes.emplace(id, std::move(n));
        return true;
    });
    if (!made)
        return 0;
    Invalidate(w);
    return reinterpret_cast<LRESULT>(HandleOf(id));
}

// The subtree's items, each item's children before it.
void PostOrder(const CTree& t, Id id, std::vector<Id>& out)
{
    // Also iterative, and it needs an existing id because at() throws. For A with kids B and C,
    // and D below B, the order is D, B, C, A.
    std::vector<std::pair<Id, size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto& [at, next] = stack.back();
        const CNode& n = t.nodes.at(at);
        if (next < n.kids.size()) {
            // The kid is copied and next advanced before the push, because emplace_back can move
            // the pair that both references point into.
            const Id kid = n.kids[next++];
            stack.emplace_back(kid, 0);
            continue;
        }
        out.push_back(at);
        stack.pop_back();
    }
}

// Removes the item and whatever is still below it; clears what pointed at them.
void Erase(CTree& t, Id id)
{
    // Sends no notifications; Delete does that item by item before it calls this. An id that is
    // already gone is ignored.
    CNode* n = Find(t, id);
    if (n == nullptr)
        return;
    std::vector<Id> gone;
    // Usually just the item itself, since Delete removes children first. It also catches children
    // the parent inserted while it was being notified.
    PostOrder(t, id, gone);
    std::vector<Id>& siblings = SiblingsOf(t, *n);
    // Unlinked while the node still exists: the list is found through n, which is destroyed in the
    // loop below.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
    for (Id g : gone) {
        t.nodes.erase(g);
        if (t.caret == g)
            t.caret = 0;
        if (t.top == g)
            t.top = 0;
    }
}

bool Delete(HWND w, HTREEITEM h)
{
    // A null handle and TVI_ROOT both empty the whole tree.
    const bool all = h == nullptr || h == TVI_ROOT;
    struct CPlan
    {
        bool ok = false;
        std::vector<Id> order;
        Id caretAfter = 0; // where the caret goes when it is deleted
        bool caretGoes = false;
        Id topAfter = 0;
    };
    // The whole plan is made before the first notification, while the sibling positions and the
    // caret are still as the caller left them.
    const CPlan plan = WithTree(w, [&](CTree& t) {
        CPlan p;
        if (all) {
            for (Id r : t.roots)
                PostOrder(t, r, p.order);
            p.ok = true;
            return p;
        }
        const Id id = IdOf(h);
        const CNode* n = Find(t, id);
        if (n == nullptr)
            return p;
        p.ok = true;
        PostOrder(t, id, p.order);
        // The caret is lost when it is on the item or anywhere below it. When the whole tree is
        // emptied this stays false and Erase simply clears the caret.
        p.caretGoes = t.caret == id || IsAncestor(t, id, t.caret);
        const std::vector<Id>& sib = SiblingsOf(t, *n);
        const int i = IndexIn(sib, id);
        // The caret goes to the next sibling, else the previous one, else the parent. Of X, Y, Z,
        // deleting Y picks Z and deleting Z picks Y; a sole root leaves 0, no caret.
        if (static_cast<size_t>(i) + 1 < sib.size())
            p.caretAfter = sib[static_cast<size_t>(i) + 1];
        else if (i > 0)
            p.caretAfter = sib[static_cast<size_t>(i) - 1];
        else
            p.caretAfter = n->parent;
        return p;
    });
    if (!plan.ok)
        return false;
    // Children come before their parents. Each item is still in the tree during its
    // TVN_DELETEITEM, so the handler can query it and release what lParam refers to.
    for (Id id : plan.order) {
        NMTREEVIEWW note{};
        note.itemOld = WithTree(w, [&](CTree& t) { return Describe(t, id); });
        if (note.itemOld.hItem == nullptr)
            continue; // the parent deleted it meanwhile
        note.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        (void)NotifyTree(w, TVN_DELETEITEMW, note);
        // Erase looks the id up itself, so it does not matter if the handler has just deleted the
        // item.
        WithTree(w, [&](CTree& t) { Erase(t, id); });
    }
    // Runs after the deletions, when Erase has already cleared the caret, so the old item in the
    // notifications is empty. If the parent refuses, or the target has gone too, nothing is
    // selected.
    if (plan.caretGoes && plan.caretAfter != 0)
        (void)SelectCaret(w, plan.caretAfter, TVC_UNKNOWN);
    FixTop(w);
    Invalidate(w);
    return true;
}

LRESULT NextItem(HWND w, UINT code, HTREEITEM h)
{
    const int rows = RowsOf(w);
    return WithTree(w, [&](CTree& t) -> LRESULT {
        const Id id = IdOf(h);
        // An unknown handle gives null here, and the relations that start from an item then answer
        // 0.
        const CNode* n = h == nullptr ? nullptr : Find(t, id);
        auto answer = [](Id found) { return reinterpret_cast<LRESULT>(HandleOf(found)); };
        switch (code) {
        case TVGN_ROOT:
            return answer(t.roots.empty() ? 0 : t.roots.front());
        case TVGN_CARET:
            return answer(t.caret);
        case TVGN_DROPHILITE:
            // Walks the whole map, which has no order. TVM_SELECTITEM leaves at most one
            // highlighted item, but TVM_SETITEM can set the bit on several, and then any one of
            // them may be returned.
            for (const auto& [key, node] : t.nodes)
                if ((node.state & TVIS_DROPHILITED) != 0)
                    return answer(key);
            return 0;
        case TVGN_FIRSTVISIBLE: {
            const std::vector<Id> shown = Shown(t);
            return answer(shown.empty() ? 0 : shown[static_cast<size_t>(TopIndex(t, shown))]);
        }
        case TVGN_LASTVISIBLE: {
            const std::vector<Id> shown = Shown(t);
            // The last item of the expanded list, not the last row on the page.
            return answer(shown.empty() ? 0 : shown.back());
        }
        case TVGN_CHILD:
            if (h == nullptr || h == TVI_ROOT)
                return answer(t.roots.empty() ? 0 : t.roots.front());
            return n == nullptr || n->kids.empty() ? 0 : answer(n->kids.front());
        case TVGN_PARENT:
            return n == nullptr ? 0 : answer(n->parent);
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (n == nullptr)
                return 0;
            const std::vector<Id>& sib = SiblingsOf(t, *n);
            // Stepping past either end gives -1 or the list's size, and the range test below turns
            // both into 0.
            const int i = IndexIn(sib, id) + (code == TVGN_NEXT ? 1 : -1);
            return i < 0 || static_cast<size_t>(i) >= sib.size()
                       ? 0
                       : answer(sib[static_cast<size_t>(i)]);
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            if (n == nullptr)
                return 0;
            const std::vector<Id> shown = Shown(t);
            const int at = IndexIn(shown, id);
            if (at < 0)
                return 0;
            const int i = at + (code == TVGN_NEXTVISIBLE ? 1 : -1);
            // The next one must be on the page as well.
            const int top = TopIndex(t, shown);
            // With top 0 and 5 whole rows, going down still answers index 5, one past the whole
            // rows, but not index 6. Going up has no such page limit.
            if (i < 0 || static_cast<size_t>(i) >= shown.size() ||
                (code == TVGN_NEXTVISIBLE && i >= top + rows + 1))
                return 0;
            return answer(shown[static_cast<size_t>(i)]);
        }
        }
        return 0;
    });
}

LRESULT GetItem(HWND w, TVITEMW* item)
{
    if (item == nullptr || (item->mask & ~kKnownMask) != 0)
        return FALSE;
    std::u16string text;
    const bool ok = WithTree(w, [&](CTree& t) {
        const CNode* n = Find(t, IdOf(item->hItem));
        if (n == nullptr)
            return false;
        // Bits outside stateMask keep the caller's value. Asking with TVIS_SELECTED | TVIS_BOLD
        // (0x12) about a bold caret item that is also expanded sets 0x12 and leaves the expanded
        // bit alone.
        if ((item->mask & TVIF_STATE) != 0)
            item->state = (item->state & ~item->stateMask) |
                          ((n->state | (t.caret == IdOf(item->hItem) ? TVIS_SELECTED : 0u)) &
                           item->stateMask);
        if ((item->mask & TVIF_PARAM) != 0)
            item->lParam = n->param;
        // Without kids the stored value is returned as the parent set it, not reduced to 0 or 1 as
        // in Describe.
        if ((item->mask & TVIF_CHILDREN) != 0)
            item->cChildren = !n->kids.empty() ? 1 : n->children;
        if ((item->mask & TVIF_IMAGE) != 0)
            item->iImage = n->image;
        if ((item->mask & TVIF_SELECTEDIMAGE) != 0)
            item->iSelectedImage = n->selectedImage;
        // Copied here and written to the caller's buffer after the callback has ended.
        text = n->text;
        return true;
    });
    if (ok && (item->mask & TVIF_TEXT) != 0)
        (void)CopyTextOut(text, item->pszText, item->cchTextMax);
    return ok ? TRUE : FALSE;
}

LRESULT SetItem(HWND w, const TVITEMW* item)
{
    if (item == nullptr || (item->mask & ~kKnownMask) != 0)
        return FALSE;
    const std::u16string text = (item->mask & TVIF_TEXT) != 0 &&
                                        item->pszText != LPSTR_TEXTCALLBACKW
                                    ? CallerText(item->pszText, kMaxText)
                                    : u"";
    const bool ok = WithTree(w, [&](CTree& t) {
        CNode* n = Find(t, IdOf(item->hItem));
        if (n == nullptr)
            return false;
        if ((item->mask & TVIF_TEXT) != 0)
            n->text = text;
        if ((item->mask & TVIF_STATE) != 0) {
            const UINT mask = item->stateMask & kKeptState;
            // Replaces the masked bits only: state 0x10 with mask 0x20 and new value 0x20 becomes
            // 0x30. The selection is outside the mask, and a changed expanded bit takes effect
            // without any notification.
            n->state = (n->state & ~mask) | (item->state & mask);
        }
        if ((item->mask & TVIF_PARAM) != 0)
            n->param = item->lParam;
        if ((item->mask & TVIF_CHILDREN) != 0)
            n->children = item->cChildren;
        if ((item->mask & TVIF_IMAGE) != 0)
            n->image = item->iImage;
        if ((item->mask & TVIF_SELECTEDIMAGE) != 0)
            n->selectedImage = item->iSelectedImage;
        return true;
    });
    if (ok) {
        // The new state may have collapsed the item and hidden the top row.
        FixTop(w);
        Invalidate(w);
    }
    return ok ? TRUE : FALSE;
}

// An item's row and its text's box, in client coordinates; false when it is not on the page.
struct CRowPlace
{
    RECT row{};
    RECT text{};
    RECT button{};
    bool hasButton = false;
};

// Gives a place to any item whose ancestors are all expanded, even one scrolled off the page.
// Unknown items and those under a collapsed ancestor get none.
std::optional<CRowPlace> PlaceOf(HWND w, Id id)
{
    const int h = RowHeight(w);
    const int indent = Indent();
    const DWORD style = ControlStyle(w);
    RECT client{};
    (void)GetClientRect(w, &client);
    return WithTree(w, [&](CTree& t) -> std::optional<CRowPlace> {
        const CNode* n = Find(t, id);
        if (n == nullptr)
            return std::nullopt;
        const std::vector<Id> shown = Shown(t);
        const int at = IndexIn(shown, id);
        if (at < 0)
            return std::nullopt;
        CRowPlace p;
        // Counted from the top row: index 7 with top 3 and rows of 18 starts at y = 72. An item
        // above the top row gets a negative y.
        const int y = (at - TopIndex(t, shown)) * h;
        p.row = RECT{client.left, y, client.right, y + h};
        const int level = LevelOf(w, t, id);
        const int x = level * indent + ScaledPixels(2);
        p.text = RECT{x, y, x + ControlTextWidth(w, n->text) + ScaledPixels(4), y + h};
        // At level 0 there is no column to the left that could hold a button, so roots without
        // TVS_LINESATROOT have none.
        p.hasButton = (style & TVS_HASBUTTONS) != 0 && HasChildren(*n) && level > 0;
        // The button is centred in the column just before the text. At level 2, with an indent of
        // 19 and half of 4, cx is 19 + 9 = 28 and the box runs from 24 up to, not including, 33.
        // PaintTree repeats this geometry, so change both together.
        const int cx = (level - 1) * indent + indent / 2, cy = y + h / 2, half = ScaledPixels(4);
        p.button = RECT{cx - half, cy - half, cx + half + 1, cy + half + 1};
        return p;
    });
}

std::pair<Id, UINT> HitTest(HWND w, POINT p)
{
    RECT client{};
    (void)GetClientRect(w, &client);
    // Also keeps p.y from being negative, which the row division and the cast to size_t below
    // depend on.
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
        return {0, TVHT_NOWHERE};
    const int h = RowHeight(w);
    const Id id = WithTree(w, [&](CTree& t) -> Id {
        const std::vector<Id> shown = Shown(t);
        const size_t at = static_cast<size_t>(TopIndex(t, shown) + p.y / h);
        return at < shown.size() ? shown[at] : 0;
    });
    if (id == 0)
        return {0, TVHT_NOWHERE};
    const std::optional<CRowPlace> place = PlaceOf(w, id);
    if (!place)
        return {0, TVHT_NOWHERE};
    // The button is tried before the indent because it lies inside it. Its target is widened by
    // two scaled pixels on each side and covers the full row height, as y is not compared.
    if (place->hasButton && p.x >= place->button.left - ScaledPixels(2) &&
        p.x < place->button.right + ScaledPixels(2))
        return {id, TVHT_ONITEMBUTTON};
    if (p.x < place->text.left)
        return {id, TVHT_ONITEMINDENT};
    if (p.x < place->text.right)
        return {id, TVHT_ONITEMLABEL};
    return {id, TVHT_ONITEMRIGHT};
}

// Draws horizontal or vertical lines only, and leaves out the end point.
void DottedLine(HDC dc, int x0, int y0, int x1, int y1, HBRUSH color)
{
    auto dot = [&](int x, int y) {
        const RECT r{x, y, x + 1, y + 1};
        (void)FillRect(dc, &r, color);
    };
    if (x0 == x1) {
        // Dots sit where x + y is even in client coordinates, not counted from the line's start,
        // so pieces drawn row by row join without a break in the pattern.
        for (int y = std::min(y0, y1); y < std::max(y0, y1); ++y)
            if (((x0 + y) & 1) == 0)
                dot(x0, y);
    } else {
        for (int x = std::min(x0, x1); x < std::max(x0, x1); ++x)
            if (((x + y0) & 1) == 0)
                dot(x, y0);
    }
}

void PaintTree(HWND w, HDC dc)
{
    RECT client{};
    (void)GetClientRect(w, &client);
    const bool enabled = IsWindowEnabled(w) != FALSE;
    (void)FillRect(dc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    CControlFont font(w, dc);
    const DWORD style = ControlStyle(w);
    const bool focused = GetFocus() == w;
    const int h = RowHeight(w);
    const int indent = Indent();
    const bool rootColumn = (style & TVS_LINESATROOT) != 0;
    const HBRUSH lineColor = GetSysColorBrush(COLOR_GRAYTEXT);
    // A copy of what a row needs, so that the drawing below runs after the state callback has
    // ended.
    struct CRow
    {
        std::u16string text;
        int level;
        bool hasKids, expanded, selected, dropped;
        std::vector<bool> continues; // per column: a sibling follows below at that level
    };
    std::vector<CRow> rows = WithTree(w, [&](CTree& t) {
        std::vector<CRow> out;
        const std::vector<Id> shown = Shown(t);
        const size_t first = static_cast<size_t>(TopIndex(t, shown));
        // One more than the whole rows, for the row cut off at the bottom: height 100 with rows of
        // 18 gives 6.
        const size_t count = static_cast<size_t>(client.bottom / h + 1);
        for (size_t i = first; i < shown.size() && i < first + count; ++i) {
            const CNode& n = t.nodes.at(shown[i]);
            CRow r{n.text,
                   DepthOf(t, shown[i]) + (rootColumn ? 1 : 0),
                   HasChildren(n),
                   IsExpanded(n),
                   t.caret == shown[i],
                   (n.state & TVIS_DROPHILITED) != 0,
                   {}};
            // Column c holds the line of the ancestor (or the item) at that level.
            r.continues.assign(static_cast<size_t>(std::max(0, r.level)), false);
            Id at = shown[i];
            // Goes from the item's own column leftwards, one ancestor per column. At level 3
            // column 2 is the item, 1 its parent and 0 its grandparent. Without the root column
            // the walk ends before it reaches the root.
            for (int c = r.level - 1; c >= 0 && at != 0; --c) {
                const CNode& a = t.nodes.at(at);
                const std::vector<Id>& sib = SiblingsOf(t, a);
                r.continues[static_cast<size_t>(c)] = sib.back() != at;
                at = a.parent;
            }
            out.push_back(std::move(r));
        }
        return out;
    });
    (void)SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < rows.size(); ++i) {
        const CRow& r = rows[i];
        const int y = static_cast<int>(i) * h, cy = y + h / 2;
        if ((style & TVS_HASLINES) != 0 && r.level > 0) {
            // Ancestor columns get a line through the full row only where that ancestor has a
            // later sibling further down.
            for (int c = 0; c < r.level - 1; ++c)
                if (r.continues[static_cast<size_t>(c)])
                    DottedLine(dc, c * indent + indent / 2, y, c * indent + indent / 2, y + h,
                               lineColor);
            const int cx = (r.level - 1) * indent + indent / 2;
            // The item's own line stops at mid-row for a last sibling, forming a corner, and runs
            // on to the next row otherwise.
            DottedLine(dc, cx, y, cx, r.continues.back() ? y + h : cy, lineColor);
            DottedLine(dc, cx, cy, cx + indent / 2 + 1, cy, lineColor);
        }
        if ((style & TVS_HASBUTTONS) != 0 && r.hasKids && r.level > 0) {
            const int cx = (r.level - 1) * indent + indent / 2, half = ScaledPixels(4);
            // Painted after the lines so that the filled box covers the dots behind it. Same box
            // as in PlaceOf.
            RECT box{cx - half, cy - half, cx + half + 1, cy + half + 1};
            (void)FillRect(dc, &box, GetSysColorBrush(COLOR_WINDOW));
            (void)FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            RECT bar{cx - half + 2, cy, cx + half - 1, cy + 1};
            (void)FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
            // The bar alone is a minus; adding the stem makes a plus. An item with announced but
            // not yet inserted children shows a plus.
            if (!r.expanded) {
                RECT stem{cx, cy - half + 2, cx + 1, cy + half - 1};
                (void)FillRect(dc, &stem, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        const int x = r.level * indent + ScaledPixels(2);
        SIZE size{};
        (void)GetTextExtentPoint32W(dc, r.text.c_str(), static_cast<int>(r.text.size()), &size);
        RECT label{x, y, x + size.cx + ScaledPixels(4), y + h};
        // A drop target is always lit. The caret is lit while the control has the focus, or
        // without it when TVS_SHOWSELALWAYS is set, and then in the button face colour.
        const bool lit = r.dropped || (r.selected && (focused || (style & TVS_SHOWSELALWAYS)));
        if (lit) {
            const int back = focused || r.dropped ? COLOR_HIGHLIGHT : COLOR_BTNFACE;
            (void)FillRect(dc, &label, GetSysColorBrush(back));
        }
        (void)SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT
                                           : lit && (focused || r.dropped) ? COLOR_HIGHLIGHTTEXT
                                                                           : COLOR_WINDOWTEXT));
        RECT inside{label.left + ScaledPixels(2), y, label.right, y + h};
        (void)DrawTextW(dc, r.text.c_str(), static_cast<int>(r.text.size()), &inside,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (r.selected && focused)
            (void)DrawFocusRect(dc, &label);
    }
}

void Key(HWND w, WPARAM key)
{
    NMTVKEYDOWN note{};
    note.wVKey = static_cast<WORD>(key);
    (void)NotifyParentOf(w, TVN_KEYDOWN, note.hdr);
    const int rows = RowsOf(w);
    // Taken after TVN_KEYDOWN, so changes made by the parent's handler are already included. The
    // row list is a copy and stays usable through the calls below.
    struct CNow
    {
        std::vector<Id> shown;
        Id caret = 0, parent = 0, firstKid = 0;
        bool has = false, expanded = false;
    };
    const CNow now = WithTree(w, [&](CTree& t) {
        CNow c;
        c.shown = Shown(t);
        c.caret = t.caret;
        if (const CNode* n = Find(t, t.caret)) {
            c.parent = n->parent;
            c.firstKid = n->kids.empty() ? 0 : n->kids.front();
            c.has = HasChildren(*n);
            c.expanded = (n->state & TVIS_EXPANDED) != 0 && !n->kids.empty();
        }
        return c;
    });
    if (now.shown.empty())
        return;
    const int last = static_cast<int>(now.shown.size()) - 1;
    // -1 without a caret. Up, down, home and page up then go to the first row, and page down
    // counts from it.
    const int at = now.caret == 0 ? -1 : IndexIn(now.shown, now.caret);
    int to = at;
    switch (key) {
    case VK_UP:
        to = std::max(0, at - 1);
        break;
    case VK_DOWN:
        to = std::min(last, at + 1);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = last;
        break;
    case VK_PRIOR:
        // A page moves by one row less than fits, so one row stays in view: with 5 rows, index 10
        // goes to 6.
        to = std::max(0, at - (rows - 1));
        break;
    case VK_NEXT:
        to = std::min(last, std::max(0, at) + rows - 1);
        break;
    case VK_LEFT:
        // Left closes an open item first; on a closed one it goes to the parent. Without a caret
        // neither branch applies.
        if (now.expanded)
            (void)Expand(w, now.caret, TVE_COLLAPSE, true);
        else if (now.parent != 0)
            (void)SelectCaret(w, now.parent, TVC_BYKEYBOARD);
        return;
    case VK_RIGHT:
        // Right opens a closed item first, which also covers announced children that the parent
        // has yet to insert. On an open item it goes to the first child.
        if (now.has && !now.expanded)
            (void)Expand(w, now.caret, TVE_EXPAND, true);
        else if (now.firstKid != 0)
            (void)SelectCaret(w, now.firstKid, TVC_BYKEYBOARD);
        return;
    case VK_ADD:
    case VK_SUBTRACT:
        if (now.caret != 0)
            (void)Expand(w, now.caret, key == VK_ADD ? TVE_EXPAND : TVE_COLLAPSE, true);
        return;
    case VK_RETURN: {
        NMHDR head{};
        (void)NotifyParentOf(w, NM_RETURN, head);
        return;
    }
    default:
        return;
    }
    to = std::clamp(to, 0, last);
    // A key that leads nowhere, such as down on the last row, sends nothing. SelectCaret checks
    // the id again in case the item has gone.
    if (to != at)
        (void)SelectCaret(w, now.shown[static_cast<size_t>(to)], TVC_BYKEYBOARD);
}

void Scroll(HWND w, int code)
{
    const int rows = RowsOf(w);
    WithTree(w, [&](CTree& t) {
        const std::vector<Id> shown = Shown(t);
        if (shown.empty())
            return;
        int top = TopIndex(t, shown);
        if (code == SB_LINEUP)
            --top;
        else if (code == SB_LINEDOWN)
            ++top;
        else if (code == SB_PAGEUP)
            top -= rows;
        else if (code == SB_PAGEDOWN)
            top += rows;
        // The same limits as in FixTop. Scroll codes not handled above leave the top row where it
        // is, within these limits.
        top = std::clamp(top, 0, std::max(0, static_cast<int>(shown.size()) - rows));
        t.top = shown[static_cast<size_t>(top)];
    });
    Invalidate(w);
}

void Click(HWND w, LPARAM at, bool twice)
{
    // These macros keep the sign; LOWORD would turn a negative coordinate into a large positive
    // one.
    const POINT p{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
    // Tested before the focus changes, because the focus notification lets the parent alter the
    // tree. The click thus applies to the item that was under the pointer, and Expand and
    // SelectCaret cope if it has gone.
    const auto [id, where] = HitTest(w, p);
    if (GetFocus() != w)
        (void)SetFocus(w);
    if (id == 0)
        return;
    // Comes before the double-click case, so the second of two quick clicks on a button toggles it
    // again.
    if (where == TVHT_ONITEMBUTTON) {
        (void)Expand(w, id, TVE_TOGGLE, true);
        return;
    }
    if (twice) {
        NMHDR head{};
        // A non-zero answer means the parent has handled the double click, and the item is not
        // toggled.
        if (NotifyParentOf(w, NM_DBLCLK, head) == 0)
            (void)Expand(w, id, TVE_TOGGLE, true);
        return;
    }
    (void)SelectCaret(w, id, TVC_BYMOUSE);
}

// A value means the message is answered here; nullopt means it is not. Cases that end in break,
// such as WM_SIZE and WM_ENABLE, do their own work and still return nullopt.
std::optional<LRESULT> TreeProc(HWND w, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case TVM_INSERTITEMW:
        return Insert(w, reinterpret_cast<const TVINSERTSTRUCTW*>(lParam));
    case TVM_DELETEITEM:
        return Delete(w, reinterpret_cast<HTREEITEM>(lParam)) ? TRUE : FALSE;
    case TVM_EXPAND: {
        const UINT code = static_cast<UINT>(wParam);
        // Compared as whole values, so a code combined with extra flags is refused.
        if (code != TVE_COLLAPSE && code != TVE_EXPAND && code != TVE_TOGGLE)
            return FALSE;
        return Expand(w, IdOf(reinterpret_cast<HTREEITEM>(lParam)), code, false) ? TRUE : FALSE;
    }
    case TVM_GETNEXTITEM:
        return NextItem(w, static_cast<UINT>(wParam), reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM: {
        const Id id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
        if (wParam == TVGN_CARET)
            return SelectCaret(w, id, TVC_UNKNOWN) ? TRUE : FALSE;
        if (wParam == TVGN_FIRSTVISIBLE) {
            // The item must already be shown; this request opens no ancestors.
            const bool shown = WithTree(w, [&](CTree& t) {
                if (IndexIn(Shown(t), id) < 0)
                    return false;
                t.top = id;
                return true;
            });
            if (!shown)
                return FALSE;
            // May move the top row back to keep the last page full: with 12 items and 5 rows,
            // asking for index 10 ends with top 7.
            FixTop(w);
            Invalidate(w);
            return TRUE;
        }
        if (wParam == TVGN_DROPHILITE) {
            const bool ok = WithTree(w, [&](CTree& t) {
                if (id != 0 && Find(t, id) == nullptr)
                    return false;
                // Sets the mark on one item and clears it on all others in a single pass; id 0
                // matches no item and so clears it everywhere.
                for (auto& [key, node] : t.nodes)
                    node.state = key == id ? node.state | TVIS_DROPHILITED
                                           : node.state & ~TVIS_DROPHILITED;
                return true;
            });
            Invalidate(w);
            return ok ? TRUE : FALSE;
        }
        return FALSE;
    }
    case TVM_GETITEMW:
        return GetItem(w, reinterpret_cast<TVITEMW*>(lParam));
    case TVM_SETITEMW:
        return SetItem(w, reinterpret_cast<const TVITEMW*>(lParam));
    case TVM_GETCOUNT:
        return WithTree(w, [](CTree& t) { return static_cast<LRESULT>(t.nodes.size()); });
    case TVM_GETINDENT:
        return Indent();
    case TVM_GETVISIBLECOUNT:
        return RowsOf(w);
    case TVM_SETIMAGELIST:
        return reinterpret_cast<LRESULT>(WithTree(w, [&](CTree& t) {
            return std::exchange(t.images, reinterpret_cast<HIMAGELIST>(lParam));
        }));
    case TVM_ENSUREVISIBLE: {
        const Id id = IdOf(reinterpret_cast<HTREEITEM>(lParam));
        if (!WithTree(w, [&](CTree& t) { return Find(t, id) != nullptr; }))
            return FALSE;
        // Open first, then scroll: an item under a collapsed ancestor has no row to scroll to.
        OpenAncestors(w, id);
        ScrollInto(w, id);
        Invalidate(w);
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto* r = reinterpret_cast<RECT*>(lParam);
        if (r == nullptr)
            return FALSE;
        HTREEITEM h{};
        // The caller passes the item handle in the first bytes of the rectangle. It has to be read
        // before the result overwrites them, and memcpy avoids reading a RECT through a pointer of
        // another type.
        std::memcpy(&h, r, sizeof(h));
        const std::optional<CRowPlace> place = PlaceOf(w, IdOf(h));
        if (!place)
            return FALSE;
        *r = wParam != 0 ? place->text : place->row;
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lParam);
        if (info == nullptr)
            return 0;
        const auto [id, where] = HitTest(w, info->pt);
        info->flags = where;
        info->hItem = HandleOf(id);
        return reinterpret_cast<LRESULT>(HandleOf(id));
    }
    case WM_SETREDRAW:
        WithTree(w, [&](CTree& t) { t.redraw = wParam != 0; });
        // Turning drawing on always repaints, because changes made in the meantime skipped their
        // own invalidation.
        if (wParam != 0) {
            FixTop(w);
            (void)InvalidateRect(w, nullptr, TRUE);
        }
        return 0;
    case WM_PAINT:
        return PaintControl(w, PaintTree);
    case WM_ERASEBKGND:
        // PaintTree fills the whole client area itself, so erasing first would only add flicker.
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        FixTop(w);
        Invalidate(w);
        break;
    case WM_SETFONT: {
        // The default handling runs before the repaint is requested.
        const LRESULT r = DefWindowProcW(w, message, wParam, lParam);
        Invalidate(w);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        NMHDR head{};
        (void)NotifyParentOf(w, message == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS, head);
        Invalidate(w);
        return 0;
    }
    case WM_ENABLE:
        Invalidate(w);
        break;
    case WM_KEYDOWN:
        Key(w, wParam);
        return 0;
    case WM_VSCROLL:
        Scroll(w, LOWORD(static_cast<DWORD>(wParam)));
        return 0;
    case WM_LBUTTONDOWN:
        Click(w, lParam, false);
        return 0;
    case WM_LBUTTONDBLCLK:
        Click(w, lParam, true);
        return 0;
    case WM_LBUTTONUP: {
        NMHDR head{};
        (void)NotifyParentOf(w, NM_CLICK, head);
        return 0;
    }
    case WM_RBUTTONUP: {
        NMHDR head{};
        (void)NotifyParentOf(w, NM_RCLICK, head);
        return 0;
    }
    // Empties the tree while its state still exists, so the parent gets TVN_DELETEITEM for the
    // remaining items and can free their data.
    case WM_NCDESTROY: {
        (void)Delete(w, TVI_ROOT);
        break;
    }
    }
    return std::nullopt;
}

} // namespace

namespace QvPlatform {

bool RegisterTreeViewClass()
{
    return RegisterControl<CTree, TreeProc>(kTreeView, IDC_ARROW);
}

} // namespace QvPlatform

namespace QvEmu {

// Writes one line per item, collapsed ones' children included: two spaces per level, a marker, the
// text, and " *" for the caret. An expanded A over a childless caret B gives "- A" and then "    B
// *". A window of another class gives an empty string.
std::u16string ReadTree(HWND tree)
{
    if (!IsWindow(tree) || !IsClass(tree, kTreeView))
        return {};
    return WithTree(tree, [](CTree& t) {
        std::u16string out;
        std::vector<std::pair<Id, int>> stack;
        // Pushed last to first, so the first root is popped first; the kids below are pushed the
        // same way.
        for (auto it = t.roots.rbegin(); it != t.roots.rend(); ++it)
            stack.emplace_back(*it, 0);
        while (!stack.empty()) {
            // A copy, not a reference, because the next line removes the entry.
            const auto [id, depth] = stack.back();
            stack.pop_back();
            const CNode& n = t.nodes.at(id);
            out.append(static_cast<size_t>(depth) * 2, u' ');
            out += !HasChildren(n) ? u"  " : (n.state & TVIS_EXPANDED) != 0 ? u"- " : u"+ ";
            out += n.text;
            if (t.caret == id)
                out += u" *";
            out += u'\n';
            for (auto it = n.kids.rbegin(); it != n.kids.rend(); ++it)
                stack.emplace_back(*it, depth + 1);
        }
        return out;
    });
}

std::vector<HTREEITEM> TreeItems(HWND tree)
{
    std::vector<HTREEITEM> out;
    if (!IsWindow(tree) || !IsClass(tree, kTreeView))
        return out;
    WithTree(tree, [&](CTree& t) {
        for (Id r : t.roots) {
            std::vector<Id> order;
            PostOrder(t, r, order);
            // Reversing the children-first order puts a parent ahead of its descendants. Items
            // under collapsed parents are included.
            std::reverse(order.begin(), order.end());
            for (Id id : order)
                out.push_back(HandleOf(id));
        }
    });
    return out;
}

// Clicks through screen coordinates, so the click takes the same way as a user's. It fails for an
// unknown item, for one without a button when onButton is set, and when ClickAt fails.
bool ClickTreeItem(HWND tree, HTREEITEM item, bool onButton)
{
    if (!IsWindow(tree) || !IsClass(tree, kTreeView))
        return false;
    (void)SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    // Worked out after TVM_ENSUREVISIBLE, which may have opened ancestors and scrolled; an earlier
    // position would be out of date.
    const std::optional<CRowPlace> place = PlaceOf(tree, IdOf(item));
    if (!place || (onButton && !place->hasButton))
        return false;
    const RECT& r = onButton ? place->button : place->text;
    // The middle of the box, in client coordinates until ClientToScreen converts it.
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    (void)ClientToScreen(tree, &p);
    if (!ClickAt(p))
        return false;
    (void)PumpMessages();
    return true;
}

} // namespace QvEmu
