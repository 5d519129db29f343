// The machine's environment block, its expansion and the shell's standard folders.
#include "platform/WinEnv.h"

#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "platform/WinSystem.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuEnv.h"
#include "platform/kernel/internal/EnvironmentBlock.h"
#include "platform/kernel/internal/Machine.h"

namespace fs = std::filesystem;
using namespace QvPlatform;

namespace {

// Answers environment and standard-folder queries from built-in defaults, overlaid with the
// changes the process makes. Lookup is the common path for GetEnvironmentVariableW and Expand: it
// makes the current user's folders if needed, then tries the changes, then DefaultValue. Change
// records a new value or a removal. One mutex guards the changes and the installed marks; it is
// not recursive, so Lookup, Change and EnsureMachineFolders lock it themselves and EnsureInstalled
// expects it held. The folder functions work from kFolders and do not consult the variables, so
// setting APPDATA does not move SHGetFolderPathW.
struct CVariable
{
    std::u16string name;
    std::optional<std::u16string> value; // nothing: removed
};

struct CEnvironment
{
    std::mutex lock;
    // Holds at most one entry per name, compared without case, because Change overwrites a match.
    // A removal must stay as an entry: erasing it would bring the default back.
    std::vector<CVariable> changes; // made by the process, over the defaults
    bool installed = false;
    std::u16string installedFor; // the user whose folders were created
};

CEnvironment& Env()
{
    // Lives to process exit.
    static QvPlatform::NoDestructor<CEnvironment> env(QvPlatform::kSetUp, [](CEnvironment* e) {
        OnMachineReset([e] {
            std::lock_guard guard(e->lock);
            e->changes.clear();
            // The next lookup makes the folders again. The user's name may stay, since
            // EnsureInstalled tests this flag first.
            e->installed = false;
        });
    });
    return *env;
}

// The name GetComputerNameW gives, so that both agree.
std::u16string ComputerName()
{
    WCHAR name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // On input the size counts the terminator; on success it comes back without it, so it is the
    // length of the string built below.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return {};
    return std::u16string(name, size);
}

std::u16string ProfileOf(const std::u16string& user)
{
    return u"C:\\Users\\" + user;
}

// The value of a default variable, made only for the name asked: the computer's name is a system
// call and most names are asked for one at a time.
std::optional<std::u16string> DefaultValue(std::u16string_view name, const std::u16string& user)
{
    enum class EDefault
    {
        Fixed,
        Profile,
        ProfileBelow,
        ComputerName,
        UserName
    };
    struct CDefaultRow
    {
        std::u16string_view name;
        EDefault kind;
        std::u16string_view text; // the value, or what follows the profile
    };
    static constexpr CDefaultRow kDefaults[] = {
        {u"ALLUSERSPROFILE", EDefault::Fixed, u"C:\\ProgramData"},
        {u"APPDATA", EDefault::ProfileBelow, u"\\AppData\\Roaming"},
        {u"COMPUTERNAME", EDefault::ComputerName, u""},
        {u"LOCALAPPDATA", EDefault::ProfileBelow, u"\\AppData\\Local"},
        {u"OS", EDefault::Fixed, u"Windows_NT"},
        {u"ProgramData", EDefault::Fixed, u"C:\\ProgramData"},
        {u"ProgramFiles", EDefault::Fixed, u"C:\\Program Files"},
        {u"PUBLIC", EDefault::Fixed, u"C:\\Users\\Public"},
        {u"SystemDrive", EDefault::Fixed, u"C:"},
        {u"SystemRoot", EDefault::Fixed, kWindowsFolder},
        {u"TEMP", EDefault::ProfileBelow, u"\\AppData\\Local\\Temp"},
        {u"TMP", EDefault::ProfileBelow, u"\\AppData\\Local\\Temp"},
        {u"USERNAME", EDefault::UserName, u""},
        {u"USERPROFILE", EDefault::Profile, u""},
        {u"windir", EDefault::Fixed, kWindowsFolder},
    };
    for (const CDefaultRow& row : kDefaults) {
        if (!EqualsNoCase(row.name, name))
            continue;
        switch (row.kind) {
        case EDefault::Fixed:
            return std::u16string(row.text);
        case EDefault::Profile:
            return ProfileOf(user);
        case EDefault::ProfileBelow:
            return ProfileOf(user) + std::u16string(row.text);
        case EDefault::ComputerName:
            return ComputerName();
        case EDefault::UserName:
            return user;
        }
    }
    return std::nullopt;
}

struct CFolderRow
{
    int csidl;
    std::u16string_view path; // "~" stands for the user's profile
};
constexpr CFolderRow kFolders[] = {
    // sorted by CSIDL
    {CSIDL_PERSONAL, u"~\\Documents"},
    {CSIDL_APPDATA, u"~\\AppData\\Roaming"},
    {CSIDL_LOCAL_APPDATA, u"~\\AppData\\Local"},
    {CSIDL_COMMON_APPDATA, u"C:\\ProgramData"},
    {CSIDL_WINDOWS, u"C:\\Windows"},
    {CSIDL_SYSTEM, u"C:\\Windows\\System32"},
    {CSIDL_PROGRAM_FILES, u"C:\\Program Files"},
    {CSIDL_PROFILE, u"~"},
    {CSIDL_COMMON_DOCUMENTS, u"C:\\Users\\Public\\Documents"},
};

std::u16string FolderPath(const CFolderRow& row, const std::u16string& user)
{
    // Dropping the "~" leaves what follows the profile, so the row that is "~" alone gives the
    // profile folder itself.
    if (row.path.starts_with(u"~"))
        return ProfileOf(user) + std::u16string(row.path.substr(1));
    return std::u16string(row.path);
}

bool CreateFolder(std::u16string_view windowsPath)
{
    // The folder mostly exists: the status the path's mapping took settles it.
    struct stat found = {};
    // The status starts zeroed, so a path for which nothing was filled in does not pass for a
    // directory below.
    const auto host = HostPathOf(windowsPath, found);
    std::error_code ec;
    if (!host)
        return false;
    if (S_ISDIR(found.st_mode))
        return true;
    fs::create_directories(*host, ec);
    // The answer comes from what is on disk, not from create_directories, which also returns false
    // when the folder was already there.
    return fs::is_directory(*host, ec);
}

// The folders a Windows installation has: made on the first use of a machine and of a user.
// Caller holds the environment's lock.
void EnsureInstalled(CEnvironment& env, const std::u16string& user)
{
    // Just one user is remembered, so switching from one user to another and back runs the loop
    // again; that is harmless, as existing folders are left alone.
    if (env.installed && env.installedFor == user)
        return;
    for (const CFolderRow& row : kFolders)
        (void)CreateFolder(FolderPath(row, user));
    (void)CreateFolder(ProfileOf(user) + u"\\AppData\\Local\\Temp");
    // Set whatever CreateFolder returned: a folder that could not be made is not tried again until
    // a reset or a change of user.
    env.installed = true;
    env.installedFor = user;
}

std::optional<std::u16string> Lookup(std::u16string_view name)
{
    const std::u16string user = CurrentUserName();
    CEnvironment& env = Env();
    std::lock_guard guard(env.lock);
    // Done before the name is looked at, so a caller that asks for TEMP and opens a file there
    // finds the folder already made.
    EnsureInstalled(env, user);
    // The first match decides. For a removed variable it returns nothing, without falling through
    // to the default.
    for (const CVariable& change : env.changes)
        if (EqualsNoCase(change.name, name))
            return change.value;
    // Still runs under the lock, so nothing DefaultValue calls may look up a variable, or the
    // thread would block on itself.
    return DefaultValue(name, user);
}

void Change(std::u16string_view name, std::optional<std::u16string> value)
{
    CEnvironment& env = Env();
    std::lock_guard guard(env.lock);
    for (CVariable& change : env.changes) {
        if (EqualsNoCase(change.name, name)) {
            // Replaces the name as well, so the entry takes the latest spelling.
            change = {std::u16string(name), std::move(value)};
            return;
        }
    }
    env.changes.push_back({std::u16string(name), std::move(value)});
}

// Replaces each %name% that Lookup knows. The inserted value is not scanned again, and the lock is
// taken per name, so another thread's change can fall between two names.
std::u16string Expand(std::u16string_view source)
{
    std::u16string result;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source[i] == u'%') {
            const size_t close = source.find(u'%', i + 1);
            // An empty name, as in "%%", is not looked up, so its first '%' is copied. With
            // "%no%OS%" and no variable "no", the text "%no" is copied and then %OS% is replaced,
            // giving "%noWindows_NT".
            if (close != std::u16string_view::npos && close > i + 1) {
                if (auto value = Lookup(source.substr(i + 1, close - i - 1))) {
                    result += *value;
                    i = close;
                    continue;
                }
            }
            // An undefined name stays; its closing '%' may open the next one.
        }
        result += source[i];
    }
    return result;
}

} // namespace

namespace QvPlatform {

std::optional<std::u16string> EnvironmentValue(std::u16string_view name)
{
    return Lookup(name);
}

void EnsureMachineFolders()
{
    const std::u16string user = CurrentUserName();
    CEnvironment& env = Env();
    std::lock_guard guard(env.lock);
    EnsureInstalled(env, user);
}

} // namespace QvPlatform

namespace QvEmu {

// Passing nothing removes the variable, defaults included. The name is not checked here as
// SetEnvironmentVariableW does.
void SetEnvironment(std::u16string_view name, std::optional<std::u16string_view> value)
{
    Change(name, value ? std::optional<std::u16string>(*value) : std::nullopt);
}

} // namespace QvEmu

extern "C" DWORD WINAPI GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto value = Lookup(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    // Too small a buffer is left untouched and the answer counts the terminator: "Windows_NT" has
    // 10 characters, so size 10 returns 11, while size 11 copies it and returns 10. A result below
    // the given size therefore means success.
    if (buffer == nullptr || size <= value->size())
        return static_cast<DWORD>(value->size() + 1);
    value->copy(buffer, value->size());
    buffer[value->size()] = 0;
    if (value->empty())
        SetLastError(ERROR_SUCCESS); // tells an empty value from a missing one
    return static_cast<DWORD>(value->size());
}

// A null value removes the variable, and an empty one keeps it with no text. Skipping the first
// character in the check accepts "=C:" and refuses "A=B"; the test for an empty name must come
// first, so that name + 1 stays inside the string.
extern "C" BOOL WINAPI SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    // A name may begin with '=' (the drives' current folders) but hold none after that.
    if (name == nullptr || *name == 0 ||
        std::u16string_view(name + 1).find(u'=') != std::u16string_view::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Change(name, value ? std::optional<std::u16string>(value) : std::nullopt);
    return TRUE;
}

// The result is the size needed with the terminator, whether or not anything was written. A caller
// learns of a short buffer by comparing the result with the size it passed.
extern "C" DWORD WINAPI ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size)
{
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string result = Expand(source);
    if (destination != nullptr && size > result.size()) {
        result.copy(destination, result.size());
        destination[result.size()] = 0;
    }
    return static_cast<DWORD>(result.size() + 1);
}

// Unlike ExpandEnvironmentStringsW, this reports a short buffer as a failure. The user's handle is
// ignored: names resolve for the current user.
extern "C" BOOL WINAPI ExpandEnvironmentStringsForUserW(HANDLE, LPCWSTR source, LPWSTR destination,
                                                        DWORD size)
{
    if (source == nullptr || destination == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::u16string result = Expand(source);
    if (size <= result.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    result.copy(destination, result.size());
    destination[result.size()] = 0;
    return TRUE;
}

extern "C" HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path)
{
    if (path == nullptr)
        return E_INVALIDARG;
    // Every failure past this point leaves the caller with an empty string.
    path[0] = 0;
    // The flags share the number with the folder, so they are taken off before the search and
    // tested on the original value further down.
    const int csidl = folder & ~CSIDL_FLAG_MASK;
    const CFolderRow* row = nullptr;
    for (const CFolderRow& candidate : kFolders)
        if (candidate.csidl == csidl)
            row = &candidate;
    if (row == nullptr)
        return E_INVALIDARG;

    EnsureMachineFolders();
    const std::u16string user = CurrentUserName();
    const std::u16string result = FolderPath(*row, user);
    // MAX_PATH counts the terminator, so 259 characters is the longest result that fits.
    if (result.size() >= MAX_PATH)
        return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (folder & CSIDL_FLAG_CREATE) {
        // EnsureMachineFolders does its work once, so a folder deleted since then has to be made
        // here.
        if (!CreateFolder(result))
            return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    } else if (!(folder & CSIDL_FLAG_DONT_VERIFY)) {
        struct stat found = {};
        const auto host = HostPathOf(result, found);
        std::error_code ec;
        if (!host || (!S_ISDIR(found.st_mode) && !fs::is_directory(*host, ec)))
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    result.copy(path, result.size());
    path[result.size()] = 0;
    return S_OK;
}

namespace {

// Follows the same size rule as GetEnvironmentVariableW: C:\Windows has 10 characters and needs a
// buffer of 11. It does not check or create the folder, and gives 0 for a number kFolders lacks.
UINT CopyFolder(int csidl, LPWSTR buffer, UINT size)
{
    for (const CFolderRow& row : kFolders) {
        if (row.csidl != csidl)
            continue;
        const std::u16string path = FolderPath(row, CurrentUserName());
        if (buffer == nullptr || size <= path.size())
            return static_cast<UINT>(path.size() + 1);
        path.copy(buffer, path.size());
        buffer[path.size()] = 0;
        return static_cast<UINT>(path.size());
    }
    return 0;
}

} // namespace

extern "C" UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size)
{
    return CopyFolder(CSIDL_WINDOWS, buffer, size);
}

extern "C" UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size)
{
    return CopyFolder(CSIDL_SYSTEM, buffer, size);
}
