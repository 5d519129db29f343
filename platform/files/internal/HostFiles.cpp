// Host files seen through Windows eyes: names, errors, attributes and times, handle sharing.
#include "platform/files/internal/HostFiles.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

// 1601-01-01 to 1970-01-01 in 100 ns units.
constexpr int64_t kUnixEpoch = 116444736000000000ll;

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// Rebases Unix seconds and nanoseconds to FILETIME ticks of 100 ns, so one second after 1970
// becomes 116444736010000000. A time before 1601 would come out negative and is held at 0, because
// the result is unsigned.
uint64_t FileTimeOf(const statx_timestamp& t)
{
    const int64_t ticks = t.tv_sec * 10000000ll + t.tv_nsec / 100 + kUnixEpoch;
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

CFileFacts FactsOf(const struct statx& st)
{
    // Only the owner's write bit decides between normal and read-only. A folder or link never
    // reports read-only here, whatever its mode bits say.
    CFileFacts facts;
    facts.id = {makedev(st.stx_dev_major, st.stx_dev_minor), st.stx_ino};
    if (S_ISDIR(st.stx_mode))
        facts.attributes = FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISLNK(st.stx_mode)) // seen only through a handle opened on the link itself
        facts.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    else
        facts.attributes =
            (st.stx_mode & S_IWUSR) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    facts.lastWriteTime = FileTimeOf(st.stx_mtime);
    facts.lastAccessTime = FileTimeOf(st.stx_atime);
    // Not every host file system records a birth time. The mask bit tells whether the field was
    // filled; without it the last write time stands in.
    facts.creationTime =
        (st.stx_mask & STATX_BTIME) != 0 ? FileTimeOf(st.stx_btime) : facts.lastWriteTime;
    facts.size = S_ISDIR(st.stx_mode) ? 0 : st.stx_size;
    facts.links = st.stx_nlink;
    facts.special = S_ISFIFO(st.stx_mode) || S_ISCHR(st.stx_mode) || S_ISBLK(st.stx_mode) ||
                    S_ISSOCK(st.stx_mode);
    return facts;
}

// Executing counts as reading, so an open for execute also needs FILE_SHARE_READ from the others,
// just as appending needs FILE_SHARE_WRITE.
constexpr DWORD kReadData = FILE_READ_DATA | FILE_EXECUTE;
constexpr DWORD kWriteData = FILE_WRITE_DATA | FILE_APPEND_DATA;

struct COpen
{
    CFileId id;
    DWORD access;
    DWORD share;
    // Compared by address only and never dereferenced. UnregisterOpen finds the entry by it, so
    // the address must not be reused while the entry stands.
    const void* owner;
};

struct CShareTable
{
    std::mutex lock;
    std::vector<COpen> opens;
};

CShareTable& Shares()
{
    static QvPlatform::NoDestructor<CShareTable> table; // file objects may close during exit
    return *table;
}

// Sharing has to hold both ways: the old open must grant what the new one wants, and the new one
// must grant what the old one holds. If a file is open for reading with FILE_SHARE_READ, a second
// open for writing is refused even if it shares everything, since the first grants no writing.
bool Conflicts(const COpen& open, DWORD access, DWORD share)
{
    auto refused = [](DWORD wanted, DWORD granted) {
        return ((wanted & kReadData) && !(granted & FILE_SHARE_READ)) ||
               ((wanted & kWriteData) && !(granted & FILE_SHARE_WRITE)) ||
               ((wanted & DELETE) && !(granted & FILE_SHARE_DELETE));
    };
    return refused(access, open.share) || refused(open.access, share);
}

// Caller holds the table lock.
bool ConflictsWithAny(const CShareTable& t, const CFileId& id, DWORD access, DWORD share)
{
    for (const COpen& open : t.opens)
        if (open.id == id && Conflicts(open, access, share))
            return true;
    return false;
}

// Windows checks sharing only for opens that touch data or ask to delete.
bool TakesPartInSharing(DWORD access)
{
    return (access & (kReadData | kWriteData | DELETE)) != 0;
}

} // namespace

namespace {

std::optional<fs::path> MapFileName(const char16_t* name, DWORD& error, bool allowWildcards,
                                    struct stat& found)
{
    // Cleared before the first return, so a name refused by the checks below leaves a mode of 0
    // instead of a stale one.
    found.st_mode = 0;
    if (name == nullptr) {
        error = ERROR_INVALID_PARAMETER;
        return std::nullopt;
    }
    const std::u16string_view path(name);
    if (path.empty()) {
        error = ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    // The view is cut down for the checks only; HostPathOf later gets the whole name. The "\\?\"
    // prefix has to go first, or its '?' would be refused as a wildcard.
    std::u16string_view rest = path;
    if (rest.starts_with(u"\\\\?\\"))
        rest.remove_prefix(4);
    else if (rest.size() >= 4 && IsSeparator(rest[0]) && IsSeparator(rest[1]) && rest[2] == u'.' &&
             IsSeparator(rest[3])) {
        error = ERROR_FILE_NOT_FOUND; // no devices or pipes on this machine
        return std::nullopt;
    }
    // Skips the drive colon, so that the loop can refuse every other colon: "C:\a.txt" passes,
    // "C:\a.txt:b" does not.
    if (rest.size() >= 2 && rest[1] == u':')
        rest.remove_prefix(2);
    const size_t lastSeparator = rest.find_last_of(u"\\/");
    for (size_t i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i];
        const bool wildcard = c == u'*' || c == u'?';
        // Without a separator the whole name is the last part. With wildcards allowed,
        // "C:\a\*.txt" passes and "C:\a*\b" is refused.
        const bool inLastPart = lastSeparator == std::u16string_view::npos || i > lastSeparator;
        if (c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' ||
            (wildcard && !(allowWildcards && inLastPart))) {
            error = ERROR_INVALID_NAME;
            return std::nullopt;
        }
    }
    auto host = HostPathOf(path, found);
    if (!host)
        error = ERROR_PATH_NOT_FOUND;
    return host;
}

} // namespace

std::optional<fs::path> ResolveFileName(const char16_t* name, DWORD& error, bool allowWildcards)
{
    // The mapping always fills a status; this overload drops it.
    struct stat found = {};
    return MapFileName(name, error, allowWildcards, found);
}

std::optional<fs::path> ResolveFileName(const char16_t* name, DWORD& error, struct stat& found)
{
    return MapFileName(name, error, false, found);
}

std::optional<CFileFacts> FactsOfPath(const fs::path& path, int& err)
{
    struct statx st
    {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        err = errno;
        return std::nullopt;
    }
    return FactsOf(st);
}

std::optional<CFileFacts> FactsOfDescriptor(int fd)
{
    struct statx st
    {};
    // An empty name with AT_EMPTY_PATH makes statx report on the descriptor itself, so the facts
    // stay those of the open file even after a rename.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    return FactsOf(st);
}

FILETIME ToFileTime(uint64_t count)
{
    return {static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
}

uint64_t FromFileTime(const FILETIME& time)
{
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

DWORD FileAccessOf(DWORD desiredAccess)
{
    // The generic bits are removed and replaced by specific ones, while rights such as DELETE pass
    // through. The sharing checks look at specific bits only: an unexpanded GENERIC_READ would
    // look like an open that touches no data.
    DWORD access = desiredAccess & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
    if (desiredAccess & GENERIC_READ)
        access |= FILE_GENERIC_READ;
    if (desiredAccess & GENERIC_WRITE)
        access |= FILE_GENERIC_WRITE;
    if (desiredAccess & GENERIC_EXECUTE)
        access |= READ_CONTROL | FILE_READ_ATTRIBUTES | FILE_EXECUTE | SYNCHRONIZE;
    if (desiredAccess & GENERIC_ALL)
        access |= FILE_ALL_ACCESS;
    return access;
}

bool RegisterOpen(const CFileId& id, DWORD access, DWORD share, const void* owner)
{
    // Such an open succeeds without an entry in the table, so it neither blocks others nor is
    // blocked.
    if (!TakesPartInSharing(access))
        return true;
    CShareTable& t = Shares();
    // The check and the insertion share one lock. Otherwise two conflicting opens could both find
    // the table free and both be recorded.
    std::lock_guard guard(t.lock);
    if (ConflictsWithAny(t, id, access, share))
        return false;
    t.opens.push_back({id, access, share, owner});
    return true;
}

void UnregisterOpen(const void* owner)
{
    CShareTable& t = Shares();
    std::lock_guard guard(t.lock);
    // An owner without an entry, such as an open that took no part in sharing, removes nothing, so
    // callers need not remember whether one was made.
    std::erase_if(t.opens, [owner](const COpen& open) { return open.owner == owner; });
}

// Asks the same question as RegisterOpen but records nothing, so the answer describes only the
// moment of the call. The access is not filtered first: even one without data rights is refused
// when the share mode does not grant what an existing open holds.
bool CanOpenNow(const CFileId& id, DWORD access, DWORD share)
{
    CShareTable& t = Shares();
    std::lock_guard guard(t.lock);
    return !ConflictsWithAny(t, id, access, share);
}

std::u16string FullWindowsPath(std::u16string_view path, size_t* fileStart)
{
    std::u16string root;
    std::u16string absolute;
    std::u16string_view rest = path;
    if (rest.starts_with(u"\\\\?\\")) {
        // The long-path form is taken as it stands.
        const size_t last = rest.find_last_of(u"\\/");
        // The prefix itself contains separators, so the search always finds one. If it is the last
        // character, no file part follows and the offset is npos.
        if (fileStart != nullptr)
            *fileStart = last + 1 < rest.size() ? last + 1 : std::u16string::npos;
        return std::u16string(rest);
    }
    if (rest.size() >= 2 && IsSeparator(rest[0]) && IsSeparator(rest[1])) {
        // "\\server\share" is the root of a UNC name.
        rest.remove_prefix(2);
        root = u"\\\\";
        // Moves server and share into the root, where ".." cannot remove them: "\\srv\share\x"
        // leaves the root "\\srv\share" and the rest "x".
        for (int part = 0; part < 2 && !rest.empty(); ++part) {
            size_t end = 0;
            while (end < rest.size() && !IsSeparator(rest[end]))
                ++end;
            root += rest.substr(0, end);
            rest.remove_prefix(end < rest.size() ? end + 1 : end);
            if (part == 0)
                root += u'\\';
        }
    } else {
        // A relative name lies below the current folder, one from the root on its drive.
        if (rest.size() < 2 || rest[1] != u':') {
            // The text is kept in a variable of the whole function because rest, and later the
            // parts, are only views into it.
            absolute = WithCurrentFolder(rest);
            rest = absolute;
        }
        root = rest.substr(0, 2);
        rest.remove_prefix(2);
    }

    // Noted before the split, which loses a trailing separator.
    const bool endsWithSeparator = !rest.empty() && IsSeparator(rest.back());
    std::vector<std::u16string_view> parts;
    size_t pos = 0;
    while (pos < rest.size()) {
        size_t end = pos;
        while (end < rest.size() && !IsSeparator(rest[end]))
            ++end;
        const std::u16string_view part = rest.substr(pos, end - pos);
        if (part == u"..") {
            // With no component left, ".." does nothing, so a path cannot climb above its root:
            // "C:\..\a" becomes "C:\a".
            if (!parts.empty())
                parts.pop_back();
        } else if (part != u".") {
            if (const auto kept = WithoutTrailingDotsAndBlanks(part); !kept.empty())
                parts.push_back(kept);
        }
        // Steps over the separator. After the last component this lands one past the end, which
        // stops the loop.
        pos = end + 1;
    }

    // Every component is written with a backslash before it, which also turns '/' into '\'.
    // "C:\a\.\b\..\c.txt" has the parts "a" and "c.txt" left and gives "C:\a\c.txt" with the file
    // part at offset 5.
    std::u16string result = root;
    size_t lastStart = std::u16string::npos;
    for (const auto& part : parts) {
        result += u'\\';
        lastStart = result.size();
        result += part;
    }
    // A bare root gets its backslash here, and a trailing separator is put back. Neither has a
    // file part, so the offset is reset.
    if (parts.empty() || endsWithSeparator) {
        result += u'\\';
        lastStart = std::u16string::npos;
    }
    if (fileStart != nullptr)
        *fileStart = lastStart;
    return result;
}

} // namespace QvPlatform
