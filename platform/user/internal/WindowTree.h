// The machine's window tree: classes, window records, per-thread queues and timers, and the input
// state, shared by the window, message and input calls. One lock guards it; no procedure is
// called while it is held.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/WinUser.h"
#include "platform/gdi/internal/Screen.h"

namespace QvPlatform {

struct CWindowClass
{
    ATOM atom = 0;
    std::u16string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HICON smallIcon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    std::vector<BYTE> extra; // cbClsExtra bytes
    int windows = 0;         // live windows of the class
};

enum class EWindowLife
{
    Creating,
    Alive,
    Destroying,
    Gone
};

// What a dialog window keeps beside its extra bytes.
struct CDialogInfo
{
    SIZE baseUnits{};         // horizontal and vertical dialog base units, pixels
    HFONT font = nullptr;     // made from the template's font; deleted with the dialog
    HWND lastFocus = nullptr; // the control that had the focus, given back on WM_SETFOCUS
    WORD defId = 0;           // DM_SETDEFID's button; 0: the first default push button
    bool ended = false;       // EndDialog was called
    INT_PTR result = 0;       // what EndDialog gave
};

struct CWindow
{
    HWND handle = nullptr;
    HWND parent = nullptr;                     // a child's parent
    HWND owner = nullptr;                      // an owned top-level window's owner
    std::vector<HWND> children;                // z-order, topmost first
    std::shared_ptr<CWindowClass> windowClass; // null for a row of QvEmu::AddWindow
    std::u16string className;
    std::u16string text;
    std::u16string moduleFile; // empty: the instance's file
    HINSTANCE instance = nullptr;
    DWORD processId = 0;
    DWORD threadId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT rect{}; // in the parent's client coordinates (the screen's for a top-level window)
    LONG_PTR id = 0;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    std::vector<std::pair<std::u16string, HANDLE>> props;
    HFONT font = nullptr;
    bool needsPaint = false; // something to paint: an update region, a frame or an internal paint
    std::vector<RECT> update; // the update region, client coordinates
    bool eraseDue = false;    // WM_ERASEBKGND at the next BeginPaint
    bool frameDue = false;    // WM_NCPAINT before the next WM_PAINT
    bool internalPaint = false;
    std::shared_ptr<CDialogInfo> dialog; // set for a window made from a dialog template
    EWindowLife life = EWindowLife::Creating;
};

struct CQueued
{
    MSG msg{};
    BYTE modifiers = 0; // EKeyModifier bits held when the message was made
};

struct CThreadQueue
{
    std::deque<CQueued> posted;
    bool quit = false;
    int quitCode = 0;
    std::condition_variable wake;
};

struct CTimer
{
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    DWORD threadId = 0;
    uint64_t due = 0; // FILETIME count
};

// The modifier keys a queued key message carries.
enum EKeyModifier : BYTE
{
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
};

struct CWindowSystem
{
    std::mutex lock;
    std::unordered_map<HWND, std::shared_ptr<CWindow>> windows;
    std::vector<HWND> topLevel; // z-order, topmost first
    std::vector<std::shared_ptr<CWindowClass>> classes;
    std::map<DWORD, std::unique_ptr<CThreadQueue>> queues;
    std::vector<CTimer> timers;
    uintptr_t nextHandle = 0x10010;
    ATOM nextAtom = 0xC000;
    UINT_PTR nextTimerId = 0x7FF0;
    HWND foreground = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND mouseTracked = nullptr;
    POINT cursorPos{};
    HCURSOR cursor = nullptr;
    bool activationFails = false;
};

// The one tree; reset with the machine.
CWindowSystem& WindowSystem();

// The record of a live window (not yet gone); caller holds the lock.
std::shared_ptr<CWindow> FindWindowRecord(CWindowSystem& s, HWND window);
// The same, or null with ERROR_INVALID_WINDOW_HANDLE.
std::shared_ptr<CWindow> FindWindowOrFail(CWindowSystem& s, HWND window);
// The queue of a thread, made on first use; caller holds the lock.
CThreadQueue& QueueOf(CWindowSystem& s, DWORD threadId);
// The window's client area inside its window rectangle: the frame its styles give.
RECT FrameInsets(const CWindow& w, int dpi);
// The screen position of the window's client origin; caller holds the lock.
POINT ClientOrigin(CWindowSystem& s, const CWindow& w);
// A system metric at the given dots per inch.
int SystemMetric(int index, int dpi);
// The modifiers of the message last taken from this thread's queue.
BYTE& CurrentModifiers();
// The next window of the thread to get WM_PAINT, a parent before its children and children from
// the bottom of the z-order up; null for none. Caller holds the lock.
HWND NextToPaint(CWindowSystem& s, DWORD thread);
// A message box takes the focus while it is up (the window that had it, or null) and gives it
// back when it goes.
HWND BoxTakesFocus();
void BoxGivesFocusBack(HWND window);

} // namespace QvPlatform
