// The favourites' names of a printer, read from and deleted in the per-user registry.
#include "ui/printer/CFavoriteRegInfo.h"

#include <algorithm>
#include <array>

#include "core/description/CDXDSingleton.h"
#include "core/util/CHandleOwner.h"
#include "core/util/HexText.h"
#include "core/util/PrinterData.h"
#include "platform/WinReg.h"

namespace Qvpf {

namespace {

// Registry key names are at most 255 units.
constexpr DWORD kKeyNameUnits = 256;

} // namespace

// The body reads the names, not the initialiser list: m_names is declared before m_keyPath, so it
// would be initialised first, from a path not yet there.
CFavoriteRegInfo::CFavoriteRegInfo(HANDLE printer) : m_keyPath(GetKeyPath(printer))
{
    m_names = ReadNames();
}

std::u16string CFavoriteRegInfo::NameAt(size_t index) const
{
    return index < m_names.size() ? m_names[index] : std::u16string();
}

// Compares decoded names. `index` keeps its old value on false, and a position found here holds
// only until the next Delete, which rebuilds the list.
bool CFavoriteRegInfo::FindIndex(const std::u16string& name, size_t& index) const
{
    const auto found = std::find(m_names.begin(), m_names.end(), name);
    if (found == m_names.end())
        return false;
    index = static_cast<size_t>(found - m_names.begin());
    return true;
}

// The inner block closes the key before the names are read again through a handle of their own. A
// favourite that was not there, or could not be deleted, still gives true; the new list shows what
// remains.
bool CFavoriteRegInfo::Delete(const std::u16string& name)
{
    {
        CRegKeyOwner key;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, KEY_ALL_ACCESS, key.Out()) !=
            ERROR_SUCCESS)
            return false;
        // RegDeleteKeyW, not a tree deletion: a favourite with keys of its own stays.
        (void)RegDeleteKeyW(key.Get(), WideToHex4(name).c_str());
    }
    m_names = ReadNames();
    return true;
}

std::u16string CFavoriteRegInfo::GetKeyPath(HANDLE printer)
{
    std::u16string id;
    (void)GetOrCreatePrnId(printer, &id);
    return GetDriverRegistryKey(printer) + u"\\" + id + u"\\Favorite";
}

std::vector<std::u16string> CFavoriteRegInfo::ReadNames() const
{
    std::vector<std::u16string> names;
    CRegKeyOwner key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, m_keyPath.c_str(), 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS)
        return names;
    // The sub keys are numbered from 0 without gaps, so the first failure, normally the end of the
    // list, stops the reading; names read until then are kept.
    for (DWORD index = 0;; ++index) {
        std::array<WCHAR, kKeyNameUnits> name{};
        DWORD units = kKeyNameUnits;
        if (RegEnumKeyExW(key.Get(), index, name.data(), &units, nullptr, nullptr, nullptr,
                          nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(
            Hex4ToWide(std::u16string(name.data(), std::min(units, kKeyNameUnits - 1))));
    }
    return names;
}

} // namespace Qvpf
