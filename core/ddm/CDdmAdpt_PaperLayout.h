// Adapters of the pages-per-sheet order and of the output and perfect-binding paper sizes.
#pragma once

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Item 264: the N-up order from MultipleUp and ImageOrder; a set changes ImageOrder only and
// reports success whatever it returned. Not listed under PostScript except on WindowsVista.
class CDdmAdpt_NupType : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_NupType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_NupType"; }
    void GetItemList(std::vector<DdmItemId>& items) override;
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 262: the output paper number, 267 for the paper size itself, 311 and 312 the long sizes.
class CDdmAdpt_OutputPaperSize : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_OutputPaperSize(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_OutputPaperSize"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Items 29280 (FinishingSize), 29277 (BodyPaperSize) and 29299 (CoverPaperSize) as paper
// numbers; a number no option carries is set with success and no change.
class CDdmAdpt_PaperSize_PerfectBinding : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_PaperSize_PerfectBinding(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_PaperSize_PerfectBinding";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

} // namespace Qvpf
