// Typed access to one key below HKEY_CURRENT_USER: strings, numbers, bytes and string lists.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

// Every operation opens HKEY_CURRENT_USER\<subKey> for the call and closes it before returning:
// reads with KEY_READ, writes creating the key when needed, deletions with KEY_ALL_ACCESS. Each
// answers true on success. On failure out arguments stay as they were, except the list and map
// reads (cleared first) and ReadBinary (the size is set once the value is found). Value names are
// UTF-16; the empty name is the key's default value. Operations are virtual so that users can be
// tested against a fake.
class CCurrentUserRegAccess
{
public:
    explicit CCurrentUserRegAccess(std::u16string subKey);
    virtual ~CCurrentUserRegAccess() = default;
    CCurrentUserRegAccess(const CCurrentUserRegAccess&) = default;
    CCurrentUserRegAccess& operator=(const CCurrentUserRegAccess&) = default;

    // REG_MULTI_SZ: each string and its NUL, then one more NUL; an empty list writes one NUL (2
    // bytes). An empty string in the list ends the value early for every reader.
    [[nodiscard]] virtual bool WriteMultiString(const std::u16string& name,
                                                const std::vector<std::u16string>& values);
    [[nodiscard]] virtual bool WriteDword(const std::u16string& name, DWORD value);
    // REG_BINARY of `size` bytes (none for 0, when `data` may be null).
    [[nodiscard]] virtual bool WriteBinary(const std::u16string& name, const BYTE* data,
                                           DWORD size);
    // REG_SZ with its terminating NUL.
    [[nodiscard]] virtual bool WriteString(const std::u16string& name, const std::u16string& value);

    // Clears the list; true only for a REG_MULTI_SZ of more than 0 bytes, with its strings in
    // order up to the first empty one.
    [[nodiscard]] virtual bool ReadMultiString(const std::u16string& name,
                                               std::vector<std::u16string>& values);
    // A value of any type of at most 4 bytes, zero-extended.
    [[nodiscard]] virtual bool ReadDword(const std::u16string& name, DWORD& value);
    // A REG_BINARY value. `size` gets the value's size in bytes whenever the value exists. With a
    // null buffer, or for a value of 0 bytes, only the size comes back. `capacity` is the buffer's
    // size in bytes: a larger value fails with the needed size and nothing copied.
    [[nodiscard]] virtual bool ReadBinary(const std::u16string& name, BYTE* buffer, DWORD capacity,
                                          DWORD& size);
    // A REG_SZ value up to its first NUL; a value of 0 bytes gives the empty string.
    [[nodiscard]] virtual bool ReadString(const std::u16string& name, std::u16string& value);

    // Deletes the child key `subKeyName`, which must have no children.
    [[nodiscard]] virtual bool DeleteKey(const std::u16string& subKeyName);
    [[nodiscard]] virtual bool DeleteValue(const std::u16string& name);

    // Clears the list; the names of the child keys in enumeration order, up to the first name
    // longer than 254 characters. True whenever the key opens.
    [[nodiscard]] virtual bool EnumSubKeys(std::vector<std::u16string>& names);
    // Clears the map; each value with a name, its data taken as UTF-16 text up to the first NUL,
    // whatever its type. Stops at the first value whose name is longer than 259 characters or
    // whose data is larger than 33,160 bytes. True whenever the key opens.
    [[nodiscard]] virtual bool ReadAllStrings(std::map<std::u16string, std::u16string>& values);
    // Clears the list; the value names in enumeration order, up to the first name longer than
    // 259 characters. True whenever the key opens.
    [[nodiscard]] virtual bool EnumValues(std::vector<std::u16string>& names);
    // True when the key opens for reading.
    [[nodiscard]] virtual bool KeyExists();

private:
    // Creates the key when needed and writes the value.
    [[nodiscard]] bool WriteValue(const std::u16string& name, DWORD type, const BYTE* data,
                                  DWORD size);

    std::u16string m_subKey;
};

// WriteDword and ReadDword on HKEY_CURRENT_USER\<path>.
[[nodiscard]] bool WriteUserRegDword(const std::u16string& path, const std::u16string& name,
                                     DWORD value);
[[nodiscard]] bool ReadUserRegDword(const std::u16string& path, const std::u16string& name,
                                    DWORD& value);

} // namespace Qvpf
