// Adapters of the device's identity: model id, driver version and the versions taken from it,
// the driver name and the device's network address.
#pragma once

#include <cstdint>

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// The driver version as item 258 packs it: 4 bits of the first part, 6 of the second and 6 of
// the third ("6.13.0.8" gives 0x6340); the fourth part is never read, a missing one counts as 0.
[[nodiscard]] uint32_t PackItemVersion(std::string_view version);

// Item 5137, read-only: the description's `*ModelID:` as a number.
class CDdmAdpt_ModelID : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_ModelID(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_ModelID"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 258, read-only: this driver's version, packed.
class CDdmAdpt_DriverVersion : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_DriverVersion(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_DriverVersion"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Items 257, 8204 and 1793, read-only: the low 16 bits of item 258 through the manager, so that
// a description mapping of 258 changes them too.
class CDdmAdpt_DMStructVersion : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_DMStructVersion(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_DMStructVersion"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 259, read-only: the printer's driver name as the spooler gives it (level 2); E_FAIL when
// it cannot be read, is empty or is longer than 32 characters.
class CDdmAdpt_ModelName : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_ModelName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_ModelName"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

// Items 8209 (an address without a colon, IPv4 or a host name) and 8213 (with one, IPv6) over
// NetworkAddress: each reads empty while the other form is stored; an empty write changes nothing.
class CDdmAdpt_NetworkAddress : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_NetworkAddress(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_NetworkAddress"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

} // namespace Qvpf
