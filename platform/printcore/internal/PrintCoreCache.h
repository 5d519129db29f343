// The parsed form of the Unidrv core's GPD files, kept under the machine root between processes,
// as the real core keeps a GPD's parsed form beside it, and used while the files are unchanged.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printcore/internal/PrintCoreDescription.h"

namespace QvPlatform {

// One file a parse read: the main file (no include name) or an include by the name the text
// gives, with the size and hash of the bytes read.
struct CCoreSourceFile
{
    std::string includeName; // empty for the main file
    uint64_t size = 0;
    uint64_t hash = 0;
    bool operator==(const CCoreSourceFile&) const = default;
};

// The hash the cache keys a file's bytes with (64 bits; the same in every process of a build).
[[nodiscard]] uint64_t CoreSourceHash(std::string_view bytes);

// The bytes of a cache entry, and their parse: nothing for bytes that are not an entry of this
// build for the main file (a damaged or foreign entry is no entry). Exposed for tests.
//
// Entry format (little endian; texts are u32 byte count then bytes, UTF-16 texts u32 unit count
// then units):
//   "QVPFGPDC"   8 bytes magic
//   u32          format version, 1
//   u64 x 4      the platform library's device, inode, size and write time: its parser made this
//   text         the main file's host path
//   u32 n        sources, then per source: text include name, u64 size, u64 hash
//   parts        the description as the file declares it (see PrintCoreCache.cpp) and the
//                constraints as written; nothing may follow.
[[nodiscard]] std::string SerializeCoreCache(const std::string& mainHostPath,
                                             const std::vector<CCoreSourceFile>& sources,
                                             const CCoreParts& parts);
struct CCoreCacheEntry
{
    std::vector<CCoreSourceFile> sources;
    CCoreParts parts;
};
[[nodiscard]] std::optional<CCoreCacheEntry> ParseCoreCache(std::string_view bytes,
                                                            const std::string& mainHostPath);

// Reads a source file's bytes for the cache's check, as the parse would read it; nothing when
// it cannot be read.
using CCoreSourceReader = std::function<std::optional<std::string>(std::string_view includeName)>;

// The cached parts of a GPD, when the machine's cache holds an entry for the file whose every
// source reads now as it read then.
[[nodiscard]] std::optional<CCoreParts> ReadCachedGpd(const std::filesystem::path& mainHostFile,
                                                      const CCoreSourceReader& read);
// Keeps an entry SerializeCoreCache made of a GPD just parsed (best effort: a cache that cannot
// be written is no error). The entry is replaced as a whole, atomically. An empty entry (no
// parser identity to key it on) is not kept.
void WriteCachedGpd(const std::filesystem::path& mainHostFile, std::string_view entry);

// Where the cache keeps the entry of a main file; one of a fixed number of slots, so the cache
// holds at most that many entries.
[[nodiscard]] std::filesystem::path CoreCacheFileOf(const std::filesystem::path& mainHostFile);

} // namespace QvPlatform
