// "ListBox" and "ComboBox" as a user and their parent see them: items and their data, errors for
// indexes out of range, owner-drawn items, the bar, and the order of the notifications.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/WinUser.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"

using namespace QvTest;

namespace {

// Sent through the HMENU parameter of CreateWindowExW, which for a WS_CHILD window carries the
// control's id.
constexpr int kId = 9;

// One control under test inside a popup parent of the probe class. The parent's messages land in
// Seen(), from which Notes() picks out the control's own notifications.
struct CListFixture
{
    CListFixture(LPCWSTR className, DWORD style, int height = 120)
    {
        parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 420, 360});
        control = CreateWindowExW(
            0, className, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 10, 10, 160, height,
            parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    }
    // Destroying the parent takes the child control with it. This body runs before the members are
    // destroyed, so the window is gone before probe is.
    ~CListFixture() { (void)DestroyWindow(parent); }

    // The message is a parameter because list boxes and combos use different ones (LB_ADDSTRING,
    // CB_ADDSTRING). Neither LBS_SORT nor CBS_SORT is used here, so the items keep the order
    // given.
    void Add(std::initializer_list<const char16_t*> items, UINT message) const
    {
        for (const char16_t* item : items)
            (void)SendMessageW(control, message, 0, reinterpret_cast<LPARAM>(item));
    }
    // The notification code is the high word of WM_COMMAND's wParam, and lParam is the sending
    // control. Matching both the parent and the control leaves out messages that other windows
    // receive or send. The log is not cleared here, so a second call returns the earlier codes
    // again, followed by the newer ones.
    std::vector<WORD> Notes() const
    {
        std::vector<WORD> out;
        for (const CSeen& s : Seen())
            if (s.window == parent && s.message == WM_COMMAND &&
                reinterpret_cast<HWND>(s.lParam) == control)
                out.push_back(HIWORD(static_cast<DWORD>(s.wParam)));
        return out;
    }
    // The press is only queued by PressKey; pumping here means its notifications are logged before
    // the next step. A failed assertion leaves just this method, not the test that called it.
    void Key(UINT key, unsigned modifiers = QvEmu::kNoKeys) const
    {
        ASSERT_TRUE(QvEmu::PressKey(key, modifiers));
        (void)QvEmu::PumpMessages();
    }
    void Ready() const
    {
        (void)SetFocus(control);
        (void)QvEmu::PumpMessages();
        // Taking the focus notifies the parent as well. Clearing after the pump makes the log
        // start with the first thing the test itself does.
        Seen().clear();
    }

    // Declared first, hence destroyed last, after the windows made from it.
    CProbeClass probe;
    HWND parent = nullptr;
    HWND control = nullptr;
};

// Works for LB_GETTEXT and CB_GETLBTEXT alike, since both answer with the length copied or with
// -1. Neither message takes a buffer size, so item texts here must stay under 64 units, terminator
// included.
std::u16string ItemText(HWND list, UINT message, int index)
{
    WCHAR buffer[64]{};
    const LRESULT n =
        SendMessageW(list, message, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer));
    return n < 0 ? u"<err>" : std::u16string(buffer, static_cast<size_t>(n));
}

} // namespace

TEST(ControlListTest, ItemsDataAndIndexesOutOfRange)
{
    CListFixture f(u"ListBox", LBS_NOTIFY | WS_VSCROLL);
    f.Add({u"one", u"two", u"four"}, LB_ADDSTRING);
    // Inserting at 2 pushes "four" to index 3. Index 9 is beyond the four items there are now, so
    // the next insertion is refused and the count stays at 4.
    EXPECT_EQ(SendMessageW(f.control, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"three")), 2);
    EXPECT_EQ(SendMessageW(f.control, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(SendMessageW(f.control, LB_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(ItemText(f.control, LB_GETTEXT, 2), u"three");
    EXPECT_EQ(SendMessageW(f.control, LB_GETTEXTLEN, 2, 0), 5);
    EXPECT_EQ(SendMessageW(f.control, LB_SETITEMDATA, 1, 77), LB_OKAY);
    EXPECT_EQ(SendMessageW(f.control, LB_GETITEMDATA, 1, 0), 77);
    // A start of -1 searches from the top, and "FOUR" finds "four" at 3 because the match ignores
    // case.
    EXPECT_EQ(SendMessageW(f.control, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(u"FOUR")),
              3);
    EXPECT_EQ(SendMessageW(f.control, LB_GETCURSEL, 0, 0), LB_ERR);
    // One below the range, the first index past the four items, and one far outside. As a WPARAM
    // the -1 becomes a huge unsigned number, which must not pass as a valid index.
    for (int bad : {-1, 4, 1000}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(ItemText(f.control, LB_GETTEXT, bad), u"<err>");
        EXPECT_EQ(SendMessageW(f.control, LB_GETTEXTLEN, static_cast<WPARAM>(bad), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(f.control, LB_GETITEMDATA, static_cast<WPARAM>(bad), 0), LB_ERR);
        EXPECT_EQ(SendMessageW(f.control, LB_SETITEMDATA, static_cast<WPARAM>(bad), 1), LB_ERR);
        EXPECT_EQ(SendMessageW(f.control, LB_DELETESTRING, static_cast<WPARAM>(bad), 0), LB_ERR);
        RECT r{};
        EXPECT_EQ(SendMessageW(f.control, LB_GETITEMRECT, static_cast<WPARAM>(bad),
                               reinterpret_cast<LPARAM>(&r)),
                  LB_ERR);
        // LB_ERR has two meanings here: for 4 and 1000 it is a refusal, while -1 is the regular
        // way to clear the selection and gives the same answer.
        EXPECT_EQ(SendMessageW(f.control, LB_SETCURSEL, static_cast<WPARAM>(bad), 0), LB_ERR);
    }
    // None of the refused calls may have added or removed an item.
    EXPECT_EQ(SendMessageW(f.control, LB_GETCOUNT, 0, 0), 4);
    // Heights: -1 and 0 name the one height of a fixed list; 0 and past 255 are refused.
    EXPECT_EQ(SendMessageW(f.control, LB_SETITEMHEIGHT, static_cast<WPARAM>(-1), 20), LB_OKAY);
    EXPECT_EQ(SendMessageW(f.control, LB_GETITEMHEIGHT, 0, 0), 20);
    EXPECT_EQ(SendMessageW(f.control, LB_SETITEMHEIGHT, 0, 18), LB_OKAY);
    EXPECT_EQ(SendMessageW(f.control, LB_SETITEMHEIGHT, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(f.control, LB_SETITEMHEIGHT, 0, 256), LB_ERR);
    RECT r{};
    EXPECT_EQ(SendMessageW(f.control, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r)), 1);
    // Item 2 starts below two rows of 18 pixels, 2 * 18 = 36, as the list is not scrolled. It also
    // shows that the refused heights 0 and 256 left 18 in force.
    EXPECT_EQ(r.top, 36);
    EXPECT_EQ(r.bottom - r.top, 18);
    // The answer is the number of items left, 4 - 1 = 3, not the index deleted.
    EXPECT_EQ(SendMessageW(f.control, LB_DELETESTRING, 0, 0), 3);
    EXPECT_EQ(SendMessageW(f.control, LB_RESETCONTENT, 0, 0), 0);
    EXPECT_EQ(SendMessageW(f.control, LB_GETCOUNT, 0, 0), 0);
}

TEST(ControlListTest, OnlyAUsersChoiceNotifies)
{
    CListFixture f(u"ListBox", LBS_NOTIFY);
    f.Add({u"a", u"b", u"c"}, LB_ADDSTRING);
    f.Ready();
    // A selection made by message answers with the index and must stay silent, otherwise a parent
    // that sets the selection itself would react to its own change.
    EXPECT_EQ(SendMessageW(f.control, LB_SETCURSEL, 1, 0), 1);
    EXPECT_TRUE(f.Notes().empty());
    // Three user actions follow. The pick selects 2, the Up key moves to 1, and the first click of
    // the double click selects 0. That makes three LBN_SELCHANGE, and the second click adds
    // LBN_DBLCLK.
    ASSERT_TRUE(QvEmu::PickItem(f.control, 2));
    f.Key(VK_UP);
    RECT r{};
    (void)SendMessageW(f.control, LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
    // A point just inside the first row. Item rectangles are in client coordinates, so it has to
    // be converted to screen coordinates for the mouse.
    POINT p{r.left + 4, r.top + 4};
    (void)ClientToScreen(f.control, &p);
    ASSERT_TRUE(QvEmu::DoubleClickAt(p));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Notes(),
              (std::vector<WORD>{LBN_SELCHANGE, LBN_SELCHANGE, LBN_SELCHANGE, LBN_DBLCLK}));
    EXPECT_EQ(SendMessageW(f.control, LB_GETCURSEL, 0, 0), 0);
    (void)SetFocus(f.parent);
    // SetFocus sends its messages before it returns, so no pump is needed before reading the log.
    EXPECT_EQ(f.Notes().back(), LBN_KILLFOCUS);
}

TEST(ControlListTest, AListScrolledByItsBar)
{
    CListFixture f(u"ListBox", WS_VSCROLL, 100);
    // The last letters run past 'Z' into the punctuation after it, which does no harm: the texts
    // only need to differ.
    for (int i = 0; i < 30; ++i) {
        const std::u16string item = u"item " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        (void)SendMessageW(f.control, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    }
    (void)SendMessageW(f.control, LB_SETITEMHEIGHT, 0, 20);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(f.control, SB_VERT, &si));
    // nMax is the last index, 30 - 1 = 29, and the page is the number of whole rows that fit, 100
    // / 20 = 5.
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPage, 5u);
    RECT client{};
    (void)GetClientRect(f.control, &client);
    // The bar is taken as the rightmost SM_CXVSCROLL pixels of the client rectangle, so this is
    // the middle of its width.
    const int x = client.right - GetSystemMetrics(SM_CXVSCROLL) / 2;
    // Takes a height in client coordinates. It pumps after the click so that the top index can be
    // read straight away.
    auto clickBar = [&](int y) {
        POINT p{x, y};
        (void)ClientToScreen(f.control, &p);
        ASSERT_TRUE(QvEmu::ClickAt(p));
        (void)QvEmu::PumpMessages();
    };
    clickBar(client.bottom - 2); // the down arrow
    EXPECT_EQ(SendMessageW(f.control, LB_GETTOPINDEX, 0, 0), 1);
    // Two pixels above the down arrow. A click on the track moves by a page of 5, from 1 to 6.
    clickBar(client.bottom - GetSystemMetrics(SM_CYVSCROLL) - 2); // the track below the thumb
    EXPECT_EQ(SendMessageW(f.control, LB_GETTOPINDEX, 0, 0), 6);
    EXPECT_EQ(GetScrollPos(f.control, SB_VERT), 6);
    clickBar(1); // the up arrow
    EXPECT_EQ(QvEmu::ReadList(f.control).top, 5);
    // The top index stops where the last page shows.
    EXPECT_EQ(SendMessageW(f.control, LB_SETTOPINDEX, 29, 0), LB_OKAY);
    // With 5 rows showing, the last page starts at 30 - 5 = 25. A valid index past that is clamped
    // and still answers LB_OKAY, while 30 is no item at all and is refused.
    EXPECT_EQ(SendMessageW(f.control, LB_GETTOPINDEX, 0, 0), 25);
    EXPECT_EQ(SendMessageW(f.control, LB_SETTOPINDEX, 30, 0), LB_ERR);
}

namespace {

// Reached through a function because the handler in DrawOwnerItems captures nothing and the tests
// need the same log.
std::vector<DRAWITEMSTRUCT>& DrawLog()
{
    static std::vector<DRAWITEMSTRUCT> log;
    return log;
}

// The parent measures owner-drawn items at 22 pixels (18 for a combo's field) and paints each in
// the colour of its data, black when selected.
void DrawOwnerItems()
{
    // Call this before creating the control: a fixed owner-drawn control asks for its heights with
    // WM_MEASUREITEM while it is being created, and a handler set later would miss that.
    DrawLog().clear();
    Handler() = [](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT* answer) {
        if (message == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            // An itemID of -1 stands for the combo's selection field, any other value for a list
            // item.
            m->itemHeight = m->itemID == static_cast<UINT>(-1) ? 18 : 22;
            *answer = TRUE;
            return true;
        }
        if (message != WM_DRAWITEM)
            return false;
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // Stored by value because the structure belongs to the sender and lasts only for the
        // message. The hDC in a stored copy must not be drawn on later.
        DrawLog().push_back(*d);
        // The controls using this handler are made without the "has strings" style, so the value
        // passed when an item is added is kept as its data and comes back here as the colour.
        const COLORREF colour = static_cast<COLORREF>(d->itemData);
        const HBRUSH brush =
            CreateSolidBrush((d->itemState & ODS_SELECTED) != 0 ? RGB(0, 0, 0) : colour);
        RECT r = d->rcItem;
        (void)FillRect(d->hDC, &r, brush);
        (void)DeleteObject(brush);
        *answer = TRUE;
        return true;
    };
}

// Hands over the draws since the last call and leaves the log empty. Calling it and dropping the
// result is how a test forgets earlier painting.
std::vector<DRAWITEMSTRUCT> Draws()
{
    return std::exchange(DrawLog(), {});
}

} // namespace

TEST(ControlListTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheParent)
{
    CProbeClass probe;
    DrawOwnerItems();
    const HWND parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 240});
    const HWND list = CreateWindowExW(
        0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 10, 10, 120, 100, parent,
        reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    ASSERT_NE(list, nullptr);
    // The list is still empty, so this height can only come from the parent's answer at creation.
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 22);
    const COLORREF colours[] = {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)};
    for (COLORREF c : colours)
        (void)SendMessageW(list, LB_ADDSTRING, 0, static_cast<LPARAM>(c));
    // Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is not read as text but stored as the
    // item's data.
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 1, 0), static_cast<LRESULT>(colours[1]));
    (void)SendMessageW(list, LB_SETCURSEL, 1, 0);
    (void)Draws();
    // The log was emptied just before, so what follows is the painting caused by this snapshot
    // alone.
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(parent);
    const std::vector<DRAWITEMSTRUCT> draws = Draws();
    // All three rows fit, 3 * 22 = 66 of 100 pixels, so each is drawn exactly once.
    ASSERT_EQ(draws.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(draws[i].CtlType, static_cast<UINT>(ODT_LISTBOX));
        EXPECT_EQ(draws[i].itemID, i);
        EXPECT_EQ(draws[i].itemAction, ODA_DRAWENTIRE);
        // Masked because the state may carry other flags. Only item 1 was selected.
        EXPECT_EQ(draws[i].itemState & ODS_SELECTED, i == 1 ? ODS_SELECTED : 0u);
        EXPECT_EQ(draws[i].rcItem.top, static_cast<LONG>(22 * i));
        EXPECT_EQ(draws[i].hwndItem, list);
    }
    // The middle item appears black instead of green, as the handler fills a selected item with
    // black.
    EXPECT_TRUE(MatchesGolden(picture, TestDataDir() / "ui" / "owner-drawn-list.png", {8, 0.002}));
    (void)DestroyWindow(parent);
}

namespace {

// One row of the notification table: the control's style, what the user does, and what must be
// seen afterwards.
struct CComboCase
{
    const char* name;
    DWORD style;
    // A plain function pointer, so the lambdas can't capture and get the fixture as an argument.
    // An assertion failing inside one ends the lambda, and the checks after it still run.
    void (*act)(const CListFixture&);
    // The complete list since Ready(), in order; an extra code fails the case just as a missing
    // one does.
    std::vector<WORD> notes;
    // The index selected at the end, -1 for none.
    int selection;
    std::u16string text;
};

} // namespace

TEST(ControlListTest, ComboNotificationsComeInWindowsOrder)
{
    const CComboCase cases[] = {
        {"drop-down list, mouse",
         CBS_DROPDOWNLIST,
         [](const CListFixture& f) { ASSERT_TRUE(QvEmu::PickItem(f.control, 2)); },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP},
         2,
         u"gamma"},
        {"drop-down list, arrows while closed",
         CBS_DROPDOWNLIST,
         [](const CListFixture& f) {
             // From no selection the first Down goes to 0 and the second to 1. The list stays
             // closed, so neither CBN_DROPDOWN nor CBN_CLOSEUP appears.
             f.Key(VK_DOWN);
             f.Key(VK_DOWN);
         },
         {CBN_SELCHANGE, CBN_SELCHANGE},
         1,
         u"beta"},
        {"drop-down list, opened by keys and taken with Enter",
         CBS_DROPDOWNLIST,
         [](const CListFixture& f) {
             // Down already reports CBN_SELCHANGE while the list is open. Enter then confirms with
             // CBN_SELENDOK before the list closes.
             f.Key(VK_F4);
             f.Key(VK_DOWN);
             f.Key(VK_RETURN);
         },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP},
         0,
         u"alpha"},
        {"drop-down list, Alt+Down then Esc",
         CBS_DROPDOWNLIST,
         [](const CListFixture& f) {
             // With Alt, Down opens the list instead of moving the selection, so after Esc there
             // is still nothing selected and no CBN_SELCHANGE was sent.
             f.Key(VK_DOWN, QvEmu::kAlt);
             f.Key(VK_ESCAPE);
         },
         {CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP},
         -1,
         u""},
        {"drop-down, mouse copies the choice into the edit",
         CBS_DROPDOWN,
         [](const CListFixture& f) { ASSERT_TRUE(QvEmu::PickItemText(f.control, u"beta")); },
         {CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP},
         1,
         u"beta"},
        {"drop-down, typing",
         CBS_DROPDOWN,
         [](const CListFixture&) {
             // Each letter gives one pair, CBN_EDITUPDATE before the new text is shown and
             // CBN_EDITCHANGE after, so two letters give four codes. Typing selects no item.
             ASSERT_TRUE(QvEmu::TypeText(u"ab"));
             (void)QvEmu::PumpMessages();
         },
         {CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE},
         -1,
         u"ab"},
    };
    for (const CComboCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control for each row, so no selection, text or open list carries over.
        CListFixture f(u"ComboBox", c.style);
        f.Add({u"alpha", u"beta", u"gamma"}, CB_ADDSTRING);
        f.Ready();
        EXPECT_EQ(SendMessageW(f.control, CB_GETCURSEL, 0, 0), CB_ERR);
        c.act(f);
        EXPECT_EQ(f.Notes(), c.notes);
        const QvEmu::CListView v = QvEmu::ReadList(f.control);
        EXPECT_EQ(v.selection, c.selection);
        EXPECT_EQ(v.editText, c.text);
        EXPECT_FALSE(v.dropped);
        // The focus leaving tells the parent once.
        Seen().clear();
        (void)SetFocus(f.parent);
        // Comparing the whole list also rules out a late CBN_CLOSEUP. In the CBS_DROPDOWN rows the
        // focus may leave from the inner edit, and the parent must still hear of it just once.
        EXPECT_EQ(f.Notes(), (std::vector<WORD>{CBN_KILLFOCUS}));
    }
}

TEST(ControlListTest, ComboMessagesAnswerAsWindowsDoes)
{
    CListFixture f(u"ComboBox", CBS_DROPDOWN, 200);
    f.Add({u"alpha", u"beta"}, CB_ADDSTRING);
    RECT r{};
    (void)GetWindowRect(f.control, &r);
    EXPECT_LT(r.bottom - r.top, 40) << "the height given is the open list's, not the field's";
    EXPECT_EQ(SendMessageW(f.control, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(QvEmu::ReadList(f.control).editText, u"beta");
    // An index past the end answers CB_ERR and also drops the current selection, which is why the
    // next query finds none although 1 was selected before.
    EXPECT_EQ(SendMessageW(f.control, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(f.control, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(ItemText(f.control, CB_GETLBTEXT, 1), u"beta");
    EXPECT_EQ(ItemText(f.control, CB_GETLBTEXT, 2), u"<err>");
    // The answer is the new width, wider than the 160 pixels of the control itself. It is read
    // back below once the list is open.
    EXPECT_EQ(SendMessageW(f.control, CB_SETDROPPEDWIDTH, 300, 0), 300);
    EXPECT_EQ(SendMessageW(f.control, CB_SETMINVISIBLE, 0, 0), FALSE);
    EXPECT_EQ(SendMessageW(f.control, CB_SETMINVISIBLE, 5, 0), TRUE);
    COMBOBOXINFO info{};
    // The caller states the structure's size before the call, and a wrong size is refused, as the
    // end of this test shows.
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(f.control, &info));
    // The checks below send messages to this window directly, so it has to be the separate edit
    // and not the combo itself.
    ASSERT_NE(info.hwndItem, f.control);
    WCHAR name[16]{};
    (void)GetClassNameW(info.hwndItem, name, 16);
    EXPECT_EQ(std::u16string(name), u"Edit");
    EXPECT_EQ(GetParent(info.hwndList), f.control);
    (void)SendMessageW(f.control, CB_LIMITTEXT, 4, 0);
    // The limit is set on the combo but read from the edit, which shows that it is passed on.
    EXPECT_EQ(QvEmu::ReadEdit(info.hwndItem).limit, 4u);
    (void)SetWindowTextW(info.hwndItem, u"abcdef");
    // The low word is the start and the high word the end, so 1 and 3 select "bc". The six letters
    // went in despite the limit of 4, which binds typing and not text set by the program.
    EXPECT_EQ(SendMessageW(f.control, CB_SETEDITSEL, 0, MAKELPARAM(1, 3)), TRUE);
    EXPECT_EQ(QvEmu::ReadEdit(info.hwndItem).selStart, 1u);
    EXPECT_EQ(SendMessageW(f.control, CB_SHOWDROPDOWN, TRUE, 0), TRUE);
    EXPECT_EQ(SendMessageW(f.control, CB_GETDROPPEDSTATE, 0, 0), TRUE);
    EXPECT_EQ(SendMessageW(f.control, CB_GETDROPPEDWIDTH, 0, 0), 300);
    (void)SendMessageW(f.control, CB_SHOWDROPDOWN, FALSE, 0);
    info.cbSize = 8;
    EXPECT_FALSE(GetComboBoxInfo(f.control, &info));
}

TEST(ControlListTest, AnOpenDropDownMatchesItsGoldenPicture)
{
    CProbeClass probe;
    DrawOwnerItems();
    const HWND parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 260});
    const HWND combo = CreateWindowExW(
        0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10,
        150, 200, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    // Index -1 asks for the selection field and 0 for the list items, which the parent measured
    // separately as 18 and 22.
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 18);
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0), 22);
    for (COLORREF c : {RGB(200, 0, 0), RGB(0, 160, 0), RGB(0, 0, 200)})
        (void)SendMessageW(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(c));
    (void)SendMessageW(combo, CB_SETCURSEL, 2, 0);
    (void)SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    (void)Draws();
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(parent);
    const std::vector<DRAWITEMSTRUCT> draws = Draws();
    // One draw for the selection field plus three for the dropped items. The field comes first and
    // shows the selected item, 2.
    ASSERT_EQ(draws.size(), 4u);
    EXPECT_EQ(draws[0].itemState & ODS_COMBOBOXEDIT, ODS_COMBOBOXEDIT);
    EXPECT_EQ(draws[0].itemID, 2u);
    // Items in the dropped list also name the combo as their control, so the parent need not know
    // of the inner list window.
    for (const DRAWITEMSTRUCT& d : draws) {
        EXPECT_EQ(d.CtlType, static_cast<UINT>(ODT_COMBOBOX));
        EXPECT_EQ(d.hwndItem, combo);
    }
    EXPECT_TRUE(MatchesGolden(picture, TestDataDir() / "ui" / "open-drop-down.png", {8, 0.002}));
    // A keyboard move redraws the two items at once as selection changes.
    (void)SetFocus(combo);
    (void)Draws();
    // The list is still open with 2 selected, so Up moves to 1. No snapshot is taken, so these
    // draws come from the key press itself.
    ASSERT_TRUE(QvEmu::PressKey(VK_UP));
    (void)QvEmu::PumpMessages();
    bool selectDraw = false;
    for (const DRAWITEMSTRUCT& d : Draws())
        selectDraw = selectDraw || d.itemAction == ODA_SELECT;
    EXPECT_TRUE(selectDraw);
    (void)DestroyWindow(parent);
}

TEST(ControlListTest, AnOwnerDrawnComboHandsItsFontToTheOwner)
{
    CProbeClass probe;
    // Filled by the handler through a reference, so it has to outlive the painting.
    std::vector<std::pair<UINT, HGDIOBJ>> fonts; // (item state, the font selected in the DC)
    Handler() = [&fonts](HWND, UINT message, WPARAM, LPARAM lParam, LRESULT* answer) {
        if (message != WM_DRAWITEM)
            return false;
        const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // SelectObject returns the object it replaces, so selecting a stock font reveals the
        // current one. It is put back at once, leaving the DC as the control prepared it.
        const HGDIOBJ current = SelectObject(d->hDC, GetStockObject(SYSTEM_FONT));
        (void)SelectObject(d->hDC, current);
        fonts.emplace_back(d->itemState, current);
        *answer = TRUE;
        return true;
    };
    const HWND parent = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 260});
    const HWND combo = CreateWindowExW(
        0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED, 10, 10,
        150, 200, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(kId)), nullptr, nullptr);
    ASSERT_NE(combo, nullptr);
    LOGFONTW lf{};
    // A negative height asks for the character height without the internal leading.
    lf.lfHeight = -11;
    // WM_SETFONT does not hand over ownership: the test keeps the font alive while the combo uses
    // it and deletes it after the windows are gone.
    const HFONT font = CreateFontIndirectW(&lf);
    (void)SendMessageW(combo, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    for (LPARAM data : {1, 2})
        (void)SendMessageW(combo, CB_ADDSTRING, 0, data);
    (void)SendMessageW(combo, CB_SETCURSEL, 1, 0);
    (void)SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
    (void)QvEmu::SnapshotWindow(parent);
    // The selection field and both dropped items.
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].first & ODS_COMBOBOXEDIT, ODS_COMBOBOXEDIT);
    for (const auto& [state, selected] : fonts) {
        SCOPED_TRACE(state);
        // Compares handles, so a different font of the same look would fail too.
        EXPECT_EQ(selected, font);
    }
    (void)DestroyWindow(parent);
    (void)DeleteObject(font);
}
