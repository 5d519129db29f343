// HtmlHelpW and WinHelpW: recorded for the tests, with one window per open HTML Help file so that
// a caller can find and close what it opened.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinFile.h"
#include "platform/WinUser.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuDialogs.h"
#include "platform/kernel/internal/Machine.h"

namespace {

constexpr char16_t kHelpClass[] = u"HH Parent";
// Counted in UTF-16 units. It bounds the scan in Bounded, so text without a terminator is read for
// at most this many characters.
constexpr size_t kMaxHelpPath = 32768;

// The lock covers both the list of calls and the map of windows. It is not recursive, so a
// function that holds it must not call Record or HelpWindowOf.
struct CHelp
{
    std::mutex lock;
    std::vector<QvEmu::CHelpCall> calls;
    std::map<std::u16string, HWND> windows; // by the file's folded path
};

CHelp& Help()
{
    static QvPlatform::NoDestructor<CHelp> state(QvPlatform::kSetUp, [](CHelp* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->calls.clear();
            s->windows.clear();
        });
    });
    return *state;
}

// Null gives an empty string, so callers can record and parse the result without a check of their
// own.
std::u16string Bounded(LPCWSTR text)
{
    if (text == nullptr)
        return {};
    size_t n = 0;
    while (n < kMaxHelpPath && text[n] != u'\0')
        ++n;
    return std::u16string(text, n);
}

// The file of "file::topic" or "file>window", folded for lookups.
std::u16string HelpFile(const std::u16string& given, bool fold)
{
    // A separator that is absent gives npos, the largest value, so min picks whichever comes first
    // and keeps the whole text when there is neither. "a.chm::/t.htm>main" gives "a.chm".
    std::u16string file = given.substr(0, std::min(given.find(u"::"), given.find(u'>')));
    if (fold)
        for (char16_t& ch : file)
            ch = QvPlatform::FoldCase(ch);
    return file;
}

void Record(bool html, HWND caller, const std::u16string& file, UINT command, ULONG_PTR data)
{
    CHelp& h = Help();
    std::lock_guard guard(h.lock);
    h.calls.push_back({html, caller, file, command, data});
}

// The caller may have destroyed the window itself, so a stored handle counts only while IsWindow
// confirms it. A stale entry stays until the file is opened again or everything is closed.
HWND HelpWindowOf(const std::u16string& key)
{
    CHelp& h = Help();
    std::lock_guard guard(h.lock);
    const auto it = h.windows.find(key);
    return it != h.windows.end() && IsWindow(it->second) ? it->second : nullptr;
}

HWND OpenHelpWindow(const std::u16string& file, const std::u16string& key)
{
    if (HWND open = HelpWindowOf(key))
        return open;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kHelpClass;
    // Every window after the first finds the class already registered, which is no failure.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    HWND window = CreateWindowExW(0, kHelpClass, file.c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 640, 480,
                                  nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return nullptr;
    // The lock is taken only now, because HelpWindowOf takes it too and window creation sends
    // messages.
    CHelp& h = Help();
    std::lock_guard guard(h.lock);
    h.windows[key] = window;
    return window;
}

} // namespace

extern "C" {

HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData)
{
    const std::u16string given = Bounded(pszFile);
    Record(true, hwndCaller, given, uCommand, dwData);
    if (uCommand == HH_CLOSE_ALL) {
        // The handles are copied out and the map emptied under the lock, then the windows are
        // destroyed without it, so no message handler runs while it is held.
        std::vector<HWND> open;
        {
            CHelp& h = Help();
            std::lock_guard guard(h.lock);
            for (const auto& [key, window] : h.windows)
                open.push_back(window);
            h.windows.clear();
        }
        for (HWND window : open)
            if (IsWindow(window))
                (void)DestroyWindow(window);
        return nullptr;
    }
    // The unfolded name serves for the path check and the window title, the folded one only as the
    // key, so names differing in case share a window.
    const std::u16string file = HelpFile(given, false);
    const std::u16string key = HelpFile(given, true);
    if (uCommand == HH_GET_WIN_HANDLE)
        return HelpWindowOf(key);
    const bool display = uCommand == HH_DISPLAY_TOPIC || uCommand == HH_DISPLAY_TOC ||
                         uCommand == HH_DISPLAY_INDEX || uCommand == HH_DISPLAY_SEARCH ||
                         uCommand == HH_HELP_CONTEXT;
    if (!display || file.empty() || !PathFileExistsW(file.c_str()))
        return nullptr;
    return OpenHelpWindow(file, key);
}

BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData)
{
    // The call is only recorded: no window opens, and the caller is told it succeeded.
    Record(false, hWndMain, Bounded(lpszHelp), uCommand, dwData);
    return TRUE;
}

} // extern "C"

namespace QvEmu {

std::vector<CHelpCall> HelpCalls()
{
    CHelp& h = Help();
    std::lock_guard guard(h.lock);
    return h.calls;
}

} // namespace QvEmu
