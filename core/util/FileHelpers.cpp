// File facts, path tests, dependent files and the temporary folder.
#include "core/util/FileHelpers.h"

#include <vector>

#include "core/util/AsciiText.h"
#include "core/util/CDriverInfo.h"
#include "core/util/CHandleOwner.h"
#include "platform/WinEnv.h"
#include "platform/WinFile.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinSecurity.h"
#include "platform/WinSystem.h"

namespace Qvpf {

uint32_t GetFileSizeByName(const std::u16string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileFacts(path, data))
        return 0;
    // An empty file gives 0 as well, so 0 alone does not prove that the file is missing.
    return data.nFileSizeLow;
}

bool GetFileFindData(std::u16string path, WIN32_FIND_DATAW& data)
{
    // Filled locally and copied only on success, which keeps the caller's data untouched on
    // failure.
    WIN32_FIND_DATAW found{};
    const CFindHandle find(FindFirstFileW(path.c_str(), &found));
    if (!find)
        return false;
    data = found;
    return true;
}

bool GetFileFacts(const std::u16string& path, WIN32_FILE_ATTRIBUTE_DATA& data)
{
    // A search reads a pattern, a folder's own entries or a name after a drive or a separator in
    // ways of its own: those go through the search. Any other path names one entry, whose facts
    // a direct look-up reports alike.
    const size_t cut = path.find_last_of(u"\\/:");
    // The part behind the last separator or colon, or the whole path without one. "C:\spool\"
    // leaves it empty: a search fails on such a path while a direct look-up would report the
    // folder, so it has to go through the search.
    const std::u16string_view last =
        std::u16string_view(path).substr(cut == std::u16string::npos ? 0 : cut + 1);
    // '<', '>' and '"' act as wildcards in Windows file searches too, besides '*' and '?'.
    if (last.empty() || last == u"." || last == u".." ||
        path.find_first_of(u"*?<>\"") != std::u16string::npos) {
        WIN32_FIND_DATAW found{};
        if (!GetFileFindData(path, found))
            return false;
        // Filled by position: the order must stay that of the structure's fields, with the high
        // half of the size before the low half.
        data = {found.dwFileAttributes, found.ftCreationTime, found.ftLastAccessTime,
                found.ftLastWriteTime,  found.nFileSizeHigh,  found.nFileSizeLow};
        return true;
    }
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &facts))
        return false;
    data = facts;
    return true;
}

namespace {

// The SID of the process's user, or empty when the token cannot be read.
std::vector<BYTE> CurrentUserSid()
{
    CFileHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Out()))
        return {};
    std::vector<BYTE> buffer;
    DWORD needed = 0;
    // This first call only asks for the size, so failing with ERROR_INSUFFICIENT_BUFFER is the
    // expected result and anything else ends the attempt. The minimum size ensures that a whole
    // TOKEN_USER can be read below.
    if (GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(TOKEN_USER))
        return {};
    buffer.resize(needed);
    if (!GetTokenInformation(token.Get(), TokenUser, buffer.data(), needed, &needed))
        return {};
    // The SID lies inside `buffer`, so its bytes are copied out before the buffer goes away.
    const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
    const auto* bytes = static_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(sid));
}

} // namespace

// Everything is asked of the open handle and not of a path, so the answer holds for the very file
// the caller reads, even if its name later points to another one.
bool IsTrustedPlainFile(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0)
        return false;
    // `owner` will point into the descriptor, which therefore has to live until the comparisons
    // are done.
    PSID owner = nullptr;
    CLocalMemory<> descriptor;
    if (GetSecurityInfo(file, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                        nullptr, descriptor.Out()) != ERROR_SUCCESS)
        return false;
    // Not const because EqualSid takes plain pointers. When the user cannot be read, only
    // ownership by the administrators passes.
    std::vector<BYTE> user = CurrentUserSid();
    return IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
           (!user.empty() && EqualSid(owner, user.data()));
}

bool IsBareFileName(std::u16string_view name)
{
    // The two dots are refused anywhere in the name, so "a..b" fails too.
    if (name.empty() || name.find(u"..") != std::u16string_view::npos)
        return false;
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

std::u16string OwnModuleFolder()
{
    constexpr DWORD kModulePathMax = 260;
    // Its address lies in this module's image, which lets the system find the plug-in and not the
    // program that loaded it. The reference count stays unchanged, so there is nothing to release.
    static const int kMarker = 0;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&kMarker), &self))
        return {};
    WCHAR path[kModulePathMax] = {};
    const DWORD length = GetModuleFileNameW(self, path, kModulePathMax);
    // A path that does not fit is cut and reported with the full buffer size, so that length
    // counts as failure.
    if (length == 0 || length >= kModulePathMax)
        return {};
    std::u16string folder(path, length);
    const size_t slash = folder.find_last_of(u'\\');
    if (slash == std::u16string::npos)
        return {};
    folder.erase(slash + 1);
    return folder;
}

bool IsPlainFilePath(std::u16string_view path)
{
    constexpr std::u16string_view kPipePrefix = u"\\\\.\\pipe\\";
    if (path.empty())
        return false;
    // A path shorter than the prefix stays shorter after substr and so cannot equal it.
    return !EqualsAsciiNoCase(path.substr(0, kPipePrefix.size()), kPipePrefix);
}

bool IsFullFilePath(std::u16string_view path)
{
    // The length is tested before the characters are read. "C:name" fails because it depends on
    // the drive's current folder, and "C:/name" because only the backslash counts.
    const bool drive = path.size() >= 3 &&
                       ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')) &&
                       path[1] == u':' && path[2] == u'\\';
    const bool network = path.size() >= 3 && path[0] == u'\\' && path[1] == u'\\' && path[2] != u'\\';
    return drive || network;
}

bool HasFileExtension(std::u16string_view path, std::u16string_view extension)
{
    // The last dot may stand in a folder name: "C:\a.b\c" compares ".b\c", which equals no
    // ordinary extension.
    const size_t dot = path.rfind(u'.');
    if (dot == std::u16string_view::npos)
        return false;
    return EqualsAsciiNoCase(path.substr(dot), extension);
}

std::u16string FindDependentFile(HANDLE printer, std::u16string_view extension, size_t maxChars)
{
    const CDriverInfo3 driver(printer);
    const DRIVER_INFO_3W* info = driver.Get();
    if (!info || !info->pDependentFiles)
        return {};
    // A list of NUL-terminated names ended by an empty one.
    for (const WCHAR* entry = info->pDependentFiles; *entry;) {
        const std::u16string_view name(entry);
        // Strictly shorter, so the name and its terminator fit a buffer of maxChars. The result is
        // a copy and does not depend on `driver`.
        if (name.size() < maxChars && HasFileExtension(name, extension))
            return std::u16string(name);
        // Steps over the name and its NUL; behind the last name this lands on the empty one, which
        // ends the loop.
        entry += name.size() + 1;
    }
    return {};
}

bool GetTempFolderPath(std::u16string& path)
{
    // Tried in this order. With a null token only the system's variables are used, not those of a
    // user.
    for (const char16_t* candidate : {u"%TMP%\\", u"%TEMP%\\", u"%windir%\\"}) {
        WCHAR expanded[MAX_PATH] = {};
        // A failed expansion, such as one too long for the buffer, moves on to the next candidate.
        if (!ExpandEnvironmentStringsForUserW(nullptr, candidate, expanded, MAX_PATH))
            continue;
        // An undefined variable is left as it is written.
        if (std::u16string_view(expanded) != candidate) {
            // The backslash is part of the pattern, so a file name can be appended directly.
            path = expanded;
            return true;
        }
    }
    return false;
}

} // namespace Qvpf
