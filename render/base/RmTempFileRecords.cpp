// The temp-file records: keys below the base path, the time stamp and the purge.
#include "render/base/RmTempFileRecords.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "render/base/RmLocks.h"
#include "platform/WinFile.h"
#include "platform/WinReg.h"
#include "platform/WinTime.h"

namespace Qvpf {

namespace {

// Keeps one registry key per temporary file so that a later purge can delete what was left over.
// RegisterTempFile and UnregisterTempFile turn a file path into a key name through RecordKey, and
// PurgeRegisteredTempFiles walks those keys and turns each name back into a path. The base path is
// shared by the whole process and is read and replaced under the TempFileBase lock.
constexpr char16_t kTempFileKey[] = u"TempFile\\";
constexpr DWORD kRecordNameChars = 260;

// A fixed buffer: the module may be unloaded without its statics being destroyed.
struct BasePathBuffer
{
    char16_t text[kTempFileBaseChars] = {};
    BasePathBuffer()
    {
        std::copy(std::begin(kBuiltinTempFileBase), std::end(kBuiltinTempFileBase), text);
    }
};

// Returns the shared buffer itself, so the caller must hold the TempFileBase lock for as long as
// it uses the pointer.
char16_t* BasePath()
{
    static BasePathBuffer path;
    return path.text;
}

std::u16string RecordsKey()
{
    std::u16string key;
    {
        CRmLockScope lock(ERmLock::TempFileBase);
        key = BasePath();
    }
    return key + kTempFileKey;
}

std::u16string RecordKey(LPCWSTR path)
{
    // A backslash in a key name would start a subkey, so the path is stored with slashes:
    // C:\Temp\a.tmp becomes the single key C:/Temp/a.tmp. The change is made on a copy, not on the
    // caller's text.
    std::u16string name(path);
    SlashPath(name.data());
    return RecordsKey() + name;
}

// "[yyyy,mm/dd,hh:mm:ss]" of the local time.
std::u16string TimeStamp()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // The text takes 21 characters for a four-digit year, so 32 leaves room for the terminator.
    char text[32];
    const int n = std::snprintf(text, sizeof(text), "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear,
                                now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
    return std::u16string(text, text + (n > 0 ? n : 0));
}

// The file is gone, or was there and is deleted now.
bool GoneOrDeleted(LPCWSTR path)
{
    // This handle must be closed before DeleteFileW is called: it does not share delete access and
    // would itself block the deletion.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    (void)CloseHandle(file);
    return DeleteFileW(path) != FALSE;
}

} // namespace

int SetTempFileBasePath(LPCWSTR path)
{
    if (path == nullptr)
        return -1;
    const std::u16string_view text(path);
    // A path that does not fit is refused whole: a cut one would name another key.
    if (text.empty() || text.size() >= kTempFileBaseChars)
        return -1;
    CRmLockScope lock(ERmLock::TempFileBase);
    char16_t* base = BasePath();
    std::copy(text.begin(), text.end(), base);
    base[text.size()] = 0;
    return 0;
}

std::u16string GetTempFileBasePath()
{
    CRmLockScope lock(ERmLock::TempFileBase);
    return BasePath();
}

void SlashPath(LPWSTR path)
{
    for (WCHAR* p = path; p != nullptr && *p != 0; ++p)
        if (*p == u'\\')
            *p = u'/';
}

int RegisterTempFile(LPCWSTR path)
{
    if (path == nullptr || path[0] == 0)
        return -1;
    HKEY key = nullptr;
    // An existing key is opened instead, so registering the same path again only renews its stamp.
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, RecordKey(path).c_str(), 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return -1;
    const std::u16string stamp = TimeStamp();
    // REG_SZ data includes its terminator: 21 characters give 22 * 2 = 44 bytes.
    const auto bytes = static_cast<DWORD>((stamp.size() + 1) * sizeof(char16_t));
    const LSTATUS set = RegSetValueExW(key, nullptr, 0, REG_SZ,
                                       reinterpret_cast<const BYTE*>(stamp.c_str()), bytes);
    (void)RegCloseKey(key);
    return set == ERROR_SUCCESS ? 0 : -1;
}

int UnregisterTempFile(LPCWSTR path)
{
    if (path == nullptr || path[0] == 0)
        return -1;
    return RegDeleteKeyW(HKEY_LOCAL_MACHINE, RecordKey(path).c_str()) == ERROR_SUCCESS ? 0 : -1;
}

int PurgeRegisteredTempFiles()
{
    HKEY records = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, RecordsKey().c_str(), 0, KEY_READ, &records) !=
        ERROR_SUCCESS)
        return -1;
    int result = 0;
    DWORD index = 0;
    for (;;) {
        WCHAR name[kRecordNameChars] = {};
        DWORD length = kRecordNameChars;
        const LSTATUS listed =
            RegEnumKeyExW(records, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (listed == ERROR_NO_MORE_ITEMS)
            break;
        if (listed != ERROR_SUCCESS) {
            result = -1;
            break;
        }
        std::u16string path(name, length);
        for (char16_t& c : path)
            if (c == u'/')
                c = u'\\';
        if (!GoneOrDeleted(path.c_str())) {
            ++index; // still in use: its record stays for a later purge
            continue;
        }
        // Removing a key renumbers those after it, so the walk starts over; it still ends, because
        // each restart has one record fewer.
        if (UnregisterTempFile(path.c_str()) != 0) {
            result = -1;
            break;
        }
        index = 0; // the list has moved up
    }
    (void)RegCloseKey(records);
    return result;
}

} // namespace Qvpf
