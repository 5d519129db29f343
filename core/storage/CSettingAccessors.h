// The accessors of a storage object's layout: the unchanging table of its settings, shared by
// every storage object of the process laid out alike, and the object's own accessors over it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/description/CCriticalSection2.h"
#include "core/storage/CFeatureOnDevmode.h"
#include "core/storage/CFeatureOnDevmode_pickOne.h"
#include "core/storage/FeatureLayoutRecord.h"
#include "core/storage/internal/KeywordText.h"

namespace Qvpf {

class CDeviceDescription_PlugIn;

// A layout's settings by keyword: everything about them that does not depend on a container's
// values. Made once per description and layout, never changed afterwards but for what it makes on
// first need (a slot's options, under its lock), so any thread may read it.
class CSettingTable
{
public:
    struct CSlot
    {
        // The feature keyword of the record's node, held by the table and followed by a NUL.
        std::string_view keyword;
        FeatureLayoutRecord record;
    };

    // The table of the records for the description, a kept one when the process made it before.
    // A record whose node names no entry is left out; of two records of one keyword the first
    // counts.
    [[nodiscard]] static std::shared_ptr<const CSettingTable>
    Of(const CDeviceDescription_PlugIn& description, std::span<const FeatureLayoutRecord> records);

    CSettingTable(const CDeviceDescription_PlugIn& description,
                  std::span<const FeatureLayoutRecord> records);
    CSettingTable(const CSettingTable&) = delete;
    CSettingTable& operator=(const CSettingTable&) = delete;
    ~CSettingTable();

    // Sorted by keyword (byte-wise).
    [[nodiscard]] std::span<const CSlot> Slots() const { return m_slots; }
    // The slot of the keyword; -1 when the table has none.
    [[nodiscard]] int32_t Find(std::string_view keyword) const;
    // The records the table was made from, in their order.
    [[nodiscard]] std::span<const FeatureLayoutRecord> Records() const { return m_records; }
    [[nodiscard]] uint64_t Serial() const { return m_serial; }
    // The options of a pick-one slot, read from the description (the table's own) the first time
    // any accessor asks; valid as long as the table. Null for a slot out of range.
    [[nodiscard]] const CPickOneOptions*
    OptionsOf(int32_t slot, const CDeviceDescription_PlugIn& description) const;
    // The slot's default text as the description gives it (CFeatureOnDevmode::DescriptionDefault),
    // looked up the first time any accessor asks; null when there is none or the slot is out of
    // range.
    [[nodiscard]] const char* DefaultOf(int32_t slot,
                                        const CDeviceDescription_PlugIn& description) const;

private:
    uint64_t m_serial;
    std::vector<FeatureLayoutRecord> m_records;
    std::unique_ptr<char[]> m_keywords; // every slot's keyword with its NUL, end to end
    std::vector<CSlot> m_slots;
    Internal::COpenIndex m_index; // slots by keyword hash
    mutable CCriticalSection2 m_optionsLock;
    // By slot: null until asked for; each set once, under the lock, and then never changed.
    std::unique_ptr<std::atomic<const CPickOneOptions*>[]> m_options;
    mutable std::vector<std::unique_ptr<const CPickOneOptions>> m_madeOptions; // under the lock
    // By slot: null until looked up, then the text, or an empty text of the table's own for
    // none. Every thread that looks one up finds the same, so no lock is needed.
    std::unique_ptr<std::atomic<const char*>[]> m_defaults;
};

// The accessor class the record asks for (pick-one bit), over the description.
[[nodiscard]] std::unique_ptr<CFeatureOnDevmode>
MakeSettingAccessor(const CDeviceDescription_PlugIn* description,
                    const FeatureLayoutRecord& record);

// Ends an accessor made in a block of CSettingAccessors; the block's memory stays with them.
struct CInPlaceAccessorDelete
{
    void operator()(CFeatureOnDevmode* accessor) const { std::destroy_at(accessor); }
};

// One setting of a storage object: the table's keyword and the object's accessor.
struct CSettingAccessor
{
    const char* keyword; // the table's
    std::unique_ptr<CFeatureOnDevmode, CInPlaceAccessorDelete> accessor;
};

// A storage object's accessors in keyword order, one per slot of its table.
class CSettingAccessors
{
public:
    // Accessors for the records' settings that are not held yet; those held keep their values.
    void Add(const CDeviceDescription_PlugIn* description,
             std::span<const FeatureLayoutRecord> records);
    void clear();

    // Null for an unknown or null keyword.
    [[nodiscard]] CFeatureOnDevmode* Find(const char* keyword) const;
    // The keyword's slot of Table(); -1 for an unknown or null keyword.
    [[nodiscard]] int32_t SlotOf(const char* keyword) const;
    // Null for a slot out of range.
    [[nodiscard]] CFeatureOnDevmode* AtSlot(int32_t slot) const;
    // Null while there are no accessors.
    [[nodiscard]] const std::shared_ptr<const CSettingTable>& Table() const { return m_table; }
    // A count that moves whenever the Table() of any accessors of the process changes: while it
    // stays, every table is the one it was.
    [[nodiscard]] static uint64_t TableChanges();

    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] size_t size() const { return m_entries.size(); }
    [[nodiscard]] auto begin() const { return m_entries.begin(); }
    [[nodiscard]] auto end() const { return m_entries.end(); }

private:
    std::shared_ptr<const CSettingTable> m_table;
    // The tables of earlier Adds: the accessors kept from them still read their options there.
    std::vector<std::shared_ptr<const CSettingTable>> m_earlierTables;
    // Every settings container makes hundreds of accessors: each Add makes its own in one block.
    // The blocks go after the accessors in them, so they are declared first.
    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::vector<CSettingAccessor> m_entries; // in the table's slot order
};

} // namespace Qvpf
