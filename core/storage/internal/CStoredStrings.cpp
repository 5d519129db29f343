// One enumeration of a printer-data key, kept as the texts of its string values.
#include "core/storage/internal/CStoredStrings.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "core/storage/internal/UserKeySteps.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinString.h"

namespace Qvpf::Internal {

namespace {

constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";

std::u16string UpperName(std::u16string name)
{
    if (!name.empty())
        static_cast<void>(CharUpperBuffW(name.data(), static_cast<DWORD>(name.size())));
    return name;
}

// True when [pointer, pointer + size) lies inside the buffer.
bool Inside(const std::vector<BYTE>& buffer, const BYTE* pointer, size_t size)
{
    const BYTE* begin = buffer.data();
    const BYTE* end = begin + buffer.size();
    return pointer != nullptr && pointer >= begin && pointer <= end &&
           size <= static_cast<size_t>(end - pointer);
}

} // namespace

std::optional<CStoredStrings> CStoredStrings::Read(HANDLE printer, const std::u16string& sub)
{
    std::u16string key = kDriverDataKey;
    if (!sub.empty())
        key += u'\\' + sub;

    CStoredStrings read;
    DWORD needed = 0;
    DWORD count = 0;
    const DWORD asked = EnumPrinterDataExW(printer, key.c_str(), nullptr, 0, &needed, &count);
    if (asked == ERROR_FILE_NOT_FOUND || (asked == ERROR_SUCCESS && needed == 0))
        return read;
    if (asked != ERROR_MORE_DATA || needed > kMaxKeyBytes)
        return std::nullopt;
    std::vector<BYTE> buffer(needed);
    DWORD size = 0;
    // A value written between the two calls makes the buffer short: the caller reads one by one.
    if (EnumPrinterDataExW(printer, key.c_str(), buffer.data(), needed, &size, &count) !=
            ERROR_SUCCESS ||
        count > buffer.size() / sizeof(PRINTER_ENUM_VALUESW))
        return std::nullopt;

    // The records point into the buffer; one that points elsewhere makes the whole read void.
    const auto* records = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_ENUM_VALUESW& record = records[i];
        const auto* name = reinterpret_cast<const BYTE*>(record.pValueName);
        if (!Inside(buffer, name, record.cbValueName) || record.cbValueName < sizeof(WCHAR))
            return std::nullopt;
        if (record.dwType != REG_SZ || record.cbData == 0)
            continue;
        if (!Inside(buffer, record.pData, record.cbData))
            return std::nullopt;
        std::u16string text;
        for (DWORD at = 0; at < record.cbData; at += 2) {
            const BYTE high = at + 1 < record.cbData ? record.pData[at + 1] : 0;
            const auto unit = static_cast<char16_t>(record.pData[at] | (high << 8));
            if (unit == u'\0')
                break;
            text += unit;
        }
        std::u16string valueName;
        for (DWORD at = 0; at + 1 < record.cbValueName; at += 2) {
            const auto unit = static_cast<char16_t>(name[at] | (name[at + 1] << 8));
            if (unit == u'\0')
                break;
            valueName += unit;
        }
        read.m_values.emplace(UpperName(std::move(valueName)), std::move(text));
    }
    return read;
}

std::optional<CStoredStrings> CStoredStrings::ReadUserKey(const std::u16string& path)
{
    CStoredStrings read;
    CRegKeyOwner key;
    const LSTATUS opened = OpenUserKey(path.c_str(), KEY_READ, key);
    if (opened == ERROR_FILE_NOT_FOUND)
        return read;
    DWORD count = 0;
    DWORD longestName = 0;
    DWORD longestData = 0;
    if (opened != ERROR_SUCCESS ||
        RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                         &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS ||
        uint64_t{count} * (uint64_t{longestName} * sizeof(WCHAR) + longestData) > kMaxKeyBytes)
        return std::nullopt;
    std::vector<WCHAR> name(longestName + 1);
    std::vector<BYTE> data(longestData + 1);
    for (DWORD index = 0; index < count; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD type = 0;
        DWORD size = static_cast<DWORD>(data.size());
        // A value added or grown since the size question: the caller reads one by one.
        if (RegEnumValueW(key.Get(), index, name.data(), &nameLength, nullptr, &type, data.data(),
                          &size) != ERROR_SUCCESS ||
            nameLength >= name.size() || size > data.size())
            return std::nullopt;
        if (type != REG_SZ)
            continue;
        std::u16string text;
        for (DWORD at = 0; at + 1 < size; at += 2) {
            const auto unit = static_cast<char16_t>(data[at] | (data[at + 1] << 8));
            if (unit == u'\0')
                break;
            text += unit;
        }
        read.m_values.emplace(UpperName(std::u16string(name.data(), nameLength)), std::move(text));
    }
    DWORD after = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &after,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        after != count)
        return std::nullopt;
    return read;
}

bool CStoredStrings::Find(std::u16string_view name, std::u16string& value) const
{
    // Most settings are not stored at all, and many keys hold none.
    if (m_values.empty())
        return false;
    // Every lazily loaded setting asks here, by a name that is nearly always short and ASCII:
    // such a name is folded on the stack, and only others go through the platform's folding.
    char16_t buffer[64];
    std::u16string longName;
    std::u16string_view folded;
    if (name.size() <= std::size(buffer)) {
        bool ascii = true;
        for (size_t i = 0; i < name.size(); ++i) {
            const char16_t unit = name[i];
            ascii = ascii && unit < 0x80;
            buffer[i] =
                unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
        }
        if (!ascii)
            static_cast<void>(CharUpperBuffW(buffer, static_cast<DWORD>(name.size())));
        folded = std::u16string_view(buffer, name.size());
    } else {
        longName = UpperName(std::u16string(name));
        folded = longName;
    }
    const auto found = m_values.find(folded);
    if (found == m_values.end())
        return false;
    value = found->second;
    return true;
}

} // namespace Qvpf::Internal
