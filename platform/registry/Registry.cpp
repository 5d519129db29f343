// The Reg* functions over the machine's hives.
#include "platform/WinReg.h"

#include <algorithm>
#include <cstring>

#include "platform/registry/internal/RegistryKeys.h"

using QvPlatform::ArgText;
using QvPlatform::CHiveEdit;
using QvPlatform::CHiveKey;
using QvPlatform::CHiveValue;
using QvPlatform::CKeyRef;

namespace {

// Options outside this mask make RegCreateKeyExW answer ERROR_INVALID_PARAMETER.
// REG_OPTION_CREATE_LINK is in the mask only so that it passes that check and gets its own answer,
// ERROR_NOT_SUPPORTED.
constexpr DWORD kKnownCreateOptions =
    REG_OPTION_VOLATILE | REG_OPTION_CREATE_LINK | REG_OPTION_BACKUP_RESTORE | REG_OPTION_OPEN_LINK;

// Moves the reference into a shared CRegKeyObject, the type RegCloseKey looks for when the handle
// comes back.
HKEY NewKeyHandle(CKeyRef ref)
{
    return static_cast<HKEY>(
        QvPlatform::NewHandle(std::make_shared<QvPlatform::CRegKeyObject>(std::move(ref))));
}

// Splits the 64-bit count into FILETIME's halves, low half first: 0x0000000200000001 becomes low 1
// and high 2.
FILETIME ToFileTime(uint64_t count)
{
    return {static_cast<DWORD>(count & 0xFFFFFFFFu), static_cast<DWORD>(count >> 32)};
}

} // namespace

extern "C" {

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD Reserved, LPWSTR /*lpClass*/,
                               DWORD dwOptions, REGSAM samDesired,
                               LPSECURITY_ATTRIBUTES /*lpSecurityAttributes*/, PHKEY phkResult,
                               LPDWORD lpdwDisposition)
{
    // The result is cleared before the other checks, so every later failure leaves the caller a
    // null handle.
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (lpSubKey == nullptr || Reserved != 0 || (dwOptions & ~kKnownCreateOptions) != 0)
        return ERROR_INVALID_PARAMETER;
    if (dwOptions & REG_OPTION_CREATE_LINK)
        return ERROR_NOT_SUPPORTED; // symbolic links are not emulated
    CKeyRef base, key;
    LONG status = QvPlatform::ResolveKey(hKey, base);
    // The true asks for a missing key to be created. The handle is made only once both steps have
    // succeeded.
    if (status == ERROR_SUCCESS)
        status = QvPlatform::OpenSubKey(base, lpSubKey, samDesired, true, dwOptions, key,
                                        lpdwDisposition);
    if (status == ERROR_SUCCESS)
        *phkResult = NewKeyHandle(std::move(key));
    return status;
}

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD /*ulOptions*/, REGSAM samDesired,
                             PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    CKeyRef base, key;
    LONG status = QvPlatform::ResolveKey(hKey, base);
    // Same path as RegCreateKeyExW, but with creation off, no options and no disposition. lpSubKey
    // is not checked for null here, so it goes through ArgText.
    if (status == ERROR_SUCCESS)
        status =
            QvPlatform::OpenSubKey(base, ArgText(lpSubKey), samDesired, false, 0, key, nullptr);
    if (status == ERROR_SUCCESS)
        *phkResult = NewKeyHandle(std::move(key));
    return status;
}

LSTATUS WINAPI RegCloseKey(HKEY hKey)
{
    // The predefined roots answer success and nothing is removed, so they stay usable after a
    // close.
    if (hKey == HKEY_CLASSES_ROOT || hKey == HKEY_CURRENT_USER || hKey == HKEY_LOCAL_MACHINE ||
        hKey == HKEY_USERS)
        return ERROR_SUCCESS;
    // The lookup is by type, so a handle that is not a registry key is refused before RemoveHandle
    // can take it out.
    if (!QvPlatform::FindHandleAs<QvPlatform::CRegKeyObject>(hKey))
        return ERROR_INVALID_HANDLE;
    QvPlatform::RemoveHandle(hKey);
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegFlushKey(HKEY hKey)
{
    // Every change is already on disk.
    return QvPlatform::ReadKey(hKey, 0, [](const CHiveKey&) -> LONG { return ERROR_SUCCESS; });
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    // The value is looked up and copied inside the callback, because the pointer from FindValue
    // belongs to the key that ReadKey hands in.
    return QvPlatform::ReadKey(hKey, KEY_QUERY_VALUE, [&](const CHiveKey& key) -> LONG {
        const CHiveValue* value = key.FindValue(ArgText(lpValueName));
        if (value == nullptr)
            return ERROR_FILE_NOT_FOUND;
        const auto size = static_cast<DWORD>(value->data.size());
        // Written before the size check, so the caller learns the type with ERROR_MORE_DATA too.
        if (lpType)
            *lpType = value->type;
        if (lpData != nullptr) {
            // For a 10-byte value and a 4-byte buffer, nothing is copied, the size becomes 10 and
            // the answer is ERROR_MORE_DATA. With a null lpData the same 10 comes back with
            // ERROR_SUCCESS, which is how ReadAnsiValue asks for the size first.
            if (*lpcbData < size) {
                *lpcbData = size;
                return ERROR_MORE_DATA;
            }
            // The bytes go out as stored; no terminator is added to strings here, unlike in
            // RegGetValueW.
            std::copy(value->data.begin(), value->data.end(), lpData);
        }
        if (lpcbData)
            *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD /*Reserved*/, DWORD dwType,
                              const BYTE* lpData, DWORD cbData)
{
    // Null data with a zero count is allowed and stores an empty value; null with any other count
    // is refused before the write starts.
    if (lpData == nullptr && cbData != 0)
        return ERROR_NOACCESS;
    return QvPlatform::WriteKey(hKey, KEY_SET_VALUE, [&](CHiveEdit& edit, CHiveKey& key) -> LONG {
        edit.SetValue(key, ArgText(lpValueName), dwType,
                      std::span<const BYTE>(lpData, lpData ? cbData : 0));
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName)
{
    // Resolved once, so that the look and the removal below work on the same reference.
    CKeyRef ref;
    const LONG status = QvPlatform::ResolveKey(hKey, ref);
    if (status != ERROR_SUCCESS)
        return status;
    // A reference without a hive has no value to delete, so it ends here, before the read and the
    // write.
    if (!ref.hive)
        return ERROR_FILE_NOT_FOUND;
    // Look first, so that a missing value does not take the hive's write lock.
    const LONG found = QvPlatform::ReadKey(ref, KEY_SET_VALUE, [&](const CHiveKey& key) -> LONG {
        // The look asks for KEY_SET_VALUE, the right the removal needs, so a caller with write
        // access only is not asked for KEY_QUERY_VALUE.
        return key.FindValue(ArgText(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (found != ERROR_SUCCESS)
        return found;
    return QvPlatform::WriteKey(ref, KEY_SET_VALUE, [&](CHiveEdit& edit, CHiveKey& key) -> LONG {
        // The read has ended before this write begins, so the value may have gone in between;
        // RemoveValue's answer is therefore tested again.
        return edit.RemoveValue(key, ArgText(lpValueName)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS WINAPI RegEnumKeyExW(HKEY hKey, DWORD dwIndex, LPWSTR lpName, LPDWORD lpcchName,
                             LPDWORD lpReserved, LPWSTR lpClass, LPDWORD lpcchClass,
                             PFILETIME lpftLastWriteTime)
{
    if (lpName == nullptr || lpcchName == nullptr || lpReserved != nullptr)
        return ERROR_INVALID_PARAMETER;
    return QvPlatform::ReadKey(hKey, KEY_ENUMERATE_SUB_KEYS, [&](const CHiveKey& key) -> LONG {
        // No position is kept between calls: dwIndex counts in the list as it is now. A caller
        // that deletes keys while enumerating must allow for the later ones moving down.
        if (dwIndex >= key.subKeys.size())
            return ERROR_NO_MORE_ITEMS;
        const CHiveKey& sub = *key.subKeys[dwIndex];
        // The room is counted in UTF-16 units and must include the NUL: a name of 5 units needs at
        // least 6. On failure the count is left as it was, so the needed room has to come from
        // RegQueryInfoKeyW's longest name plus one.
        if (*lpcchName <= sub.name.size())
            return ERROR_MORE_DATA;
        std::copy(sub.name.begin(), sub.name.end(), lpName);
        // The count handed back leaves out the NUL, so 6 going in may come out as 5. The caller
        // must set it again before each call.
        lpName[sub.name.size()] = 0;
        *lpcchName = static_cast<DWORD>(sub.name.size());
        // Key classes are not kept (RegCreateKeyExW ignores its lpClass), so the class is reported
        // as empty.
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0)
            lpClass[0] = 0;
        if (lpcchClass != nullptr)
            *lpcchClass = 0;
        if (lpftLastWriteTime)
            *lpftLastWriteTime = ToFileTime(sub.lastWriteTime);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegEnumValueW(HKEY hKey, DWORD dwIndex, LPWSTR lpValueName, LPDWORD lpcchValueName,
                             LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpValueName == nullptr || lpcchValueName == nullptr || lpReserved != nullptr ||
        (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    return QvPlatform::ReadKey(hKey, KEY_QUERY_VALUE, [&](const CHiveKey& key) -> LONG {
        if (dwIndex >= key.values.size())
            return ERROR_NO_MORE_ITEMS;
        const CHiveValue& value = key.values[dwIndex];
        // As with key names, the room must include the NUL, and a name that does not fit leaves
        // the count unchanged.
        if (*lpcchValueName <= value.name.size())
            return ERROR_MORE_DATA;
        const auto size = static_cast<DWORD>(value.data.size());
        if (lpType)
            *lpType = value.type;
        // Tested before the name is copied, so a data buffer that is too small leaves the name
        // buffer untouched. The type has been written by then, and the needed size is reported.
        if (lpData != nullptr && *lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::copy(value.name.begin(), value.name.end(), lpValueName);
        lpValueName[value.name.size()] = 0;
        *lpcchValueName = static_cast<DWORD>(value.name.size());
        if (lpData != nullptr)
            std::copy(value.data.begin(), value.data.end(), lpData);
        if (lpcbData)
            *lpcbData = size;
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegQueryInfoKeyW(HKEY hKey, LPWSTR lpClass, LPDWORD lpcchClass, LPDWORD lpReserved,
                                LPDWORD lpcSubKeys, LPDWORD lpcbMaxSubKeyLen,
                                LPDWORD lpcbMaxClassLen, LPDWORD lpcValues,
                                LPDWORD lpcbMaxValueNameLen, LPDWORD lpcbMaxValueLen,
                                LPDWORD lpcbSecurityDescriptor, PFILETIME lpftLastWriteTime)
{
    if (lpReserved != nullptr)
        return ERROR_INVALID_PARAMETER;
    return QvPlatform::ReadKey(hKey, KEY_QUERY_VALUE, [&](const CHiveKey& key) -> LONG {
        // The three maxima are found independently and stay 0 for an empty key. Values "Path" with
        // 2 bytes and "A" with 10 bytes give 4 and 10, though no single value has both.
        size_t maxSubKey = 0, maxValueName = 0, maxValue = 0;
        for (const auto& sub : key.subKeys)
            maxSubKey = std::max(maxSubKey, sub->name.size());
        for (const CHiveValue& v : key.values) {
            maxValueName = std::max(maxValueName, v.name.size());
            maxValue = std::max(maxValue, v.data.size());
        }
        if (lpClass != nullptr && lpcchClass != nullptr && *lpcchClass > 0)
            lpClass[0] = 0;
        if (lpcchClass)
            *lpcchClass = 0;
        // This count is also the first dwIndex at which RegEnumKeyExW answers ERROR_NO_MORE_ITEMS,
        // as long as the key does not change.
        if (lpcSubKeys)
            *lpcSubKeys = static_cast<DWORD>(key.subKeys.size());
        // Name lengths are in UTF-16 units without the NUL, so a buffer for the enumeration needs
        // one more; the longest value below is in bytes.
        if (lpcbMaxSubKeyLen)
            *lpcbMaxSubKeyLen = static_cast<DWORD>(maxSubKey);
        if (lpcbMaxClassLen)
            *lpcbMaxClassLen = 0;
        if (lpcValues)
            *lpcValues = static_cast<DWORD>(key.values.size());
        if (lpcbMaxValueNameLen)
            *lpcbMaxValueNameLen = static_cast<DWORD>(maxValueName);
        if (lpcbMaxValueLen)
            *lpcbMaxValueLen = static_cast<DWORD>(maxValue);
        if (lpcbSecurityDescriptor)
            *lpcbSecurityDescriptor = 0;
        if (lpftLastWriteTime)
            *lpftLastWriteTime = ToFileTime(key.lastWriteTime);
        return ERROR_SUCCESS;
    });
}

LSTATUS WINAPI RegDeleteKeyW(HKEY hKey, LPCWSTR lpSubKey)
{
    if (lpSubKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    CKeyRef base;
    const LONG status = QvPlatform::ResolveKey(hKey, base);
    // The last argument is false here, while RegDeleteTreeW and SHDeleteKeyW pass true to take the
    // keys below as well.
    return status != ERROR_SUCCESS ? status : QvPlatform::DeleteSubKey(base, lpSubKey, false);
}

LSTATUS WINAPI RegDeleteKeyExW(HKEY hKey, LPCWSTR lpSubKey, REGSAM /*samDesired*/,
                               DWORD /*Reserved*/)
{
    // The registry view in samDesired has no effect; both forms delete the same key.
    return RegDeleteKeyW(hKey, lpSubKey);
}

LSTATUS WINAPI RegDeleteTreeW(HKEY hKey, LPCWSTR lpSubKey)
{
    CKeyRef base;
    const LONG status = QvPlatform::ResolveKey(hKey, base);
    if (status != ERROR_SUCCESS)
        return status;
    // Only a null pointer empties the handle's own key; an empty string still goes to
    // DeleteSubKey.
    if (lpSubKey != nullptr)
        return QvPlatform::DeleteSubKey(base, lpSubKey, true);
    // Without a sub key the handle itself is emptied, so it needs the rights for that.
    constexpr REGSAM kNeeded = DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE;
    return QvPlatform::WriteKey(base, kNeeded, [](CHiveEdit& edit, CHiveKey& key) -> LONG {
        // A key that is already empty is not touched and still answers success.
        if (!key.values.empty() || !key.subKeys.empty()) {
            key.values.clear();
            key.subKeys.clear();
            // The lists were cleared directly and not through the edit's own methods, so the edit
            // has to be told of the change. The key itself stays, without values or sub keys.
            edit.Touch(key);
        }
        return ERROR_SUCCESS;
    });
}

} // extern "C"
