// Wide-string helpers of Win32 and the C runtime, on WCHAR (char16_t) strings.
#pragma once

#include <cerrno>
#include <cstddef>

#include "platform/WinTypes.h"

// lstr* functions: a null string reads as empty for lstrlenW and sorts first for lstrcmpW;
// copies and concatenations with a null pointer give null. lstrcpynW copies at most n - 1
// characters and always ends the copy with a NUL when n is above 0.
extern "C" int WINAPI lstrlenW(LPCWSTR text);
extern "C" LPWSTR WINAPI lstrcpyW(LPWSTR destination, LPCWSTR source);
extern "C" LPWSTR WINAPI lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength);
extern "C" LPWSTR WINAPI lstrcatW(LPWSTR destination, LPCWSTR source);
// Compare as CompareStringW in the user locale: negative, 0 or positive.
extern "C" int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b);
extern "C" int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b);

// Unicode simple case mapping of each UTF-16 unit. Given a pointer whose high bits are 0,
// CharUpperW and CharLowerW map the single character in its low word and return it the same way.
extern "C" LPWSTR WINAPI CharUpperW(LPWSTR text);
extern "C" LPWSTR WINAPI CharLowerW(LPWSTR text);
extern "C" DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);
extern "C" DWORD WINAPI CharLowerBuffW(LPWSTR text, DWORD length);

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

#define NORM_IGNORECASE 0x00000001
#define LINGUISTIC_IGNORECASE 0x00000010
#define SORT_STRINGSORT 0x00001000
#ifndef LOCALE_INVARIANT
#define LOCALE_INVARIANT 0x007F
#endif

// Compares two strings (a count of -1: NUL-terminated) and gives CSTR_*; 0 on failure:
// ERROR_INVALID_PARAMETER for a null string or an unknown locale, ERROR_INVALID_FLAGS for flags
// other than those above. The order is the same in every locale and approximates the Windows
// string sort: symbols before digits before letters, letters without regard to case, then
// lower case before upper case. Accented letters sort by their code, after the plain letters.
extern "C" int WINAPI CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int countA, LPCWSTR b,
                                     int countB);
// Compares UTF-16 units by value, with ignoreCase after simple upper-case mapping.
extern "C" int WINAPI CompareStringOrdinal(LPCWSTR a, int countA, LPCWSTR b, int countB,
                                           BOOL ignoreCase);

// The C runtime's wide-string functions for char16_t strings (the host's wchar_t is 32 bits).
using errno_t = int;
#define STRUNCATE 80
#define _TRUNCATE (static_cast<size_t>(-1))
#define _NLSCMPERROR 0x7FFFFFFF

size_t wcslen(const char16_t* text);
size_t wcsnlen(const char16_t* text, size_t maxLength);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
// Case-insensitive by simple lower-case mapping; _NLSCMPERROR for a null string.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);
const char16_t* wcschr(const char16_t* text, char16_t c);
char16_t* wcschr(char16_t* text, char16_t c);
const char16_t* wcsrchr(const char16_t* text, char16_t c);
char16_t* wcsrchr(char16_t* text, char16_t c);
const char16_t* wcsstr(const char16_t* text, const char16_t* part);
char16_t* wcsstr(char16_t* text, const char16_t* part);

// Bounded copies: 0, or EINVAL for a null pointer or a zero size, ERANGE when the result does
// not fit (the destination then holds the empty string); wcsncpy_s with _TRUNCATE copies what
// fits and returns STRUNCATE when it had to cut.
errno_t wcscpy_s(char16_t* destination, size_t size, const char16_t* source);
errno_t wcsncpy_s(char16_t* destination, size_t size, const char16_t* source, size_t count);
errno_t wcscat_s(char16_t* destination, size_t size, const char16_t* source);

// The C runtime's locale of the process, with its Windows meaning: an empty name selects the
// user's default locale with the machine's ANSI code page (its name "<locale name>.<code page>",
// "en-US.1252"), "C" the C locale, and a null name only asks. The C runtime conversions of the
// layer follow the machine's ANSI code page in both; the host's own C library locale is never
// changed. Categories are the <clocale> ones; null for another category or another name.
char16_t* _wsetlocale(int category, const char16_t* locale);

// The C runtime's conversions between the machine's ANSI code page and char16_t strings, as
// Windows does them: at most `count` units (characters, or bytes for wcstombs, a double-byte
// character never split) are written; the NUL is written when it fits within them. The result is
// the number written without the NUL. A null destination only counts (count is not used). A byte
// sequence or a character that does not convert gives (size_t)-1.
size_t mbstowcs(char16_t* destination, const char* source, size_t count);
size_t wcstombs(char* destination, const char16_t* source, size_t count);

template <size_t N>
errno_t wcscpy_s(char16_t (&destination)[N], const char16_t* source)
{
    return wcscpy_s(destination, N, source);
}
template <size_t N>
errno_t wcsncpy_s(char16_t (&destination)[N], const char16_t* source, size_t count)
{
    return wcsncpy_s(destination, N, source, count);
}
template <size_t N>
errno_t wcscat_s(char16_t (&destination)[N], const char16_t* source)
{
    return wcscat_s(destination, N, source);
}
