// The child pages with classes of their own, over the generic child page: what each overrides of
// the framework. Their bodies call the child page's own until their pages are built.
#pragma once

#include "ui/sheet/CDspTab.h"

namespace Qvpf {

class CDlgProFileSettings : public CDspPropPage
{
public:
    using CDspPropPage::CDspPropPage;
    LRESULT OnSetActive(CMsgInfo& message) override { return CDspPropPage::OnSetActive(message); }
};

class CPropPageEdgeErase : public CDspPropPage
{
public:
    using CDspPropPage::CDspPropPage;
    LRESULT OnSetActive(CMsgInfo& message) override { return CDspPropPage::OnSetActive(message); }
    LRESULT OnKillActive(CMsgInfo& message) override { return CDspPropPage::OnKillActive(message); }
};

class CDlgBodyFinishingSettings : public CDspPropPage
{
public:
    using CDspPropPage::CDspPropPage;
    LRESULT OnInitDialog(CMsgInfo& message) override { return CDspPropPage::OnInitDialog(message); }
    LRESULT OnApply(CMsgInfo& message) override { return CDspPropPage::OnApply(message); }
};

} // namespace Qvpf
