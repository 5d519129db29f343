// The sample's document and device sheets as uiplug.dll opens them, drawn by the emulated window
// system against golden pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinOemUI.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuWindows.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/UiplugDriver.h"

namespace {

using QvEmu::ESheetButton;
using QvEmu::ESheetKind;

// One page of each sheet, one tab per page of the layout's "*Tab:" list.
TEST(SheetPicturesTest, APageOfEachSheetMatchesItsGoldenPicture)
{
    struct Case
    {
        ESheetKind kind;
        DWORD flags;
        std::vector<std::u16string> tabs;
        int page;
        const char* golden;
    };
    for (const Case& c : {Case{ESheetKind::Document,
                               DM_USER_DEFAULT,
                               {u"Basic", u"Paper/Output", u"Tray/Output", u"Graphics"},
                               1,
                               "document-sheet-paper-output.png"},
                          Case{ESheetKind::Device,
                               0,
                               {u"Configuration", u"Accounting"},
                               0,
                               "device-sheet-configuration.png"}}) {
        SCOPED_TRACE(c.golden);
        // A plug-in object per sheet, as each application's call makes one.
        auto driver = QvTest::OpenSampleUi(QvSample::ESampleCore::Unidrv);
        ASSERT_TRUE(driver);
        bool seen = false;
        const QvEmu::CSheetRun run = driver->Sheet(c.kind, c.flags, CPSUI_CANCEL, [&](HWND sheet) {
            seen = true;
            EXPECT_EQ(QvEmu::ReadSheet(sheet).tabs, c.tabs);
            EXPECT_TRUE(QvEmu::PickSheetPage(sheet, c.page));
            EXPECT_TRUE(QvTest::MatchesGolden(QvEmu::SnapshotWindow(sheet),
                                              QvTest::TestDataDir() / "ui" / c.golden,
                                              {16, 0.002}));
            (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
        });
        EXPECT_TRUE(seen);
        EXPECT_TRUE(run.shown);
    }
}

// The paper page holds a control of each kind: option lists with state icons, the tray list, a
// radio group, a check box, a list, a tree and buttons; its items scale with the screen. The
// tray-switching list, open, shows the marked and the refused option's icons.
TEST(SheetPicturesTest, ThePaperPageMatchesItsGoldenPictureAt96And144Dpi)
{
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        auto driver = QvTest::OpenSampleUi(QvSample::ESampleCore::Unidrv);
        ASSERT_TRUE(driver);
        const std::string golden = "paper-page-" + std::to_string(dpi) + ".png";
        const QvEmu::CSheetRun run =
            driver->Sheet(ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
                EXPECT_TRUE(QvEmu::PickSheetPage(sheet, 2));
                (void)QvEmu::PumpMessages(); // the page's first update cycle
                EXPECT_TRUE(QvTest::MatchesGolden(QvEmu::SnapshotWindow(sheet),
                                                  QvTest::TestDataDir() / "ui" / golden,
                                                  {16, 0.002}));
                const HWND switching = GetDlgItem(QvEmu::ReadSheet(sheet).pages[2], 3166);
                RECT r{};
                ASSERT_TRUE(GetWindowRect(switching, &r));
                EXPECT_TRUE(QvEmu::ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}));
                (void)QvEmu::PumpMessages();
                EXPECT_TRUE(QvEmu::ReadList(switching).dropped);
                EXPECT_TRUE(QvTest::MatchesGolden(
                    QvEmu::SnapshotWindow(sheet),
                    QvTest::TestDataDir() / "ui" /
                        ("paper-page-switching-" + std::to_string(dpi) + ".png"),
                    {16, 0.002}));
                (void)QvEmu::PressKey(VK_ESCAPE);
                (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
            });
        EXPECT_TRUE(run.shown);
    }
    ASSERT_TRUE(QvEmu::SetScreenDpi(96));
}

} // namespace
