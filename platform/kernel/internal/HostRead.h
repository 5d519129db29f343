// Host files as the layer's own services read them: whole regular files within a bound, and the
// Win32 error of a failed host call.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <sys/types.h>

#include "platform/WinTypes.h"

namespace QvPlatform {

// The Win32 error for a failed host call on path: a missing entry is ERROR_FILE_NOT_FOUND when
// its folder exists, else ERROR_PATH_NOT_FOUND.
DWORD ErrorFromErrno(int err, const std::filesystem::path& path);

// Reads count bytes from an open descriptor, fewer only at its end, retrying interrupted reads;
// how many it got, or -1 with errno.
[[nodiscard]] ssize_t ReadUpTo(int fd, void* buffer, size_t count);

// The whole content of a regular file of at most `maxBytes` bytes, through one descriptor opened
// without blocking so that a FIFO or device in its place cannot hang the caller. Nothing with the
// Win32 error: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a missing one,
// ERROR_ACCESS_DENIED for one that cannot be read or is not a regular file, ERROR_FILE_TOO_LARGE
// for one past the bound (before a byte is read, or as it grows while it is read).
[[nodiscard]] std::optional<std::string> ReadRegularFile(const std::filesystem::path& path,
                                                         DWORD& error,
                                                         uint64_t maxBytes = UINT64_MAX);

} // namespace QvPlatform
