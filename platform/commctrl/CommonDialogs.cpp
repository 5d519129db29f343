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
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinFileDialog.h"
#include "platform/WinSystem.h"
#include "platform/base/ComObject.h"
#include "platform/base/NoDestructor.h"
#include "platform/com/internal/SystemClasses.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/engine/internal/FontStore.h"
#include "platform/kernel/internal/Machine.h"

namespace {

using QvEmu::CChooserAnswer;
using QvEmu::CShownChooser;
using QvEmu::EChooser;

// A filter list is read only this far: it ends with an empty name, which a caller may forget.
constexpr size_t kMaxFilterUnits = 32768;
// Filters stops reading at this many pairs and keeps what it has, while SetFileTypes refuses a
// longer list outright.
constexpr size_t kMaxFilters = 256;
// A user refuses no more choices than this in one dialog.
constexpr size_t kMaxTries = 64;
// ChooseColorW reads this many entries from lpCustColors, so the caller's array must hold at least
// 16 colours.
constexpr size_t kCustomColours = 16;

// The state that the choosers of both styles and the QvEmu functions share across threads. The
// lock is held just long enough to move an answer, a record or a flag, never while a hook or a
// message box runs, so a hook may itself open another chooser without a deadlock.
struct CChoosers
{
    std::mutex lock;
    // One queue for each kind of chooser. GetOpenFileNameW and the item-based open dialog draw on
    // the same queue, and so do the two save dialogs.
    std::map<EChooser, std::deque<CChooserAnswer>> answers;
    std::vector<CShownChooser> shown;
    bool okLabelFails = false;
    bool fileSystemPathFails = false;
};

// The set-up function registers the reset, which empties the queues and the records and turns both
// failure switches off, so that nothing scripted before a machine reset reaches a chooser shown
// after it.
CChoosers& Choosers()
{
    static QvPlatform::NoDestructor<CChoosers> state(QvPlatform::kSetUp, [](CChoosers* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->answers.clear();
            s->shown.clear();
            s->okLabelFails = false;
            s->fileSystemPathFails = false;
        });
    });
    return *state;
}

// Kept for each thread, as CommDlgExtendedError reports it. Refuse and Finish write it, and a
// cancel writes 0, which is how a caller tells a cancel from a failure. The item-based dialogs
// answer with an HRESULT and leave it alone.
thread_local DWORD t_extendedError = 0;

// Takes the oldest answer of this kind out of its queue, so each is used once, even if the chooser
// then rejects it. An empty queue gives nullopt, which the choosers treat as the user cancelling.
std::optional<CChooserAnswer> NextAnswer(EChooser kind)
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    std::deque<CChooserAnswer>& queue = c.answers[kind];
    if (queue.empty())
        return std::nullopt;
    // Moved out before the pop, since pop_front destroys the element that front refers to.
    CChooserAnswer answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

// Completes the record and appends it, so records stand in the order in which choosers end: one
// opened from within a hook comes before the one that owns the hook. The caller must not hold the
// lock, because it is taken here and is not recursive.
void Record(CShownChooser shown, bool chosen, DWORD error)
{
    shown.result = chosen ? 1 : 0;
    shown.error = error;
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    c.shown.push_back(std::move(shown));
}

// Records the chooser with its result and sets the extended error; the call's answer.
BOOL Finish(CShownChooser shown, BOOL result, DWORD error)
{
    t_extendedError = error;
    Record(std::move(shown), result != FALSE, error);
    return result;
}

// Turns down a call whose arguments are wrong. It runs before any dialog exists, so it adds no
// record and uses up no scripted answer.
BOOL Refuse(DWORD error)
{
    t_extendedError = error;
    return FALSE;
}

// Copies up to the terminator or the limit, whichever comes first, so a buffer of known size may
// lack a terminator. Null gives an empty string.
std::u16string Text(LPCWSTR text, size_t limit = kMaxFilterUnits)
{
    if (text == nullptr)
        return {};
    size_t n = 0;
    while (n < limit && text[n] != u'\0')
        ++n;
    return std::u16string(text, n);
}

// Splits a list of name and pattern pairs, each string ended by a zero unit. For "Text", "*.txt"
// and the closing empty name, the name starts at 0 and the patterns at 5; the position then moves
// to 11, where the zero unit ends the loop.
std::vector<std::pair<std::u16string, std::u16string>> Filters(LPCWSTR list)
{
    std::vector<std::pair<std::u16string, std::u16string>> out;
    if (list == nullptr)
        return out;
    size_t at = 0;
    while (at < kMaxFilterUnits && out.size() < kMaxFilters && list[at] != u'\0') {
        std::u16string name = Text(list + at, kMaxFilterUnits - at);
        at += name.size() + 1;
        // The name ran up to the limit, so there is no pattern to read with it, and the half pair
        // is dropped.
        if (at >= kMaxFilterUnits)
            break;
        std::u16string patterns = Text(list + at, kMaxFilterUnits - at);
        at += patterns.size() + 1;
        out.emplace_back(std::move(name), std::move(patterns));
    }
    return out;
}

// A dialog made from a template without items, for a caller's hook: the hook answers as its
// procedure would, so the dialog manager's rules (DWLP_MSGRESULT) hold for what it answers.
struct CBareTemplate
{
    DWORD style;
    DWORD exStyle;
    WORD items;
    short x, y, cx, cy;
    WORD menu, windowClass, title;
};
// The layout has to match what the dialog manager parses: a DLGTEMPLATE of 18 bytes, then one zero
// WORD each for no menu, the standard dialog class and no title. Padding between the fields would
// shift these. No font data follows, so the styles passed in must not include DS_SETFONT.
static_assert(sizeof(CBareTemplate) == 24);

// Handles nothing: FALSE leaves each message to the dialog manager's default handling.
INT_PTR CALLBACK PlainDialog(HWND, UINT, WPARAM, LPARAM)
{
    return FALSE;
}

// Makes a modeless dialog and returns at once, null on failure. The styles used here leave out
// WS_VISIBLE, so the window exists for messages without being shown. The param arrives as the
// lParam of WM_INITDIALOG, where a hook expects its chooser's structure.
HWND BareDialog(HWND parent, DWORD style, DLGPROC procedure, LPARAM param)
{
    const CBareTemplate bare{style, 0, 0, 0, 0, 280, 200, 0, 0, 0};
    return CreateDialogIndirectParamW(nullptr, &bare, parent, procedure, param);
}

// The choosers' hooks answer UINT_PTR where a dialog procedure answers INT_PTR, so the hook's
// dialog gets this procedure, which calls the hook by its own type. The hook waits in the
// thread's slot until its dialog's first message moves it into a property of the dialog.
using LPCHOOSERHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
// One slot, one property and one call serve the three kinds of hook, which holds only while their
// types are identical; calling a function through a different type would be undefined.
static_assert(std::is_same_v<LPCHOOSERHOOKPROC, LPOFNHOOKPROC> &&
              std::is_same_v<LPCHOOSERHOOKPROC, LPCCHOOKPROC> &&
              std::is_same_v<LPCHOOSERHOOKPROC, LPCFHOOKPROC>);
thread_local LPCHOOSERHOOKPROC t_hookBeingMade = nullptr;
constexpr char16_t kHookProperty[] = u"QvChooserHook";

// Finds the hook for this dialog and passes the message on. The property ties the hook to its
// window, so several hooked dialogs can be open on one thread at the same time.
INT_PTR CALLBACK HookProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto hook = reinterpret_cast<LPCHOOSERHOOKPROC>(GetPropW(dialog, kHookProperty));
    if (hook == nullptr && t_hookBeingMade != nullptr) {
        // The slot is emptied before the hook is called. Otherwise a hook that opens a chooser of
        // its own from its first message would find the slot still filled.
        hook = std::exchange(t_hookBeingMade, nullptr);
        (void)SetPropW(dialog, kHookProperty, reinterpret_cast<HANDLE>(hook));
    }
    // WM_NCDESTROY is the last message a window gets, so the property goes now. The hook was read
    // above and still receives this message.
    if (message == WM_NCDESTROY)
        (void)RemovePropW(dialog, kHookProperty);
    return hook != nullptr ? static_cast<INT_PTR>(hook(dialog, message, wParam, lParam)) : FALSE;
}

// Fills the slot just for the time of the creation, as the dialog's first messages arrive inside
// that call.
HWND HookDialog(HWND parent, DWORD style, LPCHOOSERHOOKPROC hook, LPARAM param)
{
    t_hookBeingMade = hook;
    const HWND dialog = BareDialog(parent, style, HookProcedure, param);
    // If the creation fails before any message is sent, the slot is still full, and the next
    // dialog on this thread to run HookProcedure would take the wrong hook.
    t_hookBeingMade = nullptr;
    return dialog;
}

// ---- File dialogs

struct CFileHook
{
    HWND dialog = nullptr; // the chooser's own window
    HWND hook = nullptr;   // the caller's child dialog in it

    CFileHook(const OPENFILENAMEW& ofn)
    {
        if ((ofn.Flags & OFN_ENABLEHOOK) == 0)
            return;
        // The chooser's window must come first, because the hook's dialog is made as its child and
        // a hook looks for the chooser through GetParent.
        dialog = BareDialog(ofn.hwndOwner, WS_POPUP | DS_MODALFRAME, PlainDialog, 0);
        hook = HookDialog(dialog, WS_CHILD | DS_CONTROL, ofn.lpfnHook, reinterpret_cast<LPARAM>(&ofn));
    }
    ~CFileHook()
    {
        // Destroying the parent destroys the hook's child with it, so the hook sees its closing
        // messages while the caller's structure is still there.
        if (dialog != nullptr)
            (void)DestroyWindow(dialog);
    }
    CFileHook(const CFileHook&) = delete;
    CFileHook& operator=(const CFileHook&) = delete;

    // The hook's answer to an Explorer notification; 0 where there is none.
    LRESULT Notify(OPENFILENAMEW& ofn, UINT code, LPWSTR file) const
    {
        // The hook may have destroyed its own window in an earlier message, hence the IsWindow
        // test. Notifications in this form belong to Explorer-style dialogs.
        if (hook == nullptr || (ofn.Flags & OFN_EXPLORER) == 0 || !IsWindow(hook))
            return 0;
        OFNOTIFYW note{};
        note.hdr = NMHDR{dialog, 0, code};
        note.lpOFN = &ofn;
        note.pszFile = file;
        return SendMessageW(hook, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&note));
    }
};

// True for "a.txt" and "sub\a.txt". A colon anywhere or a leading separator makes it false, so
// "C:a.txt", "\a.txt" and network paths are left as they are by FullPath.
bool Relative(std::u16string_view path)
{
    return path.find(u':') == std::u16string_view::npos &&
           (path.empty() || (path[0] != u'\\' && path[0] != u'/'));
}

// The index at which the last component starts: 8 for "C:\work\a.txt", 0 without a separator. For
// a path that ends in a separator it equals the length, and the name is empty.
size_t NameOffset(std::u16string_view path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

std::u16string CurrentFolder()
{
    WCHAR buffer[MAX_PATH]{};
    const DWORD n = GetCurrentDirectoryW(MAX_PATH, buffer);
    // On success the count leaves out the terminator. When the buffer is too small, the call
    // returns the size it needs, which is not below MAX_PATH, so that case and failure both give
    // an empty string.
    return n > 0 && n < MAX_PATH ? std::u16string(buffer, n) : std::u16string();
}

// The full path a user's answer names: a bare name is in the dialog's folder (else the current
// one); a save adds the default extension to a name without one.
std::u16string FullPath(std::u16string folder, std::u16string_view extension, std::u16string path,
                        bool save)
{
    if (Relative(path)) {
        if (folder.empty())
            folder = CurrentFolder();
        // A root such as "C:\" already ends in a separator and must not get a second one.
        if (!folder.empty() && folder.back() != u'\\')
            folder += u'\\';
        path = folder + path;
    }
    // The search for a dot starts at the name, so a dot in a folder does not count:
    // "C:\v1.2\notes" with "txt" becomes "C:\v1.2\notes.txt", while "notes.md" stays as it is.
    if (save && !extension.empty() && path.find(u'.', NameOffset(path)) == std::u16string::npos)
        path += u"." + std::u16string(extension);
    return path;
}

// Whether the dialog takes the path, as it would before closing: the checks its flags ask for
// (OFN_ and FOS_ values coincide for these) and, for a save over an existing file, the user's yes
// in the message box.
bool Acceptable(HWND owner, DWORD flags, std::u16string_view dialogTitle,
                const std::u16string& path, bool save)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A folder is not a file choice, whatever the flags say.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return false;
    const size_t name = NameOffset(path);
    // A required file implies a required folder, so either flag asks for this check. A path
    // without a folder part has nothing to check.
    if ((flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) != 0 && name > 0) {
        const std::u16string folder = path.substr(0, name);
        if (!PathIsDirectoryW(folder.c_str()))
            return false;
    }
    if ((flags & OFN_FILEMUSTEXIST) != 0 && !exists)
        return false;
    // Asked last, so the user is not questioned about a path that the checks above reject. Any
    // reply but yes makes the caller's loop go on to the next scripted answer, as if the user had
    // stayed in the dialog.
    if (save && exists && (flags & OFN_OVERWRITEPROMPT) != 0) {
        const std::u16string text =
            path.substr(name) + u" already exists.\nDo you want to replace it?";
        const std::u16string title =
            dialogTitle.empty() ? std::u16string(u"Save As") : std::u16string(dialogTitle);
        return MessageBoxW(owner, text.c_str(), title.c_str(), MB_YESNO | MB_ICONWARNING) == IDYES;
    }
    return true;
}

// The length leaves out the terminator: 259 units fit a buffer of 260, 260 do not. A null buffer
// fits because the caller did not ask for that text, as with lpstrFileTitle.
bool Fits(LPWSTR buffer, DWORD size, size_t length)
{
    return buffer == nullptr || length + 1 <= size;
}

// Writes the needed length into the first unit of a buffer that was too small.
void TellNeeded(LPWSTR buffer, DWORD size, size_t length)
{
    if (buffer != nullptr && size >= 1)
        buffer[0] = static_cast<WCHAR>(std::min<size_t>(length + 1, 0xFFFF));
}

// Does no check of its own: the buffer must have room for the text and one more unit, so a
// caller's buffer goes through Fits first.
void Put(LPWSTR buffer, std::u16string_view text)
{
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = u'\0';
}

// Both older file choosers run through here. It refuses bad arguments, records the request, starts
// the hook, then tries scripted answers until one is accepted, cancelled or fails. The caller's
// structure gets its results only at the end, once nothing can turn the choice down.
BOOL FileDialog(LPOPENFILENAMEW ofn, bool save)
{
    // Callers may pass the shorter structure that ends before pvReserved. The fields used here all
    // lie before that point, so both sizes are handled alike.
    constexpr DWORD kOlderSize = offsetof(OPENFILENAMEW, pvReserved);
    if (ofn == nullptr ||
        (ofn->lStructSize != sizeof(OPENFILENAMEW) && ofn->lStructSize != kOlderSize))
        return Refuse(CDERR_STRUCTSIZE);
    if ((ofn->Flags & OFN_ENABLEHOOK) != 0 && ofn->lpfnHook == nullptr)
        return Refuse(CDERR_NOHOOK);
    if (ofn->lpstrFile == nullptr || ofn->nMaxFile == 0)
        return Refuse(CDERR_INITIALIZATION);

    // Filled in before the hook's dialog is made, so the record keeps what the caller asked for
    // even if the hook changes the structure.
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

    // Lives until the function returns, so the hook's windows outlast each Finish below. Its
    // creation sends WM_INITDIALOG to the hook, and the notification that follows tells it the
    // dialog is ready.
    const CFileHook hook(*ofn);
    (void)hook.Notify(*ofn, CDN_INITDONE, nullptr);
    // Each pass is one attempt by the user. A rejected answer goes on to the next one, and when
    // the tries run out the call ends like a cancel.
    for (size_t tries = 0; tries < kMaxTries; ++tries) {
        const std::optional<CChooserAnswer> answer = NextAnswer(shown.kind);
        if (!answer || answer->cancel)
            return Finish(std::move(shown), FALSE, 0);
        if (answer->error != 0)
            return Finish(std::move(shown), FALSE, answer->error);
        const std::u16string path =
            FullPath(shown.folder, shown.defaultExtension, answer->path, save);
        // With its terminator the path then takes at most 0xFFFF units, so both WORD offsets
        // written below and the length that TellNeeded reports can hold their values.
        if (path.size() > 0xFFFE ||
            !Acceptable(ofn->hwndOwner, ofn->Flags, shown.title, path, save))
            continue;
        const size_t name = NameOffset(path);
        const std::u16string_view title = std::u16string_view(path).substr(name);
        // A small buffer ends the dialog instead of trying another answer, since the caller has to
        // enlarge it and call again. Both buffers are measured before the path is written to
        // either.
        if (!Fits(ofn->lpstrFile, ofn->nMaxFile, path.size())) {
            TellNeeded(ofn->lpstrFile, ofn->nMaxFile, path.size());
            return Finish(std::move(shown), FALSE, FNERR_BUFFERTOOSMALL);
        }
        if (!Fits(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title.size())) {
            TellNeeded(ofn->lpstrFileTitle, ofn->nMaxFileTitle, title.size());
            return Finish(std::move(shown), FALSE, FNERR_BUFFERTOOSMALL);
        }

        // The hook sees the choice in the record and may refuse it; a refused choice leaves the
        // caller's buffer as it was.
        const std::u16string before = Text(ofn->lpstrFile, ofn->nMaxFile);
        Put(ofn->lpstrFile, path);
        if (hook.Notify(*ofn, CDN_FILEOK, ofn->lpstrFile) != 0) {
            Put(ofn->lpstrFile, before);
            continue;
        }
        // Written after the hook has agreed, so a refused choice does not show up in the title
        // buffer.
        if (ofn->lpstrFileTitle != nullptr)
            Put(ofn->lpstrFileTitle, title);
        const size_t dot = path.find_last_of(u'.');
        ofn->nFileOffset = static_cast<WORD>(name);
        // For "C:\work\a.txt" the name is at 8, the dot at 9 and the extension at 10. Without a
        // dot in the name the offset points at the terminator; a dot before the name belongs to a
        // folder.
        ofn->nFileExtension =
            static_cast<WORD>(dot == std::u16string::npos || dot < name ? path.size() : dot + 1);
        const auto filters = static_cast<int>(shown.filters.size());
        // Filter indices count from 1. An answer outside the list leaves the caller's index
        // unchanged.
        if (answer->filterIndex > 0 && answer->filterIndex <= filters)
            ofn->nFilterIndex = static_cast<DWORD>(answer->filterIndex);
        return Finish(std::move(shown), TRUE, 0);
    }
    return Finish(std::move(shown), FALSE, 0);
}

// ---- Colour and font

struct CChooserHook
{
    HWND dialog = nullptr;

    CChooserHook(bool enabled, HWND owner, LPCHOOSERHOOKPROC hook, LPARAM record)
    {
        if (enabled)
            dialog = HookDialog(owner, WS_POPUP | DS_MODALFRAME, hook, record);
    }
    ~CChooserHook()
    {
        if (dialog != nullptr)
            (void)DestroyWindow(dialog);
    }
    CChooserHook(const CChooserHook&) = delete;
    CChooserHook& operator=(const CChooserHook&) = delete;
};

// Gives the vertical dots per inch that turn a height into a point size. A DC passed in stays the
// caller's; the screen DC fetched for null is released here.
int LogicalInchY(HDC dc)
{
    if (dc != nullptr)
        return GetDeviceCaps(dc, LOGPIXELSY);
    const HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    (void)ReleaseDC(nullptr, screen);
    return dpi;
}

// A match counts only if the family found bears the name asked for, ignoring case. The comparison
// covers both lengths, so "Arial" does not pass for "Arial Black".
bool Installed(std::u16string_view face)
{
    const std::shared_ptr<QvPlatform::CFontFace> found =
        QvPlatform::MatchFont(face, FW_NORMAL, false, 0);
    if (!found)
        return false;
    return std::equal(
        found->family.begin(), found->family.end(), face.begin(), face.end(),
        [](char16_t a, char16_t b) { return QvPlatform::FoldCase(a) == QvPlatform::FoldCase(b); });
}

// ---- The item-based file dialogs

std::u16string Owned(LPCWSTR text)
{
    return Text(text, kMaxFilterUnits);
}

// Hands out a copy that the receiver must release with CoTaskMemFree, as COM strings are. The
// allocation has room for the terminator that Put adds.
HRESULT TaskText(std::u16string_view text, LPWSTR* out)
{
    if (out == nullptr)
        return E_POINTER;
    *out = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(WCHAR)));
    if (*out == nullptr)
        return E_OUTOFMEMORY;
    Put(*out, text);
    return S_OK;
}

// A shell item that is nothing but a path. Its destructor is private, so its life ends through
// Release; the methods that create one hand its first reference to the caller.
class CShellItem final : public QvPlatform::CUnknownImpl<IShellItem, IID_IShellItem>
{
public:
    explicit CShellItem(std::u16string path) : m_path(std::move(path)) {}
    static std::u16string PathOf(IShellItem* item)
    {
        // Only this layer makes shell items, so each is one of these.
        return item != nullptr ? static_cast<CShellItem*>(item)->m_path : std::u16string();
    }

    HRESULT STDMETHODCALLTYPE BindToHandler(IBindCtx*, REFGUID, REFIID, void** ppv) override
    {
        if (ppv != nullptr)
            *ppv = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetParent(IShellItem** ppsi) override
    {
        if (ppsi == nullptr)
            return E_POINTER;
        *ppsi = nullptr;
        const size_t name = NameOffset(m_path);
        if (name == 0)
            return E_FAIL;
        // Cuts before the separator, so "C:\work\a.txt" gives "C:\work". For "C:\a.txt" that
        // leaves "C:", which would mean the drive's current folder, so the separator is put back.
        std::u16string parent = m_path.substr(0, name - 1);
        if (!parent.empty() && parent.back() == u':')
            parent += u'\\';
        *ppsi = new CShellItem(std::move(parent));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDisplayName(SIGDN sigdnName, LPWSTR* ppszName) override
    {
        // Cleared first, so each failure below leaves the caller with null instead of an old
        // pointer.
        if (ppszName != nullptr)
            *ppszName = nullptr;
        if (sigdnName == SIGDN_FILESYSPATH) {
            CChoosers& c = Choosers();
            std::unique_lock guard(c.lock);
            if (c.fileSystemPathFails)
                return E_FAIL;
            // The lock covers just the switch, not the allocation in TaskText.
            guard.unlock();
            return TaskText(m_path, ppszName);
        }
        if (sigdnName == SIGDN_NORMALDISPLAY)
            return TaskText(std::u16string_view(m_path).substr(NameOffset(m_path)), ppszName);
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE GetAttributes(DWORD, DWORD* psfgaoAttribs) override
    {
        if (psfgaoAttribs != nullptr)
            *psfgaoAttribs = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Compare(IShellItem* psi, DWORD, int* piOrder) override
    {
        if (psi == nullptr || piOrder == nullptr)
            return E_POINTER;
        const std::u16string other = PathOf(psi);
        // Equality ignores case, as file names do. Paths that differ are ordered by their plain
        // unit values, and the hint argument plays no part.
        const bool same = std::equal(m_path.begin(), m_path.end(), other.begin(), other.end(),
                                     [](char16_t a, char16_t b) {
                                         return QvPlatform::FoldCase(a) == QvPlatform::FoldCase(b);
                                     });
        *piOrder = same ? 0 : (m_path < other ? -1 : 1);
        return same ? S_OK : S_FALSE;
    }

private:
    ~CShellItem() override = default;
    std::u16string m_path;
};

// The setters keep what a caller gives; Show records it and takes the script's answer.
template <class TInterface, const IID& kIid>
class CItemDialog
    : public QvPlatform::CUnknownImpl<TInterface, IID_IModalWindow, IID_IFileDialog, kIid>
{
public:
    explicit CItemDialog(bool save)
        : m_save(save), m_options(save ? FOS_OVERWRITEPROMPT | FOS_NOREADONLYRETURN |
                                             FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR
                                       : FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST | FOS_NOCHANGEDIR)
    {}

    // The counterpart of FileDialog without hooks or caller buffers: the chosen path stays in
    // m_result for GetResult. The script's error goes into the record, while the caller gets a
    // plain E_FAIL.
    HRESULT STDMETHODCALLTYPE Show(HWND hwndOwner) override
    {
        CShownChooser shown;
        shown.kind = m_save ? EChooser::Save : EChooser::Open;
        shown.itemBased = true;
        shown.owner = hwndOwner;
        shown.flags = m_options;
        shown.filters = m_filters;
        shown.filterIndex = m_typeIndex;
        shown.fileName = m_fileName;
        // A folder set with SetFolder wins; the default folder counts only when none was set.
        shown.folder = !m_folder.empty() ? m_folder : m_defaultFolder;
        shown.title = m_title;
        shown.okLabel = m_okLabel;
        shown.defaultExtension = m_extension;
        // Cleared at the start, so after a cancelled second Show the result of the first cannot be
        // taken for a new one.
        m_result.clear();
        for (size_t tries = 0; tries < kMaxTries; ++tries) {
            const std::optional<CChooserAnswer> answer = NextAnswer(shown.kind);
            if (!answer || answer->cancel) {
                Record(std::move(shown), false, 0);
                return HRESULT_FROM_WIN32(ERROR_CANCELLED);
            }
            if (answer->error != 0) {
                Record(std::move(shown), false, answer->error);
                return E_FAIL;
            }
            std::u16string path = FullPath(shown.folder, m_extension, answer->path, m_save);
            if (!Acceptable(hwndOwner, m_options, m_title, path, m_save))
                continue;
            m_result = std::move(path);
            // The index counts from 1, and one outside the list is ignored. The record keeps the
            // index the dialog opened with.
            if (answer->filterIndex > 0 &&
                answer->filterIndex <= static_cast<int>(m_filters.size()))
                m_typeIndex = static_cast<UINT>(answer->filterIndex);
            Record(std::move(shown), true, 0);
            return S_OK;
        }
        Record(std::move(shown), false, 0);
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }

    HRESULT STDMETHODCALLTYPE SetFileTypes(UINT cFileTypes,
                                           const COMDLG_FILTERSPEC* rgFilterSpec) override
    {
        if (cFileTypes > kMaxFilters || (cFileTypes > 0 && rgFilterSpec == nullptr))
            return E_INVALIDARG;
        // An earlier call with zero types leaves the list empty and so does not use up the single
        // chance.
        if (!m_filters.empty())
            return E_UNEXPECTED; // the types are set once
        for (UINT i = 0; i < cFileTypes; ++i)
            m_filters.emplace_back(Owned(rgFilterSpec[i].pszName), Owned(rgFilterSpec[i].pszSpec));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFileTypeIndex(UINT iFileType) override
    {
        m_typeIndex = iFileType;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFileTypeIndex(UINT* piFileType) override
    {
        if (piFileType == nullptr)
            return E_POINTER;
        *piFileType = m_typeIndex;
        return S_OK;
    }
    // Events are not supported: the cookie is zeroed and the caller is told so.
    HRESULT STDMETHODCALLTYPE Advise(IFileDialogEvents*, DWORD* pdwCookie) override
    {
        if (pdwCookie != nullptr)
            *pdwCookie = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    // Replaces the whole set, defaults included. A caller that wants to add one option must start
    // from the value GetOptions gives.
    HRESULT STDMETHODCALLTYPE SetOptions(FILEOPENDIALOGOPTIONS fos) override
    {
        m_options = fos;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetOptions(FILEOPENDIALOGOPTIONS* pfos) override
    {
        if (pfos == nullptr)
            return E_POINTER;
        *pfos = m_options;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetDefaultFolder(IShellItem* psi) override
    {
        if (psi == nullptr)
            return E_INVALIDARG;
        m_defaultFolder = CShellItem::PathOf(psi);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFolder(IShellItem* psi) override
    {
        if (psi == nullptr)
            return E_INVALIDARG;
        m_folder = CShellItem::PathOf(psi);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetFolder(IShellItem** ppsi) override
    {
        return Item(!m_folder.empty() ? m_folder : m_defaultFolder, ppsi);
    }
    HRESULT STDMETHODCALLTYPE GetCurrentSelection(IShellItem** ppsi) override
    {
        return Item(m_result, ppsi);
    }
    HRESULT STDMETHODCALLTYPE SetFileName(LPCWSTR pszName) override
    {
        m_fileName = Owned(pszName);
        return S_OK;
    }
    // After a successful Show this is the name part of the chosen path; before that, or after a
    // cancel, it is the name set with SetFileName.
    HRESULT STDMETHODCALLTYPE GetFileName(LPWSTR* pszName) override
    {
        return TaskText(m_result.empty() ? m_fileName : m_result.substr(NameOffset(m_result)),
                        pszName);
    }
    HRESULT STDMETHODCALLTYPE SetTitle(LPCWSTR pszTitle) override
    {
        m_title = Owned(pszTitle);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOkButtonLabel(LPCWSTR pszText) override
    {
        {
            // The inner block releases the lock before the label is copied. When the switch is on,
            // the earlier label stays.
            CChoosers& c = Choosers();
            std::lock_guard guard(c.lock);
            if (c.okLabelFails)
                return E_FAIL;
        }
        m_okLabel = Owned(pszText);
        return S_OK;
    }
    // Accepted without effect, like AddPlace, Close, SetClientGuid and ClearClientData: the caller
    // can go on, and the record shows no trace of them.
    HRESULT STDMETHODCALLTYPE SetFileNameLabel(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetResult(IShellItem** ppsi) override { return Item(m_result, ppsi); }
    HRESULT STDMETHODCALLTYPE AddPlace(IShellItem*, int) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetDefaultExtension(LPCWSTR pszDefaultExtension) override
    {
        m_extension = Owned(pszDefaultExtension);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetClientGuid(REFGUID) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ClearClientData() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetFilter(IShellItemFilter*) override { return E_NOTIMPL; }

protected:
    ~CItemDialog() override = default;

private:
    // Makes a new item on each call, so the caller owns the reference it gets. An empty path means
    // there is nothing chosen or set yet, which is an error with a null result.
    static HRESULT Item(const std::u16string& path, IShellItem** ppsi)
    {
        if (ppsi == nullptr)
            return E_POINTER;
        *ppsi = nullptr;
        if (path.empty())
            return E_UNEXPECTED;
        *ppsi = new CShellItem(path);
        return S_OK;
    }

    bool m_save;
    FILEOPENDIALOGOPTIONS m_options;
    std::vector<std::pair<std::u16string, std::u16string>> m_filters;
    // Counts from 1, so the first type is selected until a caller or an answer changes it.
    UINT m_typeIndex = 1;
    std::u16string m_folder, m_defaultFolder, m_fileName, m_title, m_okLabel, m_extension;
    std::u16string m_result; // the chosen path after Show
};

// The open dialog gives a single choice through GetResult; the methods that would return several
// are not implemented and hand back null.
class COpenDialog final : public CItemDialog<IFileOpenDialog, IID_IFileOpenDialog>
{
public:
    COpenDialog() : CItemDialog(false) {}
    HRESULT STDMETHODCALLTYPE GetResults(IShellItemArray** ppenum) override
    {
        if (ppenum != nullptr)
            *ppenum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedItems(IShellItemArray** ppsai) override
    {
        if (ppsai != nullptr)
            *ppsai = nullptr;
        return E_NOTIMPL;
    }

private:
    ~COpenDialog() override = default;
};

// The save dialog adds no working methods of its own: setting a starting item and handling
// properties answer E_NOTIMPL.
class CSaveDialog final : public CItemDialog<IFileSaveDialog, IID_IFileSaveDialog>
{
public:
    CSaveDialog() : CItemDialog(true) {}
    HRESULT STDMETHODCALLTYPE SetSaveAsItem(IShellItem*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetProperties(IPropertyStore*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetCollectedProperties(IPropertyDescriptionList*, BOOL) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetProperties(IPropertyStore** ppStore) override
    {
        if (ppStore != nullptr)
            *ppStore = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ApplyProperties(IShellItem*, IPropertyStore*, HWND,
                                              IFileOperationProgressSink*) override
    {
        return E_NOTIMPL;
    }

private:
    ~CSaveDialog() override = default;
};

// Creates one kind of dialog for COM. SystemClassObject picks the kind through the template
// argument.
template <class TDialog>
class CDialogFactory final : public QvPlatform::CUnknownImpl<IClassFactory, IID_IClassFactory>
{
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        *object = nullptr;
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        // A new object starts with one reference. QueryInterface adds the caller's, then Release
        // drops the first; if the interface is unknown, that Release destroys the dialog.
        auto* dialog = new TDialog();
        const HRESULT hr = dialog->QueryInterface(riid, object);
        dialog->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ~CDialogFactory() override = default;
};

} // namespace

extern "C" {

HRESULT WINAPI SHCreateItemFromParsingName(LPCWSTR pszPath, IBindCtx*, REFIID riid, void** ppv)
{
    if (ppv == nullptr)
        return E_POINTER;
    *ppv = nullptr;
    if (pszPath == nullptr)
        return E_INVALIDARG;
    // Checked before the path, so an interface that cannot be served fails the same way whether or
    // not the file exists.
    if (!IsEqualIID(riid, IID_IShellItem) && !IsEqualIID(riid, IID_IUnknown))
        return E_NOINTERFACE;
    std::u16string path = Text(pszPath, kMaxFilterUnits);
    // The item must name something that exists. Whatever the reason the lookup fails, the caller
    // sees file not found.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    // A folder's trailing separator is not part of its name, as the shell parses it.
    while (path.size() > 3 && (path.back() == u'\\' || path.back() == u'/'))
        path.pop_back();
    *ppv = static_cast<IShellItem*>(new CShellItem(std::move(path)));
    return S_OK;
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn)
{
    return FileDialog(ofn, false);
}

BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn)
{
    return FileDialog(ofn, true);
}

// Reading does not clear the value: it stands until the next older-style chooser on this thread
// ends or is refused.
DWORD WINAPI CommDlgExtendedError()
{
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

    // As with files, the record is filled before the hook runs. Without CC_RGBINIT the colour in
    // the caller's structure is not meant as input, so black is recorded.
    CShownChooser shown;
    shown.kind = EChooser::Color;
    shown.owner = cc->hwndOwner;
    shown.flags = cc->Flags;
    shown.colour = (cc->Flags & CC_RGBINIT) != 0 ? cc->rgbResult : RGB(0, 0, 0);
    shown.customColours.assign(cc->lpCustColors, cc->lpCustColors + kCustomColours);

    const CChooserHook hook((cc->Flags & CC_ENABLEHOOK) != 0, cc->hwndOwner,
                            cc->lpfnHook, reinterpret_cast<LPARAM>(cc));
    // Asked once, with no retry loop, because no colour is ever rejected.
    const std::optional<CChooserAnswer> answer = NextAnswer(EChooser::Color);
    if (!answer || answer->cancel)
        return Finish(std::move(shown), FALSE, 0);
    if (answer->error != 0)
        return Finish(std::move(shown), FALSE, answer->error);
    cc->rgbResult = answer->colour;
    // An answer may carry fewer custom colours than the caller's array holds, and the remaining
    // entries keep their values; extra ones are ignored.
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
    // CF_BOTH is the union of the screen and printer bits, so printerOnly means that the printer
    // bit alone is set. Such a list needs the printer's DC.
    if (printerOnly && cf->hDC == nullptr)
        return Refuse(CFERR_NOFONTS);

    // Heights are converted at the resolution of the device the fonts are for, both for the record
    // and for the answer.
    const int dpi = LogicalInchY(printerOnly ? cf->hDC : nullptr);
    CShownChooser shown;
    shown.kind = EChooser::Font;
    shown.owner = cf->hwndOwner;
    shown.flags = cf->Flags;
    if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) != 0) {
        const LOGFONTW& given = *cf->lpLogFont;
        shown.face = Text(given.lfFaceName, LF_FACESIZE);
        // A negative height measures the characters and a positive one the cell; the record uses
        // the size alone.
        const LONG height = given.lfHeight < 0 ? -given.lfHeight : given.lfHeight;
        // Point sizes are kept in tenths, hence 720 in place of 72: a height of 16 at 96 dots per
        // inch gives 16 * 720 / 96 = 120, or 12 points.
        shown.pointSize = MulDiv(height, 720, dpi);
    }
    if (limited) {
        shown.minSize = cf->nSizeMin;
        shown.maxSize = cf->nSizeMax;
    }

    const CChooserHook hook((cf->Flags & CF_ENABLEHOOK) != 0, cf->hwndOwner,
                            cf->lpfnHook, reinterpret_cast<LPARAM>(cf));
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
        // The caller's limits are whole points and the answer is in tenths, so limits of 8 and 72
        // admit 80 to 720.
        if (limited &&
            (answer->pointSize < cf->nSizeMin * 10 || answer->pointSize > cf->nSizeMax * 10))
            continue;

        // The caller's font is first touched here, after the answer has passed its checks, so a
        // cancel leaves it as it was.
        LOGFONTW& font = *cf->lpLogFont;
        // Without the flag the structure may hold anything, so it is cleared. With it, fields that
        // are not set below, such as underline and escapement, keep the caller's values.
        if ((cf->Flags & CF_INITTOLOGFONTSTRUCT) == 0)
            font = LOGFONTW{};
        // The reverse of the conversion above: 120 tenths at 96 dots per inch gives -16, negative
        // to ask for character height. The zero width lets the font mapper choose one to suit.
        font.lfHeight = -MulDiv(answer->pointSize, dpi, 720);
        font.lfWidth = 0;
        font.lfWeight = answer->weight;
        font.lfItalic = answer->italic ? 1 : 0;
        font.lfCharSet = ANSI_CHARSET;
        // Clearing the whole array supplies the terminator, since the copy writes none. The length
        // check above leaves room for at least one zero unit.
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
        std::copy(answer->face.begin(), answer->face.end(), font.lfFaceName);
        cf->iPointSize = answer->pointSize;
        // Bold or regular, italic, and the font's source are separate bits. Weights from FW_BOLD
        // upwards count as bold.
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

void SetOkButtonLabelFails(bool fails)
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    c.okLabelFails = fails;
}

// Read on each GetDisplayName call, so it also affects shell items that already exist.
void SetFileSystemPathFails(bool fails)
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    c.fileSystemPathFails = fails;
}

// Adds to the end of the queue, so answers left from an earlier call are used first.
void ScriptChooserAnswers(EChooser kind, const std::vector<CChooserAnswer>& answers)
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    std::deque<CChooserAnswer>& queue = c.answers[kind];
    queue.insert(queue.end(), answers.begin(), answers.end());
}

// Returns a copy made under the lock, which later choosers do not change. A chooser still open is
// not in it, as records are added when one ends.
std::vector<CShownChooser> ShownChoosers()
{
    CChoosers& c = Choosers();
    std::lock_guard guard(c.lock);
    return c.shown;
}

} // namespace QvEmu

namespace QvPlatform {

// The object pointer must not be null: it is written before anything is checked, so an unknown
// class leaves null there.
HRESULT SystemClassObject(REFCLSID clsid, REFIID riid, void** object)
{
    *object = nullptr;
    IClassFactory* factory = nullptr;
    if (IsEqualGUID(clsid, CLSID_FileOpenDialog))
        factory = new CDialogFactory<COpenDialog>();
    else if (IsEqualGUID(clsid, CLSID_FileSaveDialog))
        factory = new CDialogFactory<CSaveDialog>();
    else
        return REGDB_E_CLASSNOTREG;
    // The same exchange of references as in CreateInstance: the caller ends up with the sole one,
    // or the factory is destroyed when the interface is not supported.
    const HRESULT hr = factory->QueryInterface(riid, object);
    factory->Release();
    return hr;
}

} // namespace QvPlatform
