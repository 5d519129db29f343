// The sample's paper page in the document sheet as uiplug.dll opens it: every node keeps its
// control, and the user's clicks, picks and keys reach the settings, the control's state and the
// dialogs the buttons open.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "ui/controls/CCtrlBase.h"
#include "ui/sheet/CDspBasic.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinPrsht.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuWindows.h"
#include "tests/ui/UiplugDriver.h"

namespace {

using QvEmu::ESheetKind;

// The page's dialog items (the layout's resource ids of its template).
constexpr int kTrayList = 3165;
constexpr int kTraySwitching = 3166;
constexpr int kFaceAuto = 3168;
constexpr int kFaceDown = 3169;
constexpr int kFaceUp = 3170;
constexpr int kSeparatorList = 3171;
constexpr int kPaperCheck = 3172;
constexpr int kTrayTree = 3173;
constexpr int kTrayDetails = 3174;
constexpr int kPaperDetails = 3175;
constexpr int kPaperPageTab = 2; // Basic, Paper/Output, Tray/Output, Graphics

struct CPaperPage
{
    HWND sheet = nullptr;
    HWND window = nullptr;
    Qvpf::CDspBasic* display = nullptr;

    [[nodiscard]] HWND Item(int id) const { return GetDlgItem(window, id); }
    [[nodiscard]] std::string Setting(const std::string& feature) const
    {
        std::string value;
        return display->GetDataMgr()->GetSetting(feature, value) == S_OK ? value : "(unread)";
    }
};

// Runs `body` on the paper page of a freshly opened document sheet of the Unidrv sample, then
// cancels the sheet.
void OnPaperPage(const std::function<void(CPaperPage&)>& body)
{
    auto driver = QvTest::OpenSampleUi(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(driver);
    bool seen = false;
    const QvEmu::CSheetRun run =
        driver->Sheet(ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
            ASSERT_TRUE(QvEmu::PickSheetPage(sheet, kPaperPageTab));
            // The page's first update cycle, which the page posts to itself.
            (void)QvEmu::PumpMessages();
            CPaperPage page;
            page.sheet = sheet;
            page.window = QvEmu::ReadSheet(sheet).pages[kPaperPageTab];
            ASSERT_NE(page.window, nullptr);
            page.display =
                reinterpret_cast<Qvpf::CDspBasic*>(GetWindowLongPtrW(page.window, DWLP_USER));
            ASSERT_NE(page.display, nullptr);
            ASSERT_EQ(page.display->GetLayoutName(), "TAB_T016_TrayOutput");
            seen = true;
            body(page);
            (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
        });
    EXPECT_TRUE(run.shown);
    EXPECT_TRUE(seen);
}

POINT CentreOf(HWND window)
{
    RECT r{};
    (void)GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool Click(HWND window)
{
    const bool clicked = QvEmu::ClickAt(CentreOf(window));
    (void)QvEmu::PumpMessages();
    return clicked;
}

bool Checked(HWND button)
{
    return SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// A node whose feature the description lacks would lose its control: each keeps one.
TEST(PaperPageTest, EveryNodeOfThePageKeepsItsControl)
{
    OnPaperPage([](CPaperPage& page) {
        std::vector<std::string> controls;
        for (const auto& control : page.display->Controls())
            controls.push_back(static_cast<Qvpf::CCtrlBase&>(*control).GetName());
        // In the layout's table order: groups first, then the single controls by kind.
        EXPECT_EQ(controls, (std::vector<std::string>{
                                "TV_T016_TrayPaper",
                                "RBN_T016_OutputFace",
                                "CMB_T016_Duplex",
                                "CMB_T016_OutputBin",
                                "CMB_T016_Punch",
                                "CMB_T016_InputBin",
                                "CMB_T016_TraySwitching",
                                "CMB_T016_Staple",
                                "LST_T016_JobSeparator",
                                "BTN_T016_TrayDetails",
                                "BTN_T016_PaperDetails",
                                "BTN_T016_OutputMenu",
                                "BTN_T016_Defaults",
                                "BTN_T016_DefaultAll",
                                "BTN_T016_Help",
                                "CHK_T016_PaperCheck",
                            }));
    });
}

// The sample hides the automatic face without the finisher, tray switching to any tray on a
// four-tray device and separator sheets at both ends without the finisher.
TEST(PaperPageTest, ClicksAndPicksSelectTheShownOptions)
{
    OnPaperPage([](CPaperPage& page) {
        {
            SCOPED_TRACE("radio group, its first option hidden: the third button");
            EXPECT_FALSE(IsWindowVisible(page.Item(kFaceAuto)));
            EXPECT_TRUE(Checked(page.Item(kFaceDown)));
            ASSERT_TRUE(Click(page.Item(kFaceUp)));
            EXPECT_EQ(page.Setting("OutputFace"), "FaceUp");
            EXPECT_TRUE(Checked(page.Item(kFaceUp)));
            EXPECT_FALSE(Checked(page.Item(kFaceDown)));
        }
        {
            SCOPED_TRACE("combo box over a hidden option");
            const QvEmu::CListView list = QvEmu::ReadList(page.Item(kTraySwitching));
            EXPECT_EQ(list.items,
                      (std::vector<std::u16string>{u"Off", u"Same Size", u"Same Size and Type",
                                                   u"Include the Bypass Tray"}));
            EXPECT_EQ(list.selection, 2);
            ASSERT_TRUE(QvEmu::PickItemText(page.Item(kTraySwitching), u"Same Size"));
            (void)QvEmu::PumpMessages();
            EXPECT_EQ(page.Setting("TraySwitching"), "SameSize");
            EXPECT_EQ(QvEmu::ReadList(page.Item(kTraySwitching)).selection, 1);
        }
        {
            SCOPED_TRACE("list box over a hidden option");
            const QvEmu::CListView list = QvEmu::ReadList(page.Item(kSeparatorList));
            EXPECT_EQ(list.items,
                      (std::vector<std::u16string>{u"None", u"Before the Job", u"After the Job"}));
            ASSERT_TRUE(QvEmu::PickItemText(page.Item(kSeparatorList), u"Before the Job"));
            (void)QvEmu::PumpMessages();
            EXPECT_EQ(page.Setting("JobSeparator"), "Start");
            EXPECT_EQ(QvEmu::ReadList(page.Item(kSeparatorList)).selection, 1);
        }
        {
            SCOPED_TRACE("check box");
            EXPECT_FALSE(Checked(page.Item(kPaperCheck)));
            ASSERT_TRUE(Click(page.Item(kPaperCheck)));
            EXPECT_EQ(page.Setting("PaperMismatchCheck"), "On");
            ASSERT_TRUE(QvEmu::PressKey(VK_SPACE));
            (void)QvEmu::PumpMessages();
            EXPECT_EQ(page.Setting("PaperMismatchCheck"), "Off");
            EXPECT_FALSE(Checked(page.Item(kPaperCheck)));
        }
    });
}

// A tray's node has no feature and takes its name from the layout; its children are named by
// their features.
TEST(PaperPageTest, TheTreeShowsEachTraysPaperSettings)
{
    OnPaperPage([](CPaperPage& page) {
        EXPECT_EQ(QvEmu::ReadTree(page.Item(kTrayTree)), u"+ Tray 1\n"
                                                         u"    Paper Size\n"
                                                         u"    Paper Type\n"
                                                         u"    Paper Color\n"
                                                         u"+ Tray 2\n"
                                                         u"    Paper Size\n"
                                                         u"    Paper Type\n"
                                                         u"    Paper Color\n"
                                                         u"+ Tray 3\n"
                                                         u"    Paper Size\n"
                                                         u"    Paper Type\n"
                                                         u"    Paper Color\n");
    });
}

TEST(PaperPageTest, TheTrayListPicksATray)
{
    OnPaperPage([](CPaperPage& page) {
        const QvEmu::CListView list = QvEmu::ReadList(page.Item(kTrayList));
        ASSERT_EQ(list.items.size(), 5u); // Auto, the three trays, Bypass
        EXPECT_TRUE(list.items[2].starts_with(u"Tray 2"));
        ASSERT_TRUE(QvEmu::PickItem(page.Item(kTrayList), 2));
        (void)QvEmu::PumpMessages();
        EXPECT_EQ(page.Setting("InputBin"), "Tray2");
        EXPECT_EQ(QvEmu::ReadList(page.Item(kTrayList)).selection, 2);
    });
}

// Two values of "*Action:" open a dialog, three a sheet on the page the third names. The
// dialog's Cancel button takes the release of the mouse on it only.
TEST(PaperPageTest, TheButtonsOpenTheirDialogAndSheet)
{
    OnPaperPage([](CPaperPage& page) {
        struct
        {
            std::u16string caption;
            std::string openWhileShown;
            bool stayedAfterRelease = false;
            std::string buttonDownAfterRelease;
            std::vector<std::u16string> tabs;
            int current = -1;
        } seen;
        int turn = 0;
        QvEmu::SetModalLoopHook([&](HWND dialog) {
            if (turn == 0) { // the tray details dialog
                turn = 1;
                std::u16string caption(64, u'\0');
                caption.resize(static_cast<size_t>(
                    GetWindowTextW(dialog, caption.data(), static_cast<int>(caption.size()))));
                seen.caption = caption;
                seen.openWhileShown = page.Setting("IsOpenAdvancedTraySelection");
                const HWND cancel = GetDlgItem(dialog, IDCANCEL);
                RECT r{};
                (void)GetWindowRect(cancel, &r);
                (void)QvEmu::DragMouse(CentreOf(cancel), POINT{r.left - 20, r.bottom + 20});
                (void)QvEmu::PumpMessages();
                seen.stayedAfterRelease = IsWindow(dialog) != FALSE;
                seen.buttonDownAfterRelease = page.Setting("IsDefultCancelBtnDown");
                (void)QvEmu::ClickAt(CentreOf(cancel));
            } else if (turn == 2) { // the paper details sheet
                turn = 3;
                const QvEmu::CSheetView sheet = QvEmu::ReadSheet(dialog);
                seen.tabs = sheet.tabs;
                seen.current = sheet.current;
                (void)QvEmu::PressSheetButton(dialog, QvEmu::ESheetButton::Cancel);
            }
        });
        ASSERT_TRUE(Click(page.Item(kTrayDetails)));
        EXPECT_EQ(seen.caption, u"Advanced Tray Selection");
        EXPECT_EQ(seen.openWhileShown, "True");
        EXPECT_TRUE(seen.stayedAfterRelease);
        EXPECT_EQ(seen.buttonDownAfterRelease, "False");
        EXPECT_EQ(page.Setting("IsOpenAdvancedTraySelection"), "False");

        turn = 2;
        ASSERT_TRUE(Click(page.Item(kPaperDetails)));
        QvEmu::SetModalLoopHook(nullptr);
        EXPECT_EQ(seen.tabs, (std::vector<std::u16string>{u"Size", u"Source"}));
        EXPECT_EQ(seen.current, 1);
    });
}

} // namespace
