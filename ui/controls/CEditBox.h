// The edit boxes: texts, integers and decimals in the chosen unit, texts checked against the
// device's character rules, and the read-only summaries. What is typed is only held; the value is
// checked and written when the box is left, when the page validates it, or on an up-down step.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/controls/CCtrlBase.h"
#include "ui/controls/CSubClassBase.h"

namespace Qvpf {

class CCheckStringCode;

// Units a number box shows.
enum EUnitKind : int
{
    kUnitMillimetre = 0,
    kUnitInch = 1,
    kUnitPoint = 2,
};

class CEditBox : public CCtrlBase
{
public:
    CEditBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName);
    // The edit window gets its own procedure back.
    ~CEditBox() override;

    // Checked only while their page is shown.
    bool SkipValidation() override { return true; }
    LRESULT OnLeave(intptr_t argument) override;
    LRESULT InitDisplay(CMsgInfo& message) override;
    LRESULT OnUpdate(CMsgInfo& message) override;
    // EN_KILLFOCUS and EN_UPDATE; 0 for the others.
    LRESULT OnCommand(CMsgInfo& message) override;
    // The title, the length limit and a new character checker for the feature.
    void UpdateText() override;
    void UpdateStateWindow() override;

    // What was typed goes into the display information only.
    virtual LRESULT OnEditUpdate(CMsgInfo& message);
    virtual LRESULT OnKillFocus(CMsgInfo& message);
    virtual bool CheckText(const std::u16string& text);
    virtual bool CheckCharacters(const std::u16string& /*text*/) { return true; }
    [[nodiscard]] virtual int GetUnitKind();
    [[nodiscard]] virtual std::u16string GetEditText();
    // The caret goes after the last character.
    virtual void SetEditText(const std::u16string& text);
    // True when the text is refused; may put it in its plain form.
    virtual bool FilterText(std::u16string& /*text*/) { return false; }
    virtual void ShowInvalidMessage() {}
    // False for a kill-focus that must not check: while a message is up, after the page was
    // left, while Cancel or Defaults is held, or when the focus went to the related control.
    virtual bool ShouldValidate(CMsgInfo& message);
    // The subclassed edit window's messages: the hot keys first.
    virtual LRESULT WindowProc(CMsgInfo& message);
    virtual void Subclass();
    // The focus is on Cancel, Defaults or DefaultAll held down (which is then told to post the
    // kill-focus back if the click is abandoned), or on the sheet's Cancel.
    virtual bool IsCancelPending();

protected:
    // The focus back in the box; from within the box's own loss of the focus it is posted to the
    // dialog, since the focus moves on once that returns.
    void KeepFocus();
    // Where the focus is, or is going while the box loses it.
    [[nodiscard]] HWND FocusedWindow() const;
    [[nodiscard]] CCheckStringCode* Checker() const { return m_checker.get(); }
    [[nodiscard]] std::u16string_view ResourceDll();
    void SetValidating(bool on) { m_validating = on; }
    void SetLeaving(bool on) { m_leaving = on; }
    // The feature's name for the message: this box's variant, cut before "%s", without '&'.
    [[nodiscard]] std::u16string MessageLabel();

private:
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool IsFocusOnRelated(CMsgInfo& message);

    std::unique_ptr<CCheckStringCode> m_checker;
    bool m_validating = false;
    bool m_leaving = false;
    WNDPROC m_previous = nullptr;
    HWND m_focusTarget = nullptr; // while WM_KILLFOCUS runs: the window getting the focus
    bool m_losingFocus = false;
    std::u16string m_resourceDll;
};

// Integers: the text is checked on leaving and written as a number of stored units.
class CEditBox_Value : public CEditBox
{
public:
    CEditBox_Value(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                   std::string layoutName, int32_t scale);

    bool Validate(intptr_t argument) override;
    // Unchecked input goes; the held value shows again.
    LRESULT OnLeave(intptr_t argument) override;
    // The number-box limit: the longer of the formatted minimum and maximum.
    void UpdateText() override;
    void UpdateStateWindow() override;
    void UpdateWindow(uint32_t flags, bool valueChanged) override;
    LRESULT OnEditUpdate(CMsgInfo& /*message*/) override { return 1; }
    LRESULT OnKillFocus(CMsgInfo& message) override;
    // Refused: empty, not '-' and digits, "-" or "-0" (which becomes "-"), or out of range;
    // leading zeros go.
    bool FilterText(std::u16string& text) override;
    // The constraint message with the limits.
    void ShowInvalidMessage() override;

    [[nodiscard]] virtual int32_t ToInternal(int32_t value) { return value; }
    [[nodiscard]] virtual int32_t FromInternal(int32_t value) { return value; }
    virtual void SetEditValue(int32_t value);
    virtual void SetScale(int32_t scale) { m_scale = scale > 0 ? scale : 1; }
    [[nodiscard]] virtual int32_t GetScale() const { return m_scale; }
    // The limits in displayed units.
    virtual void GetRange(int32_t& maximum, int32_t& minimum);
    virtual void FormatValueText(int32_t value, std::u16string& text);
    [[nodiscard]] virtual int32_t GetMinimum() const;
    [[nodiscard]] virtual int32_t GetMaximum() const;

protected:
    [[nodiscard]] int32_t HeldValue() const;
    void HoldValue(int32_t stored);
    // The held value in the edit window again.
    virtual void ShowHeldValue();
    // The stored value of the text FilterText accepted last.
    [[nodiscard]] virtual int32_t AcceptedValue() const { return m_accepted; }
    // Holds the accepted value and writes it; an update is asked for when it was written.
    void StoreAccepted(CMsgInfo* message);
    // A refused text on leaving: the message, the held value back, the focus kept.
    void RefuseOnLeave();

private:
    int32_t m_scale;
    int32_t m_accepted = 0;
};

// Decimals in millimetres, or with unit switching in the unit the "Units" setting chooses.
class CEditBox_Decimal : public CEditBox_Value
{
public:
    // `scale`: stored units per millimetre shown.
    CEditBox_Decimal(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName, int decimals, int32_t scale, bool unitSwitching);
    ~CEditBox_Decimal() override;

    void UpdateStateWindow() override;
    // The title with the range filled in where it has "%s".
    std::u16string GetDisplayText() override;
    LRESULT OnKillFocus(CMsgInfo& message) override;
    bool Validate(intptr_t argument) override;
    bool FilterText(std::u16string& text) override;
    [[nodiscard]] int32_t ToInternal(int32_t value) override;
    [[nodiscard]] int32_t FromInternal(int32_t value) override;
    void SetEditValue(int32_t value) override;
    void GetRange(int32_t& maximum, int32_t& minimum) override;
    void FormatValueText(int32_t value, std::u16string& text) override;

    [[nodiscard]] virtual int32_t GetScaleForUnit();
    [[nodiscard]] virtual int GetDecimalPlaces();
    // Clamped, then rounded half up at the last shown digit where that stays in range.
    [[nodiscard]] virtual int32_t RoundForDisplay(int32_t value, int32_t maximum, int32_t minimum,
                                                  int32_t scale, int decimals);

    [[nodiscard]] const std::u16string& GetSeparator() const { return m_separator; }
    [[nodiscard]] int32_t GetParsedValue() const { return m_parsed; }

protected:
    void SetParsedValue(int32_t value) { m_parsed = value; }
    void ShowHeldValue() override;
    // The box still shows the held value as it was put there. Its text is rounded for its unit:
    // reading it back would move a setting the user never touched, so it is not read back.
    [[nodiscard]] bool ShowsHeldValue();
    // The text the box shows for a value in displayed units.
    [[nodiscard]] std::u16string TextOfValue(int32_t value);
    [[nodiscard]] int32_t AcceptedValue() const override;
    [[nodiscard]] bool SwitchesUnits() const { return m_unitSwitching; }

private:
    int32_t m_parsed = 0;
    int16_t m_decimals;
    std::u16string m_separator;
    std::u16string m_rangeTitle;
    bool m_unitSwitching;
};

// Texts whose characters the device's ranges allow: the last valid text comes back when a text
// is refused.
class CCharCheckedEditBox : public CEditBox
{
public:
    using CEditBox::CEditBox;

    bool Validate(intptr_t argument) override;
    LRESULT InitDisplay(CMsgInfo& message) override;
    LRESULT OnKillFocus(CMsgInfo& message) override;
    bool CheckCharacters(const std::u16string& text) override;

    [[nodiscard]] const std::u16string& GetLastValidText() const { return m_lastValid; }

protected:
    // Every double-byte character refused whatever the device allows.
    [[nodiscard]] virtual bool IsSingleByteOnly() const = 0;

private:
    std::u16string m_lastValid;
};

class CEditBoxSBCS : public CCharCheckedEditBox
{
public:
    using CCharCheckedEditBox::CCharCheckedEditBox;

    void ShowInvalidMessage() override;

protected:
    [[nodiscard]] bool IsSingleByteOnly() const override { return true; }
};

class CEditBoxMBCS : public CCharCheckedEditBox
{
public:
    using CCharCheckedEditBox::CCharCheckedEditBox;

    void ShowInvalidMessage() override;
    // Cut to the length limit: UTF-16 units with the PJL UTF-8 switch, else code-page bytes; true
    // when it was cut.
    virtual bool TruncateToLimit(std::u16string& text);

protected:
    [[nodiscard]] bool IsSingleByteOnly() const override { return false; }
};

class CEditBoxMBCS_UserID : public CEditBoxMBCS
{
public:
    using CEditBoxMBCS::CEditBoxMBCS;

    void ShowInvalidMessage() override;
};

// Swallows the right button and the context menu of a summary box.
class CSubClass_Summary : public CSubClassBase
{
public:
    LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
};

// A read-only summary: focusing it moves the focus on and opens the summary's menu.
class CEditBox_Summary : public CEditBox
{
public:
    using CEditBox::CEditBox;

    LRESULT InitDisplay(CMsgInfo& message) override;
    LRESULT OnCommand(CMsgInfo& message) override;
    // Looks like an ordinary edit box.
    LRESULT OnCtlColorStatic(CMsgInfo& message) override;

    // False for an empty name; otherwise the layout's menu of that name popped up at the box.
    virtual bool OpenSummaryMenu(const std::string& name);
    // Supplied by each summary; none here.
    virtual void GetSummaryMenuName(std::string& name) { name.clear(); }

private:
    CSubClass_Summary m_summarySubclass;
};

} // namespace Qvpf
