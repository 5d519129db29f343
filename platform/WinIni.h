// Win32 INI files (the private-profile functions), read and written on the emulated machine.
#pragma once

#include "platform/WinTypes.h"

// A file name without a folder lives in "C:\Windows"; a null one is "win.ini" there. A file's
// parse is kept while its identity, size, times and the ANSI code page stay, so a change by any
// writer is seen at the next call. Files are written whole through a temporary file, with CRLF
// line ends, in the encoding they were read in (see platform/files/internal/IniFile.h: UTF-16LE
// or UTF-8 with their byte-order marks, else the machine's ANSI code page; new files in the ANSI
// code page).
// An edit holds a lock across processes from its read to its write, so that no process loses
// another's edit. Section and key names compare without regard to case; a missing value leaves
// ERROR_FILE_NOT_FOUND as the last error, a file that exists but cannot be read (or is no regular
// file) ERROR_ACCESS_DENIED, and writes to such a file fail with that error and leave it alone.
extern "C" {
// With a null section: the section names; with a null key: the keys of the section; each ended
// by a NUL, plus a final NUL. A list that does not fit is cut and ended by two NULs and the result
// is size - 2. A value loses its surrounding blanks and one pair of enclosing quotes; a value that
// does not fit is cut and the result is size - 1. The default (null: empty) loses trailing blanks.
DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR defaultText,
                                      LPWSTR returnedString, DWORD size, LPCWSTR fileName);
// The same in the machine's ANSI code page (GetACP); sizes in bytes.
DWORD WINAPI GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultText,
                                      LPSTR returnedString, DWORD size, LPCSTR fileName);
// Decimal, or hexadecimal after "0x"; a sign is taken and a negative value wraps. The default
// when the key is missing or empty.
UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue,
                                  LPCWSTR fileName);
// The section's lines as written (trimmed; blank lines dropped, comment lines kept), in the
// list form above.
DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR appName, LPWSTR returnedString, DWORD size,
                                       LPCWSTR fileName);
DWORD WINAPI GetPrivateProfileSectionA(LPCSTR appName, LPSTR returnedString, DWORD size,
                                       LPCSTR fileName);
DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR returnedBuffer, DWORD size, LPCWSTR fileName);

// A null key removes the section, a null text the key; other lines and comments stay as they
// are. The file is made when missing, its folder is not.
BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR text,
                                       LPCWSTR fileName);
// Replaces the section's lines with the NUL-separated list (ended by an empty string); a null
// list removes the section.
BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR appName, LPCWSTR lines, LPCWSTR fileName);

// A block as upper-case hexadecimal digits followed by one checksum byte, the sum of the bytes
// modulo 256. Reading fails with ERROR_BAD_LENGTH when the stored size differs and with
// ERROR_INVALID_DATA when a digit or the checksum is wrong; the buffer is then untouched.
BOOL WINAPI GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data, UINT size,
                                     LPCWSTR fileName);
// A null block removes the key.
BOOL WINAPI WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPCVOID data, UINT size,
                                       LPCWSTR fileName);
}
