// The machine's windows: one table of rows that the window calls read.
#include "platform/WinUser.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/NoDestructor.h"
#include "platform/WinSystem.h"
#include "platform/emu/EmuProcess.h"
#include "platform/internal/Machine.h"

namespace {

// Answers the Win32 window calls from rows held in memory. AddWindow appends a row built from a
// caller's spec and hands out its handle; calls given a handle look it up under the one lock and
// read or change that row, and DestroyWindow takes rows out. A parent must have a row before its
// child is added and rows keep their order, so parents stand before their children; GetAncestor
// and DestroyWindow depend on that. The foreground handle sits beside the rows, and a machine
// reset clears both.
struct CWindowRow
{
    HWND handle = nullptr;
    QvEmu::CWindowSpec spec;
};

struct CWindowState
{
    std::mutex lock;
    std::vector<CWindowRow> rows; // in the order made
    // Steps by 4 for each window added and is not set back by a machine reset, so a handle kept
    // from before the reset finds no row afterwards.
    uintptr_t next = 0x10010;
    HWND foreground = nullptr;
};

CWindowState& State()
{
    static QvPlatform::NoDestructor<CWindowState> state(QvPlatform::kSetUp, [](CWindowState* s) {
        // The callback keeps the raw pointer, which holds because NoDestructor never destroys the
        // state.
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->rows.clear();
            s->foreground = nullptr;
        });
    });
    return *state;
}

// The row of a window; caller holds the lock.
CWindowRow* Find(CWindowState& s, HWND window)
{
    if (window == nullptr)
        return nullptr;
    auto it = std::find_if(s.rows.begin(), s.rows.end(),
                           [&](const CWindowRow& row) { return row.handle == window; });
    // Points into the vector: good only until a row is added or erased, and only while the lock is
    // held.
    return it == s.rows.end() ? nullptr : &*it;
}

// The row, or null with ERROR_INVALID_WINDOW_HANDLE; caller holds the lock.
CWindowRow* FindOrFail(CWindowState& s, HWND window)
{
    CWindowRow* row = Find(s, window);
    if (row == nullptr)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return row;
}

// Copies text into a buffer of `size` characters the Windows way; the number copied.
int CopyText(std::u16string_view text, LPWSTR buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    // One place is kept for the terminator: a text of 5 characters in a buffer of 4 copies 3, ends
    // it and returns 3.
    const size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

} // namespace

namespace QvEmu {

// A named parent must already have a row, otherwise null comes back before a handle is used up. A
// process or thread id of 0 in the spec stands for the caller's own.
HWND AddWindow(const CWindowSpec& window)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    if (window.parent != nullptr && Find(s, window.parent) == nullptr)
        return nullptr;
    CWindowRow row{reinterpret_cast<HWND>(s.next), window};
    s.next += 4;
    if (row.spec.processId == 0)
        row.spec.processId = GetCurrentProcessId();
    if (row.spec.threadId == 0)
        row.spec.threadId = GetCurrentThreadId();
    s.rows.push_back(std::move(row));
    return s.rows.back().handle;
}

void SetForegroundWindow(HWND window)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    s.foreground = window;
}

} // namespace QvEmu

extern "C" {

// Uses Find, not FindOrFail, so asking about a dead handle leaves the last error alone.
BOOL WINAPI IsWindow(HWND hWnd)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    return Find(s, hWnd) != nullptr ? TRUE : FALSE;
}

HWND WINAPI GetParent(HWND hWnd)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hWnd);
    return row != nullptr ? row->spec.parent : nullptr;
}

// Rows keep a single parent link, so GA_ROOT and GA_ROOTOWNER climb the same chain: with C under B
// under A, GA_PARENT of C is B and the other two give A. The climb needs no null test, because
// AddWindow wants the parent present and DestroyWindow takes descendants along.
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hwnd);
    if (row == nullptr)
        return nullptr;
    if (gaFlags == GA_PARENT)
        return row->spec.parent;
    if (gaFlags != GA_ROOT && gaFlags != GA_ROOTOWNER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Parents are made before their children, so the chain ends.
    while (row->spec.parent != nullptr)
        row = Find(s, row->spec.parent);
    return row->handle;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hWnd);
    // The count is tested while still signed: a negative one cast to size_t would pass for a huge
    // buffer. An unknown window still leaves an empty string where there is room.
    if (row == nullptr || nMaxCount <= 0) {
        if (lpString != nullptr && nMaxCount > 0)
            lpString[0] = u'\0';
        return 0;
    }
    return CopyText(row->spec.text, lpString, static_cast<size_t>(nMaxCount));
}

int WINAPI GetWindowTextLengthW(HWND hWnd)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hWnd);
    return row != nullptr ? static_cast<int>(row->spec.text.size()) : 0;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    CWindowRow* row = FindOrFail(s, hWnd);
    if (row == nullptr)
        return FALSE;
    row->spec.text.assign(lpString != nullptr ? lpString : u"");
    return TRUE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hWnd);
    if (row == nullptr)
        return 0;
    switch (nIndex) {
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(row->spec.instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(row->spec.parent);
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hWnd);
    if (row == nullptr)
        return 0;
    if (lpdwProcessId != nullptr)
        *lpdwProcessId = row->spec.processId;
    return row->spec.threadId;
}

UINT WINAPI GetWindowModuleFileNameW(HWND hwnd, LPWSTR pszFileName, UINT cchFileNameMax)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    const CWindowRow* row = FindOrFail(s, hwnd);
    if (row == nullptr)
        return 0;
    return static_cast<UINT>(CopyText(row->spec.moduleFile, pszFileName, cchFileNameMax));
}

HWND WINAPI GetForegroundWindow()
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    return s.foreground;
}

HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass,
                          LPCWSTR lpszWindow)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    if ((hWndParent != nullptr && FindOrFail(s, hWndParent) == nullptr) ||
        (hWndChildAfter != nullptr && FindOrFail(s, hWndChildAfter) == nullptr))
        return nullptr;
    // With rows A, B, C of one parent and B as hWndChildAfter, A and B are passed over and
    // matching begins at C.
    bool started = hWndChildAfter == nullptr;
    for (const CWindowRow& row : s.rows) {
        if (!started) {
            started = row.handle == hWndChildAfter;
            continue;
        }
        // A null hWndParent matches only rows without a parent, the top-level windows.
        if (row.spec.parent != hWndParent)
            continue;
        if (lpszClass != nullptr && !QvPlatform::EqualsNoCase(row.spec.className, lpszClass))
            continue;
        if (lpszWindow != nullptr && row.spec.text != lpszWindow)
            continue;
        return row.handle;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

BOOL WINAPI DestroyWindow(HWND hWnd)
{
    CWindowState& s = State();
    std::lock_guard guard(s.lock);
    if (FindOrFail(s, hWnd) == nullptr)
        return FALSE;
    // Children come after their parents: one pass in order finds every descendant.
    std::vector<HWND> gone{hWnd};
    // With A, B under A, C under B, and D apart, destroying A collects A, B, C. The handles are
    // gathered first because erasing inside this loop would upset its iteration.
    for (const CWindowRow& row : s.rows)
        if (std::find(gone.begin(), gone.end(), row.spec.parent) != gone.end())
            gone.push_back(row.handle);
    std::erase_if(s.rows, [&](const CWindowRow& row) {
        return std::find(gone.begin(), gone.end(), row.handle) != gone.end();
    });
    if (std::find(gone.begin(), gone.end(), s.foreground) != gone.end())
        s.foreground = nullptr;
    return TRUE;
}

} // extern "C"
