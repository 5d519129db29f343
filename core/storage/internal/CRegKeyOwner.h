// Owner of an open registry key of the per-user stores (closes it once, leaving the last error),
// and the few steps the stores take on an open key.
#pragma once

#include <string>
#include <vector>

#include "platform/WinReg.h"

namespace Qvpf::Internal {

class CRegKeyOwner
{
public:
    CRegKeyOwner() = default;
    ~CRegKeyOwner() { Reset(); }
    CRegKeyOwner(const CRegKeyOwner&) = delete;
    CRegKeyOwner& operator=(const CRegKeyOwner&) = delete;

    explicit operator bool() const { return m_key != nullptr; }
    HKEY Get() const { return m_key; }
    // Closes the key held and gives the place for a new one.
    PHKEY Out()
    {
        Reset();
        return &m_key;
    }
    void Reset()
    {
        if (m_key != nullptr)
            (void)RegCloseKey(m_key); // the registry calls return their error; none is set
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// Opens HKEY_CURRENT_USER\<path> with the rights asked for; an empty owner on failure.
[[nodiscard]] inline LSTATUS OpenUserKey(const WCHAR* path, REGSAM access, CRegKeyOwner& key)
{
    return RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, access, key.Out());
}

// The names of the key's child keys in enumeration order, up to the first name longer than
// `maxLength` characters (without the NUL) or the first other enumeration error.
[[nodiscard]] inline std::vector<std::u16string> EnumChildKeyNames(HKEY key, DWORD maxLength)
{
    std::vector<std::u16string> names;
    std::vector<WCHAR> name(maxLength + 1);
    for (DWORD index = 0;; ++index) {
        DWORD length = maxLength + 1;
        if (RegEnumKeyExW(key, index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return names;
        names.emplace_back(name.data(), length);
    }
}

} // namespace Qvpf::Internal
