// National language support: code pages and conversions, locales and the user-interface language.
#pragma once

#include "platform/WinTypes.h"

// Code pages. CP_ACP, CP_OEMCP and CP_THREAD_ACP stand for the machine's ANSI and OEM code pages
// and the ANSI code page of the thread's locale. The machine converts UTF-8 and, through tables
// generated from the host's iconv, the Windows code pages 437, 737, 775, 850, 852, 857, 862,
// 866, 874, 932, 936, 949, 950, 1250-1258, 20127, 28591, 28592, 28595 and 28599; UTF-7 is named
// but not converted.
// Best-fit mappings are the host's transliterations that give one character.
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_THREAD_ACP 3
#define CP_UTF7 65000
#define CP_UTF8 65001

// MultiByteToWideChar flags. UTF-8 takes only MB_ERR_INVALID_CHARS; UTF-7 takes none.
#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008

// WideCharToMultiByte flags. UTF-8 takes only WC_ERR_INVALID_CHARS, which no other code page takes.
// WC_DISCARDNS, WC_SEPCHARS and WC_DEFAULTCHAR say what WC_COMPOSITECHECK does with a base
// character and a nonspacing mark that have no precomposed form in the code page.
#define WC_DISCARDNS 0x00000010
#define WC_SEPCHARS 0x00000020
#define WC_DEFAULTCHAR 0x00000040
#define WC_ERR_INVALID_CHARS 0x00000080
#define WC_COMPOSITECHECK 0x00000200
#define WC_NO_BEST_FIT_CHARS 0x00000400

#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2

struct CPINFO
{
    UINT MaxCharSize;                  // bytes of the longest character
    BYTE DefaultChar[MAX_DEFAULTCHAR]; // what unmapped characters become
    BYTE LeadByte[MAX_LEADBYTES];      // ranges of lead bytes as pairs, ended by a 0,0 pair
};
using LPCPINFO = CPINFO*;

struct CPINFOEXW
{
    UINT MaxCharSize;
    BYTE DefaultChar[MAX_DEFAULTCHAR];
    BYTE LeadByte[MAX_LEADBYTES];
    WCHAR UnicodeDefaultChar; // what undecodable bytes become
    UINT CodePage;
    WCHAR CodePageName[MAX_PATH];
};
using LPCPINFOEXW = CPINFOEXW*;

// Conversions with the Windows size protocol: a length of -1 means NUL-terminated (the NUL is
// converted and counted), an output size of 0 asks for the needed size. Both return the number of
// units (bytes) written or needed, 0 on failure with the last error set.
extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte,
                                          int cbMultiByte, LPWSTR wideChar, int cchWideChar);
extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar,
                                          int cchWideChar, LPSTR multiByte, int cbMultiByte,
                                          LPCSTR defaultChar, LPBOOL usedDefaultChar);

// The machine's ANSI code page (QvEmu::SetAnsiCodePage, else QVPF_ACP, else 1252) and the OEM
// code page that goes with it (437 for 1252).
extern "C" UINT WINAPI GetACP();
extern "C" UINT WINAPI GetOEMCP();
extern "C" BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
extern "C" BOOL WINAPI GetCPInfoExW(UINT codePage, DWORD flags, LPCPINFOEXW info);
extern "C" BOOL WINAPI IsValidCodePage(UINT codePage);
extern "C" BOOL WINAPI IsDBCSLeadByte(BYTE testChar);
extern "C" BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE testChar);

// Locales.
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_NEUTRAL 0x0000

// GetLocaleInfoW types and modifiers.
#define LOCALE_ILANGUAGE 0x00000001
#define LOCALE_ICOUNTRY 0x00000005
#define LOCALE_IDEFAULTCODEPAGE 0x0000000B
#define LOCALE_IMEASURE 0x0000000D
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_IDATE 0x00000021
#define LOCALE_SISO639LANGNAME 0x00000059
#define LOCALE_SISO3166CTRYNAME 0x0000005A
#define LOCALE_SNAME 0x0000005C
#define LOCALE_SENGLANGUAGE 0x00001001
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004
#define LOCALE_NOUSEROVERRIDE 0x80000000
#define LOCALE_USE_CP_ACP 0x40000000
#define LOCALE_RETURN_NUMBER 0x20000000

// Locale data in characters including the NUL; with LOCALE_RETURN_NUMBER a DWORD in the buffer
// and the result 2. cchData 0 asks for the size.
extern "C" int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData);

// The user locale is QvEmu::SetUserLocale, else QVPF_LOCALE, else en-US (0x0409); the machine
// has one locale, so the system default is the same. Likewise the UI language (QVPF_UI_LANGUAGE).
extern "C" LCID WINAPI GetUserDefaultLCID();
extern "C" LCID WINAPI GetSystemDefaultLCID();
extern "C" LANGID WINAPI GetUserDefaultLangID();
extern "C" LANGID WINAPI GetSystemDefaultLangID();
extern "C" LANGID WINAPI GetUserDefaultUILanguage();
extern "C" LANGID WINAPI GetSystemDefaultUILanguage();
extern "C" LCID WINAPI GetThreadLocale();
extern "C" LANGID WINAPI GetThreadUILanguage();
// Sets the calling thread's UI language and returns it; 0 returns the thread to the user's UI
// language. A language the machine does not know fails with 0 and ERROR_INVALID_PARAMETER.
extern "C" LANGID WINAPI SetThreadUILanguage(LANGID language);

// The user's preferred UI languages: the one UI language (GetUserDefaultUILanguage), as its
// name ("en-US", MUI_LANGUAGE_NAME) or its id in four hexadecimal digits (MUI_LANGUAGE_ID), in a
// list of NUL-terminated texts ended by an empty one. *bufferSize is in characters: with a null
// buffer it receives the size; a short buffer fails with ERROR_INSUFFICIENT_BUFFER.
#define MUI_LANGUAGE_ID 0x4
#define MUI_LANGUAGE_NAME 0x8
extern "C" BOOL WINAPI GetUserPreferredUILanguages(DWORD flags, ULONG* numLanguages,
                                                   PWSTR languagesBuffer, ULONG* bufferSize);
