// The plain theme: system colours, edges and frame controls, the Static and Button kinds, dialog
// frames, and the sample dialog against its golden pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuWindows.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"

namespace {

// The sample layout module, compiled from its source.
HMODULE SampleLayoutModule()
{
    std::ifstream in(QvTest::SourceDir() / "samples/resources/QVVC7Lay.rcs");
    std::stringstream text;
    text << in.rdbuf();
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning HMODULE cannot do.
    EXPECT_TRUE(QvEmu::CompileResourceSource(text.str(), QvTest::SourceDir() / "samples/resources",
                                             builder, error))
        << error;
    // The module is loaded by path, so the built file has to be on the machine's C: drive before
    // the load below.
    EXPECT_TRUE(builder.Save(u"C:\\Drivers\\QVVC7Lay.dll"));
    return LoadLibraryExW(u"C:\\Drivers\\QVVC7Lay.dll", nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    // TRUE lets the dialog manager set the initial focus; FALSE leaves every other message to its
    // default handling.
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

} // namespace

TEST(ThemeTest, TheSampleDialogMatchesItsGoldenPictures)
{
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // The DPI is set before the dialog exists, so that the dialog is created and drawn at that
        // scale.
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        const HMODULE module = SampleLayoutModule();
        ASSERT_NE(module, nullptr);
        // A modeless dialog returns its handle at once, so the test can take the picture without
        // running a message loop.
        const HWND dialog =
            CreateDialogParamW(module, MAKEINTRESOURCEW(200), nullptr, PlainDialog, 0);
        ASSERT_NE(dialog, nullptr) << GetLastError();
        const QvEmu::CPicture picture = QvEmu::SnapshotWindow(dialog);
        // Each DPI has its own picture, for example sample-dialog-144.png.
        const auto golden =
            QvTest::TestDataDir() / "ui" / ("sample-dialog-" + std::to_string(dpi) + ".png");
        EXPECT_TRUE(QvTest::MatchesGolden(picture, golden, {16, 0.002}));
        (void)DestroyWindow(dialog);
    }
}
