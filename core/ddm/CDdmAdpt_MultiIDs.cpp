// The option-table adapters.
#include "core/ddm/CDdmAdpt_MultiIDs.h"

#include <algorithm>

namespace Qvpf {

namespace {

constexpr MultiIdMap kOffsetStacking = {"OffsetStacking", 331, 474, 0};
constexpr MultiIdRow kOffsetStackingRows[] = {
    {"None", 0, 0, 0},          {"OffsetPerSet", 2, 0, 0},     {"OffsetPerJob", 1, 0, 0},
    {"OffsetPerPage", 0, 1, 0}, {"OffsetPerCollate", 0, 2, 0},
};

constexpr MultiIdMap kWatermarkOptions = {"WatermarkOptions", 1287, 1338, 0};
constexpr MultiIdRow kWatermarkOptionsRows[] = {
    {"Foreground", 0, 0, 0},
    {"Transparency", 1, 0, 0},
    {"Background", 0, 1, 0},
};

constexpr MultiIdMap kAccountingSystem = {"AccountingSystem", 5203, 5186, 0};
constexpr MultiIdRow kAccountingSystemRows[] = {
    {"None", 0, 0, 0},
    {"Standard", 1, 0, 0},
    {"UseTool", 1, 1, 0},
};

// The single folds come in pairs, inside then outside, which the setter relies on.
constexpr MultiIdMap kFoldingType = {"FoldingType", 448, 450, 0};
constexpr MultiIdRow kFoldingTypeRows[] = {
    {"Off", 0, 0, 0},
    {"BiFoldSingleInside", 4, 0, 0},
    {"BiFoldSingleOutside", 4, 1, 0},
    {"BiFoldMutiple", 5, 0, 0},
    {"BiFoldAndStapleMultiple", 5, 0, 0},
    {"CTriFoldSingleInside", 3, 0, 0},
    {"CTriFoldSingleOutside", 3, 1, 0},
    {"ZTriFoldSingleInside", 2, 0, 0},
    {"ZTriFoldSingleOutside", 2, 1, 0},
    {"BiFoldSingle", 4, 0, 0},
    {"CTriFoldSingle", 3, 0, 0},
    {"ZTriFoldSingle", 2, 0, 0},
};

constexpr MultiIdMap kProfileInputImage = {"ProfileInputImage", 1304, 1305, 0};
constexpr MultiIdRow kProfileInputImageRows[] = {
    {"None", 0, 0, 0},
    {"Monitor", 1, 1, 0},
    {"FileName", 1, 0, 0},
};

constexpr MultiIdMap kSeparatorOptions = {"SeparatorOptions", 1313, 441, 0};
constexpr MultiIdRow kSeparatorOptionsRows[] = {
    {"None", 0, 0, 0},
    {"Blank", 1, 0, 0},
    {"Printed", 1, 1, 0},
};

constexpr MultiIdMap kCenterMargin = {"CenterMargin", 1291, 1292, 0};
constexpr MultiIdRow kCenterMarginRows[] = {
    {"Off", 0, 0, 0},
    {"On", 1, 0, 0},
    {"Auto", 1, 1, 0},
};

constexpr DdmItemId kMultipleFoldStaple = 465;

} // namespace

CDdmAdpt_MultiIDs::CDdmAdpt_MultiIDs(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                                     const MultiIdMap* map, std::span<const MultiIdRow> rows)
    : CDdmAdapter(owner, kind, size), m_map(map), m_rows(rows)
{}

bool CDdmAdpt_MultiIDs::Column(const MultiIdRow& row, DdmItemId item, int32_t& value) const
{
    if (item == 0)
        return false;
    if (item == m_map->item1)
        value = row.value1;
    else if (item == m_map->item2)
        value = row.value2;
    else if (item == m_map->item3)
        value = row.value3;
    else
        return false;
    return true;
}

void CDdmAdpt_MultiIDs::GetItemList(std::vector<DdmItemId>& items)
{
    if (m_map == nullptr)
        return;
    items.push_back(m_map->item1);
    for (const DdmItemId item : {m_map->item2, m_map->item3}) {
        if (item != 0)
            items.push_back(item);
    }
}

HRESULT CDdmAdpt_MultiIDs::ReadCurrent(const DEVMODEW* devmode, DWORD devmodeSize,
                                       std::string_view& option) const
{
    return ReadOption(devmode, devmodeSize, m_map->feature, option);
}

HRESULT CDdmAdpt_MultiIDs::SetOption(DEVMODEW* devmode, DWORD devmodeSize, const char* option) const
{
    return WriteOption(devmode, devmodeSize, m_map->feature, option);
}

HRESULT CDdmAdpt_MultiIDs::ReadCurrentValue(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                            int32_t& value)
{
    return CDdmAdpt_MultiIDs::GetItemInt(devmode, devmodeSize, item, &value);
}

HRESULT CDdmAdpt_MultiIDs::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                      int32_t value)
{
    if (m_map == nullptr || m_rows.empty())
        return E_FAIL;
    for (const MultiIdRow& row : m_rows) {
        int32_t column = 0;
        if (Column(row, item, column) && column == value)
            return SetOption(devmode, devmodeSize, row.option);
    }
    return E_FAIL;
}

HRESULT CDdmAdpt_MultiIDs::GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                      int32_t* value)
{
    std::string_view current;
    if (value == nullptr || m_map == nullptr || m_rows.empty() ||
        FAILED(ReadCurrent(devmode, devmodeSize, current)))
        return E_FAIL;
    for (const MultiIdRow& row : m_rows) {
        if (current == row.option)
            return Column(row, item, *value) ? S_OK : E_FAIL;
    }
    return E_FAIL;
}

bool CDdmAdpt_MultiIDs::GetItemValues(DdmItemId item, std::vector<int32_t>& values)
{
    if (m_map == nullptr || m_rows.empty())
        return false;
    bool appended = false;
    for (const MultiIdRow& row : m_rows) {
        int32_t column = 0;
        if (!Column(row, item, column))
            break;
        if (std::find(values.begin(), values.end(), column) == values.end()) {
            values.push_back(column);
            appended = true;
        }
    }
    return appended;
}

// --- OffsetStacking ---

CDdmAdpt_OffsetCatch::CDdmAdpt_OffsetCatch(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kOffsetStacking, kOffsetStackingRows)
{}

HRESULT CDdmAdpt_OffsetCatch::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                         int32_t value)
{
    constexpr const char* kPerJobOrSet[] = {"None", "OffsetPerJob", "OffsetPerSet"};
    constexpr const char* kPerPageOrCollate[] = {"None", "OffsetPerPage", "OffsetPerCollate"};
    if (value < 0 || value > 2)
        return S_OK;
    if (item == 331)
        return SetOption(devmode, devmodeSize, kPerJobOrSet[value]);
    if (item != 474)
        return S_OK;
    // Per page or collation only while no job or set offset is chosen.
    int32_t perJob = 0;
    if (FAILED(ReadItem(devmode, devmodeSize, 331, perJob)) || perJob != 0)
        return S_OK;
    return SetOption(devmode, devmodeSize, kPerPageOrCollate[value]);
}

// --- WatermarkOptions ---

CDdmAdpt_WatermarkOptions::CDdmAdpt_WatermarkOptions(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kWatermarkOptions, kWatermarkOptionsRows)
{}

HRESULT CDdmAdpt_WatermarkOptions::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t value)
{
    int32_t current = 0;
    if (FAILED(ReadCurrentValue(devmode, devmodeSize, item, current)))
        return E_FAIL;
    if (value == 0 && current == 0)
        return S_OK;
    if (item == 1338 && !IsOptionAvailable("WatermarkOptions", "Background"))
        return S_OK;
    return CDdmAdpt_MultiIDs::SetItemInt(devmode, devmodeSize, item, value);
}

// --- AccountingSystem ---

CDdmAdpt_EnableKTA::CDdmAdpt_EnableKTA(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kAccountingSystem, kAccountingSystemRows)
{}

HRESULT CDdmAdpt_EnableKTA::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                       int32_t value)
{
    std::string_view current;
    if (FAILED(ReadCurrent(devmode, devmodeSize, current)))
        return E_FAIL;
    if (item == 5203) {
        if (value == 0)
            return SetOption(devmode, devmodeSize, "None");
        if (value == 1)
            return current == "None" ? SetOption(devmode, devmodeSize, "Standard") : S_OK;
    } else if (item == 5186) {
        if (value == 1)
            return SetOption(devmode, devmodeSize, "UseTool");
        if (value == 0)
            return current == "UseTool" ? SetOption(devmode, devmodeSize, "Standard") : S_OK;
    }
    return E_FAIL;
}

// --- FoldingType ---

CDdmAdpt_FoldingType::CDdmAdpt_FoldingType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kFoldingType, kFoldingTypeRows)
{}

HRESULT CDdmAdpt_FoldingType::SetFold(DEVMODEW* devmode, DWORD devmodeSize, int32_t fold,
                                      int32_t offset)
{
    // Only inside and outside exist; other offsets would leave the fold's pair of rows.
    if (offset != 0 && offset != 1)
        return E_FAIL;
    const std::span<const MultiIdRow> rows = Rows();
    const auto first = std::find_if(rows.begin(), rows.end(),
                                    [&](const MultiIdRow& row) { return row.value1 == fold; });
    if (first == rows.end() || first + offset >= rows.end())
        return E_FAIL;
    return SetOption(devmode, devmodeSize, (first + offset)->option);
}

HRESULT CDdmAdpt_FoldingType::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                         int32_t value)
{
    if (item == 448) {
        int32_t side = 0;
        if (FAILED(ReadItem(devmode, devmodeSize, 450, side)))
            return E_FAIL;
        switch (value) {
        case 0:
            return SetOption(devmode, devmodeSize, "Off");
        case 2:
        case 3:
        case 4:
            return SetFold(devmode, devmodeSize, value, side);
        case 5: {
            int32_t staple = 0;
            if (FAILED(ReadItem(devmode, devmodeSize, kMultipleFoldStaple, staple)))
                return E_FAIL;
            return SetOption(devmode, devmodeSize,
                             staple == 2 ? "BiFoldAndStapleMultiple" : "BiFoldMutiple");
        }
        default:
            return CDdmAdpt_MultiIDs::SetItemInt(devmode, devmodeSize, item, value);
        }
    }
    if (item != 450)
        return S_OK;
    if (value != 0 && value != 1)
        return E_FAIL;
    int32_t fold = 0;
    if (FAILED(ReadItem(devmode, devmodeSize, 448, fold)))
        return E_FAIL;
    if (fold < 2 || fold > 4)
        return S_OK;
    return SetFold(devmode, devmodeSize, fold, value);
}

// --- ProfileInputImage ---

CDdmAdpt_ProfileInputImage::CDdmAdpt_ProfileInputImage(IDeviceModelMgr& owner, DdmValueKind kind,
                                                       uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kProfileInputImage, kProfileInputImageRows)
{}

HRESULT CDdmAdpt_ProfileInputImage::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                               int32_t value)
{
    if (item != 1304 && item != 1305)
        return S_OK;
    std::string_view current;
    if (FAILED(ReadCurrent(devmode, devmodeSize, current)))
        return E_FAIL;
    // The one change each item can make from the current option.
    struct Step
    {
        int32_t value;
        const char* option;
    };
    Step step{};
    if (current == "None")
        step = item == 1304 ? Step{1, "FileName"} : Step{1, "Monitor"};
    else if (current == "FileName")
        step = item == 1304 ? Step{0, "None"} : Step{1, "Monitor"};
    else
        step = item == 1304 ? Step{0, "None"} : Step{0, "FileName"};
    return value == step.value ? SetOption(devmode, devmodeSize, step.option) : S_OK;
}

// --- SeparatorOptions ---

CDdmAdpt_SeparatorOptions::CDdmAdpt_SeparatorOptions(IDeviceModelMgr& owner, DdmValueKind kind,
                                                     uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kSeparatorOptions, kSeparatorOptionsRows)
{}

HRESULT CDdmAdpt_SeparatorOptions::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                              int32_t value)
{
    int32_t current = 0;
    if (FAILED(ReadCurrentValue(devmode, devmodeSize, item, current)))
        return E_FAIL;
    if ((value == 1 || value == 0) && current == value)
        return S_OK;
    return CDdmAdpt_MultiIDs::SetItemInt(devmode, devmodeSize, item, value);
}

// --- CenterMargin ---

CDdmAdpt_CenterMargin::CDdmAdpt_CenterMargin(IDeviceModelMgr& owner, DdmValueKind kind,
                                             uint32_t size)
    : CDdmAdpt_MultiIDs(owner, kind, size, &kCenterMargin, kCenterMarginRows)
{}

HRESULT CDdmAdpt_CenterMargin::SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                                          int32_t value)
{
    int32_t current = 0;
    if (FAILED(ReadCurrentValue(devmode, devmodeSize, item, current)))
        return E_FAIL;
    if ((value != 0) == (current != 0))
        return S_OK;
    return CDdmAdpt_MultiIDs::SetItemInt(devmode, devmodeSize, item, value);
}

} // namespace Qvpf
