// Settings tables shared by the process's storage objects, and a storage object's accessors.
#include "core/storage/CSettingAccessors.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/storage/CFeatureOnDevmode_any.h"
#include "core/storage/CFeatureOnDevmode_pickOne.h"
#include "core/storage/internal/KeptShared.h"

namespace Qvpf {

namespace {

// Enough for the nine storage classes of a few descriptions.
Internal::CKeptShared<CSettingTable, 64>& KeptTables()
{
    static Internal::CKeptShared<CSettingTable, 64> kept;
    return kept;
}

// The room an accessor of the record takes in a block, keeping the next one aligned.
size_t SlotSize(const FeatureLayoutRecord& record)
{
    constexpr size_t kAlign = alignof(std::max_align_t);
    static_assert(alignof(CFeatureOnDevmode_pickOne) <= kAlign &&
                  alignof(CFeatureOnDevmode_any) <= kAlign);
    const size_t size =
        record.IsPickOne() ? sizeof(CFeatureOnDevmode_pickOne) : sizeof(CFeatureOnDevmode_any);
    return (size + kAlign - 1) / kAlign * kAlign;
}

bool SameRecords(std::span<const FeatureLayoutRecord> a, std::span<const FeatureLayoutRecord> b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

} // namespace

std::unique_ptr<CFeatureOnDevmode> MakeSettingAccessor(const CDeviceDescription_PlugIn* description,
                                                       const FeatureLayoutRecord& record)
{
    if (record.IsPickOne())
        return std::make_unique<CFeatureOnDevmode_pickOne>(description, record);
    return std::make_unique<CFeatureOnDevmode_any>(description, record);
}

CSettingTable::CSettingTable(const CDeviceDescription_PlugIn& description,
                             std::span<const FeatureLayoutRecord> records)
    : m_serial(description.Serial()), m_records(records.begin(), records.end())
{
    std::unordered_map<std::string_view, size_t> seen;
    m_slots.reserve(records.size());
    for (const FeatureLayoutRecord& record : records) {
        // A node that names no entry has no keyword to be found by.
        const char* keyword = description.GetValueByIndex(record.node);
        if (keyword != nullptr && seen.emplace(keyword, seen.size()).second)
            m_slots.push_back({keyword, record});
    }
    std::stable_sort(m_slots.begin(), m_slots.end(),
                     [](const CSlot& a, const CSlot& b) { return a.keyword < b.keyword; });
    m_index.reserve(m_slots.size());
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
        m_index.emplace(m_slots[slot].keyword, static_cast<int32_t>(slot));
}

std::shared_ptr<const CSettingTable> CSettingTable::Of(const CDeviceDescription_PlugIn& description,
                                                       std::span<const FeatureLayoutRecord> records)
{
    // Every settings container lays its nine storage objects out again; their tables are the
    // same as long as the description and the records are.
    if (auto kept = KeptTables().Find([&](const CSettingTable& table) {
            return table.Serial() == description.Serial() && SameRecords(table.Records(), records);
        }))
        return kept;
    return KeptTables().Keep(std::make_shared<const CSettingTable>(description, records));
}

int32_t CSettingTable::Find(std::string_view keyword) const
{
    const auto found = m_index.find(keyword);
    return found == m_index.end() ? -1 : found->second;
}

void CSettingAccessors::Add(const CDeviceDescription_PlugIn* description,
                            std::span<const FeatureLayoutRecord> records)
{
    if (description == nullptr)
        return;
    // A second layout goes after the first: the held settings keep their accessors (and so their
    // values), and a keyword held already is not added again.
    std::vector<FeatureLayoutRecord> all;
    if (m_table) {
        all.assign(m_table->Records().begin(), m_table->Records().end());
        all.insert(all.end(), records.begin(), records.end());
        records = all;
    }
    std::shared_ptr<const CSettingTable> table = CSettingTable::Of(*description, records);
    std::vector<int32_t> held(table->Slots().size(), -1);
    size_t blockSize = 0;
    for (size_t i = 0; i < held.size(); ++i) {
        const CSettingTable::CSlot& slot = table->Slots()[i];
        held[i] = m_table ? m_table->Find(slot.keyword) : -1;
        if (held[i] < 0)
            blockSize += SlotSize(slot.record);
    }
    std::unique_ptr<std::byte[]> block = std::make_unique_for_overwrite<std::byte[]>(blockSize);
    std::byte* at = block.get();
    std::vector<CSettingAccessor> entries;
    entries.reserve(table->Slots().size());
    for (size_t i = 0; i < held.size(); ++i) {
        const CSettingTable::CSlot& slot = table->Slots()[i];
        if (held[i] >= 0) {
            entries.push_back(
                {slot.keyword, std::move(m_entries[static_cast<size_t>(held[i])].accessor)});
            continue;
        }
        CFeatureOnDevmode* made = nullptr;
        if (slot.record.IsPickOne())
            made = std::construct_at(reinterpret_cast<CFeatureOnDevmode_pickOne*>(at), description,
                                     slot.record);
        else
            made = std::construct_at(reinterpret_cast<CFeatureOnDevmode_any*>(at), description,
                                     slot.record);
        entries.push_back({slot.keyword, decltype(CSettingAccessor::accessor)(made)});
        at += SlotSize(slot.record);
    }
    // The accessors made before hold the old block's memory: it stays until clear().
    m_blocks.push_back(std::move(block));
    m_entries = std::move(entries);
    m_table = std::move(table);
}

void CSettingAccessors::clear()
{
    m_entries.clear();
    m_blocks.clear();
    m_table.reset();
}

CFeatureOnDevmode* CSettingAccessors::Find(const char* keyword) const
{
    return AtSlot(SlotOf(keyword));
}

int32_t CSettingAccessors::SlotOf(const char* keyword) const
{
    if (keyword == nullptr || !m_table)
        return -1;
    return m_table->Find(keyword);
}

CFeatureOnDevmode* CSettingAccessors::AtSlot(int32_t slot) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<size_t>(slot)].accessor.get();
}

} // namespace Qvpf
