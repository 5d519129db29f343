// Adapters of the colour and image-quality settings: colour kind, object adjustment, colour
// temperature, gamma, toner save, densities, negative image, colour management and gradation.
#pragma once

#include <span>

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Items 5153 (1 for a full-colour PDL, 0 under PCL) and 5126 (always 516), read-only, from the
// manager's own PDLKind whatever the settings of the call.
class CDdmAdpt_FewColorPrint : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_FewColorPrint(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_FewColorPrint"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 273, read-only: bits 1, 2 and 4 for the adjusted object groups (text, graphics, images)
// while item 1314 adjusts per object, 7 while one adjustment for all is set.
class CDdmAdpt_AdjustObject : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_AdjustObject(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_AdjustObject"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// One item over a fixed list of options of one of two features: the "RGB" one under PDLKind
// "PS", the "Pro" one otherwise. A code not in the list is refused.
class CDdmAdpt_PdlCodeTable : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_PdlCodeTable(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size,
                          std::span<const DdmItemId> item, const char* postScriptFeature,
                          const char* otherFeature, std::span<const char* const> options);
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;

private:
    // The feature of the settings' PDL kind; null when PDLKind cannot be read.
    [[nodiscard]] const char* Feature(const DEVMODEW* devmode, DWORD devmodeSize) const;

    const char* m_postScriptFeature;
    const char* m_otherFeature;
    std::span<const char* const> m_options; // the code is the position
};

// Item 287: 0 "5000K", 1 "6500K", 2 "9300K".
class CDdmAdpt_ColorTemperature : public CDdmAdpt_PdlCodeTable
{
public:
    CDdmAdpt_ColorTemperature(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_ColorTemperature";
    }
};

// Item 288: 0 "Lightest" to 4 "Darkest".
class CDdmAdpt_GammaCorrection : public CDdmAdpt_PdlCodeTable
{
public:
    CDdmAdpt_GammaCorrection(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_GammaCorrection"; }
};

// Items 1320 (toner save on) and 29199 (its level 1-4) over TonerSave; pfsst_TonerSave "On" says
// the device takes levels. Sets report success whatever the write returned.
class CDdmAdpt_TonerSave : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_TonerSave(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_TonerSave"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Items 392-403: the low, middle and high densities of cyan, magenta, yellow and black, each
// level -3 to 3 one bit (1 to 64) in byte 0, 1 or 2 of the value.
class CDdmAdpt_FixedQuality : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_FixedQuality(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_FixedQuality"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Item 29215: NegativeImage "True" 1. It exists only where pfsst_ImagerType read "Mono" when the
// adapter was made.
class CDdmAdpt_NegativeImage : public CDdmAdapter
{
public:
    CDdmAdpt_NegativeImage(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_NegativeImage"; }
    void GetItemList(std::vector<DdmItemId>& items) override;
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;

private:
    bool m_mono;
};

// Item 293: 2 general colour mode; expert mode with 1 "CMSAdjustment", 3 "ICMAdjustment" or 4
// "ComplementaryColorConversion". Other modes read successfully and leave the value.
class CDdmAdpt_ICMMode : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_ICMMode(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_ICMMode"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 1366: GradationCorrection "On" is 1, or 0 on the listed model families (item 5137).
class CDdmAdpt_GradationEnhance : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_GradationEnhance(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_GradationEnhance";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

} // namespace Qvpf
