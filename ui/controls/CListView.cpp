// The list view base.
#include "ui/controls/CListView.h"

namespace Qvpf {

// Tells the control base only whether the view was bound anew and whether its feature's state
// changed.
CListView::CListView(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName, int captionId)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), captionId)
{}

uint32_t CListView::GetChangeFlags()
{
    uint32_t flags = 0;
    if (RebindFeature())
        flags |= kChangeRebound;
    // Runs after the rebinding, so the state comes from the feature now bound; an unbound view
    // reports none.
    if (GetDspInfo() != nullptr && GetDspInfo()->UpdateState())
        flags |= kChangeState;
    return flags;
}

} // namespace Qvpf
