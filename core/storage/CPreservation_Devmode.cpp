// The storage class of the private DEVMODE part: layout order and named favorites.
#include "core/storage/CPreservation_Devmode.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "core/description/CDeviceDescription_PlugIn.h"
#include "core/storage/PerPrinterUserKey.h"

namespace Qvpf {

namespace {

// Values the container keeps for the current document only; a favorite must not capture them.
constexpr const char* kNotInFavorite[] = {"DocPropFileName", "PrinterPreference"};

// True when a feature with order text a comes before one with b; null for no `*DMOrder:`. The
// light settings access lays the part out the same way: features without an order first.
bool CompareDmOrder(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b != nullptr;
    return std::strcmp(a, b) < 0;
}

} // namespace

CPreservation_Devmode::~CPreservation_Devmode() = default;

bool CPreservation_Devmode::FavoriteSection(StoreMode mode, const char* keyword,
                                            std::u16string& section) const
{
    if (mode != StoreMode::Favorite || keyword == nullptr)
        return false;
    for (const char* excluded : kNotInFavorite) {
        if (std::strcmp(keyword, excluded) == 0)
            return false;
    }
    std::u16string settingName;
    if (!GetContextValue(u"SettingName", settingName))
        return false;
    section = BuildFavoriteSubKey(settingName);
    return true;
}

bool CPreservation_Devmode::SaveValue(StoreMode mode, const char* keyword, const std::string& text)
{
    std::u16string section;
    return FavoriteSection(mode, keyword, section) && WriteUserValue(section, keyword, text);
}

bool CPreservation_Devmode::LoadValue(StoreMode mode, const char* keyword, std::string& text)
{
    std::u16string section;
    return FavoriteSection(mode, keyword, section) &&
           ReadUserValueOrDefault(section, keyword, text);
}

void CPreservation_Devmode::SortLayout(std::vector<FeatureLayoutRecord>& records)
{
    if (m_description == nullptr)
        return;
    // The order text of each record, looked up once: the value at the record's order position.
    // A feature without a `*DMOrder:` child has position 0 too, so its presence is asked for.
    std::vector<const char*> orderTexts(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        const DxdNodeRef feature{0, records[i].node};
        DxdNodeRef order;
        if (m_description->FindNthNode(&feature, &order, "*DMOrder:", 0) != S_OK)
            continue;
        orderTexts[i] = m_description->GetValueByIndex(m_description->GetFirstChildIndex(&feature) +
                                                       records[i].orderPosition);
    }

    std::vector<size_t> order(records.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return CompareDmOrder(orderTexts[a], orderTexts[b]);
    });

    std::vector<FeatureLayoutRecord> sorted;
    sorted.reserve(records.size());
    for (const size_t index : order)
        sorted.push_back(records[index]);
    records = std::move(sorted);
}

} // namespace Qvpf
