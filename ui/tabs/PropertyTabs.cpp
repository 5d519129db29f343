// The fax tab's open flag.
#include "ui/tabs/PropertyTabs.h"

#include "core/interfaces/IDataMgr.h"

namespace Qvpf {

namespace {

constexpr const char* kSettingIsOpenFaxTab = "IsOpenFaxTab";

} // namespace

LRESULT CTabFax::OnSetActive(CMsgInfo& message)
{
    // Set before the base call, so whatever the activation runs already finds "True".
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(kSettingIsOpenFaxTab, "True");
    return CDspTab::OnSetActive(message);
}

LRESULT CTabFax::OnKillActive(CMsgInfo& message)
{
    // The base answers first: a nonzero answer keeps the page active, so the flag stays "True".
    const LRESULT answer = CDspTab::OnKillActive(message);
    if (answer == 0 && GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(kSettingIsOpenFaxTab, "False");
    return answer;
}

} // namespace Qvpf
