// The file dialogs of both Windows generations over scripted answers: the start folder made level
// by level or replaced, relative folders taken from the current one, what reaches the dialogs,
// cancels and unreadable choices leaving the outputs alone, and the current folder after an open.
#include "ui/controls/CCommOpenFileDlg.h"

#include <gtest/gtest.h>

#include "core/description/CResourceHandler.h"
#include "core/util/TextConvert.h"
#include "ui/controls/CCommSaveFileDlg.h"
#include "ui/printer/PrinterState.h"
#include "platform/WinCom.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/emu/EmuSystem.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;
using QvEmu::EChooser;

// Selects which of a dialog's two methods the helpers call: Classic runs ShowClassic, Items runs
// ShowNewStyle.
enum class EStyle
{
    Classic,
    Items,
};

// The path may be a full one or a bare file name. A bare name ends up in the folder the dialog
// started in, as the expected folders below show.
QvEmu::CChooserAnswer Choose(std::u16string path)
{
    QvEmu::CChooserAnswer answer;
    answer.path = std::move(path);
    return answer;
}

QvEmu::CChooserAnswer CancelAnswer()
{
    QvEmu::CChooserAnswer answer;
    answer.cancel = true;
    return answer;
}

std::u16string CurrentFolder()
{
    WCHAR buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    // The returned length leaves out the terminator, so the string holds exactly the path.
    return std::u16string(buffer, length);
}

class CFileDialogsTest : public ::testing::Test
{
protected:
    // The item-based dialogs are COM objects and need COM initialised on this thread. SUCCEEDED
    // also accepts S_FALSE, which means it already was; that call has to be balanced by
    // CoUninitialize as well.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }

    // Calls the style's method directly instead of Show(), which picks one by the Windows version.
    // Both styles can so be tested on the same emulated system.
    static bool Open(CCommOpenFileDlg& dialog, EStyle style, std::u16string& folder,
                     std::u16string& name)
    {
        return style == EStyle::Classic ? dialog.ShowClassic(folder, name)
                                        : dialog.ShowNewStyle(folder, name);
    }
    static bool Save(CCommSaveFileDlg& dialog, EStyle style, std::u16string& folder,
                     std::u16string& name)
    {
        return style == EStyle::Classic ? dialog.ShowClassic(folder, name)
                                        : dialog.ShowNewStyle(folder, name);
    }
    // With no dialog shown this gives a default record, so a test fails on its expectations
    // instead of reading the end of an empty list.
    static QvEmu::CShownChooser LastShown()
    {
        const auto shown = QvEmu::ShownChoosers();
        return shown.empty() ? QvEmu::CShownChooser{} : shown.back();
    }
};

TEST_F(CFileDialogsTest, OpenMakesTheMissingLevelsAndPassesItsFlagsUnchanged)
{
    for (const EStyle style : {EStyle::Classic, EStyle::Items}) {
        SCOPED_TRACE(static_cast<int>(style));
        // Each style gets its own base folder; in a shared one the second round would find the
        // levels already made by the first. Only the base is created here, and the two levels
        // below it are left to the dialog.
        const std::u16string base = style == EStyle::Classic ? u"C:\\Classic" : u"C:\\Items";
        ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr));
        // The last argument asks the dialog to make a missing start folder.
        CCommOpenFileDlg dialog(nullptr, nullptr, true);
        dialog.SetTitle(u"Import");
        dialog.SetInitialFolder(base + u"\\Forms\\2026");
        dialog.SetFlags(OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
        dialog.AddFilter(u"Forms (*.frm)", u"*.frm");
        dialog.AddFilter(u"All files", u"*.*");
        QvEmu::ScriptChooserAnswers(EChooser::Open, {Choose(u"letter.frm")});

        std::u16string folder;
        std::u16string name;
        ASSERT_TRUE(Open(dialog, style, folder, name));
        EXPECT_TRUE(PathIsDirectoryW((base + u"\\Forms\\2026").c_str()));
        // The returned folder ends in a backslash, so folder and name can simply be joined. The
        // folder handed to the dialog, checked below, has none.
        EXPECT_EQ(folder, base + u"\\Forms\\2026\\");
        EXPECT_EQ(name, u"letter.frm");

        const QvEmu::CShownChooser shown = LastShown();
        EXPECT_EQ(shown.itemBased, style == EStyle::Items);
        EXPECT_EQ(shown.folder, base + u"\\Forms\\2026");
        EXPECT_EQ(shown.title, u"Import");
        // Both styles receive the flags as they were set. OFN_NOCHANGEDIR is among them, and still
        // the item-based open ends in the chosen file's folder, as the last check shows.
        EXPECT_EQ(shown.flags, OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR);
        using Filter = std::pair<std::u16string, std::u16string>;
        EXPECT_EQ(shown.filters,
                  (std::vector<Filter>{{u"Forms (*.frm)", u"*.frm"}, {u"All files", u"*.*"}}));
    }
    // Only the item-based open moves the current folder, to the chosen file's.
    EXPECT_EQ(CurrentFolder(), u"C:\\Items\\Forms\\2026");
}

TEST_F(CFileDialogsTest, AFolderThatCannotBeMadeOrIsNotAskedForIsReplaced)
{
    // A file stands where a level should be made.
    const HANDLE file = CreateFileW(u"C:\\Blocked", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
    // Relative start folders and the replacement for a missing one are both taken from the current
    // folder, so it must be a known one that differs from the root.
    ASSERT_TRUE(SetCurrentDirectoryW(u"C:\\Work"));
    // Kept in a local because the cases below hold views into it; a temporary would leave them
    // dangling.
    const std::u16string documents = GetMyDocumentsFolder();
    ASSERT_FALSE(documents.empty());

    // A folder that should be made but cannot be is replaced by the documents folder; a missing
    // one that nobody asked to make is replaced by the current folder, C:\Work. "Sub//Deep"
    // becomes C:\Work\Sub\Deep, and a lone "/" the root of the current drive.
    const struct
    {
        bool save;
        // Used for the open dialog alone. The save dialog has no such choice and tries to make its
        // folder in any case.
        bool createFolder;
        EStyle style;
        std::u16string_view start;
        std::u16string_view shown;
    } cases[] = {
        {false, true, EStyle::Classic, u"C:\\Blocked\\Sub", documents},
        {true, false, EStyle::Classic, u"C:\\Blocked\\Sub", documents},
        {false, false, EStyle::Items, u"C:\\Missing\\Sub", u"C:\\Work"},
        // A relative folder, its doubled separators folded.
        {false, false, EStyle::Items, u"Sub//Deep", u"C:\\Work\\Sub\\Deep"},
        {false, false, EStyle::Items, u"/", u"C:\\"},
    };
    // The relative case does not ask for its folder to be made, so both levels must exist;
    // otherwise the replacement would be shown instead.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work\\Sub\\Deep", nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::u16string(c.start)));
        std::u16string folder;
        std::u16string name;
        // No answer is scripted: each dialog is cancelled.
        if (c.save) {
            CCommSaveFileDlg dialog(nullptr, nullptr);
            dialog.SetInitialFolder(std::u16string(c.start));
            EXPECT_FALSE(Save(dialog, c.style, folder, name));
        } else {
            CCommOpenFileDlg dialog(nullptr, nullptr, c.createFolder);
            dialog.SetInitialFolder(std::u16string(c.start));
            EXPECT_FALSE(Open(dialog, c.style, folder, name));
        }
        // A cancelled dialog is recorded too, so the folder it started in can be checked without
        // an answer.
        EXPECT_EQ(LastShown().folder, c.shown);
        // Falling back must not create the missing folder as a side effect.
        EXPECT_FALSE(PathIsDirectoryW(u"C:\\Missing"));
    }
}

TEST_F(CFileDialogsTest, CancelsAndUnreadableChoicesLeaveTheOutputs)
{
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Out", nullptr));
    for (const EStyle style : {EStyle::Classic, EStyle::Items}) {
        for (const bool unreadable : {false, true}) {
            // The failure concerns reading the path from the chosen item, and the classic dialog
            // has no items, so this pairing is left out.
            if (unreadable && style == EStyle::Classic)
                continue;
            SCOPED_TRACE(static_cast<int>(style) * 2 + (unreadable ? 1 : 0));
            // Set in each round, so that the failure switched on for one is off again when the
            // next needs a plain cancel.
            QvEmu::SetFileSystemPathFails(unreadable);
            // For the unreadable case the user does choose a file, so what fails is reading the
            // choice, not the choosing.
            const QvEmu::CChooserAnswer answer =
                unreadable ? Choose(u"C:\\Out\\chosen.txt") : CancelAnswer();
            // Open and save draw on separate scripts, so each dialog of the round needs its own
            // answer.
            QvEmu::ScriptChooserAnswers(EChooser::Open, {answer});
            QvEmu::ScriptChooserAnswers(EChooser::Save, {answer});
            // Filled beforehand, so that an output cleared or partly written on failure would
            // show.
            std::u16string folder = u"kept";
            std::u16string name = u"kept";
            CCommOpenFileDlg open(nullptr, nullptr);
            open.SetInitialFolder(u"C:\\Out");
            EXPECT_FALSE(Open(open, style, folder, name));
            CCommSaveFileDlg save(nullptr, nullptr);
            save.SetInitialFolder(u"C:\\Out");
            EXPECT_FALSE(Save(save, style, folder, name));
            EXPECT_EQ(folder, u"kept");
            EXPECT_EQ(name, u"kept");
            // An item-based open moves the current folder when it succeeds; after a cancel or an
            // unreadable choice it must stay at the root.
            EXPECT_EQ(CurrentFolder(), u"C:\\");
        }
    }
}

TEST_F(CFileDialogsTest, SaveOffersItsNameAndExtensionAndKeepsTheCurrentFolder)
{
    for (const EStyle style : {EStyle::Classic, EStyle::Items}) {
        SCOPED_TRACE(static_cast<int>(style));
        CCommSaveFileDlg dialog(nullptr, nullptr);
        dialog.SetTitle(u"Export");
        dialog.SetFileName(u"favourites");
        dialog.SetDefaultExtension(u"qvf");
        // Neither level exists and none is created here: the save dialog makes them without being
        // asked.
        dialog.SetInitialFolder(u"C:\\Export\\Saved");
        // Choosing several files makes no sense when saving, which makes OFN_ALLOWMULTISELECT a
        // good marker for whether the caller's flags reached the dialog.
        dialog.SetFlags(OFN_OVERWRITEPROMPT | OFN_ALLOWMULTISELECT);
        dialog.AddFilter(u"Favourites", u"*.qvf");
        QvEmu::ScriptChooserAnswers(EChooser::Save, {Choose(u"favourites")});

        std::u16string folder;
        std::u16string name;
        ASSERT_TRUE(Save(dialog, style, folder, name));
        EXPECT_EQ(folder, u"C:\\Export\\Saved\\");
        // Neither the offered name nor the answer has an extension, so ".qvf" comes from the
        // default extension.
        EXPECT_EQ(name, u"favourites.qvf");
        const QvEmu::CShownChooser shown = LastShown();
        EXPECT_EQ(shown.fileName, u"favourites");
        EXPECT_EQ(shown.defaultExtension, u"qvf");
        EXPECT_EQ(shown.folder, u"C:\\Export\\Saved");
        // The item-based save keeps its own options.
        EXPECT_EQ((shown.flags & OFN_ALLOWMULTISELECT) != 0, style == EStyle::Classic);
        // Holds for both styles, unlike the open dialog, whose item-based form moves to the chosen
        // file's folder.
        EXPECT_EQ(CurrentFolder(), u"C:\\");
    }
}

TEST_F(CFileDialogsTest, BeforeWindowsSixTheClassicDialogRuns)
{
    // Version 5.1 lies below 6, so Show() must take the classic path. It has to be set before
    // Show() runs.
    QvEmu::SetOsVersion({.major = 5, .minor = 1, .build = 2600});
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr));
    CCommOpenFileDlg_SubmitForm dialog(nullptr, nullptr);
    dialog.SetInitialFolder(u"C:\\Forms");
    // The hook does nothing; having one is what counts. It adds OFN_ENABLEHOOK to the flags. The
    // lambda captures nothing, so it converts to the plain function pointer needed.
    dialog.SetHookProc([](HWND, UINT, WPARAM, LPARAM) -> UINT_PTR { return 0; });
    QvEmu::ScriptChooserAnswers(EChooser::Open, {Choose(u"form.pdf")});
    std::u16string folder;
    std::u16string name;
    ASSERT_TRUE(dialog.Show(folder, name));
    EXPECT_EQ(folder + name, u"C:\\Forms\\form.pdf");
    const QvEmu::CShownChooser shown = LastShown();
    EXPECT_FALSE(shown.itemBased);
    EXPECT_TRUE(shown.hooked);
    // SetFlags was not called, so OFN_EXPLORER is the dialog's own default.
    EXPECT_EQ(shown.flags, OFN_EXPLORER | OFN_ENABLEHOOK);
}

TEST_F(CFileDialogsTest, AFormSubmissionsOkButtonCarriesTheDescriptionsLabel)
{
    // DefaultStringDLL names the option Lay of RESDLL, and through it the DLL whose string table
    // supplies the button's label.
    constexpr std::string_view description = R"(*RegSubKey: SubmitTest
*DefaultStringDLL: Lay
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
)";
    // String 23083 is the label expected on the button.
    constexpr std::string_view resources = R"(
language 0x0409
string 23083 "Submit"
dialog 300
  caption "Test"
  rect 0 0 100 50
  style WS_POPUP
end
)";
    QvTest::CDisplayFixture f(description, resources);
    ASSERT_TRUE(f.ready);
    CResourceHandler strings(u"C:\\drv");
    // The label is looked up through the data manager, so it needs its resource handler before the
    // dialog is shown. The other tests pass no data manager.
    f.data.SetResourceHandler(&strings);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Forms", nullptr));

    CCommOpenFileDlg_SubmitForm dialog(nullptr, &f.data);
    dialog.SetInitialFolder(u"C:\\Forms");
    QvEmu::ScriptChooserAnswers(EChooser::Open, {Choose(u"form.pdf")});
    std::u16string folder;
    std::u16string name;
    ASSERT_TRUE(dialog.ShowNewStyle(folder, name));
    EXPECT_EQ(LastShown().okLabel, u"Submit");
    // A label the dialog refuses fails the whole dialog before it shows.
    QvEmu::SetOkButtonLabelFails(true);
    // No answer is left in the script, so a dialog that did show would also return false. The
    // unchanged count is what proves that it was not shown.
    const size_t shown = QvEmu::ShownChoosers().size();
    EXPECT_FALSE(dialog.ShowNewStyle(folder, name));
    EXPECT_EQ(QvEmu::ShownChoosers().size(), shown);
}

} // namespace
