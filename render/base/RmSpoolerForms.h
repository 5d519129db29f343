// The printer's forms from the spooler's forms database, by name or by position, and the
// printer's and driver's information blocks. Blocks come from zero-filled global memory
// (GlobalAlloc); the caller frees them with GlobalFree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/WinSpool.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Form statuses.
inline constexpr uint16_t kFormOk = 1;
inline constexpr uint16_t kFormRefused = 2; // another spooler error, or a position past the count
inline constexpr uint16_t kFormNone = 3;    // nothing to return, or the second call failed
inline constexpr uint16_t kFormBadArgument = 10; // or no memory

inline constexpr size_t kFormNameUnits = 32;

// A form in tenths of a millimetre.
struct PrinterFormSize
{
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t left = 0;
    uint16_t top = 0;
    uint16_t right = 0;
    uint16_t bottom = 0;
    WCHAR name[kFormNameUnits] = {}; // zero-padded; 32 characters or more fill it unterminated
};

// The FORM_INFO_1W array of EnumFormsW; `*out` null unless the status is kFormOk.
uint16_t EnumPrinterForms(HANDLE printer, BYTE** out, DWORD* needed, DWORD* count);
uint16_t GetPrinterFormByName(HANDLE printer, LPCWSTR name, BYTE** out);
// Position from 1: a FORM_INFO_1W followed by its name, cut to 31 characters and a terminator.
uint16_t GetPrinterFormByIndex(HANDLE printer, DWORD position, BYTE** out);
// A copy of that form's name, sized to the name.
uint16_t GetPrinterFormName(HANDLE printer, DWORD position, LPWSTR* out);
// 1 when the form at the position is built in, else 0.
[[nodiscard]] int IsBuiltinPrinterForm(HANDLE printer, DWORD position);
// By name when one is given, else by position.
uint16_t GetPrinterFormSize(HANDLE printer, LPCWSTR name, DWORD position, PrinterFormSize* out);

// The GetPrinterW block of the level, or null.
[[nodiscard]] BYTE* GetPrinterInfoBlock(HANDLE printer, DWORD level);
// PRINTER_INFO_5W of the printer, or null.
[[nodiscard]] PRINTER_INFO_5W* GetPrinterInfo5(HANDLE printer);
// The driver information block of the level (default environment), or null.
[[nodiscard]] BYTE* GetPrinterDriverInfo(HANDLE printer, DWORD level);

} // namespace Qvpf
