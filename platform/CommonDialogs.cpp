// The file, colour and font choosers: each checks what its caller gave, records it, runs the
// caller's hook as the real dialog would, and answers from the script in place of a user.
#include "platform/WinCommDlg.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/NoDestructor.h"
#include "platform/WinFile.h"
#include "platform/WinSystem.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/internal/FontStore.h"
#include "platform/internal/Machine.h"

namespace {

using QvEmu::CChooserAnswer;
using QvEmu::CShownChooser;
using QvEmu::EChooser;

// A filter list is read only this far: it ends with an empty name, which a caller may forget.
constexpr size_t kMaxFilterUnits = 32768;
constexpr size_t kMaxFilters = 256;
// A user refuses no more choices than this in one dialog.
constexpr size_t kMaxTries = 64;
// ChooseColorW reads this many entries from lpCustColors, so the caller's array must hold at least
// 16.
constexpr size_t kCustomColours = 16;

// Shared by all threads. ScriptChooserAnswers fills the queues, NextAnswer empties them from the
// front, and Finish adds to the shown list; the lock covers both members.
struct CChoosers
{
    std::mutex lock;
    std::map<EChooser, std::deque<CChooserAnswer>> answers;
    std::vector<CShownChooser> shown;
};

// Set up on first use, when it also registers a reset handler, so that scripts and records of one
// machine do not reach the next. The handler keeps a plain pointer to the state, which must
// therefore outlive it.
CChoosers& Choosers()
{
    static QvPlatform::NoDestructor<CChoosers> state(QvPlatform::kSetUp, [](CChoosers* s) {
        QvPlatform::OnMachineReset([s] {
            // The mutex is not recursive, so a machine reset must not be started by a thread that
            // holds it.
            std::lock_guard guard(s->lock);
            s->answers.clear();
            s->shown.clear();
        });
    });
    return *state;
}

// Kept per thread, so a chooser on one thread does not disturb the error another thread is about
// to read. A success or a cancel stores 0.
thread_local DWORD t_extendedError = 0;

// Takes the oldest scripted answer of this kind. The lock is held only for the pop, so hooks and
// message boxes run without it and may open choosers themselves. Callers treat an empty queue as a
// cancel.
std::optional<CChooserAnswer> NextAnswer(EChooser kind)
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    std::deque<CChooserAnswer>& queue = c.answers[kind];
    if (queue.empty())
        return std::nullopt;
    CChooserAnswer answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// Records the chooser with its result and sets the extended error; the call's answer.
BOOL Finish(CShownChooser shown, BOOL result, DWORD error)
{
    t_extendedError = error;
    shown.result = static_cast<DWORD>(result);
    shown.error = error;
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    // Choosers are listed in the order they end: one opened from another's hook comes before the
    // outer one.
    c.shown.push_back(std::move(shown));
    return result;
}

// For calls turned down because of their arguments. Unlike Finish it records nothing, and it is
// used before any hook runs or any answer is taken, so the script stays as it was.
BOOL Refuse(DWORD error)
{
    t_extendedError = error;
    return FALSE;
}

// Stops at the terminator or at the limit, whichever comes first, so a fixed array without a
// terminator is not read past its end. Null gives an empty text.
std::u16string Text(LPCWSTR text, size_t limit = kMaxFilterUnits)
{
    if (text == nullptr)
        return {};
    size_t n = 0;
    while (n < limit && text[n] != u'\0')
        ++n;
    return std::u16string(text, n);
}

// Reads name and pattern pairs, each text with its own terminator, until an empty name. For
// "Text\0*.txt\0\0" the name ends at 4, the patterns start at 5, and the next name would start at
// 11, where the second zero ends the list. Empty patterns do not end it.
std::vector<std::pair<std::u16string, std::u16string>> Filters(LPCWSTR list)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    if (list == nullptr)
        return out;
    size_t at = 0;
    while (at < kMaxFilterUnits && out.size() < kMaxFilters && list[at] != u'\0') {
        std::u16string name = Text(list + at, kMaxFilterUnits - at);
        at += name.size() + 1;
        // The name used up the limit, so its patterns cannot be read and the half pair is dropped.
        if (at >= kMaxFilterUnits)
            break;
        std::u16string patterns = Text(list + at, kMaxFilterUnits - at);
        at += patterns.size() + 1;
        out.emplace_back(std::move(name), std::move(patterns));
    }
    return out;
}

// A dialog made from a template without items, for a caller's hook: the hook is its procedure,
// so the dialog manager's rules (DWLP_MSGRESULT) hold for what it answers.
struct CBareTemplate
{
    DWORD style;
    DWORD exStyle;
    WORD items;
    short x, y, cx, cy;
    // A zero word for each means no menu, the standard dialog class and an empty title.
    WORD menu, windowClass, title;
};
// The dialog manager reads the template as packed bytes: 8 for the styles, 2 for the count, 8 for
// the position and size, and 6 for the three words. Padding would shift the fields.
static_assert(sizeof(CBareTemplate) == 24);

// FALSE leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// The dialog is modeless, so the call returns once the window is made, with WM_INITDIALOG already
// delivered and param as its lParam. The styles passed here lack WS_VISIBLE, so nothing is shown.
HWND BareDialog(HWND parent, DWORD style, DLGPROC procedure, LPARAM param)
{
    const CBareTemplate bare{style, 0, 0, 0, 0, 280, 200, 0, 0, 0};
    return CreateDialogIndirectParamW(nullptr, &bare, parent, procedure, param);
}

template <class Hook>
DLGPROC AsDialogProcedure(Hook hook)
{
    // The hooks answer UINT_PTR where a dialog procedure answers INT_PTR: the same register.
    return reinterpret_cast<DLGPROC>(hook);
}

// ---- File dialogs

struct CFileHook
{
    HWND dialog = nullptr; // the chooser's own window
    HWND hook = nullptr;   // the caller's child dialog in it

    // The hook gets the address of the caller's own record, so what it changes there is what
    // FileDialog reads later. Without OFN_ENABLEHOOK both handles stay null and Notify answers 0.
    CFileHook(const OPENFILENAMEW& ofn)
    {
        if ((ofn.Flags & OFN_ENABLEHOOK) == 0)
            return;
        dialog = BareDialog(ofn.hwndOwner, WS_POPUP | DS_MODALFRAME, PlainDialog, 0);
        hook = BareDialog(dialog, WS_CHILD | DS_CONTROL, AsDialogProcedure(ofn.lpfnHook),
                          reinterpret_cast<LPARAM>(&ofn));
    }
    ~CFileHook()
    {
        // Destroying the chooser's window destroys its child too, so the hook's dialog needs no
        // call of its own.
        if (dialog != nullptr)
            (void)DestroyWindow(dialog);
    }
    // A copy would destroy the same window a second time.
    CFileHook(const CFileHook&) = delete;
    CFileHook& operator=(const CFileHook&) = delete;

    // The hook's answer to an Explorer notification; 0 where there is none.
    LRESULT Notify(OPENFILENAMEW& ofn, UINT code, LPWSTR file) const
    {
        // Only Explorer-style hooks understand WM_NOTIFY from a chooser. The window is checked
        // each time because the hook may have destroyed it.
        if (hook == nullptr || (ofn.Flags & OFN_EXPLORER) == 0 || !IsWindow(hook))
            return 0;
        OFNOTIFYW note{};
        note.hdr = NMHDR{dialog, 0, code};
        note.lpOFN = &ofn;
        note.pszFile = file;
        return SendMessageW(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    }
};

// A colon anywhere or a leading slash makes a path count as full, so "C:a.txt" and
// "\\server\a.txt" are left alone while "sub\a.txt" and an empty text get the dialog's folder.
bool Relative(std::u16string_view path)
{
    return path.find(u':') == std::u16string_view::npos &&
           (path.empty() || (path[0] != u'\\' && path[0] != u'/'));
}

// Index of the first unit after the last slash: 5 for "C:\a\b.txt", 0 without a slash, and the
// full length when the path ends in one.
size_t NameOffset(std::u16string_view path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

std::u16string CurrentFolder()
{
    WCHAR buffer[MAX_PATH]{};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    // GetCurrentDirectoryW gives 0 on failure and the size needed when the buffer is too small; in
    // both cases the buffer holds no usable path.
    return n > 0 && n < MAX_PATH ? std::u16string(buffer, n) : std::u16string();
}

// The full path a user's answer names: a bare name is in the dialog's folder; a save adds the
// default extension to a name without one.
std::u16string FullPath(const OPENFILENAMEW& ofn, std::u16string path, bool save)
{
    if (Relative(path)) {
        std::u16string folder = Text(ofn.lpstrInitialDir, MAX_PATH);
        if (folder.empty())
            folder = CurrentFolder();
        if (!folder.empty() && folder.back() != u'\\')
            folder += u'\\';
        path = folder + path;
    }
    const std::u16string extension = Text(ofn.lpstrDefExt, MAX_PATH);
    // The search for a dot starts at the name, so dots in folders do not count: "C:\v1.2\report"
    // with "txt" becomes "C:\v1.2\report.txt".
    if (save && !extension.empty() && path.find(u'.', NameOffset(path)) == std::u16string::npos)
        path += u"." + extension;
    return path;
}

// Whether the dialog takes the path, as it would before closing: the checks its flags ask for and,
// for a save over an existing file, the user's yes in the message box.
bool Acceptable(const OPENFILENAMEW& ofn, const std::u16string& path, bool save)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A folder cannot be the file chosen. An empty answer to an open dialog ends here too, since
    // it turns into the path of the folder itself.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const size_t name = NameOffset(path);
    // Requiring the file implies requiring its folder. A path without a folder part has nothing to
    // check.
    if ((ofn.Flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0 && name > 0) {
        const std::u16string folder = path.substr(0, name);
        if (!PathIsDirectoryW(folder.c_str()))
            return false;
    }
    if ((ofn.Flags & OFN_FILEMUSTEXIST) != 0 && !exists)
        return false;
    // Without OFN_OVERWRITEPROMPT an existing file is accepted with no question. The question
    // comes before the hook's CDN_FILEOK, so the hook hears only of choices the user has
    // confirmed.
    if (save && exists && (ofn.Flags & OFN_OVERWRITEPROMPT) != 0) {
        const std::u16string text =
            path.substr(name) + u" already exists.\nDo you want to replace it?";
        const std::u16string title =
            ofn.lpstrTitle != nullptr ? Text(ofn.lpstrTitle, MAX_PATH) : std::u16string(u"Save As");
        return MessageBoxW(ofn.hwndOwner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) ==
               IDYES;
    }
    return true;
}

// A null buffer means the caller does not want the text. The terminator counts: a path of 12 units
// needs a size of 13.
bool Fits(LPWSTR buffer, DWORD size, size_t length)
{
    return buffer == nullptr || length + 1 <= size;
}

// Writes the needed length into the first unit of a buffer that was too small.
void TellNeeded(LPWSTR buffer, DWORD size, size_t length)
{
    // The length includes the terminator and is capped because one unit holds only 16 bits.
    if (buffer != nullptr && size >= 1)
        buffer[0] = static_cast<WCHAR>(std::min<size_t>(length + 1, 0xFFFF));
}

// Writes one unit more than the text and checks no bound, so callers must have made sure of the
// room first.
void Put(LPWSTR buffer, std::u16string_view text)
{
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
}

// Both file choosers: check the record, note what the caller gave, start the hook, then try
// scripted answers. An answer whose path is not accepted is used up and the next one tried, as
// when a user picks again. A cancel, a scripted error or an empty queue ends the dialog.
BOOL FileDialog(LPOPENFILENAMEW ofn, bool save)
{
    // The older structure ends before pvReserved; both sizes are accepted because no field from
    // there on is used here.
    constexpr DWORD kOlderSize = offsetof(OPENFILENAMEW, pvReserved);
    if (ofn == nullptr ||
        (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != kOlderSize))
        return Refuse(CDERR_STRUCTSIZE);
    if ((ofn->Flags & OFN_ENABLEHOOK) != 0 && ofn->lpfnHook == nullptr)
        return Refuse(CDERR_NOHOOK);
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return Refuse(CDERR_INITIALIZATION);

    // Filled before the hook exists, so the record shows what the caller passed even if the hook
    // changes it.
    CShownChooser shown;
    shown.kind = save ? EChooser::Save : EChooser::Open;
    shown.owner = ofn->hwndOwner;
    shown.flags = ofn->Flags;
    shown.filters = Filters(ofn->lpstrFilter);
    shown.filterIndex = ofn->nFilterIndex;
    shown.fileName = Text(ofn->lpstrFile, ofn->nMaxFile);
    shown.folder = Text(ofn->lpstrInitialDir, MAX_PATH);
    shown.title = Text(ofn->lpstrTitle, MAX_PATH);
    shown.defaultExtension = Text(ofn->lpstrDefExt, MAX_PATH);
    shown.hooked = (ofn->Flags & OFN_ENABLEHOOK) != 0;

    const CFileHook hook(*ofn);
    (void)hook.Notify(*ofn, CDN_INITDONE, nullptr);
    for (size_t tries = 0; tries < kMaxTries; ++tries) {
        const std::optional<CChooserAnswer> answer = NextAnswer(shown.kind);
        if (!answer || answer->cancel)
            return Finish(std::move(shown), FALSE, 0);
        if (answer->error != 0)
            return Finish(std::move(shown), FALSE, answer->error);
        const std::u16string path = FullPath(*ofn, answer->path, save);
        // The bound keeps the offsets written below, and the needed length with its terminator,
        // within 16 bits.
        if (path.size() > 0xFFFE || !Acceptable(*ofn, path, save))
            continue;
        const size_t name = NameOffset(path);
        const std::u16string_view title = std::u16string_view(path).substr(name);
        if (!Fits(ofn->lpstrFile, ofn->nMaxFile, path.size())) {
            TellNeeded(ofn->lpstrFile, ofn->nMaxFile, path.size());
            return Finish(std::move(shown), FALSE, FNERR_BUFFERTOOSMALL);
        }
        // Both buffers are measured before either gets the choice, so a title buffer that is too
        // small leaves lpstrFile as it was.
        if (!Fits(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title.size())) {
            TellNeeded(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title.size());
            return Finish(std::move(shown), FALSE, FNERR_BUFFERTOOSMALL);
        }

        // The hook sees the choice in the record and may refuse it; a refused choice leaves the
        // caller's buffer as it was.
        const std::u16string before = Text(ofn->lpstrFile, ofn->nMaxFile);
        Put(ofn->lpstrFile, path);
        // The value comes through the dialog manager, so a hook refuses by setting DWLP_MSGRESULT,
        // not by its procedure's return value alone.
        if (hook.Notify(*ofn, CDN_FILEOK, ofn->lpstrFile) != 0) {
            Put(ofn->lpstrFile, before);
            continue;
        }
        if (ofn->lpstrFileTitle != nullptr)
            Put(ofn->lpstrFileTitle, title);
        const size_t dot = path.find_last_of(u'.');
        ofn->nFileOffset = static_cast<WORD>(name);
        // For "C:\a\b.txt" the name is at 5, the dot at 6 and the extension at 7. A dot before the
        // name belongs to a folder; without one in the name the offset is that of the terminator.
        ofn->nFileExtension =
            static_cast<WORD>(dot == std::u16string::npos || dot < name ? path.size() : dot + 1);
        const auto filters = static_cast<int>(shown.filters.size());
        // Filter indexes start at 1; an answer of 0 or beyond the list leaves the caller's index
        // alone.
        if (answer->filterIndex > 0 && answer->filterIndex <= filters)
            ofn->nFilterIndex = static_cast<DWORD>(answer->filterIndex);
        return Finish(std::move(shown), TRUE, 0);
    }
    // Running out of tries ends like a cancel: FALSE with no error.
    return Finish(std::move(shown), FALSE, 0);
}

// ---- Colour and font

struct CChooserHook
{
    HWND dialog = nullptr;

    // Here the hook is the procedure of the chooser's own window, not of a child as in the file
    // dialogs, and gets the caller's record with WM_INITDIALOG.
    CChooserHook(bool enabled, HWND owner, DLGPROC hook, LPARAM record)
    {
        if (enabled)
            dialog = BareDialog(owner, WS_POPUP | DS_MODALFRAME, hook, record);
    }
    ~CChooserHook()
    {
        if (dialog != nullptr)
            (void)DestroyWindow(dialog);
    }
    CChooserHook(const CChooserHook&) = delete;
    CChooserHook& operator=(const CChooserHook&) = delete;
};

// Dots per inch of the given DC, or of the screen when it is null; only the screen DC obtained
// here is released.
int LogicalInchY(HDC dc)
{
    if (dc != nullptr)
        return GetDeviceCaps(dc, LOGPIXELSY);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    (void)ReleaseDC(nullptr, screen);
    return dpi;
}

bool Installed(std::u16string_view face)
{
    const std::shared_ptr<QvPlatform::CFontFace> found =
        QvPlatform::MatchFont(face, FW_NORMAL, false, 0);
    if (!found)
        return false;
    // The font found may be a different family from the one asked for, so the names must match in
    // full, apart from case.
    return std::equal(
        found->family.begin(), found->family.end(), face.begin(), face.end(),
        [](char16_t a, char16_t b) { return QvPlatform::FoldCase(a) == QvPlatform::FoldCase(b); });
}

} // namespace

extern "C" {

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return FileDialog(ofn, false);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return FileDialog(ofn, true);
}

DWORD WINAPI CommDlgExtendedError()
{
    // Reading does not clear the value. After a FALSE, 0 means the user cancelled and anything
    // else is an error.
    return t_extendedError;
}

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc)
{
    if (cc == nullptr || cc->lStructSize != sizeof(CHOOSECOLORW))
        return Refuse(CDERR_STRUCTSIZE);
    if ((cc->Flags & CC_ENABLEHOOK) != 0 && cc->lpfnHook == nullptr)
        return Refuse(CDERR_NOHOOK);
    if (cc->lpCustColors == nullptr)
        return Refuse(CDERR_INITIALIZATION);

    CShownChooser shown;
    shown.kind = EChooser::Color;
    shown.owner = cc->hwndOwner;
    shown.flags = cc->Flags;
    // rgbResult counts as input only with CC_RGBINIT; otherwise the dialog starts at black.
    shown.colour = (cc->Flags & CC_RGBINIT) != 0 ? cc->rgbResult : RGB(0, 0, 0);
    shown.customColours.assign(cc->lpCustColors, cc->lpCustColors + kCustomColours);

    const CChooserHook hook((cc->Flags & CC_ENABLEHOOK) != 0, cc->hwndOwner,
                            AsDialogProcedure(cc->lpfnHook), reinterpret_cast<LPARAM>(cc));
    // One answer settles it: no colour is refused, so there is no loop as in the other choosers.
    const std::optional<CChooserAnswer> answer = NextAnswer(EChooser::Color);
    if (!answer || answer->cancel)
        return Finish(std::move(shown), FALSE, 0);
    if (answer->error != 0)
        return Finish(std::move(shown), FALSE, answer->error);
    cc->rgbResult = answer->colour;
    // A shorter answer leaves the caller's remaining colours as they were, and entries past 16 are
    // ignored.
    const size_t n = std::min(answer->customColours.size(), kCustomColours);
    std::copy_n(answer->customColours.begin(), n, cc->lpCustColors);
    return Finish(std::move(shown), TRUE, 0);
}

BOOL WINAPI ChooseFontW(LPCHOOSEFONTW cf)
{
    if (cf == nullptr || cf->lStructSize != sizeof(CHOOSEFONTW))
        return Refuse(CDERR_STRUCTSIZE);
    if ((cf->Flags & CF_ENABLEHOOK) != 0 && cf->lpfnHook == nullptr)
        return Refuse(CDERR_NOHOOK);
    if (cf->lpLogFont == nullptr)
        return Refuse(CDERR_INITIALIZATION);
    const bool limited = (cf->Flags & CF_LIMITSIZE) != 0;
    if (limited && cf->nSizeMax < cf->nSizeMin)
        return Refuse(CFERR_MAXLESSTHANMIN);
    // Printer fonts come from the caller's printer DC; without one only the screen's remain.
    const bool printerOnly = (cf->Flags & CF_BOTH) == CF_PRINTERFONTS;
    // Asking for screen and printer fonts together does not count as printer only, so it needs no
    // DC.
    if (printerOnly && cf->hDC == nullptr)
        return Refuse(CFERR_NOFONTS);

    const int dpi = LogicalInchY(printerOnly ? cf->hDC : nullptr);
    CShownChooser shown;
    shown.kind = EChooser::Font;
    shown.owner = cf->hwndOwner;
    shown.flags = cf->Flags;
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) != 0) {
        const LOGFONTW& given = *cf->lpLogFont;
        shown.face = Text(given.lfFaceName, LF_FACESIZE);
        const LONG height = given.lfHeight < 0 ? -given.lfHeight : given.lfHeight;
        // Sizes are in tenths of a point, hence 720 for 72 points an inch: a height of -16 at 96
        // dpi gives 16 * 720 / 96 = 120, or 12 points.
        shown.pointSize = MulDiv(height, 720, dpi);
    }
    if (limited) {
        shown.minSize = cf->nSizeMin;
        shown.maxSize = cf->nSizeMax;
    }

    const CChooserHook hook((cf->Flags & CF_ENABLEHOOK) != 0, cf->hwndOwner,
                            AsDialogProcedure(cf->lpfnHook), reinterpret_cast<LPARAM>(cf));
    // An answer the list could not offer is used up and the next tried, up to the same limit as in
    // the file dialogs.
    for (size_t tries = 0; tries < kMaxTries; ++tries) {
        const std::optional<CChooserAnswer> answer = NextAnswer(EChooser::Font);
        if (!answer || answer->cancel)
            return Finish(std::move(shown), FALSE, 0);
        if (answer->error != 0)
            return Finish(std::move(shown), FALSE, answer->error);
        // The list offers only installed faces and, with a limit, sizes within it.
        if (answer->face.empty() || answer->face.size() >= LF_FACESIZE ||
            !Installed(answer->face) || answer->pointSize <= 0)
            continue;
        // The caller's limits are whole points and the answer is in tenths, so a minimum of 8
        // admits 80 and up.
        if (limited &&
            (answer->pointSize < cf->nSizeMin * 10 || answer->pointSize > cf->nSizeMax * 10))
            continue;

        LOGFONTW& font = *cf->lpLogFont;
        // Without the flag the caller's structure may be uninitialised, so it is cleared; with it,
        // fields not set below, such as the underline, keep the caller's values.
        if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) == 0)
            font = LOGFONTW{};
        // The reverse of the reading above: 120 at 96 dpi gives -16. A negative height asks for
        // the character height, without internal leading.
        font.lfHeight = -MulDiv(answer->pointSize, dpi, 720);
        font.lfWidth = 0;
        font.lfWeight = answer->weight;
        font.lfItalic = answer->italic ? 1 : 0;
        font.lfCharSet = ANSI_CHARSET;
        // The face was checked to be shorter than the array, so at least one zero remains as its
        // terminator.
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
        std::copy(answer->face.begin(), answer->face.end(), font.lfFaceName);
        cf->iPointSize = answer->pointSize;
        cf->nFontType =
            static_cast<WORD>((answer->weight >= FW_BOLD ? BOLD_FONTTYPE : REGULAR_FONTTYPE) |
                              (answer->italic ? ITALIC_FONTTYPE : 0) |
                              (printerOnly ? PRINTER_FONTTYPE : SCREEN_FONTTYPE));
        return Finish(std::move(shown), TRUE, 0);
    }
    return Finish(std::move(shown), FALSE, 0);
}

} // extern "C"

namespace QvEmu {

// Adds behind answers still waiting, so repeated calls build one script. Unused answers stay until
// the machine is reset.
void ScriptChooserAnswers(EChooser kind, const std::vector<CChooserAnswer>& answers)
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    std::deque<CChooserAnswer>& queue = c.answers[kind];
    queue.insert(queue.end(), answers.begin(), answers.end());
}

// Gives a copy made under the lock, so later choosers do not change it. Calls turned down for
// their arguments are not in it.
std::vector<CShownChooser> ShownChoosers()
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    return c.shown;
}

} // namespace QvEmu
