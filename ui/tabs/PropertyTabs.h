// The property tabs with classes of their own, over the generic page: what each overrides of the
// framework. Their bodies call the page's own until their tabs are built, except the fax tab's,
// which keeps "IsOpenFaxTab".
#pragma once

#include "ui/sheet/CDspTab.h"

namespace Qvpf {

class CTabPaperOutput : public CDspTab
{
public:
    using CDspTab::CDspTab;
    ~CTabPaperOutput() override = default;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspTab::OnInitDialog(message); }
    bool Validate(intptr_t argument) override { return CDspTab::Validate(argument); }
    LRESULT OnApply(CMsgInfo& message) override { return CDspTab::OnApply(message); }
};

class CTabBasic : public CDspTab
{
public:
    using CDspTab::CDspTab;
    ~CTabBasic() override = default;
    bool IsToolTipEnabled() override { return true; }
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspTab::OnInitDialog(message); }
    bool Validate(intptr_t argument) override { return CDspTab::Validate(argument); }
    LRESULT OnApply(CMsgInfo& message) override { return CDspTab::OnApply(message); }
};

class CTabGeneral : public CDspTab
{
public:
    using CDspTab::CDspTab;
    ~CTabGeneral() override = default;
    bool Validate(intptr_t argument) override { return CDspTab::Validate(argument); }
};

class CTabConfiguration : public CDspTab
{
public:
    using CDspTab::CDspTab;
    ~CTabConfiguration() override = default;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspTab::OnInitDialog(message); }
    LRESULT OnApply(CMsgInfo& message) override { return CDspTab::OnApply(message); }
};

class CTabWatermarkForm : public CDspTab
{
public:
    using CDspTab::CDspTab;
    LRESULT OnSetActive(CMsgInfo& message) override { return CDspTab::OnSetActive(message); }
    LRESULT OnKillActive(CMsgInfo& message) override { return CDspTab::OnKillActive(message); }
};

// "IsOpenFaxTab" is "True" while the tab is shown: from its activation to a leave that passed.
class CTabFax : public CDspTab
{
public:
    using CDspTab::CDspTab;
    LRESULT OnSetActive(CMsgInfo& message) override;
    LRESULT OnKillActive(CMsgInfo& message) override;
};

class CTabLayoutWatermark : public CDspTab
{
public:
    using CDspTab::CDspTab;
    LRESULT OnSetActive(CMsgInfo& message) override { return CDspTab::OnSetActive(message); }
};

class CTabPerfectBinding : public CDspTab
{
public:
    using CDspTab::CDspTab;
    LRESULT OnSetActive(CMsgInfo& message) override { return CDspTab::OnSetActive(message); }
};

class CTabTrayOutput : public CDspTab
{
public:
    using CDspTab::CDspTab;
    bool IsToolTipEnabled() override { return true; }
};

} // namespace Qvpf
