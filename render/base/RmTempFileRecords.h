// Records of live temporary files in the registry: one key each under HKEY_LOCAL_MACHINE, named
// after the file's path and stamped with the time it was made, so that the next job's start can
// delete whatever an earlier job left behind.
#pragma once

#include <iterator>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// Units of the base path with its terminator.
inline constexpr size_t kTempFileBaseChars = 128;
inline constexpr char16_t kBuiltinTempFileBase[] =
    u"Software\\Halden Morvik\\QV RDK Printer Driver\\";
static_assert(std::size(kBuiltinTempFileBase) <= kTempFileBaseChars);

// Replaces the process-wide base path (it should end with a backslash): 0; -1, with the old path
// kept, for a missing path or one that does not fit kTempFileBaseChars.
int SetTempFileBasePath(LPCWSTR path);
[[nodiscard]] std::u16string GetTempFileBasePath();

// 0, or -1 for a missing path or when the key cannot be made or stamped.
int RegisterTempFile(LPCWSTR path);
// The key deleted: 0, or -1.
int UnregisterTempFile(LPCWSTR path);
// Deletes every recorded file that is gone or can be deleted, with its record; files still in use
// keep theirs. 0 when all records were visited; -1 when the records cannot be listed or one
// cannot be removed.
int PurgeRegisteredTempFiles();

// Every backslash of the text turned into a slash, in place.
void SlashPath(LPWSTR path);

} // namespace Qvpf
