// qvhost's run of the sample's custom paper dialog: a width typed and left as a user does, with a
// comma separator, its refused text and the range the message gives; then a file-open dialog
// answered from a script.
#include "tools/qvhost/CustomPaperReport.h"

#include <cstdio>
#include <string>

#include "core/interfaces/IDataMgr.h"
#include "core/util/TextConvert.h"
#include "ui/controls/CCommOpenFileDlg.h"
#include "ui/controls/CCtrlBase.h"
#include "ui/sheet/CDspBasic.h"
#include "platform/WinCom.h"
#include "platform/WinFile.h"
#include "platform/WinNls.h"
#include "platform/WinPrsht.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuUiDriver.h"
#include "platform/emu/EmuUser.h"
#include "platform/emu/EmuWindows.h"
#include "tools/qvhost/SampleUiDriver.h"
#include "tools/sample/SamplePrinter.h"

namespace QvHost {
namespace {

constexpr const char* kDialog = "DLG_D034_SpecifyPaperSize";
constexpr int kWidth = 4341;
constexpr int kLength = 4344;
constexpr int kMillimetres = 4348;

// Ties an edit control to the setting behind it, so ListBoxes can print what the user sees beside
// what is stored.
struct Box
{
    const char* name;
    int id;
    const char* feature;
};
constexpr Box kBoxes[] = {
    {"width", kWidth, "CustomPageWidth"},
    {"length", kLength, "CustomPageLength"},
};

std::string Utf8(const std::u16string& text)
{
    return Qvpf::WideToUtf8(text);
}

// Up to 127 characters are read. The buffer starts zeroed, so a read that writes nothing gives an
// empty string.
std::u16string ItemText(HWND dialog, int id)
{
    WCHAR text[128] = {};
    (void)GetDlgItemTextW(dialog, id, text, 128);
    return text;
}

// An empty stored value prints as two quotes, while a setting that cannot be read prints as
// (none), so the two stay apart in the report.
std::string Setting(Qvpf::IDataMgr& data, const char* feature)
{
    std::string value;
    return data.GetSetting(feature, value) == S_OK ? "\"" + value + "\"" : "(none)";
}

// The queue through the dialog manager, as the dialog's own loop runs it: Tab moves on.
void Pump(HWND dialog)
{
    MSG msg{};
    // The count ends the loop even if handling a message keeps queuing more. A message taken by
    // IsDialogMessageW has already been translated and dispatched, so it must not go through that
    // again.
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (IsDialogMessageW(dialog, &msg))
            continue;
        (void)TranslateMessage(&msg);
        (void)DispatchMessageW(&msg);
    }
}

// An empty snapshot counts as a failure and is not passed to the PNG writer.
bool Save(HWND window, const std::filesystem::path& file)
{
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(window);
    const bool saved = !picture.Empty() && QvEmu::SavePng(picture, file);
    if (!saved)
        std::fprintf(stderr, "qvhost: %s cannot be written\n", file.string().c_str());
    return saved;
}

void ListBoxes(HWND dialog, Qvpf::IDataMgr& data)
{
    for (const Box& box : kBoxes)
        std::printf("      %-6s text \"%s\", %s %s\n", box.name,
                    Utf8(ItemText(dialog, box.id)).c_str(), box.feature,
                    Setting(data, box.feature).c_str());
}

// Typed over the width's text, then Tab; the boxes shown for it listed.
void TypeIntoWidth(HWND dialog, Qvpf::IDataMgr& data, const std::u16string& text)
{
    // Clears earlier message boxes, so the list read after the Tab belongs to this text alone.
    QvEmu::ResetBoxes();
    (void)QvEmu::FocusWindow(GetDlgItem(dialog, kWidth));
    Pump(dialog);
    (void)SendMessageW(GetDlgItem(dialog, kWidth), EM_SETSEL, 0, -1);
    (void)QvEmu::TypeText(text);
    // The edit must have the whole text before Tab leaves it; the selection set above makes the
    // typed text replace the old.
    Pump(dialog);
    (void)QvEmu::PressKey(VK_TAB);
    // Leaving the width is handled in this pump, so the texts, settings and message boxes are read
    // after it.
    Pump(dialog);
    std::printf("\n    \"%s\" typed into the width, then Tab:\n", Utf8(text).c_str());
    ListBoxes(dialog, data);
    const auto boxes = QvEmu::ShownBoxes();
    if (boxes.empty())
        std::printf("      no message box\n");
    for (const QvEmu::ShownBox& box : boxes)
        std::printf("      message box \"%s\": \"%s\"\n", Utf8(box.caption).c_str(),
                    Utf8(box.text).c_str());
    // Compared by window handle: a focus anywhere else, or nowhere, prints as moved on.
    std::printf("      the focus %s\n",
                GetFocus() == GetDlgItem(dialog, kWidth) ? "stays in the width" : "moved on");
}

// Runs `act` in the custom paper dialog opened from the basic page's first control, as a menu
// action opens it, then cancels the dialog; false when it did not open.
template <typename Act>
bool InDialog(HWND sheet, Act act)
{
    // The page is picked and the waiting messages are run before its window is looked up. A
    // missing page window or a page without controls ends in false.
    if (!QvEmu::PickSheetPage(sheet, 0))
        return false;
    (void)QvEmu::PumpMessages();
    const HWND page = QvEmu::ReadSheet(sheet).pages[0];
    const auto* display =
        page != nullptr
            ? reinterpret_cast<const Qvpf::CDspBasic*>(GetWindowLongPtrW(page, DWLP_USER))
            : nullptr;
    if (display == nullptr || display->Controls().empty())
        return false;
    // The cast is not checked at run time, so the page's first control has to be a CCtrlBase.
    auto* control = static_cast<Qvpf::CCtrlBase*>(display->Controls().front().get());
    bool seen = false;
    // OpenDialogByName does not return while the dialog is up, so the work is done from this hook
    // inside its modal loop. The hook captures locals by reference.
    QvEmu::SetModalLoopHook([&](HWND dialog) {
        if (seen)
            return;
        // Set before act runs, so a further call of the hook, even one made during act, returns at
        // once and the typing is not repeated.
        seen = true;
        Pump(dialog);
        act(dialog, *display->GetDataMgr());
        (void)EndDialog(dialog, IDCANCEL);
    });
    (void)control->OpenDialogByName(kDialog);
    // Removed before returning, because the hook refers to this call's locals and would otherwise
    // be left with dangling references.
    QvEmu::SetModalLoopHook(nullptr);
    // Whether the hook ran is the sign that the dialog opened; the result of OpenDialogByName is
    // not used.
    return seen;
}

// Opens the dialog twice: first to click, type and draw, then at the larger DPI just to draw. Both
// pictures must be written for true.
bool RunDialog(HWND sheet, const std::filesystem::path& folder)
{
    bool saved = false;
    const bool opened = InDialog(sheet, [&](HWND dialog, Qvpf::IDataMgr& data) {
        std::printf("    opened in the unit's default, %s:\n", Setting(data, "Units").c_str());
        ListBoxes(dialog, data);
        // The click goes to the middle of the button in screen coordinates: edges at 100 and 180
        // give 140.
        RECT r{};
        (void)GetWindowRect(GetDlgItem(dialog, kMillimetres), &r);
        (void)QvEmu::ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Pump(dialog);
        std::printf("\n    millimetres clicked: Units %s\n", Setting(data, "Units").c_str());
        ListBoxes(dialog, data);
        // The comma matches the decimal separator that ShowCustomPaper overrides before the sheet
        // opens. The picture is taken after the second entry, so it shows the state "abc" leaves.
        TypeIntoWidth(dialog, data, u"210,5");
        TypeIntoWidth(dialog, data, u"abc");
        saved = Save(dialog, folder / "custom-paper.png");
        std::printf("\n    custom-paper.png\n");
    });
    if (!opened)
        return false;
    // The same dialog on a 144-DPI screen.
    if (!QvEmu::SetScreenDpi(144))
        return false;
    // Stays false when the second opening fails, so that result needs no check of its own, and the
    // DPI is put back in either case.
    bool large = false;
    (void)InDialog(sheet, [&](HWND dialog, Qvpf::IDataMgr&) {
        large = Save(dialog, folder / "custom-paper-144dpi.png");
    });
    (void)QvEmu::SetScreenDpi(96);
    std::printf("    custom-paper-144dpi.png\n");
    return saved && large;
}

std::u16string CurrentFolder()
{
    WCHAR buffer[MAX_PATH] = {};
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, buffer);
    // On success the length leaves out the terminator, so "C:\Forms" gives 8. When the buffer is
    // too small the needed size comes back instead, which is at least MAX_PATH and yields an empty
    // string, as does a failure's 0.
    return std::u16string(buffer, length < MAX_PATH ? length : 0);
}

void RunFileOpen()
{
    std::printf("\n  A file-open dialog starting in C:\\Forms\\Letters (each missing level made), "
                "answered \"letter.frm\" by the script:\n");
    (void)CoInitialize(nullptr);
    Qvpf::CCommOpenFileDlg dialog(nullptr, nullptr, true);
    dialog.SetTitle(u"Import");
    dialog.SetInitialFolder(u"C:\\Forms\\Letters");
    dialog.AddFilter(u"Forms (*.frm)", u"*.frm");
    QvEmu::CChooserAnswer answer;
    answer.path = u"letter.frm";
    // The answer has to be queued before Show, which waits for a choice.
    QvEmu::ScriptChooserAnswers(QvEmu::EChooser::Open, {answer});
    // Read before the dialog runs, both to show whether the dialog moves the current folder and to
    // put it back at the end.
    const std::u16string before = CurrentFolder();
    std::printf("    current folder before: \"%s\"\n", Utf8(before).c_str());
    std::u16string chosenFolder;
    std::u16string name;
    if (dialog.Show(chosenFolder, name))
        std::printf("    chosen folder \"%s\", name \"%s\"\n", Utf8(chosenFolder).c_str(),
                    Utf8(name).c_str());
    else
        std::printf("    no file chosen\n");
    std::printf("    current folder after: \"%s\"\n", Utf8(CurrentFolder()).c_str());
    // The later reports start where this one did.
    (void)SetCurrentDirectoryW(before.c_str());
    CoUninitialize();
}

} // namespace

bool ShowCustomPaper(const std::filesystem::path& folder)
{
    std::error_code error;
    // The error is not looked at here; a folder that could not be made shows up when the pictures
    // fail to be written.
    std::filesystem::create_directories(folder, error);
    // The user's regional settings write decimals with a comma.
    if (!QvEmu::SetLocaleOverride(LOCALE_SDECIMAL, u","))
        return false;
    auto driver = OpenSampleUiDriver(QvSample::ESampleCore::Unidrv);
    if (!driver)
        return false;
    std::printf("\nThe custom paper dialog (%s) from the document sheet, decimals with a comma:\n",
                kDialog);
    bool ok = false;
    // The callback runs while the sheet is open and leaves its result in ok, which stays false if
    // the callback is never called. It cancels the sheet itself, whether or not the dialog worked.
    const QvEmu::CSheetRun run =
        driver->Sheet(QvEmu::ESheetKind::Document, DM_USER_DEFAULT, CPSUI_CANCEL, [&](HWND sheet) {
            ok = RunDialog(sheet, folder);
            if (!ok)
                std::printf("    the dialog did not open or was not drawn\n");
            (void)QvEmu::PressSheetButton(sheet, QvEmu::ESheetButton::Cancel);
        });
    (void)QvEmu::SetLocaleOverride(LOCALE_SDECIMAL, u"");
    if (!run.shown) {
        std::fprintf(stderr, "qvhost: the document sheet did not open\n");
        return false;
    }
    // The outcome of the file dialog is printed but does not change the result, which covers the
    // paper dialog and its pictures.
    RunFileOpen();
    return ok;
}

} // namespace QvHost
