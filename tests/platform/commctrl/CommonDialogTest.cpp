// The file, colour and font choosers and the help calls answering from the test's script: what a
// caller gets back for a choice, a cancel, a failure and a buffer too small, and what each
// chooser was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WinCommDlg.h"
#include "platform/WinFileDialog.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/base/ComObject.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/emu/EmuUser.h"
#include "tests/platform/user/WindowProbe.h"
#include "tests/support/TestFiles.h"

using namespace QvTest;
using QvEmu::CChooserAnswer;
using QvEmu::EChooser;

namespace {

// Plays the user's part in the common dialogs and checks what the caller gets back. A chooser test
// queues answers with Script, calls the chooser, then compares the caller's record, the error code
// and the log from ShownChoosers. Answers are used up in order, and a refused one makes the same
// call go on to the next, so the number queued has to match the refusals expected. The item-based
// COM dialogs draw on the same queue and the same log.
constexpr char16_t kFolder[] = u"C:\\Users\\Public\\Forms";
// Pairs of display text and pattern. The list must end in two NULs: the written one closes the
// last pattern and the literal's own terminator supplies the second.
constexpr char16_t kFilter[] = u"Forms (*.frm)\0*.frm\0All files\0*.*\0";

// An open or save record over its own buffers, as the user interface fills one.
struct CFileRecord
{
    explicit CFileRecord(DWORD fileSize = MAX_PATH, DWORD flags = OFN_PATHMUSTEXIST)
    {
        // The marks show which units a call wrote: a '#' still in place was not touched.
        std::fill(std::begin(file), std::end(file), u'#');
        std::fill(std::begin(title), std::end(title), u'#');
        // An empty name means no preset file. The title is output only and keeps its mark in the
        // first unit, so an unwritten title can be told from an empty one.
        file[0] = u'\0';
        ofn.lStructSize = sizeof(ofn);
        ofn.lpstrFilter = kFilter;
        // Filter indexes count from 1, so this selects the "Forms" pair.
        ofn.nFilterIndex = 1;
        ofn.lpstrFile = file;
        // May be given smaller than the array to play a short buffer, but must not exceed
        // MAX_PATH, the array's real length.
        ofn.nMaxFile = fileSize;
        ofn.lpstrFileTitle = title;
        ofn.nMaxFileTitle = MAX_PATH;
        ofn.lpstrInitialDir = kFolder;
        ofn.lpstrTitle = u"Import a form";
        ofn.Flags = flags;
    }

    // Holds pointers into the two arrays below, so a copied record would still write into the
    // buffers of its source.
    OPENFILENAMEW ofn{};
    WCHAR file[MAX_PATH];
    WCHAR title[MAX_PATH];
};

void Script(EChooser kind, std::vector<CChooserAnswer> answers)
{
    QvEmu::ScriptChooserAnswers(kind, answers);
}

// A bare file name is taken relative to the folder the dialog was given, so "letter.frm" comes
// back as a full path under kFolder.
CChooserAnswer PathAnswer(std::u16string path, int filterIndex = 0)
{
    CChooserAnswer a;
    a.path = std::move(path);
    a.filterIndex = filterIndex;
    return a;
}

CChooserAnswer Cancel()
{
    CChooserAnswer a;
    a.cancel = true;
    return a;
}

// The call returns FALSE as it does for a cancel; only CommDlgExtendedError tells them apart,
// giving 0 for a cancel and this code for a failure.
CChooserAnswer Failure(DWORD error)
{
    CChooserAnswer a;
    a.error = error;
    return a;
}

} // namespace

TEST(CommonDialogTest, OpenTakesAChoiceAndRecordsWhatItWasGiven)
{
    // Only letter.frm is created, so OFN_FILEMUSTEXIST turns down the first scripted answer and
    // lets the second pass.
    WriteHostFile(u"C:\\Users\\Public\\Forms\\letter.frm", "form");
    CFileRecord r(MAX_PATH, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    // A missing file that must exist is refused, and the user picks again.
    Script(EChooser::Open, {PathAnswer(u"missing.frm"), PathAnswer(u"letter.frm", 2)});

    ASSERT_TRUE(GetOpenFileNameW(&r.ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    const std::u16string path = u"C:\\Users\\Public\\Forms\\letter.frm";
    EXPECT_EQ(std::u16string(r.file), path);
    EXPECT_EQ(std::u16string(r.title), u"letter.frm");
    // The offsets count units from the start of the path: the folder with its last backslash takes
    // 22, so the name starts at 22 and "frm" at 29. The search is case-sensitive and so does not
    // stop at "Forms".
    EXPECT_EQ(r.ofn.nFileOffset, path.find(u"letter"));
    EXPECT_EQ(r.ofn.nFileExtension, path.find(u"frm"));
    // The answer's filter index replaces the 1 the record came in with.
    EXPECT_EQ(r.ofn.nFilterIndex, 2u);

    const std::vector<QvEmu::CShownChooser> shown = QvEmu::ShownChoosers();
    // The refused answer did not open a second dialog: both picks belong to one entry.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, EChooser::Open);
    EXPECT_EQ(shown[0].flags, OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST);
    using Filter = std::pair<std::u16string, std::u16string>;
    EXPECT_EQ(shown[0].filters,
              (std::vector<Filter>{{u"Forms (*.frm)", u"*.frm"}, {u"All files", u"*.*"}}));
    EXPECT_EQ(shown[0].folder, kFolder);
    EXPECT_EQ(shown[0].title, u"Import a form");
    EXPECT_EQ(shown[0].result, 1u);
}

TEST(CommonDialogTest, CancelFailureAndSmallBuffersLeaveTheCallersBuffers)
{
    // The file exists, so the short-buffer case can fail only because of the buffer.
    WriteHostFile(u"C:\\Users\\Public\\Forms\\a-long-form-name.frm", "form");
    const struct
    {
        const char* name;
        CChooserAnswer answer;
        DWORD fileSize;
        DWORD error;
        WCHAR first; // the file buffer's first unit after
    } cases[] = {
        {"cancel", Cancel(), MAX_PATH, 0, u'\0'},
        {"no answer", {}, MAX_PATH, 0, u'\0'}, // a chooser without a scripted answer is cancelled
        {"failure", Failure(CDERR_DIALOGFAILURE), MAX_PATH, CDERR_DIALOGFAILURE, u'\0'},
        // 42 units of path and its NUL: the needed length goes into the too small buffer.
        {"too small", PathAnswer(u"a-long-form-name.frm"), 20, FNERR_BUFFERTOOSMALL, 43},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CFileRecord r(c.fileSize);
        // This case queues nothing. It relies on the cases before it having used up their own
        // answers.
        if (std::string(c.name) != "no answer")
            Script(EChooser::Open, {c.answer});
        EXPECT_FALSE(GetOpenFileNameW(&r.ofn));
        EXPECT_EQ(CommDlgExtendedError(), c.error);
        EXPECT_EQ(r.file[0], c.first);
        // Even the needed length takes up just the first unit, so the second must still carry its
        // mark.
        EXPECT_EQ(r.file[1], u'#') << "written past what the call may write";
        EXPECT_EQ(r.title[0], u'#');
        // The record's other outputs also stay as the caller set them when the call fails.
        EXPECT_EQ(r.ofn.nFilterIndex, 1u);
        EXPECT_EQ(r.ofn.nFileOffset, 0u);
    }

    // A title buffer too small fails the same way and keeps the file buffer as it was.
    CFileRecord r;
    // The file buffer is large enough here, so the title alone causes the failure.
    r.ofn.nMaxFileTitle = 5;
    Script(EChooser::Open, {PathAnswer(u"a-long-form-name.frm")});
    EXPECT_FALSE(GetOpenFileNameW(&r.ofn));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    // 20 units of file name and its NUL. The length goes into the buffer that was too small, which
    // here is the title.
    EXPECT_EQ(r.title[0], 21);
    EXPECT_EQ(r.file[0], u'\0');
}

TEST(CommonDialogTest, BadRecordsFailBeforeAnythingIsShown)
{
    const struct
    {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no std::function.
        void (*spoil)(OPENFILENAMEW&);
        DWORD error;
    } cases[] = {
        {"size", [](OPENFILENAMEW& o) { o.lStructSize = 76; }, CDERR_STRUCTSIZE},
        {"hook flag without hook", [](OPENFILENAMEW& o) { o.Flags |= OFN_ENABLEHOOK; },
         CDERR_NOHOOK},
        {"no file buffer", [](OPENFILENAMEW& o) { o.nMaxFile = 0; }, CDERR_INITIALIZATION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case keeps one spoiled field from causing the next case's error.
        CFileRecord r;
        c.spoil(r.ofn);
        EXPECT_FALSE(GetSaveFileNameW(&r.ofn));
        // With no answer queued the call would return FALSE anyway, as a cancel with error 0; the
        // specific code is what proves the record was rejected.
        EXPECT_EQ(CommDlgExtendedError(), c.error);
    }
    EXPECT_TRUE(QvEmu::ShownChoosers().empty());
}

TEST(CommonDialogTest, SaveAddsTheExtensionAndAsksBeforeReplacing)
{
    WriteHostFile(u"C:\\Users\\Public\\Forms\\old.frm", "form");
    CFileRecord r(MAX_PATH, OFN_OVERWRITEPROMPT);
    r.ofn.lpstrDefExt = u"frm";
    // "old" becomes old.frm through the default extension and meets the existing file. The first
    // "old" is declined, the second is accepted, and "new" stays queued for the second call below.
    Script(EChooser::Save, {PathAnswer(u"old"), PathAnswer(u"old"), PathAnswer(u"new")});
    // One answer for each time the replace question comes up: No sends the user back to the
    // dialog, Yes ends the call.
    QvEmu::ScriptBoxAnswers({{IDNO}, {IDYES}});

    ASSERT_TRUE(GetSaveFileNameW(&r.ofn));
    EXPECT_EQ(std::u16string(r.file), u"C:\\Users\\Public\\Forms\\old.frm");
    const std::vector<QvEmu::ShownBox> boxes = QvEmu::ShownBoxes();
    ASSERT_EQ(boxes.size(), 2u); // declined once, then replaced
    EXPECT_EQ(boxes[0].text, u"old.frm already exists.\nDo you want to replace it?");
    EXPECT_EQ(boxes[0].style, MB_YESNO | MB_ICONWARNING);

    // A new file needs no question.
    CFileRecord again(MAX_PATH, OFN_OVERWRITEPROMPT);
    again.ofn.lpstrDefExt = u"frm";
    ASSERT_TRUE(GetSaveFileNameW(&again.ofn));
    EXPECT_EQ(std::u16string(again.title), u"new.frm");
    // The log of boxes covers the whole test, so a count still at 2 means the second save asked
    // nothing.
    EXPECT_EQ(QvEmu::ShownBoxes().size(), 2u);
    EXPECT_EQ(QvEmu::ShownChoosers().back().defaultExtension, u"frm");
}

TEST(CommonDialogTest, TheExplorerHookSeesTheDialogAndMayRefuseAChoice)
{
    // The hook is passed as a plain function pointer and cannot capture, so what it shares with
    // the test has to be static.
    static std::vector<UINT> notes;
    static LPARAM initParam = 0;
    static int refusals = 1;
    // Statics outlive the test body; without this reset a repeated run in the same process would
    // start with old notes and no refusal left.
    notes.clear();
    refusals = 1;
    const auto hook = [](HWND dialog, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
        if (message == WM_INITDIALOG)
            initParam = lParam;
        if (message != WM_NOTIFY)
            return 0;
        const auto* note = reinterpret_cast<const OFNOTIFYW*>(lParam);
        notes.push_back(note->hdr.code);
        // The counter goes down only for CDN_FILEOK, since && stops earlier for other codes. The
        // first choice sees 1 and is refused, the second sees 0 and passes.
        if (note->hdr.code == CDN_FILEOK && refusals-- > 0) {
            (void)SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 1);
            // A refusal needs both parts: a nonzero DWLP_MSGRESULT and a nonzero return from the
            // hook. The dialog then stays open.
            return TRUE;
        }
        return 0;
    };
    // OFN_FILEMUSTEXIST is not set, so neither scripted name needs a host file and only the hook
    // can refuse one.
    CFileRecord r(MAX_PATH, OFN_EXPLORER | OFN_ENABLEHOOK);
    r.ofn.lpfnHook = hook;
    r.ofn.lCustData = 77;
    Script(EChooser::Open, {PathAnswer(u"first.frm"), PathAnswer(u"second.frm")});

    ASSERT_TRUE(GetOpenFileNameW(&r.ofn));
    // WM_INITDIALOG hands the hook the caller's own record, not a copy.
    EXPECT_EQ(initParam, reinterpret_cast<LPARAM>(&r.ofn));
    // A single CDN_INITDONE with two CDN_FILEOK shows that the refused choice was followed by
    // another in the same dialog.
    EXPECT_EQ(notes, (std::vector<UINT>{CDN_INITDONE, CDN_FILEOK, CDN_FILEOK}));
    EXPECT_EQ(std::u16string(r.title), u"second.frm");
    EXPECT_TRUE(QvEmu::ShownChoosers().back().hooked);
}

TEST(CommonDialogTest, ColourChooserReadsAndWritesTheCustomColours)
{
    // The chooser takes a pointer without a length and works on 16 entries, so the array must have
    // exactly that many.
    COLORREF custom[16]{};
    custom[0] = RGB(1, 2, 3);
    CHOOSECOLORW cc{};
    cc.lStructSize = sizeof(cc);
    cc.rgbResult = RGB(200, 0, 0);
    cc.lpCustColors = custom;
    // CC_RGBINIT makes rgbResult an input as well: it is the colour selected when the dialog
    // opens, checked below through the log.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    CChooserAnswer pick;
    pick.colour = RGB(0, 128, 255);
    pick.customColours = {RGB(9, 9, 9)};
    Script(EChooser::Color, {Cancel(), pick});

    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    // A cancel leaves the caller's colour as it was.
    EXPECT_EQ(cc.rgbResult, RGB(200, 0, 0));
    ASSERT_TRUE(ChooseColorW(&cc));
    EXPECT_EQ(cc.rgbResult, RGB(0, 128, 255));
    EXPECT_EQ(custom[0], RGB(9, 9, 9));

    const std::vector<QvEmu::CShownChooser> shown = QvEmu::ShownChoosers();
    ASSERT_EQ(shown.size(), 2u);
    // The first entry was logged before the second call changed anything, so it shows the caller's
    // original colours.
    EXPECT_EQ(shown[0].colour, RGB(200, 0, 0));
    ASSERT_EQ(shown[0].customColours.size(), 16u);
    EXPECT_EQ(shown[0].customColours[0], RGB(1, 2, 3));

    // The custom colours are required, even for a caller that does not want them.
    cc.lpCustColors = nullptr;
    EXPECT_FALSE(ChooseColorW(&cc));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
}

TEST(CommonDialogTest, FontChooserKeepsToInstalledFacesAndItsSizeLimits)
{
    LOGFONTW font{};
    font.lfHeight = -16; // 12 points at 96 dots per inch
    // The structure was zeroed, so the copied name is terminated without adding a NUL.
    std::u16string_view face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    CHOOSEFONTW cf{};
    cf.lStructSize = sizeof(cf);
    cf.lpLogFont = &font;
    // CF_LIMITSIZE puts the two size limits below into force, and CF_INITTOLOGFONTSTRUCT makes the
    // font an input as well as an output.
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_LIMITSIZE | CF_TTONLY;
    cf.nSizeMin = 8;
    cf.nSizeMax = 24;
    const auto answer = [](std::u16string face, int tenths, LONG weight, bool italic) {
        CChooserAnswer a;
        a.face = std::move(face);
        // Answers give the size in tenths of a point while the limits are in whole points: 360 is
        // 36 points and over the limit of 24, 180 is 18 points and fits.
        a.pointSize = tenths;
        a.weight = weight;
        a.italic = italic;
        return a;
    };
    // Not installed, then too big: both refused before the third is taken.
    Script(EChooser::Font,
           {answer(u"No Such Face", 100, 400, false), answer(u"DejaVu Serif", 360, 400, false),
            answer(u"DejaVu Serif", 180, FW_BOLD, true)});

    ASSERT_TRUE(ChooseFontW(&cf));
    EXPECT_EQ(std::u16string(font.lfFaceName), u"DejaVu Serif");
    // 18 points at 96 dots per inch are 18 * 96 / 72 = 24 pixels; the minus sign marks a character
    // height rather than a cell height.
    EXPECT_EQ(font.lfHeight, -24);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(cf.iPointSize, 180);
    EXPECT_EQ(cf.nFontType, BOLD_FONTTYPE | ITALIC_FONTTYPE | SCREEN_FONTTYPE);
    const QvEmu::CShownChooser shown = QvEmu::ShownChoosers().back();
    EXPECT_EQ(shown.face, u"DejaVu Sans");
    // The preset height of 16 pixels read back as a size: 16 * 72 / 96 = 12 points, or 120 tenths.
    EXPECT_EQ(shown.pointSize, 120);
    EXPECT_EQ(shown.minSize, 8);
    EXPECT_EQ(shown.maxSize, 24);

    // Below the minimum of 8, so the limits contradict each other.
    cf.nSizeMax = 6;
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_MAXLESSTHANMIN));
    // Restored so that the next failure comes from the flags alone.
    cf.nSizeMax = 24;
    // Replaces all the flags, leaving printer fonts as the only source; the chooser then reports
    // that it has no fonts to offer.
    cf.Flags = CF_PRINTERFONTS;
    EXPECT_FALSE(ChooseFontW(&cf));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CFERR_NOFONTS));
}

TEST(CommonDialogTest, HelpIsRecordedAndHtmlHelpKeepsAWindowPerFile)
{
    // Only driver.chm exists, which is why the later request for none.chm yields no window.
    WriteHostFile(u"C:\\Help\\driver.chm", "chm");
    const HWND window =
        HtmlHelpW(nullptr, u"C:\\Help\\driver.chm::/paper.htm", HH_DISPLAY_TOPIC, 0);
    ASSERT_NE(window, nullptr);
    // The lookup finds the window although the case differs and the topic part is missing, so
    // windows go by file, not by the exact string.
    EXPECT_EQ(HtmlHelpW(nullptr, u"c:\\help\\DRIVER.chm", HH_GET_WIN_HANDLE,
                        reinterpret_cast<DWORD_PTR>(u"main")),
              window);
    EXPECT_EQ(HtmlHelpW(nullptr, u"C:\\Help\\none.chm::/a.htm", HH_DISPLAY_TOPIC, 0), nullptr);
    EXPECT_EQ(HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0), nullptr);
    // HH_CLOSE_ALL destroyed the window, so the handle is dead and the next lookup finds nothing.
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(HtmlHelpW(nullptr, u"C:\\Help\\driver.chm", HH_GET_WIN_HANDLE, 0), nullptr);
    EXPECT_TRUE(WinHelpW(nullptr, u"C:\\Help\\old.hlp", HELP_CONTEXT, 42));

    const std::vector<QvEmu::CHelpCall> calls = QvEmu::HelpCalls();
    // Five HtmlHelpW calls and one WinHelpW. Calls that found no file or window are logged too,
    // which is why the WinHelpW entry has index 5.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_TRUE(calls[0].html);
    EXPECT_EQ(calls[0].file, u"C:\\Help\\driver.chm::/paper.htm");
    EXPECT_EQ(calls[0].command, HH_DISPLAY_TOPIC);
    EXPECT_FALSE(calls[5].html);
    EXPECT_EQ(calls[5].command, HELP_CONTEXT);
    EXPECT_EQ(calls[5].data, 42u);
}

TEST(CommonDialogTest, TheLibrariesLoadedByNameGiveTheChoosersAndHelp)
{
    // The functions differ in signature, so both sides are reduced to a FARPROC and only the
    // addresses are compared.
    const auto same = [](FARPROC found, auto* function) {
        return found == reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(function));
    };
    const HMODULE dialogs = LoadLibraryW(u"Comdlg32.dll");
    const HMODULE help = LoadLibraryW(u"hhctrl.ocx");
    ASSERT_NE(dialogs, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(same(GetProcAddress(dialogs, "GetOpenFileNameW"), &GetOpenFileNameW));
    EXPECT_TRUE(same(GetProcAddress(dialogs, "CommDlgExtendedError"), &CommDlgExtendedError));
    // The help control is bound by its ordinal.
    EXPECT_TRUE(same(GetProcAddress(help, reinterpret_cast<LPCSTR>(uintptr_t{15})), &HtmlHelpW));
    (void)FreeLibrary(help);
    (void)FreeLibrary(dialogs);
}

namespace {

// CoInitialize for the test's thread, undone at its end.
struct CComScope
{
    // An EXPECT because the fatal ASSERT macros return from the function and cannot be used in a
    // constructor.
    CComScope() { EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    ~CComScope() { CoUninitialize(); }
};

std::u16string DisplayName(IShellItem* item, SIGDN kind)
{
    LPWSTR text = nullptr;
    // A missing item or a failed call becomes a visible marker, so the comparison fails with a
    // readable text instead of following a null pointer.
    if (item == nullptr || FAILED(item->GetDisplayName(kind, &text)))
        return u"<none>";
    // Copied before the release below: the caller owns the string GetDisplayName returns and must
    // give it back with CoTaskMemFree.
    std::u16string out(text);
    CoTaskMemFree(text);
    return out;
}

} // namespace

TEST(CommonDialogTest, TheItemBasedOpenDialogAnswersWithAShellItem)
{
    WriteHostFile(u"C:\\Users\\Public\\Forms\\letter.frm", "form");
    // Declared before the owners of the COM pointers. Locals are destroyed in reverse order, so
    // CoUninitialize runs after them.
    const CComScope com;
    IFileDialog* raw = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileDialog,
                               reinterpret_cast<void**>(&raw)),
              S_OK);
    const QvPlatform::CComOwner<IFileDialog> dialog(raw);
    const COMDLG_FILTERSPEC types[] = {{u"Forms (*.frm)", u"*.frm"}, {u"All files", u"*.*"}};
    ASSERT_EQ(dialog->SetFileTypes(2, types), S_OK);
    IShellItem* folder = nullptr;
    ASSERT_EQ(SHCreateItemFromParsingName(kFolder, nullptr, IID_IShellItem,
                                          reinterpret_cast<void**>(&folder)),
              S_OK);
    const QvPlatform::CComOwner<IShellItem> folderOwner(folder);
    ASSERT_EQ(dialog->SetFolder(folder), S_OK);
    ASSERT_EQ(dialog->SetTitle(u"Submit a form"), S_OK);
    ASSERT_EQ(dialog->SetOptions(FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST), S_OK);
    ASSERT_EQ(dialog->SetOkButtonLabel(u"Submit"), S_OK);
    // The first Show uses two answers, since the missing file is refused; the cancel is left for
    // the second Show.
    Script(EChooser::Open, {PathAnswer(u"missing.frm"), PathAnswer(u"letter.frm", 2), Cancel()});

    ASSERT_EQ(dialog->Show(nullptr), S_OK);
    IShellItem* result = nullptr;
    ASSERT_EQ(dialog->GetResult(&result), S_OK);
    const QvPlatform::CComOwner<IShellItem> resultOwner(result);
    EXPECT_EQ(DisplayName(result, SIGDN_FILESYSPATH), u"C:\\Users\\Public\\Forms\\letter.frm");
    EXPECT_EQ(DisplayName(result, SIGDN_NORMALDISPLAY), u"letter.frm");
    UINT type = 0;
    EXPECT_EQ(dialog->GetFileTypeIndex(&type), S_OK);
    // Counts from 1 like the older dialogs' filter index, so 2 is "All files".
    EXPECT_EQ(type, 2u);

    const QvEmu::CShownChooser shown = QvEmu::ShownChoosers().back();
    EXPECT_TRUE(shown.itemBased);
    EXPECT_EQ(shown.folder, kFolder);
    EXPECT_EQ(shown.title, u"Submit a form");
    EXPECT_EQ(shown.okLabel, u"Submit");
    EXPECT_EQ(shown.flags, FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST);
    EXPECT_EQ(shown.filters.size(), 2u);

    // A cancel answers ERROR_CANCELLED and leaves no result.
    EXPECT_EQ(dialog->Show(nullptr), HRESULT_FROM_WIN32(ERROR_CANCELLED));
    // The same dialog object held a result from the first Show, so this also proves that a cancel
    // drops the earlier one.
    IShellItem* none = nullptr;
    EXPECT_EQ(dialog->GetResult(&none), E_UNEXPECTED);
    EXPECT_EQ(none, nullptr);
}

TEST(CommonDialogTest, TheItemBasedDialogsFailAsTheirCallersExpect)
{
    const CComScope com;
    IShellItem* item = nullptr;
    EXPECT_EQ(SHCreateItemFromParsingName(u"C:\\No\\Such\\Folder", nullptr, IID_IShellItem,
                                          reinterpret_cast<void**>(&item)),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(item, nullptr);

    IFileSaveDialog* raw = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_FileSaveDialog, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IFileSaveDialog, reinterpret_cast<void**>(&raw)),
              S_OK);
    const QvPlatform::CComOwner<IFileSaveDialog> save(raw);
    // Makes the label call fail on demand, so the caller's fallback can be tested; it is switched
    // off again at once so that it does not reach later calls.
    QvEmu::SetOkButtonLabelFails(true);
    EXPECT_EQ(save->SetOkButtonLabel(u"Export"), E_FAIL);
    QvEmu::SetOkButtonLabelFails(false);

    // A save without a folder is in the current one and adds its default extension.
    ASSERT_EQ(save->SetDefaultExtension(u"qvf"), S_OK);
    // One answer for each Show below: first a name without an extension, then a failure.
    Script(EChooser::Save, {PathAnswer(u"favourites"), Failure(CDERR_DIALOGFAILURE)});
    ASSERT_EQ(save->Show(nullptr), S_OK);
    LPWSTR name = nullptr;
    ASSERT_EQ(save->GetFileName(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"favourites.qvf");
    CoTaskMemFree(name);
    EXPECT_EQ(save->Show(nullptr), E_FAIL);
    // The caller of the COM dialog sees only E_FAIL; the scripted code survives in the log.
    EXPECT_EQ(QvEmu::ShownChoosers().back().error, static_cast<DWORD>(CDERR_DIALOGFAILURE));
}
