// The commands behind the buttons and menu items that open a modal dialog or a dialog-hosted
// sheet: the settings are copied before it opens and put back when the user cancels it. A few
// dialogs repair what the restore leaves behind.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/interfaces/IDeviceModelMgr.h"
#include "platform/WinUser.h"

namespace Qvpf {

class CDspDlg;
class CDspPropSheet;
class IDataMgr;

class CUICommand
{
public:
    virtual ~CUICommand() = default;
    virtual int64_t Execute() = 0;
};

// A copy of every feature's current option, written back on demand.
class CUICmd_SettingsBackup : public CUICommand
{
public:
    explicit CUICmd_SettingsBackup(IDataMgr* data) : m_data(data) {}
    // Takes the copy; 1.
    int64_t Execute() override;
    // Writes back what differs; 1. The copy stays.
    virtual int64_t Restore();
    // Drops the copy.
    void Release() { m_snapshot.reset(); }

private:
    IDataMgr* m_data;
    std::unique_ptr<SettingsSnapshot> m_snapshot;
};

// Runs the dialog (not owned; may be null) under a backup that Cancel restores; the dialog's
// result, 0 without a dialog.
class CUICmd_OpenDlg : public CUICommand
{
public:
    CUICmd_OpenDlg(CDspDlg* dialog, IDataMgr* data) : m_pDlg(dialog), m_backup(data) {}
    int64_t Execute() override;

protected:
    // The run without the entry trace: the result, the backup restored on IDCANCEL, freed.
    int64_t Run(bool traced);

    CDspDlg* m_pDlg;
    CUICmd_SettingsBackup m_backup;
};

// The job type's dialogs: as the plain command, without traces.
class CUICmd_OpenDlg_JobType : public CUICmd_OpenDlg
{
public:
    using CUICmd_OpenDlg::CUICmd_OpenDlg;
    int64_t Execute() override { return Run(false); }
};

// The custom paper size: after Cancel the paper size passes through its default and back so its
// constraints run again, and the output size follows.
class CUICmd_OpenDlg_CustomPaperSize : public CUICmd_OpenDlg
{
public:
    CUICmd_OpenDlg_CustomPaperSize(CDspDlg* dialog, IDataMgr* data, HWND owner)
        : CUICmd_OpenDlg(dialog, data), m_data(data), m_owner(owner)
    {}
    int64_t Execute() override;

private:
    void RepairAfterCancel();

    IDataMgr* m_data;
    HWND m_owner;
};

// A text entry whose switch goes "Off" through the constraints when Cancel leaves the text empty.
class CUICmd_OpenDlg_TextSwitch : public CUICmd_OpenDlg
{
public:
    CUICmd_OpenDlg_TextSwitch(CDspDlg* dialog, IDataMgr* data, const char* text, const char* toggle)
        : CUICmd_OpenDlg(dialog, data), m_data(data), m_text(text), m_switch(toggle)
    {}
    int64_t Execute() override;

private:
    IDataMgr* m_data;
    const char* m_text;
    const char* m_switch;
};

// "EMailAddress" and "MailNotify".
class CUICmd_OpenDlg_EmailJobConfirmation : public CUICmd_OpenDlg_TextSwitch
{
public:
    CUICmd_OpenDlg_EmailJobConfirmation(CDspDlg* dialog, IDataMgr* data)
        : CUICmd_OpenDlg_TextSwitch(dialog, data, "EMailAddress", "MailNotify")
    {}
};

// "SpecifyURL" and "LaunchWebBrowser".
class CUICmd_OpenDlg_SpecifyURL : public CUICmd_OpenDlg_TextSwitch
{
public:
    CUICmd_OpenDlg_SpecifyURL(CDspDlg* dialog, IDataMgr* data)
        : CUICmd_OpenDlg_TextSwitch(dialog, data, "SpecifyURL", "LaunchWebBrowser")
    {}
};

// Runs a dialog-hosted sheet, on the page that the opening control's "*Action:" names third.
class CUICmd_OpenPropSheet : public CUICommand
{
public:
    CUICmd_OpenPropSheet(CDspPropSheet* sheet, IDataMgr* data, std::string controlName)
        : m_pDlg(sheet), m_backup(data), m_data(data), m_controlName(std::move(controlName))
    {}
    int64_t Execute() override;

private:
    CDspPropSheet* m_pDlg;
    CUICmd_SettingsBackup m_backup;
    IDataMgr* m_data;
    std::string m_controlName;
};

} // namespace Qvpf
