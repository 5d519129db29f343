// The base of the list views bound to a feature: rebinding and state changes only, clicks and
// item changes accepted and left to the derived views.
#pragma once

#include <string>

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CListView : public CCtrlBase
{
public:
    CListView(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName,
              int captionId);

    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    // Bound anew and state changes; never an option-list change.
    uint32_t GetChangeFlags() override;
    LRESULT OnClick(CMsgInfo& /*message*/) override { return 1; }
    LRESULT OnDblClk(CMsgInfo& /*message*/) override { return 1; }
    LRESULT OnItemChanged(CMsgInfo& /*message*/) override { return 1; }
};

} // namespace Qvpf
