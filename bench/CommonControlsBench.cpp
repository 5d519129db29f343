// 5,000 tree items inserted and expanded and drawn, beside the same with WM_SETREDRAW FALSE
// around the inserts; 2,000 list-view rows of three columns inserted and drawn, beside an
// owner-drawn list box given the same texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/WinCommCtrl.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuWindows.h"

namespace {

constexpr int kParents = 100;
constexpr int kChildren = 49; // 100 parents with 49 children each: 5,000 items
constexpr int kRows = 2000;

// Appends the decimal digits one by one; they are ASCII, so widening each char gives the same
// character in UTF-16. Numbered(u"Feature ", 12) gives "Feature 12".
std::u16string Numbered(const char16_t* stem, int i)
{
    std::u16string text = stem;
    for (char c : std::to_string(i))
        text += static_cast<char16_t>(c);
    return text;
}

// The machine is replaced first, since the windows must be created on the new one. The caller gets
// the control as the result and its parent through `top`; destroying the parent destroys the
// control with it, which is how each benchmark cleans up.
HWND MakeControl(LPCWSTR className, DWORD style, HWND* top)
{
    (void)QvEmu::UseFreshMachine();
    // The tree-view and list-view classes must be registered before a window of either can be
    // created. The list box is a built-in class and does not depend on this.
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES};
    (void)InitCommonControlsEx(&init);
    *top = CreateWindowExW(0, u"Static", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr,
                           nullptr, nullptr, nullptr);
    // For a child window the menu parameter carries the control's identifier, here 1.
    return CreateWindowExW(0, className, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 300, 250,
                           *top, reinterpret_cast<HMENU>(static_cast<intptr_t>(1)), nullptr,
                           nullptr);
}

// Returns the new item's handle, which the caller needs as the parent of the next level.
HTREEITEM Insert(HWND tree, HTREEITEM parent, const std::u16string& text)
{
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    // Appends after the existing siblings, so the items stand in the order of the loops.
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    // The structure also serves for reading texts back, hence its non-const pointer; an insert
    // only reads it. A temporary passed as `text` lives until the whole call expression ends, and
    // SendMessageW returns before that.
    in.item.pszText = const_cast<LPWSTR>(text.c_str());
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

// Both tree benchmarks run this body; `quiet` only adds the two WM_SETREDRAW messages, so the
// difference between them is the cost of drawing during the inserts.
void TreeItems(benchmark::State& state, bool quiet)
{
    HWND top = nullptr;
    const HWND tree = MakeControl(WC_TREEVIEWW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, &top);
    // Deleting TVI_ROOT empties the whole tree, so every pass starts from no items instead of
    // growing the last one's. The deletion is inside the timed part.
    for (auto _ : state) {
        (void)SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        if (quiet)
            (void)SendMessageW(tree, WM_SETREDRAW, FALSE, 0);
        for (int p = 0; p < kParents; ++p) {
            // The parent goes in first because its children need its handle, and it is expanded
            // only after them, as an item without children has nothing to expand.
            const HTREEITEM parent = Insert(tree, TVI_ROOT, Numbered(u"Feature ", p));
            for (int c = 0; c < kChildren; ++c)
                (void)Insert(tree, parent, Numbered(u"Option ", c));
            (void)SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
        }
        // Redrawing must be on again before the messages are pumped, or the pass would end without
        // the control drawing its items.
        if (quiet)
            (void)SendMessageW(tree, WM_SETREDRAW, TRUE, 0);
        (void)QvEmu::PumpMessages();
        benchmark::DoNotOptimize(SendMessageW(tree, TVM_GETCOUNT, 0, 0));
    }
    // The 1 counts the parent itself: 100 x (49 + 1) = 5,000 items a pass.
    state.SetItemsProcessed(state.iterations() * kParents * (kChildren + 1));
    (void)DestroyWindow(top);
}

void TreeItemsDrawn(benchmark::State& state)
{
    TreeItems(state, false);
}
BENCHMARK(TreeItemsDrawn)->Unit(benchmark::kMillisecond);

void TreeItemsWithoutRedraw(benchmark::State& state)
{
    TreeItems(state, true);
}
BENCHMARK(TreeItemsWithoutRedraw)->Unit(benchmark::kMillisecond);

void ListViewRows(benchmark::State& state)
{
    HWND top = nullptr;
    const HWND view = MakeControl(WC_LISTVIEWW, LVS_REPORT, &top);
    // The columns are made once, before the loop, because LVM_DELETEALLITEMS removes rows and
    // leaves columns. Three of 90 pixels take 270 of the control's width of 300.
    for (int c = 0; c < 3; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_TEXT | LVCF_WIDTH;
        col.cx = 90;
        col.pszText = const_cast<LPWSTR>(u"Column");
        (void)SendMessageW(view, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col));
    }
    for (auto _ : state) {
        (void)SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
        for (int r = 0; r < kRows; ++r) {
            // The array keeps the texts alive while `item` points into them. Row 5 gets "Paper 5",
            // "Size 5" and "Tray 1"; the last column has only four different texts.
            const std::u16string texts[] = {Numbered(u"Paper ", r), Numbered(u"Size ", r),
                                            Numbered(u"Tray ", r % 4)};
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            // The index equals the number of rows already there, so each row is appended. iSubItem
            // is still 0 from the initialiser, as an insert requires; the other columns can be set
            // only once the row exists.
            item.iItem = r;
            item.pszText = const_cast<LPWSTR>(texts[0].c_str());
            (void)SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
            // Here the row comes from the message's wParam, and `item` supplies only the column
            // and the text.
            for (int c = 1; c < 3; ++c) {
                item.iSubItem = c;
                item.pszText = const_cast<LPWSTR>(texts[c].c_str());
                (void)SendMessageW(view, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
            }
        }
        (void)QvEmu::PumpMessages();
        benchmark::DoNotOptimize(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
    }
    // Counts rows, not cells, so that the rate compares directly with the list box's.
    state.SetItemsProcessed(state.iterations() * kRows);
    (void)DestroyWindow(top);
}
BENCHMARK(ListViewRows)->Unit(benchmark::kMillisecond);

// The peer: each row one string of the three texts, drawn by the parent (a "Static" answers no
// WM_DRAWITEM, so the cost is the list's own).
void OwnerDrawnListBoxRows(benchmark::State& state)
{
    HWND top = nullptr;
    // LBS_HASSTRINGS makes the owner-drawn list keep the text itself. Without it the list would
    // store the bare pointer as item data, and that pointer dangles once the row's local string is
    // gone.
    const HWND list = MakeControl(u"ListBox", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL, &top);
    for (auto _ : state) {
        (void)SendMessageW(list, LB_RESETCONTENT, 0, 0);
        for (int r = 0; r < kRows; ++r) {
            const std::u16string text = Numbered(u"Paper ", r) + u"\t" + Numbered(u"Size ", r) +
                                        u"\t" + Numbered(u"Tray ", r % 4);
            (void)SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        (void)QvEmu::PumpMessages();
        benchmark::DoNotOptimize(SendMessageW(list, LB_GETCOUNT, 0, 0));
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    (void)DestroyWindow(top);
}
BENCHMARK(OwnerDrawnListBoxRows)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
