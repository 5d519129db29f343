// Popup menus over a small layout: a button's menu and a control's help menu opened as a user
// opens them, the tree they show (ids, texts, checks, dimmed items, separators, padding) and an
// item chosen by script.
#include "ui/controls/CMenuEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <string_view>
#include <vector>

#include "core/description/CResourceHandler.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/sheet/DisplayFixture.h"
#include "ui/controls/CCtrCreator.h"
#include "ui/controls/CMenuItems.h"

namespace {

using namespace Qvpf;

// Size's first option is hidden and its last dimmed. MN_Menu starts with a separator, has two in
// a row and ends with one; MN_ContextMenu has the same shape.
constexpr std::string_view kMenusDescription = R"(*RegSubKey: MenusTest
*DefaultStringDLL: Lay
*DefaultLayoutDLL: Lay
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: Size
{
    *DefaultOption: B
    *Option: A
    {
    }
    *Option: B
    {
    }
    *Option: C
    {
    }
    *Option: D
    {
    }
    *Option: E
    {
    }
}
*Feature: Help
{
}
*Feature: OpenPlain
{
    *Action: OpenDialog
    {
        *Target: DLG_Plain
    }
}
*Feature: OpenVersions
{
    *Action: OpenDialog
    {
        *Target: DLG_Plain
    }
}
*Feature: MenuSetup
{
    *Action: OpenMenu
    {
        *Target: MN_Menu
    }
}
*Feature: SizeSetup
{
    *Action: OpenMenu
    {
        *Target: MN_Size
    }
}
*Feature: Hidden
{
    *Option: H
    {
    }
}
*ConstraintsArray: HideFeature
{
    *Constraint: LIST(Hidden, HIDE, NONE)
}
*ConstraintsArray: HideSizeA
{
    *Constraint: LIST(Size.A, HIDE, NONE)
}
*ConstraintsArray: DimSizeE
{
    *Constraint: LIST(Size.E, DIMOUT, NONE)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *PushButton: BTN_Menu
    {
        *Feature: MenuSetup
        *Resource: RESDLL.Lay.2001
        *HelpTopic: menu.htm
    }
    *PushButton: BTN_Size
    {
        *Feature: SizeSetup
        *Resource: RESDLL.Lay.2002
    }
    *Menu: MN_Menu
    {
        *MenuSeparator: MS_Lead
        {
        }
        *MenuItem: MI_Plain
        {
            *Feature: OpenPlain
        }
        *MenuSeparator: MS_One
        {
        }
        *MenuSeparator: MS_Two
        {
        }
        *Menu: MN_Sub
        {
            *MenuItem: MI_Size
            {
                *Feature: Size
            }
        }
        *MenuItem: MI_Hidden
        {
            *Feature: Hidden
        }
        *MenuSeparator: MS_Tail
        {
        }
    }
    *Menu: MN_Size
    {
        *Feature: Size
        *MenuItem: MI_SizeItems
        {
            *Feature: Size
        }
    }
    *Menu: MN_Paper
    {
        *MenuItem: MI_PaperSize
        {
            *Feature: Size
        }
    }
    *Menu: MN_Gone
    {
        *Feature: Hidden
        *MenuItem: MI_GoneItem
        {
            *Feature: OpenPlain
        }
    }
    *Menu: MN_ContextMenu
    {
        *MenuSeparator: MS_CtxLead
        {
        }
        *MenuItem: MI_Help
        {
            *Feature: Help
        }
        *MenuSeparator: MS_CtxOne
        {
        }
        *MenuSeparator: MS_CtxTwo
        {
        }
        *MenuItem: MI_Versions
        {
            *Feature: OpenVersions
        }
        *MenuSeparator: MS_CtxTail
        {
        }
    }
}
*Dialog: DLG_Plain
{
    *Resource: RESDLL.Lay.402
}
*LayoutHierarchy: DOCPROP
{
    *Dialog: DLG_Test
    *Dialog: DLG_Plain
}
)";

// Buttons 200 pixels wide at the dialog's scale.
constexpr std::string_view kMenusResources = R"(
language 0x0409
dialog 300
  caption "Menus"
  font 8 "MS Shell Dlg"
  rect 0 0 300 200
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 2001 Button "" 7 7 120 14 WS_TABSTOP
  item 2002 Button "" 7 27 120 14 WS_TABSTOP
end
dialog 402
  caption "Dialog"
  font 8 "MS Shell Dlg"
  rect 0 0 200 100
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 1 Button "OK" 10 80 50 14 BS_DEFPUSHBUTTON WS_TABSTOP
  item 2 Button "Cancel" 70 80 50 14 WS_TABSTOP
end
)";

using QvEmu::CShownMenuItem;

// Tests reach the menus in two ways. ClickButton goes the whole way from a mouse click to the menu
// shown, and its result is the emulation's record of that menu; Create makes a single entry
// straight from the creator, for looking at its items without showing it. Unlike the controls'
// fixture, this one opens the dialog in SetUp.
class MenusTest : public ::testing::Test
{
protected:
    // The order matters: names and actions go into the model before the dialog opens, and the
    // constraints are evaluated after it, so that Hidden and Size.A are hidden and Size.E dimmed
    // when a test asks for a menu.
    void SetUp() override
    {
        ASSERT_TRUE(f.ready);
        f.data.SetResourceHandler(&resources);
        // The ampersands are the names' own. "P&lain" has it inside the word, so the "&Plain" a
        // menu shows can only come from the menu's handling of accelerators.
        f.model->names = {
            {"Size", u"Size"},      {"Size.A", u"&Small"},    {"Size.B", u"&Medium"},
            {"Size.C", u"&Large"},  {"Size.D", u"&Huge"},     {"Size.E", u"&Vast"},
            {"Help", u"Help"},      {"OpenPlain", u"P&lain"}, {"OpenVersions", u"About"},
            {"MenuSetup", u"Menu"}, {"SizeSetup", u"Sizes"}};
        const struct
        {
            const char* feature;
            // The verb, then the target. For the two OpenMenu rows the target is the layout's name
            // of the menu, MN_Menu or MN_Size.
            std::vector<std::string> action;
        } actions[] = {{"OpenPlain", {"OpenDialog", "DLG_Plain"}},
                       {"OpenVersions", {"OpenDialog", "DLG_Plain"}},
                       {"MenuSetup", {"OpenMenu", "MN_Menu"}},
                       {"SizeSetup", {"OpenMenu", "MN_Size"}}};
        for (const auto& a : actions)
            f.model->At(a.feature).attributes["*Action:"] = a.action;
        // The answers are shared by the whole process. With none scripted, a menu that opens
        // counts as dismissed and reports 0 as chosen.
        QvEmu::ScriptMenuAnswers({});
        ASSERT_NE(f.Open(), nullptr);
        // The rules evaluated, as the sheet has them when a menu opens.
        (void)f.data.OnEvent();
    }
    // A test that stops early may leave an answer unused, and the next menu shown would take it.
    void TearDown() override { QvEmu::ScriptMenuAnswers({}); }

    // The last menu shown, after a click on the button.
    QvEmu::CShownMenu ClickButton(int id)
    {
        RECT rect{};
        (void)GetWindowRect(GetDlgItem(f.window, id), &rect);
        // EXPECT rather than ASSERT, as GoogleTest's fatal assertions need a function that returns
        // void.
        EXPECT_TRUE(QvEmu::ClickAt({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}));
        (void)QvEmu::PumpMessages();
        // The last entry of the list is returned, whichever click it came from, so a click that
        // shows no menu can hand back an older one.
        const std::vector<QvEmu::CShownMenu> shown = QvEmu::ShownMenus();
        return shown.empty() ? QvEmu::CShownMenu{} : shown.back();
    }
    // Builds the entry with 1 as its first id, so ids can be counted from there. The creator is a
    // local and is gone when the caller gets the entry, which the caller owns.
    std::unique_ptr<CCtrlBase> Create(int32_t type, const std::string& name)
    {
        CCtrCreator creator(f.data, f.info);
        return creator.CreateMenuEntry(f.window, type, name, 1);
    }

    QvTest::CDisplayFixture f{kMenusDescription, kMenusResources};
    Qvpf::CResourceHandler resources{u"C:\\drv"};
};

// What a test expects of one shown item. Submenus are not part of it; their items are compared by
// a call of their own.
struct ExpectedItem
{
    UINT id;
    UINT type;
    // Compared as a whole, not flag by flag: 0 means enabled and unchecked, and an extra flag
    // fails the test.
    UINT state;
    // Left empty for separators, whose text is not compared.
    std::u16string text;
};

// Checks one level of a menu, in order. Pass an item's submenu list to check the level below.
void ExpectItems(const std::vector<CShownMenuItem>& items,
                 const std::vector<ExpectedItem>& expected)
{
    // Guards the indexing below. It leaves only this function; the calling test carries on.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].id, expected[i].id);
        EXPECT_EQ(items[i].type, expected[i].type);
        EXPECT_EQ(items[i].state, expected[i].state);
        // MFT_STRING is 0, so it has to be tested by equality; masking with it would give 0 for
        // any type.
        if (expected[i].type == MFT_STRING)
            EXPECT_EQ(items[i].text, expected[i].text);
    }
}

// The ids run MN_Menu 1, MI_Plain 2, MS_One 3, MN_Sub 4, then the options B to E of its item 5 to
// 8. An entry added to the layout ahead of another moves the ids after it, here and in the tests
// that script a choice.
TEST_F(MenusTest, AButtonsMenuNumbersDepthFirstAndDropsSurplusSeparators)
{
    const QvEmu::CShownMenu shown = ClickButton(2001);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, and
    // TPM_NONOTIFY keeps the owner from being notified.
    EXPECT_EQ(shown.flags, TPM_RETURNCMD | TPM_NONOTIFY);
    EXPECT_EQ(shown.owner, f.window);
    RECT button{};
    (void)GetWindowRect(GetDlgItem(f.window, 2001), &button);
    // The menu hangs from the button's lower left corner, in screen coordinates.
    EXPECT_EQ(shown.at.x, button.left);
    EXPECT_EQ(shown.at.y, button.bottom);
    // The root's own item takes id 1; the hidden item, the first separator, the second of two
    // and the last take none.
    ASSERT_EQ(shown.items.size(), 3u);
    EXPECT_EQ(shown.items[0].id, 2u);
    EXPECT_EQ(shown.items[1].id, 3u);
    EXPECT_EQ(shown.items[1].type, MFT_SEPARATOR);
    EXPECT_EQ(shown.items[2].id, 4u);
    // Each text's own accelerator gives way to the menu's. The first item is padded to the
    // uncaptioned menu's button; nothing else is.
    const std::u16string& plain = shown.items[0].text;
    // "&Plain" is six characters long, so more than six means at least one blank of padding;
    // without this the search for a non-blank below would pass on an unpadded text.
    ASSERT_GT(plain.size(), 6u);
    EXPECT_EQ(plain.substr(0, 6), u"&Plain");
    EXPECT_EQ(plain.find_first_not_of(u' ', 6), std::u16string::npos);
    // The submenu's items follow its own id; the hidden option takes none, the current one is
    // checked, the dimmed one disabled.
    ExpectItems(shown.items[2].submenu, {{5, MFT_STRING, MFS_CHECKED, u"&Medium"},
                                         {6, MFT_STRING, 0, u"&Large"},
                                         {7, MFT_STRING, 0, u"&Huge"},
                                         {8, MFT_STRING, MFS_DISABLED, u"&Vast"}});
}

TEST_F(MenusTest, AScriptedChoiceSelectsItsOptionAndADismissedMenuNothing)
{
    // Id 7 is option D: B is 5 and C is 6, as the hidden A takes no id.
    QvEmu::ScriptMenuAnswers({{7, {}}});
    EXPECT_EQ(ClickButton(2001).chosen, 7u);
    EXPECT_EQ(f.Setting("Size"), "D");

    // A dimmed option is refused by the menu itself; so is a dismissed menu.
    QvEmu::ScriptMenuAnswers({{8, {}}});
    // The first click uses up the one scripted answer, 8, which is the dimmed E; the second finds
    // none left and counts as dismissed. Both report 0.
    EXPECT_EQ(ClickButton(2001).chosen, 0u);
    EXPECT_EQ(ClickButton(2001).chosen, 0u);
    EXPECT_EQ(f.Setting("Size"), "D");
}

TEST_F(MenusTest, WithoutChangesAllowedOnlyTheCurrentOptionStaysEnabled)
{
    // Set before the entry is made, because the states are read from its items as soon as it
    // exists.
    f.info.mayChange = 0;
    const std::unique_ptr<CCtrlBase> made = Create(kLayoutTypeMenuItem, "MI_SizeItems");
    auto* items = dynamic_cast<CMenuItems*>(made.get());
    ASSERT_NE(items, nullptr);
    std::vector<UINT> states;
    for (const auto& item : items->GetItems())
        states.push_back(item->fState);
    // Four states for B, C, D and E, as A is hidden. B is the default and stays checked without
    // being disabled. E is dimmed by its constraint in any case, so C and D are the ones that show
    // the effect.
    EXPECT_EQ(states, (std::vector<UINT>{MFS_CHECKED, MFS_DISABLED, MFS_DISABLED, MFS_DISABLED}));
}

TEST_F(MenusTest, ACaptionedMenuIsNotPaddedAndAHiddenMenuTakesNoIds)
{
    const QvEmu::CShownMenu shown = ClickButton(2002);
    ASSERT_FALSE(shown.items.empty());
    EXPECT_EQ(shown.items[0].id, 2u);
    // An exact match, so a single blank of padding would fail. MN_Size differs from MN_Menu in
    // having a feature, and with it a caption.
    EXPECT_EQ(shown.items[0].text, u"&Medium");

    // The creator still returns an object for a menu whose feature is hidden; it is just empty.
    const std::unique_ptr<CCtrlBase> gone = Create(kLayoutTypeMenu, "MN_Gone");
    auto* menu = dynamic_cast<CMenu*>(gone.get());
    ASSERT_NE(menu, nullptr);
    // Numbering started at 1 and is still there, so neither the menu nor its item used an id. The
    // item's own feature, OpenPlain, is not hidden: it is left out because of its parent.
    EXPECT_EQ(menu->GetNextId(), 1u);
    EXPECT_TRUE(menu->GetChildren().empty());
    EXPECT_TRUE(menu->GetItems().empty());
}

TEST_F(MenusTest, TheHelpMenuKeepsItsFirstAndLastSeparators)
{
    RECT rect{};
    const HWND button = GetDlgItem(f.window, 2001);
    (void)GetWindowRect(button, &rect);
    // Scripted before the message is sent, since the menu opens and closes within SendMessageW.
    // Here the leading separator has id 1 and the help item 2.
    QvEmu::ScriptMenuAnswers({{2, {}}});
    // Calls recorded earlier may already be in the list, so the test compares the count before and
    // after.
    const size_t helpCalls = QvEmu::HelpCalls().size();
    (void)SendMessageW(f.window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(button),
                       MAKELPARAM(rect.left + 3, rect.top + 4));
    const std::vector<QvEmu::CShownMenu> all = QvEmu::ShownMenus();
    ASSERT_FALSE(all.empty());
    const QvEmu::CShownMenu& shown = all.back();
    // The menu opens at the point carried by the message. The offsets 3 and 4 keep that point
    // apart from the button's corner, where a button's menu would open.
    EXPECT_EQ(shown.at.x, rect.left + 3);
    EXPECT_EQ(shown.at.y, rect.top + 4);
    // Of the two separators in a row one is dropped here too, and takes no id: the five items are
    // numbered 1 to 5 without a gap.
    ExpectItems(shown.items, {{1, MFT_SEPARATOR, 0, {}},
                              {2, MFT_STRING, 0, u"&Help"},
                              {3, MFT_SEPARATOR, 0, {}},
                              {4, MFT_STRING, 0, u"&About"},
                              {5, MFT_SEPARATOR, 0, {}}});
    // The help item was chosen: with no help file for the printer nothing opens.
    EXPECT_EQ(shown.chosen, 2u);
    EXPECT_EQ(QvEmu::HelpCalls().size(), helpCalls);
}

TEST_F(MenusTest, PaperSizesPutOneSeparatorBeforeTheOtherFormTypes)
{
    // Standard sizes, then two of other kinds: one separator, whose id the choice skips.
    const char* const formTypes[][2] = {{"B", "0"}, {"C", "0"}, {"D", "1"}, {"E", "2"}};
    // The attribute is set for the four visible options before the entry is made; A is hidden and
    // needs none.
    for (const auto& [option, type] : formTypes)
        f.model->At("Size").optionAttributes[option]["FormType"] = {type};
    const std::unique_ptr<CCtrlBase> made = Create(kLayoutTypeMenu, "MN_Paper");
    auto* menu = dynamic_cast<CMenu*>(made.get());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetChildren().size(), 1u);
    EXPECT_NE(dynamic_cast<CMenuItems_PaperSize*>(menu->GetChildren()[0].get()), nullptr);
    std::vector<UINT> types;
    for (const auto& item : menu->GetChildren()[0]->GetItems())
        types.push_back(item->fType);
    // D and E have different types, 1 and 2, yet no second separator stands between them: the one
    // separator marks the end of type 0.
    EXPECT_EQ(types,
              (std::vector<UINT>{MFT_STRING, MFT_STRING, MFT_SEPARATOR, MFT_STRING, MFT_STRING}));
    // The menu takes 1, B 2, C 3, the separator 4 and D 5. Had the separator no id, 5 would be E,
    // which is dimmed and could not be chosen.
    QvEmu::ScriptMenuAnswers({{5, {}}});
    EXPECT_TRUE(menu->TrackPopup({10, 10}));
    EXPECT_EQ(f.Setting("Size"), "D");
}

TEST_F(MenusTest, TheCreatorNamesItsMenuClasses)
{
    const struct
    {
        int32_t type;
        const char* name;
        // The exact class expected, or null where the creator should make nothing, as for the item
        // of the hidden feature.
        const std::type_info* made;
    } cases[] = {{kLayoutTypeMenu, "MN_Menu", &typeid(CMenu)},
                 {kLayoutTypeMenuItem, "MI_Plain", &typeid(CMenuAction)},
                 {kLayoutTypeMenuItem, "MI_Size", &typeid(CMenuItems)},
                 {kLayoutTypeMenuItem, "MI_Hidden", nullptr},
                 {kLayoutTypeMenuSeparator, "MS_Lead", &typeid(CMenuSeparator)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CCtrlBase> made = Create(c.type, c.name);
        const CCtrlBase* entry = made.get();
        // Compares the object's own class, so a derived class does not pass for its base as it
        // would with dynamic_cast. The null check has to come first: typeid of a dereferenced null
        // pointer throws.
        EXPECT_EQ(entry != nullptr ? &typeid(*entry) : nullptr, c.made);
    }
}

} // namespace
