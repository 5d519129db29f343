// Adapters of up to three items onto one feature through a static option table, and the seven
// two-item tables whose setters keep the two items coupled.
#pragma once

#include <cstdint>
#include <span>

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// The feature and its items; an unused item is 0.
struct MultiIdMap
{
    const char* feature;
    DdmItemId item1;
    DdmItemId item2;
    DdmItemId item3;
};

// While `option` is current, each item reads its column. The row order decides ties.
struct MultiIdRow
{
    const char* option;
    int32_t value1;
    int32_t value2;
    int32_t value3;
};

// Reads take the first row of the current option; sets the first row holding the value in the
// item's column; value lists are each column's distinct values in row order. The tables are
// static data.
class CDdmAdpt_MultiIDs : public CDdmAdapter
{
public:
    CDdmAdpt_MultiIDs(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                      const MultiIdMap* map, std::span<const MultiIdRow> rows);

    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    void GetItemList(std::vector<DdmItemId>& items) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;

protected:
    [[nodiscard]] std::span<const MultiIdRow> Rows() const { return m_rows; }
    // The feature's option in those settings.
    HRESULT ReadCurrent(const DEVMODEW* devmode, DWORD devmodeSize, std::string_view& option) const;
    HRESULT SetOption(DEVMODEW* devmode, DWORD devmodeSize, const char* option) const;
    // The item's own value now, through this adapter.
    HRESULT ReadCurrentValue(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item, int32_t& value);

private:
    // The column of the item in a row; false for an item of none of the columns.
    [[nodiscard]] bool Column(const MultiIdRow& row, DdmItemId item, int32_t& value) const;

    const MultiIdMap* m_map;
    std::span<const MultiIdRow> m_rows;
};

// OffsetStacking: 331 per job or set, 474 per page or collation (only while 331 reads 0).
class CDdmAdpt_OffsetCatch : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_OffsetCatch(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_OffsetCatch"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

// WatermarkOptions: 1287 transparency, 1338 background (where the device lists it).
class CDdmAdpt_WatermarkOptions : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_WatermarkOptions(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_WatermarkOptions";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

// AccountingSystem: 5203 accounting on, 5186 through the outside tool.
class CDdmAdpt_EnableKTA : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_EnableKTA(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_EnableKTA"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

// FoldingType: 448 the fold, 450 inside (0) or outside (1); a multiple fold follows item 465.
class CDdmAdpt_FoldingType : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_FoldingType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_FoldingType"; }
    // Item 450 takes only 0 and 1.
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;

private:
    // The row `offset` (0 or 1) past the first row of the fold.
    HRESULT SetFold(DEVMODEW* devmode, DWORD devmodeSize, int32_t fold, int32_t offset);
};

// ProfileInputImage: 1304 a profile is used, 1305 the monitor's.
class CDdmAdpt_ProfileInputImage : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_ProfileInputImage(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_ProfileInputImage";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

// SeparatorOptions: 1313 a separator sheet, 441 printed.
class CDdmAdpt_SeparatorOptions : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_SeparatorOptions(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_SeparatorOptions";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

// CenterMargin: 1291 on, 1292 automatic.
class CDdmAdpt_CenterMargin : public CDdmAdpt_MultiIDs
{
public:
    CDdmAdpt_CenterMargin(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_CenterMargin"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

} // namespace Qvpf
