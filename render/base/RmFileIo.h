// The render module's file and printer output: thin wrappers over the file functions, temporary
// file names, a RAW printer job beside the driver's own, and writes to the printer in chunks.
#pragma once

#include <cstdint>

#include "platform/WinTypes.h"

namespace Qvpf {

// OpenRmFile flags.
inline constexpr uint32_t kRmFileCreate = 0x1;   // CREATE_ALWAYS, else OPEN_ALWAYS
inline constexpr uint32_t kRmFileReadOnly = 0x2; // else read and write

inline constexpr DWORD kPrinterChunkBytes = 1000000;

// A file handle, INVALID_HANDLE_VALUE without a path or when it cannot be opened; not shared.
[[nodiscard]] HANDLE OpenRmFile(LPCWSTR path, uint32_t flags);
// Non-zero on success; a count of 0 succeeds with 0 bytes.
BOOL ReadRmFile(HANDLE file, void* buffer, DWORD count, DWORD* read);
BOOL WriteRmFile(HANDLE file, const void* buffer, DWORD count, DWORD* written);
// The file's size after moving to its end; -1 for the invalid handle.
[[nodiscard]] int64_t SeekRmFileEnd(HANDLE file);
// A new empty "QVP" temporary file in the first folder that yields one: the temporary, Windows,
// system and current folders. 1 with its path in the buffer (260 units); 0 for a missing buffer
// or when no folder yields a file.
int MakeRmTempFileName(LPWSTR buffer);
// A second connection to the printer with a RAW document and a page started; the caller ends
// them and closes it. Null when the printer's name (over 255 units) cannot be copied or any step
// fails; a document name over 263 units is cut.
[[nodiscard]] HANDLE OpenRawPrinterJob(HANDLE printer, LPCWSTR documentName);
// Writes in chunks of kPrinterChunkBytes; a short write of a full chunk fails. `written` gets the
// total on success and 0 on failure.
BOOL WritePrinterChunked(HANDLE printer, const void* data, DWORD count, DWORD* written);

} // namespace Qvpf
