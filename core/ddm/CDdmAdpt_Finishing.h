// Adapters of the punching, stapling and binding-margin items.
#pragma once

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Item 445: the punch kind of PunchHoleInMenu; a set reports success whatever it returned.
class CDdmAdpt_PunchHoleSetting : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_PunchHoleSetting(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_PunchHoleSetting";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 1360: coil punching on tab paper.
class CDdmAdpt_UseTabCoatPaper : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_UseTabCoatPaper(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_UseTabCoatPaper"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 342: the staple kind while mixed sizes print (0 otherwise); a set changes StapleInMenu
// only and reports success whatever it returned.
class CDdmAdpt_MixStaple : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_MixStaple(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_MixStaple"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 343, read-only: punching while mixed sizes print.
class CDdmAdpt_MixPunch : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_MixPunch(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_MixPunch"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 344: the punch edge code from the two-point position (1542 with mixed sizes).
class CDdmAdpt_PunchEdge : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_PunchEdge(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_PunchEdge"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 326: the staple edge code, packing the staple kind and its position.
class CDdmAdpt_StapleEdge : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_StapleEdge(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_StapleEdge"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Item 325: the binding edge of margin code item 267, chosen by orientation (item 7) and the
// pages-per-sheet shape (item 295).
class CDdmAdpt_MarginEdge : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_MarginEdge(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_MarginEdge"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

} // namespace Qvpf
