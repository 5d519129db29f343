// The table of description-mapped data items.
#include "core/ddm/CDdmFeature.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/description/CKeptShared.h"
#include "core/util/DeviceCodes.h"
#include "core/util/NumberText.h"

namespace Qvpf {

namespace {

// The option numbers kept at most.
constexpr size_t kKeptOptionNumbers = 1024;

// PostScript drivers leave these numbers to the core driver.
constexpr DdmItemId kPostScriptExcluded[] = {8210};

struct InputTypeRow
{
    std::string_view inputType;
    DdmValueKind kind;
};

// BuildTable leaves out a feature whose input type is not listed here, so a new type needs a row
// before its items appear.
constexpr InputTypeRow kInputTypes[] = {
    {"PickOne", DdmValueKind::Enumerated},
    {"Integer", DdmValueKind::Integer},
    {"Text", DdmValueKind::String},
    {"Logfont", DdmValueKind::Font},
};

// The first child of the entry with the keyword, or null.
const char* FirstChildValue(const CDeviceDescription_PlugIn& description, const DxdNodeRef& entry,
                            const char* keyword)
{
    DxdNodeRef child;
    if (description.FindNthNode(&entry, &child, keyword, 0) != S_OK)
        return nullptr;
    return description.GetNodeValue(&child);
}

// The item tables of the last few descriptions, by the description's serial (never reused, so a
// later description at the same address is not taken for an earlier one) and the PDLKind choice.
// A table's feature names point into its description, which is only read while it lives.
struct CKeptItemTable
{
    uint64_t serial = 0;
    bool postScript = false;
    // Shared ownership lets an adapter go on using its table after the entry has been dropped from
    // the kept few.
    std::shared_ptr<const std::map<DdmItemId, DdmFeatureEntry>> items;
};

// One set of tables serves every CDdmFeature in the process; it is created at the first use.
auto& ItemTables()
{
    static CKeptShared<CKeptItemTable, 4> tables;
    return tables;
}

} // namespace

// Both parts of the key must match, because the PostScript table lacks the excluded items. Null
// means that the table has to be built.
std::shared_ptr<const CDdmFeature::ItemTable>
CDdmFeature::KeptItemTable(const CDeviceDescription_PlugIn& description, bool postScript)
{
    const auto kept = ItemTables().Find([&](const CKeptItemTable& table) {
        return table.serial == description.Serial() && table.postScript == postScript;
    });
    return kept != nullptr ? kept->items : nullptr;
}

std::shared_ptr<const CDdmFeature::ItemTable>
CDdmFeature::KeepItemTable(const CDeviceDescription_PlugIn& description, bool postScript,
                           std::shared_ptr<const ItemTable> items)
{
    // A table that maps nothing is built again at the next use, as it would be unshared.
    if (!items->empty())
        ItemTables().Keep(std::make_shared<const CKeptItemTable>(
            CKeptItemTable{description.Serial(), postScript, items}));
    return items;
}

// The PDLKind is read once, here, and decides which table this object uses. If it cannot be read,
// the text stays empty and the table is built as for a driver other than PostScript.
CDdmFeature::CDdmFeature(IDeviceModelMgr& owner) : m_owner(owner)
{
    if (m_owner.GetCurrentOptionString("PDLKind", m_pdlKind) != S_OK)
        m_pdlKind.clear();
}

CDdmFeature::~CDdmFeature() = default;

// Fills the table at its first use, from the kept ones if possible and otherwise from the
// description's feature entries. On failure the table stays as it was, so the next call tries
// again.
void CDdmFeature::BuildTable()
{
    if (m_items != nullptr && !m_items->empty())
        return;
    const CDeviceDescription_PlugIn* description = m_owner.GetDeviceDescription();
    if (description == nullptr)
        return;
    const bool postScript = m_pdlKind == "PS";
    if (std::shared_ptr<const ItemTable> kept = KeptItemTable(*description, postScript)) {
        m_items = std::move(kept);
        return;
    }
    std::vector<DxdNodeRef> features;
    if (FAILED(description->FindNodes(nullptr, "*Feature:", features)))
        return;
    auto items = std::make_shared<ItemTable>();
    for (const DxdNodeRef& feature : features) {
        const char* map = FirstChildValue(*description, feature, "*DdmMap:");
        const char* keyword = description->GetNodeValue(&feature);
        // A feature without a map number is not a data item and is passed over.
        if (map == nullptr || keyword == nullptr)
            continue;
        const auto item = static_cast<DdmItemId>(StringToULong(map));
        if (postScript && std::find(std::begin(kPostScriptExcluded), std::end(kPostScriptExcluded),
                                    item) != std::end(kPostScriptExcluded))
            continue;

        // A feature that states no input type or data type keeps the defaults of DdmFeatureEntry
        // for that field.
        DdmFeatureEntry entry;
        entry.feature = keyword;
        if (const char* inputType = FirstChildValue(*description, feature, "*InputType:")) {
            const auto row =
                std::find_if(std::begin(kInputTypes), std::end(kInputTypes),
                             [&](const InputTypeRow& r) { return r.inputType == inputType; });
            // The whole feature is dropped before its number is taken, so a later feature with the
            // same number can still claim it.
            if (row == std::end(kInputTypes))
                continue;
            entry.kind = row->kind;
        }
        // Limited before the narrowing cast: a size of 4294967296 becomes 4294967295 instead of
        // wrapping to 0.
        if (const char* dataType = FirstChildValue(*description, feature, "*DataType:"))
            entry.size = static_cast<uint32_t>(
                std::min<uint64_t>(DataTypeSize(dataType), std::numeric_limits<uint32_t>::max()));
        // The first entry of a number keeps it.
        items->try_emplace(item, entry);
    }
    m_items = KeepItemTable(*description, postScript, std::move(items));
}

// The result points into the table held by this object, so it must not be used after the object is
// gone.
const DdmFeatureEntry* CDdmFeature::Find(DdmItemId item)
{
    BuildTable();
    if (m_items == nullptr)
        return nullptr;
    const auto found = m_items->find(item);
    return found != m_items->end() ? &found->second : nullptr;
}

void CDdmFeature::GetItemNumbers(std::vector<DdmItemId>& items, DdmValueKind filter)
{
    BuildTable();
    if (m_items == nullptr)
        return;
    // The map is ordered, so the numbers are appended in ascending order. PerItem as the filter
    // lets every kind through.
    for (const auto& [item, entry] : *m_items) {
        if (filter == DdmValueKind::PerItem || entry.kind == filter)
            items.push_back(item);
    }
}

// Gives the number of one option, asking the owner once per feature and option pair. False means
// that the option has no number, and the output is then left alone.
bool CDdmFeature::OptionNumber(const char* feature, const std::string& option, uint32_t& number)
{
    auto& numbers = m_optionNumbers.Current(m_owner);
    auto key = std::make_pair(std::string(feature), option);
    auto kept = numbers.find(key);
    if (kept == numbers.end()) {
        // Paper sizes carry their number in another attribute than the options of all other
        // features.
        const char* attribute = std::strcmp(feature, "PaperSize") == 0 ? "FormID" : "*DdmMap:";
        std::vector<std::string> values;
        // Stays empty when the attribute is missing, and is kept that way so that the failed
        // lookup is not repeated.
        std::optional<uint32_t> read;
        if (m_owner.GetOptionAttribute(feature, option, attribute, values) == S_OK &&
            !values.empty())
            read = StringToULong(values.front());
        // Options read from DEVMODEs the caller hands in are asked too: their number is bounded.
        if (numbers.size() >= kKeptOptionNumbers)
            numbers.clear();
        // The iterator is taken anew from the insertion, as the clearing above may have
        // invalidated the earlier one.
        kept = numbers.emplace(std::move(key), read).first;
    }
    if (!kept->second)
        return false;
    number = *kept->second;
    return true;
}

bool CDdmFeature::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // Cleared first, so the caller gets an empty list in all the cases that return false.
    values.clear();
    const DdmFeatureEntry* entry = Find(item);
    if (entry == nullptr)
        return false;
    if (entry->kind == DdmValueKind::Enumerated) {
        std::vector<std::string> options;
        if (m_owner.GetOptionNames(entry->feature, options, 0) != S_OK)
            return false;
        for (const std::string& option : options) {
            uint32_t number = 0;
            // An option without a number is left out, so positions here need not match those of
            // the option names.
            if (OptionNumber(entry->feature, option, number))
                values.push_back(static_cast<int32_t>(number));
        }
        return true;
    }
    if (entry->kind == DdmValueKind::Integer) {
        std::vector<std::string> maximum;
        std::vector<std::string> minimum;
        if (m_owner.GetFeatureAttribute(entry->feature, "*MaxValue:", maximum) != S_OK ||
            maximum.empty() ||
            m_owner.GetFeatureAttribute(entry->feature, "*MinValue:", minimum) != S_OK ||
            minimum.empty())
            return false;
        // An integer item gives its range, not a list: exactly two values, the minimum before the
        // maximum. If either limit is missing, there is no answer.
        values = {StringToLong(minimum.front()), StringToLong(maximum.front())};
        return true;
    }
    return false;
}

// The three outputs are set together or, for an unknown item, not at all.
bool CDdmFeature::GetItemFeature(DdmItemId item, const char*& feature, DdmValueKind& kind,
                                 uint32_t& size)
{
    const DdmFeatureEntry* entry = Find(item);
    if (entry == nullptr)
        return false;
    feature = entry->feature;
    kind = entry->kind;
    size = entry->size;
    return true;
}

bool CDdmFeature::OptionForValue(DdmItemId item, int32_t value, std::string& option)
{
    const DdmFeatureEntry* entry = Find(item);
    std::vector<std::string> options;
    if (entry == nullptr || m_owner.GetOptionNames(entry->feature, options, 0) != S_OK)
        return false;
    // The search follows the order of the option names, and the first match wins.
    for (std::string& candidate : options) {
        uint32_t number = 0;
        if (OptionNumber(entry->feature, candidate, number) &&
            static_cast<int32_t>(number) == value) {
            option = std::move(candidate);
            return true;
        }
    }
    return false;
}

// The reverse of OptionForValue, restricted to enumerated items; on any failure the value is left
// as it was.
bool CDdmFeature::ValueForOption(DdmItemId item, const std::string& option, int32_t& value)
{
    const DdmFeatureEntry* entry = Find(item);
    uint32_t number = 0;
    if (entry == nullptr || entry->kind != DdmValueKind::Enumerated ||
        !OptionNumber(entry->feature, option, number))
        return false;
    value = static_cast<int32_t>(number);
    return true;
}

} // namespace Qvpf
