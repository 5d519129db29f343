// Adapters of the user's custom forms: sizes and names of the first twenty, common forms first,
// then local ones, as the forms manager lists them at each call.
#pragma once

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Items 5889-5908 (widths) and 5909-5928 (lengths) in tenths of a millimetre, read-only; 0 past
// the last form.
class CDdmAdpt_CustomPaperSize : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_CustomPaperSize(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_CustomPaperSize"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Items 5929-5948, read-only: the forms' display names; empty past the last form.
class CDdmAdpt_CustomPaperName : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_CustomPaperName(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_CustomPaperName"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

} // namespace Qvpf
