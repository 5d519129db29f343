// Adapters of the job type, the delayed-print time and the mailbox number.
#pragma once

#include "core/ddm/CDdmAdapter.h"

namespace Qvpf {

// Items 334 (the job kind: 0 normal, 1 secure, 2 sample, 3 mailbox, 4 delayed, 5 fax; a form job
// reads 0) and 336 (1 for a form job) over JobType. A set reports success whatever it returned;
// 0 to item 336 changes nothing.
class CDdmAdpt_PrintType : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_PrintType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_PrintType"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    // Item 334 lists 5 only where JobType has "Fax".
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Items 451 (hour) and 452 (minute): bits 8-15 and 0-7 of DelayedPrintTime; a set clears the
// bits above 15.
class CDdmAdpt_DelayedPrintTime : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_DelayedPrintTime(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_DelayedPrintTime";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
};

// Item 435: MailboxNumber as text.
class CDdmAdpt_FolderbankNo : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_FolderbankNo(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_FolderbankNo"; }
    HRESULT GetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           std::u16string& text) override;
    HRESULT SetItemWString(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                           const std::u16string& text) override;
};

} // namespace Qvpf
