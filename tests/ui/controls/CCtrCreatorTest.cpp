// The control creator over a layout with a node of each kind: the class each node gets, the
// nodes that get none, and the choices it makes from the nodes' features.
#include "ui/controls/CCtrCreator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <typeinfo>

#include "platform/emu/EmuSystem.h"
#include "tests/ui/controls/GenericControlsFixture.h"
#include "ui/controls/CBitmapCtrl.h"
#include "ui/controls/CButton.h"
#include "ui/controls/CCheckBox.h"
#include "ui/controls/CComboBox.h"
#include "ui/controls/CEditBox.h"
#include "ui/controls/CEditComboBox.h"
#include "ui/controls/CIconCtrl.h"
#include "ui/controls/CListBox.h"
#include "ui/controls/CMenuEntry.h"
#include "ui/controls/CMenuItems.h"
#include "ui/controls/CRadioButtons.h"
#include "ui/controls/CSpinEditBox.h"
#include "ui/controls/CStaticControl.h"
#include "ui/controls/CStaticText.h"
#include "ui/controls/CTreeView.h"

namespace {

using namespace Qvpf;

class CCtrCreatorTest : public QvTest::CGenericControlsTest
{
protected:
    // Uses the data and info of the base fixture, which is complete before this member is built.
    // Most tests call the creator directly, without opening a page.
    CCtrCreator creator{f.data, f.info};
};

TEST_F(CCtrCreatorTest, EachNodeGetsTheClassOfItsTypeOrNone)
{
    // The captions are compared just for controls derived from CCtrlBase; for the others and for
    // nodes without a control the number in the table plays no part.
    const struct
    {
        const char* name;
        const std::type_info* made; // null: no control
        int captionId;
    } cases[] = {
        {"TXT_Plain", &typeid(CStaticText), 0},
        {"TXT_Title", &typeid(CStaticTextTitle), 3},
        {"TXT_Media", &typeid(CStaticTextDescription), 0},
        {"BTN_Cancel", &typeid(CButton), 0},
        {"RBN_Size", &typeid(CRadioButtons), 3},
        {"RBN_Dim", &typeid(CRadioButtons_withGroupBox), 0},
        {"TXT_Control", &typeid(CStaticControl), 3},
        {"CMB_Kind", &typeid(CComboBox), 0},
        {"ICB_Kind", &typeid(CIconicComboBox), 0},
        {"LST_Kind", &typeid(CListBox), 0},
        {"ECB_Kind", &typeid(CEditComboBox), 0},
        {"CHK_Kind", &typeid(CCheckBox), 0},
        {"TRE_Kind", &typeid(CTreeView), 3},
        {"BMP_Kind", &typeid(CBitmapCtrl), 0},
        {"BMP_Two", &typeid(CActionBitmap), 0},
        {"BMP_Three", &typeid(CSelectOptionBitmap), 0},
        {"BMP_Plain", &typeid(CClickBitmap), 0},
        {"ICN_Kind", &typeid(CIconCtrl), 0},
        {"ICO_Kind", &typeid(CClickIconCtrl), 0},
        {"EDT_Text", &typeid(CEditBox), 3},
        {"EDT_Integer", &typeid(CEditBox_Value), 3},
        {"EDT_Float", nullptr, 0},
        {"SPN_Kind", &typeid(CSpinEditBox), 3},
        // A single radio button, a tree node, a menu and containers are no controls.
        {"RBN_Size_A", nullptr, 0},
        {"NOD_Kind", nullptr, 0},
        {"MN_Menu", nullptr, 0},
        {"MI_Items", nullptr, 0},
        {"TAB_Kind", nullptr, 0},
        {"DLG_Test", nullptr, 0},
        {"PSH_Sheet", nullptr, 0},
        {"PAGE_First", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No dialog window is passed: choosing and building the class needs the layout alone.
        const std::unique_ptr<IDspControl> made =
            creator.Create(c.name, nullptr, "DLG_Test", nullptr);
        const IDspControl* control = made.get();
        // typeid of a dereferenced pointer gives the object's real class, so a base class in place
        // of a derived one, such as CStaticText for CStaticTextTitle, fails. Null is sorted out
        // first because typeid would throw std::bad_typeid on it.
        EXPECT_EQ(control != nullptr ? &typeid(*control) : nullptr, c.made);
        if (const auto* base = dynamic_cast<const CCtrlBase*>(control))
            EXPECT_EQ(base->GetCaptionId(), c.captionId);
    }
    // The button and the texts keep the page they are on.
    const auto button = creator.Create("BTN_Cancel", nullptr, "DLG_Test", nullptr);
    // A cast to a reference throws std::bad_cast if the class is wrong, so the test fails there
    // instead of going on with a null pointer.
    EXPECT_EQ(dynamic_cast<CButton&>(*button).GetPageName(), "DLG_Test");
    const auto text = creator.Create("TXT_Plain", nullptr, "DLG_Test", nullptr);
    EXPECT_EQ(dynamic_cast<CStaticText&>(*text).GetPageName(), "DLG_Test");
    // A generic icon button's foreground sits at 8, 8.
    const auto icon = creator.Create("ICO_Kind", nullptr, "DLG_Test", nullptr);
    const POINT offset = dynamic_cast<CClickIconCtrl&>(*icon).GetForegroundOffset();
    EXPECT_EQ(offset.x, 8);
    EXPECT_EQ(offset.y, 8);
    // Nothing is shared between two creations of one node.
    EXPECT_NE(creator.Create("BTN_Cancel", nullptr, "DLG_Test", nullptr), button);
}

TEST_F(CCtrCreatorTest, ANameTheLayoutLacksRaisesTheLayoutsError)
{
    // An unknown name is an error, unlike a known node that simply has no control and gives null.
    // Both ways of creating keep this difference, so a misspelt name in a layout cannot pass for a
    // container.
    EXPECT_THROW((void)creator.Create("NoSuchNode", nullptr, "DLG_Test", nullptr),
                 std::invalid_argument);
    EXPECT_THROW((void)creator.CreateMenuEntry(nullptr, kLayoutTypeMenuItem, "NoSuchNode", 1),
                 std::invalid_argument);
}

TEST_F(CCtrCreatorTest, EditBoxesPicturesAndMenuEntriesAreChosenFromTheirFeatures)
{
    // The rules evaluated, as the sheet has them when a menu opens.
    (void)f.data.OnEvent();
    // The two nodes of kind None have no edit box class. For EDT_Float this matches the null that
    // Create() returns for it in the table of classes.
    const struct
    {
        const char* name;
        EEditBoxKind kind;
    } edits[] = {{"EDT_Text", EEditBoxKind::Text},
                 {"EDT_Integer", EEditBoxKind::Integer},
                 {"EDT_Float", EEditBoxKind::None},
                 {"EDT_NoInputType", EEditBoxKind::None}};
    for (const auto& c : edits) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(creator.ChooseEditBox(c.name), c.kind);
    }
    // Exactly two action values win over options; three with options select an option.
    const struct
    {
        const char* name;
        EClickBitmapKind kind;
    } pictures[] = {{"BMP_Two", EClickBitmapKind::Action},
                    {"BMP_Three", EClickBitmapKind::SelectOption},
                    {"BMP_Plain", EClickBitmapKind::Plain}};
    // The kinds agree with the classes Create() makes from the same nodes: Action gives
    // CActionBitmap, SelectOption gives CSelectOptionBitmap and Plain gives CClickBitmap.
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(creator.ChooseClickBitmap(c.name), c.kind);
    }
    // The type comes from the caller and the name leads to the features, and both count: three
    // nodes share the menu item type and become an action, a list of items and nothing. Type 15
    // belongs to no menu entry, so RBN_Size gives none although the node exists.
    const struct
    {
        int32_t type;
        const char* name;
        EMenuEntryKind kind;
        const std::type_info* made; // null: no entry
    } entries[] = {
        {kLayoutTypeMenu, "MN_Menu", EMenuEntryKind::Menu, &typeid(CMenu)},
        {kLayoutTypeMenuItem, "MI_Action", EMenuEntryKind::Action, &typeid(CMenuAction)},
        {kLayoutTypeMenuItem, "MI_Items", EMenuEntryKind::Items, &typeid(CMenuItems)},
        {kLayoutTypeMenuItem, "MI_Hidden", EMenuEntryKind::None, nullptr},
        {kLayoutTypeMenuSeparator, "MS_Kind", EMenuEntryKind::Separator, &typeid(CMenuSeparator)},
        {15, "RBN_Size", EMenuEntryKind::None, nullptr}};
    for (const auto& c : entries) {
        SCOPED_TRACE(c.name);
        // The choice and the creation are checked side by side because they must agree: None has
        // to mean a null entry, which whoever builds a menu has to skip.
        EXPECT_EQ(creator.ChooseMenuEntry(c.type, c.name), c.kind);
        const std::unique_ptr<CCtrlBase> made = creator.CreateMenuEntry(nullptr, c.type, c.name, 1);
        const CCtrlBase* entry = made.get();
        EXPECT_EQ(entry != nullptr ? &typeid(*entry) : nullptr, c.made);
    }
}

TEST_F(CCtrCreatorTest, APageDropsAndTracesTheControlWhoseInitFailsAndGoesOn)
{
    // Drops what was written before, so that the trace holds just the output of opening the page.
    QvEmu::ClearDebuggerOutput();
    ASSERT_NE(f.Open(), nullptr);
    const std::string trace = QvEmu::DebuggerOutput();
    // The trace names both the control and its page, which is what finds the node in a large
    // layout. The check after it makes sure that a control whose Init succeeds is not traced.
    EXPECT_NE(trace.find("TXT_Missing of DLG_Test"), std::string::npos) << trace;
    EXPECT_EQ(trace.find("TXT_Plain"), std::string::npos);
    EXPECT_EQ(Control<CStaticText>("TXT_Missing"), nullptr);
    // Dropping the control is not enough: its window comes from the dialog resource and exists
    // regardless, so it must be hidden too, or the page would show an item that nothing serves.
    EXPECT_FALSE(IsWindowVisible(Item(2033)));
    // The node after it still has its control.
    EXPECT_NE(Control<CStaticTextDescription>("TXT_Media"), nullptr);
}

} // namespace
