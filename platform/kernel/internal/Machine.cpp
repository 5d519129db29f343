// The emulated machine's root, its path mapping and the reset of cached facility state.
#include "platform/kernel/internal/Machine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/emu/EmuMachine.h"

namespace fs = std::filesystem;

namespace QvPlatform {
namespace {

struct CMachineState
{
    std::mutex lock;
    fs::path root;
    fs::path ownedTemporaryRoot; // removed when replaced or at exit
    std::vector<std::function<void()>> resetHooks;
    std::u16string userName;      // empty: the default
    std::u16string hostUserName;  // the default, once resolved
    uint64_t fixedClock = 0;      // 0: the host clock
    std::u16string currentFolder; // empty: "C:\\"

    ~CMachineState()
    {
        std::error_code ec;
        if (!ownedTemporaryRoot.empty())
            fs::remove_all(ownedTemporaryRoot, ec);
    }
};

CMachineState& State()
{
    static CMachineState state;
    return state;
}

fs::path MakeTemporaryRoot()
{
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec)
        base = "/tmp";
    std::string pattern = (base / "qvpf-machine-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

void PrepareRoot(const fs::path& root)
{
    std::error_code ec;
    fs::create_directories(root / "drive_c", ec);
}

// Caller holds the state lock.
void EnsureRoot(CMachineState& s)
{
    if (!s.root.empty())
        return;
    if (const char* env = std::getenv("QVPF_MACHINE_ROOT"); env != nullptr && *env != '\0') {
        s.root = fs::absolute(env);
    } else {
        s.root = MakeTemporaryRoot();
        s.ownedTemporaryRoot = s.root;
    }
    PrepareRoot(s.root);
}

void SwitchRoot(const fs::path& root, bool owned)
{
    std::vector<std::function<void()>> hooks;
    {
        CMachineState& s = State();
        std::lock_guard guard(s.lock);
        std::error_code ec;
        if (!s.ownedTemporaryRoot.empty() && s.ownedTemporaryRoot != root)
            fs::remove_all(s.ownedTemporaryRoot, ec);
        s.ownedTemporaryRoot = owned ? root : fs::path();
        s.root = root;
        s.userName.clear();
        s.fixedClock = 0;
        s.currentFolder.clear();
        PrepareRoot(root);
        hooks = s.resetHooks;
    }
    for (const auto& hook : hooks)
        hook();
}

bool IsSeparator(char16_t c)
{
    return c == u'\\' || c == u'/';
}

bool IsAsciiLetter(char16_t c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Whether an entry (of any type, links not followed) is at the host path, with its status.
bool EntryExists(const std::string& path, struct stat& st)
{
    return ::lstat(path.c_str(), &st) == 0;
}

bool EntryExists(const std::string& path)
{
    struct stat st = {};
    return EntryExists(path, st);
}

// Appends the entry of dir whose name equals name without regard to case to dir, the folder's
// own spelling kept; false, with dir unchanged, when there is none.
bool AppendMatchingEntry(std::string& dir, const std::string& name)
{
    const size_t joined = dir.size();
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    const size_t nameAt = dir.size();
    dir += name;
    if (EntryExists(dir))
        return true;
    dir.resize(nameAt);
    const std::u16string wanted = Utf8ToUtf16(name);
    bool found = false;
    if (DIR* folder = ::opendir(joined == 0 ? "." : dir.substr(0, joined).c_str())) {
        while (const dirent* entry = ::readdir(folder)) {
            const std::string_view entryName(entry->d_name);
            if (entryName == "." || entryName == "..")
                continue;
            if (EqualsNoCase(Utf8ToUtf16(entryName), wanted)) {
                dir += entryName;
                found = true;
                break;
            }
        }
        ::closedir(folder);
    }
    if (!found)
        dir.resize(joined);
    return found;
}

} // namespace

const fs::path& MachineRoot()
{
    CMachineState& s = State();
    std::lock_guard guard(s.lock);
    EnsureRoot(s);
    return s.root;
}

void OnMachineReset(std::function<void()> hook)
{
    CMachineState& s = State();
    std::lock_guard guard(s.lock);
    s.resetHooks.push_back(std::move(hook));
}

std::u16string CurrentFolder()
{
    CMachineState& s = State();
    std::lock_guard guard(s.lock);
    return s.currentFolder.empty() ? std::u16string(u"C:\\") : s.currentFolder;
}

void SetCurrentFolder(std::u16string fullPath)
{
    CMachineState& s = State();
    std::lock_guard guard(s.lock);
    s.currentFolder = std::move(fullPath);
}

std::u16string WithCurrentFolder(std::u16string_view path)
{
    if ((path.size() >= 2 && path[1] == u':') || path.starts_with(u"\\\\"))
        return std::u16string(path);
    const std::u16string current = CurrentFolder();
    if (!path.empty() && IsSeparator(path[0]))
        return current.substr(0, 2) + std::u16string(path);
    if (current.empty() || IsSeparator(current.back()))
        return current + std::u16string(path);
    return current + u'\\' + std::u16string(path);
}

std::optional<fs::path> HostPathOf(std::u16string_view path)
{
    struct stat found = {};
    return HostPathOf(path, found);
}

std::optional<fs::path> HostPathOf(std::u16string_view path, struct stat& found)
{
    found.st_mode = 0;
    // "\\?\C:\..." is the long-path form of the same name, which Windows takes literally.
    const bool literal = path.starts_with(u"\\\\?\\");
    if (literal)
        path.remove_prefix(4);
    if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]))
        return std::nullopt; // UNC names and devices ("\\.\pipe\...") are not on this machine
    std::u16string absolute;
    if (!literal && !(path.size() >= 2 && path[1] == u':')) {
        absolute = WithCurrentFolder(path);
        path = absolute;
    }

    char16_t drive = u'C';
    if (path.size() >= 2 && path[1] == u':') {
        if (!IsAsciiLetter(path[0]))
            return std::nullopt;
        drive = FoldCase(path[0]);
        path.remove_prefix(2);
    }

    // Split into components, resolving "." and ".." lexically and dropping the trailing dots and
    // blanks of each component ("abc.txt." is "abc.txt") as Windows does.
    std::vector<std::u16string_view> parts;
    parts.reserve(1 + static_cast<size_t>(std::count_if(path.begin(), path.end(), IsSeparator)));
    size_t pos = 0;
    while (pos <= path.size()) {
        size_t next = pos;
        while (next < path.size() && !IsSeparator(path[next]))
            ++next;
        std::u16string_view part = path.substr(pos, next - pos);
        if (part == u"..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (part != u".") {
            if (!literal)
                part = WithoutTrailingDotsAndBlanks(part);
            if (!part.empty())
                parts.push_back(part);
        }
        pos = next + 1;
    }

    // The host path is joined as text and parsed once: appending component by component
    // re-splits the whole path at every step. Each name is kept as its place in the text.
    std::string text;
    if (drive != u'Z') {
        const std::string& root = MachineRoot().native();
        text.reserve(root.size() + 8 + path.size() + path.size() / 2);
        text = root;
        if (!text.ends_with('/'))
            text += '/';
        text += "drive_";
        text += static_cast<char>(drive - u'A' + 'a');
    }
    const size_t hostLength = text.size();
    std::vector<std::pair<size_t, size_t>> names; // offset and length in text
    names.reserve(parts.size());
    for (const auto part : parts) {
        text += '/';
        const size_t start = text.size();
        AppendUtf8(text, part);
        if (text.find('\0', start) != std::string::npos)
            return std::nullopt;
        names.emplace_back(start, text.size() - start);
    }
    if (text.empty())
        text = "/";
    // Names are mostly written as they are stored: one status call then settles the whole path.
    // Otherwise each name is matched in its folder, as text: a path object re-splits its whole
    // text at every join.
    if (EntryExists(text, found))
        return fs::path(std::move(text));
    found.st_mode = 0;
    // The longest prefix that exists as written needs no matching; it is mostly all but the last
    // name (a file about to be made), so it is looked for from the end.
    size_t exact = names.size();
    while (exact > 0) {
        --exact;
        const size_t end = names[exact].first - 1; // the separator before that name
        if (end <= hostLength || EntryExists(text.substr(0, end)))
            break;
    }
    std::string host = hostLength == 0 ? std::string("/") : text.substr(0, hostLength);
    if (exact > 0)
        host = text.substr(0, names[exact].first - 1);
    bool exists = true;
    for (size_t i = exact; i < names.size(); ++i) {
        const std::string name = text.substr(names[i].first, names[i].second);
        if (exists && AppendMatchingEntry(host, name))
            continue;
        exists = false;
        if (host.back() != '/')
            host += '/';
        host += name;
    }
    return fs::path(std::move(host));
}

std::u16string WindowsPathOf(const fs::path& hostPath)
{
    const fs::path absolute = hostPath.lexically_normal();
    const fs::path root = MachineRoot().lexically_normal();
    const fs::path relative = absolute.lexically_relative(root);
    std::u16string result;
    auto appendParts = [&](auto begin, auto end) {
        for (auto it = begin; it != end; ++it) {
            if (it->empty())
                continue;
            result += u'\\';
            result += Utf8ToUtf16(it->string());
        }
    };
    if (!relative.empty() && *relative.begin() != "..") {
        const std::string driveFolder = relative.begin()->string();
        if (driveFolder.size() == 7 && driveFolder.starts_with("drive_") && driveFolder[6] >= 'a' &&
            driveFolder[6] <= 'z') {
            result = std::u16string(1, static_cast<char16_t>(driveFolder[6] - 'a' + u'A')) + u":";
            appendParts(std::next(relative.begin()), relative.end());
            return result.size() == 2 ? result + u"\\" : result;
        }
    }
    result = u"Z:";
    appendParts(std::next(absolute.begin()), absolute.end());
    return result.size() == 2 ? result + u"\\" : result;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendUtf8(out, text);
    return out;
}

void AppendUtf8(std::string& out, std::u16string_view text)
{
    // Names are mostly ASCII: the leading run of it is copied into room made once.
    size_t ascii = 0;
    while (ascii < text.size() && text[ascii] < 0x80)
        ++ascii;
    const size_t at = out.size();
    out.resize(at + ascii);
    for (size_t k = 0; k < ascii; ++k)
        out[at + k] = static_cast<char>(text[k]);
    for (size_t i = ascii; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        uint32_t c = 0xFFFD;
        size_t len = 1;
        auto cont = [&](size_t k) {
            return i + k < text.size() && (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        };
        auto bits = [&](size_t k) { return static_cast<unsigned char>(text[i + k]) & 0x3Fu; };
        if (b0 < 0x80) {
            c = b0;
        } else if (b0 >= 0xC2 && b0 <= 0xDF && cont(1)) {
            c = ((b0 & 0x1Fu) << 6) | bits(1);
            len = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF && cont(1) && cont(2)) {
            c = ((b0 & 0x0Fu) << 12) | (bits(1) << 6) | bits(2);
            len = 3;
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) {
                c = 0xFFFD;
                len = 1;
            }
        } else if (b0 >= 0xF0 && b0 <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            c = ((b0 & 0x07u) << 18) | (bits(1) << 12) | (bits(2) << 6) | bits(3);
            len = 4;
            if (c < 0x10000 || c > 0x10FFFF) {
                c = 0xFFFD;
                len = 1;
            }
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

namespace {

struct CCaseRow
{
    char16_t from, to;
};

constexpr CCaseRow kCaseRows[] = {
#include "platform/kernel/internal/CaseFold.inc"
};
static_assert(std::is_sorted(std::begin(kCaseRows), std::end(kCaseRows),
                             [](const auto& a, const auto& b) { return a.from < b.from; }));

// The upper-case form of every UTF-16 unit, built while compiling.
struct CFoldTable
{
    char16_t upper[0x10000];
    constexpr CFoldTable() : upper()
    {
        for (size_t c = 0; c < std::size(upper); ++c)
            upper[c] = static_cast<char16_t>(c);
        for (const CCaseRow& row : kCaseRows)
            upper[row.from] = row.to;
    }
};

constexpr CFoldTable kFolds;

} // namespace

char16_t FoldCase(char16_t c)
{
    return kFolds.upper[c];
}

std::u16string_view WithoutTrailingDotsAndBlanks(std::u16string_view name)
{
    while (!name.empty() && (name.back() == u'.' || name.back() == u' '))
        name.remove_suffix(1);
    return name;
}

// The registry compares names with these on every key and value it looks up: they read the table
// directly, as a call of the exported FoldCase cannot be inlined.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && kFolds.upper[a[i]] != kFolds.upper[b[i]])
            return false;
    return true;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        const char16_t x = kFolds.upper[a[i]];
        const char16_t y = kFolds.upper[b[i]];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

size_t WideLength(const char16_t* text)
{
    size_t n = 0;
    if (text != nullptr)
        while (text[n] != 0)
            ++n;
    return n;
}

// The host's name for the process's user. getpwuid's record is shared by the whole process, so
// the reentrant form is used; its buffer grows while the record does not fit.
std::u16string ResolveHostUserName()
{
    if (const char* env = std::getenv("QVPF_USER"); env != nullptr && *env != '\0')
        return Utf8ToUtf16(env);
    std::vector<char> buffer(1024);
    for (;;) {
        passwd record{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &record, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (size_t{1} << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found != nullptr && found->pw_name != nullptr && *found->pw_name != 0)
            return Utf8ToUtf16(found->pw_name);
        return u"User";
    }
}

std::u16string CurrentUserName()
{
    // Resolved once, under the lock: every resolve of HKEY_CURRENT_USER asks for the name.
    CMachineState& s = State();
    std::lock_guard guard(s.lock);
    if (!s.userName.empty())
        return s.userName;
    if (s.hostUserName.empty())
        s.hostUserName = ResolveHostUserName();
    return s.hostUserName;
}

uint64_t NowFileTime()
{
    {
        CMachineState& s = State();
        std::lock_guard guard(s.lock);
        if (s.fixedClock != 0)
            return s.fixedClock;
    }
    // 1601-01-01 to 1970-01-01 in 100 ns units.
    constexpr uint64_t kUnixEpoch = 116444736000000000ull;
    const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    return kUnixEpoch + static_cast<uint64_t>(since1970.count() / 100);
}

bool WriteFileAtomically(const fs::path& path, std::string_view bytes)
{
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::string pattern = (path.parent_path() / (path.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    // No fsync: the rename alone keeps readers from torn files, and the emulated machine
    // never loses power.
    const bool written = done == bytes.size();
    ::close(fd);
    if (!written || std::rename(pattern.c_str(), path.c_str()) != 0) {
        ::unlink(pattern.c_str());
        return false;
    }
    return true;
}

} // namespace QvPlatform

namespace QvEmu {

void UseMachine(const fs::path& root)
{
    QvPlatform::SwitchRoot(fs::absolute(root), false);
}

fs::path UseFreshMachine()
{
    fs::path root = QvPlatform::MakeTemporaryRoot();
    QvPlatform::SwitchRoot(root, true);
    return root;
}

const fs::path& MachineRoot()
{
    return QvPlatform::MachineRoot();
}

std::optional<fs::path> HostPathOf(std::u16string_view windowsPath)
{
    return QvPlatform::HostPathOf(windowsPath);
}

std::u16string WindowsPathOf(const fs::path& hostPath)
{
    return QvPlatform::WindowsPathOf(hostPath);
}

void OnMachineReset(std::function<void()> hook)
{
    QvPlatform::OnMachineReset(std::move(hook));
}

void SetUserName(const std::u16string& name)
{
    QvPlatform::CMachineState& s = QvPlatform::State();
    std::lock_guard guard(s.lock);
    s.userName = name;
}

void SetClock(uint64_t fileTime)
{
    QvPlatform::CMachineState& s = QvPlatform::State();
    std::lock_guard guard(s.lock);
    s.fixedClock = fileTime;
}

} // namespace QvEmu
