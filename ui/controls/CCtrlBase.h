// The base of every control on a page or dialog: one dialog item (and its title item) bound to
// one feature through its display information, its text, visibility and enabled state kept in
// step with the settings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/CDspInfo.h"
#include "ui/sheet/IDspControl.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;

// Change flags of an update.
inline constexpr uint32_t kChangeRebound = 1; // bound anew: the title is rebuilt
inline constexpr uint32_t kChangeState = 2;   // the display state changed
inline constexpr uint32_t kChangeOptions = 4; // the option list changed

class CCtrlBase : public IDspControl
{
public:
    // Finds the control's item ("Resource") and title ("Title") on the dialog window.
    // `captionId`: a string appended to the display text (0: none).
    CCtrlBase(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName,
              int captionId);
    ~CCtrlBase() override;
    CCtrlBase(const CCtrlBase&) = delete;
    CCtrlBase& operator=(const CCtrlBase&) = delete;

    // Binds the control: a model of the feature's kind, the tooltip registration; hides and
    // disables the control, answering false, when its feature is not in the device model.
    bool Init(CToolTip* tooltip) override;
    // 7 shows disabled, 8 hides and disables, any other shows and enables; the given window only,
    // else the control and its title.
    virtual void ShowState(int32_t state, HWND window);
    virtual void RefreshState();
    virtual void ShowCurrentState(HWND window);
    bool MatchId(int id) override;
    bool MatchHwnd(HWND window) override;
    bool MatchTitleHwnd(HWND window) override;
    bool SkipValidation() override { return false; }
    bool Validate(intptr_t /*argument*/) override { return true; }
    virtual bool ValidateOnApply(intptr_t argument) { return Validate(argument); }
    LRESULT OnLeave(intptr_t /*argument*/) override { return 0; }
    LRESULT InitDisplay(CMsgInfo& /*message*/) override { return 0; }
    // Rebinds, re-reads state, options and value, and refreshes what changed; 0.
    LRESULT OnUpdate(CMsgInfo& message) override;
    LRESULT OnCommand(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnHScroll(CMsgInfo& /*message*/) override { return 0; }
    // Answers TTN_GETDISPINFOW with the text for the control's kind; 0.
    LRESULT OnGetToolTipText(CMsgInfo& message) override;
    LRESULT OnDateTimeChange(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnDeltaPos(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnDrawItem(DRAWITEMSTRUCT* /*item*/) override { return 0; }
    LRESULT OnCtlColorStatic(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnClick(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnDblClk(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnItemChanged(CMsgInfo& /*message*/) override { return 0; }
    LRESULT OnKeyDown(CMsgInfo& /*message*/) override { return 0; }
    // The help menu of the control's topic at the click; 1 when it ran.
    LRESULT OnContextMenu(CMsgInfo& message) override;
    // The help topic shown, unless the help key was pressed ("IsHelpHotKeyDown"): then the flag
    // is cleared and the control takes the focus back; 0.
    LRESULT OnHelp(CMsgInfo& message) override;
    // True unless "pfsst_UseToolTip" is "Off".
    bool IsToolTipEnabled() override;
    // Nothing for a disabled or hidden control; the letter after the name's first '&', else the
    // shown options' letters up to the first option without one.
    std::string GetHotKeyText() override;
    virtual uint32_t GetChangeFlags();
    virtual void UpdateText();
    virtual void UpdateStateWindow();
    virtual void UpdateWindow(uint32_t flags, bool valueChanged);
    // True when the layout now names another feature for the node.
    virtual bool RebindFeature();
    // The window's text is narrower than its client area.
    virtual bool TextFits(HWND window);
    [[nodiscard]] virtual bool HasDspInfo() const { return m_dspInfo != nullptr; }
    virtual void SetWindowTextFromDisplay();
    // The first value of the feature's "*Action:".
    virtual bool GetAction(std::string& action);
    virtual bool IsOpenAction();
    [[nodiscard]] virtual CSystemUIInfo* GetSystemUIInfo() const { return m_systemUIInfo; }
    [[nodiscard]] virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
    [[nodiscard]] virtual const std::string& GetName() const { return m_layoutName; }
    [[nodiscard]] virtual CDspInfo* GetDspInfo() const { return m_dspInfo.get(); }
    virtual void SetDspInfo(std::unique_ptr<CDspInfo> info) { m_dspInfo = std::move(info); }
    [[nodiscard]] virtual HWND GetDialogWindow() const { return m_dialog; }
    [[nodiscard]] virtual HWND GetControlWindow() const { return m_controlWindow; }
    [[nodiscard]] virtual HWND GetTitleWindow() const { return m_titleWindow; }
    [[nodiscard]] virtual int GetControlId() const { return m_controlId; }
    [[nodiscard]] virtual int GetTitleId() const { return m_titleId; }
    [[nodiscard]] virtual std::string GetFeatureName() const;
    [[nodiscard]] virtual int32_t GetDisplayState() const;
    [[nodiscard]] virtual std::u16string GetFeatureDisplayName() const;
    virtual void SetCaptionId(int id) { m_captionId = id; }
    [[nodiscard]] virtual int GetCaptionId() const { return m_captionId; }
    virtual void SetDisplayText(std::u16string text) { m_displayText = std::move(text); }
    [[nodiscard]] virtual const std::u16string& GetDisplayTextMember() const
    {
        return m_displayText;
    }
    // The variant of the feature's name for this control with the caption suffix, kept; the plain
    // name, not kept, when the suffix cannot be loaded.
    virtual std::u16string GetDisplayText();
    // True when the node names a feature the device model has.
    virtual bool IsFeatureAvailable();
    virtual std::u16string SelectTextVariant(std::u16string_view text);
    // Moves the window left and up by dialog units: horizontal count in the low 32 bits, vertical
    // in the high.
    virtual void MoveByDialogUnits(uint64_t offset, HWND window);
    virtual std::string GetHelpTopic(CMsgInfo* message);
    // The option's "*Action:" "OpenDialog <name>" run; 0 otherwise.
    virtual INT_PTR RunOptionAction(uint32_t index);
    // The layout's dialog run modally under a settings backup; 0 when no dialog was built.
    virtual INT_PTR OpenDialogByName(const std::string& name);
    virtual void ApplyTitleFont();
    // False only when the description's "*SetTitleFont_NonBold:" is "True".
    virtual bool UseBoldTitle();
    // The sheet's may-change flag.
    virtual bool HasPermission();
    // A state the user may not change: 7, except on a printer sheet for features kept outside
    // the settings ("EXTERNAL", or "EXTERNAL_PRINTERDATA" for device communication).
    virtual int32_t ApplyPermission(int32_t state);
    virtual int32_t GetEffectiveState(HWND window);

private:
    CSystemUIInfo* m_systemUIInfo;
    IDataMgr* m_dataMgr;
    HWND m_dialog;
    HWND m_titleWindow = nullptr;
    int m_titleId = 0;
    HWND m_controlWindow = nullptr;
    int m_controlId = 0;
    std::string m_layoutName;
    std::unique_ptr<CDspInfo> m_dspInfo;
    std::u16string m_displayText;
    int m_captionId;
};

} // namespace Qvpf
