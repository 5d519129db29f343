// Typed values of one key below HKEY_CURRENT_USER, each call with its own key handle.
#include "core/storage/CCurrentUserRegAccess.h"

#include <utility>

#include "core/storage/internal/UserKeySteps.h"
#include "platform/WinReg.h"

namespace Qvpf {

namespace {

// Longest names the enumerations take, in characters without the NUL, and the largest data
// ReadAllStrings takes, in bytes.
constexpr DWORD kMaxSubKeyName = 254;
// RegEnumValueW counts the NUL in the buffer length it is given but not in the length it returns,
// so both value enumerations pass one more than this, 260.
constexpr DWORD kMaxValueName = 259;
constexpr DWORD kMaxStringData = 33160;

// The result is a view into the caller's text and lives no longer than that text. Without a NUL,
// find gives npos and substr keeps everything.
std::u16string_view UpToNul(std::u16string_view text)
{
    return text.substr(0, text.find(u'\0'));
}

// Registry text is little-endian UTF-16; an odd last byte is no unit.
std::u16string TextOfBytes(const BYTE* data, DWORD size)
{
    // Integer division drops the odd byte: 5 bytes give 2 units. For size 0 the loop below does
    // not run, so data may then be null.
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    // The registry does not guarantee that a stored string ends in a NUL, so the end comes from
    // the size first and from a NUL only if one is there.
    return std::u16string(UpToNul(units));
}

// The strings of a REG_MULTI_SZ up to the first empty one, bounded by the data's size.
std::vector<std::u16string> TextsOfBytes(const BYTE* data, DWORD size)
{
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    std::vector<std::u16string> texts;
    std::u16string_view rest = units;
    // Units a, NUL, b, c, NUL, NUL give "a" (2 units removed), then "bc" (3 removed), and the NUL
    // left over reads as an empty string and ends the loop.
    while (!rest.empty()) {
        const std::u16string_view text = UpToNul(rest);
        if (text.empty())
            break;
        texts.emplace_back(text);
        // A last string without its NUL fills all of rest; removing size + 1 units would then go
        // past the end of the view.
        rest.remove_prefix(text.size() < rest.size() ? text.size() + 1 : rest.size());
    }
    return texts;
}

struct CValueFacts
{
    DWORD type = REG_NONE;
    DWORD size = 0;
};

// The value's type and size, asked without a buffer.
bool AskValue(HKEY key, const std::u16string& name, CValueFacts& facts)
{
    // With a null data pointer the call succeeds and reports the stored size, so no buffer has to
    // be guessed.
    return RegQueryValueExW(key, name.c_str(), nullptr, &facts.type, nullptr, &facts.size) ==
           ERROR_SUCCESS;
}

// The whole value when it has the type; false when it changed size since it was asked about.
bool ReadTyped(HKEY key, const std::u16string& name, DWORD type, std::vector<BYTE>& data)
{
    CValueFacts facts;
    // Checking the type first avoids allocating for and reading a value that would be refused
    // anyway.
    if (!AskValue(key, name, facts) || facts.type != type)
        return false;
    data.assign(facts.size, 0);
    DWORD size = facts.size;
    // A value of 0 bytes needs no second call. One that grew after AskValue no longer fits and
    // fails with ERROR_MORE_DATA.
    if (size != 0 && RegQueryValueExW(key, name.c_str(), nullptr, &facts.type, data.data(),
                                      &size) != ERROR_SUCCESS)
        return false;
    // A value that shrank between the two calls still succeeds, so the buffer is cut to the bytes
    // really read.
    data.resize(size);
    // The second query wrote the type again, which catches a value replaced by one of another type
    // in between.
    return facts.type == type;
}

} // namespace

CCurrentUserRegAccess::CCurrentUserRegAccess(std::u16string subKey) : m_subKey(std::move(subKey)) {}

bool CCurrentUserRegAccess::WriteMultiString(const std::u16string& name,
                                             const std::vector<std::u16string>& values)
{
    std::u16string data;
    for (const std::u16string& value : values) {
        // Cutting at an embedded NUL keeps one list entry from being stored as several. For "a"
        // and "bc" the data is 6 units, 12 bytes, with the closing NUL.
        data += UpToNul(value);
        data += u'\0';
    }
    data += u'\0';
    return WriteValue(name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                      static_cast<DWORD>(data.size() * sizeof(char16_t)));
}

bool CCurrentUserRegAccess::WriteDword(const std::u16string& name, DWORD value)
{
    // Shifting fixes the byte order whatever the host's: 0x01020304 is stored as 04 03 02 01, the
    // order ReadDword puts together again.
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return WriteValue(name, REG_DWORD, bytes, sizeof(bytes));
}

bool CCurrentUserRegAccess::WriteBinary(const std::u16string& name, const BYTE* data, DWORD size)
{
    return WriteValue(name, REG_BINARY, data, size);
}

bool CCurrentUserRegAccess::WriteString(const std::u16string& name, const std::u16string& value)
{
    const std::u16string_view text = UpToNul(value);
    // The unit at text.size() is a NUL in either case, the embedded one or the one c_str() adds,
    // so the extra unit is readable. "abc" writes 8 bytes.
    return WriteValue(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                      static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)));
}

bool CCurrentUserRegAccess::ReadMultiString(const std::u16string& name,
                                            std::vector<std::u16string>& values)
{
    values.clear();
    CRegKeyOwner key;
    std::vector<BYTE> data;
    // A value of 0 bytes fails here, while the single NUL that WriteMultiString stores for an
    // empty list succeeds and gives an empty list.
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS ||
        !ReadTyped(key.Get(), name, REG_MULTI_SZ, data) || data.empty())
        return false;
    values = TextsOfBytes(data.data(), static_cast<DWORD>(data.size()));
    return true;
}

bool CCurrentUserRegAccess::ReadDword(const std::u16string& name, DWORD& value)
{
    CRegKeyOwner key;
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS)
        return false;
    // The zeros supply the high bytes of a shorter value: a single byte 7 reads as 7.
    BYTE bytes[4] = {};
    DWORD type = REG_NONE;
    DWORD size = sizeof(bytes);
    // The type is fetched but not compared. A value above 4 bytes fails with ERROR_MORE_DATA, and
    // `value` is not touched.
    if (RegQueryValueExW(key.Get(), name.c_str(), nullptr, &type, bytes, &size) != ERROR_SUCCESS)
        return false;
    value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
            (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

bool CCurrentUserRegAccess::ReadBinary(const std::u16string& name, BYTE* buffer, DWORD capacity,
                                       DWORD& size)
{
    CRegKeyOwner key;
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS)
        return false;
    CValueFacts facts;
    if (!AskValue(key.Get(), name, facts))
        return false;
    // Set before the type and capacity checks, so a caller gets the size even when the call then
    // fails.
    size = facts.size;
    if (facts.type != REG_BINARY)
        return false;
    // Lets a caller ask with a null buffer first, allocate `size` bytes and call again.
    if (buffer == nullptr || facts.size == 0)
        return true;
    // The buffer is trusted for its capacity only, never for the value's size.
    if (capacity < facts.size)
        return false;
    // Offering the whole capacity rather than the size asked for lets a value that grew in between
    // still succeed if it fits.
    DWORD read = capacity;
    const LSTATUS status =
        RegQueryValueExW(key.Get(), name.c_str(), nullptr, &facts.type, buffer, &read);
    // Now the size from the second query: the bytes copied, or the size needed if the value
    // outgrew the buffer after the check.
    size = read;
    return status == ERROR_SUCCESS && facts.type == REG_BINARY;
}

bool CCurrentUserRegAccess::ReadString(const std::u16string& name, std::u16string& value)
{
    CRegKeyOwner key;
    std::vector<BYTE> data;
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS ||
        !ReadTyped(key.Get(), name, REG_SZ, data))
        return false;
    value = TextOfBytes(data.data(), static_cast<DWORD>(data.size()));
    return true;
}

bool CCurrentUserRegAccess::DeleteKey(const std::u16string& subKeyName)
{
    CRegKeyOwner key;
    // The && order matters: the key handle is usable only after the open succeeded. RegDeleteKeyW
    // itself refuses a key that has subkeys.
    return Internal::OpenUserKey(m_subKey.c_str(), KEY_ALL_ACCESS, key) == ERROR_SUCCESS &&
           RegDeleteKeyW(key.Get(), subKeyName.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::DeleteValue(const std::u16string& name)
{
    CRegKeyOwner key;
    return Internal::OpenUserKey(m_subKey.c_str(), KEY_ALL_ACCESS, key) == ERROR_SUCCESS &&
           RegDeleteValueW(key.Get(), name.c_str()) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::EnumSubKeys(std::vector<std::u16string>& names)
{
    names.clear();
    CRegKeyOwner key;
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS)
        return false;
    names = Internal::EnumChildKeyNames(key.Get(), kMaxSubKeyName);
    return true;
}

bool CCurrentUserRegAccess::ReadAllStrings(std::map<std::u16string, std::u16string>& values)
{
    values.clear();
    CRegKeyOwner key;
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS)
        return false;
    WCHAR name[kMaxValueName + 1];
    std::vector<BYTE> data(kMaxStringData);
    // The loop has no count to rely on; it ends at the first status other than ERROR_SUCCESS, be
    // it ERROR_NO_MORE_ITEMS or a name or data that does not fit.
    for (DWORD index = 0;; ++index) {
        // Length and size are in-out arguments that the call overwrites with the actual ones, so
        // they are reset for each value; otherwise a short value would shrink the room offered to
        // the next.
        DWORD length = kMaxValueName + 1;
        DWORD type = REG_NONE;
        DWORD size = kMaxStringData;
        if (RegEnumValueW(key.Get(), index, name, &length, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        // Length 0 is the key's unnamed default value, which is left out here, whereas EnumValues
        // lists it as an empty name.
        if (length != 0)
            values.emplace(std::u16string(name, length), TextOfBytes(data.data(), size));
    }
    return true;
}

bool CCurrentUserRegAccess::EnumValues(std::vector<std::u16string>& names)
{
    names.clear();
    CRegKeyOwner key;
    if (Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) != ERROR_SUCCESS)
        return false;
    WCHAR name[kMaxValueName + 1];
    for (DWORD index = 0;; ++index) {
        DWORD length = kMaxValueName + 1;
        // Null type and data pointers ask for the name alone, so large data cannot end this
        // enumeration as it can in ReadAllStrings.
        if (RegEnumValueW(key.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    return true;
}

bool CCurrentUserRegAccess::KeyExists()
{
    CRegKeyOwner key;
    return Internal::OpenUserKey(m_subKey.c_str(), KEY_READ, key) == ERROR_SUCCESS;
}

bool CCurrentUserRegAccess::WriteValue(const std::u16string& name, DWORD type, const BYTE* data,
                                       DWORD size)
{
    CRegKeyOwner key;
    // RegCreateKeyExW opens an existing key or creates it with the missing keys above it, so
    // writers need no earlier setup step. If the value write then fails, a newly created key
    // remains.
    return RegCreateKeyExW(HKEY_CURRENT_USER, m_subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, key.Out(), nullptr) == ERROR_SUCCESS &&
           RegSetValueExW(key.Get(), name.c_str(), 0, type, data, size) == ERROR_SUCCESS;
}

bool WriteUserRegDword(const std::u16string& path, const std::u16string& name, DWORD value)
{
    return CCurrentUserRegAccess(path).WriteDword(name, value);
}

bool ReadUserRegDword(const std::u16string& path, const std::u16string& name, DWORD& value)
{
    return CCurrentUserRegAccess(path).ReadDword(name, value);
}

} // namespace Qvpf
