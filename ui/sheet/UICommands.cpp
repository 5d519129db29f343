// The open-dialog commands and their repairs after Cancel.
#include "ui/sheet/UICommands.h"

#include <cstdlib>

#include "core/constraints/CFinalSolutionsInfo.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/TraceFormat.h"
#include "ui/sheet/CDspDlg.h"

namespace Qvpf {

namespace {

// The first value of a number attribute: hexadecimal after "0x" or "0X", else decimal.
bool ParseNumber(const std::string& text, long& value)
{
    // "0x10" is read as 16. A bare "0x" is too short to count as hexadecimal and then fails as
    // decimal at the "x".
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty())
        return false;
    char* end = nullptr;
    value = std::strtol(digits.c_str(), &end, hex ? 16 : 10);
    // The whole text must be a number: "12mm" returns false although value already holds 12, so
    // callers must test the result first.
    return end != nullptr && *end == '\0';
}

// The run under the backup: restored and repaired on IDCANCEL, any other result kept (a dialog
// that could not be made too: nothing to restore); the copy freed whatever the result.
template <typename TOpen, typename TRepair>
int64_t RunUnderBackup(CUICmd_SettingsBackup& backup, bool traced, TOpen open, TRepair repair)
{
    (void)backup.Execute();
    // The backup was taken just before, so it holds the settings as they were before the dialog
    // could change them.
    const INT_PTR result = open();
    if (result == IDCANCEL) {
        if (traced)
            (void)TraceFormat(u"UICommand:m_pDlg->Open() returned IDCANCEL.\n");
        (void)backup.Restore();
        // Runs after the restore, because the repairs read the settings and must see the old
        // values.
        repair();
    } else if (traced) {
        (void)TraceFormat(u"UICommand:m_pDlg->Open() returned IDOK.\n");
    }
    backup.Release();
    return result;
}

} // namespace

int64_t CUICmd_SettingsBackup::Execute()
{
    (void)TraceFormat(u"UICommand:CUICmd_SettingsBackup::Execute entry.\n");
    if (m_data != nullptr)
        m_snapshot = m_data->SnapshotSettings();
    // Reports 1 even when there was no data manager and so no snapshot; Restore then does nothing.
    return 1;
}

int64_t CUICmd_SettingsBackup::Restore()
{
    if (m_data != nullptr && m_snapshot != nullptr)
        m_data->RestoreSettings(*m_snapshot);
    return 1;
}

int64_t CUICmd_OpenDlg::Execute()
{
    (void)TraceFormat(u"UICommand:CUICmd_OpenDialog::Execute entry.\n");
    return Run(true);
}

int64_t CUICmd_OpenDlg::Run(bool traced)
{
    // Without a dialog the command ends with 0 before any backup is taken.
    if (m_pDlg == nullptr)
        return 0;
    return RunUnderBackup(
        m_backup, traced, [this] { return m_pDlg->Open(); }, [] {});
}

int64_t CUICmd_OpenDlg_CustomPaperSize::Execute()
{
    if (m_pDlg == nullptr)
        return 0;
    return RunUnderBackup(
        m_backup, false, [this] { return m_pDlg->Open(); }, [this] { RepairAfterCancel(); });
}

void CUICmd_OpenDlg_CustomPaperSize::RepairAfterCancel()
{
    if (m_data == nullptr)
        return;
    // The same handler and owner window serve the three changes below. Their order counts: paper
    // size first, then the ready-to-close flag, then the output size while that flag is "True".
    ICstHandler* handler = m_data->GetCstHandler();
    std::string paper;
    if (m_data->GetSetting("PaperSize", paper) == S_OK) {
        std::vector<std::string> type;
        std::vector<std::string> fallback;
        long kind = 0;
        // For a paper whose FormPaperType is 1 or 2, the feature's default is set first, so the
        // change below starts from the default and not from the paper itself. If any attribute is
        // missing or unreadable, this step is skipped.
        if (m_data->GetOptionAttribute("PaperSize", paper, "FormPaperType", type) == S_OK &&
            !type.empty() && ParseNumber(type.front(), kind) && (kind == 1 || kind == 2) &&
            m_data->GetFeatureAttribute("PaperSize", "DefaultOption", fallback) == S_OK &&
            !fallback.empty())
            (void)m_data->SetCurrentOptionString("PaperSize", fallback.front());
        // If the rules refuse the restored paper, it is written directly, so the default set above
        // does not remain.
        if (!m_data->ChangeOptionWithMessages("PaperSize", paper, handler, m_owner))
            (void)m_data->SetCurrentOptionString("PaperSize", paper);
    }
    (void)m_data->ChangeOptionWithMessages("IsCustomDlgReadyToClose", "True", handler, m_owner);
    std::string output;
    // Requests the value it already has, so the rules run over the output size again; the flag is
    // then put back to "False".
    if (m_data->GetSetting("OutputPaperSize", output) == S_OK)
        (void)m_data->ChangeOptionWithMessages("OutputPaperSize", output, handler, m_owner);
    (void)m_data->SetCurrentOptionString("IsCustomDlgReadyToClose", "False");
}

int64_t CUICmd_OpenDlg_TextSwitch::Execute()
{
    if (m_pDlg == nullptr)
        return 0;
    return RunUnderBackup(
        m_backup, false, [this] { return m_pDlg->Open(); },
        [this] {
            std::u16string text;
            // Only a text that was read and is empty leads to the switch being turned off. With
            // text such as "Draft" restored, the switch stays as it was.
            if (m_data == nullptr || m_data->GetCurrentOptionW(m_text, text) != S_OK ||
                !text.empty())
                return;
            CFinalSolutionsInfo changes;
            // The switch goes through the rules, and all resulting pairs are written; a refusal
            // writes nothing here.
            if (m_data->ApplyConstrainedChange(m_switch, "Off", changes))
                for (const auto& change : changes.GetList())
                    (void)m_data->SetCurrentOptionString(change.feature, change.option);
        });
}

int64_t CUICmd_OpenPropSheet::Execute()
{
    (void)TraceFormat(u"UICommand:CUICmd_OpenPropSheet::Execute entry.\n");
    if (m_pDlg == nullptr)
        return 0;
    return RunUnderBackup(
        m_backup, true,
        [this] {
            std::vector<std::string> action;
            // The start page is the third of exactly three action values. With any other count, or
            // without data, the sheet opens without a start page being set.
            if (m_data != nullptr &&
                m_data->GetFeatureAttribute(m_controlName, "*Action:", action) == S_OK &&
                action.size() == 3)
                m_pDlg->SetStartPage(action[2]);
            return m_pDlg->Open();
        },
        [] {});
}

} // namespace Qvpf
