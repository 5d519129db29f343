// The sample's custom paper dialog as uiplug.dll opens it from the document sheet: the width and
// length typed and left as a user does, in the unit the user picks, with a comma separator.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "ui/controls/CCtrlBase.h"
#include "ui/sheet/CDspBasic.h"
#include "platform/WinNls.h"
#include "platform/WinPrsht.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuUser.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/UiplugDriver.h"

namespace {

// The dialog's items (the layout's resource ids of its template).
constexpr int kWidth = 4341;
constexpr int kWidthSpin = 4342;
constexpr int kWidthUnit = 4343;
constexpr int kLength = 4344;
constexpr int kLengthSpin = 4345;
constexpr int kMillimetres = 4348;
constexpr int kInches = 4349;

struct CPaperDialog
{
    HWND window = nullptr;
    Qvpf::IDataMgr* data = nullptr;

    [[nodiscard]] HWND Item(int id) const { return GetDlgItem(window, id); }
    [[nodiscard]] std::u16string Text(int id) const
    {
        WCHAR text[128] = {};
        (void)GetDlgItemTextW(window, id, text, 128);
        return text;
    }
    [[nodiscard]] std::string Setting(const std::string& feature) const
    {
        std::string value;
        return data->GetSetting(feature, value) == S_OK ? value : "(unread)";
    }
    // The queue through the dialog manager, so Tab moves the focus on.
    void Pump() const
    {
        MSG msg{};
        for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (IsDialogMessageW(window, &msg))
                continue;
            (void)TranslateMessage(&msg);
            (void)DispatchMessageW(&msg);
        }
    }
    void Click(int id) const
    {
        RECT r{};
        (void)GetWindowRect(Item(id), &r);
        ASSERT_TRUE(QvEmu::ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
        Pump();
    }
    // The text typed over the box's whole text, then Tab.
    void TypeAndTabOut(int id, std::u16string_view text) const
    {
        ASSERT_TRUE(QvEmu::FocusWindow(Item(id)));
        Pump();
        (void)SendMessageW(Item(id), EM_SETSEL, 0, -1);
        ASSERT_TRUE(QvEmu::TypeText(text));
        Pump();
        ASSERT_TRUE(QvEmu::PressKey(VK_TAB));
        Pump();
    }
};

std::vector<std::u16string> Boxes()
{
    std::vector<std::u16string> shown;
    for (const QvEmu::ShownBox& box : QvEmu::ShownBoxes())
        shown.push_back(box.text);
    return shown;
}

// Runs `body` in the custom paper dialog, opened as a menu action opens it from the basic page
// of a fresh document sheet of the Unidrv sample whose user writes decimals with a comma; then
// cancels the dialog and the sheet.
void InCustomPaperDialog(const std::function<void(CPaperDialog&)>& body)
{
    ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_SDECIMAL, u","));
    auto driver = QvTest::OpenSampleUi(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    bool seen = false;
    const QvEmu::CSheetRun run =
        driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
            ASSERT_TRUE(QvEmu::PickSheetPage(sheet, 0));
            (void)QvEmu::PumpMessages();
            const HWND page = QvEmu::ReadSheet(sheet).pages[0];
            auto* display = reinterpret_cast<Qvpf::CDspBasic*>(GetWindowLongPtrW(page, DWLP_USER));
            ASSERT_NE(display, nullptr);
            ASSERT_FALSE(display->Controls().empty());
            auto* control = static_cast<Qvpf::CCtrlBase*>(display->Controls().front().get());
            QvEmu::SetModalLoopHook([&](HWND dialog) {
                if (seen)
                    return;
                seen = true;
                CPaperDialog paper{dialog, display->GetDataMgr()};
                paper.Pump();
                QvEmu::ResetBoxes();
                body(paper);
                (void)EndDialog(dialog, IDCANCEL);
            });
            (void)control->OpenDialogByName("DLG_D034_SpecifyPaperSize");
            QvEmu::SetModalLoopHook(nullptr);
            (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
        });
    EXPECT_TRUE(run.shown);
    EXPECT_TRUE(seen);
}

TEST(CustomPaperTest, AWidthTypedWithACommaIsCheckedWhenTheUserTabsOut)
{
    InCustomPaperDialog([](CPaperDialog& d) {
        // It opens in the unit's default, inches, with two decimals.
        EXPECT_EQ(d.Text(kWidth), u"8,27");
        EXPECT_EQ(SendMessageW(d.Item(kInches), BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(d.Text(kWidthUnit), u"inch");
        // The click leaves the width untouched: its rounded inch text (8,27 in would be
        // 210,1 mm) is not read back, so the setting keeps its 210,0 mm.
        const std::string before = d.Setting("CustomPageWidth");
        d.Click(kMillimetres);
        EXPECT_EQ(d.Setting("Units"), "Millimeter");
        EXPECT_EQ(d.Setting("CustomPageWidth"), before);
        EXPECT_EQ(d.Text(kWidth), u"210,0");
        EXPECT_EQ(d.Text(kWidthUnit), u"mm");

        d.TypeAndTabOut(kWidth, u"210,5");
        EXPECT_EQ(d.Setting("CustomPageWidth"), "2105");
        EXPECT_TRUE(Boxes().empty());
        EXPECT_NE(GetFocus(), d.Item(kWidth));

        // Refused with the range in the shown unit; the stored value and its text come back. The
        // message's label is the feature's name up to its last space.
        for (const char16_t* refused : {u"abc", u"210.5", u"12,55", u"297,1"}) {
            SCOPED_TRACE(
                std::string(refused, refused + std::char_traits<char16_t>::length(refused)));
            QvEmu::ResetBoxes();
            d.TypeAndTabOut(kWidth, refused);
            EXPECT_EQ(Boxes(), std::vector<std::u16string>{u"Custom  must be from 90,0 to 297,0."});
            EXPECT_EQ(d.Setting("CustomPageWidth"), "2105");
            EXPECT_EQ(d.Text(kWidth), u"210,5");
            EXPECT_EQ(GetFocus(), d.Item(kWidth));
        }

        // Back in inches the stored value is shown again, and an inch value stores millimetres.
        QvEmu::ResetBoxes();
        d.Click(kInches);
        EXPECT_EQ(d.Text(kWidth), u"8,29");
        d.TypeAndTabOut(kLength, u"11,00");
        EXPECT_EQ(d.Setting("CustomPageLength"), "2794");
        EXPECT_TRUE(Boxes().empty());
    });
}

TEST(CustomPaperTest, UpDownStepsStopAtTheLimits)
{
    InCustomPaperDialog([](CPaperDialog& d) {
        d.Click(kMillimetres);
        d.TypeAndTabOut(kWidth, u"297,0");
        ASSERT_EQ(d.Setting("CustomPageWidth"), "2970");
        ASSERT_TRUE(QvEmu::FocusWindow(d.Item(kWidth)));
        ASSERT_TRUE(QvEmu::ClickUpDown(d.Item(kWidthSpin), true));
        d.Pump();
        EXPECT_EQ(d.Setting("CustomPageWidth"), "2970");
        ASSERT_TRUE(QvEmu::ClickUpDown(d.Item(kWidthSpin), false));
        d.Pump();
        EXPECT_EQ(d.Setting("CustomPageWidth"), "2969");
        EXPECT_EQ(d.Text(kWidth), u"296,9");

        d.TypeAndTabOut(kLength, u"127,0");
        ASSERT_EQ(d.Setting("CustomPageLength"), "1270");
        ASSERT_TRUE(QvEmu::FocusWindow(d.Item(kLength)));
        ASSERT_TRUE(QvEmu::ClickUpDown(d.Item(kLengthSpin), false));
        d.Pump();
        EXPECT_EQ(d.Setting("CustomPageLength"), "1270");
        EXPECT_EQ(d.Text(kLength), u"127,0");
        EXPECT_TRUE(Boxes().empty());
    });
}

} // namespace
