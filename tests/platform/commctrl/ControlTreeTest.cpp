// "SysTreeView32" as its parent and a user see it: building, expanding and reading back a tree,
// emptying it, handles that went stale, the keyboard and the mouse, and its picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/platform/commctrl/CommonControlProbe.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"

using namespace QvTest;

namespace {

// These tests build a small tree, act on it by message, key or click, and check the result three
// ways: item handles, the text drawing from QvEmu::ReadTree, and the notifications recorded by the
// parent. CPaperTree makes two top-level items with children and clears the record at the end, so
// a test starts from a known tree and an empty list. The handles it keeps are not reset when items
// are deleted, and the stale-handle test depends on that.
constexpr DWORD kTreeStyle = TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS;

// Returns the new handle, or null when the tree refuses the insert, which is how the tests check
// for bad parents and positions.
HTREEITEM Add(HWND tree, HTREEITEM parent, const char16_t* text, HTREEITEM after = TVI_LAST,
              LPARAM param = 0, UINT state = 0)
{
    TVINSERTSTRUCTW in{};
    in.hParent = parent;
    in.hInsertAfter = after;
    // The state is sent only when it is nonzero, and it then serves as its own mask, so just the
    // given bits are set.
    in.item.mask = TVIF_TEXT | TVIF_PARAM | (state != 0 ? TVIF_STATE : 0u);
    in.item.pszText = const_cast<LPWSTR>(text);
    in.item.lParam = param;
    in.item.state = state;
    in.item.stateMask = state;
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)));
}

// The relation goes in wParam and the starting item in lParam. Root and caret lookups need no
// starting item, hence the null default.
HTREEITEM Next(HWND tree, UINT code, HTREEITEM item = nullptr)
{
    return reinterpret_cast<HTREEITEM>(
        SendMessageW(tree, TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
}

// Holds up to 15 characters and the NUL. A refused read gives "<err>", which no item in these
// tests is named.
std::u16string TextOf(HWND tree, HTREEITEM item)
{
    WCHAR buffer[16]{};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = item;
    it.pszText = buffer;
    it.cchTextMax = 16;
    return SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it)) ? buffer : u"<err>";
}

struct CPaperTree
{
    // Letter goes in first, A4 is put before it, and Legal is sorted between them because "Leg"
    // comes before "Let". The order is thus A4, Legal, Letter, and it differs from the order of
    // insertion.
    CPaperTree()
    {
        tree = f.Make(WC_TREEVIEWW, kTreeStyle | WS_BORDER, RECT{10, 10, 230, 200});
        paper = Add(tree, TVI_ROOT, u"Paper");
        letter = Add(tree, paper, u"Letter", TVI_LAST, 11);
        a4 = Add(tree, paper, u"A4", TVI_FIRST, 12);
        legal = Add(tree, paper, u"Legal", TVI_SORT, 13);
        finishing = Add(tree, TVI_ROOT, u"Finishing");
        staple = Add(tree, finishing, u"Staple");
        f.notes.clear();
    }
    CControlParent f;
    HWND tree = nullptr;
    HTREEITEM paper{}, letter{}, a4{}, legal{}, finishing{}, staple{};
};

} // namespace

TEST(ControlTreeTest, ABuiltTreeExpandsReadsBackAndEmptiesThroughTheRoot)
{
    CPaperTree t;
    const HWND tree = t.tree;
    // Inserted under a collapsed parent, the children stay hidden.
    EXPECT_EQ(QvEmu::ReadTree(tree), u"+ Paper\n    A4\n    Legal\n    Letter\n+ Finishing\n"
                                     u"    Staple\n");
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 6);
    EXPECT_EQ(Next(tree, TVGN_ROOT), t.paper);
    EXPECT_EQ(Next(tree, TVGN_CHILD, t.paper), t.a4);
    EXPECT_EQ(Next(tree, TVGN_NEXT, t.a4), t.legal);
    EXPECT_EQ(Next(tree, TVGN_PREVIOUS, t.a4), nullptr);
    EXPECT_EQ(Next(tree, TVGN_PARENT, t.letter), t.paper);
    // Paper is collapsed, so the next visible item is Finishing and not Paper's child; once Paper
    // is expanded, the same question gives A4.
    EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, t.paper), t.finishing);

    // The parent's first expansion notifies; later ones, once expanded, do not.
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(t.paper)));
    // Both notifications come from the one expansion: the first before it, the second after.
    EXPECT_EQ(t.f.Codes(), (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(t.f.notes[0].action, TVE_EXPAND);
    EXPECT_EQ(t.f.notes[0].newItem, t.paper);
    EXPECT_EQ(Next(tree, TVGN_NEXTVISIBLE, t.paper), t.a4);
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(t.paper)));
    EXPECT_TRUE(SendMessageW(tree, TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(t.paper)));
    // The two toggles close and reopen Paper. The count is still 2, so neither of them notified.
    EXPECT_EQ(t.f.notes.size(), 2u);
    // An item without children does not expand.
    EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(t.a4)));

    // Staple sits under the collapsed Finishing, so selecting it must also open that branch to
    // make it visible.
    EXPECT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t.staple)));
    EXPECT_EQ(Next(tree, TVGN_CARET), t.staple);
    // Selecting a hidden item opens its parent.
    EXPECT_EQ(QvEmu::ReadTree(tree), u"- Paper\n    A4\n    Legal\n    Letter\n- Finishing\n"
                                     u"    Staple *\n");
    TVITEMW item{};
    item.mask = TVIF_STATE | TVIF_PARAM;
    item.hItem = t.legal;
    item.stateMask = 0xFFFF;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 13);
    item.mask = TVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(u"Legal 8.5x14");
    ASSERT_TRUE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The caller's buffer holds what fits, NUL-terminated.
    WCHAR small[6]{};
    // The pointer still names the literal used for the set. A get writes to it, so it must be
    // pointed at a writable buffer first.
    item.pszText = small;
    item.cchTextMax = 6;
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(std::u16string(small), u"Legal");

    t.f.notes.clear();
    // TVI_ROOT stands for the whole tree, so one message removes both top-level items and their
    // children.
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT)));
    size_t deleted = 0;
    for (const CNote& n : t.f.notes)
        deleted += n.code == TVN_DELETEITEMW ? 1 : 0;
    // Children are reported as well as their parents: two top-level items and four children make
    // six.
    EXPECT_EQ(deleted, 6u);
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(QvEmu::ReadTree(tree), u"");
    EXPECT_EQ(Next(tree, TVGN_CARET), nullptr);
}

TEST(ControlTreeTest, StaleHandlesAndUnknownMasksFailWithoutTouchingTheTree)
{
    CPaperTree t;
    const HWND tree = t.tree;
    const HWND other = t.f.Make(WC_TREEVIEWW, 0, RECT{240, 10, 380, 100}, 8);
    const HTREEITEM foreign = Add(other, TVI_ROOT, u"Elsewhere");
    ASSERT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(t.paper)));
    // Deleting Paper takes its three children along, leaving Finishing and Staple.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 2);
    // This picture is compared again at the end, so that no refused call below can have changed
    // the tree unnoticed.
    const std::u16string before = QvEmu::ReadTree(tree);
    // Three kinds of bad handle: one deleted directly, one deleted with its parent, and one that
    // is alive but belongs to another tree.
    for (HTREEITEM gone : {t.paper, t.letter, foreign}) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(gone));
        EXPECT_EQ(TextOf(tree, gone), u"<err>");
        TVITEMW set{};
        set.mask = TVIF_PARAM;
        set.hItem = gone;
        EXPECT_FALSE(SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
        EXPECT_FALSE(SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(gone)));
        EXPECT_FALSE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(gone)));
        EXPECT_FALSE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(gone)));
        EXPECT_FALSE(SendMessageW(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(gone)));
        EXPECT_EQ(Next(tree, TVGN_NEXT, gone), nullptr);
        EXPECT_EQ(Next(tree, TVGN_CHILD, gone), nullptr);
        // The bad handle is tried in both roles an insert has for one, as the parent here and as
        // the item to insert after on the next line.
        EXPECT_EQ(Add(tree, gone, u"orphan"), nullptr);
        EXPECT_EQ(Add(tree, TVI_ROOT, u"after", gone), nullptr);
    }
    // A sibling of another parent is no place to insert after.
    EXPECT_EQ(Add(tree, TVI_ROOT, u"after", t.staple), nullptr);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    // Known and unknown bits are mixed, so the whole request must fail and not be carried out in
    // part.
    in.item.mask = TVIF_TEXT | 0x00010000u;
    in.item.pszText = const_cast<LPWSTR>(u"unknown mask");
    EXPECT_EQ(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&in)), 0);
    EXPECT_EQ(SendMessageW(tree, TVM_INSERTITEMW, 0, 0), 0);
    TVITEMW get{};
    get.mask = TVIF_TEXT | 0x00010000u;
    get.hItem = t.staple;
    EXPECT_FALSE(SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(QvEmu::ReadTree(tree), before);
    // The foreign handle was also passed to this tree's delete message; its own tree must still
    // hold the item.
    EXPECT_EQ(TextOf(other, foreign), u"Elsewhere");
}

// Removes a second branch from inside the notification for the first, so the tree changes while a
// deletion is still running. Both deletions must succeed and nothing may be left.
TEST(ControlTreeTest, AParentDeletingItemsFromTheNotificationLeavesNoFreedItemTouched)
{
    CPaperTree t;
    const HWND tree = t.tree;
    // Deleting Paper: while it hears of A4 going, the parent deletes Finishing too.
    t.f.answer = [&](const CNote& n) {
        if (n.code == TVN_DELETEITEMW && n.oldItem == nullptr)
            ADD_FAILURE() << "a deletion without its item";
        if (n.code == TVN_DELETEITEMW && t.finishing != nullptr) {
            // The handle is cleared before the nested delete is sent. That delete sends
            // notifications of its own, which come back into this lambda, and without the exchange
            // it would try to delete Finishing again.
            const HTREEITEM f = std::exchange(t.finishing, nullptr);
            EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(f)));
        }
        return LRESULT{0};
    };
    EXPECT_TRUE(SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(t.paper)));
    // Paper's branch of four and Finishing's branch of two are both gone.
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(QvEmu::ReadTree(tree), u"");
}

TEST(ControlTreeTest, TheKeyboardAndTheMouseSelectAndExpandWithTheirNotifications)
{
    CPaperTree t;
    const HWND tree = t.tree;
    ASSERT_TRUE(QvEmu::FocusWindow(tree));
    ASSERT_TRUE(SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t.paper)));
    (void)QvEmu::PumpMessages();
    t.f.notes.clear();
    // Messages are pumped after each press, so one key's notifications are recorded before the
    // next is sent.
    auto key = [](UINT vk) {
        ASSERT_TRUE(QvEmu::PressKey(vk));
        (void)QvEmu::PumpMessages();
    };
    key(VK_RIGHT); // expands
    key(VK_DOWN);  // to A4
    // Each key gives three entries, its TVN_KEYDOWN first, so index 3 is the second key and index
    // 5 its finished selection change.
    EXPECT_EQ(t.f.Codes(), (std::vector<UINT>{TVN_KEYDOWN, TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW,
                                              TVN_KEYDOWN, TVN_SELCHANGINGW, TVN_SELCHANGEDW}));
    EXPECT_EQ(t.f.notes[3].key, VK_DOWN);
    EXPECT_EQ(t.f.notes[5].action, TVC_BYKEYBOARD);
    EXPECT_EQ(t.f.notes[5].oldItem, t.paper);
    EXPECT_EQ(t.f.notes[5].newItem, t.a4);
    EXPECT_EQ(Next(tree, TVGN_CARET), t.a4);

    // The parent refuses the next move.
    t.f.answer = [](const CNote& n) { return LRESULT{n.code == TVN_SELCHANGINGW ? 1 : 0}; };
    // End would move the caret, but the nonzero answer to TVN_SELCHANGINGW vetoes it and A4 stays
    // selected.
    key(VK_END);
    EXPECT_EQ(Next(tree, TVGN_CARET), t.a4);
    t.f.answer = nullptr;

    // Left goes to the parent, a second Left collapses it.
    key(VK_LEFT);
    key(VK_LEFT);
    EXPECT_EQ(QvEmu::ReadTree(tree), u"+ Paper *\n    A4\n    Legal\n    Letter\n+ Finishing\n"
                                     u"    Staple\n");

    t.f.notes.clear();
    // With true the click lands on the expand button, which opens the branch without selecting it;
    // with false it lands on the text and selects.
    ASSERT_TRUE(QvEmu::ClickTreeItem(tree, t.finishing, true));
    // The listed codes are left out of the comparison, so only the expansion's own notifications
    // are matched.
    EXPECT_EQ(t.f.Codes({NM_SETFOCUS, NM_KILLFOCUS, NM_CLICK}),
              (std::vector<UINT>{TVN_ITEMEXPANDINGW, TVN_ITEMEXPANDEDW}));
    EXPECT_EQ(t.f.notes[0].action, TVE_EXPAND);
    ASSERT_TRUE(QvEmu::ClickTreeItem(tree, t.staple, false));
    EXPECT_EQ(Next(tree, TVGN_CARET), t.staple);
    EXPECT_EQ(t.f.notes.back().code, NM_CLICK);
    // Collapsing over the caret moves it to the collapsed item.
    ASSERT_TRUE(QvEmu::ClickTreeItem(tree, t.finishing, true));
    EXPECT_EQ(Next(tree, TVGN_CARET), t.finishing);
    // Hit tests: the button, the text, right of it.
    RECT r{};
    // TVM_GETITEMRECT takes the item handle in the first bytes of the rectangle it fills. The
    // handle can be wider than the left field, so it is copied over the record by size. TRUE asks
    // for the text's rectangle alone.
    std::memcpy(&r, &t.paper, sizeof(t.paper));
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    TVHITTESTINFO hit{};
    // The points are placed relative to the text: 2 inside its left edge, 4 past its right edge,
    // and 10 before it, where the button is. All three must still name Paper.
    for (const auto& [x, flags] : {std::pair{r.left + 2, TVHT_ONITEMLABEL},
                                   std::pair{r.right + 4, TVHT_ONITEMRIGHT},
                                   std::pair{r.left - 10, TVHT_ONITEMBUTTON}}) {
        hit.pt = POINT{x, (r.top + r.bottom) / 2};
        EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                      SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))),
                  t.paper);
        EXPECT_EQ(hit.flags, flags) << x;
    }
}

// Paper is opened and Finishing left closed, so both button states appear, with the selected Legal
// drawn too although the view has no focus set here.
TEST(ControlTreeTest, AnExpandedTreeMatchesItsGoldenPicture)
{
    CPaperTree t;
    (void)SendMessageW(t.tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(t.paper));
    (void)SendMessageW(t.tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(t.legal));
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(t.tree);
    EXPECT_TRUE(MatchesGolden(picture, TestDataDir() / "ui" / "expanded-tree.png", {8, 0.002}));
}
