// What the file functions share: Windows names to host paths, host facts to Win32 facts, sharing.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "platform/WinFile.h"
#include "platform/kernel/internal/HostRead.h"

struct stat;

namespace QvPlatform {

// The host path of a Windows file name, or nothing with the Win32 error that refuses the name
// (a null or empty name, characters Windows does not allow, a place the machine cannot hold).
// Wildcards pass only when allowed (the last component of a find pattern).
[[nodiscard]] std::optional<std::filesystem::path>
ResolveFileName(const char16_t* name, DWORD& error, bool allowWildcards = false);
// The same for a name without wildcards, with the status the mapping took (see HostPathOf).
[[nodiscard]] std::optional<std::filesystem::path>
ResolveFileName(const char16_t* name, DWORD& error, struct stat& found);

// A host file identity, stable while any handle holds the file open.
struct CFileId
{
    uint64_t device = 0;
    uint64_t inode = 0;
    auto operator<=>(const CFileId&) const = default;
};

// What Windows reports of a file, derived from one host status so that every function agrees.
struct CFileFacts
{
    CFileId id;
    DWORD attributes = 0;
    uint64_t creationTime = 0; // FILETIME counts
    uint64_t lastAccessTime = 0;
    uint64_t lastWriteTime = 0;
    uint64_t size = 0;    // 0 for folders
    uint32_t links = 1;   // hard links to the file
    bool special = false; // a FIFO, device or socket, which no Windows file is
    bool IsDirectory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsReadOnly() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
};

// Facts of the entry at a host path (links followed), or nothing with errno in err.
[[nodiscard]] std::optional<CFileFacts> FactsOfPath(const std::filesystem::path& path, int& err);
// Facts of an open host descriptor.
[[nodiscard]] std::optional<CFileFacts> FactsOfDescriptor(int fd);

FILETIME ToFileTime(uint64_t count);
uint64_t FromFileTime(const FILETIME& time);

// The host descriptor of an open file or folder handle; -1 for any other handle.
[[nodiscard]] int DescriptorOfFileHandle(HANDLE handle);

// Expands generic rights into the file-specific rights they stand for.
DWORD FileAccessOf(DWORD desiredAccess);

// Sharing among the open handles of this process. An open that conflicts with the access or the
// share mode of another is refused; owner is any address unique to the open.
[[nodiscard]] bool RegisterOpen(const CFileId& id, DWORD access, DWORD share, const void* owner);
void UnregisterOpen(const void* owner);
// Whether an operation by name (delete, rename, copy) with that access and share mode could open
// the file now.
[[nodiscard]] bool CanOpenNow(const CFileId& id, DWORD access, DWORD share);

// The full Windows form of a path as GetFullPathNameW gives it: relative names below the current
// folder,
// '/' as '\', "." and ".." resolved, trailing dots and blanks of each component dropped.
// fileStart receives the offset of the last component (npos when the path ends in a separator).
std::u16string FullWindowsPath(std::u16string_view path, size_t* fileStart = nullptr);

} // namespace QvPlatform
