// The modal dialogs, and the dialog that is itself a small property sheet of child pages.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include "ui/sheet/CDspBasic.h"

namespace Qvpf {

class CDspPropPage;

class CDspDlg : public CDspBasic
{
public:
    using CDspBasic::CDspBasic;
    ~CDspDlg() override;

    void* Create() override { return nullptr; }
    LRESULT OnMessage(CMsgInfo& message) override;
    LRESULT OnInitDialog(CMsgInfo& message) override;
    // OK and Cancel end the dialog; other ids go to their control.
    LRESULT OnCommand(CMsgInfo& message) override;
    // Runs the dialog over the owner window: IDOK or IDCANCEL, -1 when it could not be made.
    virtual INT_PTR Open();
    virtual LRESULT OnOK(CMsgInfo& message);
    virtual LRESULT OnCancel(CMsgInfo& message);

    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

class CDspPropSheet : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    ~CDspPropSheet() override;

    // The sheet of the child pages: IDCANCEL when the sheet answers 0, else IDOK.
    INT_PTR Open() override;
    // The start page: the number of nodes below the sheet before the first one of that name
    // (all of them when none has it).
    virtual void SetStartPage(const std::string& pageName);
    // The child pages of every node below the sheet, depth first; start page 0.
    virtual void LoadChildPages();

    [[nodiscard]] const std::vector<std::unique_ptr<CDspPropPage>>& ChildPages() const
    {
        return m_childPages;
    }
    [[nodiscard]] unsigned int StartPage() const { return m_startPage; }

private:
    [[nodiscard]] std::list<std::string> NodesBelow();

    std::vector<std::unique_ptr<CDspPropPage>> m_childPages;
    unsigned int m_startPage = 0;
};

} // namespace Qvpf
