// "SysListView32" in report view as its parent and a user see it: columns and sub-items,
// indexes and masks it refuses, states and their notifications, the keyboard, hit tests at the
// items' edges, checkboxes and clicks, and its picture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/commctrl/CommonControlProbe.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"

using namespace QvTest;

namespace {

// These tests send list-view messages to a report view and compare the replies with what the
// emulator reads from the same window. CReport builds the view with three columns and four rows
// under a parent that records each notification in f.notes, then empties that record so a test
// sees just what its own acts cause. Tests change states through State or through simulated keys
// and clicks, and read back through Text, messages or QvEmu::ReadListView. Where a test checks
// positions in f.notes, it clears the record before the act, because the indexes count from the
// last clear.
struct CReport
{
    // The two arguments are combined differently: ex replaces the default extended styles, while
    // style is added to the fixed window styles. A caller passing only LVS_EX_FULLROWSELECT
    // therefore loses the grid lines.
    explicit CReport(DWORD ex = LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES, DWORD style = 0)
    {
        view = f.Make(WC_LISTVIEWW, LVS_REPORT | LVS_SHOWSELALWAYS | WS_BORDER | style,
                      RECT{10, 10, 330, 170});
        (void)SendMessageW(view, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ex));
        const char16_t* heads[] = {u"Paper", u"Size", u"Tray"};
        for (int c = 0; c < 3; ++c) {
            LVCOLUMNW col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = const_cast<LPWSTR>(heads[c]);
            col.cx = 90;
            // The insert message returns the new column's index, so comparing it with c also
            // proves that the columns stand in the order given.
            EXPECT_EQ(SendMessageW(view, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&col)), c);
        }
        const char16_t* rows[][3] = {{u"Letter", u"8.5 x 11 in", u"Tray 1"},
                                     {u"A4", u"210 x 297 mm", u"Tray 2"},
                                     {u"Legal", u"8.5 x 14 in", u"Manual"},
                                     {u"Envelope #10", u"4.1 x 9.5 in", u"Manual"}};
        for (int r = 0; r < 4; ++r) {
            LVITEMW item{};
            item.mask = LVIF_TEXT | LVIF_PARAM;
            item.iItem = r;
            item.pszText = const_cast<LPWSTR>(rows[r][0]);
            // The parameter identifies a row apart from its position: row 2 carries 102 and row 3
            // carries 103, which the tests look for later.
            item.lParam = 100 + r;
            // iItem equals the number of rows already there, so each insert appends and returns r.
            // Another order would break the tests that name rows by index.
            EXPECT_EQ(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), r);
            // Column 0 is the item's own text, set by the insert. Sub-items can only be filled
            // once the row exists, so they follow in a second step that reuses the same record.
            for (int c = 1; c < 3; ++c) {
                item.iSubItem = c;
                item.pszText = const_cast<LPWSTR>(rows[r][c]);
                EXPECT_TRUE(SendMessageW(view, LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item)));
            }
        }
        // Building the view may already have notified the parent; the tests count from an empty
        // record.
        f.notes.clear();
    }
    // LVM_SETITEMSTATE changes only the bits in mask. A bit in state but not in mask is ignored,
    // and a bit in mask but not in state is cleared.
    LRESULT State(int index, UINT state, UINT mask) const
    {
        LVITEMW item{};
        item.state = state;
        item.stateMask = mask;
        return SendMessageW(view, LVM_SETITEMSTATE, static_cast<WPARAM>(index),
                            reinterpret_cast<LPARAM>(&item));
    }
    CControlParent f;
    HWND view = nullptr;
};

std::u16string Text(HWND view, int index, int sub)
{
    WCHAR buffer[32]{};
    LVITEMW item{};
    item.iSubItem = sub;
    item.pszText = buffer;
    item.cchTextMax = 32;
    const LRESULT n =
        SendMessageW(view, LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return n == 0 && buffer[0] == 0 ? u"<none>" : std::u16string(buffer);
}

} // namespace

// Each refusal is followed by checks that the four rows are still there and the parent heard
// nothing; the resizing and deleting come last because they change the view.
TEST(ControlListViewTest, ColumnsItemsAndSubItemsWithTheIndexesAndMasksItRefuses)
{
    CReport r;
    const HWND view = r.view;
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(Text(view, 1, 2), u"Tray 2");
    const QvEmu::CReportView seen = QvEmu::ReadListView(view);
    ASSERT_EQ(seen.rows.size(), 4u);
    EXPECT_EQ(seen.rows[3].texts, (std::vector<std::u16string>{u"Envelope #10", u"4.1 x 9.5 in",
                                                               u"Manual"}));
    EXPECT_EQ(seen.rows[2].param, 102);

    LVITEMW item{};
    item.mask = LVIF_PARAM | LVIF_TEXT;
    WCHAR buffer[4]{};
    item.pszText = buffer;
    item.cchTextMax = 4;
    item.iItem = 3;
    // LVM_GETITEMW takes the row from the record's iItem, not from wParam, and copies at most
    // cchTextMax characters including the NUL.
    ASSERT_TRUE(SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    EXPECT_EQ(item.lParam, 103);
    EXPECT_EQ(std::u16string(buffer), u"Env"); // cut to the buffer, NUL-terminated

    struct CBad
    {
        int index, sub;
        UINT mask;
    };
    // With four rows and three columns, row 4 and column 3 are the first ones out of range, and -1
    // lies just below it. The last case names a valid cell but adds an unknown mask bit, so the
    // mask alone must make it fail.
    for (const CBad& bad : {CBad{4, 0, LVIF_TEXT}, CBad{-1, 0, LVIF_TEXT}, CBad{0, 3, LVIF_TEXT},
                            CBad{0, -1, LVIF_TEXT}, CBad{0, 0, LVIF_TEXT | 0x00100000u}}) {
        // The trace number tells the cases apart: row 4 gives 400, row -1 gives -100, column 3
        // gives 3, column -1 gives -1, and the bad mask gives 0.
        SCOPED_TRACE(bad.index * 100 + bad.sub);
        LVITEMW b{};
        b.mask = bad.mask;
        b.iItem = bad.index;
        b.iSubItem = bad.sub;
        b.pszText = const_cast<LPWSTR>(u"x");
        EXPECT_FALSE(SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&b)));
        // The set above only reads its text, but a get writes through the pointer, so the literal
        // must be swapped for a real buffer first.
        b.pszText = buffer;
        b.cchTextMax = 4;
        EXPECT_FALSE(SendMessageW(view, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&b)));
    }
    LVITEMW param{};
    param.mask = LVIF_PARAM; // a sub-item has no data of its own
    param.iSubItem = 1;
    EXPECT_FALSE(SendMessageW(view, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&param)));
    LVITEMW sub{};
    sub.mask = LVIF_TEXT;
    sub.iSubItem = 1;
    sub.pszText = const_cast<LPWSTR>(u"x");
    // Only whole rows can be inserted, so a record with a nonzero iSubItem yields -1 instead of an
    // index.
    EXPECT_EQ(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&sub)), -1);
    EXPECT_EQ(SendMessageW(view, LVM_INSERTITEMW, 0, 0), -1);
    EXPECT_FALSE(SendMessageW(view, LVM_DELETEITEM, 4, 0));
    EXPECT_FALSE(r.State(9, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMSTATE, 9, LVIS_SELECTED), 0);
    EXPECT_FALSE(SendMessageW(view, LVM_SETCOLUMNWIDTH, 3, 50));
    LVCOLUMNW col{};
    col.mask = 0x00010000u;
    EXPECT_EQ(SendMessageW(view, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col)), -1);
    EXPECT_EQ(QvEmu::ReadListView(view).rows.size(), 4u);
    EXPECT_TRUE(r.f.notes.empty());

    // Auto sizes: the widest text, the header's too, the last column to the window's edge.
    EXPECT_TRUE(SendMessageW(view, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
    // The fitted width depends on the font, so the test only bounds it: wider than 40 and no
    // longer the original 90.
    const int paper = static_cast<int>(SendMessageW(view, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_GT(paper, 40);
    EXPECT_NE(paper, 90);
    EXPECT_TRUE(SendMessageW(view, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER));
    RECT client{};
    (void)GetClientRect(view, &client);
    // The last column takes what the other two leave. In a client area 318 wide with a first
    // column of 70, it would be 318 - 70 - 90 = 158.
    EXPECT_EQ(SendMessageW(view, LVM_GETCOLUMNWIDTH, 2, 0), client.right - paper - 90);

    EXPECT_TRUE(SendMessageW(view, LVM_DELETEITEM, 1, 0));
    EXPECT_EQ(r.f.Codes(), (std::vector<UINT>{LVN_DELETEITEM}));
    EXPECT_EQ(r.f.notes[0].item, 1);
    // Deleting A4 moves the later rows up by one, so Legal goes from index 2 to 1.
    EXPECT_EQ(Text(view, 1, 0), u"Legal");
    EXPECT_TRUE(SendMessageW(view, LVM_DELETEALLITEMS, 0, 0));
    EXPECT_EQ(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST(ControlListViewTest, StatesSetByTheParentNotifyAsAUsersAndMayBeRefused)
{
    CReport r(LVS_EX_FULLROWSELECT, LVS_SINGLESEL);
    EXPECT_TRUE(r.State(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    // Selection and focus are set in one message on one item, so they share a single pair of
    // notifications; notes[1] is the "changed" half.
    EXPECT_EQ(r.f.Codes(), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
    EXPECT_EQ(r.f.notes[1].item, 1);
    EXPECT_EQ(r.f.notes[1].newStates, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(r.f.notes[1].changed, LVIF_STATE);
    // One selection in a single-selection view: the old one goes first.
    r.f.notes.clear();
    // The mask covers only the selection, so the focus stays on item 1. Four notifications follow:
    // a pair for item 1 losing its selection, then a pair for item 2 gaining it, with the
    // "changed" halves at 1 and 3.
    EXPECT_TRUE(r.State(2, LVIS_SELECTED, LVIS_SELECTED));
    ASSERT_EQ(r.f.notes.size(), 4u);
    EXPECT_EQ(r.f.notes[1].item, 1);
    EXPECT_EQ(r.f.notes[1].newStates, LVIS_FOCUSED);
    EXPECT_EQ(r.f.notes[3].item, 2);
    EXPECT_EQ(SendMessageW(r.view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessageW(r.view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
    // The search begins after the given item. From -1 it covers every row and finds 2, but from 2
    // only row 3 is left, and that is not selected.
    EXPECT_EQ(SendMessageW(r.view, LVM_GETNEXTITEM, 2, LVNI_SELECTED), -1);
    // The reply holds only bits asked for in the mask; LVIS_CUT is asked for but not set, so it is
    // absent.
    EXPECT_EQ(SendMessageW(r.view, LVM_GETITEMSTATE, 2, LVIS_SELECTED | LVIS_CUT), LVIS_SELECTED);
    // The parent refuses: nothing changes and no LVN_ITEMCHANGED comes.
    r.f.notes.clear();
    // A nonzero answer to LVN_ITEMCHANGING vetoes the change. The lambda answers 0 to every other
    // code, so nothing else is affected.
    r.f.answer = [](const CNote& n) { return LRESULT{n.code == LVN_ITEMCHANGING ? 1 : 0}; };
    EXPECT_FALSE(r.State(3, LVIS_CUT, LVIS_CUT));
    EXPECT_EQ(r.f.Codes(), (std::vector<UINT>{LVN_ITEMCHANGING}));
    EXPECT_EQ(SendMessageW(r.view, LVM_GETITEMSTATE, 3, LVIS_CUT), 0);
}

// Key presses go to the focused window, so the view takes the focus first, and messages are pumped
// after each press before the state is read.
TEST(ControlListViewTest, TheKeyboardMovesFocusAndSelectionAfterLvnKeydown)
{
    CReport r;
    ASSERT_TRUE(QvEmu::FocusWindow(r.view));
    (void)QvEmu::PumpMessages();
    ASSERT_TRUE(r.State(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    r.f.notes.clear();
    ASSERT_TRUE(QvEmu::PressKey(VK_DOWN));
    (void)QvEmu::PumpMessages();
    // LVN_KEYDOWN first; then item 0 loses its selection, item 1 gains it, the focus moves.
    const std::vector<UINT> codes = r.f.Codes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), LVN_KEYDOWN);
    EXPECT_EQ(r.f.notes.front().key, VK_DOWN);
    QvEmu::CReportView v = QvEmu::ReadListView(r.view);
    EXPECT_EQ(v.focused, 1);
    EXPECT_EQ(v.selected, (std::vector<int>{1}));
    // Each key starts where the one before ended: from row 1, End goes to 3, Up to 2 and Home to
    // 0. Reordering the keys changes the expected rows.
    for (const auto& [key, at] : {std::pair{VK_END, 3}, std::pair{VK_UP, 2}, std::pair{VK_HOME, 0}}) {
        ASSERT_TRUE(QvEmu::PressKey(key));
        (void)QvEmu::PumpMessages();
        v = QvEmu::ReadListView(r.view);
        EXPECT_EQ(v.focused, at) << key;
        EXPECT_EQ(v.selected, (std::vector<int>{at})) << key;
    }
    ASSERT_TRUE(QvEmu::PressKey(VK_UP)); // already at the top
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(QvEmu::ReadListView(r.view).focused, 0);
}

// Runs the same points with and without full-row selection, since that style alone decides whether
// a point beyond the first column hits its row.
TEST(ControlListViewTest, HitTestsAtTheItemsEdges)
{
    for (const bool fullRow : {true, false}) {
        SCOPED_TRACE(fullRow);
        CReport r(fullRow ? LVS_EX_FULLROWSELECT : 0u);
        // LVM_GETITEMRECT reads the kind of rectangle from the left field and then overwrites the
        // whole record with the answer.
        RECT first{LVIR_BOUNDS, 0, 0, 0};
        ASSERT_TRUE(SendMessageW(r.view, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
        const int h = first.bottom - first.top;
        ASSERT_GT(h, 0);
        struct CCase
        {
            POINT at;
            int item;
            UINT flags;
        };
        // The columns are 90 wide each, so they end at 270: x = 269 is the last pixel inside and
        // 270 the first outside. x = 100 lies in the second column. A rectangle's bottom is
        // exclusive, so first.bottom already belongs to row 1.
        const CCase cases[] = {
            {{5, first.top}, 0, LVHT_ONITEMLABEL},
            {{5, first.bottom - 1}, 0, LVHT_ONITEMLABEL},
            {{5, first.bottom}, 1, LVHT_ONITEMLABEL},
            {{5, first.top - 1}, -1, LVHT_NOWHERE},        // the header
            {{5, first.top + 4 * h}, -1, LVHT_NOWHERE},    // below the last item
            {{269, first.top}, fullRow ? 0 : -1, fullRow ? LVHT_ONITEMLABEL : LVHT_NOWHERE},
            {{270, first.top}, -1, LVHT_NOWHERE},          // right of the columns
            {{100, first.top}, fullRow ? 0 : -1, fullRow ? LVHT_ONITEMLABEL : LVHT_NOWHERE},
        };
        for (const CCase& c : cases) {
            LVHITTESTINFO hit{};
            hit.pt = c.at;
            EXPECT_EQ(SendMessageW(r.view, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), c.item)
                << c.at.x << "," << c.at.y;
            EXPECT_EQ(hit.flags, c.flags) << c.at.x << "," << c.at.y;
        }
    }
}

TEST(ControlListViewTest, ClicksSelectCheckAndNotify)
{
    CReport r(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES);
    // The checkbox is held as a state image index: 1 is unchecked and 2 is checked. A new row
    // starts at 1, and the click on row 1's box below must take it to 2.
    EXPECT_EQ(QvEmu::ReadListView(r.view).rows[0].state & LVIS_STATEIMAGEMASK,
              INDEXTOSTATEIMAGEMASK(1));
    ASSERT_TRUE(QvEmu::ClickListViewItem(r.view, 2));
    QvEmu::CReportView v = QvEmu::ReadListView(r.view);
    EXPECT_EQ(v.selected, (std::vector<int>{2}));
    EXPECT_EQ(v.focused, 2);
    EXPECT_EQ(r.f.notes.back().code, NM_CLICK);
    EXPECT_EQ(r.f.notes.back().item, 2);
    ASSERT_TRUE(QvEmu::ClickListViewItem(r.view, 1, QvEmu::kOnCheckbox));
    v = QvEmu::ReadListView(r.view);
    EXPECT_EQ(v.rows[1].state & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(v.selected, (std::vector<int>{2})); // the checkbox does not select
    r.f.notes.clear();
    ASSERT_TRUE(QvEmu::ClickListViewItem(r.view, 3, QvEmu::kRightClick));
    EXPECT_EQ(r.f.notes.back().code, NM_RCLICK);
    EXPECT_EQ(r.f.notes.back().item, 3);
    r.f.notes.clear();
    ASSERT_TRUE(QvEmu::ClickListViewItem(r.view, 0, QvEmu::kDoubleClick));
    const std::vector<UINT> codes = r.f.Codes();
    // A double click brings several notifications, so the test searches for NM_DBLCLK and does not
    // rely on its position.
    EXPECT_NE(std::find(codes.begin(), codes.end(), NM_DBLCLK), codes.end());
}

TEST(ControlListViewTest, AReportMatchesItsGoldenPicture)
{
    // One selected row gives the picture both looks. LVS_SHOWSELALWAYS keeps the selection drawn
    // although the test never gives the view the focus.
    CReport r;
    (void)r.State(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(r.view);
    EXPECT_TRUE(MatchesGolden(picture, TestDataDir() / "ui" / "report-list-view.png", {8, 0.002}));
}
