// The radio-button groups on a dialog: the buttons' texts, states and tooltips from their
// options, a click selecting the option of its button, and the unit group's default.
#include "ui/controls/CRadioButtons.h"

#include <gtest/gtest.h>

#include "platform/WinCommCtrl.h"
#include "tests/ui/controls/GenericControlsFixture.h"

namespace {

using namespace Qvpf;

using RadioButtonsTest = QvTest::CGenericControlsTest;

TEST_F(RadioButtonsTest, EachButtonShowsItsOptionInTheStricterState)
{
    ASSERT_NE(f.Open(), nullptr);
    Update();
    auto* size = Control<CRadioButtons>("RBN_Size");
    ASSERT_NE(size, nullptr);
    ASSERT_NE(Control<CRadioButtons_withGroupBox>("RBN_Dim"), nullptr);
    // A plain group's title has suffix 3; a group box none.
    EXPECT_EQ(Text(2010), u"Size:");
    EXPECT_EQ(Text(2014), u"Dim");
    // A is hidden and D dimmed by their rules; the dimmed group Dim dims what it does not hide.
    const struct
    {
        int id;
        std::u16string_view text;
        bool visible;
        bool enabled;
    } cases[] = {
        {2011, u"&Small", false, false}, {2012, u"&Medium", true, true},
        {2013, u"  &Large", true, true}, {2017, u"&Huge", true, false},
        {2015, u"X", false, false},      {2016, u"Y", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Text(c.id), c.text);
        EXPECT_EQ(IsWindowVisible(Item(c.id)) != FALSE, c.visible);
        EXPECT_EQ(IsWindowEnabled(Item(c.id)) != FALSE, c.enabled);
    }
    // The current option B is checked.
    EXPECT_EQ(IsDlgButtonChecked(f.window, 2012), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(f.window, 2013), 0u);

    // Help topics and tooltips are the button's own; the group's stands for a button without one.
    const struct
    {
        int id;
        const char* topic;
        std::u16string_view tip;
    } buttons[] = {{2012, "size_b.htm", u"Medium"}, {2013, "size.htm", u"Large"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        HELPINFO help{};
        help.cbSize = sizeof(help);
        help.iContextType = HELPINFO_WINDOW;
        help.hItemHandle = Item(b.id);
        CMsgInfo helpRecord(WM_HELP, 0, reinterpret_cast<LPARAM>(&help), f.window);
        EXPECT_EQ(size->GetHelpTopic(&helpRecord), b.topic);
        NMTTDISPINFOW tip{};
        tip.hdr.hwndFrom = nullptr;
        tip.hdr.idFrom = reinterpret_cast<UINT_PTR>(Item(b.id));
        tip.hdr.code = TTN_GETDISPINFOW;
        tip.uFlags = TTF_IDISHWND;
        CMsgInfo tipRecord(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), f.window);
        (void)size->OnGetToolTipText(tipRecord);
        EXPECT_EQ(std::u16string_view(tip.szText), b.tip);
    }
}

TEST_F(RadioButtonsTest, ClickingTheThirdButtonOverAHiddenFirstSelectsTheThirdOption)
{
    ASSERT_NE(f.Open(), nullptr);
    Update();
    ASSERT_EQ(f.Setting("Size"), "B");
    ASSERT_TRUE(QvEmu::ClickAt(CentreOf(Item(2013))));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Size"), "C");
    EXPECT_EQ(f.display->updates, 1);
    EXPECT_EQ(IsDlgButtonChecked(f.window, 2013), BST_CHECKED);
}

TEST_F(RadioButtonsTest, AUnitGroupOpensInTheUnitsDefault)
{
    ASSERT_NE(f.Open(), nullptr);
    ASSERT_EQ(f.data.SetCurrentOptionString("Units", "Inches"), S_OK);
    CRadioButtons_Units units(&f.info, &f.data, f.window, "RBN_Units", 0);
    ASSERT_TRUE(units.Init(nullptr));
    EXPECT_EQ(f.Setting("Units"), "Millimeter");
    // Bound already: a second Init leaves the user's choice.
    ASSERT_EQ(f.data.SetCurrentOptionString("Units", "Inches"), S_OK);
    EXPECT_TRUE(units.Init(nullptr));
    EXPECT_EQ(f.Setting("Units"), "Inches");
}

} // namespace
