// Owner of an open registry key of the per-user stores: closes it once, leaving the last error.
#pragma once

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

} // namespace Qvpf::Internal
