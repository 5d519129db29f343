// Adapters of the pages-per-sheet order, the output and perfect-binding paper sizes, the page
// composition and the mixed page orientation.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "core/ddm/CDdmAdapter.h"
#include "core/ddm/internal/SettingsCache.h"

namespace Qvpf {

// The data-item numbers of `PaperSize` options: each takes up to three of its option lists, so
// they are kept until the settings change.
using PaperNumbers = std::map<std::string, int32_t, std::less<>>;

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

private:
    CSettingsCache<PaperNumbers> m_paperNumbers;
};

// Item 262 under PostScript: the booklet's output size while booklet fitting is on, else the
// paper number of the fitted output size (256 for one without), else 267 for no fitting. Reads
// never fail.
class CDdmAdpt_OutputPaperSize_PS : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_OutputPaperSize_PS(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_OutputPaperSize_PS";
    }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Item 321: PageLayout 0 none, 1 poster (not under PostScript, listed under RDK only), 2
// booklet, with BookletLayout set to match.
class CDdmAdpt_PageComposeType : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_PageComposeType(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override { return "CDdmAdpt_PageComposeType"; }
    HRESULT SetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t value) override;
    HRESULT GetItemInt(DEVMODEW* devmode, DWORD devmodeSize, DdmItemId item,
                       int32_t* value) override;
    bool GetItemValues(DdmItemId item, std::vector<int32_t>& values) override;
};

// Item 328: MixPageOrientation, 1 portrait; landscape 0 on the listed model families, 2
// elsewhere. Reads and writes take the family from item 5137, the value list from the
// description's `*ModelID:`.
class CDdmAdpt_MixPageOrientation : public CDdmAdpt_Listed
{
public:
    CDdmAdpt_MixPageOrientation(IDeviceModelMgr& owner, DdmValueKind kind, uint32_t size);
    [[nodiscard]] std::string_view ClassName() const override
    {
        return "CDdmAdpt_MixPageOrientation";
    }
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

private:
    CSettingsCache<PaperNumbers> m_paperNumbers;
};

} // namespace Qvpf
