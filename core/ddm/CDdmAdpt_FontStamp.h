// Adapters of the font sizes and of the stamp's name, colour and scale.
#pragma once

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Item 385: FontSetupNotAppFontSize (points with one decimal) in tenths of a point; a read of an
// unreadable feature, or of a size no 32-bit number holds, succeeds and leaves the value.
class CDdmAdpt_DefaultFontSize : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_DefaultFontSize(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_DefaultFontSize"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 359: HFFontSize as a number.
class CDdmAdpt_HeaderLFHeight : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_HeaderLFHeight(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_HeaderLFHeight"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 298: item 297 (the stamp's name) under a second number, through the manager.
class CDdmAdpt_StampNameList : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_StampNameList(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_StampNameList"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

// Item 301: item 1855 (the stamp's colour), through the manager.
class CDdmAdpt_StampColor : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_StampColor(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_StampColor"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 1856: wmScale (per cent) times 10; a set keeps whole per cent.
class CDdmAdpt_StampScale : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_StampScale(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_StampScale"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

} // namespace Qvpf
