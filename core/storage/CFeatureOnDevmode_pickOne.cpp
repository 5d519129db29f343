// The pick-one accessor: option numbers from the description, keywords as text.
#include "core/storage/CFeatureOnDevmode_pickOne.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include "core/description/CCriticalSection2.h"
#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// A description by its serial (never its address), and a feature node in it.
using TableKey = std::pair<uint64_t, uint32_t>;
using OptionTable = CFeatureOnDevmode_pickOne::COptionTable;

// Descriptions whose tables are kept; the oldest beyond them is dropped.
constexpr size_t kKeptDescriptions = 4;

CCriticalSection2& TableLock()
{
    static CCriticalSection2 lock;
    return lock;
}

// Made after the lock, so destroyed before it, when the module unloads.
std::map<TableKey, std::shared_ptr<const OptionTable>>& Tables()
{
    static std::map<TableKey, std::shared_ptr<const OptionTable>> tables;
    return tables;
}

// Under the lock.
void KeepTable(const TableKey& key, std::shared_ptr<const OptionTable> table)
{
    static std::deque<uint64_t> kept; // serials in order of first use
    if (std::find(kept.begin(), kept.end(), key.first) == kept.end()) {
        if (kept.size() == kKeptDescriptions) {
            const uint64_t dropped = kept.front();
            kept.pop_front();
            std::erase_if(Tables(), [&](const auto& entry) { return entry.first.first == dropped; });
        }
        kept.push_back(key.first);
    }
    Tables().emplace(key, std::move(table));
}

} // namespace

CFeatureOnDevmode_pickOne::CFeatureOnDevmode_pickOne(const CDeviceDescription_PlugIn* description,
                                                     const FeatureLayoutRecord& record)
    : CFeatureOnDevmode(description, record)
{}

CFeatureOnDevmode_pickOne::~CFeatureOnDevmode_pickOne() = default;

void CFeatureOnDevmode_pickOne::BuildOptionMap()
{
    if (m_optionMapBuilt)
        return;
    m_optionMapBuilt = true;
    if (!m_description)
        return;
    const DxdNodeRef feature = FeatureRef();
    const TableKey key{m_description->Serial(), feature.index};
    {
        CCriticalSectionLock lock(TableLock());
        if (const auto found = Tables().find(key); found != Tables().end()) {
            m_table = found->second;
            return;
        }
    }

    auto table = std::make_shared<COptionTable>();
    std::vector<DxdNodeRef> options;
    if (SUCCEEDED(m_description->FindNodes(&feature, "*Option:", options))) {
        uint32_t number = 1;
        for (const DxdNodeRef& option : options) {
            const char* keyword = m_description->GetNodeValue(&option);
            if (!keyword)
                continue;
            // A `*Value:` that is not a decimal number leaves the running number as it is.
            DxdNodeRef valueNode;
            if (m_description->FindNthNode(&option, &valueNode, "*Value:", 0) == S_OK) {
                const char* text = m_description->GetNodeValue(&valueNode);
                int32_t value = 0;
                if (text && ParseDecimalInt(text, value))
                    number = static_cast<uint32_t>(value);
            }
            if (!table->options.emplace(number, keyword).second)
                table->shadowed.emplace_back(keyword, number);
            ++number;
        }
    }
    m_table = table;
    CCriticalSectionLock lock(TableLock());
    KeepTable(key, std::move(table));
}

const char* CFeatureOnDevmode_pickOne::FindOptionValue(uint32_t number)
{
    BuildOptionMap();
    if (!m_table)
        return nullptr;
    const auto found = m_table->options.find(number);
    return found != m_table->options.end() ? found->second : nullptr;
}

bool CFeatureOnDevmode_pickOne::GetText(ConstSettingsBlob blob, const char*& text)
{
    uint32_t number = 0;
    if (HoldsSigned()) {
        int32_t value = 0;
        if (!GetSigned(blob, value))
            return false;
        number = static_cast<uint32_t>(value);
    } else if (HoldsUnsigned()) {
        if (!GetUnsigned(blob, number))
            return false;
    } else {
        return false;
    }
    const char* keyword = FindOptionValue(number);
    if (!keyword)
        return false;
    text = keyword;
    return true;
}

bool CFeatureOnDevmode_pickOne::SetText(SettingsBlob blob, const char* text)
{
    if (!text)
        return false;
    BuildOptionMap();
    if (!m_table)
        return false;
    std::optional<uint32_t> number;
    for (const auto& [optionNumber, keyword] : m_table->options) {
        if (std::strcmp(keyword, text) == 0) {
            number = optionNumber;
            break;
        }
    }
    // An option that shares an earlier option's number is still a choice the user can make.
    const auto& shadowedOptions = m_table->shadowed;
    for (auto shadowed = shadowedOptions.begin(); !number && shadowed != shadowedOptions.end();
         ++shadowed) {
        if (std::strcmp(shadowed->first, text) == 0)
            number = shadowed->second;
    }
    if (!number)
        return false;
    if (HoldsSigned())
        return SetSigned(blob, static_cast<int32_t>(*number));
    if (HoldsUnsigned())
        return SetUnsigned(blob, *number);
    return false;
}

} // namespace Qvpf
