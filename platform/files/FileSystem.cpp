// Files and folders by name: find, attributes, delete, move, copy, folders, full and temp names.
#include "platform/WinFile.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/internal/FileOwner.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/kernel/internal/EnvironmentBlock.h"
#include "platform/kernel/internal/HandleTable.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;
using namespace QvPlatform;

namespace {

// Carries out Windows file calls by name on a POSIX host. A name is mapped to a host path, the
// facts found there (attributes, size, times, identity) settle which Windows error applies, and
// then a host call such as unlink, rename or mkdir does the work. The host knows nothing of
// Windows share modes, so deletes, moves and copies ask CanOpenNow before they touch a file. A
// search gathers its matches when it is opened, and its handle then steps through that list.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A search in progress. Its entries are fixed at construction, so files made or deleted later do
// not change what it returns; the list is const, which leaves the position as the one thing the
// lock must guard.
class CFindObject final : public CKernelObject
{
public:
    explicit CFindObject(std::vector<WIN32_FIND_DATAW> entries) : m_entries(std::move(entries)) {}

    std::mutex m_lock;
    const std::vector<WIN32_FIND_DATAW> m_entries;
    // Index of the entry FindNextFileW returns next; FindFirstFileW sets it to 1 because it hands
    // out entry 0 itself.
    size_t m_next = 0;
};

// Sets the last error and yields FALSE, so that a BOOL call can fail in a single return statement.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

// The host entry behind a Windows name and its facts; nothing with the last error set.
struct CEntry
{
    fs::path host;
    CFileFacts facts;
};

// The host path need not exist yet, which is why move, copy and folder creation use this for their
// targets. An empty result means the last error is already set, so callers just return.
std::optional<fs::path> Resolve(LPCWSTR name)
{
    DWORD error = ERROR_SUCCESS;
    auto host = ResolveFileName(name, error);
    if (!host)
        SetLastError(error);
    return host;
}

// Like Resolve, but the entry must exist. The facts are a snapshot taken here, so callers still
// check the result of the host call that follows.
std::optional<CEntry> ExistingEntry(LPCWSTR name)
{
    auto host = Resolve(name);
    if (!host)
        return std::nullopt;
    int err = 0;
    auto facts = FactsOfPath(*host, err);
    if (!facts) {
        SetLastError(ErrorFromErrno(err, *host));
        return std::nullopt;
    }
    return CEntry{std::move(*host), *facts};
}

// The Windows path of a root is three characters long, as in "C:\", while the shortest path below
// it, such as "C:\a", has four.
bool IsDriveRoot(const fs::path& host)
{
    return WindowsPathOf(host).size() == 3;
}

// Builds the record that both the searches and GetFileAttributesExW answer from.
WIN32_FIND_DATAW FindDataOf(const CFileFacts& facts, std::u16string_view name)
{
    WIN32_FIND_DATAW data{};
    data.dwFileAttributes = facts.attributes;
    data.ftCreationTime = ToFileTime(facts.creationTime);
    data.ftLastAccessTime = ToFileTime(facts.lastAccessTime);
    data.ftLastWriteTime = ToFileTime(facts.lastWriteTime);
    // The 64-bit size is split into two halves: 0x100000005 bytes give 1 here and 5 in the low
    // part.
    data.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(facts.size);
    // The record starts zeroed and at most 259 characters are copied, so the name keeps its
    // terminator.
    name.copy(data.cFileName, std::min<size_t>(name.size(), MAX_PATH - 1));
    return data;
}

// Matches greedily with one point to go back to: '?' takes one character and '*' any run, even an
// empty one. Remembering the latest star is enough, since letting an earlier one take more could
// not help. For "a*c" against "abcc" the star first takes nothing, then "b", then "bc" once the
// pattern runs out before the name does, and the last "c" completes the match.
bool MatchesWildcards(std::u16string_view pattern, std::u16string_view name)
{
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            // On a mismatch the star takes one more character of the name, and the pattern is
            // tried again from just behind it.
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, which can match
    // nothing.
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

// As on Windows, a pattern ending in ".*" also matches the names without that extension, so
// "*.*" matches every name.
bool MatchesPattern(std::u16string_view pattern, std::u16string_view name)
{
    // For "read*.*" and the name "readme", the part before ".*" is "read*", which matches although
    // the name has no dot.
    if (pattern.ends_with(u".*") && MatchesWildcards(pattern.substr(0, pattern.size() - 2), name))
        return true;
    return MatchesWildcards(pattern, name);
}

// Orders by folded case, so "B.txt" comes after "a.txt". Names that differ only in case count as
// equal, which keeps this a valid ordering for std::sort.
bool LessNoCase(std::u16string_view a, std::u16string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char16_t x, char16_t y) { return FoldCase(x) < FoldCase(y); });
}

// Copies the content, the read-only state and the last-write time, as CopyFileW does.
DWORD CopyContent(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    // The error_code form reports failure by value, so no exception has to cross the extern "C"
    // callers.
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return ErrorFromErrno(ec.value(), to);
    struct stat st
    {};
    if (::stat(from.c_str(), &st) == 0) {
        // Writing the target stamped it with the present time, so the source's last-write time is
        // put on after the copy; the access time becomes now.
        const timespec times[2] = {{0, UTIME_NOW}, st.st_mtim};
        ::utimensat(AT_FDCWD, to.c_str(), times, 0);
    }
    return ERROR_SUCCESS;
}

} // namespace

// Splits the name into a folder and a last part, collects the matches, returns the first and keeps
// the list behind the handle. A missing folder gives ERROR_PATH_NOT_FOUND, while a folder without
// a match gives ERROR_FILE_NOT_FOUND; callers can tell the two apart.
extern "C" HANDLE WINAPI FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData)
{
    DWORD error = ERROR_SUCCESS;
    const auto resolved =
        findData != nullptr ? ResolveFileName(fileName, error, true) : std::nullopt;
    if (!resolved) {
        SetLastError(findData == nullptr ? ERROR_INVALID_PARAMETER : error);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string_view text(fileName);
    // A name such as "C:\logs\" has no last part to look for.
    if (IsSeparator(text.back())) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const size_t separator = text.find_last_of(u"\\/");
    // The folder text runs up to and including the last separator. In "C:\logs\*.txt" that is at
    // 7, so the pattern starts at 8; "C:*.txt" has none and starts at 2, behind the drive; "*.txt"
    // starts at 0 and leaves the folder text empty.
    const size_t patternStart = separator != std::u16string_view::npos ? separator + 1
                                : text.size() >= 2 && text[1] == u':'  ? 2
                                                                       : 0;
    const std::u16string_view pattern = text.substr(patternStart);
    const auto folder = HostPathOf(text.substr(0, patternStart));
    int err = 0;
    const auto folderFacts = folder ? FactsOfPath(*folder, err) : std::nullopt;
    // A file standing where the folder should be is reported as a missing path too.
    if (!folderFacts || !folderFacts->IsDirectory()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    std::vector<WIN32_FIND_DATAW> entries;
    const bool wildcards = pattern.find_first_of(u"*?") != std::u16string_view::npos;
    // The names "." and ".." take the listing branch as well, because there the folder and its
    // parent are added under exactly these names.
    if (!wildcards && pattern != u"." && pattern != u"..") {
        // A plain name is looked up directly (the whole name resolved above), and reported with
        // the spelling it has on disk.
        if (const auto facts = FactsOfPath(*resolved, err))
            entries.push_back(FindDataOf(*facts, Utf8ToUtf16(resolved->filename().string())));
    } else {
        std::vector<std::pair<std::u16string, CFileFacts>> found;
        std::error_code ec;
        // The iterator leaves out "." and "..", hence their separate handling below.
        for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::u16string name = Utf8ToUtf16(it->path().filename().string());
            // A name of MAX_PATH characters or more would not fit the record with its terminator,
            // so it is left out rather than reported cut short.
            if (!MatchesPattern(pattern, name) || name.size() >= MAX_PATH)
                continue;
            // An entry whose facts cannot be read, for instance one deleted since it was listed,
            // is skipped.
            if (auto facts = FactsOfPath(it->path(), err))
                found.emplace_back(std::move(name), *facts);
        }
        // The host lists in no particular order. Only the real entries are sorted; "." and ".."
        // are added first, so they stay in front.
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
        // On Windows the root of a drive lists neither "." nor "..".
        if (!IsDriveRoot(*folder)) {
            if (MatchesPattern(pattern, u"."))
                entries.push_back(FindDataOf(*folderFacts, u"."));
            if (MatchesPattern(pattern, u".."))
                if (auto parent = FactsOfPath(folder->parent_path(), err))
                    entries.push_back(FindDataOf(*parent, u".."));
        }
        for (const auto& [name, facts] : found)
            entries.push_back(FindDataOf(facts, name));
    }
    if (entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = entries.front();
    // This moves the list away, so the first entry had to be copied out before it.
    auto find = std::make_shared<CFindObject>(std::move(entries));
    find->m_next = 1;
    return NewHandle(std::move(find));
}

extern "C" BOOL WINAPI FindNextFileW(HANDLE findFile, LPWIN32_FIND_DATAW findData)
{
    auto find = FindHandleAs<CFindObject>(findFile);
    if (!find)
        return Fail(ERROR_INVALID_HANDLE);
    if (findData == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Reading and advancing the position under one lock gives two threads on the same handle
    // different entries. The position stops at the end of the list, so further calls keep failing
    // with ERROR_NO_MORE_FILES.
    std::lock_guard guard(find->m_lock);
    if (find->m_next >= find->m_entries.size())
        return Fail(ERROR_NO_MORE_FILES);
    *findData = find->m_entries[find->m_next++];
    return TRUE;
}

extern "C" BOOL WINAPI FindClose(HANDLE findFile)
{
    // The type is checked before the removal, so a handle of another kind passed here is refused
    // and stays open.
    if (!FindHandleAs<CFindObject>(findFile) || !RemoveHandle(findFile))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

extern "C" DWORD WINAPI GetFileAttributesW(LPCWSTR fileName)
{
    const auto entry = ExistingEntry(fileName);
    // On failure ExistingEntry has already set the last error, which tells callers why they got
    // INVALID_FILE_ATTRIBUTES.
    return entry ? entry->facts.attributes : INVALID_FILE_ATTRIBUTES;
}

extern "C" BOOL WINAPI GetFileAttributesExW(LPCWSTR fileName, GET_FILEEX_INFO_LEVELS infoLevel,
                                            LPVOID fileInformation)
{
    if (infoLevel != GetFileExInfoStandard || fileInformation == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto entry = ExistingEntry(fileName);
    if (!entry)
        return FALSE;
    // Borrows the time and size conversion of the searches; the name is empty because the
    // structure filled here has no field for one.
    const WIN32_FIND_DATAW data = FindDataOf(entry->facts, u"");
    auto* info = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(fileInformation);
    info->dwFileAttributes = data.dwFileAttributes;
    info->ftCreationTime = data.ftCreationTime;
    info->ftLastAccessTime = data.ftLastAccessTime;
    info->ftLastWriteTime = data.ftLastWriteTime;
    info->nFileSizeHigh = data.nFileSizeHigh;
    info->nFileSizeLow = data.nFileSizeLow;
    return TRUE;
}

extern "C" BOOL WINAPI SetFileAttributesW(LPCWSTR fileName, DWORD fileAttributes)
{
    const auto entry = ExistingEntry(fileName);
    if (!entry)
        return FALSE;
    // Only the read-only bit is kept, as the host's write permission of a file.
    struct stat st
    {};
    // On the host, the write permission of a folder governs adding and removing entries, which the
    // Windows read-only bit does not. Folders are therefore left as they are, and the call still
    // succeeds.
    if (!entry->facts.IsDirectory() && ::stat(entry->host.c_str(), &st) == 0) {
        // Setting read-only clears all three write bits, so 0644 becomes 0444. Clearing it gives
        // write permission back to the owner alone, so 0444 becomes 0644 and 0555 becomes 0755.
        const mode_t mode = (fileAttributes & FILE_ATTRIBUTE_READONLY)
                                ? (st.st_mode & 07777 & ~mode_t{0222})
                                : (st.st_mode & 07777) | S_IWUSR;
        if (::chmod(entry->host.c_str(), mode) != 0)
            return Fail(ErrorFromErrno(errno, entry->host));
    }
    return TRUE;
}

extern "C" BOOL WINAPI DeleteFileW(LPCWSTR fileName)
{
    const auto entry = ExistingEntry(fileName);
    if (!entry)
        return FALSE;
    // unlink looks at the permissions of the folder, not those of the file, so the Windows refusal
    // to delete a read-only file has to be made here.
    if (entry->facts.IsDirectory() || entry->facts.IsReadOnly())
        return Fail(ERROR_ACCESS_DENIED);
    // Asks as an open for DELETE that shares everything, so the objection can only come from what
    // existing handles refuse to share.
    if (!CanOpenNow(entry->facts.id, DELETE, kShareAll))
        return Fail(ERROR_SHARING_VIOLATION);
    if (::unlink(entry->host.c_str()) != 0)
        return Fail(ErrorFromErrno(errno, entry->host));
    return TRUE;
}

// Checks the Windows rules first, then tries a plain rename, and falls back to copy and delete
// only when the two names lie on different file systems.
extern "C" BOOL WINAPI MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags)
{
    if (flags & MOVEFILE_DELAY_UNTIL_REBOOT)
        return Fail(ERROR_NOT_SUPPORTED); // this machine never reboots
    if (newFileName == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const auto source = ExistingEntry(existingFileName);
    if (!source)
        return FALSE;
    if (!CanOpenNow(source->facts.id, DELETE, kShareAll))
        return Fail(ERROR_SHARING_VIOLATION);
    auto target = Resolve(newFileName);
    if (!target)
        return FALSE;

    int err = 0;
    if (const auto existing = FactsOfPath(*target, err)) {
        // Identity decides, not the text of the path: with "Readme.txt" on disk, a move to
        // "README.TXT" finds the source itself and must not fail as an existing target.
        if (existing->id == source->facts.id) {
            // The same file under another spelling: a rename to the new letter case.
            const std::u16string_view text(newFileName);
            const size_t separator = text.find_last_of(u"\\/");
            const std::u16string_view name =
                separator == std::u16string_view::npos ? text : text.substr(separator + 1);
            // The resolved path carries the spelling on disk, so its last part is replaced by the
            // one the caller gave; without this the rename would change nothing.
            if (!name.empty())
                *target = target->parent_path() / Utf16ToUtf8(name);
        } else {
            // The host's rename replaces an existing file without asking, so the conditions for
            // replacing are checked beforehand.
            if (!(flags & MOVEFILE_REPLACE_EXISTING))
                return Fail(ERROR_ALREADY_EXISTS);
            // Replacing works between files only: a folder on either side, or a read-only target,
            // is refused even with the flag.
            if (existing->IsDirectory() || source->facts.IsDirectory() || existing->IsReadOnly())
                return Fail(ERROR_ACCESS_DENIED);
            if (!CanOpenNow(existing->id, DELETE, kShareAll))
                return Fail(ERROR_SHARING_VIOLATION);
        }
    }
    if (::rename(source->host.c_str(), target->c_str()) == 0)
        return TRUE;
    // EXDEV means that source and target are on different file systems, the one failure a copy can
    // get round.
    if (errno != EXDEV)
        return Fail(ErrorFromErrno(errno, *target));
    // CopyContent handles a single file, so a folder cannot be moved this way even if copying is
    // allowed.
    if (!(flags & MOVEFILE_COPY_ALLOWED) || source->facts.IsDirectory())
        return Fail(ERROR_NOT_SAME_DEVICE);
    // The source is removed only after the copy has succeeded; a failed copy leaves it in place.
    if (const DWORD copied = CopyContent(source->host, *target); copied != ERROR_SUCCESS)
        return Fail(copied);
    ::unlink(source->host.c_str());
    return TRUE;
}

extern "C" BOOL WINAPI CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists)
{
    const auto source = ExistingEntry(existingFileName);
    if (!source)
        return FALSE;
    if (source->facts.IsDirectory())
        return Fail(ERROR_ACCESS_DENIED);
    // Windows reads the source shared for reading and writes the target exclusively.
    if (!CanOpenNow(source->facts.id, FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_DELETE))
        return Fail(ERROR_SHARING_VIOLATION);
    const auto target = Resolve(newFileName);
    if (!target)
        return FALSE;
    int err = 0;
    if (const auto existing = FactsOfPath(*target, err)) {
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        // A share mode of 0 asks for the target exclusively. A file copied onto itself can never
        // have that, as it is also the source being read, so it gets the same error.
        if (existing->id == source->facts.id || !CanOpenNow(existing->id, FILE_WRITE_DATA, 0))
            return Fail(ERROR_SHARING_VIOLATION);
        if (existing->IsDirectory() || existing->IsReadOnly())
            return Fail(ERROR_ACCESS_DENIED);
    }
    // This has to be settled before the copy, since afterwards the target exists either way. Only
    // a new file gets its owner recorded; an overwritten one keeps the owner it had.
    const bool created = !FactsOfPath(*target, err);
    if (const DWORD copied = CopyContent(source->host, *target); copied != ERROR_SUCCESS)
        return Fail(copied);
    if (created)
        RecordNewOwner(*target);
    return TRUE;
}

extern "C" BOOL WINAPI CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES)
{
    const auto host = Resolve(pathName);
    if (!host)
        return FALSE;
    // The process umask narrows 0777. mkdir makes a single level, so a missing parent fails and is
    // reported below as ERROR_PATH_NOT_FOUND.
    if (::mkdir(host->c_str(), 0777) != 0) {
        if (errno == EEXIST)
            return Fail(ERROR_ALREADY_EXISTS);
        if (errno == ENOENT || errno == ENOTDIR)
            return Fail(ERROR_PATH_NOT_FOUND);
        return Fail(ErrorFromErrno(errno, *host));
    }
    RecordNewOwner(*host);
    return TRUE;
}

extern "C" BOOL WINAPI RemoveDirectoryW(LPCWSTR pathName)
{
    const auto entry = ExistingEntry(pathName);
    if (!entry)
        return FALSE;
    if (!entry->facts.IsDirectory())
        return Fail(ERROR_DIRECTORY);
    if (IsDriveRoot(entry->host))
        return Fail(ERROR_ACCESS_DENIED);
    if (!CanOpenNow(entry->facts.id, DELETE, kShareAll))
        return Fail(ERROR_SHARING_VIOLATION);
    // POSIX lets rmdir report a folder that still has entries as either ENOTEMPTY or EEXIST, so
    // both get the same Windows error.
    if (::rmdir(entry->host.c_str()) != 0)
        return Fail(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY
                                                          : ErrorFromErrno(errno, entry->host));
    return TRUE;
}

// The return value has two meanings: the length without the terminator when the text was copied,
// or the size needed with it when the buffer is null or too small. For "C:\a" a buffer of 5 gets
// the text and the answer 4, while a buffer of 4 stays untouched and the answer is 5.
extern "C" DWORD WINAPI GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer,
                                         LPWSTR* filePart)
{
    if (fileName == nullptr || *fileName == 0) {
        SetLastError(fileName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
        return 0;
    }
    size_t fileStart = std::u16string::npos;
    const std::u16string full = FullWindowsPath(fileName, &fileStart);
    if (buffer == nullptr || bufferLength < full.size() + 1)
        return static_cast<DWORD>(full.size() + 1);
    full.copy(buffer, full.size());
    buffer[full.size()] = 0;
    // The result points into the caller's own buffer, so it is valid only as long as that buffer
    // is.
    if (filePart != nullptr)
        *filePart = fileStart == std::u16string::npos ? nullptr : buffer + fileStart;
    return static_cast<DWORD>(full.size());
}

// Makes no short names: an existing path comes back exactly as it was given, as on a Windows
// volume without 8.3 names. A path that does not exist fails with the error GetFileAttributesW
// set.
extern "C" DWORD WINAPI GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD bufferLength)
{
    if (longPath == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (GetFileAttributesW(longPath) == INVALID_FILE_ATTRIBUTES)
        return 0;
    const std::u16string path(longPath);
    if (shortPath == nullptr || bufferLength < path.size() + 1)
        return static_cast<DWORD>(path.size() + 1);
    path.copy(shortPath, path.size());
    shortPath[path.size()] = 0;
    return static_cast<DWORD>(path.size());
}

extern "C" DWORD WINAPI GetTempPathW(DWORD bufferLength, LPWSTR buffer)
{
    std::u16string folder;
    // The first variable that is set and not empty wins, so the order matters. The folder it names
    // is not checked for existence.
    for (const std::u16string_view name : {u"TMP", u"TEMP", u"USERPROFILE"}) {
        if (auto value = EnvironmentValue(name); value && !value->empty()) {
            folder = *value;
            break;
        }
    }
    if (folder.empty())
        folder = kWindowsFolder;
    folder = FullWindowsPath(folder);
    // Callers append a file name directly, so the separator must be there: "C:\Temp" becomes
    // "C:\Temp\", 8 characters that need a buffer of 9.
    if (folder.back() != u'\\')
        folder += u'\\';
    if (buffer == nullptr || bufferLength < folder.size() + 1)
        return static_cast<DWORD>(folder.size() + 1);
    folder.copy(buffer, folder.size());
    buffer[folder.size()] = 0;
    return static_cast<DWORD>(folder.size());
}

// Works in two ways: a nonzero number is only formatted into a name, without touching the disk,
// while zero searches for a free name and leaves an empty file there to reserve it. The output
// buffer has no size argument and must hold MAX_PATH characters.
extern "C" UINT WINAPI GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique,
                                        LPWSTR tempFileName)
{
    if (pathName == nullptr || tempFileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string folder(pathName);
    // Leaves room for what is added: 246 characters of folder, a separator, 3 of prefix, 4 hex
    // digits, ".tmp" and the terminator make 259, within the 260 of MAX_PATH.
    if (folder.size() > MAX_PATH - 14) {
        SetLastError(ERROR_BUFFER_OVERFLOW);
        return 0;
    }
    if (!folder.empty() && !IsSeparator(folder.back()))
        folder += u'\\';
    const std::u16string prefix =
        prefixString == nullptr ? std::u16string() : std::u16string(prefixString).substr(0, 3);

    // "%s%.3s%X.tmp", with the low 16 bits of the number.
    auto nameOf = [&](UINT number) {
        static constexpr char16_t kHex[] = u"0123456789ABCDEF";
        std::u16string hex;
        // Digits come lowest first and go in at the front, so 0x1F gives "F" and then "1F". The
        // loop tests at its end so that zero still yields one digit.
        do {
            hex.insert(hex.begin(), kHex[number & 0xF]);
            number >>= 4;
        } while (number != 0);
        return folder + prefix + hex + u".tmp";
    };
    auto store = [&](const std::u16string& name) {
        name.copy(tempFileName, name.size());
        tempFileName[name.size()] = 0;
    };

    if (unique != 0) {
        store(nameOf(unique & 0xFFFF));
        return unique & 0xFFFF;
    }
    // Windows starts from the tick count and takes the first number whose file it can create.
    UINT number = static_cast<UINT>(NowFileTime() / 10000) & 0xFFFF;
    // The number wraps at 16 bits, so 65536 tries visit each value once from any start. Zero is
    // passed over because returning it means failure.
    for (UINT tries = 0; tries < 0x10000; ++tries, number = (number + 1) & 0xFFFF) {
        if (number == 0)
            continue;
        const std::u16string name = nameOf(number);
        // CREATE_NEW tests for the file and creates it in one step, so two callers cannot both
        // take the same name.
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            store(name);
            // Clears the error that names tried earlier may have left behind.
            SetLastError(ERROR_SUCCESS);
            return number;
        }
        const DWORD error = GetLastError();
        // Without the folder every number would fail alike, so the search ends at once.
        if (error == ERROR_PATH_NOT_FOUND) {
            SetLastError(ERROR_DIRECTORY);
            return 0;
        }
        // These two errors mean that this name is unavailable and the next number may work; any
        // other ends the search with the error CreateFileW left.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ACCESS_DENIED)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

// Creates missing parent folders too, unlike CreateDirectoryW, and returns the error code itself
// besides setting it as the last error.
extern "C" int WINAPI SHCreateDirectoryExW(HWND, LPCWSTR path, const SECURITY_ATTRIBUTES*)
{
    auto result = [](DWORD error) {
        SetLastError(error);
        return static_cast<int>(error);
    };
    const std::u16string_view text = path == nullptr ? std::u16string_view() : path;
    // Accepts "C:\dir" and "\\server\share" forms; "dir" and "C:dir" depend on a current folder
    // and are refused.
    const bool absolute = (text.size() >= 3 && text[1] == u':' && IsSeparator(text[2])) ||
                          (text.size() >= 2 && IsSeparator(text[0]) && IsSeparator(text[1]));
    if (!absolute)
        return result(ERROR_BAD_PATHNAME);
    DWORD error = ERROR_SUCCESS;
    const auto host = ResolveFileName(path, error);
    if (!host)
        return result(error);
    int err = 0;
    // An existing folder is not a success here: callers that merely need it to be there must
    // accept ERROR_ALREADY_EXISTS.
    if (const auto facts = FactsOfPath(*host, err))
        return result(facts->IsDirectory() ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS);
    std::error_code ec;
    fs::create_directories(*host, ec);
    if (ec)
        return result(ec.value() == EEXIST || ec.value() == ENOTDIR
                          ? ERROR_PATH_NOT_FOUND
                          : ErrorFromErrno(ec.value(), *host));
    return result(ERROR_SUCCESS);
}

// Answers FILE_ATTRIBUTE_DIRECTORY, which is 0x10, for a folder, so callers must test for nonzero
// and not compare with TRUE.
extern "C" BOOL WINAPI PathIsDirectoryW(LPCWSTR path)
{
    DWORD error = ERROR_SUCCESS;
    const auto host = ResolveFileName(path, error);
    int err = 0;
    const auto facts = host ? FactsOfPath(*host, err) : std::nullopt;
    return facts && facts->IsDirectory() ? FILE_ATTRIBUTE_DIRECTORY : FALSE;
}

// Holds for folders as well as files; a name that cannot be resolved or looked up counts as not
// existing.
extern "C" BOOL WINAPI PathFileExistsW(LPCWSTR path)
{
    DWORD error = ERROR_SUCCESS;
    const auto host = ResolveFileName(path, error);
    int err = 0;
    return host && FactsOfPath(*host, err) ? TRUE : FALSE;
}

// Works on the text alone and does not look at the disk. The result is built in its own strings
// and written last, so dest may be the same buffer as dir; it must hold MAX_PATH characters.
extern "C" LPWSTR WINAPI PathCombineW(LPWSTR dest, LPCWSTR dir, LPCWSTR file)
{
    if (dest == nullptr || (dir == nullptr && file == nullptr)) {
        if (dest != nullptr)
            dest[0] = 0;
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto separator = IsSeparator;
    const std::u16string_view d = dir != nullptr ? dir : u"";
    const std::u16string_view f = file != nullptr ? file : u"";
    const bool driveDir = d.size() >= 2 && d[1] == u':';
    std::u16string joined;
    // With dir "C:\a", an empty file gives dir itself, "D:\x" or "\\srv\x" replaces it, "\x" keeps
    // only the drive and gives "C:\x", and "x" is appended to give "C:\a\x".
    if (f.empty())
        joined = d;
    else if (d.empty() || (f.size() >= 2 && (f[1] == u':' || (separator(f[0]) && separator(f[1])))))
        joined = f;
    else if (separator(f[0]))
        joined = std::u16string(driveDir ? d.substr(0, 2) : u"") + std::u16string(f);
    else
        joined = std::u16string(d) + (separator(d.back()) ? u"" : u"\\") + std::u16string(f);

    // The root ("C:\\", "\\\\" or "\\") stays; each "." goes and each ".." takes the folder
    // before it, never the root.
    const bool drive = joined.size() >= 2 && joined[1] == u':';
    // Length of the part that ".." may not remove: 3 for "C:\a", 2 for "C:a" and "\\srv", 1 for
    // "\a", 0 for "a".
    size_t rootEnd = drive ? 2 : 0;
    while (rootEnd < joined.size() && rootEnd < (drive ? 3u : 2u) && separator(joined[rootEnd]))
        ++rootEnd;
    std::u16string out = joined.substr(0, rootEnd);
    std::replace(out.begin(), out.end(), u'/', u'\\');
    std::vector<std::u16string_view> parts;
    const std::u16string_view rest = std::u16string_view(joined).substr(rootEnd);
    // From "a\.\b\..\c" this keeps "a" and "c": "." is dropped, and ".." takes "b" away. Empty
    // parts from doubled separators vanish too, and a ".." with nothing before it is ignored.
    for (size_t at = 0; at <= rest.size();) {
        size_t end = at;
        while (end < rest.size() && !separator(rest[end]))
            ++end;
        const std::u16string_view part = rest.substr(at, end - at);
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != u".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i)
        out += std::u16string(parts[i]) + (i + 1 < parts.size() ? u"\\" : u"");
    // A trailing separator survives if a part is left, so "C:\a\..\b\" gives "C:\b\"; otherwise
    // the root stands alone.
    if (!parts.empty() && !rest.empty() && separator(rest.back()))
        out += u'\\';
    if (out.size() >= MAX_PATH) {
        dest[0] = 0;
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return nullptr;
    }
    out.copy(dest, out.size());
    dest[out.size()] = 0;
    return dest;
}

// Follows the length rule of GetFullPathNameW, so a null buffer asks for the size needed,
// terminator included.
extern "C" DWORD WINAPI GetCurrentDirectoryW(DWORD bufferLength, LPWSTR buffer)
{
    const std::u16string current = CurrentFolder();
    if (buffer == nullptr || bufferLength < current.size() + 1)
        return static_cast<DWORD>(current.size() + 1);
    current.copy(buffer, current.size());
    buffer[current.size()] = 0;
    return static_cast<DWORD>(current.size());
}

extern "C" BOOL WINAPI SetCurrentDirectoryW(LPCWSTR pathName)
{
    if (pathName == nullptr || *pathName == 0) {
        SetLastError(pathName == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_NAME);
        return FALSE;
    }
    // The full path is what gets stored, so a later change of folder does not alter its meaning.
    // The check below allows it at most 258 characters.
    std::u16string full = FullWindowsPath(pathName);
    // Windows keeps room for a trailing separator and the terminator.
    if (full.size() + 2 > MAX_PATH) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return FALSE;
    }
    // The folder must exist before it becomes current; a failure here leaves the former one in
    // force.
    const DWORD attributes = GetFileAttributesW(full.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // Below a root the folder is kept without its trailing separator, as Windows answers it.
    if (full.size() > 3 && full.back() == u'\\')
        full.pop_back();
    SetCurrentFolder(std::move(full));
    return TRUE;
}
