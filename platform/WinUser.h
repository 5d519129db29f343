// The window system without a screen: message boxes (MessageBoxW, SHMessageBoxCheckW), classes,
// windows and their procedures, messages and timers, focus and input, activation contexts and the
// system metrics. Boxes show nothing and never block: each takes the next scripted answer
// (platform/emu/EmuUser.h). Windows are records of one tree per machine that
// platform/emu/EmuWindows.h lists and drives as a user would.
#pragma once

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

// Buttons (low four bits of the style).
#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
// Icons.
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONINFORMATION 0x00000040u
#define MB_ICONWARNING MB_ICONEXCLAMATION
// Other flags.
#define MB_SETFOREGROUND 0x00010000u

// Button ids.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Where SHMessageBoxCheckW remembers a ticked check box: a REG_SZ named by the box's value name.
#define QVPF_DONT_SHOW_AGAIN_KEY                                                                   \
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\DontShowMeThisDialogAgain"

extern "C" {

// The id of the button chosen; 0 (ERROR_INVALID_PARAMETER) for an unknown button style.
int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);

// When HKCU\QVPF_DONT_SHOW_AGAIN_KEY holds the value pszRegVal, returns iDefault without showing
// anything. Otherwise shows the box with a check box; when the user ticks it and the button is
// not IDCANCEL, the value is written (REG_SZ "NO"). Returns the button id.
int WINAPI SHMessageBoxCheckW(HWND hwnd, LPCWSTR pszText, LPCWSTR pszTitle, UINT uType,
                              int iDefault, LPCWSTR pszRegVal);

// The window of this thread that is active; null without one (a headless process, unless
// platform/emu/EmuUser.h says otherwise).
HWND WINAPI GetActiveWindow();

// The screen: GetDC(null) gives a device context of the desktop for font enumeration and text
// metrics (it draws nothing); GetDC of a window one on the window's surface, its client area
// (see Painting below). Each GetDC wants its ReleaseDC.
HWND WINAPI GetDesktopWindow();
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

} // extern "C"

// ---- Windows --------------------------------------------------------------------------------
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HMENU__;
using HMENU = HMENU__*;

using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void(CALLBACK*)(HWND, UINT, UINT_PTR, DWORD);
using WNDENUMPROC = BOOL(CALLBACK*)(HWND, LPARAM);

#define ERROR_STACK_OVERFLOW 1001
#define ERROR_TLW_WITH_WSCHILD 1406
#define ERROR_CANNOT_FIND_WND_CLASS 1407
#define ERROR_WINDOW_OF_OTHER_THREAD 1408
#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_CLASS_HAS_WINDOWS 1412
#define ERROR_CONTROL_ID_NOT_FOUND 1421
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413
#endif
#define ERROR_TIMER_NOT_FOUND 1402
#ifndef ERROR_NOT_ENOUGH_QUOTA
#define ERROR_NOT_ENOUGH_QUOTA 1816
#endif
#define ERROR_SXS_CANT_GEN_ACTCTX 14001

// Class styles.
#define CS_VREDRAW 0x0001u
#define CS_HREDRAW 0x0002u
#define CS_DBLCLKS 0x0008u
#define CS_OWNDC 0x0020u
#define CS_PARENTDC 0x0080u
#define CS_NOCLOSE 0x0200u
#define CS_SAVEBITS 0x0800u
#define CS_GLOBALCLASS 0x4000u

// Window styles.
#define WS_OVERLAPPED 0x00000000u
#define WS_TABSTOP 0x00010000u
#define WS_MAXIMIZEBOX 0x00010000u
#define WS_GROUP 0x00020000u
#define WS_MINIMIZEBOX 0x00020000u
#define WS_THICKFRAME 0x00040000u
#define WS_SYSMENU 0x00080000u
#define WS_HSCROLL 0x00100000u
#define WS_VSCROLL 0x00200000u
#define WS_DLGFRAME 0x00400000u
#define WS_BORDER 0x00800000u
#define WS_CAPTION 0x00C00000u
#define WS_MAXIMIZE 0x01000000u
#define WS_CLIPCHILDREN 0x02000000u
#define WS_CLIPSIBLINGS 0x04000000u
#define WS_DISABLED 0x08000000u
#define WS_VISIBLE 0x10000000u
#define WS_MINIMIZE 0x20000000u
#define WS_CHILD 0x40000000u
#define WS_POPUP 0x80000000u
#define WS_OVERLAPPEDWINDOW                                                                        \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_EX_DLGMODALFRAME 0x00000001u
#define WS_EX_NOPARENTNOTIFY 0x00000004u
#define WS_EX_TOPMOST 0x00000008u
#define WS_EX_TRANSPARENT 0x00000020u
#define WS_EX_TOOLWINDOW 0x00000080u
#define WS_EX_WINDOWEDGE 0x00000100u
#define WS_EX_CLIENTEDGE 0x00000200u
#define WS_EX_CONTEXTHELP 0x00000400u
#define WS_EX_RTLREADING 0x00002000u
#define WS_EX_CONTROLPARENT 0x00010000u
#define WS_EX_STATICEDGE 0x00020000u

#define CW_USEDEFAULT (static_cast<int>(0x80000000u))

// Window longs. The nonnegative indexes are byte offsets into the window's extra bytes; a dialog
// keeps its result, procedure and user value in the first DLGWINDOWEXTRA of them.
#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
#define DLGWINDOWEXTRA 30
// Class longs.
#define GCLP_MENUNAME (-8)
#define GCLP_HBRBACKGROUND (-10)
#define GCLP_HCURSOR (-12)
#define GCLP_HICON (-14)
#define GCLP_HMODULE (-16)
#define GCL_CBWNDEXTRA (-18)
#define GCL_CBCLSEXTRA (-20)
#define GCLP_WNDPROC (-24)
#define GCL_STYLE (-26)
#define GCW_ATOM (-32)

// ShowWindow.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// SetWindowPos.
#define SWP_NOSIZE 0x0001u
#define SWP_NOMOVE 0x0002u
#define SWP_NOZORDER 0x0004u
#define SWP_NOREDRAW 0x0008u
#define SWP_NOACTIVATE 0x0010u
#define SWP_FRAMECHANGED 0x0020u
#define SWP_SHOWWINDOW 0x0040u
#define SWP_HIDEWINDOW 0x0080u
#define SWP_NOOWNERZORDER 0x0200u
#define SWP_NOSENDCHANGING 0x0400u
#define HWND_TOP (reinterpret_cast<HWND>(0))
#define HWND_BOTTOM (reinterpret_cast<HWND>(1))
#define HWND_TOPMOST (reinterpret_cast<HWND>(-1))
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(-2))
#define HWND_MESSAGE (reinterpret_cast<HWND>(-3))

// GetAncestor.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// GetWindow.
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
#define GW_ENABLEDPOPUP 6

// ChildWindowFromPointEx.
#define CWP_ALL 0x0000u
#define CWP_SKIPINVISIBLE 0x0001u
#define CWP_SKIPDISABLED 0x0002u
#define CWP_SKIPTRANSPARENT 0x0004u

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NOTIFY 0x004E
#define WM_HELP 0x0053
#define WM_CONTEXTMENU 0x007B
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_GETDLGCODE 0x0087
#define WM_KEYFIRST 0x0100
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYLAST 0x0109
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_MOUSELAST 0x020E
#define WM_PARENTNOTIFY 0x0210
#define WM_CAPTURECHANGED 0x0215
#define WM_MOUSELEAVE 0x02A3
#define WM_USER 0x0400
#define WM_APP 0x8000

// WM_SIZE.
#define SIZE_RESTORED 0
// WM_NCHITTEST and WM_SETCURSOR.
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1

// PeekMessageW.
#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// Timers (milliseconds).
#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// Virtual keys.
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_DELETE 0x2E
#define VK_ADD 0x6B
#define VK_SUBTRACT 0x6D
#define VK_APPS 0x5D
#define VK_F1 0x70
#define VK_F10 0x79

// WM_HELP.
#define HELPINFO_WINDOW 0x0001
#define HELPINFO_MENUITEM 0x0002

// _TrackMouseEvent.
#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_QUERY 0x40000000u
#define TME_CANCEL 0x80000000u

// System cursors for LoadCursorW(nullptr, ...).
#define IDC_ARROW MAKEINTRESOURCEW(32512)
#define IDC_IBEAM MAKEINTRESOURCEW(32513)
#define IDC_WAIT MAKEINTRESOURCEW(32514)
#define IDC_CROSS MAKEINTRESOURCEW(32515)
#define IDC_SIZEALL MAKEINTRESOURCEW(32646)
#define IDC_NO MAKEINTRESOURCEW(32648)
#define IDC_HAND MAKEINTRESOURCEW(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEW(32650)
#define IDC_HELP MAKEINTRESOURCEW(32651)

// Signed screen coordinates of a mouse message or WM_CONTEXTMENU; -1/-1 from the keyboard.
constexpr int GET_X_LPARAM(LPARAM l)
{
    return static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(l)));
}
constexpr int GET_Y_LPARAM(LPARAM l)
{
    return static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(l)));
}
constexpr LPARAM MAKELPARAM(int lo, int hi)
{
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}
constexpr WPARAM MAKEWPARAM(int lo, int hi)
{
    return static_cast<WPARAM>(MAKELONG(static_cast<WORD>(lo), static_cast<WORD>(hi)));
}

struct WNDCLASSEXW
{
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCWSTR lpszMenuName;
    LPCWSTR lpszClassName;
    HICON hIconSm;
};
static_assert(sizeof(WNDCLASSEXW) == 80);
static_assert(offsetof(WNDCLASSEXW, lpszClassName) == 64);

struct CREATESTRUCTW
{
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCWSTR lpszName;
    LPCWSTR lpszClass;
    DWORD dwExStyle;
};
static_assert(sizeof(CREATESTRUCTW) == 80);
static_assert(offsetof(CREATESTRUCTW, lpszName) == 56);

struct WINDOWPOS
{
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
};
static_assert(sizeof(WINDOWPOS) == 40);

struct NCCALCSIZE_PARAMS
{
    RECT rgrc[3];
    WINDOWPOS* lppos;
};

struct STYLESTRUCT
{
    DWORD styleOld;
    DWORD styleNew;
};

struct MSG
{
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
    DWORD lPrivate;
};
static_assert(sizeof(MSG) == 48);
using LPMSG = MSG*;

struct HELPINFO
{
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
};
static_assert(sizeof(HELPINFO) == 40);
using LPHELPINFO = HELPINFO*;

struct TRACKMOUSEEVENT
{
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
static_assert(sizeof(TRACKMOUSEEVENT) == 24);

extern "C" {

// Classes. A class is the instance's own unless CS_GLOBALCLASS; names compare without regard to
// case. Extra bytes are at most 4096 each.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* wc);
BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance);
BOOL WINAPI GetClassInfoExW(HINSTANCE hInstance, LPCWSTR lpszClass, WNDCLASSEXW* lpwcx);
ULONG_PTR WINAPI GetClassLongPtrW(HWND hWnd, int nIndex);
// GCL_STYLE, GCLP_HCURSOR, GCLP_HBRBACKGROUND, GCLP_HICON, GCLP_WNDPROC and the class's extra
// bytes; the old value.
ULONG_PTR WINAPI SetClassLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
int WINAPI GetClassNameW(HWND hWnd, LPWSTR lpClassName, int nMaxCount);

// Windows, with Windows' message order: WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE,
// WM_PARENTNOTIFY to the parent, then the showing of a WS_VISIBLE one. A child without WS_CHILD's
// parent is owned instead (GetParent answers its owner). Children go below their siblings, so
// the first made is the first child. Rectangles are in pixels; a window with WS_CAPTION,
// WS_THICKFRAME, WS_BORDER or WS_EX_CLIENTEDGE has a frame of the system metrics around its
// client area.
HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName,
                            DWORD dwStyle, int X, int Y, int nWidth, int nHeight, HWND hWndParent,
                            HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
// Owned windows go first. Then the window is hidden, its parent told (WM_PARENTNOTIFY), and
// WM_DESTROY goes to it and then to its children; WM_NCDESTROY to the children first and then
// to it. Its procedure gets nothing afterwards. Only the window's own thread may destroy it.
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd);
// The parent of a child window, the owner of an owned one; null for a top-level one (the last
// error unchanged).
HWND WINAPI GetParent(HWND hWnd);
// GA_PARENT the parent (never the owner); GA_ROOT the top-level window of its chain;
// GA_ROOTOWNER that window's last owner.
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
// Siblings in z-order (GW_HWNDFIRST .. GW_HWNDPREV), GW_OWNER, GW_CHILD (the topmost child).
HWND WINAPI GetWindow(HWND hWnd, UINT uCmd);
// Sends WM_GETTEXT to a window of this process (reads the text of another's): at most
// nMaxCount - 1 characters and a NUL; the number copied. 0 for no text or no window.
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int WINAPI GetWindowTextLengthW(HWND hWnd);
// Sends WM_SETTEXT; DefWindowProcW keeps the text.
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// The longs above; the extra bytes at a nonnegative index. Unknown indexes, and extra bytes past
// the class's cbWndExtra, give 0 with ERROR_INVALID_INDEX. Setting GWL_STYLE or GWL_EXSTYLE sends
// WM_STYLECHANGING and WM_STYLECHANGED; the set functions answer the old value.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
LONG_PTR WINAPI SetWindowLongPtrW(HWND hWnd, int nIndex, LONG_PTR dwNewLong);
LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex);
LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong);
// The thread that made the window; *processId (when not null) its process. 0 for no window.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// The file of the module that made the window (the instance's file, or the emulation row's), as
// GetModuleFileNameW.
UINT WINAPI GetWindowModuleFileNameW(HWND hwnd, LPWSTR pszFileName, UINT cchFileNameMax);
// The user's foreground window (QvEmu::SetForegroundWindow); null by default.
HWND WINAPI GetForegroundWindow();
// The first child of parent (null: the top-level windows) after childAfter (null: from the
// first), in z-order, whose class (without regard to case) and text (exactly) match; a null
// class or text matches any. Null with ERROR_FILE_NOT_FOUND when none does.
HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass,
                          LPCWSTR lpszWindow);
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
// Every descendant, each child followed by its own, in z-order, until the procedure answers
// FALSE. The windows are those present when the call starts that are still windows.
BOOL WINAPI EnumChildWindows(HWND hWndParent, WNDENUMPROC lpEnumFunc, LPARAM lParam);

// Showing, enabling and placing. ShowWindow answers whether the window was visible; it sends
// WM_SHOWWINDOW, then WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED. EnableWindow answers whether
// it was disabled and sends WM_ENABLE on a change; disabling the focus window (or a parent of it)
// takes the focus away. SetWindowPos sends WM_WINDOWPOSCHANGING (which may change the WINDOWPOS),
// WM_NCCALCSIZE for a new size or SWP_FRAMECHANGED, then WM_WINDOWPOSCHANGED, after which
// DefWindowProcW sends WM_SIZE and WM_MOVE.
BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy,
                         UINT uFlags);
// Screen coordinates; the client rectangle from 0, 0.
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect);
BOOL WINAPI ClientToScreen(HWND hWnd, POINT* lpPoint);
BOOL WINAPI ScreenToClient(HWND hWnd, POINT* lpPoint);
// From one window's client coordinates to another's (null: the screen). The low word of the
// answer is the horizontal shift, the high word the vertical one; 0 with the last error set for
// a bad window.
int WINAPI MapWindowPoints(HWND hWndFrom, HWND hWndTo, POINT* lpPoints, UINT cPoints);
// The topmost child holding the point (in the parent's client coordinates), skipping those the
// flags name; the parent itself when no child does and the point is in its client area; null
// outside.
HWND WINAPI ChildWindowFromPointEx(HWND hwnd, POINT pt, UINT flags);
HWND WINAPI ChildWindowFromPoint(HWND hWndParent, POINT Point);
// The deepest visible window at a screen point; null where there is none.
HWND WINAPI WindowFromPoint(POINT Point);

// Properties: a name or an atom (MAKEINTATOM) to one handle. SetPropW replaces.
BOOL WINAPI SetPropW(HWND hWnd, LPCWSTR lpString, HANDLE hData);
HANDLE WINAPI GetPropW(HWND hWnd, LPCWSTR lpString);
HANDLE WINAPI RemovePropW(HWND hWnd, LPCWSTR lpString);

// Procedures. DefWindowProcW keeps the text (WM_NCCREATE, WM_SETTEXT, WM_GETTEXT*), closes on
// WM_CLOSE, keeps the font of WM_SETFONT for WM_GETFONT, validates on WM_PAINT, passes
// WM_CONTEXTMENU, WM_HELP and WM_SETCURSOR up to the parent of a child (WM_SETCURSOR then sets
// the class cursor over the client area), turns F1 into WM_HELP, Shift+F10, the menu key and a
// right button released into WM_CONTEXTMENU, and sends WM_SIZE and WM_MOVE on
// WM_WINDOWPOSCHANGED.
LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam,
                               LPARAM lParam);

// Messages. SendMessageW calls the procedure on the caller's thread, re-entrantly; past 200
// sends inside one another it answers 0 with ERROR_STACK_OVERFLOW instead of calling. A window
// that is gone answers 0 with ERROR_INVALID_WINDOW_HANDLE. PostMessageW queues on the thread of
// the window (null: the caller's thread) in order, at most 10,000 waiting (then it fails with
// ERROR_NOT_ENOUGH_QUOTA); a message for a window destroyed before it is taken is dropped. The
// queue gives posted messages first, then WM_QUIT, then WM_PAINT for a window needing paint, then
// WM_TIMER for a timer due on the machine's clock (QvEmu::SetClock). GetMessageW waits for one; it
// answers 0 for WM_QUIT.
LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostThreadMessageW(DWORD idThread, UINT Msg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
// A window filter of null takes any; (HWND)-1 only the thread's own messages; another the
// window's and its children's. A range of 0, 0 takes any message.
BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax);
BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg);
// Posts WM_CHAR (WM_SYSCHAR with Alt) ahead of the queue for a key that makes a character.
BOOL WINAPI TranslateMessage(const MSG* lpMsg);
// To the window's procedure; a WM_TIMER with a timer procedure to that procedure.
LRESULT WINAPI DispatchMessageW(const MSG* lpMsg);
DWORD WINAPI GetMessageTime();
BOOL WINAPI InSendMessage();

// Painting (below): an invalid window gets WM_PAINT once its queue is empty.

// Timers on the machine's clock. With a window, the id given (a second SetTimer of one id resets
// it); without one, a new id. The elapse is clamped to USER_TIMER_MINIMUM .. USER_TIMER_MAXIMUM.
UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Focus and input. SetFocus sends WM_KILLFOCUS to the old window before WM_SETFOCUS to the new
// and answers the old; null takes the focus away.
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetFocus();
// SetCapture answers the old capture window; WM_CAPTURECHANGED goes to the window that loses it.
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();
BOOL WINAPI GetCursorPos(POINT* lpPoint);
BOOL WINAPI SetCursorPos(int X, int Y);
// System cursors (module null) and a module's RT_GROUP_CURSOR resources; the same cursor gives
// the same handle. Null with ERROR_RESOURCE_NAME_NOT_FOUND for an unknown one.
HCURSOR WINAPI LoadCursorW(HINSTANCE hInstance, LPCWSTR lpCursorName);
// Answers the cursor before.
HCURSOR WINAPI SetCursor(HCURSOR hCursor);
HCURSOR WINAPI GetCursor();
// TME_LEAVE: WM_MOUSELEAVE once the cursor leaves the window (at once when it is not over it).
BOOL WINAPI _TrackMouseEvent(TRACKMOUSEEVENT* lpEventTrack);
// The state of a key as of the message last taken from the queue: the high bit when down.
SHORT WINAPI GetKeyState(int nVirtKey);
SHORT WINAPI GetAsyncKeyState(int vKey);

// The screen: 1920 by 1080 pixels at 96 dots per inch unless QvEmu::SetScreenDpi sets 120 or
// 144, which scale every size but the screen's and the one-pixel borders. Unknown indexes give 0.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CMOUSEBUTTONS 43
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CXFOCUSBORDER 83
#define SM_CYFOCUSBORDER 84
#define SM_CXPADDEDBORDER 92
int WINAPI GetSystemMetrics(int nIndex);

#define SPI_GETNONCLIENTMETRICS 0x0029u
struct NONCLIENTMETRICSW
{
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    LOGFONTW lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    LOGFONTW lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    LOGFONTW lfMenuFont;
    LOGFONTW lfStatusFont;
    LOGFONTW lfMessageFont;
    int iPaddedBorderWidth;
};
static_assert(sizeof(NONCLIENTMETRICSW) == 504);
static_assert(offsetof(NONCLIENTMETRICSW, lfMessageFont) == 408);
// SPI_GETNONCLIENTMETRICS: uiParam and cbSize are the structure's size (504, or 500 without
// iPaddedBorderWidth); the fonts are "Segoe UI" at 9 points. Other actions give FALSE with
// ERROR_INVALID_PARAMETER.
BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni);

} // extern "C"

// ---- Activation contexts ----------------------------------------------------------------------
#define ACTCTX_FLAG_RESOURCE_NAME_VALID 0x00000008u
#define ACTCTX_FLAG_SET_PROCESS_DEFAULT 0x00000010u
#define ACTCTX_FLAG_APPLICATION_NAME_VALID 0x00000020u
#define ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID 0x00000004u
#define ACTCTX_FLAG_HMODULE_VALID 0x00000080u
#define QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX 0x00000004u
#define QUERY_ACTCTX_FLAG_NO_ADDREF 0x80000000u
#define ActivationContextBasicInformation 1

struct ACTCTXW
{
    ULONG cbSize;
    DWORD dwFlags;
    LPCWSTR lpSource;
    USHORT wProcessorArchitecture;
    LANGID wLangId;
    LPCWSTR lpAssemblyDirectory;
    LPCWSTR lpResourceName;
    LPCWSTR lpApplicationName;
    HMODULE hModule;
};
static_assert(sizeof(ACTCTXW) == 56);
using PCACTCTXW = const ACTCTXW*;

struct ACTIVATION_CONTEXT_BASIC_INFORMATION
{
    HANDLE hActCtx;
    DWORD dwFlags;
};
static_assert(sizeof(ACTIVATION_CONTEXT_BASIC_INFORMATION) == 16);

extern "C" {

// Contexts are made from any well-formed ACTCTXW (there is no side-by-side store to consult);
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for a bad size. Activation nests: each
// cookie deactivates the innermost activation only. QvEmu::SetActivationFails makes activation
// fail with ERROR_SXS_CANT_GEN_ACTCTX.
HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx);
void WINAPI ReleaseActCtx(HANDLE hActCtx);
BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie);
BOOL WINAPI DeactivateActCtx(DWORD dwFlags, ULONG_PTR ulCookie);
// The active context (GetCurrentActCtx); null when none is.
BOOL WINAPI GetCurrentActCtx(HANDLE* lphActCtx);
// ActivationContextBasicInformation only; ERROR_INSUFFICIENT_BUFFER with *written set for a
// short buffer.
BOOL WINAPI QueryActCtxW(DWORD dwFlags, HANDLE hActCtx, PVOID pvSubInstance, ULONG ulInfoClass,
                         PVOID pvBuffer, SIZE_T cbBuffer, SIZE_T* pcbWrittenOrRequired);

} // extern "C"

// ---- Dialogs ----------------------------------------------------------------------------------
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// Dialog styles.
#define DS_ABSALIGN 0x0001u
#define DS_SYSMODAL 0x0002u
#define DS_3DLOOK 0x0004u
#define DS_FIXEDSYS 0x0008u
#define DS_NOFAILCREATE 0x0010u
#define DS_LOCALEDIT 0x0020u
#define DS_SETFONT 0x0040u
#define DS_MODALFRAME 0x0080u
#define DS_NOIDLEMSG 0x0100u
#define DS_SETFOREGROUND 0x0200u
#define DS_CONTROL 0x0400u
#define DS_CENTER 0x0800u
#define DS_CENTERMOUSE 0x1000u
#define DS_CONTEXTHELP 0x2000u
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// Dialog messages and their answers.
#define WM_NEXTDLGCTL 0x0028
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// Buttons as the dialog manager drives them.
#define BS_PUSHBUTTON 0x00000000u
#define BS_DEFPUSHBUTTON 0x00000001u
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

// The most modal dialogs running inside one another on one thread.
#define QVPF_MAX_MODAL_DEPTH 16

extern "C" {

// Dialogs from a DLGTEMPLATE or DLGTEMPLATEEX: the named RT_DIALOG resource of the module, or one
// in memory. A template is read only within its resource (or the memory block of GlobalAlloc or
// LocalAlloc holding it; other memory is the caller's own and trusted, as Windows does); a bad
// one fails with ERROR_INVALID_DATA, a missing one with FindResourceW's error. The window is of
// the template's class ("#32770" without one) with the template's font (its face mapped to the
// installed DejaVu faces, DejaVu Sans by default), each item a child of its class (system atoms
// by their names) sized in dialog units; a control that cannot be made fails the dialog unless
// DS_NOFAILCREATE. The procedure then gets WM_SETFONT and WM_INITDIALOG (wParam the first tab
// stop, which takes the focus when it answers TRUE). Menus of templates are read, not made.
HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCVOID lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam);
// A modal dialog: its owner (the top-level window of hWndParent) is disabled while it runs, and
// its loop takes this thread's messages through IsDialogMessageW, running the modal-loop hook
// (platform/emu/EmuWindows.h) each turn, until EndDialog. Then the owner is enabled, the dialog
// destroyed (WM_DESTROY after the loop) and EndDialog's result returned. -1 with the last error
// when the template or module is missing or bad, or past QVPF_MAX_MODAL_DEPTH dialogs inside one
// another (ERROR_STACK_OVERFLOW). A WM_QUIT ends the loop with 0 and is posted again.
INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam);
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCVOID hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam);
// Only marks the dialog: its modal loop ends at its next turn with the result.
BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult);

// The dialog class's procedure: the dialog procedure first; its TRUE answer is DWLP_MSGRESULT,
// except for WM_INITDIALOG, WM_CTLCOLOR*, WM_COMPAREITEM, WM_VKEYTOITEM, WM_CHARTOITEM and
// WM_QUERYDRAGICON, whose answer is the procedure's own. Otherwise: WM_NEXTDLGCTL, DM_GETDEFID and
// DM_SETDEFID, WM_CLOSE as IDCANCEL, WM_SETFOCUS back to the control that had it.
LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam);

// The dialog manager for a message of the dialog or its controls: Tab and Shift+Tab to the next
// and previous tab stop that is visible and enabled, the arrows within a group, Enter as
// WM_COMMAND of the focused push button or the default one (DM_GETDEFID, else IDOK), Esc as
// IDCANCEL, Alt+mnemonic (the letter after '&') to the control it names; a control that asks
// for the key through WM_GETDLGCODE gets it. Other messages are translated and dispatched.
// FALSE for a message of another window.
BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg);
HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hDlg, HWND hCtl, BOOL bPrevious);

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem);
int WINAPI GetDlgCtrlID(HWND hWnd);
BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString);
UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax);
// Decimal text with blanks before it and a '-' when signed; *lpTranslated FALSE (and 0) for
// text that is no number or one out of range.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned);
BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned);
LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam);
BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton);
BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton);

// Dialog units to pixels by the dialog's base units (x * cx / 4, y * cy / 8): the mean width of
// the letters A-Z and a-z and the height of the dialog's font at the screen's dots per inch.
BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect);
// The base units of a dialog without a font of its own ("MS Shell Dlg" at 8 points): the
// horizontal one in the low word.
LONG WINAPI GetDialogBaseUnits();

} // extern "C"

// ---- Painting ---------------------------------------------------------------------------------
// Each top-level window owns a 32-bit surface the size of its window rectangle (at most
// QVPF_MAX_SURFACE_SIDE pixels a side; a larger window gets no DC, ERROR_NOT_ENOUGH_MEMORY); its
// children draw into it at their place, clipped to themselves and their parents (and to their
// children and the siblings above them with WS_CLIPCHILDREN and WS_CLIPSIBLINGS). Nothing is
// shown: platform/emu/EmuWindows.h takes pictures of it. A parent paints before its children,
// children from the bottom of the z-order up.
#define QVPF_MAX_SURFACE_SIDE 16384

#define WM_DRAWITEM 0x002B
#define WM_NCPAINT 0x0085

struct PAINTSTRUCT
{
    HDC hdc;
    BOOL fErase; // the background still wants erasing (WM_ERASEBKGND answered 0)
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
static_assert(sizeof(PAINTSTRUCT) == 72);
using LPPAINTSTRUCT = PAINTSTRUCT*;

#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u
#define RDW_FRAME 0x0400u
#define RDW_NOFRAME 0x0800u

extern "C" {

// Adds to the update region (client coordinates; null: the whole client area) of a visible window,
// and of its children unless it has WS_CLIPCHILDREN; bErase asks WM_ERASEBKGND at BeginPaint.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL WINAPI InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
// Removes from the update region (null: all of it, and an internal paint).
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect);
// The update region's bounds in client coordinates; FALSE when it is empty. bErase sends
// WM_ERASEBKGND now when the region wants it.
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);
// Invalidates or validates (RDW_INVALIDATE, RDW_VALIDATE, RDW_ERASE, RDW_FRAME, RDW_INTERNALPAINT,
// with RDW_ALLCHILDREN or RDW_NOCHILDREN), then with RDW_UPDATENOW paints at once: WM_NCPAINT,
// WM_ERASEBKGND and WM_PAINT to the window and then to its children.
BOOL WINAPI RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);
// Sends WM_PAINT now when the window (not its children) has something to paint.
BOOL WINAPI UpdateWindow(HWND hWnd);
// Validates the update region (even when nothing is drawn: another WM_PAINT needs a new
// invalidation), sends WM_ERASEBKGND when it was asked, and gives a DC clipped to the region.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// The whole window from its top left corner, frame included.
HDC WINAPI GetWindowDC(HWND hWnd);

} // extern "C"

// ---- The theme ---------------------------------------------------------------------------------
// A plain classic theme: fixed system colours, edges and frame controls drawn with GDI.
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_MAX_INDEX 30

// DrawEdge.
#define BDR_RAISEDOUTER 0x0001u
#define BDR_SUNKENOUTER 0x0002u
#define BDR_RAISEDINNER 0x0004u
#define BDR_SUNKENINNER 0x0008u
#define EDGE_RAISED (BDR_RAISEDOUTER | BDR_RAISEDINNER)
#define EDGE_SUNKEN (BDR_SUNKENOUTER | BDR_SUNKENINNER)
#define EDGE_ETCHED (BDR_SUNKENOUTER | BDR_RAISEDINNER)
#define EDGE_BUMP (BDR_RAISEDOUTER | BDR_SUNKENINNER)
#define BF_LEFT 0x0001u
#define BF_TOP 0x0002u
#define BF_RIGHT 0x0004u
#define BF_BOTTOM 0x0008u
#define BF_RECT (BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM)
#define BF_MIDDLE 0x0800u
#define BF_SOFT 0x1000u
#define BF_ADJUST 0x2000u
#define BF_FLAT 0x4000u
#define BF_MONO 0x8000u

// DrawFrameControl.
#define DFC_CAPTION 1
#define DFC_MENU 2
#define DFC_SCROLL 3
#define DFC_BUTTON 4
#define DFCS_CAPTIONCLOSE 0x0000u
#define DFCS_BUTTONCHECK 0x0000u
#define DFCS_BUTTONRADIO 0x0004u
#define DFCS_BUTTON3STATE 0x0008u
#define DFCS_BUTTONPUSH 0x0010u
#define DFCS_INACTIVE 0x0100u
#define DFCS_PUSHED 0x0200u
#define DFCS_CHECKED 0x0400u
#define DFCS_FLAT 0x4000u
#define DFCS_MONO 0x8000u

extern "C" {

// The classic scheme's colours; 0 for an index past COLOR_MAX_INDEX or unused.
DWORD WINAPI GetSysColor(int nIndex);
// A stock brush of that colour (DeleteObject leaves it alone); null for an unknown index.
HBRUSH WINAPI GetSysColorBrush(int nIndex);
// BF_ADJUST shrinks *qrc by what was drawn; BF_MIDDLE fills the inside with COLOR_3DFACE.
BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags);
// Buttons (push, check, radio) and the caption's close box.
BOOL WINAPI DrawFrameControl(HDC hdc, LPRECT lprc, UINT uType, UINT uState);
// A dotted rectangle drawn by inverting, so a second call takes it away.
BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc);
// A one-pixel frame of the brush.
int WINAPI FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr);

} // extern "C"

// ---- Formatted text ------------------------------------------------------------------------------
#define DT_TOP 0x00000000u
#define DT_LEFT 0x00000000u
#define DT_CENTER 0x00000001u
#define DT_RIGHT 0x00000002u
#define DT_VCENTER 0x00000004u
#define DT_BOTTOM 0x00000008u
#define DT_WORDBREAK 0x00000010u
#define DT_SINGLELINE 0x00000020u
#define DT_EXPANDTABS 0x00000040u
#define DT_TABSTOP 0x00000080u
#define DT_NOCLIP 0x00000100u
#define DT_EXTERNALLEADING 0x00000200u
#define DT_CALCRECT 0x00000400u
#define DT_NOPREFIX 0x00000800u
#define DT_INTERNAL 0x00001000u
#define DT_EDITCONTROL 0x00002000u
#define DT_PATH_ELLIPSIS 0x00004000u
#define DT_END_ELLIPSIS 0x00008000u
#define DT_MODIFYSTRING 0x00010000u
#define DT_RTLREADING 0x00020000u
#define DT_WORD_ELLIPSIS 0x00040000u
#define DT_HIDEPREFIX 0x00100000u
#define DT_PREFIXONLY 0x00200000u

struct DRAWTEXTPARAMS
{
    UINT cbSize;
    int iTabLength; // in average character widths
    int iLeftMargin;
    int iRightMargin;
    UINT uiLengthDrawn;
};
static_assert(sizeof(DRAWTEXTPARAMS) == 20);
using LPDRAWTEXTPARAMS = DRAWTEXTPARAMS*;

extern "C" {

// Text in a rectangle with the DC's font, colours and background mode, measured as
// GetTextExtentPoint32W measures: lines at CR, LF or CR LF (not with DT_SINGLELINE), broken between
// words with DT_WORDBREAK (inside a word too long for a line only with DT_EDITCONTROL, which also
// leaves out a last line partly outside), "&" marking the next character's underline unless
// DT_NOPREFIX ("&&" is one "&"), tabs every 8 average character widths with DT_EXPANDTABS (the
// high byte of the format with DT_TABSTOP), "..." closing a line too long with DT_END_ELLIPSIS or
// DT_WORD_ELLIPSIS (at a word's end). DT_VCENTER and DT_BOTTOM work only with DT_SINGLELINE. The
// text is clipped to the rectangle unless DT_NOCLIP. DT_CALCRECT draws nothing: the rectangle's
// right and bottom are set to what the text needs. Answers the text's height (with DT_VCENTER or
// DT_BOTTOM, from the rectangle's top to the text's bottom); 0 on failure. A count of -1: up to the
// NUL.
int WINAPI DrawTextW(HDC hdc, LPCWSTR lpchText, int cchText, LPRECT lprc, UINT format);
// The same with margins, a tab length and the count of characters taken in uiLengthDrawn.
int WINAPI DrawTextExW(HDC hdc, LPWSTR lpchText, int cchText, LPRECT lprc, UINT format,
                       LPDRAWTEXTPARAMS lpdtp);

} // extern "C"

// ---- The Static and Button controls the theme draws ---------------------------------------------
#define BS_CHECKBOX 0x00000002u
#define BS_AUTOCHECKBOX 0x00000003u
#define BS_RADIOBUTTON 0x00000004u
#define BS_3STATE 0x00000005u
#define BS_AUTO3STATE 0x00000006u
#define BS_GROUPBOX 0x00000007u
#define BS_AUTORADIOBUTTON 0x00000009u
#define BS_PUSHBOX 0x0000000Au
#define BS_OWNERDRAW 0x0000000Bu
#define BS_TYPEMASK 0x0000000Fu
#define BS_LEFTTEXT 0x00000020u
#define BS_RIGHTBUTTON BS_LEFTTEXT
#define BS_ICON 0x00000040u
#define BS_BITMAP 0x00000080u
#define BS_MULTILINE 0x00002000u
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008

#define SS_LEFT 0x00000000u
#define SS_CENTER 0x00000001u
#define SS_RIGHT 0x00000002u
#define SS_ICON 0x00000003u
#define SS_BLACKRECT 0x00000004u
#define SS_GRAYRECT 0x00000005u
#define SS_WHITERECT 0x00000006u
#define SS_BLACKFRAME 0x00000007u
#define SS_GRAYFRAME 0x00000008u
#define SS_WHITEFRAME 0x00000009u
#define SS_SIMPLE 0x0000000Bu
#define SS_LEFTNOWORDWRAP 0x0000000Cu
#define SS_OWNERDRAW 0x0000000Du
#define SS_BITMAP 0x0000000Eu
#define SS_ETCHEDHORZ 0x00000010u
#define SS_ETCHEDVERT 0x00000011u
#define SS_ETCHEDFRAME 0x00000012u
#define SS_TYPEMASK 0x0000001Fu
#define SS_NOPREFIX 0x00000080u
#define SS_NOTIFY 0x00000100u
#define SS_CENTERIMAGE 0x00000200u
#define SS_SUNKEN 0x00001000u
#define SS_ENDELLIPSIS 0x00004000u
#define SS_WORDELLIPSIS 0x0000C000u
#define SS_ELLIPSISMASK 0x0000C000u
#define STM_SETICON 0x0170
#define STM_GETICON 0x0171
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173

#define ES_PASSWORD 0x00000020u
#define ES_READONLY 0x00000800u

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2

// WM_DRAWITEM of owner-drawn buttons and statics.
#define ODT_BUTTON 4
#define ODT_STATIC 5
#define ODA_DRAWENTIRE 0x0001u
#define ODA_SELECT 0x0002u
#define ODA_FOCUS 0x0004u
#define ODS_SELECTED 0x0001u
#define ODS_GRAYED 0x0002u
#define ODS_DISABLED 0x0004u
#define ODS_CHECKED 0x0008u
#define ODS_FOCUS 0x0010u
#define ODS_DEFAULT 0x0020u
struct DRAWITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
};
static_assert(sizeof(DRAWITEMSTRUCT) == 64);
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ---- Icons and pictures -------------------------------------------------------------------------
struct ICONINFO
{
    BOOL fIcon; // FALSE: a cursor, with its hot spot
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;  // 1 bit: AND mask (twice the height when there is no colour bitmap)
    HBITMAP hbmColor; // null for a monochrome icon
};
static_assert(sizeof(ICONINFO) == 32);
using PICONINFO = ICONINFO*;

#define ERROR_INVALID_ICON_HANDLE 1414
#define DI_MASK 0x0001u
#define DI_IMAGE 0x0002u
#define DI_NORMAL 0x0003u
#define DI_COMPAT 0x0004u
#define DI_DEFAULTSIZE 0x0008u

extern "C" {

// An icon from copies of the bitmaps (the caller keeps its own); null with ERROR_INVALID_PARAMETER
// without a mask.
HICON WINAPI CreateIconIndirect(PICONINFO piconinfo);
// New copies of the icon's bitmaps, which the caller deletes.
BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo);
// The icon at x, y: width and height 0 draw its own size (DI_DEFAULTSIZE: the system icon size);
// DI_MASK ANDs the mask, DI_IMAGE puts the colours (blended by their alpha when they have one,
// else inverted over the mask, as a masked icon is drawn).
BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                       UINT istepIfAniCur, HBRUSH hbrFlickerFreeDraw, UINT diFlags);
// At the system icon size (SM_CXICON), whatever the icon's own.
BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
// Frees the icon; a shared one (LR_SHARED, the stock pictures) stays and the call answers TRUE.
BOOL WINAPI DestroyIcon(HICON hIcon);

} // extern "C"

// LoadImageW and CopyImage.
#define LR_DEFAULTCOLOR 0x00000000u
#define LR_MONOCHROME 0x00000001u
#define LR_COPYRETURNORG 0x00000004u
#define LR_COPYDELETEORG 0x00000008u
#define LR_LOADFROMFILE 0x00000010u
#define LR_LOADTRANSPARENT 0x00000020u
#define LR_DEFAULTSIZE 0x00000040u
#define LR_CREATEDIBSECTION 0x00002000u
#define LR_SHARED 0x00008000u

// The stock icons of LoadIconW(nullptr, ...), drawn by the theme at the size asked.
#define IDI_APPLICATION MAKEINTRESOURCEW(32512)
#define IDI_HAND MAKEINTRESOURCEW(32513)
#define IDI_ERROR IDI_HAND
#define IDI_QUESTION MAKEINTRESOURCEW(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEW(32515)
#define IDI_WARNING IDI_EXCLAMATION
#define IDI_ASTERISK MAKEINTRESOURCEW(32516)
#define IDI_INFORMATION IDI_ASTERISK
#define IDI_WINLOGO MAKEINTRESOURCEW(32517)
#define IDI_SHIELD MAKEINTRESOURCEW(32518)

extern "C" {

// A bitmap (RT_BITMAP, or a BMP file of 1 to 32 bits with LR_LOADFROMFILE) or an icon (the best
// size of an RT_GROUP_ICON's RT_ICON items, or of an ICO file's images; stock icons with a null
// module), scaled to cx by cy when they are given (0: the picture's own size, or with
// LR_DEFAULTSIZE the system icon size). Pictures are kept at their 96 dots per inch: callers scale
// them. LR_SHARED gives the same handle for the same picture, which DestroyIcon leaves alone.
// IMAGE_CURSOR is LoadCursorW's. Null with ERROR_INVALID_DATA for a picture whose sizes, offsets,
// palette or rows do not fit its bytes (or a PNG-compressed icon image, which is not read), and
// with FindResourceW's or CreateFileW's error for a missing one.
HANDLE WINAPI LoadImageW(HINSTANCE hInst, LPCWSTR name, UINT type, int cx, int cy, UINT fuLoad);
// LoadImageW(..., IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED).
HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName);
HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName);
// A new icon or bitmap of the size (0: the same), the original deleted with LR_COPYDELETEORG.
HANDLE WINAPI CopyImage(HANDLE h, UINT type, int cx, int cy, UINT flags);

} // extern "C"

// ---- Edit, list box, combo box and scroll bar controls ------------------------------------------
#define WM_MEASUREITEM 0x002C
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_LBUTTONDBLCLK 0x0203
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
#define WM_UNDO 0x0304
#define VK_INSERT 0x2D
#define VK_F4 0x73

// "Edit": single-line unless ES_MULTILINE; at most 30,000 characters until EM_LIMITTEXT (0: the
// most, 0x7FFFFFFE). Typing, Backspace, Delete, Ctrl+X, Ctrl+C, Ctrl+V and Ctrl+Z act as a user
// expects; each change tells the parent EN_UPDATE then EN_CHANGE, text refused for the limit
// EN_MAXTEXT. EM_UNDO swaps the text with the one before the last edit (a run of typing is one
// edit), so a second undo restores it; WM_SETTEXT and EM_EMPTYUNDOBUFFER empty the buffer. A
// password edit draws its mask character but answers WM_GETTEXT with its text, and gives nothing
// to copy or cut. The caret is kept, not drawn.
#define ES_CENTER 0x00000001u
#define ES_RIGHT 0x00000002u
#define ES_MULTILINE 0x00000004u
#define ES_UPPERCASE 0x00000008u
#define ES_LOWERCASE 0x00000010u
#define ES_AUTOVSCROLL 0x00000040u
#define ES_AUTOHSCROLL 0x00000080u
#define ES_NOHIDESEL 0x00000100u
#define ES_WANTRETURN 0x00001000u
#define ES_NUMBER 0x00002000u
#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_GETRECT 0x00B2
#define EM_SETRECT 0x00B3
#define EM_SETRECTNP 0x00B4
#define EM_GETMODIFY 0x00B8
#define EM_SETMODIFY 0x00B9
#define EM_GETLINECOUNT 0x00BA
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_CANUNDO 0x00C6
#define EM_UNDO 0x00C7
#define EM_SETPASSWORDCHAR 0x00CC
#define EM_EMPTYUNDOBUFFER 0x00CD
#define EM_SETREADONLY 0x00CF
#define EM_GETPASSWORDCHAR 0x00D2
#define EM_GETLIMITTEXT 0x00D5
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// "ListBox" and "ComboBox" items: at most QVPF_MAX_LIST_ITEMS, each at most
// QVPF_MAX_ITEM_TEXT characters (more fails with LB_ERRSPACE / CB_ERRSPACE). An index out of
// range fails with LB_ERR / CB_ERR and touches nothing. CB_SETCURSEL and LB_SETCURSEL tell nobody;
// only a user's choice notifies. CB_GETLBTEXT and LB_GETTEXT write the item and its NUL: the
// caller's buffer must hold the length LB_GETTEXTLEN / CB_GETLBTEXTLEN answers, plus one.
#define QVPF_MAX_LIST_ITEMS 100000
#define QVPF_MAX_ITEM_TEXT 32767
#define LBS_NOTIFY 0x00000001u
#define LBS_SORT 0x00000002u
#define LBS_OWNERDRAWFIXED 0x00000010u
#define LBS_HASSTRINGS 0x00000040u
#define LBS_NOINTEGRALHEIGHT 0x00000100u
#define LB_OKAY 0
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_RESETCONTENT 0x0184
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETTOPINDEX 0x018E
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_GETITEMRECT 0x0198
#define LB_SETTOPINDEX 0x0197
#define LB_SETITEMHEIGHT 0x01A0
#define LB_GETITEMHEIGHT 0x01A1
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_GETHORIZONTALEXTENT 0x0193
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

#define CBS_SIMPLE 0x00000001u
#define CBS_DROPDOWN 0x00000002u
#define CBS_DROPDOWNLIST 0x00000003u
#define CBS_OWNERDRAWFIXED 0x00000010u
#define CBS_AUTOHSCROLL 0x00000040u
#define CBS_SORT 0x00000100u
#define CBS_HASSTRINGS 0x00000200u
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_GETDROPPEDWIDTH 0x015F
#define CB_SETDROPPEDWIDTH 0x0160
#define CB_SETMINVISIBLE 0x1701
#define CB_GETMINVISIBLE 0x1702
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Owner-drawn lists and combos.
#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODS_COMBOBOXEDIT 0x1000u
struct MEASUREITEMSTRUCT
{
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
};
static_assert(sizeof(MEASUREITEMSTRUCT) == 32);
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

struct COMBOBOXINFO
{
    DWORD cbSize;
    RECT rcItem;
    RECT rcButton;
    DWORD stateButton;
    HWND hwndCombo;
    HWND hwndItem; // the edit of a drop-down combo, else the combo
    HWND hwndList;
};
static_assert(sizeof(COMBOBOXINFO) == 64);

// Scroll bars: the window's own (WS_HSCROLL, WS_VSCROLL; SB_HORZ, SB_VERT) and "ScrollBar"
// controls (SB_CTL). A click on a bar's arrows or track sends WM_HSCROLL or WM_VSCROLL with
// SB_LINE* or SB_PAGE*; a list box scrolls itself.
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8
#define SBS_HORZ 0x0000u
#define SBS_VERT 0x0001u
#define SIF_RANGE 0x0001u
#define SIF_PAGE 0x0002u
#define SIF_POS 0x0004u
#define SIF_DISABLENOSCROLL 0x0008u
#define SIF_TRACKPOS 0x0010u
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
#define SBM_SETPOS 0x00E0
#define SBM_GETPOS 0x00E1
#define SBM_SETRANGE 0x00E2
#define SBM_GETRANGE 0x00E3
#define SBM_SETSCROLLINFO 0x00E9
#define SBM_GETSCROLLINFO 0x00EA
struct SCROLLINFO
{
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};
static_assert(sizeof(SCROLLINFO) == 28);
using LPSCROLLINFO = SCROLLINFO*;
using LPCSCROLLINFO = const SCROLLINFO*;

extern "C" {

// The list of a combo, its edit (a drop-down one's) and rectangles; FALSE for another window.
BOOL WINAPI GetComboBoxInfo(HWND hwndCombo, COMBOBOXINFO* pcbi);
// The number of items a row of a list box holds (1: one column).
DWORD WINAPI GetListBoxInfo(HWND hwnd);
// The position is kept within nMin .. nMax - max(nPage - 1, 0); the set calls answer the new
// position (SetScrollPos the old one). FALSE / 0 for a bad window, bar or size.
int WINAPI SetScrollInfo(HWND hwnd, int nBar, LPCSCROLLINFO lpsi, BOOL redraw);
BOOL WINAPI GetScrollInfo(HWND hwnd, int nBar, LPSCROLLINFO lpsi);
int WINAPI SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int WINAPI GetScrollPos(HWND hWnd, int nBar);
BOOL WINAPI SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL WINAPI GetScrollRange(HWND hWnd, int nBar, int* lpMinPos, int* lpMaxPos);
// Adds or takes away WS_HSCROLL / WS_VSCROLL (the frame changes); a "ScrollBar" is shown or hidden.
BOOL WINAPI ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);

} // extern "C"

// ---- Popup menus --------------------------------------------------------------------------------
// Menus are records of this process; a handle of a destroyed menu, or an item past the end, fails
// (FALSE, -1 or (DWORD)-1) and touches nothing. TrackPopupMenu shows nothing: it takes the next
// answer the script gives (platform/emu/EmuDialogs.h) and records the menu as shown.
#define ERROR_INVALID_MENU_HANDLE 1401
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212

#define MF_BYCOMMAND 0x00000000u
#define MF_BYPOSITION 0x00000400u
#define MF_STRING 0x00000000u
#define MF_ENABLED 0x00000000u
#define MF_GRAYED 0x00000001u
#define MF_DISABLED 0x00000002u
#define MF_UNCHECKED 0x00000000u
#define MF_CHECKED 0x00000008u
#define MF_POPUP 0x00000010u
#define MF_OWNERDRAW 0x00000100u
#define MF_SEPARATOR 0x00000800u
#define MF_DEFAULT 0x00001000u

#define MIIM_STATE 0x00000001u
#define MIIM_ID 0x00000002u
#define MIIM_SUBMENU 0x00000004u
#define MIIM_CHECKMARKS 0x00000008u
#define MIIM_TYPE 0x00000010u
#define MIIM_DATA 0x00000020u
#define MIIM_STRING 0x00000040u
#define MIIM_BITMAP 0x00000080u
#define MIIM_FTYPE 0x00000100u
#define MFT_STRING 0x00000000u
#define MFT_BITMAP 0x00000004u
#define MFT_OWNERDRAW 0x00000100u
#define MFT_RADIOCHECK 0x00000200u
#define MFT_SEPARATOR 0x00000800u
#define MFS_ENABLED 0x00000000u
#define MFS_UNCHECKED 0x00000000u
#define MFS_GRAYED 0x00000003u
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED 0x00000008u
#define MFS_HILITE 0x00000080u
#define MFS_DEFAULT 0x00001000u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

struct MENUITEMINFOW
{
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPWSTR dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
static_assert(sizeof(MENUITEMINFOW) == 80);
static_assert(offsetof(MENUITEMINFOW, dwTypeData) == 56);
using LPMENUITEMINFOW = MENUITEMINFOW*;
using LPCMENUITEMINFOW = const MENUITEMINFOW*;

struct TPMPARAMS
{
    UINT cbSize;
    RECT rcExclude;
};

extern "C" {

HMENU WINAPI CreatePopupMenu();
HMENU WINAPI CreateMenu();
// Destroys the menu and the submenus it holds.
BOOL WINAPI DestroyMenu(HMENU hMenu);
BOOL WINAPI IsMenu(HMENU hMenu);
// By position (a position past the end appends) or by command; the text is copied.
BOOL WINAPI InsertMenuItemW(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOW lpmi);
BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem);
BOOL WINAPI SetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOW lpmii);
// The text goes into dwTypeData within cch characters and a NUL; cch answers the text's length.
BOOL WINAPI GetMenuItemInfoW(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOW lpmii);
int WINAPI GetMenuItemCount(HMENU hMenu);
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos);
HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos);
// The state before (MF_CHECKED or MF_UNCHECKED; MF_ENABLED, MF_GRAYED or MF_DISABLED), (DWORD)-1
// for no such item. By command, submenus are searched too.
DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck);
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable);
// Unless TPM_NONOTIFY the window gets WM_ENTERMENULOOP, WM_INITMENUPOPUP for the menu and each
// submenu opened, and WM_EXITMENULOOP. With TPM_RETURNCMD the chosen id is answered (0:
// dismissed); otherwise a choice is posted to the window as WM_COMMAND (unless TPM_NONOTIFY) and
// the answer is TRUE.
BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                           const RECT* prcRect);
BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, TPMPARAMS* lptpm);

} // extern "C"

// ---- Notifications ------------------------------------------------------------------------------
// The head of every WM_NOTIFY record.
struct NMHDR
{
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
static_assert(sizeof(NMHDR) == 24);
using LPNMHDR = NMHDR*;

// ---- Help ---------------------------------------------------------------------------------------
// Nothing is shown; each call is recorded (platform/emu/EmuDialogs.h). HtmlHelpW opens one help
// window per file for the display commands, when the file (before any "::topic") exists;
// HH_GET_WIN_HANDLE answers it, HH_CLOSE_ALL destroys every one.
#define HH_DISPLAY_TOPIC 0x0000u
#define HH_HELP_FINDER 0x0000u
#define HH_DISPLAY_TOC 0x0001u
#define HH_DISPLAY_INDEX 0x0002u
#define HH_DISPLAY_SEARCH 0x0003u
#define HH_HELP_CONTEXT 0x000Fu
#define HH_CLOSE_ALL 0x0012u
#define HH_GET_WIN_HANDLE 0x0020u

#define HELP_CONTEXT 0x0001u
#define HELP_QUIT 0x0002u
#define HELP_CONTENTS 0x0003u
#define HELP_CONTEXTPOPUP 0x0008u
#define HELP_FINDER 0x000Bu
#define HELP_WM_HELP 0x000Cu

extern "C" {

// The help window for the display commands and HH_GET_WIN_HANDLE; null for a missing file, a
// command that opens none (HH_CLOSE_ALL) or no window of the file.
HWND WINAPI HtmlHelpW(HWND hwndCaller, LPCWSTR pszFile, UINT uCommand, DWORD_PTR dwData);
BOOL WINAPI WinHelpW(HWND hWndMain, LPCWSTR lpszHelp, UINT uCommand, ULONG_PTR dwData);

} // extern "C"
