// The push buttons of pages and dialogs: each does what its feature's "*Action:" says (open a
// dialog, a sheet or a menu, restore defaults, show help), and the buttons beside a field and
// those of summary boxes.
#pragma once

#include <string>

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CButton : public CCtrlBase
{
public:
    using CCtrlBase::CCtrlBase;
    // Gives the window its own procedure back when it was subclassed.
    ~CButton() override;

    // The layout name of the page or dialog that holds the button (the creator sets it).
    void SetPageName(std::string name) { m_pageName = std::move(name); }

    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    // Runs the feature's action; 1, or 0 for the "Help" button.
    LRESULT OnCommand(CMsgInfo& message) override;
    void UpdateWindow(uint32_t flags, bool valueChanged) override;
    // The button's own text is its title.
    [[nodiscard]] int GetTitleId() const override { return GetControlId(); }
    // With string 4 appended when the button opens a dialog or menu ("OpenVersions" apart).
    std::u16string GetDisplayText() override;
    void ApplyTitleFont() override {}
    // "OK", "Cancel", "Help" and buttons that open something keep their state.
    int32_t ApplyPermission(int32_t state) override;

    [[nodiscard]] virtual const std::string& GetPageName() const { return m_pageName; }
    virtual void OpenMenu(const std::string& name);
    virtual void OpenDialog(const std::string& name);
    virtual void RestoreDefaults();
    virtual void RestoreDefaultsByFuncID();
    virtual void RestorePaperOutputDefaults();
    virtual void RestoreAllDefaults();
    // The page's help topic, unless the help key brought the request ("IsHelpHotKeyDown").
    virtual void ShowHelp();
    [[nodiscard]] virtual HWND GetSubclassWindow() const { return GetControlWindow(); }
    // Puts the shared control procedure on the window, once.
    virtual void Subclass();
    // The subclassed window's procedure: the pending edit id, and for "Defaults", "Cancel" and
    // "DefaultAll" the pressed flag and the validation of an abandoned click.
    virtual LRESULT WindowProc(CMsgInfo& message);

protected:
    // The layout's menu of that name popped up below the window.
    void OpenMenuAt(const std::string& name, HWND window);

private:
    static LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    [[nodiscard]] bool IsDefaultOrCancel() const;

    std::string m_pageName;
    WNDPROC m_previous = nullptr;
    int m_pendingEditId = 0; // the edit box whose check waits for this click; 0 for none
};

// A summary box's button: icon 3045, its menus open at the summary box.
class CButtonSummary : public CButton
{
public:
    CButtonSummary(CSystemUIInfo* info, IDataMgr* data, HWND dialog, std::string layoutName,
                   int captionId, std::string summaryName)
        : CButton(info, data, dialog, std::move(layoutName), captionId),
          m_summaryName(std::move(summaryName))
    {}

    // The icon on the button, then the update.
    LRESULT InitDisplay(CMsgInfo& message) override;
    // At the summary box's item ("Resource" of the summary node), else at the button.
    void OpenMenu(const std::string& name) override;

private:
    std::string m_summaryName;
};

// A small button beside a field: its text always gets string 4.
class CButton_DOT : public CButton
{
public:
    using CButton::CButton;
    std::u16string GetDisplayText() override;
};

} // namespace Qvpf
