// Settings tables shared by the process's storage objects, and a storage object's accessors.
#include "core/storage/CSettingAccessors.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <utility>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CKeptShared.h"
#include "core/storage/CFeatureOnDevmode_any.h"
#include "core/storage/CFeatureOnDevmode_pickOne.h"
#include "core/storage/internal/KeywordText.h"

namespace Qvpf {

namespace {

// A slot's default looked up and found missing; only its address counts.
constexpr char kNoDefault[] = "";

// Moves whenever any accessors' table is replaced or dropped.
std::atomic<uint64_t> g_tableChanges{0};

// Enough for the nine storage classes of a few descriptions.
CKeptShared<CSettingTable, 64>& KeptTables()
{
    static CKeptShared<CSettingTable, 64> kept;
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
    // Every process builds its tables once, the rendering side in its first CreateDCW: the
    // keywords are sorted as views of the description's texts and copied into one buffer.
    // A keyword's first eight bytes as a number that sorts as they do (NUL after a shorter one)
    // settle most comparisons.
    struct CNamed
    {
        uint64_t prefix;
        std::string_view keyword;
        uint32_t order;
    };
    std::vector<CNamed> named;
    named.reserve(records.size());
    size_t bytes = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        // A node that names no entry has no keyword to be found by.
        const char* keyword = description.GetValueByIndex(records[i].node);
        if (keyword == nullptr)
            continue;
        const std::string_view text(keyword);
        uint64_t prefix = 0;
        for (size_t at = 0; at < 8; ++at)
            prefix = prefix << 8 | (at < text.size() ? static_cast<unsigned char>(text[at]) : 0u);
        named.push_back({prefix, text, static_cast<uint32_t>(i)});
        bytes += text.size() + 1;
    }
    // Of two records of one keyword the first counts: equal keywords sort by record order.
    std::sort(named.begin(), named.end(), [](const CNamed& a, const CNamed& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int order = a.keyword.compare(b.keyword);
        return order != 0 ? order < 0 : a.order < b.order;
    });
    m_keywords = std::make_unique_for_overwrite<char[]>(bytes == 0 ? 1 : bytes);
    char* at = m_keywords.get();
    m_slots.reserve(named.size());
    for (size_t i = 0; i < named.size(); ++i) {
        if (i > 0 && named[i].keyword == named[i - 1].keyword)
            continue;
        const std::string_view keyword = named[i].keyword;
        std::copy(keyword.begin(), keyword.end(), at);
        at[keyword.size()] = '\0';
        m_slots.push_back({std::string_view(at, keyword.size()), records[named[i].order]});
        at += keyword.size() + 1;
    }

    // The keywords are unique by now: each takes the first free place.
    m_index = Internal::COpenIndex(m_slots.size());
    for (size_t slot = 0; slot < m_slots.size(); ++slot)
        (void)m_index.Claim(Internal::KeywordHash(m_slots[slot].keyword),
                            static_cast<uint32_t>(slot), [](uint32_t) { return false; });
    // Value-initialised: every slot starts null.
    m_options = std::make_unique<std::atomic<const CPickOneOptions*>[]>(m_slots.size());
    m_defaults = std::make_unique<std::atomic<const char*>[]>(m_slots.size());
}

CSettingTable::~CSettingTable() = default;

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
    return m_index.Find(Internal::KeywordHash(keyword),
                        [&](uint32_t slot) { return m_slots[slot].keyword == keyword; });
}

const char* CSettingTable::DefaultOf(int32_t slot,
                                     const CDeviceDescription_PlugIn& description) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size())
        return nullptr;
    std::atomic<const char*>& kept = m_defaults[static_cast<size_t>(slot)];
    const char* text = kept.load(std::memory_order_acquire);
    if (text == nullptr) {
        text = CFeatureOnDevmode::DescriptionDefault(description,
                                                     m_slots[static_cast<size_t>(slot)].record);
        if (text == nullptr)
            text = kNoDefault;
        kept.store(text, std::memory_order_release);
    }
    return text == kNoDefault ? nullptr : text;
}

const CPickOneOptions* CSettingTable::OptionsOf(int32_t slot,
                                                const CDeviceDescription_PlugIn& description) const
{
    if (slot < 0 || static_cast<size_t>(slot) >= m_slots.size())
        return nullptr;
    std::atomic<const CPickOneOptions*>& kept = m_options[static_cast<size_t>(slot)];
    if (const CPickOneOptions* options = kept.load(std::memory_order_acquire))
        return options;
    CCriticalSectionLock lock(m_optionsLock);
    if (const CPickOneOptions* options = kept.load(std::memory_order_relaxed))
        return options;
    m_madeOptions.push_back(
        CPickOneOptions::Of(description, m_slots[static_cast<size_t>(slot)].record.node));
    kept.store(m_madeOptions.back().get(), std::memory_order_release);
    return m_madeOptions.back().get();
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
                {slot.keyword.data(), std::move(m_entries[static_cast<size_t>(held[i])].accessor)});
            continue;
        }
        CFeatureOnDevmode* made = nullptr;
        if (slot.record.IsPickOne())
            made = std::construct_at(reinterpret_cast<CFeatureOnDevmode_pickOne*>(at), description,
                                     slot.record, table.get(), static_cast<int32_t>(i));
        else
            made = std::construct_at(reinterpret_cast<CFeatureOnDevmode_any*>(at), description,
                                     slot.record, table.get(), static_cast<int32_t>(i));
        entries.push_back({slot.keyword.data(), decltype(CSettingAccessor::accessor)(made)});
        at += SlotSize(slot.record);
    }
    // The accessors made before hold the old block's memory: it stays until clear().
    m_blocks.push_back(std::move(block));
    m_entries = std::move(entries);
    if (m_table)
        m_earlierTables.push_back(std::move(m_table));
    m_table = std::move(table);
    g_tableChanges.fetch_add(1, std::memory_order_relaxed);
}

void CSettingAccessors::clear()
{
    m_entries.clear();
    m_blocks.clear();
    m_table.reset();
    m_earlierTables.clear();
    g_tableChanges.fetch_add(1, std::memory_order_relaxed);
}

uint64_t CSettingAccessors::TableChanges()
{
    return g_tableChanges.load(std::memory_order_relaxed);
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
