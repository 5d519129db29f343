// The radio-button groups: one button per option of the feature, child i of the group's layout
// node showing and selecting option i.
#pragma once

#include <string>
#include <vector>

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CRadioButtons : public CCtrlBase
{
public:
    using CCtrlBase::CCtrlBase;

    // One button of the group, in layout order.
    struct Button
    {
        HWND window = nullptr;
        int id = 0;
        std::string helpTopic; // the child's, else the group's
    };

    // Binds the group and registers each button with the tooltip; without the feature every
    // button is hidden and disabled (false).
    bool Init(CToolTip* tooltip) override;
    // The group's windows, then each button in the stricter of its option's and the group's state.
    void RefreshState() override;
    bool MatchId(int id) override;
    bool MatchHwnd(HWND window) override;
    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    // Selects the option of the first checked button; 1.
    LRESULT OnCommand(CMsgInfo& message) override;
    // A button's option text, without accelerator marks and leading blanks; 0.
    LRESULT OnGetToolTipText(CMsgInfo& message) override;
    // The title, and the buttons rebuilt from the child nodes with their texts.
    void UpdateText() override;
    // Checks the current option's button.
    void UpdateStateWindow() override;
    std::string GetHelpTopic(CMsgInfo* message) override;

    // Button i gets option i's text.
    virtual void SetButtonTexts();

    [[nodiscard]] const std::vector<Button>& Buttons() const { return m_buttons; }

private:
    // The child nodes' dialog items (0 and null for a child without one).
    [[nodiscard]] std::vector<Button> ReadChildren(bool withTopics);
    // Hides and disables each child's item, or the group's windows for a child without one.
    void HideChildren();
    [[nodiscard]] const Button* FindButton(HWND window) const;

    std::vector<Button> m_buttons;
};

// Its title is a group box.
class CRadioButtons_withGroupBox : public CRadioButtons
{
public:
    using CRadioButtons::CRadioButtons;
};

// A unit group: it always opens in the unit feature's default option.
class CRadioButtons_Units : public CRadioButtons
{
public:
    using CRadioButtons::CRadioButtons;

    bool Init(CToolTip* tooltip) override;
    // The buttons are checked again on every update.
    void UpdateWindow(uint32_t flags, bool valueChanged) override;
};

} // namespace Qvpf
