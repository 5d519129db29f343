// Popup menus: items by position and command, their states, destroyed menus, and the menu loop
// the script answers in place of a user.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/WinUser.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/emu/EmuWindows.h"
#include "tests/platform/user/WindowProbe.h"

using namespace QvTest;

namespace {

enum : UINT
{
    kOpen = 101,
    kSave = 102,
    kA4 = 201,
    kLetter = 202,
    kGone = 203
};

// The mask decides which of the fields set here a menu call reads, so a caller may leave the
// others at their defaults. The cast is needed because the same record also serves to read text
// back into a buffer; inserting an item only reads the string.
MENUITEMINFOW Item(UINT mask, UINT id, LPCWSTR text, UINT state = 0, HMENU sub = nullptr)
{
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = mask;
    info.wID = id;
    info.fType = MFT_STRING;
    info.fState = state;
    info.hSubMenu = sub;
    info.dwTypeData = const_cast<LPWSTR>(text);
    return info;
}

// "&Open", a separator, "&Paper" > {"A4", "Letter" (checked), "Legal" (greyed)}, "&Save".
struct CMenuFixture
{
    // The submenu is made before the item that refers to it, since that item carries its handle.
    // Failures are reported with EXPECT because a fatal assertion cannot be used in a constructor.
    CMenuFixture()
    {
        window = probe.Make(nullptr, WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100});
        paper = CreatePopupMenu();
        menu = CreatePopupMenu();
        MENUITEMINFOW a4 = Item(MIIM_STATE | MIIM_ID | MIIM_TYPE, kA4, u"A4");
        MENUITEMINFOW letter =
            Item(MIIM_STATE | MIIM_ID | MIIM_TYPE, kLetter, u"Letter", MFS_CHECKED);
        MENUITEMINFOW legal = Item(MIIM_STATE | MIIM_ID | MIIM_TYPE, kGone, u"Legal", MFS_DISABLED);
        EXPECT_TRUE(InsertMenuItemW(paper, 0, TRUE, &a4));
        EXPECT_TRUE(InsertMenuItemW(paper, 1, TRUE, &letter));
        EXPECT_TRUE(InsertMenuItemW(paper, 99, TRUE, &legal)); // past the end appends
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING, kOpen, u"&Open"));
        EXPECT_TRUE(AppendMenuW(menu, MF_SEPARATOR, 0, nullptr));
        // MIIM_SUBMENU hands the submenu to the item, and from then on it belongs to the parent
        // menu. The command id is left at 0.
        MENUITEMINFOW sub =
            Item(MIIM_STATE | MIIM_ID | MIIM_TYPE | MIIM_SUBMENU, 0, u"&Paper", 0, paper);
        // Two items exist by now, so position 2 is the end. The final order is Open 0, separator
        // 1, Paper 2, Save 3, and the tests address items by these positions.
        EXPECT_TRUE(InsertMenuItemW(menu, 2, TRUE, &sub));
        EXPECT_TRUE(AppendMenuW(menu, MF_STRING, kSave, u"&Save"));
    }
    // Destroying the menu takes the submenu along, so paper needs no call of its own. A test that
    // destroys the menu itself must set the member to null first.
    ~CMenuFixture()
    {
        (void)DestroyMenu(menu);
        (void)DestroyWindow(window);
    }

    // Declared first and so destroyed last: the window made through it is gone before the probe
    // goes.
    CProbeClass probe;
    HWND window = nullptr;
    HMENU menu = nullptr;
    // Borrowed once attached to menu; it is not valid after that menu is destroyed.
    HMENU paper = nullptr;
};

// Keeps the recorded order and drops unrelated window messages, so comparing the result with a
// list checks order and number at once.
std::vector<UINT> MenuMessages(HWND window)
{
    std::vector<UINT> out;
    for (UINT m : MessagesOf(window))
        if (m == WM_ENTERMENULOOP || m == WM_INITMENUPOPUP || m == WM_EXITMENULOOP ||
            m == WM_COMMAND)
            out.push_back(m);
    return out;
}

} // namespace

TEST(MenuTest, ItemsReadBackByPositionAndCommand)
{
    CMenuFixture f;
    ASSERT_EQ(GetMenuItemCount(f.menu), 4);
    ASSERT_EQ(GetMenuItemCount(f.paper), 3);
    // Legal was inserted at position 99, yet it reads back at 2, right behind the other two.
    EXPECT_EQ(GetMenuItemID(f.paper, 2), kGone);
    EXPECT_EQ(GetSubMenu(f.menu, 2), f.paper);
    EXPECT_EQ(GetMenuItemID(f.menu, 2), static_cast<UINT>(-1)); // a submenu item has no command

    // By command the submenu is searched; the text is cut to the buffer and its length answered.
    WCHAR text[4]{u'x', u'x', u'x', u'x'};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE;
    info.dwTypeData = text;
    // The count includes the terminator, so three characters of "Letter" fit and the full length,
    // 6, comes back in the same field. The x filling shows that the terminator was really written.
    info.cch = 4;
    ASSERT_TRUE(GetMenuItemInfoW(f.menu, kLetter, FALSE, &info));
    EXPECT_EQ(std::u16string(text), u"Let");
    EXPECT_EQ(info.cch, 6u);
    EXPECT_EQ(info.fState, MFS_CHECKED);
    EXPECT_EQ(info.fType, MFT_STRING);

    // Check and enable answer the state before; greyed and disabled read back as one.
    EXPECT_EQ(CheckMenuItem(f.menu, kLetter, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    // Position 0 is Open. The last check of this test reads the new mark back by command, which
    // shows that both ways reach the same item.
    EXPECT_EQ(CheckMenuItem(f.menu, 0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
    EXPECT_EQ(EnableMenuItem(f.menu, kSave, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    // The count still holds 6 from the first read, while the buffer has room for 4. A null pointer
    // asks for no text and keeps the call from writing past the array.
    info.dwTypeData = nullptr;
    ASSERT_TRUE(GetMenuItemInfoW(f.menu, 3, TRUE, &info));
    EXPECT_EQ(info.fState, MFS_GRAYED);
    // MF_GRAYED alone was passed before, but the former state comes back with both the greyed and
    // the disabled bit.
    EXPECT_EQ(EnableMenuItem(f.menu, kSave, MF_BYCOMMAND | MF_ENABLED),
              static_cast<BOOL>(MFS_GRAYED));
    ASSERT_TRUE(GetMenuItemInfoW(f.menu, kOpen, FALSE, &info));
    EXPECT_EQ(info.fState, MFS_CHECKED);
}

TEST(MenuTest, MissingItemsAndDestroyedMenusFailWithoutTouchingThem)
{
    CMenuFixture f;
    // The record itself is valid, so the first failures are due to the position or command asked
    // for.
    MENUITEMINFOW info = Item(MIIM_ID, 0, nullptr);
    // Positions run from 0 to 3, so 4 is the first one past the end.
    EXPECT_FALSE(GetMenuItemInfoW(f.menu, 4, TRUE, &info));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(GetMenuItemInfoW(f.menu, 999, FALSE, &info));
    EXPECT_EQ(CheckMenuItem(f.menu, 9, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(-1));
    // Without MF_BYPOSITION the number is a command, as MF_BYCOMMAND is zero.
    EXPECT_EQ(EnableMenuItem(f.menu, 999, MF_GRAYED), -1);
    EXPECT_EQ(GetSubMenu(f.menu, -1), nullptr);
    info.cbSize = 48; // an older, shorter record
    EXPECT_FALSE(InsertMenuItemW(f.menu, 0, TRUE, &info));
    // The refused insert left no half-made item behind.
    EXPECT_EQ(GetMenuItemCount(f.menu), 4);

    // Destroying a menu destroys its submenus; every later call fails.
    const HMENU menu = f.menu, paper = f.paper;
    ASSERT_TRUE(DestroyMenu(menu));
    // Keeps the fixture's destructor from destroying the same handle again; the copies above are
    // what the loop tests.
    f.menu = nullptr;
    for (HMENU gone : {menu, paper}) {
        SCOPED_TRACE(gone == menu ? "menu" : "submenu");
        EXPECT_FALSE(IsMenu(gone));
        EXPECT_EQ(GetMenuItemCount(gone), -1);
        // Read directly after the failing count, before another call can change the last error.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
        EXPECT_FALSE(AppendMenuW(gone, MF_STRING, 1, u"x"));
        EXPECT_EQ(CheckMenuItem(gone, 0, MF_BYPOSITION), static_cast<DWORD>(-1));
        EXPECT_FALSE(DestroyMenu(gone));
    }
    // The owner window still exists, so it is the dead menu that makes this fail.
    EXPECT_FALSE(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, f.window, nullptr));
}

TEST(MenuTest, TheScriptAnswersByIdByPathOrDismisses)
{
    CMenuFixture f;
    (void)EnableMenuItem(f.menu, kSave, MF_GRAYED);
    // One answer is used up by each menu shown, in this order, so the rows of the table below must
    // stay in step with it.
    QvEmu::ScriptMenuAnswers({
        {0, {u"Paper", u"&Letter"}}, // through the submenu, marks ignored
        {kOpen, {}},
        {0, {}},                   // dismissed
        {kSave, {}},               // greyed: nothing chosen
        {0, {u"Paper", u"Legal"}}, // disabled
        {0, {u"Paper"}},           // a submenu is no command
    });
    const struct
    {
        UINT chosen;
        // One WM_INITMENUPOPUP for the menu and one more if the path leads into the submenu.
        // Choosing "Paper" itself gives 1, since the submenu is not opened.
        size_t popups;
    } cases[] = {
        {kLetter, 2}, {kOpen, 1}, {0, 1}, {0, 1}, {0, 2}, {0, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        Seen().clear();
        // With TPM_RETURNCMD the result is the chosen command, and 0 stands for no choice.
        EXPECT_EQ(
            TrackPopupMenu(f.menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, 30, 40, 0, f.window, nullptr),
            static_cast<BOOL>(cases[i].chosen));
        // For the first row this gives enter, two popups, exit. No WM_COMMAND may appear, as the
        // choice was returned instead.
        std::vector<UINT> expected{WM_ENTERMENULOOP};
        expected.insert(expected.end(), cases[i].popups, WM_INITMENUPOPUP);
        expected.push_back(WM_EXITMENULOOP);
        EXPECT_EQ(MenuMessages(f.window), expected);
    }
    // Past the script a menu is dismissed.
    EXPECT_EQ(TrackPopupMenu(f.menu, TPM_RETURNCMD, 0, 0, 0, f.window, nullptr), 0);

    const std::vector<QvEmu::CShownMenu> shown = QvEmu::ShownMenus();
    // Six scripted menus and the one dismissed after the script make seven records.
    ASSERT_EQ(shown.size(), std::size(cases) + 1);
    EXPECT_EQ(shown[0].owner, f.window);
    EXPECT_EQ(shown[0].flags, TPM_RETURNCMD | TPM_RIGHTBUTTON);
    EXPECT_EQ(shown[0].at.x, 30);
    EXPECT_EQ(shown[0].at.y, 40);
    EXPECT_EQ(shown[0].chosen, kLetter);
    ASSERT_EQ(shown[0].items.size(), 4u);
    EXPECT_EQ(shown[0].items[1].type, MFT_SEPARATOR);
    ASSERT_EQ(shown[0].items[2].submenu.size(), 3u);
    EXPECT_EQ(shown[0].items[2].submenu[1].text, u"Letter");
    EXPECT_EQ(shown[0].items[2].submenu[1].state, MFS_CHECKED);
    EXPECT_EQ(shown[0].items[2].submenu[2].state, MFS_DISABLED);
}

TEST(MenuTest, WithoutReturnCmdTheChoiceIsPostedUnlessNoNotify)
{
    CMenuFixture f;
    // One answer for each of the three menus tracked below.
    QvEmu::ScriptMenuAnswers({{kSave, {}}, {kSave, {}}, {kSave, {}}});

    Seen().clear();
    // Without TPM_RETURNCMD the result tells success and not which command was chosen.
    EXPECT_TRUE(TrackPopupMenu(f.menu, TPM_LEFTALIGN, 0, 0, 0, f.window, nullptr));
    EXPECT_EQ(MenuMessages(f.window),
              (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
    (void)QvEmu::PumpMessages(); // the command comes after the loop, through the queue
    const auto command = std::find_if(Seen().begin(), Seen().end(),
                                      [](const CSeen& s) { return s.message == WM_COMMAND; });
    ASSERT_NE(command, Seen().end());
    EXPECT_EQ(command->wParam, static_cast<WPARAM>(kSave));
    // A zero lParam marks a command from a menu; one from a control would carry its window handle.
    EXPECT_EQ(command->lParam, 0);

    Seen().clear();
    // The queue is pumped before looking, or a command posted by mistake would still be waiting
    // there unseen.
    EXPECT_TRUE(TrackPopupMenuEx(f.menu, TPM_NONOTIFY, 0, 0, f.window, nullptr));
    (void)QvEmu::PumpMessages();
    EXPECT_TRUE(MenuMessages(f.window).empty());

    Seen().clear();
    // Silencing the messages does not silence the answer: the command is still returned.
    EXPECT_EQ(TrackPopupMenu(f.menu, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, f.window, nullptr),
              static_cast<BOOL>(kSave));
    (void)QvEmu::PumpMessages();
    EXPECT_TRUE(MenuMessages(f.window).empty());
}
