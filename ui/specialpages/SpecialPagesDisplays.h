// The special-pages tab and dialogs, over the generic page and dialog: what each overrides of the
// framework. The tab rebuilds the special-pages constraint sets and reloads the edited list when
// shown, and runs the special-pages rules when left; the other bodies call their base until the
// special pages are built.
#pragma once

#include "ui/sheet/CDspDlg.h"
#include "ui/sheet/CDspTab.h"

namespace Qvpf {

class CTabSepcialPage : public CDspTab
{
public:
    using CDspTab::CDspTab;
    LRESULT OnSetActive(CMsgInfo& message) override;
    LRESULT OnKillActive(CMsgInfo& message) override;
};

// The add dialogs: OnInitDialog, OnOK and OnCancel of their own.
class CDspSpecialPagesAddDlg : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspDlg::OnInitDialog(message); }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
    LRESULT OnCancel(CMsgInfo& message) override { return CDspDlg::OnCancel(message); }
};

class CDlgAddCovers : public CDspSpecialPagesAddDlg
{
public:
    using CDspSpecialPagesAddDlg::CDspSpecialPagesAddDlg;
};

class CDlgAddInserts : public CDspSpecialPagesAddDlg
{
public:
    using CDspSpecialPagesAddDlg::CDspSpecialPagesAddDlg;
};

class CDlgAddExceptions : public CDspSpecialPagesAddDlg
{
public:
    using CDspSpecialPagesAddDlg::CDspSpecialPagesAddDlg;
};

class CDlgSepcialPage : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspDlg::OnInitDialog(message); }
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgSPSpecifyPaperSize : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

class CDlgSPSpecifyPaperSize2nd : public CDspDlg
{
public:
    using CDspDlg::CDspDlg;
    LRESULT OnOK(CMsgInfo& message) override { return CDspDlg::OnOK(message); }
};

} // namespace Qvpf
