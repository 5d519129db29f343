// FormatMessageW: message templates with inserts, from a string or the system's message table.
#pragma once

#include <cstdarg>

#include "platform/WinTypes.h"

#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317
#endif

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF

// Formats a message and returns its length in characters without the NUL; 0 on failure with the
// last error set.
// - Inserts %1..%99 take an optional printf-style format between '!' ("%1!04X!"), "!s!" (a wide,
//   that is char16_t, string) by default; "!S!" and "!hs!" take an ANSI string, "!ld!" and "!lu!"
//   32 bits as on Windows, "!I64d!" 64 bits; '*' takes a width or precision from the next insert.
//   Floating-point formats are not supported (ERROR_INVALID_PARAMETER).
// - The inserts come from `arguments`: a va_list* whose values are read in insert order, or with
//   FORMAT_MESSAGE_ARGUMENT_ARRAY a DWORD_PTR array cast to va_list*. A template that needs an
//   insert when there are no arguments fails with ERROR_INVALID_PARAMETER.
// - With FORMAT_MESSAGE_ALLOCATE_BUFFER, `buffer` is really an LPWSTR* that receives a LocalAlloc
//   block of at least `size` characters, which the caller frees with LocalFree; otherwise `size`
//   is the buffer's size in characters and too small a buffer fails with
//   ERROR_INSUFFICIENT_BUFFER.
// - The low byte of the flags: 0 keeps the template's line breaks; FORMAT_MESSAGE_MAX_WIDTH_MASK
//   turns them into spaces; any other value also breaks lines at spaces to at most that many
//   characters (a longer word stays whole). "%n" is always a line break.
// - FORMAT_MESSAGE_FROM_SYSTEM knows the texts, in English, of the Win32 errors and the common
//   HRESULTs; other numbers fail with ERROR_MR_MID_NOT_FOUND, other languages with
//   ERROR_RESOURCE_LANG_NOT_FOUND. Modules carry no message tables here: FROM_HMODULE alone fails
//   with ERROR_RESOURCE_TYPE_NOT_FOUND.
extern "C" DWORD WINAPI FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId,
                                       DWORD languageId, LPWSTR buffer, DWORD size,
                                       va_list* arguments);
