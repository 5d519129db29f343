// The check box of an On/Off or True/False feature; its caption is its own window text.
#pragma once

#include <string>

#include "ui/controls/CCtrlBase.h"

namespace Qvpf {

class CCheckBox : public CCtrlBase
{
public:
    CCheckBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog, std::string layoutName,
              int captionId);

    // The first update: binds the box and shows the current option as the page opens; 0.
    LRESULT InitDisplay(CMsgInfo& message) override { return OnUpdate(message); }
    // Any command of the box selects the option of its new check state; 1.
    LRESULT OnCommand(CMsgInfo& message) override;
    // Checked exactly when the current option is the checked one, then the control's state.
    void UpdateStateWindow() override;
    // The caption is the box's own text.
    [[nodiscard]] int GetTitleId() const override { return GetControlId(); }
    // The caption keeps the dialog's font.
    void ApplyTitleFont() override {}

    [[nodiscard]] virtual HWND GetCheckBoxWindow() const { return GetControlWindow(); }
    // The first option "On" or "True" (checked), "Off" or "False" (not checked); 0 without one.
    [[nodiscard]] virtual uint32_t FindOnOption(bool checked) const;
};

} // namespace Qvpf
