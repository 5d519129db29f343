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

// The graphics page adds value boxes, a favourite's name, a preview of two layers and an icon
// button. The preview's layers are drawn at 96 DPI and enlarged with the screen; magenta in them
// lets the dialog face through.
TEST(SheetPicturesTest, TheGraphicsPageMatchesItsGoldenPictureAt96And144Dpi)
{
    constexpr uint32_t kMagenta = 0xFF00FF, kWhite = 0xFFFFFF, kEdge = 0x606060, kBar = 0x000080,
                       kLight = 0xFFA000;
    int pageWidth96 = 0;
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        auto driver = QvTest::OpenSampleUi(QvSample::ESampleCore::Unidrv);
        ASSERT_TRUE(driver);
        const std::string golden = "graphics-page-" + std::to_string(dpi) + ".png";
        const QvEmu::CSheetRun run =
            driver->Sheet(ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
                EXPECT_TRUE(QvEmu::PickSheetPage(sheet, 3));
                (void)QvEmu::PumpMessages();
                const QvEmu::CPicture shot = QvEmu::SnapshotWindow(sheet);
                ASSERT_FALSE(shot.Empty());
                EXPECT_TRUE(QvTest::MatchesGolden(shot, QvTest::TestDataDir() / "ui" / golden,
                                                  {16, 0.002}));
                const HWND page = QvEmu::ReadSheet(sheet).pages[3];
                RECT frame{}, preview{};
                ASSERT_TRUE(GetWindowRect(sheet, &frame));
                ASSERT_TRUE(GetWindowRect(GetDlgItem(page, 3058), &preview));
                const POINT p{preview.left - frame.left, preview.top - frame.top};
                const auto px = [&](int v) { return v * dpi / 96; };
                // Left of the boxes, beside the preview: nothing but the page's face.
                const uint32_t face = shot.At(p.x - px(8), p.y + px(4));
                const struct
                {
                    int x, y;     // at 96 DPI, in the preview
                    uint32_t rgb; // 0: the dialog face shows through
                } probes[] = {
                    {1, 1, 0},     {62, 38, 0},      {0, 20, kEdge},   {10, 30, kWhite},
                    {10, 7, kBar}, {49, 17, kLight}, {44, 10, kWhite}, {58, 26, kWhite},
                };
                for (const auto& c : probes) {
                    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
                    EXPECT_EQ(shot.At(p.x + px(c.x), p.y + px(c.y)), c.rgb != 0 ? c.rgb : face);
                }
                // The sheet layer, 64 pixels wide at 96 DPI, measured along its middle row; the
                // enlarged one may round a pixel either way.
                int width = 0;
                while (p.x + width < shot.width && shot.At(p.x + width, p.y + px(20)) != face)
                    ++width;
                if (dpi == 96) {
                    EXPECT_EQ(width, 64);
                    pageWidth96 = width;
                } else {
                    EXPECT_NEAR(width, pageWidth96 * 3 / 2, 1);
                }
                for (const uint32_t pixel : shot.pixels)
                    ASSERT_NE(pixel & 0xFFFFFF, kMagenta);
                (void)QvEmu::PressSheetButton(sheet, ESheetButton::Cancel);
            });
        EXPECT_TRUE(run.shown);
    }
    ASSERT_TRUE(QvEmu::SetScreenDpi(96));
}

} // namespace
