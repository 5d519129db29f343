// The machine's windows: classes, creation and destruction, the tree, texts, longs, properties
// and placement.
#include "platform/WinUser.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/WinModule.h"
#include "platform/WinSystem.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuProcess.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowSurface.h"
#include "platform/user/internal/WindowTree.h"

namespace QvPlatform {

// Keeps one shared table of window records, classes and sibling lists, and carries out the window
// calls against it. A call takes the state's lock, turns the handle into a shared record and reads
// or changes it. Where a window procedure has to take part, the lock is released first and the
// window is looked up again afterwards, because the handler may call back in or destroy it.
// Rectangles are held relative to the parent's client area and sibling lists run from topmost to
// bottom, and both placement and hit testing depend on this. A class has to be registered before
// CreateWindowExW can use it, and it counts its windows until DestroyWindow removes them.
CWindowSystem& WindowSystem()
{
    static NoDestructor<CWindowSystem> state(kSetUp, [](CWindowSystem* s) {
        OnMachineReset([s] {
            // The reset drops the records without sending any messages. The handle and atom
            // counters are not rewound, so a handle kept from before the reset does not name a
            // window created after it.
            std::lock_guard guard(s->lock);
            s->windows.clear();
            s->topLevel.clear();
            s->classes.clear();
            s->queues.clear();
            s->timers.clear();
            s->foreground = s->focus = s->capture = s->mouseTracked = nullptr;
            s->cursorPos = {};
            s->cursor = nullptr;
            s->activationFails = false;
        });
    });
    return *state;
}

// The caller holds the lock. A window in the middle of destruction is still found, so its
// WM_DESTROY handlers can go on using it; only Gone hides it. The last error is left alone, which
// suits walks up the parent chain that end on a null or missing handle. The shared pointer keeps
// the record alive even if it leaves the table.
std::shared_ptr<CWindow> FindWindowRecord(CWindowSystem& s, HWND window)
{
    if (window == nullptr)
        return nullptr;
    const auto it = s.windows.find(window);
    if (it == s.windows.end() || it->second->life == EWindowLife::Gone)
        return nullptr;
    return it->second;
}

// For calls where a bad handle is the caller's mistake: a null, unknown or Gone window sets
// ERROR_INVALID_WINDOW_HANDLE. The caller holds the lock.
std::shared_ptr<CWindow> FindWindowOrFail(CWindowSystem& s, HWND window)
{
    auto w = FindWindowRecord(s, window);
    if (!w)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

// The window's class for the class-long calls; a window without one fails with
// ERROR_INVALID_INDEX.
std::shared_ptr<CWindowClass> ClassOrFail(CWindowSystem& s, HWND window)
{
    const auto w = FindWindowOrFail(s, window);
    if (!w)
        return nullptr;
    // Windows added through AddWindow have no class, so a valid handle can still end here with a
    // null result.
    if (!w->windowClass)
        SetLastError(ERROR_INVALID_INDEX);
    return w->windowClass;
}

// Creates the thread's queue on first use; the caller holds the lock. The queue sits behind a
// pointer, so the reference stays good when other threads' queues are added, until a machine reset
// clears them.
CThreadQueue& QueueOf(CWindowSystem& s, DWORD threadId)
{
    auto& queue = s.queues[threadId];
    if (!queue)
        queue = std::make_unique<CThreadQueue>();
    return *queue;
}

// Works out the frame thickness on each side from the style bits alone. The branches run from the
// thickest claim down, so a window with both WS_THICKFRAME and WS_CAPTION gets the sizing frame.
// If the chosen edge were 4 and the caption 20, the result would be left 4, top 24, right 4,
// bottom 4.
RECT FrameInsets(const CWindow& w, int dpi)
{
    int edge = 0;
    if ((w.style & WS_THICKFRAME) != 0)
        edge = SystemMetric(SM_CXFRAME, dpi);
    else if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) != 0)
        edge = SystemMetric(SM_CXDLGFRAME, dpi);
    else if ((w.style & WS_BORDER) != 0)
        edge = SystemMetric(SM_CXBORDER, dpi);
    // The sunken client edge adds to whichever frame was chosen, and also applies to a window with
    // no frame at all.
    if ((w.exStyle & WS_EX_CLIENTEDGE) != 0)
        edge += SystemMetric(SM_CXEDGE, dpi);
    const int caption = (w.style & WS_CAPTION) == WS_CAPTION ? SystemMetric(SM_CYCAPTION, dpi) : 0;
    return RECT{edge, edge + caption, edge, edge};
}

// Screen position of the window's client area, found by adding up positions and insets to the top
// of the tree; the caller holds the lock. With a top-level window at (100,100) and insets of 4 and
// 24, a frameless child at (10,10) has its client origin at (10+100+4, 10+100+24) = (114,134).
POINT ClientOrigin(CWindowSystem& s, const CWindow& w)
{
    const RECT insets = FrameInsets(w, ScreenDpi());
    POINT origin{w.rect.left + insets.left, w.rect.top + insets.top};
    for (auto p = FindWindowRecord(s, w.parent); p; p = FindWindowRecord(s, p->parent)) {
        const RECT pi = FrameInsets(*p, ScreenDpi());
        origin.x += p->rect.left + pi.left;
        origin.y += p->rect.top + pi.top;
    }
    return origin;
}

} // namespace QvPlatform

using namespace QvPlatform;

namespace {

// Upper limit for the class and window extra bytes a class may ask for; RegisterClassExW refuses
// more.
constexpr int kMaxExtraBytes = 4096;

// Turns a name argument that may be an integer atom into text: the integer 5 becomes "#5", and
// null becomes an empty string. The integer test has to come before the pointer is read as a
// string.
std::u16string NameOf(LPCWSTR name)
{
    if (name == nullptr)
        return {};
    if (IS_INTRESOURCE(name))
        return u"#" + Utf8ToUtf16(std::to_string(reinterpret_cast<ULONG_PTR>(name)));
    return std::u16string(name);
}

// Copies as much as fits, always ends it with a zero, and returns the count without that zero.
// "Hello" into a buffer of 4 gives n = min(5, 3) = 3, stores "Hel" and the terminator, and returns
// 3. With no buffer or no room it writes nothing and returns 0.
int CopyText(std::u16string_view text, LPWSTR buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

// A class by name or atom for this instance, else a global one; caller holds the lock.
std::shared_ptr<CWindowClass> FindClass(CWindowSystem& s, LPCWSTR name, HINSTANCE instance)
{
    std::shared_ptr<CWindowClass> global;
    for (const auto& c : s.classes) {
        // An integer name is compared with the atom and never read as a string; a real string is
        // compared without regard to case.
        const bool named = IS_INTRESOURCE(name)
                               ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                               : EqualsNoCase(c->name, name);
        if (!named)
            continue;
        // The instance's own class wins at once, wherever it stands in the list. A global class is
        // only remembered, since an exact match may still follow.
        if (c->instance == instance)
            return c;
        if ((c->style & CS_GLOBALCLASS) != 0)
            global = c;
    }
    return global;
}

// The list that holds this window's place in the z-order: its parent's children, or the top-level
// list when it has no parent. The reference points into shared state, so it may be used only while
// the caller holds the lock.
std::vector<HWND>& SiblingsOf(CWindowSystem& s, const CWindow& w)
{
    if (auto p = FindWindowRecord(s, w.parent))
        return p->children;
    return s.topLevel;
}

// Takes the handle out of its sibling list. The parent's record must still be in the table,
// otherwise SiblingsOf falls back to the top-level list and the child's entry is not removed. The
// caller holds the lock.
void Unlink(CWindowSystem& s, const CWindow& w)
{
    std::erase(SiblingsOf(s, w), w.handle);
}

// Every descendant, each child followed by its own; caller holds the lock.
void CollectDescendants(CWindowSystem& s, const CWindow& w, std::vector<HWND>& out)
{
    for (HWND child : w.children) {
        out.push_back(child);
        if (auto c = FindWindowRecord(s, child))
            CollectDescendants(s, *c, out);
    }
}

// Runs the work on the window's record under the lock and tells whether the window was there; if
// not, the last error is set and the work is skipped. The work must not send messages, because the
// lock is held until it returns.
bool Locked(HWND window, auto&& work)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, window);
    if (!w)
        return false;
    work(s, *w);
    return true;
}

// The window's rectangle in screen coordinates; caller holds the lock.
RECT ScreenRect(CWindowSystem& s, const CWindow& w)
{
    POINT base{0, 0};
    // The stored rectangle is relative to the parent's client area, so that area's screen origin
    // is added. A top-level window has no parent, and its rectangle is already in screen
    // coordinates.
    if (auto p = FindWindowRecord(s, w.parent))
        base = ClientOrigin(s, *p);
    return RECT{w.rect.left + base.x, w.rect.top + base.y, w.rect.right + base.x,
                w.rect.bottom + base.y};
}

// The window's size less its frame on both sides. A window smaller than its own frame gives 0
// rather than a negative size.
SIZE ClientSize(CWindowSystem&, const CWindow& w)
{
    const RECT in = FrameInsets(w, ScreenDpi());
    return SIZE{std::max(0, w.rect.right - w.rect.left - in.left - in.right),
                std::max(0, w.rect.bottom - w.rect.top - in.top - in.bottom)};
}

// Sends WM_PARENTNOTIFY up the ancestors of a child window. The climb stops at the first window
// that is not a child or has WS_EX_NOPARENTNOTIFY, so a top-level window sends nothing. Call it
// without the lock held.
void NotifyParents(HWND child, UINT event)
{
    CWindowSystem& s = WindowSystem();
    // The chain is gathered completely under the lock and the messages go out afterwards, so a
    // handler may change the tree without disturbing the walk.
    std::vector<std::pair<HWND, LONG_PTR>> chain;
    {
        std::lock_guard guard(s.lock);
        auto w = FindWindowRecord(s, child);
        while (w && (w->style & WS_CHILD) != 0 && (w->exStyle & WS_EX_NOPARENTNOTIFY) == 0) {
            chain.emplace_back(w->parent, w->id);
            w = FindWindowRecord(s, w->parent);
        }
    }
    if (chain.empty())
        return;
    // Every ancestor is told the id of the window the event is about, not that of the link below
    // it. For WM_CREATE (1) and id 7 the packed value is 0x00070001.
    const LONG_PTR id = chain.front().second;
    for (const auto& [parent, unused] : chain)
        (void)SendMessageW(parent, WM_PARENTNOTIFY,
                           MAKEWPARAM(static_cast<int>(event), static_cast<int>(id)),
                           reinterpret_cast<LPARAM>(child));
}

// Whether a value at the byte offset lies within the extra bytes; ERROR_INVALID_INDEX if not.
bool ExtraFits(const std::vector<BYTE>& bytes, int index, bool wide)
{
    const size_t size = wide ? sizeof(LONG_PTR) : sizeof(LONG);
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. With 8 extra bytes, offset 4 fits a 4-byte LONG (4+4 = 8) but not an 8-byte LONG_PTR
    // (4+8 = 12).
    if (index >= 0 && static_cast<size_t>(index) + size <= bytes.size())
        return true;
    SetLastError(ERROR_INVALID_INDEX);
    return false;
}

// The value at a byte offset of the extra bytes; 0 when it does not fit.
LONG_PTR ReadExtra(const std::vector<BYTE>& bytes, int index, bool wide)
{
    if (!ExtraFits(bytes, index, wide))
        return 0;
    if (wide) {
        LONG_PTR v = 0;
        // Copied byte by byte because the offset is the caller's choice and need not be aligned
        // for the type.
        std::memcpy(&v, bytes.data() + index, sizeof(v));
        return v;
    }
    // The narrow value is widened with its sign, so stored bytes FF FF FF FF come back as -1.
    LONG v = 0;
    std::memcpy(&v, bytes.data() + index, sizeof(v));
    return v;
}

// Stores the value and answers the old one; 0 when it does not fit.
LONG_PTR WriteExtra(std::vector<BYTE>& bytes, int index, LONG_PTR value, bool wide)
{
    if (!ExtraFits(bytes, index, wide))
        return 0;
    // The old value is read before the bytes are overwritten and in the same width, so it is
    // exactly what the caller would have got from a read.
    const LONG_PTR old = ReadExtra(bytes, index, wide);
    if (wide) {
        std::memcpy(bytes.data() + index, &value, sizeof(LONG_PTR));
    } else {
        const LONG v = static_cast<LONG>(value);
        std::memcpy(bytes.data() + index, &v, sizeof(LONG));
    }
    return old;
}

// Shared by the 32-bit and pointer-sized getters. The predefined indices are negative and offsets
// into the extra bytes start at 0, so one switch can serve both. The wide flag matters only for
// the extra bytes; the narrow getter shortens the other results itself.
LONG_PTR GetLong(HWND hWnd, int index, bool wide)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    if (!w)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        // The parent is reported if there is one, otherwise the owner, the same choice as in
        // GetParent.
        return reinterpret_cast<LONG_PTR>(w->parent != nullptr ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        // Going through LONG extends the sign: a style with WS_POPUP (0x80000000) set is returned
        // as a negative number. SetLong cuts it back to 32 bits when it fills the style structure.
        return static_cast<LONG>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    }
    return ReadExtra(w->extra, index, wide);
}

// Shared by both setters; it returns the previous value. Style changes take their own path because
// they send messages, which must happen without the lock. The other values are swapped under the
// lock.
LONG_PTR SetLong(HWND hWnd, int index, LONG_PTR value, bool wide)
{
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        const LONG_PTR old = GetLong(hWnd, index, wide);
        // A style of 0 is legal and looks the same as the failure result, so only the window's
        // existence tells them apart.
        if (old == 0 && !IsWindow(hWnd))
            return 0;
        // WM_STYLECHANGING gets a pointer to this structure and may edit styleNew. The edited
        // value is the one stored and the one WM_STYLECHANGED reports, while the result is still
        // the style from before.
        STYLESTRUCT change{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        (void)SendMessageW(hWnd, WM_STYLECHANGING, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(&change));
        (void)Locked(hWnd, [&](CWindowSystem&, CWindow& w) {
            (index == GWL_STYLE ? w.style : w.exStyle) = change.styleNew;
        });
        (void)SendMessageW(hWnd, WM_STYLECHANGED, static_cast<WPARAM>(index),
                           reinterpret_cast<LPARAM>(&change));
        return old;
    }
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_HINSTANCE:
        old = reinterpret_cast<LONG_PTR>(w->instance);
        w->instance = reinterpret_cast<HINSTANCE>(value);
        return old;
    case GWLP_HWNDPARENT:
        // Sets the owner of a top-level window, as Windows does.
        old = reinterpret_cast<LONG_PTR>(w->owner);
        if (w->parent == nullptr)
            w->owner = reinterpret_cast<HWND>(value);
        return old;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        return old;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        return old;
    }
    return WriteExtra(w->extra, index, value, wide);
}

// Property names may be strings or atoms. They share one key space, so the atom 5 and the string
// "#5" name the same property.
std::u16string PropKey(LPCWSTR name)
{
    return NameOf(name);
}

} // namespace

namespace QvEmu {

// Puts a window straight into the tree with no class, no window procedure and no creation
// messages. It is visible and alive at once. An unknown parent gives null without setting the last
// error, and a zero process or thread id means the caller's own.
HWND AddWindow(const CWindowSpec& spec)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto parent = FindWindowRecord(s, spec.parent);
    if (spec.parent != nullptr && !parent)
        return nullptr;
    auto w = std::make_shared<CWindow>();
    w->handle = reinterpret_cast<HWND>(s.nextHandle);
    // The counter is shared with CreateWindowExW and moves on under the lock, so the two ways of
    // making a window do not hand out the same handle.
    s.nextHandle += 4;
    w->parent = spec.parent;
    w->className = spec.className;
    w->text = spec.text;
    w->instance = spec.instance;
    w->moduleFile = spec.moduleFile;
    w->processId = spec.processId != 0 ? spec.processId : GetCurrentProcessId();
    w->threadId = spec.threadId != 0 ? spec.threadId : GetCurrentThreadId();
    w->style = WS_VISIBLE | (spec.parent != nullptr ? WS_CHILD : 0);
    w->life = EWindowLife::Alive;
    (parent ? parent->children : s.topLevel).push_back(w->handle);
    s.windows.emplace(w->handle, w);
    return w->handle;
}

// Only records the handle: it is not checked, and no activation messages are sent.
void SetForegroundWindow(HWND window)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    s.foreground = window;
}

} // namespace QvEmu

extern "C" {

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc)
{
    // The order of the tests matters: the size is checked before the other fields are relied on,
    // and the name is known to be a real, non-null string before its first character is read. An
    // integer atom is no name for a new class.
    if (wc == nullptr || wc->cbSize != sizeof(WNDCLASSEXW) || wc->lpszClassName == nullptr ||
        wc->cbClsExtra < 0 || wc->cbWndExtra < 0 || wc->cbClsExtra > kMaxExtraBytes ||
        wc->cbWndExtra > kMaxExtraBytes || IS_INTRESOURCE(wc->lpszClassName) ||
        *wc->lpszClassName == u'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return GuardResult<ATOM>(0, [&]() -> ATOM {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        // A name is taken only within one instance. Two instances may each register the same name,
        // and FindClass picks between them by instance.
        for (const auto& c : s.classes)
            if (EqualsNoCase(c->name, wc->lpszClassName) && c->instance == wc->hInstance) {
                SetLastError(ERROR_CLASS_ALREADY_EXISTS);
                return 0;
            }
        auto c = std::make_shared<CWindowClass>();
        c->atom = s.nextAtom++;
        c->name = wc->lpszClassName;
        c->style = wc->style;
        // A class without a procedure gets the default one, so the windows created from it always
        // have something to call.
        c->proc = wc->lpfnWndProc != nullptr ? wc->lpfnWndProc : DefWindowProcW;
        c->windowExtra = wc->cbWndExtra;
        c->instance = wc->hInstance;
        c->icon = wc->hIcon;
        c->smallIcon = wc->hIconSm;
        c->cursor = wc->hCursor;
        c->background = wc->hbrBackground;
        c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
        s.classes.push_back(c);
        return c->atom;
    });
}

// Removes a class only for the instance that registered it and only when no window uses it.
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto c = FindClass(s, lpClassName, hInstance);
    // FindClass can return a global class that belongs to another instance, so the owner is
    // checked again; such a class counts as not existing here.
    if (!c || c->instance != hInstance) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // The count is raised by CreateWindowExW and lowered at the end of DestroyWindow, so a window
    // still being destroyed also keeps its class registered.
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    std::erase(s.classes, c);
    return TRUE;
}

// Finds the class as CreateWindowExW would, global classes included. The returned structure
// carries the caller's own name pointer, not a copy of the registered name, and a null menu name.
BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto c = FindClass(s, lpszClass, hInstance);
    if (!c || lpwcx == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *lpwcx =
        WNDCLASSEXW{sizeof(WNDCLASSEXW), c->style,    c->proc,   static_cast<int>(c->extra.size()),
                    c->windowExtra,      c->instance, c->icon,   c->cursor,
                    c->background,       nullptr,     lpszClass, c->smallIcon};
    return TRUE;
}

ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    const auto cls = ClassOrFail(s, hWnd);
    if (!cls)
        return 0;
    const CWindowClass& c = *cls;
    switch (nIndex) {
    case GCL_STYLE:
        return c.style;
    case GCLP_HCURSOR:
        return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON:
        return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HBRBACKGROUND:
        return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HMODULE:
        return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC:
        return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_CBWNDEXTRA:
        return static_cast<ULONG_PTR>(c.windowExtra);
    case GCL_CBCLSEXTRA:
        return c.extra.size();
    case GCW_ATOM:
        return c.atom;
    }
    // Any other index is an offset into the class's extra bytes, read at pointer size; an offset
    // out of range gives 0 with ERROR_INVALID_INDEX.
    return static_cast<ULONG_PTR>(ReadExtra(c.extra, nIndex, true));
}

// Changes a value for the whole class and returns the old one. A new procedure affects only
// windows created afterwards, because CreateWindowExW copies it into each window.
ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    const auto cls = ClassOrFail(s, hWnd);
    if (!cls)
        return 0;
    CWindowClass& c = *cls;
    // The fields are a mix of integers, handles and a function pointer; the C-style casts let one
    // helper convert each of them to and from the caller's integer.
    auto swap = [&](auto& field) {
        const ULONG_PTR old = (ULONG_PTR)(field);
        field = (std::remove_reference_t<decltype(field)>)(dwNewLong);
        return old;
    };
    switch (nIndex) {
    case GCL_STYLE:
        return swap(c.style);
    case GCLP_HCURSOR:
        return swap(c.cursor);
    case GCLP_HICON:
        return swap(c.icon);
    case GCLP_HBRBACKGROUND:
        return swap(c.background);
    case GCLP_WNDPROC:
        return swap(c.proc);
    }
    // The class's module, atom and extra sizes have no case above. Their negative indices end up
    // here, fail the range test and give ERROR_INVALID_INDEX, so they stay read-only.
    return static_cast<ULONG_PTR>(WriteExtra(c.extra, nIndex, dwNewLong, true));
}

// Returns the name stored in the window's own record, which also works for windows without a
// class. A longer name is cut to fit.
int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    if (!w || nMaxCount <= 0)
        return 0;
    return CopyText(w->className, lpClassName, static_cast<size_t>(nMaxCount));
}

// Works in two stages. The record is first built and linked under the lock; then the lock is
// released and the creation messages run, each of which may refuse or destroy the window. By the
// first message the handle is already valid, so handlers can use it in other calls.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam)
{
    (void)EnsureSystemControls();
    HWND handle = GuardResult<HWND>(nullptr, [&]() -> HWND {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto c = FindClass(s, lpClassName, hInstance);
        if (!c) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        const bool child = (dwStyle & WS_CHILD) != 0;
        // A child needs a parent to be placed in, so this combination is refused before anything
        // is created.
        if (child && hWndParent == nullptr) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto parent = FindWindowRecord(s, hWndParent);
        if (hWndParent != nullptr && !parent) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        auto w = std::make_shared<CWindow>();
        w->handle = reinterpret_cast<HWND>(s.nextHandle);
        s.nextHandle += 4;
        w->windowClass = c;
        w->className = c->name;
        w->instance = hInstance;
        w->processId = GetCurrentProcessId();
        w->threadId = GetCurrentThreadId();
        // WS_VISIBLE is held back until creation is complete. Otherwise ShowWindow at the end
        // would find the window already visible, return early and never send WM_SHOWWINDOW.
        w->style = dwStyle & ~WS_VISIBLE;
        w->exStyle = dwExStyle;
        // The window takes its own copy of the procedure, so replacing it later through SetLong
        // affects this window alone.
        w->proc = c->proc;
        w->extra.assign(static_cast<size_t>(c->windowExtra), 0);
        if (child) {
            w->parent = hWndParent;
            // For a child the menu argument is its control id, which GWLP_ID reads and parent
            // notifications carry.
            w->id = reinterpret_cast<LONG_PTR>(hMenu);
        } else if (parent) {
            // A top-level window's owner is the top-level window of the one given.
            auto root = parent;
            while (root->parent != nullptr)
                root = FindWindowRecord(s, root->parent);
            w->owner = root->handle;
        }
        // For a top-level window a default X also decides Y, whatever was passed for it, and a
        // default width likewise decides the height. With both defaulted the rectangle is {100,
        // 100, 900, 700}. A defaulted child coordinate or size becomes 0.
        const bool defaults = !child && X == CW_USEDEFAULT;
        const int x = X == CW_USEDEFAULT ? (child ? 0 : 100) : X;
        const int y = defaults ? 100 : (Y == CW_USEDEFAULT ? 0 : Y);
        const int cx = nWidth == CW_USEDEFAULT ? (child ? 0 : 800) : nWidth;
        const int cy = nWidth == CW_USEDEFAULT ? (child ? 0 : 600) : nHeight;
        w->rect = RECT{x, y, x + cx, y + cy};
        // Children go below their siblings, top-level windows on top.
        if (child)
            parent->children.push_back(w->handle);
        else
            s.topLevel.insert(s.topLevel.begin(), w->handle);
        // Counted only after every refusal above, so a failed call leaves the class free to be
        // unregistered.
        ++c->windows;
        s.windows.emplace(w->handle, w);
        return w->handle;
    });
    if (handle == nullptr)
        return nullptr;

    // Holds the caller's arguments as given: a default position still reads CW_USEDEFAULT and the
    // style still has WS_VISIBLE, unlike the record. WM_NCCREATE and WM_CREATE receive the same
    // structure, so changes made in the first are seen by the second.
    CREATESTRUCTW create{lpParam,
                         hInstance,
                         hMenu,
                         hWndParent,
                         nHeight,
                         nWidth,
                         Y,
                         X,
                         static_cast<LONG>(dwStyle),
                         lpWindowName,
                         lpClassName,
                         dwExStyle};
    // A refusal undoes the creation through the normal destroy path, so WM_DESTROY and
    // WM_NCDESTROY are sent and the class count goes down. The check is needed because the handler
    // may have destroyed the window itself.
    auto fail = [&] {
        if (IsWindow(handle))
            (void)DestroyWindow(handle);
        return nullptr;
    };
    if (SendMessageW(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == FALSE)
        return fail();
    RECT rect{};
    (void)Locked(handle, [&](CWindowSystem&, CWindow& w) { rect = w.rect; });
    NCCALCSIZE_PARAMS calc{{rect, rect, rect}, nullptr};
    (void)SendMessageW(handle, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&calc.rgrc[0]));
    // An earlier handler may have destroyed the window, so it is checked before WM_CREATE is sent.
    // From that message -1 means refusal, whereas WM_NCCREATE refuses with FALSE.
    if (!IsWindow(handle) ||
        SendMessageW(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1)
        return fail();
    SIZE client{};
    POINT origin{};
    // Marks the window alive and takes its client size and origin in one locked step. If WM_CREATE
    // destroyed the window but did not return -1, the lookup fails here and the call ends with
    // null.
    if (!Locked(handle, [&](CWindowSystem& s, CWindow& w) {
            w.life = EWindowLife::Alive;
            client = ClientSize(s, w);
            const RECT in = FrameInsets(w, ScreenDpi());
            // WM_MOVE carries the client area's position relative to the parent's client area, so
            // the ancestors' positions are not added as ClientOrigin would do.
            origin = POINT{w.rect.left + in.left, w.rect.top + in.top};
        }))
        return nullptr;
    (void)SendMessageW(handle, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.cx, client.cy));
    (void)SendMessageW(handle, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    NotifyParents(handle, WM_CREATE);
    if ((dwStyle & WS_VISIBLE) != 0 && IsWindow(handle))
        (void)ShowWindow(handle, SW_SHOW);
    // The size, move, notify and show handlers may also have destroyed the window, so a dead
    // handle is not returned.
    return IsWindow(handle) ? handle : nullptr;
}

// Takes down owned windows first, then hides the window, tells its parents, sends the destroy
// messages and only then removes the records. The records stay until the last message is handled,
// so handlers can still read texts, longs and properties. A window can be destroyed only by the
// thread that created it.
BOOL WINAPI DestroyWindow(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::vector<HWND> owned;
    {
        std::lock_guard guard(s.lock);
        auto w = FindWindowOrFail(s, hWnd);
        if (!w)
            return FALSE;
        if (w->threadId != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler that destroys the window again while it is already going down gets success and
        // starts no second round.
        if (w->life == EWindowLife::Destroying)
            return TRUE;
        // The owned windows are listed under the lock and destroyed after it is released, because
        // each one sends messages of its own and changes the top-level list being walked.
        for (HWND top : s.topLevel)
            if (auto o = FindWindowRecord(s, top); o && o->owner == hWnd)
                owned.push_back(top);
    }
    for (HWND o : owned)
        (void)DestroyWindow(o);
    if (IsWindowVisible(hWnd))
        (void)SetWindowPos(hWnd, nullptr, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
                               SWP_NOACTIVATE);
    NotifyParents(hWnd, WM_DESTROY);

    // Holds the window first and each parent before its children: a window P with children A and
    // B, where A contains C, gives P, A, C, B. The loops below depend on this order.
    std::vector<HWND> tree{hWnd};
    {
        std::lock_guard guard(s.lock);
        auto w = FindWindowRecord(s, hWnd);
        // Hiding and notifying ran handlers that may have destroyed the window completely or begun
        // to, so the state is checked again before the tree is marked.
        if (!w || w->life == EWindowLife::Destroying)
            return TRUE;
        CollectDescendants(s, *w, tree);
        // The whole tree is marked and loses focus, capture, foreground and mouse tracking before
        // any WM_DESTROY goes out, so these handles do not stay behind in the shared state.
        for (HWND h : tree) {
            if (auto d = FindWindowRecord(s, h))
                d->life = EWindowLife::Destroying;
            if (s.focus == h)
                s.focus = nullptr;
            if (s.capture == h)
                s.capture = nullptr;
            if (s.foreground == h)
                s.foreground = nullptr;
            if (s.mouseTracked == h)
                s.mouseTracked = nullptr;
        }
    }
    // WM_DESTROY goes from parent to child, while the children still exist. WM_NCDESTROY goes the
    // other way, so it is the last message a parent gets, after those of its children.
    for (HWND h : tree)
        (void)SendMessageW(h, WM_DESTROY, 0, 0);
    for (auto it = tree.rbegin(); it != tree.rend(); ++it)
        (void)SendMessageW(*it, WM_NCDESTROY, 0, 0);
    // A top-level window's pixels go with it.
    DropSurface(hWnd);

    std::lock_guard guard(s.lock);
    // Children are removed before their parents, because Unlink needs the parent's record to find
    // the right sibling list.
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        auto d = FindWindowRecord(s, *it);
        if (!d)
            continue;
        // Code that still holds the shared record after it has left the table can tell from this
        // state that the window no longer exists.
        d->life = EWindowLife::Gone;
        d->props.clear();
        if (d->windowClass)
            --d->windowClass->windows;
        Unlink(s, *d);
        s.windows.erase(*it);
    }
    // Timers refer to windows by handle, so those of the whole tree go in the same locked step as
    // the records.
    std::erase_if(s.timers, [&](const CTimer& t) {
        return std::find(tree.begin(), tree.end(), t.window) != tree.end();
    });
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return FindWindowRecord(s, hWnd) ? TRUE : FALSE;
}

// True for descendants at any depth, but not for the window itself. The null test matters because
// a top-level window's parent is null, and a null argument would otherwise match it.
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    for (auto w = FindWindowRecord(s, hWnd); w; w = FindWindowRecord(s, w->parent))
        if (w->parent == hWndParent && hWndParent != nullptr)
            return TRUE;
    return FALSE;
}

HWND WINAPI GetParent(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    if (!w)
        return nullptr;
    return w->parent != nullptr ? w->parent : w->owner;
}

HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hwnd);
    if (!w)
        return nullptr;
    // Answers null for a top-level window and never the owner, unlike GetParent.
    if (gaFlags == GA_PARENT)
        return w->parent;
    if (gaFlags != GA_ROOT && gaFlags != GA_ROOTOWNER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Climbs to the topmost parent first. Only GA_ROOTOWNER then goes on from owner to owner, so a
    // dialog owned by a main window gives itself for GA_ROOT and the main window for GA_ROOTOWNER.
    while (auto p = FindWindowRecord(s, w->parent))
        w = p;
    if (gaFlags == GA_ROOTOWNER)
        while (auto o = FindWindowRecord(s, w->owner))
            w = o;
    return w->handle;
}

HWND WINAPI GetWindow(HWND hWnd, UINT uCmd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    if (!w)
        return nullptr;
    const std::vector<HWND>& siblings = SiblingsOf(s, *w);
    // The front of the list is the top of the z-order, so the next window is the one below and the
    // previous one is above. At either end the answer is null, with no error set.
    const auto at = std::find(siblings.begin(), siblings.end(), hWnd);
    switch (uCmd) {
    case GW_HWNDFIRST:
        return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST:
        return siblings.empty() ? nullptr : siblings.back();
    case GW_HWNDNEXT:
        return at == siblings.end() || at + 1 == siblings.end() ? nullptr : *(at + 1);
    case GW_HWNDPREV:
        return at == siblings.begin() || at == siblings.end() ? nullptr : *(at - 1);
    case GW_OWNER:
        return w->owner;
    case GW_CHILD:
        return w->children.empty() ? nullptr : w->children.front();
    case GW_ENABLEDPOPUP:
        return nullptr;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount)
{
    // The buffer is emptied before anything can fail, so a caller who ignores the result does not
    // read old contents.
    if (lpString != nullptr && nMaxCount > 0)
        lpString[0] = u'\0';
    CWindowSystem& s = WindowSystem();
    {
        std::lock_guard guard(s.lock);
        auto w = FindWindowOrFail(s, hWnd);
        if (!w || nMaxCount <= 0)
            return 0;
        // Another process's window is not asked: its text is read.
        if (w->processId != GetCurrentProcessId())
            return CopyText(w->text, lpString, static_cast<size_t>(nMaxCount));
    }
    // The window's own procedure supplies the text, so a control may answer something other than
    // the stored text. The lock is released by now, since that procedure can call back into the
    // window functions.
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount),
                                         reinterpret_cast<LPARAM>(lpString)));
}

int WINAPI GetWindowTextLengthW(HWND hWnd)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
}

// The procedure stores the text, not this call, and its answer decides the result. A null string
// is sent as an empty one, so handlers never see a null pointer from here.
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString)
{
    if (!IsWindow(hWnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessageW(hWnd, WM_SETTEXT, 0,
                        reinterpret_cast<LPARAM>(lpString != nullptr ? lpString : u"")) != 0
               ? TRUE
               : FALSE;
}

LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex)
{
    return GetLong(hWnd, nIndex, true);
}

LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    return SetLong(hWnd, nIndex, dwNewLong, true);
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex)
{
    return static_cast<LONG>(GetLong(hWnd, nIndex, false));
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong)
{
    return static_cast<LONG>(SetLong(hWnd, nIndex, dwNewLong, false));
}

// Returns the thread id and fills in the process id only if asked. On a bad handle the result is 0
// and the caller's variable is left unchanged.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    if (!w)
        return 0;
    if (lpdwProcessId != nullptr)
        *lpdwProcessId = w->processId;
    return w->threadId;
}

UINT WINAPI GetWindowModuleFileNameW(HWND hwnd, LPWSTR pszFileName, UINT cchFileNameMax)
{
    HINSTANCE instance = nullptr;
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto w = FindWindowOrFail(s, hwnd);
        if (!w)
            return 0;
        // A path recorded with the window wins. With neither a path nor an instance the copy is of
        // an empty text, so the result is 0. Otherwise the module is asked for its file name after
        // the lock is released.
        if (!w->moduleFile.empty() || w->instance == nullptr)
            return static_cast<UINT>(CopyText(w->moduleFile, pszFileName, cchFileNameMax));
        instance = w->instance;
    }
    return GetModuleFileNameW(instance, pszFileName, cchFileNameMax);
}

HWND WINAPI GetForegroundWindow()
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return s.foreground;
}

// Searches a single level, from the top of the z-order down: the direct children of the parent, or
// the top-level windows if it is null. The class is compared without regard to case and the title
// exactly; a null for either matches anything. Titles come from the records, so no window is sent
// a message.
HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass,
                          LPCWSTR lpszWindow)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto parent = FindWindowRecord(s, hWndParent);
    if ((hWndParent != nullptr && !parent) ||
        (hWndChildAfter != nullptr && !FindWindowOrFail(s, hWndChildAfter))) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const std::u16string className = NameOf(lpszClass);
    bool started = hWndChildAfter == nullptr;
    for (HWND h : parent ? parent->children : s.topLevel) {
        if (!started) {
            // The window named as the starting point is itself skipped, so passing the last result
            // back finds the next match. If it is not on this level, the search never starts and
            // ends as not found.
            started = h == hWndChildAfter;
            continue;
        }
        auto w = FindWindowRecord(s, h);
        if (!w)
            continue;
        if (lpszClass != nullptr && !EqualsNoCase(w->className, className))
            continue;
        if (lpszWindow != nullptr && w->text != lpszWindow)
            continue;
        return h;
    }
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName)
{
    return FindWindowExW(nullptr, nullptr, lpClassName, lpWindowName);
}

// Lists all descendants under the lock, then calls back without it, so the callback may create,
// move or destroy windows. Windows created in the meantime are not visited. A callback that stops
// the walk early still leaves the result TRUE.
BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam)
{
    std::vector<HWND> all;
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        auto w = FindWindowOrFail(s, hWndParent);
        if (!w || lpEnumFunc == nullptr)
            return FALSE;
        CollectDescendants(s, *w, all);
    }
    for (HWND h : all)
        if (IsWindow(h) && !lpEnumFunc(h, lParam))
            break;
    return TRUE;
}

// Returns whether the window was visible before, not whether the call worked. It looks at the
// window's own bit alone, so a child inside a hidden parent counts as visible if its bit is set.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow)
{
    bool wasVisible = false;
    if (!Locked(hWnd,
                [&](CWindowSystem&, CWindow& w) { wasVisible = (w.style & WS_VISIBLE) != 0; }))
        return FALSE;
    const bool show = nCmdShow != SW_HIDE;
    // When nothing changes, no messages are sent. Commands other than SW_HIDE all count as showing
    // and do not alter the size.
    if (show == wasVisible)
        return wasVisible ? TRUE : FALSE;
    (void)SendMessageW(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    (void)SetWindowPos(
        hWnd, nullptr, 0, 0, 0, 0,
        (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER |
            (nCmdShow == SW_SHOWNA || nCmdShow == SW_SHOWNOACTIVATE ? SWP_NOACTIVATE : 0));
    return wasVisible ? TRUE : FALSE;
}

// A window is visible only if it and every ancestor have WS_VISIBLE, so hiding a parent hides its
// children without touching their styles. A bad handle gives FALSE and sets no error.
BOOL WINAPI IsWindowVisible(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowRecord(s, hWnd);
    if (!w)
        return FALSE;
    for (; w; w = FindWindowRecord(s, w->parent))
        if ((w->style & WS_VISIBLE) == 0)
            return FALSE;
    return TRUE;
}

// Returns whether the window was disabled before the call. The bit is changed under the lock; the
// focus change and WM_ENABLE follow once it is released.
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable)
{
    bool wasDisabled = false;
    bool loseFocus = false;
    if (!Locked(hWnd, [&](CWindowSystem& s, CWindow& w) {
            wasDisabled = (w.style & WS_DISABLED) != 0;
            if (bEnable)
                w.style &= ~WS_DISABLED;
            else
                w.style |= WS_DISABLED;
            // Walks from the focused window up to the root. Focus is lost if the disabled window
            // is the focused one or any ancestor of it, since a control inside a disabled parent
            // must not keep the keyboard.
            if (!bEnable)
                for (auto f = FindWindowRecord(s, s.focus); f; f = FindWindowRecord(s, f->parent))
                    loseFocus = loseFocus || f->handle == hWnd;
        }))
        return FALSE;
    if (loseFocus)
        (void)SetFocus(nullptr);
    // Equal values mean the state did not change: disabling a window that was already disabled
    // compares true with true, and WM_ENABLE is not sent.
    if (wasDisabled == !bEnable)
        return wasDisabled ? TRUE : FALSE;
    (void)SendMessageW(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hWnd);
    return w && (w->style & WS_DISABLED) == 0 ? TRUE : FALSE;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint)
{
    // The null insert-after handle equals HWND_TOP, so without SWP_NOZORDER every move would also
    // raise the window.
    return SetWindowPos(hWnd, nullptr, X, Y, nWidth, nHeight,
                        SWP_NOZORDER | SWP_NOACTIVATE | (bRepaint ? 0 : SWP_NOREDRAW));
}

// The central path for moving, sizing, showing, hiding and reordering. The window is offered the
// planned change first and may edit it, the result is applied in one locked step, and then the
// window is told what was done.
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags)
{
    WINDOWPOS pos{hWnd, hWndInsertAfter, X, Y, cx, cy, uFlags};
    RECT old{};
    if (!Locked(hWnd, [&](CWindowSystem&, CWindow& w) { old = w.rect; }))
        return FALSE;
    // Values the flags say to ignore are filled in from the current rectangle, so handlers get a
    // complete position and the later steps need no special cases.
    if ((uFlags & SWP_NOMOVE) != 0) {
        pos.x = old.left;
        pos.y = old.top;
    }
    if ((uFlags & SWP_NOSIZE) != 0) {
        pos.cx = old.right - old.left;
        pos.cy = old.bottom - old.top;
    }
    if ((uFlags & SWP_NOSENDCHANGING) == 0)
        (void)SendMessageW(hWnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    // Clamped after the message, because the handler may have written a negative size. From here
    // on the code reads pos and its flags rather than the arguments, so the handler's edits count.
    pos.cx = std::max(0, pos.cx);
    pos.cy = std::max(0, pos.cy);
    const bool resized = pos.cx != old.right - old.left || pos.cy != old.bottom - old.top;
    // SWP_FRAMECHANGED asks for the calculation even at the same size, for instance after a style
    // change has altered the frame.
    if (resized || (pos.flags & SWP_FRAMECHANGED) != 0) {
        NCCALCSIZE_PARAMS calc{{RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy}, old, old},
                               &pos};
        (void)SendMessageW(hWnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&calc));
    }
    const bool placed = Locked(hWnd, [&](CWindowSystem& s, CWindow& w) {
        w.rect = RECT{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy};
        if ((pos.flags & SWP_SHOWWINDOW) != 0) {
            w.style |= WS_VISIBLE;
            InvalidateWhole(s, w);
        }
        if ((pos.flags & SWP_HIDEWINDOW) != 0)
            w.style &= ~WS_VISIBLE;
        if (resized && (pos.flags & SWP_NOREDRAW) == 0)
            InvalidateWhole(s, w);
        // Leaves only this locked step; the new rectangle and visibility are already stored, and
        // WM_WINDOWPOSCHANGED is still sent.
        if ((pos.flags & SWP_NOZORDER) != 0)
            return;
        std::vector<HWND>& siblings = SiblingsOf(s, w);
        // The window is taken out before the new place is looked up, because erasing would
        // invalidate the iterator. Moving A after B in A, B, C leaves B, C, finds B, and inserts
        // to give B, A, C.
        std::erase(siblings, w.handle);
        const HWND after = pos.hwndInsertAfter;
        auto at = siblings.begin();
        if (after == HWND_BOTTOM)
            at = siblings.end();
        else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
            // A handle that is not among the siblings puts the window on top.
            at = std::find(siblings.begin(), siblings.end(), after);
            at = at == siblings.end() ? siblings.begin() : at + 1;
        }
        siblings.insert(at, w.handle);
    });
    if (!placed)
        return FALSE;
    (void)SendMessageW(hWnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    return TRUE;
}

// Gives the outer rectangle, frame included, in screen coordinates even for a child. A null
// rectangle pointer is accepted, and the result then only tells whether the window exists.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect)
{
    return Locked(hWnd,
                  [&](CWindowSystem& s, CWindow& w) {
                      if (lpRect != nullptr)
                          *lpRect = ScreenRect(s, w);
                  })
               ? TRUE
               : FALSE;
}

// The client rectangle is in the window's own coordinates, so left and top are 0 and right and
// bottom are its width and height.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    return Locked(hWnd,
                  [&](CWindowSystem& s, CWindow& w) {
                      const SIZE size = ClientSize(s, w);
                      if (lpRect != nullptr)
                          *lpRect = RECT{0, 0, size.cx, size.cy};
                  })
               ? TRUE
               : FALSE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, POINT* lpPoint)
{
    // A shift of zero is a valid result but looks like failure, as for a window whose client area
    // starts at the screen's corner. Checking that the window exists settles it.
    return MapWindowPoints(hWnd, nullptr, lpPoint, 1) != 0 || IsWindow(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, POINT* lpPoint)
{
    return MapWindowPoints(nullptr, hWnd, lpPoint, 1) != 0 || IsWindow(hWnd) ? TRUE : FALSE;
}

// Shifts points from one window's client coordinates to another's, where a null window stands for
// the screen. From a client origin of (114,134) to the screen, (1,2) becomes (115,136). Both
// handles are checked before any point is changed.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    POINT from{0, 0};
    POINT to{0, 0};
    if (hWndFrom != nullptr) {
        auto w = FindWindowOrFail(s, hWndFrom);
        if (!w)
            return 0;
        from = ClientOrigin(s, *w);
    }
    if (hWndTo != nullptr) {
        auto w = FindWindowOrFail(s, hWndTo);
        if (!w)
            return 0;
        to = ClientOrigin(s, *w);
    }
    const int dx = from.x - to.x;
    const int dy = from.y - to.y;
    for (UINT i = 0; lpPoints != nullptr && i < cPoints; ++i) {
        lpPoints[i].x += dx;
        lpPoints[i].y += dy;
    }
    // The packed shift may rightly be 0, the same as the failure result. Clearing the last error
    // lets a caller tell the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// Looks only at direct children, topmost first, and sends no messages. The point is in the
// parent's client coordinates, the same as the children's stored rectangles, so nothing is
// converted. Outside the client area the answer is null; inside it but on no child, the parent
// itself.
HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto parent = FindWindowOrFail(s, hwnd);
    if (!parent)
        return nullptr;
    const SIZE client = ClientSize(s, *parent);
    if (pt.x < 0 || pt.y < 0 || pt.x >= client.cx || pt.y >= client.cy)
        return nullptr;
    for (HWND h : parent->children) {
        auto c = FindWindowRecord(s, h);
        if (!c)
            continue;
        if ((flags & CWP_SKIPINVISIBLE) != 0 && (c->style & WS_VISIBLE) == 0)
            continue;
        if ((flags & CWP_SKIPDISABLED) != 0 && (c->style & WS_DISABLED) != 0)
            continue;
        if ((flags & CWP_SKIPTRANSPARENT) != 0 && (c->exStyle & WS_EX_TRANSPARENT) != 0)
            continue;
        // The right and bottom edges lie outside the rectangle, so two children that touch never
        // both claim a point.
        if (pt.x >= c->rect.left && pt.x < c->rect.right && pt.y >= c->rect.top &&
            pt.y < c->rect.bottom)
            return h;
    }
    return hwnd;
}

HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point)
{
    return ChildWindowFromPointEx(hWndParent, Point, CWP_ALL);
}

HWND WINAPI WindowFromPoint(POINT Point)
{
    // Each window under the point, topmost first, is asked what the point is on; one answering
    // HTTRANSPARENT (a group box) lets it through to the windows below. As in Windows, only the
    // calling thread's windows are asked.
    CWindowSystem& s = WindowSystem();
    const DWORD thread = GetCurrentThreadId();
    std::vector<HWND> level;
    {
        std::lock_guard guard(s.lock);
        // The list is copied because WM_NCHITTEST is sent without the lock, and a handler may
        // reorder the original.
        level = s.topLevel;
    }
    HWND found = nullptr;
    // Goes down one level per round, so a child is reached only if the point is also inside all of
    // its ancestors. When no window on a level takes the point, the last one found above it
    // stands.
    while (!level.empty()) {
        HWND hit = nullptr;
        std::vector<HWND> below;
        for (HWND h : level) {
            bool ask = false;
            {
                std::lock_guard guard(s.lock);
                auto w = FindWindowRecord(s, h);
                if (!w || (w->style & WS_VISIBLE) == 0)
                    continue;
                const RECT r = ScreenRect(s, *w);
                if (Point.x < r.left || Point.x >= r.right || Point.y < r.top ||
                    Point.y >= r.bottom)
                    continue;
                ask = w->threadId == thread;
                // The children are copied in the same locked step as the test. If this window then
                // turns out to be transparent, the list is dropped and its children are not tried.
                below = w->children;
            }
            if (ask &&
                SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(Point.x, Point.y)) == HTTRANSPARENT)
                continue;
            hit = h;
            break;
        }
        if (hit == nullptr)
            break;
        found = hit;
        level = std::move(below);
    }
    return found;
}

// Replaces the value if the name is already there, otherwise adds it, so a window holds one entry
// per name, compared without regard to case. The handle is only stored; this code never closes or
// frees it.
BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData)
{
    if (lpString == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string key = PropKey(lpString);
    // Growing the list can throw, so the change runs inside the guard.
    return GuardBool([&] {
        return Locked(hWnd, [&](CWindowSystem&, CWindow& w) {
            for (auto& [name, data] : w.props)
                if (EqualsNoCase(name, key)) {
                    data = hData;
                    return;
                }
            w.props.emplace_back(key, hData);
        });
    });
}

// Null can mean no such property, a property stored as null, or a bad window; only the bad window
// sets the last error here.
HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString)
{
    if (lpString == nullptr)
        return nullptr;
    const std::u16string key = PropKey(lpString);
    HANDLE found = nullptr;
    (void)Locked(hWnd, [&](CWindowSystem&, CWindow& w) {
        for (const auto& [name, data] : w.props)
            if (EqualsNoCase(name, key))
                found = data;
    });
    return found;
}

// Removes the entry and gives its value back, so the caller can release whatever it refers to.
// DestroyWindow drops leftover entries without releasing their values.
HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString)
{
    if (lpString == nullptr)
        return nullptr;
    const std::u16string key = PropKey(lpString);
    HANDLE found = nullptr;
    (void)Locked(hWnd, [&](CWindowSystem&, CWindow& w) {
        std::erase_if(w.props, [&](const auto& p) {
            if (!EqualsNoCase(p.first, key))
                return false;
            found = p.second;
            return true;
        });
    });
    return found;
}

} // extern "C"
