// The special-pages tab's work around showing and leaving it.
#include "ui/specialpages/SpecialPagesDisplays.h"

#include "ui/sheet/SpecialPagesSeams.h"

namespace Qvpf {

LRESULT CTabSepcialPage::OnSetActive(CMsgInfo& message)
{
    // Both steps read the settings, so a tab without a data manager skips them and still gets the
    // base activation.
    if (GetDataMgr() != nullptr) {
        GetSpecialPagesRules().RebuildSPConstraintSets(CSPConstraintMgr::GetInstance(),
                                                       *GetDataMgr());
        GetSpecialPagesList(0).LoadFromSettings(*GetDataMgr());
    }
    return CDspTab::OnSetActive(message);
}

LRESULT CTabSepcialPage::OnKillActive(CMsgInfo& message)
{
    // The rules run before the base handles the leave, so they have run whatever it answers.
    if (GetDataMgr() != nullptr)
        GetSpecialPagesRules().RunSpecialPagesRules(*GetDataMgr());
    return CDspTab::OnKillActive(message);
}

} // namespace Qvpf
