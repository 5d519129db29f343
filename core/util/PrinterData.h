// Per-printer values under the printer's "PrinterDriverData" key, and the printer's identity.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/WinSpool.h"

namespace Qvpf {

// Every accessor takes the printer handle first. `sub` names a key below "PrinterDriverData"
// (empty for that key itself); value names and texts are UTF-16. Reads leave their output
// untouched on failure, except where a line says otherwise.

// A REG_SZ value, up to its first NUL (also when it is stored without one).
[[nodiscard]] bool GetPrinterDataString(HANDLE printer, std::u16string sub, std::u16string name,
                                        std::u16string& value);

// A REG_MULTI_SZ value: its strings in order up to the first empty one. The list is emptied
// first, also when the read fails.
[[nodiscard]] bool GetPrinterDataMultiString(HANDLE printer, std::u16string sub,
                                             std::u16string name,
                                             std::vector<std::u16string>& values);

// A value of any type of at most 4 bytes (shorter ones are zero-extended).
[[nodiscard]] bool GetPrinterDataDword(HANDLE printer, std::u16string sub, std::u16string name,
                                       DWORD& value);

// A REG_BINARY value. The vector is emptied first, also when the read fails.
[[nodiscard]] bool GetPrinterDataBinaryVector(HANDLE printer, std::u16string sub,
                                              std::u16string name, std::vector<BYTE>& value);

// A REG_BINARY value into the caller's buffer of `size` bytes. When the buffer is too small, false
// with the needed size written to `size` and nothing read; else true with `size` unchanged (the
// value may be shorter than the buffer).
[[nodiscard]] bool GetPrinterDataBinary(HANDLE printer, std::u16string sub, std::u16string name,
                                        DWORD& size, BYTE* buffer);

// A value of any type directly under "PrinterDriverData", in a new buffer the caller owns, with
// its size in bytes in `size`; null (size untouched) when it cannot be read or is empty.
[[nodiscard]] std::unique_ptr<BYTE[]> GetPrinterDataAlloc(HANDLE printer, std::u16string name,
                                                          DWORD& size);

// REG_SZ with its terminating NUL.
[[nodiscard]] bool SetPrinterDataString(HANDLE printer, std::u16string sub, std::u16string name,
                                        std::u16string value);

// REG_MULTI_SZ: each string and a NUL, then one more NUL (an empty list writes a single NUL). An
// empty string in the list ends the value early for every reader.
[[nodiscard]] bool SetPrinterDataMultiString(HANDLE printer, std::u16string sub,
                                             std::u16string name,
                                             const std::vector<std::u16string>& values);

// REG_DWORD.
[[nodiscard]] bool SetPrinterDataDword(HANDLE printer, std::u16string sub, std::u16string name,
                                       DWORD value);

// REG_BINARY of the vector's bytes (none for an empty vector); the vector is taken over.
[[nodiscard]] bool SetPrinterDataBinaryVector(HANDLE printer, std::u16string sub,
                                              std::u16string name, std::vector<BYTE> value);

// REG_BINARY directly under "PrinterDriverData"; false for a null name or no bytes.
[[nodiscard]] bool SetPrinterDataBinaryTop(HANDLE printer, const WCHAR* name,
                                           std::span<const BYTE> data);

// REG_BINARY; false for an empty name or no bytes.
[[nodiscard]] bool SetPrinterDataBinary(HANDLE printer, std::u16string sub, std::u16string name,
                                        std::span<const BYTE> data);

// False for an empty name or when the value cannot be deleted.
[[nodiscard]] bool DeletePrinterDataValue(HANDLE printer, std::u16string sub, std::u16string name);

// Stores the printer's identity, the REG_SZ value "PRNID" under "PrinterDriverData".
[[nodiscard]] bool SetPrnId(HANDLE printer, std::u16string id);

// The printer's identity: "PRNID" when it can be read; else a new one, the driver name, ':' and a
// new UUID in its 36-character lower-case form, kept only when it could be stored. The
// per-user registry key of the printer is named after it. `id` may be null.
[[nodiscard]] bool GetOrCreatePrnId(HANDLE printer, std::u16string* id);

} // namespace Qvpf
