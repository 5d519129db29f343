// The check box.
#include "ui/controls/CCheckBox.h"

#include "core/constraints/CCstMessageCreator.h"
#include "core/interfaces/IDataMgr.h"
#include "ui/sheet/CMsgInfo.h"

namespace Qvpf {

CCheckBox::CCheckBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName, int captionId)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), captionId)
{}

uint32_t CCheckBox::FindOnOption(bool checked) const
{
    const CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return 0;
    const char* yes = checked ? "On" : "Off";
    const char* alsoYes = checked ? "True" : "False";
    // The comparison is exact and the first match wins: with the options "Off" and "On", true
    // gives 1 and false gives 0.
    for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
        const std::string& key = info->GetOptionKey(i);
        if (key == yes || key == alsoYes)
            return i;
    }
    return 0;
}

void CCheckBox::UpdateStateWindow()
{
    // Indexes are compared, not keys, so the box follows the same lookup that OnCommand uses to
    // pick an option.
    const bool checked =
        GetDspInfo() != nullptr && GetDspInfo()->GetCurrentIndex() == FindOnOption(true);
    (void)CheckDlgButton(GetDialogWindow(), GetControlId(), checked ? BST_CHECKED : BST_UNCHECKED);
    RefreshState();
}

LRESULT CCheckBox::OnCommand(CMsgInfo& message)
{
    if (GetDspInfo() != nullptr) {
        // The box has already toggled, so this is the state the user wants. FindOnOption turns it
        // into an option index, and CountShown turns that into the position among the shown
        // options which SelectOption expects.
        const bool checked = IsDlgButtonChecked(GetDialogWindow(), GetControlId()) == BST_CHECKED;
        std::u16string strings;
        if (GetDataMgr() != nullptr)
            (void)GetDataMgr()->GetDefaultResourceDll("String", strings);
        CCstMessageCreator messages(GetDataMgr(), std::move(strings), GetDialogWindow());
        (void)GetDspInfo()->SelectOption(&messages,
                                         GetDspInfo()->CountShown(FindOnOption(checked)));
        // The click toggled the box; choosing the option already current changes nothing the
        // update would see, so the box is brought in step here.
        UpdateStateWindow();
    }
    // The update is requested even when no option was selected or the feature information is
    // missing.
    RequestDialogUpdate(message);
    return 1;
}

} // namespace Qvpf
