// Property sheets of the common controls: pages made from dialog templates, the modal sheet that
// shows them under a tab control with OK, Cancel, Apply and Help, and the notifications and
// messages between the sheet and its pages.
//
// Emulation notes: a page's window is made the first time the page is shown, as a child dialog
// of the sheet; PSN_APPLY goes to the pages made so far, in page order, and stops at the first
// refusal. Apply is enabled by PSM_CHANGED and disabled again by a successful apply. The sheet
// is a dialog, so the modal loop hook of platform/emu/EmuWindows.h sees it; the sheet hooks there
// press its buttons, pick its pages and read the notifications of the last sheet.
#pragma once

#include "platform/WinCommCtrl.h"
#include "platform/WinUser.h"

struct _PSP;
using HPROPSHEETPAGE = _PSP*;

struct PROPSHEETPAGEW;
// PSPCB_ADDREF when the page is made, PSPCB_CREATE before its window (0 refuses the window),
// PSPCB_RELEASE when the page goes.
using LPFNPSPCALLBACKW = UINT(CALLBACK*)(HWND hwnd, UINT uMsg, PROPSHEETPAGEW* ppsp);

// PROPSHEETPAGEW.dwFlags
#define PSP_DEFAULT 0x00000000u
#define PSP_DLGINDIRECT 0x00000001u // pResource is the template; else hInstance and pszTemplate
#define PSP_USETITLE 0x00000008u    // pszTitle is the tab's text; else the template's caption
#define PSP_HASHELP 0x00000020u     // the Help button is enabled while the page is current
#define PSP_USECALLBACK 0x00000080u
#define PSP_USEFUSIONCONTEXT 0x00004000u // the window is made under hActCtx

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

// One page. A size of dwSize other than the record's versions (72, 88, 96 or 104 bytes) is
// refused; the fields past a shorter dwSize are read as zero.
struct PROPSHEETPAGEW
{
    DWORD dwSize;
    DWORD dwFlags; // PSP_
    HINSTANCE hInstance;
    union {
        LPCWSTR pszTemplate; // a name or MAKEINTRESOURCEW id of an RT_DIALOG resource
        LPCVOID pResource;   // PSP_DLGINDIRECT: a DLGTEMPLATE or DLGTEMPLATEEX
    };
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszTitle; // PSP_USETITLE: text or MAKEINTRESOURCEW string id of hInstance
    DLGPROC pfnDlgProc;
    LPARAM lParam; // the caller's; WM_INITDIALOG's lParam is the page's copy of this record
    LPFNPSPCALLBACKW pfnCallback;
    UINT* pcRefParent;
    LPCWSTR pszHeaderTitle;
    LPCWSTR pszHeaderSubTitle;
    HANDLE hActCtx; // PSP_USEFUSIONCONTEXT
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
using LPPROPSHEETPAGEW = PROPSHEETPAGEW*;
using LPCPROPSHEETPAGEW = const PROPSHEETPAGEW*;
static_assert(sizeof(PROPSHEETPAGEW) == 104);
static_assert(offsetof(PROPSHEETPAGEW, pfnDlgProc) == 40);
static_assert(offsetof(PROPSHEETPAGEW, lParam) == 48);
static_assert(offsetof(PROPSHEETPAGEW, pszHeaderTitle) == 72);
static_assert(offsetof(PROPSHEETPAGEW, hActCtx) == 88);

// PROPSHEETHEADERW.dwFlags
#define PSH_DEFAULT 0x00000000u
#define PSH_PROPTITLE 0x00000001u     // the caption is "Properties for " and pszCaption
#define PSH_PROPSHEETPAGE 0x00000008u // ppsp is an array of descriptions; else phpage handles
#define PSH_NOAPPLYNOW 0x00000080u    // no Apply button
#define PSH_HASHELP 0x00000200u       // the Help button is enabled on every page

using PFNPROPSHEETCALLBACK = int(CALLBACK*)(HWND, UINT, LPARAM);

// One sheet. A dwSize other than 72 or 96 bytes is refused.
struct PROPSHEETHEADERW
{
    DWORD dwSize;
    DWORD dwFlags; // PSH_
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCWSTR pszIcon;
    };
    LPCWSTR pszCaption;
    UINT nPages; // at most kMaxSheetPages (WinPrsht's PropertySheetW)
    union {
        UINT nStartPage; // out of range starts at the first page
        LPCWSTR pStartPage;
    };
    union {
        LPCPROPSHEETPAGEW ppsp; // PSH_PROPSHEETPAGE: each element as long as its own dwSize
        HPROPSHEETPAGE* phpage; // the sheet owns the pages and destroys them when it ends
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCWSTR pszbmWatermark;
    };
    HPALETTE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCWSTR pszbmHeader;
    };
};
using LPCPROPSHEETHEADERW = const PROPSHEETHEADERW*;
static_assert(sizeof(PROPSHEETHEADERW) == 96);
static_assert(offsetof(PROPSHEETHEADERW, nPages) == 40);
static_assert(offsetof(PROPSHEETHEADERW, ppsp) == 56);
static_assert(offsetof(PROPSHEETHEADERW, hbmWatermark) == 72);

// The notifications a page gets (WM_NOTIFY with a PSHNOTIFY, hwndFrom the sheet). The page's
// answer is the value it leaves in DWLP_MSGRESULT (its procedure answering TRUE).
#define PSN_FIRST (0u - 200u)
#define PSN_SETACTIVE (PSN_FIRST - 0)  // 0 shows it; -1 or a page's template id moves on
#define PSN_KILLACTIVE (PSN_FIRST - 1) // TRUE keeps the page current
#define PSN_APPLY (PSN_FIRST - 2)      // PSNRET_; lParam TRUE when OK closes the sheet
#define PSN_RESET (PSN_FIRST - 3)      // Cancel, after QUERYCANCEL allowed it
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9) // TRUE keeps the sheet open

#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1              // refused; the page becomes current
#define PSNRET_INVALID_NOCHANGEPAGE 2 // refused; the current page stays

struct PSHNOTIFY
{
    NMHDR hdr;
    LPARAM lParam;
};
using LPPSHNOTIFY = PSHNOTIFY*;
static_assert(sizeof(PSHNOTIFY) == 32);

// Messages to the sheet (its window is the pages' parent); each answers as its comment says.
#define PSM_SETCURSEL (WM_USER + 101)          // wParam index, lParam page handle: TRUE if shown
#define PSM_CHANGED (WM_USER + 104)            // wParam the page's window: Apply is enabled
#define PSM_QUERYSIBLINGS (WM_USER + 108)      // to each made page in order; the first non-zero
#define PSM_UNCHANGED (WM_USER + 109)          // wParam the page's window
#define PSM_PRESSBUTTON (WM_USER + 113)        // wParam PSBTN_: the button is pressed later
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118) // the current page's window
#define PSM_SETTITLEW (WM_USER + 120)          // wParam PSH_PROPTITLE or 0, lParam the text

#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6

// The sheet's own controls.
#define IDHELP 9
#define ID_APPLY_NOW 0x3021
#define IDD_SHEET_TABS 0x3020

extern "C" {

// A page from its description (copied; the caller's record may go). Null with
// ERROR_INVALID_PARAMETER for a null description or a refused dwSize.
HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW constPropSheetPagePointer);
// False for a handle that is no page of this process or one a sheet holds.
BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE hPSPage);
// The modal sheet: a positive value after OK, 0 after Cancel, -1 when it cannot be made (a refused
// dwSize, no pages or more than kMaxSheetPages, a refused page description or handle).
INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW lppsph);

} // extern "C"

// The most pages one sheet takes.
inline constexpr UINT kMaxSheetPages = 64;
