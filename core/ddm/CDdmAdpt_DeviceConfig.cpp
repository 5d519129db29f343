// The tray module, memory, bidirectional-switch and required-item adapters.
#include "core/ddm/CDdmAdpt_DeviceConfig.h"

#include <algorithm>
#include <string>

namespace Qvpf {

namespace {

// Translates tray, memory, bidirectional and required-item settings between integer codes and the
// option names of features. Codes become option strings on the way to WriteOption, and strings
// from ReadOption become codes on the way back. The option-position adapters take the code from
// the feature's option list, the family and bidirectional ones use fixed codes, and the required
// items are answered from a constant table without reading the settings. Model family and feature
// set are looked up again in each call that depends on them.
constexpr DdmItemId kTrayModuleItems[] = {4357};
constexpr DdmItemId kMemoryItems[] = {4355};
constexpr DdmItemId kBidiItems[] = {5199};
constexpr int32_t kOffOn[] = {0, 1};

constexpr char kFourTray[] = "4Tray";
constexpr char kFourTrayHighCapacity[] = "4TrayHC";
constexpr int32_t kFourTrayCode = 1;
constexpr int32_t kFourTrayHighCapacityCode = 2;

// The families whose tray module has no high-capacity variant.
bool WithoutHighCapacity(uint16_t family)
{
    // A family not named here, including the 0 that stands for an unreadable one in GetItemValues,
    // counts as having the variant.
    return family == 0x7C0 || family == 0x860;
}

struct RequisiteRow
{
    const char* feature;
    DdmItemId item;
    int32_t value;
};
// The feature name serves only to look up the mapping; item and value form the answer. A new row
// takes effect in the item list, the reads and the value list at once.
constexpr RequisiteRow kRequisites[] = {
    {"ImageQuality", 271, 1}, {"PrintAsGray", 1318, 0}, {"OutputColor", 270, 1},
    {"PaperSize", 8, 9},      {"Margins", 383, 0},      {"BarcodeMode", 1355, 0},
};

const RequisiteRow* RequisiteOf(DdmItemId item)
{
    const auto row = std::find_if(std::begin(kRequisites), std::end(kRequisites),
                                  [&](const RequisiteRow& r) { return r.item == item; });
    return row != std::end(kRequisites) ? row : nullptr;
}

const char* BidiFeature(std::string_view featureSet)
{
    // Any set other than exactly "MN" selects the second name. The result is the key given to
    // ReadOption and WriteOption, so its spelling has to stay as it is.
    return featureSet == "MN" ? "BiDirectionalCommunication" : "GetTrayInfomation";
}

} // namespace

// --- Option positions ---

CDdmAdpt_OptionPosition::CDdmAdpt_OptionPosition(IDeviceModelMgr& owner, DdmValueKind kind,
                                                 uint32_t size, std::span<const DdmItemId> item,
                                                 const char* feature)
    : CDdmAdpt_Listed(owner, kind, size, item), m_feature(feature)
{}

HRESULT CDdmAdpt_OptionPosition::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                            int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    *value = 0;
    std::string_view current;
    std::vector<std::string> options;
    if (FAILED(ReadOption(devmode, devmodeSize, m_feature, current)) ||
        Owner().GetOptionNames(m_feature, options, 0) != S_OK)
        return E_FAIL;
    // The match is by exact text. If the list were "4Tray", "4TrayHC" and the current option
    // "4TrayHC", the value would be 1. The code therefore depends on the order in which
    // GetOptionNames lists the options.
    const auto found = std::find(options.begin(), options.end(), current);
    if (found == options.end())
        return E_FAIL;
    *value = static_cast<int32_t>(found - options.begin());
    return S_OK;
}

HRESULT CDdmAdpt_OptionPosition::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                            int32_t value)
{
    std::vector<std::string> options;
    // The size is cast to a signed type so that the comparison stays signed. With three options, 0
    // to 2 pass; -1 is stopped here, before the cast to size_t below could turn it into a huge
    // index.
    if (Owner().GetOptionNames(m_feature, options, 0) != S_OK || value < 0 ||
        value >= static_cast<int32_t>(options.size()))
        return E_FAIL;
    return WriteOption(devmode, devmodeSize, m_feature,
                       options[static_cast<size_t>(value)].c_str());
}

bool CDdmAdpt_OptionPosition::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    std::vector<std::string> options;
    if (Owner().GetOptionNames(m_feature, options, 0) != S_OK)
        return false;
    // Positions are appended, so whatever the caller already holds in the vector stays in front of
    // them.
    for (size_t i = 0; i < options.size(); ++i)
        values.push_back(static_cast<int32_t>(i));
    return true;
}

CDdmAdpt_TrayModuleSelect::CDdmAdpt_TrayModuleSelect(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_OptionPosition(owner, kind, size, kTrayModuleItems, "TrayComposition")
{}

CDdmAdpt_MemorySelect::CDdmAdpt_MemorySelect(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size)
    : CDdmAdpt_OptionPosition(owner, kind, size, kMemoryItems, "InstalledMemory")
{}

// --- Tray module by model family ---

CDdmAdpt_TrayModuleSelect_Kisyu::CDdmAdpt_TrayModuleSelect_Kisyu(IDeviceModelMgr& owner,
                                                                 DdmValueKind kind, uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kTrayModuleItems)
{}

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                    int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    // The family is tested first, so the option is not read at all for a family without the
    // variant. A failed read, or any option other than "4TrayHC", gives 1 as well.
    std::string_view option;
    *value = !WithoutHighCapacity(ItemModelFamily(devmode, devmodeSize)) &&
                     SUCCEEDED(ReadOption(devmode, devmodeSize, "TrayComposition", option)) &&
                     option == kFourTrayHighCapacity
                 ? kFourTrayHighCapacityCode
                 : kFourTrayCode;
    return S_OK;
}

HRESULT CDdmAdpt_TrayModuleSelect_Kisyu::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                                    int32_t value)
{
    // No code is refused: 2 on a family without the variant, and any code other than 2 on every
    // family, writes "4Tray".
    const bool highCapacity = value == kFourTrayHighCapacityCode &&
                              !WithoutHighCapacity(ItemModelFamily(devmode, devmodeSize));
    return WriteOption(devmode, devmodeSize, "TrayComposition",
                       highCapacity ? kFourTrayHighCapacity : kFourTray);
}

bool CDdmAdpt_TrayModuleSelect_Kisyu::GetItemValues(DdmItemId, std::vector<int32_t>& values)
{
    values.push_back(kFourTrayCode);
    // A family that cannot be determined becomes 0, which is not one of the excluded families, so
    // code 2 is offered too.
    if (!WithoutHighCapacity(DescriptionModelFamily(Owner()).value_or(0)))
        values.push_back(kFourTrayHighCapacityCode);
    return true;
}

// --- Bidirectional communication ---

CDdmAdpt_ConfigEnableBidi::CDdmAdpt_ConfigEnableBidi(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_Listed(owner, kind, size, kBidiItems, kOffOn)
{}

HRESULT CDdmAdpt_ConfigEnableBidi::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    *value = 0;
    std::string_view featureSet;
    std::string_view option;
    // The feature set has to be read first because it decides which feature holds the switch. The
    // first failure ends the condition, so the second read is not tried without a known set.
    if (FAILED(ReadOption(devmode, devmodeSize, "pfsst_FeatureSet", featureSet)) ||
        FAILED(ReadOption(devmode, devmodeSize, BidiFeature(featureSet), option)))
        return E_FAIL;
    *value = option == "On" ? 1 : 0;
    return S_OK;
}

HRESULT CDdmAdpt_ConfigEnableBidi::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId,
                                              int32_t value)
{
    // Checked before anything is read or written, so a refused code leaves the settings as they
    // were.
    if (value != 0 && value != 1)
        return E_FAIL;
    // Unlike the read, the write goes on when the feature set cannot be read; only the result of
    // WriteOption decides success.
    std::string_view featureSet; // unreadable: empty
    (void)ReadOption(devmode, devmodeSize, "pfsst_FeatureSet", featureSet);
    return WriteOption(devmode, devmodeSize, BidiFeature(featureSet), value == 1 ? "On" : "Off");
}

// --- Required items ---

CDdmAdpt_RequisiteFeatures::CDdmAdpt_RequisiteFeatures(IDeviceModelMgr& owner, DdmValueKind kind,
                                                       uint32_t size)
    : CDdmAdapter(owner, kind, size)
{}

void CDdmAdpt_RequisiteFeatures::GetItemList(std::vector<DdmItemId>& items)
{
    for (const RequisiteRow& row : kRequisites) {
        // A fresh vector for each row keeps the map of one feature from being taken for the next
        // one's.
        std::vector<std::string> map;
        // A failed lookup counts the same as an empty map: in both cases the item is listed here.
        if (Owner().GetFeatureAttribute(row.feature, "*DdmMap:", map) != S_OK || map.empty())
            items.push_back(row.item);
    }
}

HRESULT CDdmAdpt_RequisiteFeatures::GetItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value)
{
    if (value == nullptr)
        return E_FAIL;
    // The search covers the whole table, not the filtered list of GetItemList, so an item whose
    // feature is mapped still gives its fixed value if it is asked for here.
    if (const RequisiteRow* row = RequisiteOf(item))
        *value = row->value;
    return S_OK;
}

HRESULT CDdmAdpt_RequisiteFeatures::SetItemInt(DEVMODEW*, DWORD, DdmItemId, int32_t)
{
    return S_OK;
}

bool CDdmAdpt_RequisiteFeatures::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    // An item outside the table adds nothing, yet the call still returns true.
    if (const RequisiteRow* row = RequisiteOf(item))
        values.push_back(row->value);
    return true;
}

bool CDdmAdpt_RequisiteFeatures::HasItems()
{
    std::vector<DdmItemId> items;
    // The list is built anew on each call, which queries the attribute of every row in the table.
    GetItemList(items);
    return !items.empty();
}

} // namespace Qvpf
