// The pages: a tab of the printing-preferences, document-properties or printer-properties sheet,
// handed to the core's sheet through its callback, and a child page of a dialog-hosted sheet.
#pragma once

#include "platform/WinPrsht.h"
#include "ui/sheet/CDspBasic.h"

namespace Qvpf {

class CDspTab : public CDspBasic
{
public:
    CDspTab(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
            bool changeable);
    ~CDspTab() override;

    void* Create() override { return CreatePage(); }
    // Adds the page through the core's callback (function 1) and keeps its handle; null without
    // the callback. A page whose template cannot be found is still added, empty.
    virtual void* CreatePage();
    LRESULT OnMessage(CMsgInfo& message) override;
    LRESULT OnInitDialog(CMsgInfo& message) override;
    virtual LRESULT OnUpdatePage(CMsgInfo& message);
    virtual LRESULT OnSetActive(CMsgInfo& message);
    virtual LRESULT OnApply(CMsgInfo& message);
    virtual LRESULT OnKillActive(CMsgInfo& message);
    virtual LRESULT OnReset(CMsgInfo& message)
    {
        (void)message;
        return 0;
    }
    virtual LRESULT OnQueryCancel(CMsgInfo& message);
    virtual LRESULT ShowPendingMessages(CMsgInfo& message);

    // The procedure every page window shares: the display from WM_INITDIALOG's page record, then
    // from the window's DWLP_USER slot.
    static INT_PTR CALLBACK PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The page's own activation context; INVALID_HANDLE_VALUE until the page is added.
    [[nodiscard]] HANDLE ActivationContext() const { return m_activationContext; }

protected:
    // The 104-byte description of the node's template, its title, the page procedure and this
    // display; the module null or the id 0 when the layout cannot name them.
    void DescribePage(PROPSHEETPAGEW& page);
    void SetMessageResult(LONG_PTR value);

private:
    HANDLE m_activationContext = INVALID_HANDLE_VALUE;
};

// A page of a dialog-hosted sheet: it fills its description for the hosting sheet and reports
// to no core callback.
class CDspPropPage : public CDspTab
{
public:
    using CDspTab::CDspTab;

    LRESULT OnUpdatePage(CMsgInfo& message) override;
    LRESULT OnApply(CMsgInfo& message) override;
    // The description without an activation context; true.
    virtual bool FillPage(PROPSHEETPAGEW& page);
};

} // namespace Qvpf
