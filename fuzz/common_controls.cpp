// Fuzz target: sequences of tree-view and list-view messages and keys (inserts, deletes,
// expansions, selections and reads, with fresh handles and handles already deleted), with the
// controls' invariants checked after each step.
//
// Input: pairs of bytes, an action and its argument, at most 400 pairs.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "fuzz/FuzzFile.h"
#include "fuzz/FuzzSetUp.h"
#include "platform/WinCommCtrl.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

// Every action is followed by a full walk of the tree and a full read of the list, so the cost of
// a run grows with actions times items. The cap keeps that bounded, and bytes after the first 800
// are ignored.
constexpr size_t kMaxActions = 400;
constexpr UINT kKeys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_HOME, VK_END,
                          VK_PRIOR, VK_NEXT, VK_ADD, VK_SUBTRACT, VK_SPACE, VK_RETURN};

using QvFuzz::Require;

// The rectangle holds edges, not a size: {5, 5, 190, 120} becomes a window 185 wide and 115 high.
// Both controls get the same id, which works because they are reached by handle alone.
HWND Child(HWND parent, LPCWSTR className, DWORD style, RECT r)
{
    return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, r.left,
                           r.top, r.right - r.left, r.bottom - r.top, parent,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(5)), nullptr, nullptr);
}

// The relation code travels in wParam and the item in lParam. Walk passes a null item with
// TVGN_CHILD to get the first top-level item, and expects null back as that item's parent.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM item)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Walks the tree by messages: every child names its parent, nothing is met twice.
size_t Walk(HWND tree, HTREEITEM parent, std::set<HTREEITEM>& seen, int depth)
{
    // An action inserts at most one item, so 400 actions can nest items no deeper than 400 levels.
    // Reaching 500 means that the links between parents and children are broken.
    Require(depth < 500);
    size_t count = 0;
    for (HTREEITEM item = Next(tree, TVGN_CHILD, parent); item != nullptr;
         item = Next(tree, TVGN_NEXT, item)) {
        // A handle met a second time fails here, which also catches a loop among siblings that the
        // depth limit would not notice.
        Require(seen.insert(item).second);
        Require(Next(tree, TVGN_PARENT, item) == parent);
        // Each item counts itself and everything below it: one root with two leaf children gives 1
        // + (1 + 1) = 3.
        count += 1 + Walk(tree, item, seen, depth + 1);
    }
    return count;
}

// Compares independent views of the same tree: the walk by messages, the control's own count, the
// item list and the printed text. They must agree even after an action that was given a deleted
// handle.
void CheckTree(HWND tree)
{
    std::set<HTREEITEM> seen;
    const size_t count = Walk(tree, nullptr, seen, 0);
    Require(count == static_cast<size_t>(SendMessageW(tree, TVM_GETCOUNT, 0, 0)));
    Require(QvEmu::TreeItems(tree).size() == count);
    const std::u16string text = QvEmu::ReadTree(tree);
    size_t lines = 0, carets = 0;
    // The printed tree has one line for each item, with " *" before the line's end at the caret.
    // Texts set by this target are "Item A" to "Item Z" or empty, so they add no line ends or
    // stars of their own.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') {
            ++lines;
            carets += i >= 2 && text[i - 1] == u'*' && text[i - 2] == u' ' ? 1 : 0;
        }
    Require(lines == count);
    const HTREEITEM caret = Next(tree, TVGN_CARET, nullptr);
    // The set holds just the live items, so a caret left on a deleted item fails here. The first
    // visible item is held to the same rule below.
    Require(caret == nullptr || seen.count(caret) == 1);
    Require(carets == (caret != nullptr ? 1u : 0u));
    const HTREEITEM top = Next(tree, TVGN_FIRSTVISIBLE, nullptr);
    Require(top == nullptr || seen.count(top) == 1);
}

void CheckList(HWND view)
{
    const LRESULT count = SendMessageW(view, LVM_GETITEMCOUNT, 0, 0);
    const QvEmu::CReportView v = QvEmu::ReadListView(view);
    Require(v.rows.size() == static_cast<size_t>(count));
    size_t focused = 0;
    for (const auto& row : v.rows)
        focused += (row.state & LVIS_FOCUSED) != 0 ? 1 : 0;
    // Focus belongs to one row at most, while any number of rows may be selected.
    Require(focused <= 1);
    for (int s : v.selected)
        Require(s >= 0 && s < count);
    Require(static_cast<size_t>(SendMessageW(view, LVM_GETSELECTEDCOUNT, 0, 0)) == v.selected.size());
    // An empty list has no row to be at the top, so the upper bound applies only when there are
    // rows.
    Require(v.top >= 0 && (count == 0 || v.top < count));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)QvEmu::UseFreshMachine();
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    QvFuzz::RequireSetUp(InitCommonControlsEx(&init) != FALSE,
                         "the common controls cannot be initialised");
    const HWND top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300,
                                     nullptr, nullptr, nullptr, nullptr);
    const HWND tree = Child(top, WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                            RECT{5, 5, 190, 120});
    const HWND view = Child(top, WC_LISTVIEWW, LVS_REPORT, RECT{200, 5, 390, 120});
    QvFuzz::RequireSetUp(top != nullptr && tree != nullptr && view != nullptr,
                         "the controls cannot be made");
    // These columns make subitems 0 to 2 exist; the text action below also tries -1 and 3.
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH | LVCF_TEXT;
        col.cx = 60;
        col.pszText = const_cast<LPWSTR>(u"Column");
        (void)SendMessageW(view, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
    std::vector<HTREEITEM> handles; // every handle ever given, deleted ones too
    // Null stands for "no item", and the empty test also keeps the modulo from dividing by zero.
    // Handles stay in the vector after deletion, so a pick can name a dead item on purpose.
    auto pick = [&](uint8_t arg) -> HTREEITEM {
        if (handles.empty() || arg == 0xFF)
            return nullptr;
        return handles[arg % handles.size()];
    };
    const HTREEITEM afters[] = {TVI_FIRST, TVI_LAST, TVI_SORT};
    // An odd last byte has no argument and is dropped: 7 bytes give 3 actions.
    const size_t actions = std::min(size / 2, kMaxActions);
    for (size_t i = 0; i < actions; ++i) {
        const uint8_t op = data[2 * i], arg = data[2 * i + 1];
        switch (op % 16) {
        case 0:
        case 1: {
            TVINSERTSTRUCTW in{};
            in.hParent = (arg & 0x80) != 0 ? TVI_ROOT : pick(arg);
            // Action 1 places the item after an arbitrary handle, which may be dead or belong to
            // another parent. The cast wraps 0xFF to 0, and 0xFE becomes the null pick.
            in.hInsertAfter = op % 16 == 0 ? afters[arg % 3] : pick(static_cast<uint8_t>(arg + 1));
            std::u16string text = u"Item ";
            text += static_cast<char16_t>(u'A' + arg % 26);
            in.item.mask = TVIF_TEXT | TVIF_PARAM | ((arg & 0x40) != 0 ? TVIF_STATE : 0u);
            in.item.pszText = text.data();
            // Used only when bit 0x40 adds TVIF_STATE; the item is then marked expanded before it
            // has any child.
            in.item.state = TVIS_EXPANDED;
            in.item.stateMask = TVIS_EXPANDED;
            in.item.lParam = arg;
            const auto h = reinterpret_cast<HTREEITEM>(
                SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
            if (h != nullptr && handles.size() < 1000)
                handles.push_back(h);
            break;
        }
        case 2:
            (void)SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(pick(arg)));
            break;
        // The codes run from 1 to 4: collapse, expand, toggle, and one value that is none of
        // these.
        case 3:
            (void)SendMessageW(tree, TVM_EXPAND, 1 + arg % 4, reinterpret_cast<LPARAM>(pick(arg)));
            break;
        case 4:
            (void)SendMessageW(tree, TVM_SELECTITEM, (arg & 1) != 0 ? TVGN_CARET : TVGN_FIRSTVISIBLE,
                               reinterpret_cast<LPARAM>(pick(arg)));
            break;
        case 5: {
            TVITEMW item{};
            WCHAR buffer[8]{};
            item.mask = (arg & 0x80) != 0 ? TVIF_TEXT | TVIF_STATE : TVIF_TEXT | 0x4000u;
            item.hItem = pick(arg);
            item.pszText = buffer;
            // The length runs from 0 to 8, so it covers no room at all up to the whole buffer, but
            // never more than the buffer holds.
            item.cchTextMax = arg % 9;
            item.stateMask = 0xFFFF;
            (void)SendMessageW(tree, (arg & 1) != 0 ? TVM_GETITEMW : TVM_SETITEMW, 0,
                               reinterpret_cast<LPARAM>(&item));
            break;
        }
        case 6:
            (void)Next(tree, arg % 12, pick(arg));
            (void)SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(pick(arg)));
            break;
        case 7:
        case 8: {
            const HWND target = op % 16 == 7 ? tree : view;
            (void)SetFocus(target);
            (void)SendMessageW(target, WM_KEYDOWN, kKeys[arg % std::size(kKeys)], 0);
            break;
        }
        case 9: {
            LVITEMW item{};
            std::u16string text = u"Row";
            text += static_cast<char16_t>(u'0' + arg % 10);
            item.mask = LVIF_TEXT | LVIF_PARAM | ((arg & 0x80) != 0 ? LVIF_STATE : 0u);
            // The index goes up to 39 however few rows exist, so many inserts ask for a place past
            // the end.
            item.iItem = arg % 40;
            item.pszText = text.data();
            item.state = LVIS_SELECTED | LVIS_FOCUSED;
            item.stateMask = item.state;
            (void)SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            break;
        }
        // Rows -2 to 37 are asked for, so negative and too large indexes both reach the control.
        case 10:
            (void)SendMessageW(view, LVM_DELETEITEM, static_cast<WPARAM>(static_cast<int>(arg % 40) - 2), 0);
            break;
        case 11: {
            LVITEMW item{};
            // The mask covers both bits, so setting one clears the other. Row -1 means every row
            // and comes only with arguments divisible by 40, which always ask for focus; CheckList
            // still accepts one focused row at most.
            item.state = (arg & 3) != 0 ? LVIS_SELECTED : LVIS_FOCUSED;
            item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
            (void)SendMessageW(view, LVM_SETITEMSTATE,
                               static_cast<WPARAM>(static_cast<int>(arg % 40) - 1),
                               reinterpret_cast<LPARAM>(&item));
            break;
        }
        case 12: {
            LVITEMW item{};
            item.iSubItem = arg % 5 - 1;
            item.pszText = const_cast<LPWSTR>(u"text");
            (void)SendMessageW(view, LVM_SETITEMTEXTW, arg % 40, reinterpret_cast<LPARAM>(&item));
            break;
        }
        case 13:
            if (arg % 8 == 0)
                (void)SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
            else
                (void)SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
            // Emptying the tree leaves the handle vector as it was, so later picks name deleted
            // items until new ones are inserted.
            break;
        case 14: {
            const HWND target = (arg & 1) != 0 ? tree : view;
            // The point stays within x 0 to 179 and y 0 to 109, inside both controls. Argument 200
            // gives x 20 and y 1400 % 110 = 80.
            const LPARAM at = MAKELPARAM(arg % 180, (arg * 7) % 110);
            (void)SendMessageW(target, WM_LBUTTONDOWN, 0, at);
            (void)SendMessageW(target, WM_LBUTTONUP, 0, at);
            break;
        }
        default:
            (void)QvEmu::PumpMessages();
            break;
        }
        // Checking after each action ties a failure to the action that caused it.
        CheckTree(tree);
        CheckList(view);
    }
    (void)DestroyWindow(top);
    return 0;
}
