// The private-profile functions over INI files of the emulated machine.
#include "platform/WinIni.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <sys/stat.h>

#include "platform/WinFile.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuFile.h"
#include "platform/files/internal/HostFiles.h"
#include "platform/files/internal/IniFile.h"
#include "platform/kernel/internal/EnvironmentBlock.h"
#include "platform/kernel/internal/FileLock.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;
using namespace QvPlatform;

namespace {

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

std::optional<fs::path> IniPath(LPCWSTR fileName, DWORD& error, struct stat& found)
{
    std::u16string name = fileName != nullptr ? fileName : u"win.ini";
    if (name.find_first_of(u"\\/:") == std::u16string::npos) {
        EnsureMachineFolders();
        name = std::u16string(kWindowsFolder) + u"\\" + name;
    }
    return ResolveFileName(name.c_str(), error, found);
}

std::optional<fs::path> IniPath(LPCWSTR fileName, DWORD& error)
{
    struct stat found = {};
    return IniPath(fileName, error, found);
}

bool IsMissing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

using CIniText = std::shared_ptr<const CIniFile>;

// What tells one version of a file from another without reading it. A save renames a new file
// into place (a new inode); a writer that rewrites the file in place changes its times, but
// only to the file system's clock tick, so a version younger than kRacyNs is confirmed by its
// bytes until a read comes later than that.
struct CIniStamp
{
    uint64_t device = 0, inode = 0, size = 0;
    int64_t writeNs = 0, changeNs = 0;
    UINT codePage = 0; // an ANSI file's text depends on the machine's code page
    bool operator==(const CIniStamp&) const = default;
};

constexpr int64_t kRacyNs = 2'000'000'000; // above the coarsest file-time tick a host may use
constexpr size_t kMaxCachedFiles = 32;
constexpr size_t kMaxCachedBytes = 8u << 20; // a larger file is parsed at each read

struct CIniCacheEntry
{
    CIniStamp stamp;
    uint64_t hash = 0;    // of the bytes parsed
    bool settled = false; // read later than kRacyNs after its last change
    uint64_t lastUse = 0;
    uint64_t parses = 0; // of this path while it is kept
    CIniText text;
};

struct CIniCache
{
    std::mutex lock;
    std::map<fs::path, CIniCacheEntry> entries;
    uint64_t uses = 0;
    std::atomic<uint64_t> parses{0};
};

CIniCache& Cache()
{
    static auto* cache = new CIniCache; // profile reads may come from exit handlers
    return *cache;
}

int64_t NowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// known: the status the path's mapping took, which a regular file (not a link) shares with its
// stat; anything else is asked again.
std::optional<CIniStamp> StampOf(const fs::path& host, const struct stat* known = nullptr)
{
    struct stat st
    {};
    if (known != nullptr && S_ISREG(known->st_mode))
        st = *known;
    else if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    auto ns = [](const timespec& t) {
        return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    return CIniStamp{static_cast<uint64_t>(st.st_dev),
                     static_cast<uint64_t>(st.st_ino),
                     static_cast<uint64_t>(st.st_size),
                     ns(st.st_mtim),
                     ns(st.st_ctim),
                     GetACP()};
}

uint64_t HashOf(std::string_view bytes)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

CIniText Parsed(std::string_view bytes)
{
    ++Cache().parses;
    return std::make_shared<const CIniFile>(CIniFile::Parse(bytes));
}

// The parse of the file, shared while the file stays as it was; an empty one for a missing
// file; nothing, with the read's error, for a file that exists but cannot be read.
std::optional<CIniText> ReadIni(const fs::path& host, DWORD& error,
                                const struct stat* status = nullptr)
{
    CIniCache& cache = Cache();
    const int64_t readAt = NowNs();
    const auto stamp = StampOf(host, status);
    CIniText known;
    uint64_t knownHash = 0;
    if (stamp) {
        std::lock_guard guard(cache.lock);
        if (const auto it = cache.entries.find(host);
            it != cache.entries.end() && it->second.stamp == *stamp) {
            it->second.lastUse = ++cache.uses;
            if (it->second.settled)
                return it->second.text;
            known = it->second.text;
            knownHash = it->second.hash;
        }
    }

    const auto bytes = ReadRegularFile(host, error);
    if (!bytes) {
        if (IsMissing(error))
            return std::make_shared<const CIniFile>();
        return std::nullopt;
    }
    const uint64_t hash = HashOf(*bytes);
    CIniText text = known && knownHash == hash ? known : Parsed(*bytes);
    if (!stamp || stamp->size != bytes->size() || bytes->size() > kMaxCachedBytes)
        return text;

    std::lock_guard guard(cache.lock);
    if (cache.entries.size() >= kMaxCachedFiles && !cache.entries.contains(host)) {
        const auto oldest = std::min_element(
            cache.entries.begin(), cache.entries.end(),
            [](const auto& a, const auto& b) { return a.second.lastUse < b.second.lastUse; });
        cache.entries.erase(oldest);
    }
    const bool settled = std::max(stamp->writeNs, stamp->changeNs) + kRacyNs < readAt;
    CIniCacheEntry& entry = cache.entries[host];
    const uint64_t parses = entry.parses + (text != known ? 1 : 0);
    entry = CIniCacheEntry{*stamp, hash, settled, ++cache.uses, parses, text};
    return text;
}

// Saves replace the file whole, so a reader sees one version without taking the lock.
std::optional<CIniText> ReadIniOf(LPCWSTR fileName, DWORD& error)
{
    struct stat found = {};
    const auto host = IniPath(fileName, error, found);
    if (!host)
        return std::nullopt;
    return ReadIni(*host, error, &found);
}

// The lock file of an INI file, one per host path. It lives in the machine's own folder rather
// than beside the file, where Windows has no such file and a listing or a folder removal would
// meet it.
fs::path LockPathOf(const fs::path& host)
{
    uint64_t hash = 14695981039346656037ull; // FNV-1a; a collision only serialises two files
    for (const unsigned char c : host.native()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name(16, '0');
    for (size_t i = 0; i < name.size(); ++i)
        name[i] = kHex[(hash >> (60 - 4 * i)) & 0xF];
    return MachineRoot() / "locks" / "profile" / (name + ".lock");
}

// Reads, edits and writes back a file; edit returns whether it changed anything. Removals from
// a missing file make no file. The file's lock, held from the read to the rename, keeps every
// other process's edit.
BOOL EditIni(LPCWSTR fileName, bool removes, const std::function<bool(CIniFile&)>& edit)
{
    DWORD error = ERROR_SUCCESS;
    const auto host = IniPath(fileName, error);
    if (!host)
        return Fail(error);
    int err = 0;
    std::error_code ec;
    if (removes && !FactsOfPath(*host, err))
        return TRUE;
    if (!fs::is_directory(host->parent_path(), ec))
        return Fail(ERROR_PATH_NOT_FOUND);

    const fs::path lockPath = LockPathOf(*host);
    fs::create_directories(lockPath.parent_path(), ec);
    const CFileLock lock(lockPath);
    if (!lock.Held())
        return Fail(ERROR_ACCESS_DENIED);
    const auto facts = FactsOfPath(*host, err);
    if (!facts && removes)
        return TRUE;
    if (facts && (facts->IsDirectory() || facts->IsReadOnly()))
        return Fail(ERROR_ACCESS_DENIED);
    if (facts && !CanOpenNow(facts->id, FILE_WRITE_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE))
        return Fail(ERROR_SHARING_VIOLATION);

    const auto read = facts ? ReadIni(*host, error) : std::make_shared<const CIniFile>();
    if (!read)
        return Fail(error);
    auto ini = std::make_optional<CIniFile>(**read);
    if (!edit(*ini))
        return TRUE;
    struct stat st
    {};
    const mode_t mode = facts && ::stat(host->c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    if (!WriteFileAtomically(*host, ini->Serialize()))
        return Fail(ERROR_ACCESS_DENIED);
    ::chmod(host->c_str(), mode); // the temporary file came with owner-only rights
    return TRUE;
}

std::u16string_view TrimTrailingBlanks(std::u16string_view text)
{
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

std::u16string Unquoted(std::u16string_view value)
{
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == u'"' || value.front() == u'\''))
        value = value.substr(1, value.size() - 2);
    return std::u16string(value);
}

// What a string query answers: a list (sections or keys) or one value.
struct CAnswer
{
    bool isList = false;
    std::vector<std::u16string> list;
    std::optional<std::u16string> value;       // nothing: missing
    DWORD missingError = ERROR_FILE_NOT_FOUND; // or why the file could not be read
};

CAnswer Query(LPCWSTR appName, LPCWSTR keyName, LPCWSTR fileName)
{
    CAnswer answer;
    DWORD error = ERROR_SUCCESS;
    const auto read = ReadIniOf(fileName, error);
    if (!read && !IsMissing(error))
        answer.missingError = error;
    static const CIniFile kNone;
    const CIniFile& ini = read ? **read : kNone;
    if (appName == nullptr) {
        answer.isList = true;
        answer.list = ini.SectionNames();
    } else if (keyName == nullptr) {
        answer.isList = true;
        answer.list = ini.KeyNames(appName).value_or(std::vector<std::u16string>());
    } else if (auto value = ini.Value(appName, keyName)) {
        answer.value = Unquoted(*value);
    }
    return answer;
}

// The value a string query gives; the default (trailing blanks trimmed) for a missing one.
std::u16string ValueOrDefault(const CAnswer& answer, LPCWSTR defaultText)
{
    if (answer.value)
        return *answer.value;
    SetLastError(answer.missingError);
    return std::u16string(TrimTrailingBlanks(defaultText != nullptr ? defaultText : u""));
}

template <class Char>
DWORD CopyText(std::basic_string_view<Char> text, Char* out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    const size_t count = std::min<size_t>(text.size(), size - 1);
    text.copy(out, count);
    out[count] = 0;
    return static_cast<DWORD>(count);
}

// Strings each ended by a NUL, then one more NUL; cut to size - 2 and ended by two NULs.
template <class Char>
DWORD CopyList(const std::vector<std::basic_string<Char>>& items, Char* out, DWORD size)
{
    if (out == nullptr || size == 0)
        return 0;
    std::basic_string<Char> all;
    for (const auto& item : items) {
        all += item;
        all += Char(0);
    }
    if (all.size() < size) {
        all.copy(out, all.size());
        out[all.size()] = 0;
        if (all.empty() && size >= 2)
            out[1] = 0;
        return static_cast<DWORD>(all.size());
    }
    if (size < 2) {
        out[0] = 0;
        return 0;
    }
    all.copy(out, size - 2);
    out[size - 2] = 0;
    out[size - 1] = 0;
    return size - 2;
}

// The ANSI forms convert in the machine's ANSI code page.
std::optional<std::u16string> WideOf(LPCSTR text)
{
    if (text == nullptr)
        return std::nullopt;
    const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::u16string wide(static_cast<size_t>(std::max(size, 1)), u'\0');
    if (size <= 0 || MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size) != size)
        return std::u16string();
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

std::string AnsiOf(std::u16string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(std::max(size, 0)), '\0');
    if (size <= 0 || WideCharToMultiByte(CP_ACP, 0, text.data(), length, narrow.data(), size,
                                         nullptr, nullptr) != size)
        return {};
    return narrow;
}

const char16_t* PointerOf(const std::optional<std::u16string>& text)
{
    return text ? text->c_str() : nullptr;
}

std::vector<std::string> NarrowList(const std::vector<std::u16string>& items)
{
    std::vector<std::string> narrow;
    for (const auto& item : items)
        narrow.push_back(AnsiOf(item));
    return narrow;
}

// The lines of a section; nothing, with the last error set, when it is missing.
std::optional<std::vector<std::u16string>> SectionLinesOf(LPCWSTR appName, LPCWSTR fileName)
{
    DWORD error = ERROR_SUCCESS;
    const auto read = ReadIniOf(fileName, error);
    auto lines = read ? (*read)->SectionLines(appName) : std::nullopt;
    if (!lines)
        SetLastError(read || IsMissing(error) ? ERROR_FILE_NOT_FOUND : error);
    return lines;
}

UINT ParseInt(std::u16string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    UINT base = 10;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    UINT value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        UINT digit = 0;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        if (digit >= base)
            break;
        value = value * base + digit;
    }
    return negative ? 0u - value : value;
}

} // namespace

extern "C" DWORD WINAPI GetPrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName,
                                                 LPCWSTR defaultText, LPWSTR returnedString,
                                                 DWORD size, LPCWSTR fileName)
{
    const CAnswer answer = Query(appName, keyName, fileName);
    if (answer.isList)
        return CopyList(answer.list, returnedString, size);
    return CopyText(std::u16string_view(ValueOrDefault(answer, defaultText)), returnedString, size);
}

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultText,
                                                 LPSTR returnedString, DWORD size, LPCSTR fileName)
{
    const auto app = WideOf(appName), key = WideOf(keyName), file = WideOf(fileName);
    const auto defaultWide = WideOf(defaultText);
    const CAnswer answer = Query(PointerOf(app), PointerOf(key), PointerOf(file));
    if (answer.isList)
        return CopyList(NarrowList(answer.list), returnedString, size);
    const std::string value = AnsiOf(ValueOrDefault(answer, PointerOf(defaultWide)));
    return CopyText(std::string_view(value), returnedString, size);
}

extern "C" UINT WINAPI GetPrivateProfileIntW(LPCWSTR appName, LPCWSTR keyName, INT defaultValue,
                                             LPCWSTR fileName)
{
    if (appName == nullptr || keyName == nullptr)
        return static_cast<UINT>(defaultValue);
    const CAnswer answer = Query(appName, keyName, fileName);
    if (!answer.value || answer.value->empty()) {
        SetLastError(answer.missingError);
        return static_cast<UINT>(defaultValue);
    }
    return ParseInt(*answer.value);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR appName, LPWSTR returnedString,
                                                  DWORD size, LPCWSTR fileName)
{
    if (appName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto lines = SectionLinesOf(appName, fileName);
    return CopyList(lines.value_or(std::vector<std::u16string>()), returnedString, size);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionA(LPCSTR appName, LPSTR returnedString, DWORD size,
                                                  LPCSTR fileName)
{
    if (appName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto app = WideOf(appName), file = WideOf(fileName);
    const auto lines = SectionLinesOf(PointerOf(app), PointerOf(file));
    return CopyList(NarrowList(lines.value_or(std::vector<std::u16string>())), returnedString,
                    size);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR returnedBuffer, DWORD size,
                                                       LPCWSTR fileName)
{
    return GetPrivateProfileStringW(nullptr, nullptr, nullptr, returnedBuffer, size, fileName);
}

extern "C" BOOL WINAPI WritePrivateProfileStringW(LPCWSTR appName, LPCWSTR keyName, LPCWSTR text,
                                                  LPCWSTR fileName)
{
    if (appName == nullptr) {
        // All three null asks to flush a cache; there is none.
        return keyName == nullptr && text == nullptr ? TRUE : Fail(ERROR_INVALID_PARAMETER);
    }
    if (keyName == nullptr)
        return EditIni(fileName, true, [&](CIniFile& ini) { return ini.DeleteSection(appName); });
    if (text == nullptr)
        return EditIni(fileName, true,
                       [&](CIniFile& ini) { return ini.DeleteKey(appName, keyName); });
    return EditIni(fileName, false, [&](CIniFile& ini) {
        ini.SetValue(appName, keyName, text);
        return true;
    });
}

extern "C" BOOL WINAPI WritePrivateProfileSectionW(LPCWSTR appName, LPCWSTR lines, LPCWSTR fileName)
{
    if (appName == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (lines == nullptr)
        return WritePrivateProfileStringW(appName, nullptr, nullptr, fileName);
    std::vector<std::u16string> list;
    for (const char16_t* line = lines; *line != 0; line += WideLength(line) + 1)
        list.emplace_back(line);
    return EditIni(fileName, false, [&](CIniFile& ini) {
        ini.ReplaceSection(appName, list);
        return true;
    });
}

extern "C" BOOL WINAPI GetPrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPVOID data,
                                                UINT size, LPCWSTR fileName)
{
    if (section == nullptr || key == nullptr || (data == nullptr && size != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const CAnswer answer = Query(section, key, fileName);
    if (!answer.value)
        return Fail(answer.missingError);
    const std::u16string& text = *answer.value;
    if (text.size() != 2 * (static_cast<uint64_t>(size) + 1))
        return Fail(ERROR_BAD_LENGTH);
    std::vector<BYTE> bytes(size + 1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigitValue(text[2 * i]), low = HexDigitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return Fail(ERROR_INVALID_DATA);
        bytes[i] = static_cast<BYTE>(high * 16 + low);
    }
    BYTE sum = 0;
    for (UINT i = 0; i < size; ++i)
        sum = static_cast<BYTE>(sum + bytes[i]);
    if (sum != bytes[size])
        return Fail(ERROR_INVALID_DATA);
    if (size != 0)
        std::memcpy(data, bytes.data(), size);
    return TRUE;
}

extern "C" BOOL WINAPI WritePrivateProfileStructW(LPCWSTR section, LPCWSTR key, LPCVOID data,
                                                  UINT size, LPCWSTR fileName)
{
    if (section == nullptr || key == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (data == nullptr)
        return WritePrivateProfileStringW(section, key, nullptr, fileName);
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string text;
    text.reserve(2 * (static_cast<size_t>(size) + 1));
    BYTE sum = 0;
    auto append = [&](BYTE b) {
        text += kHex[b >> 4];
        text += kHex[b & 0xF];
    };
    for (UINT i = 0; i < size; ++i) {
        const BYTE b = static_cast<const BYTE*>(data)[i];
        sum = static_cast<BYTE>(sum + b);
        append(b);
    }
    append(sum);
    return WritePrivateProfileStringW(section, key, text.c_str(), fileName);
}

uint64_t QvEmu::IniFileParses()
{
    return Cache().parses;
}

uint64_t QvEmu::IniFileParses(std::u16string_view windowsPath)
{
    DWORD error = ERROR_SUCCESS;
    const auto host = ResolveFileName(std::u16string(windowsPath).c_str(), error);
    CIniCache& cache = Cache();
    std::lock_guard guard(cache.lock);
    const auto it = host ? cache.entries.find(*host) : cache.entries.end();
    return it != cache.entries.end() ? it->second.parses : 0;
}
