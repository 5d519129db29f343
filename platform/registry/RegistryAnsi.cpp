// The ANSI forms of the registry functions: names and texts in the ANSI code page (GetACP), over
// the wide forms.
#include "platform/WinReg.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinNls.h"

namespace {

// A name in UTF-16; nothing when it does not convert. A null name is an empty one.
std::optional<std::u16string> WideName(LPCSTR text)
{
    if (text == nullptr || *text == 0)
        return std::u16string();
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::u16string wide(static_cast<size_t>(units), u'\0');
    if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units) != units)
        return std::nullopt;
    wide.pop_back();
    return wide;
}

bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Stored text (UTF-16 units, its terminators included) in the ANSI code page; a stray last byte
// of an odd size is dropped.
std::string AnsiText(const std::vector<BYTE>& data)
{
    std::u16string wide(data.size() / 2, u'\0');
    if (wide.empty())
        return {};
    std::memcpy(wide.data(), data.data(), wide.size() * 2);
    const int units = static_cast<int>(wide.size());
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(std::max(bytes, 0)), '\0');
    if (bytes > 0)
        (void)WideCharToMultiByte(CP_ACP, 0, wide.data(), units, text.data(), bytes, nullptr,
                                  nullptr);
    return text;
}

// A value as the ANSI forms hand it out: texts converted, other data as stored.
LONG ReadAnsiValue(HKEY key, LPCSTR name, DWORD& type, std::string& data)
{
    const std::optional<std::u16string> wide = WideName(name);
    if (!wide)
        return ERROR_INVALID_PARAMETER;
    // Twice through the wide form: the size, then the data, within the size it gave.
    DWORD size = 0;
    LONG status = RegQueryValueExW(key, wide->c_str(), nullptr, &type, nullptr, &size);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<BYTE> stored(size);
    status = RegQueryValueExW(key, wide->c_str(), nullptr, &type, stored.data(), &size);
    if (status != ERROR_SUCCESS)
        return status;
    stored.resize(size);
    if (IsText(type))
        data = AnsiText(stored);
    else
        data.assign(stored.begin(), stored.end());
    return ERROR_SUCCESS;
}

} // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired,
                             PHKEY phkResult)
{
    if (phkResult == nullptr)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    const std::optional<std::u16string> sub = WideName(lpSubKey);
    if (!sub)
        return ERROR_INVALID_PARAMETER;
    return RegOpenKeyExW(hKey, sub->c_str(), ulOptions, samDesired, phkResult);
}

LSTATUS WINAPI RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType,
                                LPBYTE lpData, LPDWORD lpcbData)
{
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return ERROR_INVALID_PARAMETER;
    DWORD type = 0;
    std::string data;
    const LONG status = ReadAnsiValue(hKey, lpValueName, type, data);
    if (status != ERROR_SUCCESS)
        return status;
    const auto size = static_cast<DWORD>(data.size());
    if (lpType != nullptr)
        *lpType = type;
    if (lpData != nullptr) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::copy(data.begin(), data.end(), lpData);
    }
    if (lpcbData != nullptr)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegQueryValueA(HKEY hKey, LPCSTR lpSubKey, LPSTR lpData, PLONG lpcbData)
{
    if ((lpData != nullptr && lpcbData == nullptr) || (lpcbData != nullptr && *lpcbData < 0))
        return ERROR_INVALID_PARAMETER;
    HKEY key = hKey;
    if (lpSubKey != nullptr && *lpSubKey != 0) {
        const LONG opened = RegOpenKeyExA(hKey, lpSubKey, 0, KEY_QUERY_VALUE, &key);
        if (opened != ERROR_SUCCESS)
            return opened;
    }
    DWORD type = 0;
    std::string data;
    LONG status = ReadAnsiValue(key, nullptr, type, data);
    if (key != hKey)
        RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return status;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // The text always comes back terminated.
    if (data.empty() || data.back() != '\0')
        data.push_back('\0');
    const auto size = static_cast<LONG>(data.size());
    if (lpData != nullptr) {
        if (*lpcbData < size) {
            *lpcbData = size;
            return ERROR_MORE_DATA;
        }
        std::copy(data.begin(), data.end(), lpData);
    }
    if (lpcbData != nullptr)
        *lpcbData = size;
    return ERROR_SUCCESS;
}

} // extern "C"
