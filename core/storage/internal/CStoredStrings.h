// The string values of one printer-data key, read in one enumeration for a storage object that
// reads dozens of values of that key one after the other.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/storage/internal/KeywordText.h"

#include "platform/WinTypes.h"

namespace Qvpf::Internal {

// What the store's own string read would give for each value name of the key at the moment of
// the read: for printer data (GetPrinterDataString) REG_SZ values of at least one byte, for the
// user's key (CCurrentUserRegAccess::ReadString) every REG_SZ value, its whole units; each up to
// its first NUL. Names are matched without regard to case, as the registry matches them.
class CStoredStrings
{
public:
    // The largest enumeration taken; a bigger key is read value by value instead.
    static constexpr uint32_t kMaxKeyBytes = 4 * 1024 * 1024;

    // Reads every value of "PrinterDriverData\<sub>" ("PrinterDriverData" for an empty `sub`).
    // A missing key reads as one without values. Nothing (and the value-by-value reads stay the
    // answer) when the key cannot be enumerated, its values change under the read or it is larger
    // than kMaxKeyBytes.
    [[nodiscard]] static std::optional<CStoredStrings> Read(HANDLE printer,
                                                            const std::u16string& sub);

    // Every value of HKEY_CURRENT_USER\<path>; a missing key reads as one without values.
    // Nothing when the key cannot be read whole, changes under the read, or holds more than
    // kMaxKeyBytes of names and data.
    [[nodiscard]] static std::optional<CStoredStrings> ReadUserKey(const std::u16string& path);

    // The value's text; false when the key held no such string value.
    [[nodiscard]] bool Find(std::u16string_view name, std::u16string& value) const;

private:
    // A string value: its upper-case name in m_names, its text's units in m_data (little-endian,
    // the last one of only a low byte when `halfUnit`).
    struct CEntry
    {
        uint32_t nameAt;
        uint32_t nameLength;
        uint32_t dataAt;
        uint32_t units;
        bool halfUnit;
    };

    // The value of the name of `nameLength` UTF-16LE units at `name` read from `bytes` of `size`
    // bytes: its units up to the first NUL, a final odd byte taken as a unit of its own when
    // `oddByteCounts`. The bytes go into m_data.
    void Add(const BYTE* name, size_t nameLength, const BYTE* bytes, size_t size,
             bool oddByteCounts);
    // Indexes the entries by name; of two of one name the first read stays.
    void Index();
    [[nodiscard]] std::u16string_view NameOf(const CEntry& entry) const
    {
        return std::u16string_view(m_names).substr(entry.nameAt, entry.nameLength);
    }

    // A key of hundreds of values is read at every load: its names and texts are kept end to end,
    // not as a string each.
    std::u16string m_names;
    std::vector<BYTE> m_data;
    std::vector<CEntry> m_entries; // in the order read
    COpenIndex m_index;            // by name hash
};

// Every value of printer data's own key with its bytes, read in one enumeration for the layout
// caches that a container's storage objects read one after the other.
class CStoredValues
{
public:
    // Reads every value of "PrinterDriverData"; a missing key reads as one without values.
    // Nothing (and each value is read by itself) on the same conditions as CStoredStrings::Read.
    [[nodiscard]] static std::optional<CStoredValues> Read(HANDLE printer);

    // The value's bytes as GetPrinterDataExW gives them, of any type; empty when the key held no
    // such value or an empty one.
    [[nodiscard]] std::span<const BYTE> Find(std::u16string_view name) const;

private:
    // A value's name (UTF-16LE units) and bytes, where the enumeration put them in m_buffer.
    struct CEntry
    {
        uint32_t nameAt;
        uint32_t nameLength;
        uint32_t dataAt;
        uint32_t size;
    };

    std::unique_ptr<BYTE[]> m_buffer; // the enumeration's own
    std::vector<CEntry> m_entries;    // in the order read; the first of a name answers
};

// The keys read so far while values load, by section (a sub key of printer data, of the
// printer's per-user key); a null entry for a key read value by value. The storage objects of one
// settings container share them: several read the same sections. They are of one printer
// handle; a question for another starts over.
struct CStoredKeys
{
    // A handful of sections, asked for once per value: a short list, found by length first.
    class Sections
    {
    public:
        using Entry = std::pair<std::u16string, std::shared_ptr<const CStoredStrings>>;
        // Null for a section not read yet. Valid until the next Add.
        [[nodiscard]] Entry* Find(std::u16string_view section)
        {
            // Asked once per value: compared as bytes, not unit by unit.
            for (Entry& entry : m_entries) {
                if (entry.first.size() == section.size() &&
                    std::memcmp(entry.first.data(), section.data(),
                                section.size() * sizeof(char16_t)) == 0)
                    return &entry;
            }
            return nullptr;
        }
        // Valid until the next Add.
        Entry& Add(std::u16string_view section, std::shared_ptr<const CStoredStrings> read)
        {
            return m_entries.emplace_back(section, std::move(read));
        }
        void clear() { m_entries.clear(); }

    private:
        // Every storage object makes its own before the container shares one: empty, it holds no
        // memory.
        std::vector<Entry> m_entries;
    };

    // The sections of the printer, emptied when the handle is not the one they were read with.
    Sections& PrinterData(HANDLE printer) { return Of(printer).printerData; }
    Sections& User(HANDLE printer) { return Of(printer).user; }
    void Forget()
    {
        printerData.clear();
        user.clear();
    }

private:
    CStoredKeys& Of(HANDLE printer)
    {
        if (printer != m_printer)
            Forget();
        m_printer = printer;
        return *this;
    }

    HANDLE m_printer = nullptr;
    Sections printerData;
    Sections user;
};

} // namespace Qvpf::Internal
