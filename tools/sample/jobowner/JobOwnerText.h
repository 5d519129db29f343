// QVDHLib.dll, the job-owner text library of the sample driver: puts the job owner and the host
// address into the device's job-control form. An outside component of the plug-ins, loaded by
// the file name the device description gives ("*DHDLL:").
//
// Its form:
// - A job owner is percent-encoded UTF-8: every byte outside 0x21-0x7E, and each of '%', '"',
//   '@' and '=', becomes '%' and two upper-case hexadecimal digits. From the logged-on user and
//   host it is "<user>@<computer>" (each part encoded), from an entered name the name alone.
// - The host address is the own key "@HSAD=<address>", in numeric form: the machine's first IPv4
//   address that is not loopback, else its first IPv6 address that is neither ::1 nor link-local,
//   else a link-local one; from its host name, or from its adapters that are up when the name
//   only resolves to loopback.
// - Pages per sheet are "@NUPS=<n>".
// Every text call takes the output buffer and its size in bytes. It succeeds (non-zero) with the
// text and its terminator in the buffer and their byte count in *size; when the text does not fit
// it writes nothing, sets *size to the bytes needed and answers 0. Job owners take the form 5
// and the encoding 1 (UTF-8), and a null reserved pointer; anything else answers 0 with status 1.
//
// Each call is recorded (entry point, constants, entered name, sizes in and out, result) for the
// tests, which read the record with DHCallRecord while they hold the library loaded.
#pragma once

#include "platform/WinTypes.h"

extern "C" {

// 1 when the name would make a job owner: 1 to 32 UTF-16 units, none below U+0020 or U+007F;
// *problem 0, else 1 (empty), 2 (too long), 3 (a control character).
int WINAPI DHIsValidJobOwnerStringCodeAndLengthW(WORD form, LPCWSTR name, DWORD* problem);

// The job owner from an entered name; *status receives the text's length.
int WINAPI DHGetMJCLStringOfJobOwnerFromInputW(WORD form, LPCWSTR name, WORD encoding,
                                               void* reserved, char* out, WORD* size,
                                               DWORD* status);

// The job owner from the user the process runs as and the computer name.
int WINAPI DHGetMJCLStringOfJobOwnerStringFromUserHostName(WORD form, WORD encoding, void* reserved,
                                                           char* out, WORD* size, DWORD* status);

// The host address; *status receives 4 or 6, the address family, or 0 without an address.
int WINAPI DHGetMJCLStringOfHostAddress(char* out, WORD* size, WORD* status);

// Pages per sheet, 1 to 32.
int WINAPI DHGetMJCLStringOfNup(WORD pagesPerSheet, char* out, WORD* size);

// The call record, one line per call ("<entry point> <name>=<value> ..."), into `out`. Answers
// the bytes of the record and its terminator; copies only when they fit.
DWORD WINAPI DHCallRecord(char* out, DWORD size);
void WINAPI DHClearCallRecord();

} // extern "C"
