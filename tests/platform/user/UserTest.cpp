// Message boxes: scripted answers, the record of what was shown, and "don't show again".
#include "platform/WinUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinReg.h"
#include "platform/WinUserAnsi.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuUser.h"

namespace {

// An arbitrary handle value with no window behind it; the tests only pass it in and compare it
// with what was recorded.
HWND Owner()
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
}

TEST(UserTest, BoxesTakeScriptedAnswersInOrderThenTheirFirstButton)
{
    // Each entry is a button and whether the check box is ticked. Every box shown takes the next
    // entry, and once the list is used up a box answers with its first button.
    QvEmu::ScriptBoxAnswers({{IDNO, false}, {IDCANCEL, false}});
    EXPECT_EQ(MessageBoxW(Owner(), u"Go on?", u"Title", MB_YESNO | MB_ICONINFORMATION), IDNO);
    EXPECT_EQ(MessageBoxW(nullptr, u"b", u"c", MB_OKCANCEL), IDCANCEL);
    const struct
    {
        UINT style;
        int button;
    } unscripted[] = {{MB_OK, IDOK},           {MB_OKCANCEL, IDOK}, {MB_ABORTRETRYIGNORE, IDABORT},
                      {MB_YESNOCANCEL, IDYES}, {MB_YESNO, IDYES},   {MB_RETRYCANCEL, IDRETRY}};
    for (const auto& c : unscripted)
        EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", c.style | MB_ICONEXCLAMATION), c.button);
    // This style names no known set of buttons, so the call fails with 0 and no box is shown.
    EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0x0Fu), 0);

    const std::vector<QvEmu::ShownBox> shown = QvEmu::ShownBoxes();
    // Two scripted boxes and six from the table; the refused style left no record.
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[0].owner, Owner());
    EXPECT_EQ(shown[0].caption, u"Title");
    EXPECT_EQ(shown[0].text, u"Go on?");
    EXPECT_EQ(shown[0].style, MB_YESNO | MB_ICONINFORMATION);
    EXPECT_FALSE(shown[0].hasCheck);
    EXPECT_EQ(shown[0].result, IDNO);
    QvEmu::ResetBoxes();
    EXPECT_TRUE(QvEmu::ShownBoxes().empty());
    // A null text or caption shows as empty.
    EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_OK), IDOK);
    EXPECT_EQ(QvEmu::ShownBoxes().at(0).caption, u"");
}

TEST(UserTest, TickedCheckBoxSuppressesLaterBoxesOfThatName)
{
    // Not ticked: shown each time.
    QvEmu::ScriptBoxAnswers({{IDNO, false}});
    // IDOK is what the call returns when the box is suppressed. A Yes/No box cannot produce it, so
    // a result of IDOK below proves that no box was shown.
    EXPECT_EQ(SHMessageBoxCheckW(Owner(), u"t", u"c", MB_YESNO, IDOK, u"Printer1"), IDNO);
    // Ticked but cancelled: nothing remembered.
    QvEmu::ScriptBoxAnswers({{IDCANCEL, true}});
    // That this tick was not remembered shows in the next call, which uses the same name and still
    // takes its scripted answer.
    EXPECT_EQ(SHMessageBoxCheckW(Owner(), u"t", u"c", MB_YESNOCANCEL, IDOK, u"Printer1"), IDCANCEL);
    // Ticked: the value is written and the next box of that name is not shown.
    QvEmu::ScriptBoxAnswers({{IDYES, true}});
    EXPECT_EQ(SHMessageBoxCheckW(Owner(), u"t", u"c", MB_YESNO, IDOK, u"Printer1"), IDYES);
    EXPECT_EQ(SHMessageBoxCheckW(Owner(), u"t", u"c", MB_YESNO, IDOK, u"Printer1"), IDOK);
    // Another name is still shown.
    EXPECT_EQ(SHMessageBoxCheckW(Owner(), u"t", u"c", MB_YESNO, IDOK, u"Printer2"), IDYES);

    const std::vector<QvEmu::ShownBox> shown = QvEmu::ShownBoxes();
    // Five calls but four boxes: the fourth call was suppressed, so index 3 is the box for
    // Printer2, unscripted and therefore unticked.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[2].hasCheck);
    EXPECT_TRUE(shown[2].checked);
    EXPECT_FALSE(shown[3].checked);

    WCHAR value[8] = {};
    // The size goes in as bytes, not characters, and RRF_RT_REG_SZ makes the read fail if the
    // value has any type but string.
    DWORD size = sizeof(value);
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, QVPF_DONT_SHOW_AGAIN_KEY, u"Printer1", RRF_RT_REG_SZ,
                           nullptr, value, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(value), u"NO");
}

// A hook runs while each box is up, as a user acting then; the active window is what the
// emulation was told (none when headless).
TEST(UserTest, AHookRunsWhileABoxIsUpAndTheActiveWindowIsKnown)
{
    EXPECT_EQ(GetActiveWindow(), nullptr);
    QvEmu::SetActiveWindow(Owner());
    EXPECT_EQ(GetActiveWindow(), Owner());
    std::vector<std::u16string> seen;
    // The hook holds references to this test's locals, so it is removed again before they go out
    // of scope.
    QvEmu::SetBoxHook([&](const QvEmu::ShownBox& box) {
        seen.push_back(box.text);
        // The text is pushed first, so at the first box both sizes are 1. A box recorded only
        // after its hook would give 0 against 1.
        EXPECT_EQ(QvEmu::ShownBoxes().size(), seen.size()) << "recorded before the hook";
    });
    const UINT style = MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND;
    EXPECT_EQ(MessageBoxW(GetActiveWindow(), u"Retry?", u"Spool", style), IDOK);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Retry?"}));
    EXPECT_EQ(QvEmu::ShownBoxes().back().style, style);
    EXPECT_EQ(QvEmu::ShownBoxes().back().owner, Owner());
    QvEmu::SetBoxHook(nullptr);
    EXPECT_EQ(MessageBoxW(nullptr, u"Again", u"Spool", MB_OK), IDOK);
    // The second box ran without a hook, so the list did not grow.
    EXPECT_EQ(seen.size(), 1u);
}

TEST(UserTest, AnsiBoxReadsItsTextsInTheAnsiCodePage)
{
    QvEmu::ResetBoxes();
    // Code page 932 is Shift JIS, where each kanji here takes two bytes: 0x90 0xDD becomes the
    // single character 設. The line feed and the A stay one byte each.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    // "警告" and "設定" in Shift JIS.
    EXPECT_EQ(
        MessageBoxA(Owner(), "\x90\xdd\x92\xe8\nA", "\x8c\x78\x8d\x90", MB_OK | MB_ICONWARNING),
        IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, nullptr, nullptr, 0x0Fu), 0);
    // Put back before the ASSERT on the record, so that a failure there cannot leave code page 932
    // set for later tests.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
    const std::vector<QvEmu::ShownBox> shown = QvEmu::ShownBoxes();
    // The call with the unknown style returned 0 and left no record, as in the wide version.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].owner, Owner());
    EXPECT_EQ(shown[0].caption, u"警告");
    EXPECT_EQ(shown[0].text, u"設定\nA");
    EXPECT_EQ(shown[0].style, MB_OK | MB_ICONWARNING);
}

} // namespace
