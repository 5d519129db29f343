// One enumeration of a printer-data key, kept as the texts of its string values.
#include "core/storage/internal/CStoredStrings.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "core/storage/internal/KeywordText.h"
#include "core/storage/internal/UserKeySteps.h"
#include "platform/WinReg.h"
#include "platform/WinSpool.h"
#include "platform/WinString.h"

namespace Qvpf::Internal {

namespace {

constexpr char16_t kDriverDataKey[] = u"PrinterDriverData";

// True when [pointer, pointer + size) lies inside the buffer.
bool Inside(std::span<const BYTE> buffer, const BYTE* pointer, size_t size)
{
    const BYTE* begin = buffer.data();
    const BYTE* end = begin + buffer.size();
    return pointer != nullptr && pointer >= begin && pointer <= end &&
           size <= static_cast<size_t>(end - pointer);
}

// The name in upper case, as the platform folds it: a short ASCII name folded in `buffer`, any
// other through the platform in `longName`.
std::u16string_view FoldName(std::u16string_view name, char16_t (&buffer)[64],
                             std::u16string& longName)
{
    if (name.size() <= std::size(buffer)) {
        bool ascii = true;
        for (size_t i = 0; i < name.size(); ++i) {
            const char16_t unit = name[i];
            ascii = ascii && unit < 0x80;
            buffer[i] =
                unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
        }
        if (ascii)
            return std::u16string_view(buffer, name.size());
    }
    longName.assign(name);
    static_cast<void>(CharUpperBuffW(longName.data(), static_cast<DWORD>(longName.size())));
    return longName;
}

// Names and texts come as UTF-16LE bytes and are taken four units (eight bytes) a step.
static_assert(std::endian::native == std::endian::little);
constexpr uint64_t kUnitLowBits = 0x0001000100010001u;
constexpr uint64_t kUnitHighBits = 0x8000800080008000u;

uint64_t FourUnits(const BYTE* at)
{
    uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// The units at `units` before the first NUL, of at most `limit`.
size_t UnitsBeforeNul(const BYTE* units, size_t limit)
{
    size_t count = 0;
    // A step with a NUL unit somewhere in it is looked at unit by unit.
    for (; count + 4 <= limit; count += 4) {
        const uint64_t word = FourUnits(units + 2 * count);
        if (((word - kUnitLowBits) & ~word & kUnitHighBits) != 0)
            break;
    }
    while (count < limit && (units[2 * count] | units[2 * count + 1]) != 0)
        ++count;
    return count;
}

// Appends the name of `nameLength` units at `units` in upper case, as the platform folds it:
// ASCII here, anything else through the platform, which folds unit by unit. Gives where it
// starts.
size_t AppendFolded(std::u16string& names, const BYTE* units, size_t nameLength)
{
    const size_t nameAt = names.size();
    names.resize(nameAt + nameLength);
    char16_t* folded = names.data() + nameAt;
    bool ascii = true;
    size_t i = 0;
    for (; i + 4 <= nameLength; i += 4) {
        uint64_t word = FourUnits(units + 2 * i);
        ascii = ascii && (word & 0xFF80FF80FF80FF80u) == 0;
        // In ASCII units every byte is below 0x80: each lower-case one gets its bit 7 set here,
        // and loses 0x20.
        const uint64_t lower =
            (word + 0x1F1F1F1F1F1F1F1Fu) & ~(word + 0x0505050505050505u) & 0x8080808080808080u;
        word -= lower >> 2;
        std::memcpy(folded + i, &word, sizeof word);
    }
    for (; i < nameLength; ++i) {
        const auto unit = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
        ascii = ascii && unit < 0x80;
        folded[i] = unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
    }
    if (!ascii) {
        std::memcpy(folded, units, nameLength * sizeof(char16_t));
        static_cast<void>(CharUpperBuffW(folded, static_cast<DWORD>(nameLength)));
    }
    return nameAt;
}

// The index's hash of an upper-case name, over its bytes eight a step.
size_t NameHash(std::u16string_view name)
{
    return KeywordHash(std::string_view(reinterpret_cast<const char*>(name.data()),
                                        name.size() * sizeof(char16_t)));
}

// Whether the name of folded.size() UTF-16LE units at `units` is `folded` once in upper case.
// The platform folds unit by unit: an ASCII unit that differs decides at once.
bool SameFoldedName(const BYTE* units, std::u16string_view folded)
{
    for (size_t i = 0; i < folded.size(); ++i) {
        const auto unit = static_cast<char16_t>(units[2 * i] | (units[2 * i + 1] << 8));
        if (unit >= 0x80) {
            std::u16string held;
            static_cast<void>(AppendFolded(held, units, folded.size()));
            return held == folded;
        }
        if ((unit >= u'a' && unit <= u'z' ? unit - u'a' + u'A' : unit) != folded[i])
            return false;
    }
    return true;
}

// Every record of one enumeration of "PrinterDriverData" ("PrinterDriverData\<sub>" for a
// non-empty `sub`), in order: each(record, name, name length, buffer) with the record's name
// inside the buffer. A first try of `firstTry` bytes saves asking for the size when the key fits
// (0 asks first: most keys are missing or empty). False when the key cannot be enumerated, its
// values change under the read, it is larger than CStoredStrings::kMaxKeyBytes, a record's name
// lies outside the buffer, or each() says so; a missing key has no records. The buffer stays in
// `storage`.
template <class TEach>
bool EnumerateKey(HANDLE printer, const std::u16string& sub, DWORD firstTry,
                  std::unique_ptr<BYTE[]>& storage, TEach&& each)
{
    std::u16string key = kDriverDataKey;
    if (!sub.empty())
        key += u'\\' + sub;

    // Filled by the enumeration, so not cleared first: a key can hold megabytes.
    storage.reset();
    if (firstTry != 0)
        storage = std::make_unique_for_overwrite<BYTE[]>(firstTry);
    DWORD capacity = firstTry;
    DWORD needed = 0;
    DWORD count = 0;
    DWORD answer =
        EnumPrinterDataExW(printer, key.c_str(), storage.get(), capacity, &needed, &count);
    if (answer == ERROR_FILE_NOT_FOUND || (answer == ERROR_SUCCESS && needed == 0))
        return true;
    if (answer == ERROR_MORE_DATA) {
        if (needed > CStoredStrings::kMaxKeyBytes)
            return false;
        storage = std::make_unique_for_overwrite<BYTE[]>(needed);
        capacity = needed;
        // A value written between the two calls makes the buffer short: the caller reads one by
        // one.
        answer = EnumPrinterDataExW(printer, key.c_str(), storage.get(), capacity, &needed, &count);
    }
    if (answer != ERROR_SUCCESS || needed > capacity ||
        count > needed / sizeof(PRINTER_ENUM_VALUESW))
        return false;

    // The records point into the buffer; one that points elsewhere makes the whole read void.
    const std::span<const BYTE> buffer(storage.get(), needed);
    const auto* records = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(storage.get());
    for (DWORD i = 0; i < count; ++i) {
        const PRINTER_ENUM_VALUESW& record = records[i];
        const auto* name = reinterpret_cast<const BYTE*>(record.pValueName);
        if (!Inside(buffer, name, record.cbValueName) || record.cbValueName < sizeof(WCHAR))
            return false;
        if (!each(record, name, UnitsBeforeNul(name, record.cbValueName / 2), buffer))
            return false;
    }
    return true;
}

} // namespace

void CStoredStrings::Add(const BYTE* name, size_t nameLength, const BYTE* bytes, size_t size,
                         bool oddByteCounts)
{
    const size_t nameAt = AppendFolded(m_names, name, nameLength);
    size_t units = UnitsBeforeNul(bytes, size / 2);
    bool halfUnit = false;
    if (oddByteCounts && units * 2 + 1 == size && bytes[size - 1] != 0) {
        ++units;
        halfUnit = true;
    }
    const size_t bytesKept = units * 2 - (halfUnit ? 1 : 0);
    m_entries.push_back({static_cast<uint32_t>(nameAt), static_cast<uint32_t>(nameLength),
                         static_cast<uint32_t>(m_data.size()), static_cast<uint32_t>(units),
                         halfUnit});
    m_data.insert(m_data.end(), bytes, bytes + bytesKept);
}

void CStoredStrings::Index()
{
    m_index = COpenIndex(m_entries.size());
    for (size_t entry = 0; entry < m_entries.size(); ++entry) {
        const std::u16string_view name = NameOf(m_entries[entry]);
        (void)m_index.Claim(NameHash(name), static_cast<uint32_t>(entry),
                            [&](uint32_t held) { return NameOf(m_entries[held]) == name; });
    }
}

std::optional<CStoredStrings> CStoredStrings::Read(HANDLE printer, const std::u16string& sub)
{
    CStoredStrings read;
    const auto keep = [&](const PRINTER_ENUM_VALUESW& record, const BYTE* name, size_t nameLength,
                          std::span<const BYTE> buffer) {
        if (record.dwType != REG_SZ || record.cbData == 0)
            return true;
        if (!Inside(buffer, record.pData, record.cbData))
            return false;
        read.Add(name, nameLength, record.pData, record.cbData, true);
        return true;
    };
    std::unique_ptr<BYTE[]> storage;
    if (!EnumerateKey(printer, sub, 0, storage, keep))
        return std::nullopt;
    read.Index();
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
    read.m_entries.reserve(count);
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
        read.Add(reinterpret_cast<const BYTE*>(name.data()), nameLength, data.data(), size, false);
    }
    DWORD after = 0;
    if (RegQueryInfoKeyW(key.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &after,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS ||
        after != count)
        return std::nullopt;
    read.Index();
    return read;
}

bool CStoredStrings::Find(std::u16string_view name, std::u16string& value) const
{
    // Most settings are not stored at all, and many keys hold none.
    if (m_entries.empty())
        return false;
    // Every lazily loaded setting asks here, by a name that is nearly always short and ASCII.
    char16_t buffer[64];
    std::u16string longName;
    const std::u16string_view folded = FoldName(name, buffer, longName);
    const int32_t at = m_index.Find(
        NameHash(folded), [&](uint32_t held) { return NameOf(m_entries[held]) == folded; });
    if (at < 0)
        return false;
    const CEntry* found = &m_entries[static_cast<size_t>(at)];
    const BYTE* bytes = m_data.data() + found->dataAt;
    value.resize(found->units);
    for (size_t i = 0; i < found->units; ++i) {
        const bool half = found->halfUnit && i + 1 == found->units;
        value[i] = static_cast<char16_t>(bytes[2 * i] | (half ? 0 : bytes[2 * i + 1] << 8));
    }
    return true;
}

std::optional<CStoredValues> CStoredValues::Read(HANDLE printer)
{
    // Enough for the caches of a large description, so that one question reads them all.
    constexpr DWORD kFirstTry = 16 * 1024;
    CStoredValues read;
    const bool whole = EnumerateKey(
        printer, std::u16string(), kFirstTry, read.m_buffer,
        [&](const PRINTER_ENUM_VALUESW& record, const BYTE* name, size_t nameLength,
            std::span<const BYTE> buffer) {
            if (record.cbData != 0 && !Inside(buffer, record.pData, record.cbData))
                return false;
            // A name with a NUL inside is not the name of any value a read asks for.
            if (record.cbValueName != (nameLength + 1) * sizeof(WCHAR))
                return true;
            const BYTE* begin = buffer.data();
            read.m_entries.push_back(
                {static_cast<uint32_t>(name - begin), static_cast<uint32_t>(nameLength),
                 static_cast<uint32_t>(record.cbData == 0 ? 0 : record.pData - begin),
                 record.cbData});
            return true;
        });
    if (!whole)
        return std::nullopt;
    return read;
}

std::span<const BYTE> CStoredValues::Find(std::u16string_view name) const
{
    char16_t buffer[64];
    std::u16string longName;
    const std::u16string_view folded = FoldName(name, buffer, longName);
    // A handful of values, asked for once per storage object: the names are compared in place.
    for (const CEntry& entry : m_entries) {
        if (entry.nameLength != folded.size())
            continue;
        if (SameFoldedName(m_buffer.get() + entry.nameAt, folded))
            return std::span<const BYTE>(m_buffer.get() + entry.dataAt, entry.size);
    }
    return {};
}

} // namespace Qvpf::Internal
