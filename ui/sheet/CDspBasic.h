// The base of every display that owns a dialog window built from a template: its controls made
// from the layout, the message dispatch to them, the update cycle, validation and help.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/sheet/CDspBase.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/CToolTip.h"
#include "ui/sheet/IDspControl.h"

namespace Qvpf {

class CDspBasic : public CDspBase
{
public:
    // Reads the node's template id ("Resource"), help topic ("*HelpTopic:") and title ("Name",
    // from its string DLLs); a missing attribute leaves zero or empty.
    CDspBasic(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
              bool changeable);
    ~CDspBasic() override;

    virtual void SetFocusControl(std::string name) { m_focusControl = std::move(name); }
    [[nodiscard]] virtual HWND GetHwnd() const { return m_window; }
    [[nodiscard]] virtual uint32_t GetResourceId() const { return m_resourceId; }
    [[nodiscard]] virtual const std::u16string& GetTitle() const { return m_title; }
    [[nodiscard]] virtual void* GetUserData() const { return m_userData; }
    virtual void SetUserData(void* data) { m_userData = data; }
    // Initialises the control (with the tooltip when the control wants one) and keeps it, or
    // deletes it at once when its Init fails; true when kept.
    virtual bool AddControl(std::unique_ptr<IDspControl> control);
    // Keeps the window, stores this display in its DWLP_USER slot and makes the tooltip window.
    virtual void Attach(HWND window);
    // The window procedure's answer for the message.
    virtual LRESULT OnMessage(CMsgInfo& message);
    // The constraints re-evaluated, then every control's update; the OR of their answers.
    virtual LRESULT OnUpdateRequest(CMsgInfo& message);
    // The controls' accelerators, in order, stored as "HotKeyTable"; 1.
    virtual LRESULT UpdateHotKeyTable();
    virtual LRESULT OnInitDialog(CMsgInfo& message);
    virtual LRESULT OnNotify(CMsgInfo& message);
    virtual LRESULT OnDrawItem(CMsgInfo& message);
    virtual LRESULT OnCommand(CMsgInfo& message);
    virtual LRESULT OnHScroll(CMsgInfo& message);
    virtual LRESULT OnDateTimeChange(CMsgInfo& message);
    virtual LRESULT OnDeltaPos(CMsgInfo& message);
    virtual LRESULT OnClick(CMsgInfo& message);
    virtual LRESULT OnDblClk(CMsgInfo& message);
    virtual LRESULT OnItemChanged(CMsgInfo& message);
    virtual LRESULT OnKeyDown(CMsgInfo& message);
    virtual LRESULT OnGetToolTipText(CMsgInfo& message);
    virtual LRESULT OnCtlColorStatic(CMsgInfo& message);
    // Every control's InitDisplay, then the focus: 0 when the focus control was given the focus,
    // 1 when there is none or the layout does not know it (WM_INITDIALOG's convention).
    virtual LRESULT InitControls(CMsgInfo& message);
    // Closes every HTML Help window when the sheet's help file has its "main" window open; 0.
    virtual LRESULT CloseHelpWindows(CMsgInfo& message);
    virtual LRESULT OnContextMenu(CMsgInfo& message);
    virtual LRESULT OnHelp(CMsgInfo& message);
    // Every control validated while this display is "CurrentDisplay", else only those that do
    // not skip; false at the first that fails.
    virtual bool ValidateAll(intptr_t argument);
    virtual bool Validate(intptr_t argument) { return ValidateAll(argument); }
    // Every control's OnLeave; true.
    virtual bool NotifyControlsLeave(intptr_t argument);
    // The first control whose window, then id, matches the message; null for none.
    virtual IDspControl* FindControl(const CMsgInfo& message);
    // The first control whose title window is the message's target; null for none.
    virtual IDspControl* FindControlByTitle(const CMsgInfo& message);
    // The controls of the node's direct children, in layout order; a node whose control fails its
    // Init is traced by name and the others still come.
    virtual void CreateControls();

    [[nodiscard]] const std::vector<std::unique_ptr<IDspControl>>& Controls() const
    {
        return m_controls;
    }
    [[nodiscard]] CToolTip& ToolTip() { return m_tooltip; }

protected:
    // "Units" back to its "DefaultOption" when it strays from it, as a page or dialog is shown.
    void ApplyUnitsDefault();

private:
    template <typename Call>
    LRESULT Forward(const CMsgInfo& message, Call call);

    uint32_t m_resourceId = 0;
    HWND m_window = nullptr;
    std::string m_helpTopic;
    std::u16string m_title;
    CToolTip m_tooltip;
    std::vector<std::unique_ptr<IDspControl>> m_controls;
    void* m_userData = nullptr;
    std::string m_focusControl;
};

} // namespace Qvpf
