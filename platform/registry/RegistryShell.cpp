// RegGetValueW and the shell's registry helpers, built on the key operations.
#include "platform/WinReg.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/registry/internal/RegistryKeys.h"

#include "platform/WinEnv.h"

using QvPlatform::ArgText;
using QvPlatform::CHiveKey;
using QvPlatform::CHiveValue;
using QvPlatform::CKeyRef;

namespace {

// The key at an optional sub key below a handle, opened with the rights given.
LONG KeyAt(HKEY hKey, LPCWSTR subKey, REGSAM rights, bool create, CKeyRef& key)
{
    CKeyRef base;
    const LONG status = QvPlatform::ResolveKey(hKey, base);
    if (status != ERROR_SUCCESS)
        return status;
    // Without a sub key the handle's own reference is passed on and rights is not used; the
    // ReadKey or WriteKey that follows names the right it needs.
    if (subKey == nullptr || *subKey == 0) {
        key = base;
        return ERROR_SUCCESS;
    }
    return QvPlatform::OpenSubKey(base, subKey, rights, create, 0, key, nullptr);
}

// Copies the value out, so that callers can expand or pad it after ReadKey has returned without
// changing the stored one.
LONG ReadValue(const CKeyRef& key, LPCWSTR name, CHiveValue& value)
{
    return QvPlatform::ReadKey(key, KEY_QUERY_VALUE, [&](const CHiveKey& k) -> LONG {
        const CHiveValue* found = k.FindValue(ArgText(name));
        if (found == nullptr)
            return ERROR_FILE_NOT_FOUND;
        value = *found;
        return ERROR_SUCCESS;
    });
}

// Takes the text up to its first NUL, or all of it when none was stored. An odd last byte is
// dropped: 7 bytes give 3 units.
std::u16string TextOf(const std::vector<BYTE>& data)
{
    std::u16string text(data.size() / 2, u'\0');
    std::memcpy(text.data(), data.data(), text.size() * 2);
    if (const size_t nul = text.find(u'\0'); nul != std::u16string::npos)
        text.resize(nul);
    return text;
}

// Stores the text with its NUL, which c_str guarantees behind the last unit: "AB" becomes 6 bytes.
void SetText(std::vector<BYTE>& data, const std::u16string& text)
{
    data.resize((text.size() + 1) * 2);
    std::memcpy(data.data(), text.c_str(), data.size());
}

// Expands %VAR% references as the environment of the machine defines them.
std::optional<std::u16string> Expand(const std::u16string& text)
{
    // Only a first guess: twice the text, at least 64 units. A longer result is handled by the
    // loop.
    std::u16string out(std::max<size_t>(text.size() * 2, 64), u'\0');
    // More than one retry is allowed because the environment can change between two calls and make
    // the size just reported too small again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n =
            ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0)
            return std::nullopt;
        // The returned count includes the NUL: "abc" gives 4 and the string is cut to 3. A larger
        // count than the buffer is the room needed for the next try.
        if (n <= out.size()) {
            out.resize(n - 1);
            return out;
        }
        out.assign(n, u'\0');
    }
    // Four tries did not fit; the callers turn this into ERROR_NOT_SUPPORTED.
    return std::nullopt;
}

// Copies data to a caller's buffer by the registry's size protocol.
LONG CopyOut(const std::vector<BYTE>& data, void* buffer, DWORD* size)
{
    const auto needed = static_cast<DWORD>(data.size());
    if (buffer != nullptr) {
        // With a buffer, size must not be null; both callers refuse that combination before they
        // come here.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        std::copy(data.begin(), data.end(), static_cast<BYTE*>(buffer));
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

DWORD TypeFlag(DWORD type)
{
    switch (type) {
    case REG_NONE:
        return RRF_RT_REG_NONE;
    case REG_SZ:
        return RRF_RT_REG_SZ;
    case REG_EXPAND_SZ:
        return RRF_RT_REG_EXPAND_SZ;
    case REG_BINARY:
        return RRF_RT_REG_BINARY;
    case REG_DWORD:
        return RRF_RT_REG_DWORD;
    case REG_MULTI_SZ:
        return RRF_RT_REG_MULTI_SZ;
    case REG_QWORD:
        return RRF_RT_REG_QWORD;
    default:
        // A type without a flag matches no mask, so GetValue answers ERROR_UNSUPPORTED_TYPE for it
        // whatever the caller allowed.
        return 0;
    }
}

LONG GetValue(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags, LPDWORD pdwType,
              PVOID pvData, LPDWORD pcbData)
{
    const DWORD types = dwFlags & RRF_RT_ANY;
    if (types == 0 || (pvData != nullptr && pcbData == nullptr) ||
        ((types & RRF_RT_REG_EXPAND_SZ) && !(dwFlags & RRF_NOEXPAND)))
        return ERROR_INVALID_PARAMETER;
    CKeyRef key;
    CHiveValue value;
    LONG status = KeyAt(hkey, lpSubKey, KEY_QUERY_VALUE, false, key);
    if (status == ERROR_SUCCESS)
        status = ReadValue(key, lpValue, value);
    if (status != ERROR_SUCCESS)
        return status;

    // Expansion comes before the type check, so such a value is tested and reported as REG_SZ, and
    // the size given back is that of the expanded text.
    if (value.type == REG_EXPAND_SZ && !(dwFlags & RRF_NOEXPAND)) {
        const auto expanded = Expand(TextOf(value.data));
        if (!expanded)
            return ERROR_NOT_SUPPORTED;
        SetText(value.data, *expanded);
        value.type = REG_SZ;
    }
    // RRF_RT_DWORD and RRF_RT_QWORD take binary data of exactly the number's size.
    const DWORD flag = TypeFlag(value.type);
    if ((flag & types) == 0)
        return ERROR_UNSUPPORTED_TYPE;
    // Number types must have their exact size even when the type was allowed, so that a caller
    // never gets half a number.
    if ((value.type == REG_DWORD && value.data.size() != 4) ||
        (value.type == REG_QWORD && value.data.size() != 8))
        return ERROR_DATATYPE_MISMATCH;
    // The test is for equality, so it applies only when the caller asked for just that set. Under
    // RRF_RT_DWORD, 4 bytes of REG_BINARY pass, still reported as REG_BINARY, and 5 fail; under
    // RRF_RT_REG_BINARY alone any length passes.
    if (value.type == REG_BINARY && (types == RRF_RT_DWORD || types == RRF_RT_QWORD) &&
        value.data.size() != (types == RRF_RT_DWORD ? 4u : 8u))
        return ERROR_DATATYPE_MISMATCH;

    // Strings come back terminated even when they were stored without their NULs; a list ends
    // with two (a lone NUL is the empty list and stays).
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ || value.type == REG_MULTI_SZ) {
        auto& data = value.data;
        // Counts 16-bit NULs, so a count of 2 needs four zero bytes at the end.
        auto endsWithNuls = [&](size_t count) {
            return data.size() >= 2 * count &&
                   std::all_of(data.end() - static_cast<ptrdiff_t>(2 * count), data.end(),
                               [](BYTE b) { return b == 0; });
        };
        // An odd size is filled up to whole units first, or the NUL would be added across a unit:
        // 41 00 42 becomes 41 00 42 00, and then 6 bytes with its NUL.
        if (data.size() % 2)
            data.push_back(0);
        if (!endsWithNuls(1))
            data.insert(data.end(), 2, 0);
        // A list stored as 41 00 got one NUL above and gets its second here, 6 bytes in all.
        if (value.type == REG_MULTI_SZ && data.size() > 2 && !endsWithNuls(2))
            data.insert(data.end(), 2, 0);
    }
    // Written after all the type checks but before the copy, so it is set with ERROR_MORE_DATA
    // too.
    if (pdwType)
        *pdwType = value.type;
    return CopyOut(value.data, pvData, pcbData);
}

} // namespace

extern "C" {

LSTATUS WINAPI RegGetValueW(HKEY hkey, LPCWSTR lpSubKey, LPCWSTR lpValue, DWORD dwFlags,
                            LPDWORD pdwType, PVOID pvData, LPDWORD pcbData)
{
    // Kept from before the call, because GetValue overwrites the count with the size needed. With
    // an 8-byte buffer and a 20-byte value, clearing by the new count would write 12 bytes past
    // the end.
    const DWORD bufferSize = pcbData ? *pcbData : 0;
    const LONG status = GetValue(hkey, lpSubKey, lpValue, dwFlags, pdwType, pvData, pcbData);
    if (status != ERROR_SUCCESS && (dwFlags & RRF_ZEROONFAILURE) && pvData != nullptr)
        std::memset(pvData, 0, bufferSize);
    return status;
}

LSTATUS WINAPI SHDeleteKeyW(HKEY hkey, LPCWSTR pszSubKey)
{
    CKeyRef base;
    const LONG status = QvPlatform::ResolveKey(hkey, base);
    // Deletes the whole tree, and takes a null sub key through ArgText where RegDeleteKeyW refuses
    // it.
    return status != ERROR_SUCCESS ? status
                                   : QvPlatform::DeleteSubKey(base, ArgText(pszSubKey), true);
}

LSTATUS WINAPI SHDeleteValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue)
{
    CKeyRef key;
    // Creation is off, so a missing key is an error and is not made just to delete from it.
    const LONG status = KeyAt(hkey, pszSubKey, KEY_SET_VALUE, false, key);
    if (status != ERROR_SUCCESS)
        return status;
    return QvPlatform::WriteKey(
        key, KEY_SET_VALUE, [&](QvPlatform::CHiveEdit& edit, CHiveKey& k) -> LONG {
            return edit.RemoveValue(k, ArgText(pszValue)) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
}

// As SHQueryValueExW: REG_EXPAND_SZ comes back expanded, as REG_SZ.
LSTATUS WINAPI SHGetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD* pdwType,
                           void* pvData, DWORD* pcbData)
{
    if (pvData != nullptr && pcbData == nullptr)
        return ERROR_INVALID_PARAMETER;
    CKeyRef key;
    CHiveValue value;
    LONG status = KeyAt(hkey, pszSubKey, KEY_QUERY_VALUE, false, key);
    if (status == ERROR_SUCCESS)
        status = ReadValue(key, pszValue, value);
    if (status != ERROR_SUCCESS)
        return status;
    // There is no flag to turn this off here. With X set to abcde, a stored "%X%" of 8 bytes comes
    // back as 12 bytes, so a size taken from the stored data would be too small.
    if (value.type == REG_EXPAND_SZ) {
        const auto expanded = Expand(TextOf(value.data));
        if (!expanded)
            return ERROR_NOT_SUPPORTED;
        SetText(value.data, *expanded);
        value.type = REG_SZ;
    }
    if (pdwType)
        *pdwType = value.type;
    return CopyOut(value.data, pvData, pcbData);
}

LSTATUS WINAPI SHSetValueW(HKEY hkey, LPCWSTR pszSubKey, LPCWSTR pszValue, DWORD dwType,
                           LPCVOID pvData, DWORD cbData)
{
    CKeyRef key;
    // Creation is on, so a missing sub key is made on the way and the caller need not open or
    // create it first.
    const LONG status = KeyAt(hkey, pszSubKey, KEY_SET_VALUE, true, key);
    if (status != ERROR_SUCCESS)
        return status;
    if (pvData == nullptr && cbData != 0)
        return ERROR_NOACCESS;
    const auto* bytes = static_cast<const BYTE*>(pvData);
    return QvPlatform::WriteKey(key, KEY_SET_VALUE,
                                [&](QvPlatform::CHiveEdit& edit, CHiveKey& k) -> LONG {
                                    // Null data, which can only come with a zero count here,
                                    // stores an empty value.
                                    edit.SetValue(k, ArgText(pszValue), dwType,
                                                  std::span<const BYTE>(bytes, bytes ? cbData : 0));
                                    return ERROR_SUCCESS;
                                });
}

} // extern "C"
