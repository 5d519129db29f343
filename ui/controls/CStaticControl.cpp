// The static control.
#include "ui/controls/CStaticControl.h"

namespace Qvpf {

LRESULT CStaticControl::OnUpdate(CMsgInfo& /*message*/)
{
    (void)GetChangeFlags();
    if (GetDspInfo() != nullptr)
        (void)GetDspInfo()->UpdateState();
    RefreshState();
    return 1;
}

} // namespace Qvpf
