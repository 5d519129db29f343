// Message boxes: MessageBoxW and the shell's SHMessageBoxCheckW with its "don't show again" check.
// The emulation shows nothing and never blocks: each box takes the next scripted answer
// (platform/emu/EmuUser.h) and is recorded.
#pragma once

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

// The screen: a device context of the desktop for font enumeration and text metrics (it draws
// nothing). Each GetDC wants its ReleaseDC.
HWND WINAPI GetDesktopWindow();
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC hDC);

// Windows. The machine has no screen; its windows are the rows of one table that
// platform/emu/EmuProcess.h fills: parent, class, text, instance and module file, owning process
// and thread. A window that is not in the table fails with ERROR_INVALID_WINDOW_HANDLE.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#ifndef ERROR_INVALID_INDEX
#define ERROR_INVALID_INDEX 1413
#endif

BOOL WINAPI IsWindow(HWND hWnd);
// The parent of a child window; null for a top-level one (the last error unchanged).
HWND WINAPI GetParent(HWND hWnd);
// GA_PARENT as GetParent; GA_ROOT and GA_ROOTOWNER the top-level window of its chain.
HWND WINAPI GetAncestor(HWND hwnd, UINT gaFlags);
// At most nMaxCount - 1 characters and a NUL; the number copied. 0 for no text or no window.
int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount);
int WINAPI GetWindowTextLengthW(HWND hWnd);
BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString);
// GWLP_HINSTANCE and GWLP_HWNDPARENT; other indexes give 0 with ERROR_INVALID_INDEX.
LONG_PTR WINAPI GetWindowLongPtrW(HWND hWnd, int nIndex);
// The thread that made the window; *processId (when not null) its process. 0 for no window.
DWORD WINAPI GetWindowThreadProcessId(HWND hWnd, LPDWORD lpdwProcessId);
// The file of the module that made the window (its row's module file), as GetModuleFileNameW.
UINT WINAPI GetWindowModuleFileNameW(HWND hwnd, LPWSTR pszFileName, UINT cchFileNameMax);
// The user's foreground window (QvEmu::SetForegroundWindow); null by default.
HWND WINAPI GetForegroundWindow();
// The first child of parent (null: the top-level windows) after childAfter (null: from the
// first), in the order made, whose class (without regard to case) and text (exactly) match;
// a null class or text matches any. Null with ERROR_FILE_NOT_FOUND when none does.
HWND WINAPI FindWindowExW(HWND hWndParent, HWND hWndChildAfter, LPCWSTR lpszClass,
                          LPCWSTR lpszWindow);
HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName);
// Removes the window and its children from the table.
BOOL WINAPI DestroyWindow(HWND hWnd);

} // extern "C"
