// The spin boxes: an integer or decimal box with its up-down control, whose steps are written at
// once and stop at the limits.
#pragma once

#include <cstdint>
#include <string>

#include "ui/controls/CEditBox.h"

namespace Qvpf {

// The up-down control beside a box: the node's "SubResource" item.
struct UpDownPart
{
    int id = 0;
    HWND window = nullptr;
};

class CSpinEditBox : public CEditBox_Value
{
public:
    CSpinEditBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                 std::string layoutName);

    // The up-down control hidden and disabled too when the feature is missing.
    bool Init(CToolTip* tooltip) override;
    void RefreshState() override;
    bool MatchId(int id) override;
    bool MatchHwnd(HWND window) override;
    // The up-down range from the displayed minimum to maximum.
    void UpdateText() override;
    // Only while the box or its up-down control has the focus; 0 otherwise.
    LRESULT OnDeltaPos(CMsgInfo& message) override;
    // Thousands separators go as they are typed; a text the box cannot take is undone.
    LRESULT OnEditUpdate(CMsgInfo& message) override;

    [[nodiscard]] virtual int GetSpinId() const { return m_upDown.id; }

private:
    UpDownPart m_upDown;
};

class CSpinEditBox_Decimal : public CEditBox_Decimal
{
public:
    CSpinEditBox_Decimal(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                         std::string layoutName, int decimals, int32_t scale, bool unitSwitching);

    bool Init(CToolTip* tooltip) override;
    void RefreshState() override;
    bool MatchId(int id) override;
    bool MatchHwnd(HWND window) override;
    bool Validate(intptr_t argument) override;
    LRESULT OnDeltaPos(CMsgInfo& message) override;
    void UpdateText() override;

    [[nodiscard]] virtual int GetSpinId() const { return m_upDown.id; }
    // The parsed value moved by the notification's steps of one last shown digit, held within
    // the displayed range.
    [[nodiscard]] virtual int32_t StepValue(CMsgInfo& message);

private:
    UpDownPart m_upDown;
};

} // namespace Qvpf
