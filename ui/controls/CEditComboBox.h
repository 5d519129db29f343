// Combo boxes the user may type into: the edit field follows the setting, its keys reach the
// page's hot keys first, and derived fields hear of each change of the text and of the focus
// leaving; the favourite-name base adds the name rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/controls/CComboBox.h"

namespace Qvpf {

class CCheckStringCode;

// Dialog items that take the focus from a typed value without validating it: Cancel and the
// favourite dialogs' two buttons of their own.
inline constexpr int kNoValidateFocusIds[] = {2, 3110, 3033};

class CEditComboBox : public CComboBox
{
public:
    // State flags. Bit 0 is the derived classes'; bit 1 marks a control that was left.
    static constexpr uint8_t kStateDerived = 1;
    static constexpr uint8_t kStateLeft = 2;

    using CComboBox::CComboBox;
    // Gives the edit field its own procedure back.
    ~CEditComboBox() override;

    // Marks the control as left; 0.
    LRESULT OnLeave(intptr_t argument) override;
    // Clears the state flags first.
    LRESULT InitDisplay(CMsgInfo& message) override;
    // The base update, then the edit field is subclassed (once).
    LRESULT OnUpdate(CMsgInfo& message) override;
    // CBN_KILLFOCUS and CBN_EDITUPDATE to the edit handlers, the rest to the combo's.
    LRESULT OnCommand(CMsgInfo& message) override;
    // The current value's text into the edit field, then the state.
    void UpdateStateWindow() override;
    // Refills (without measuring) on a new binding or option list, selects the current option on
    // any change, then text, state and tooltip.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;

    // Empty when the field holds nothing.
    virtual std::u16string GetEditText();
    // 1; derived fields check the typed text here.
    virtual LRESULT OnEditUpdate(CMsgInfo& /*message*/) { return 1; }
    virtual LRESULT OnEditKillFocus(CMsgInfo& /*message*/) { return 1; }
    // False for no message, and for a kill-focus to Cancel, 3110 or 3033 or with a state flag
    // set; true for any other message, and when nothing has the focus. While the focus has not
    // left the field yet, the window its WM_KILLFOCUS named is the one taking it.
    virtual bool ShouldValidateOnKillFocus(const CMsgInfo* message);
    // The combo's last child becomes the edit field, its procedure ours.
    virtual void SubclassEdit();
    // The hot keys first; otherwise the field's own procedure (E_FAIL without one).
    virtual LRESULT EditWindowProc(CMsgInfo& message);

    // The text into the field with the caret after it.
    void SetEditText(std::u16string_view text);
    [[nodiscard]] HWND GetEditWindow() const { return m_edit; }
    [[nodiscard]] uint8_t GetStateFlags() const { return m_stateFlags; }

protected:
    void SetStateFlags(uint8_t flags) { m_stateFlags = flags; }

private:
    static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    uint8_t m_stateFlags = 0;
    WNDPROC m_editPrevious = nullptr;
    HWND m_edit = nullptr;
    HWND m_focusTaker = nullptr; // from the field's last WM_KILLFOCUS
};

// The base of the favourite-settings name fields; the derived fields supply the lengths.
class CEditComboBox_Favorite : public CEditComboBox
{
public:
    CEditComboBox_Favorite(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                           std::string layoutName);
    ~CEditComboBox_Favorite() override;

    // CBN_EDITUPDATE, CBN_CLOSEUP and CBN_SELENDCANCEL end a confirmed selection, CBN_SELENDOK
    // starts one; other codes go to the editable combo's handling.
    LRESULT OnCommand(CMsgInfo& message) override;
    // An update after a confirmed choice; otherwise the typed text counts (OnEditUpdate).
    virtual LRESULT OnCloseUp(CMsgInfo& message);
    // The characters pass and the length in UTF-16 units lies in [min, max]; a name of digits
    // alone is refused on request.
    virtual bool ValidateName(std::u16string_view name, bool rejectDigitsOnly);
    // The rule feature's characters, and the length (UTF-16 units with PJL UTF-8 on, else bytes
    // of the feature set's code page) at most the maximum.
    virtual bool CheckNameCharacters(std::u16string_view name);
    // In UTF-16 units.
    virtual uint32_t GetMaxNameLength() = 0;
    virtual uint32_t GetMinNameLength() = 0;

    // Refreshes the title, limits the field to the maximum and takes the character rules of the
    // feature (keyword) from now on.
    void AttachInputLimit(const std::string& ruleFeature);
    // Cuts the name to the maximum (UTF-16 units with PJL UTF-8 on, never half a pair; else bytes
    // of the feature set's code page, never half a character); true when it cut.
    bool CheckNameLength(std::u16string& name);

private:
    std::unique_ptr<CCheckStringCode> m_nameChecker; // none: every character passes
    bool m_selectionEnded = false;
};

} // namespace Qvpf
