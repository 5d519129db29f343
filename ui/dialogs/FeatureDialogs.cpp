// The dialogs' open flags and their construction beyond the generic dialog.
#include "ui/dialogs/FeatureDialogs.h"

#include "core/interfaces/IDataMgr.h"
#include "core/model/CForm.h"

namespace Qvpf {

// Keeps string settings in the data manager in step with a dialog's life. CDspOpenFlagDlg writes
// "True" when the dialog initialises and "False" when the object is destroyed, so one that was
// built but never initialised still writes "False". The watermark dialog writes its flag in the
// constructor instead. Without a data manager these writes are skipped.
CDspOpenFlagDlg::CDspOpenFlagDlg(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                                 std::string layoutName, bool changeable, const char* openSetting)
    : CDspDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable), m_openSetting(openSetting)
{}

CDspOpenFlagDlg::~CDspOpenFlagDlg()
{
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(m_openSetting, "False");
}

LRESULT CDspOpenFlagDlg::OnInitDialog(CMsgInfo& message)
{
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(m_openSetting, "True");
    // The flag is written before the base initialisation, so code run from there can already find
    // it set.
    return CDspDlg::OnInitDialog(message);
}

bool CDlgTransparencySeparators::IsToolTipEnabled()
{
    std::string kind;
    if (GetDataMgr() != nullptr && GetDataMgr()->GetSetting("PDLKind", kind) == S_OK &&
        kind == "RDK")
        return true;
    return CDspDlg::IsToolTipEnabled();
}

CDlgEditWatermark::CDlgEditWatermark(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                                     std::string layoutName, bool changeable)
    : CDspDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable)
{
    if (dataMgr == nullptr)
        return;
    // The old name is written only when the current one can be read; the open flag below is set
    // either way.
    std::u16string name;
    if (dataMgr->GetCurrentOptionW("wmName", name) == S_OK)
        (void)dataMgr->SetCurrentOptionW("wmOldName", name);
    (void)dataMgr->SetCurrentOptionString(kIsOpenWatermarkDialog, "True");
}

CDlgCustomForm::CDlgCustomForm(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                               std::string layoutName, bool changeable)
    : CDspInitOkDlg(systemUIInfo, dataMgr, std::move(layoutName), changeable),
      m_forms(dataMgr != nullptr && dataMgr->GetDeviceModelMgr() != nullptr
                  ? CForm::GetInstance(dataMgr->GetDeviceModelMgr())
                  : nullptr)
{}

} // namespace Qvpf
