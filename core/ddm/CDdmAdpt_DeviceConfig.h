// Adapters of the device's configuration: tray module, memory, the bidirectional switch and the
// items every device must answer.
#pragma once

#include <span>

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// One item whose value is the position of the feature's current option in its option list.
class CDdmAdpt_OptionPosition : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_OptionPosition(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                            std::span<const DdmItemId> item, const char* feature);
    // 0 and E_FAIL when the option or the list cannot be read or the option is not listed.
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    // A position outside the list is refused.
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    // 0 to the option count less 1; false when the list cannot be read.
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;

private:
    const char* m_feature;
};

// Item 4357: the position of TrayComposition.
class CDdmAdpt_TrayModuleSelect : public CDdmAdpt_OptionPosition
{
public:
    CDdmAdpt_TrayModuleSelect(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_TrayModuleSelect";
    }
};

// Item 4355: the position of InstalledMemory.
class CDdmAdpt_MemorySelect : public CDdmAdpt_OptionPosition
{
public:
    CDdmAdpt_MemorySelect(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_MemorySelect"; }
};

// Item 4357 on the families 0x7B0, 0x7C0, 0x7D0 and 0x860: 1 "4Tray", 2 "4TrayHC". The families
// 0x7C0 and 0x860 have no high-capacity module: they read 1 and write "4Tray". Reads and writes
// take the family from item 5137, the value list from the description's `*ModelID:`.
class CDdmAdpt_TrayModuleSelect_Kisyu : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_TrayModuleSelect_Kisyu(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_TrayModuleSelect_Kisyu";
    }
    // Never fails.
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Item 5199: BiDirectionalCommunication where pfsst_FeatureSet is "MN", GetTrayInfomation
// elsewhere, "On" 1 and "Off" 0; other codes are refused.
class CDdmAdpt_ConfigEnableBidi : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_ConfigEnableBidi(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_ConfigEnableBidi";
    }
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
};

// Items 271 (ImageQuality, 1), 1318 (PrintAsGray, 0), 270 (OutputColor, 1), 8 (PaperSize, 9),
// 383 (Margins, 0) and 1355 (BarcodeMode, 0), each with its fixed value while the description
// gives its feature no `*DdmMap:`. Read-only.
class CDdmAdpt_RequisiteFeatures : public CDdmAdapter
{
public:
    CDdmAdpt_RequisiteFeatures(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_RequisiteFeatures";
    }
    void GetItemList(std::vector<DdmItemId>& items) override;
    // Any other item succeeds and leaves the value.
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
    // True when one of the features is unmapped; the factory registers it only then.
    [[nodiscard]] virtual bool HasItems();
};

} // namespace Qvpf
