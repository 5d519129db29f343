// The common dialogs: file open and save, colour and font choosers. Nothing is shown; each takes
// the next answer of its kind from the script (platform/emu/EmuDialogs.h) and records what the
// caller gave it.
#pragma once

#include <cstddef>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

#define OFN_READONLY 0x00000001u
#define OFN_OVERWRITEPROMPT 0x00000002u
#define OFN_HIDEREADONLY 0x00000004u
#define OFN_NOCHANGEDIR 0x00000008u
#define OFN_SHOWHELP 0x00000010u
#define OFN_ENABLEHOOK 0x00000020u
#define OFN_ENABLETEMPLATE 0x00000040u
#define OFN_NOVALIDATE 0x00000100u
#define OFN_ALLOWMULTISELECT 0x00000200u
#define OFN_EXTENSIONDIFFERENT 0x00000400u
#define OFN_PATHMUSTEXIST 0x00000800u
#define OFN_FILEMUSTEXIST 0x00001000u
#define OFN_CREATEPROMPT 0x00002000u
#define OFN_NOREADONLYRETURN 0x00008000u
#define OFN_EXPLORER 0x00080000u
#define OFN_NODEREFERENCELINKS 0x00100000u
#define OFN_LONGNAMES 0x00200000u
#define OFN_ENABLESIZING 0x00800000u
#define OFN_DONTADDTORECENT 0x02000000u

// CommDlgExtendedError's answers.
#define CDERR_STRUCTSIZE 0x0001u
#define CDERR_INITIALIZATION 0x0002u
#define CDERR_NOTEMPLATE 0x0003u
#define CDERR_NOHOOK 0x000Bu
#define CDERR_DIALOGFAILURE 0xFFFFu
#define CFERR_NOFONTS 0x2001u
#define CFERR_MAXLESSTHANMIN 0x2002u
#define FNERR_SUBCLASSFAILURE 0x3001u
#define FNERR_INVALIDFILENAME 0x3002u
#define FNERR_BUFFERTOOSMALL 0x3003u

// The Explorer hook's notifications (WM_NOTIFY with an OFNOTIFYW).
#define CDN_FIRST (0u - 601u)
#define CDN_INITDONE (CDN_FIRST - 0u)
#define CDN_FILEOK (CDN_FIRST - 5u)

using LPOFNHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPCCHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using LPCFHOOKPROC = UINT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

// lpstrFilter: pairs of a name and its patterns (";" between), each NUL-terminated, and a second
// NUL at the end. nFilterIndex counts from 1.
struct OPENFILENAMEW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
static_assert(sizeof(OPENFILENAMEW) == 152);
static_assert(offsetof(OPENFILENAMEW, Flags) == 96);
static_assert(offsetof(OPENFILENAMEW, lpfnHook) == 120);
using LPOPENFILENAMEW = OPENFILENAMEW*;

struct OFNOTIFYW
{
    NMHDR hdr;
    LPOPENFILENAMEW lpOFN;
    LPWSTR pszFile;
};

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SHOWHELP 0x00000008u
#define CC_ENABLEHOOK 0x00000010u
#define CC_SOLIDCOLOR 0x00000080u
#define CC_ANYCOLOR 0x00000100u

// lpCustColors: 16 colours, read and written back.
struct CHOOSECOLORW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
};
static_assert(sizeof(CHOOSECOLORW) == 72);
using LPCHOOSECOLORW = CHOOSECOLORW*;

#define CF_SCREENFONTS 0x00000001u
#define CF_PRINTERFONTS 0x00000002u
#define CF_BOTH (CF_SCREENFONTS | CF_PRINTERFONTS)
#define CF_SHOWHELP 0x00000004u
#define CF_ENABLEHOOK 0x00000008u
#define CF_INITTOLOGFONTSTRUCT 0x00000040u
#define CF_EFFECTS 0x00000100u
#define CF_NOSIMULATIONS 0x00001000u
#define CF_LIMITSIZE 0x00002000u
#define CF_FIXEDPITCHONLY 0x00004000u
#define CF_FORCEFONTEXIST 0x00010000u
#define CF_SCALABLEONLY 0x00020000u
#define CF_TTONLY 0x00040000u
#define CF_NOVERTFONTS 0x01000000u

#define BOLD_FONTTYPE 0x0100u
#define ITALIC_FONTTYPE 0x0200u
#define REGULAR_FONTTYPE 0x0400u
#define SCREEN_FONTTYPE 0x2000u
#define PRINTER_FONTTYPE 0x4000u

// iPointSize is in tenths of a point; nSizeMin and nSizeMax (CF_LIMITSIZE) in points.
struct CHOOSEFONTW
{
    DWORD lStructSize;
    HWND hwndOwner;
    HDC hDC;
    LOGFONTW* lpLogFont;
    INT iPointSize;
    DWORD Flags;
    COLORREF rgbColors;
    LPARAM lCustData;
    LPCFHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    HINSTANCE hInstance;
    LPWSTR lpszStyle;
    WORD nFontType;
    WORD wReserved;
    INT nSizeMin;
    INT nSizeMax;
};
static_assert(sizeof(CHOOSEFONTW) == 104);
static_assert(offsetof(CHOOSEFONTW, nSizeMin) == 92);
using LPCHOOSEFONTW = CHOOSEFONTW*;

extern "C" {

// TRUE with the path in lpstrFile (nFileOffset, nFileExtension set), the name in lpstrFileTitle
// and the filter chosen in nFilterIndex. FALSE for a cancel (CommDlgExtendedError 0, the buffers
// untouched) or a failure: FNERR_BUFFERTOOSMALL with the needed length (NUL included) in the
// first unit of the buffer that was too small, CDERR_STRUCTSIZE, CDERR_NOHOOK, or the script's.
BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
// The result of this thread's last common dialog: 0 after a choice or a cancel.
DWORD WINAPI CommDlgExtendedError();
// TRUE with rgbResult and the custom colours written; FALSE as for the file dialogs.
BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc);
// TRUE with the LOGFONTW (its height for the DC's or the screen's dots per inch), iPointSize and
// nFontType written; FALSE as for the file dialogs, CFERR_MAXLESSTHANMIN for an empty size range.
BOOL WINAPI ChooseFontW(LPCHOOSEFONTW cf);

} // extern "C"
