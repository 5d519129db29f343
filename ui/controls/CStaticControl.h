// A static item bound to a feature for its visibility and enabled state only: it never writes
// text.
#pragma once

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CStaticControl : public CCtrlBase
{
public:
    using CCtrlBase::CCtrlBase;

    // The state asked again, then shown; 1.
    LRESULT OnUpdate(CMsgInfo& message) override;
    // No help menu.
    LRESULT OnContextMenu(CMsgInfo& /*message*/) override { return 0; }
};

} // namespace Qvpf
