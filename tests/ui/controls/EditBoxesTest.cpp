// The edit and spin boxes as a user meets them: what is typed is written only on leaving the box
// and only when it passes, a refused text shows its range and goes back, the Cancel button's
// press and release, up-down steps at the limits, units, separators and character ranges.
#include "ui/controls/CEditBox.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/WinGdi.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/ui/controls/EditBoxFixture.h"
#include "ui/controls/DecimalText.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/SheetSettingNames.h"

namespace {

using namespace Qvpf;

bool WroteTo(const std::vector<std::string>& writes, const std::string& feature)
{
    return std::any_of(writes.begin(), writes.end(), [&](const std::string& write) {
        return write.rfind(feature + "=", 0) == 0;
    });
}

TEST(DecimalTextTest, TextsAndValuesBothWays)
{
    const struct
    {
        const char16_t* separator;
        int32_t scale;
        int decimals;
        const char16_t* text;
        bool parses;
        int32_t value;
        const char16_t* formatted; // null: the text itself
    } cases[] = {
        {u",", 10, 1, u"12,5", true, 125, nullptr},
        {u",", 10, 1, u"12", true, 120, u"12,0"},
        {u",", 10, 1, u"12,55", false, 0, nullptr},
        {u",", 10, 1, u"1,2,3", false, 0, nullptr},
        {u",", 10, 1, u",5", false, 0, nullptr},
        {u".", 100, 2, u"-0.5", true, -50, u"-0.50"},
        {u".", 100, 2, u"-0.05", true, -5, nullptr},
        {u".", 100, 2, u"10.00", true, 1000, nullptr},
        {u".", 1, 0, u"72", true, 72, nullptr},
        {u".", 1000, 3, u"1.5", true, 1500, u"1.500"},
        // More digits than the scale has are cut.
        {u".", 10, 1, u"-3.", true, -30, u"-3.0"},
        // The integer part stops at its first non-digit.
        {u".", 10, 1, u"7x", true, 70, u"7.0"},
        {u".", 10, 1, u"99999999999", true, INT32_MAX, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        int32_t value = -1;
        EXPECT_EQ(ParseDecimalText(c.text, value, c.scale, c.decimals, c.separator, false),
                  c.parses);
        if (!c.parses || c.value == INT32_MAX) {
            if (c.parses)
                EXPECT_EQ(value, INT32_MAX);
            continue;
        }
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(FormatDecimalText(value, c.scale, c.decimals, c.separator, false),
                  c.formatted != nullptr ? c.formatted : c.text);
    }
    // Extra decimals allowed: cut to the scale's digits.
    int32_t value = 0;
    EXPECT_TRUE(ParseDecimalText(u"12,55", value, 10, 1, u",", true));
    EXPECT_EQ(value, 125);
    // A zero fraction left off on request only.
    EXPECT_EQ(FormatDecimalText(100, 10, 1, u".", true), u"10");
    EXPECT_EQ(FormatDecimalText(100, 10, 1, u".", false), u"10.0");
    EXPECT_EQ(FormatDecimalText(105, 10, 1, u",", true), u"10,5");
    EXPECT_EQ(FormatDecimalText(-5, 10, 0, u".", false), u"0");
    EXPECT_EQ(FormatDecimalText(INT32_MIN, 100, 2, u".", false), u"-21474836.48");

    for (const auto& [text, digits] : {std::pair{u"0123", true}, {u"", false}, {u"12a", false},
                                       {u"-1", false}, {u"\uFF11", false}})
        EXPECT_EQ(IsDigitsOnly(text), digits);
}

class EditBoxesTest : public QvTest::CEditBoxesTest
{};

TEST_F(EditBoxesTest, UnitsSwitchTheShownValueAndWhatATypedOneStores)
{
    const struct
    {
        const char* units;
        int32_t stored;
        const char16_t* shown;
        int32_t scale;
        int decimals;
        const char16_t* title;
    } cases[] = {
        {"Millimeter", 2540, u"254.0", 10, 1, u"Width (100.0-300.0 mm):"},
        {"Inches", 2540, u"10.00", 100, 2, u"Width (3.94-11.81 in):"},
        {"Point", 254, u"72", 1, 0, u"Width (283-850 pt):"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.units);
        f.model->Set("Units", c.units);
        f.model->Set("PaperWidth", std::to_string(c.stored));
        // Out of range stored values still convert both ways.
        ASSERT_NE(f.Open(), nullptr);
        auto* width = Control<CSpinEditBox_Decimal>("SPN_Width");
        ASSERT_NE(width, nullptr);
        EXPECT_EQ(width->GetScaleForUnit(), c.scale);
        EXPECT_EQ(width->GetDecimalPlaces(), c.decimals);
        EXPECT_EQ(width->ToInternal(width->FromInternal(c.stored)), c.stored);
        EXPECT_EQ(Text(2062), c.title);
        if (c.stored >= 1000) {
            EXPECT_EQ(Text(2060), c.shown);
        } else {
            // Below the minimum: shown clamped into the range, not stored.
            EXPECT_EQ(Text(2060), u"283");
            EXPECT_EQ(width->FromInternal(c.stored), 72);
        }
        (void)DestroyWindow(f.window);
        f.window = nullptr;
    }
    // 10.00 typed in inches stores 2540.
    f.model->Set("Units", "Inches");
    OpenAt(2060);
    TypeAndTabOut(2060, u"10.00");
    EXPECT_EQ(f.Setting("PaperWidth"), "2540");
    EXPECT_EQ(Text(2060), u"10.00");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EditBoxesTest, RoundingForDisplayStaysInTheRange)
{
    ASSERT_NE(f.Open(), nullptr);
    auto* width = Control<CSpinEditBox_Decimal>("SPN_Width");
    ASSERT_NE(width, nullptr);
    // Scale 100 shown with one decimal: half of the dropped digit added where it fits.
    EXPECT_EQ(width->RoundForDisplay(1234, 2000, -2000, 100, 1), 1239);
    EXPECT_EQ(width->RoundForDisplay(-1234, 2000, -2000, 100, 1), -1239);
    EXPECT_EQ(width->RoundForDisplay(1998, 2000, -2000, 100, 1), 1998);
    EXPECT_EQ(width->RoundForDisplay(5000, 2000, -2000, 100, 1), 2000);
    EXPECT_EQ(width->RoundForDisplay(1234, 2000, -2000, 100, 2), 1234);
}

TEST_F(EditBoxesTest, AnIntegerIsWrittenOnlyWhenTheBoxIsLeftWithAValidText)
{
    OpenAt(2040);
    EXPECT_EQ(Text(2041), u"&Count:");
    // The box takes no more characters than its maximum has.
    EXPECT_EQ(QvEmu::ReadEdit(Item(2040)).limit, 3u);
    (void)SendMessageW(Item(2040), EM_SETSEL, 0, -1);
    ASSERT_TRUE(QvEmu::TypeText(u"0"));
    PumpDialog();
    EXPECT_FALSE(WroteTo(f.model->writes, "Count")) << "typing never writes";
    ASSERT_TRUE(QvEmu::PressKey(VK_TAB));
    PumpDialog();
    // Refused: the range shown, the held value back, the focus kept.
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"C01: Count from 1 to 999"});
    EXPECT_EQ(f.Setting("Count"), "5");
    EXPECT_EQ(Text(2040), u"5");
    EXPECT_EQ(GetFocus(), Item(2040));
    // Above the maximum as a page's check sees it.
    auto* count = Control<CEditBox_Value>("EDT_Count");
    ASSERT_NE(count, nullptr);
    (void)SendMessageW(Item(2040), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"1000"));
    QvEmu::ResetBoxes();
    EXPECT_FALSE(count->Validate(0));
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"C01: Count from 1 to 999"});
    EXPECT_EQ(Text(2040), u"5");

    QvEmu::ResetBoxes();
    TypeAndTabOut(2040, u"007");
    EXPECT_EQ(f.Setting("Count"), "7");
    EXPECT_EQ(Text(2040), u"7");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_NE(GetFocus(), Item(2040));

    for (const auto& [typed, after] : {std::pair{u"-", u"-"}, {u"-0", u"-"}, {u"", u""},
                                       {u"1.5", u"1.5"}, {u"0", u"0"}, {u"+5", u"+5"}}) {
        std::u16string text = typed;
        EXPECT_TRUE(count->FilterText(text));
        EXPECT_EQ(text, after);
    }
}

TEST_F(EditBoxesTest, ADecimalWithACommaSeparatorIsCheckedOnLeaving)
{
    f.model->Set("DecimalComma", ",");
    OpenAt(2060);
    EXPECT_EQ(Text(2060), u"210,0");
    TypeAndTabOut(2060, u"210,5");
    EXPECT_EQ(f.Setting("PaperWidth"), "2105");
    EXPECT_TRUE(Boxes().empty());

    for (const char16_t* refused : {u"abc", u"12,55", u"1,2,3", u",5", u"210.5", u"99,9"}) {
        SCOPED_TRACE(std::string(refused, refused + std::char_traits<char16_t>::length(refused)));
        QvEmu::ResetBoxes();
        ASSERT_TRUE(QvEmu::FocusWindow(Item(2060)));
        PumpDialog();
        TypeAndTabOut(2060, refused);
        EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"C01: Width  from 100,0 to 300,0"});
        EXPECT_EQ(f.Setting("PaperWidth"), "2105");
        EXPECT_EQ(Text(2060), u"210,5");
    }
}

TEST_F(EditBoxesTest, ATextBoxUndoesWhatItsLengthRefuses)
{
    OpenAt(2070);
    TypeAndTabOut(2070, u"x");
    EXPECT_EQ(f.Setting("Memo"), "memo");
    EXPECT_EQ(Text(2070), u"memo");
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2070)));
    PumpDialog();
    TypeAndTabOut(2070, u"note");
    EXPECT_EQ(f.Setting("Memo"), "note");
}

TEST_F(EditBoxesTest, CancelHeldDownPostponesTheCheckUntilTheClickIsAbandoned)
{
    OpenAt(2040);
    (void)SendMessageW(Item(2040), EM_SETSEL, 0, -1);
    ASSERT_TRUE(QvEmu::TypeText(u"0"));
    PumpDialog();
    RECT cancel{};
    (void)GetWindowRect(Item(IDCANCEL), &cancel);
    const POINT centre{(cancel.left + cancel.right) / 2, (cancel.top + cancel.bottom) / 2};

    // Released over Cancel: the click goes through and nothing is checked.
    ASSERT_TRUE(QvEmu::ClickAt(centre));
    PumpDialog();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.Setting(kSettingDefaultCancelDown), "False");
    EXPECT_EQ(f.Setting("Count"), "5");

    // Dragged off Cancel before release: the box checks after all.
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2040)));
    PumpDialog();
    ASSERT_TRUE(QvEmu::DragMouse(centre, {cancel.right + 40, cancel.bottom + 40}));
    PumpDialog();
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"C01: Count from 1 to 999"});
    EXPECT_EQ(f.Setting("Count"), "5");
    EXPECT_EQ(GetFocus(), Item(2040));
}

TEST_F(EditBoxesTest, UpDownStepsStopAtTheLimits)
{
    OpenAt(2050);
    const HWND copies = Item(2051);
    const HWND width = Item(2061);
    EXPECT_EQ(QvEmu::ReadRange(copies).min, 1);
    EXPECT_EQ(QvEmu::ReadRange(copies).max, 9999);
    ASSERT_TRUE(QvEmu::ClickUpDown(copies, false));
    PumpDialog();
    EXPECT_EQ(f.Setting("Copies"), "1");
    ASSERT_TRUE(QvEmu::ClickUpDown(copies, true));
    PumpDialog();
    EXPECT_EQ(f.Setting("Copies"), "2");
    EXPECT_EQ(Text(2050), u"2");
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2050)));
    (void)SendMessageW(Item(2050), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"9999"));
    ASSERT_TRUE(QvEmu::ClickUpDown(copies, true));
    PumpDialog();
    EXPECT_EQ(f.Setting("Copies"), "9999");

    // The decimal box steps by its last shown digit, in the shown unit.
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2060)));
    f.model->Set("PaperWidth", "2995");
    (void)SendMessageW(Item(2060), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"299.5"));
    ASSERT_TRUE(QvEmu::ClickUpDown(width, true));
    PumpDialog();
    EXPECT_EQ(f.Setting("PaperWidth"), "2996");
    (void)SendMessageW(Item(2060), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"300.0"));
    ASSERT_TRUE(QvEmu::ClickUpDown(width, true));
    PumpDialog();
    EXPECT_EQ(f.Setting("PaperWidth"), "3000");
    (void)SendMessageW(Item(2060), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"100.0"));
    ASSERT_TRUE(QvEmu::ClickUpDown(width, false));
    PumpDialog();
    EXPECT_EQ(f.Setting("PaperWidth"), "1000");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EditBoxesTest, ASpinBoxDropsThousandsSeparatorsAsTheyAreTyped)
{
    OpenAt(2050);
    (void)SendMessageW(Item(2050), EM_SETSEL, 0, -1);
    ASSERT_TRUE(QvEmu::TypeText(u"1,000"));
    PumpDialog();
    EXPECT_EQ(Text(2050), u"1000");
    EXPECT_FALSE(WroteTo(f.model->writes, "Copies"));
    // Its related control takes the focus without a check; another control does not.
    (void)SendMessageW(Item(2050), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"0"));
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2070)));
    PumpDialog();
    EXPECT_TRUE(Boxes().empty());
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2050)));
    (void)SendMessageW(Item(2050), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"0"));
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2080)));
    PumpDialog();
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"C01: Copies from 1 to 9999"});
    EXPECT_EQ(f.Setting("Copies"), "1");
}

TEST_F(EditBoxesTest, CharacterRangesAndTheMessageForTheDevice)
{
    const UINT ansi = GetACP();
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    const std::u16string report = u"\u5831\u544A"; // double-byte in the description's range
    OpenAt(2081);
    TypeAndTabOut(2081, report);
    EXPECT_EQ(Text(2081), report);
    EXPECT_TRUE(Boxes().empty());

    // The single-byte box refuses it although the device allows double bytes.
    ASSERT_TRUE(QvEmu::FocusWindow(Item(2080)));
    PumpDialog();
    TypeAndTabOut(2080, report);
    EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"C54: T54"});
    EXPECT_EQ(Text(2080), u"") << "the last valid text, read when the box was shown";
    QvEmu::ResetBoxes();
    TypeAndTabOut(2080, u"ab~");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(f.Setting("Owner"), "ab~");

    // Cut to the limit of 8: code-page bytes, or UTF-16 units with the UTF-8 switch.
    auto* wide = Control<CEditBoxMBCS>("EDT_OwnerWide");
    ASSERT_NE(wide, nullptr);
    std::u16string name = report + report + u"\u5831";
    EXPECT_TRUE(wide->TruncateToLimit(name));
    EXPECT_EQ(name, report + report);
    f.model->Set("pfsst_PJLUTF8", "On");
    name = report + report + u"\u5831";
    EXPECT_FALSE(wide->TruncateToLimit(name));
    f.model->Set("pfsst_PJLUTF8", "Off");

    // A user id: the device kind and the UTF-8 switch choose the message.
    const struct
    {
        const char* device;
        const char* utf8;
        const char16_t* caption;
    } cases[] = {{"MF", "Off", u"C24"}, {"MF", "On", u"C119"}, {"Printer", "Off", u"C05"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.device);
        f.model->Set("pfsst_DeviceType", c.device);
        f.model->Set("pfsst_PJLUTF8", c.utf8);
        QvEmu::ResetBoxes();
        ASSERT_TRUE(QvEmu::FocusWindow(Item(2090)));
        PumpDialog();
        TypeAndTabOut(2090, u"a"); // shorter than its minimum in every mode
        ASSERT_EQ(QvEmu::ShownBoxes().size(), 1u);
        EXPECT_EQ(QvEmu::ShownBoxes()[0].caption, c.caption);
    }
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(ansi));
}

TEST_F(EditBoxesTest, ThePageCheckKeepsTheFocusOnARefusedValue)
{
    OpenAt(2070);
    auto* count = Control<CEditBox_Value>("EDT_Count");
    ASSERT_NE(count, nullptr);
    (void)SendMessageW(Item(2040), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"0"));
    EXPECT_FALSE(count->Validate(0));
    EXPECT_EQ(GetFocus(), Item(2040));
    EXPECT_EQ(Boxes().size(), 1u);
    (void)SendMessageW(Item(2040), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"12"));
    EXPECT_TRUE(count->Validate(0));
    EXPECT_EQ(f.Setting("Count"), "12");
    // After the page was left the kill-focus checks nothing.
    (void)count->OnLeave(0);
    (void)SendMessageW(Item(2040), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"0"));
    CMsgInfo kill(WM_COMMAND, MAKEWPARAM(2040, EN_KILLFOCUS), 0, f.window);
    QvEmu::ResetBoxes();
    (void)count->OnKillFocus(kill);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(EditBoxesTest, FocusingASummaryMovesOnAndAsksForItsMenu)
{
    OpenAt(2090);
    const int updates = f.display->updates;
    // It does not keep the focus it was given.
    EXPECT_FALSE(QvEmu::FocusWindow(Item(2095)));
    PumpDialog();
    EXPECT_EQ(GetFocus(), Item(IDCANCEL));
    // The layout holds no such menu, but the menu was asked for: the page updates.
    EXPECT_GT(f.display->updates, updates);
    // Right clicks never reach the read-only box.
    EXPECT_EQ(SendMessageW(Item(2095), WM_RBUTTONDOWN, 0, 0), 1);
    EXPECT_EQ(SendMessageW(Item(2095), WM_CONTEXTMENU, 0, 0), 1);
    // It is drawn as an ordinary edit box.
    const HDC dc = GetDC(Item(2095));
    CMsgInfo colour(WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                    reinterpret_cast<LPARAM>(Item(2095)), f.window);
    EXPECT_EQ(f.display->OnMessage(colour),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW)));
    EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
    (void)ReleaseDC(Item(2095), dc);
}

} // namespace
