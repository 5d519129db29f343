// The few steps the per-user stores take on registry keys: opening one of the user's keys into
// an owner, and listing child key names.
#pragma once

#include <string>
#include <vector>

#include "core/util/CHandleOwner.h"
#include "platform/WinReg.h"

namespace Qvpf::Internal {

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
