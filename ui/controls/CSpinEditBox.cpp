// The spin boxes.
#include "ui/controls/CSpinEditBox.h"

#include <algorithm>

#include "core/interfaces/IDataMgr.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinCommCtrl.h"

namespace Qvpf {

namespace {

// When the lookup fails the part keeps id 0 and a null window, which the match methods and the
// state helpers take as no up-down control.
UpDownPart FindUpDown(IDataMgr* data, const std::string& name, HWND dialog)
{
    UpDownPart part;
    std::u16string dlls;
    uint32_t id = 0;
    if (data != nullptr && data->GetResource(name, "SubResource", dlls, id)) {
        part.id = static_cast<int>(id);
        part.window = GetDlgItem(dialog, part.id);
    }
    return part;
}

// What the box and its up-down control do alike.
bool InitWithUpDown(CCtrlBase& box, bool bound, const UpDownPart& upDown)
{
    // The up-down control is a window of its own, so it is hidden by its handle; the caller's
    // bound result passes through unchanged.
    if (!bound && upDown.window != nullptr)
        box.ShowState(kDspStateHidden, upDown.window);
    return bound;
}

void RefreshUpDown(CCtrlBase& box, const UpDownPart& upDown)
{
    // A null window must not get through: ShowCurrentState(nullptr) addresses the control's own
    // windows instead.
    if (upDown.window != nullptr)
        box.ShowCurrentState(upDown.window);
}

// Null focus is refused first, or it would equal the null window of a missing up-down control and
// count as a match.
bool HasStepFocus(HWND focus, const CCtrlBase& box, const UpDownPart& upDown)
{
    return focus != nullptr && (focus == box.GetControlWindow() || focus == upDown.window);
}

// Only the message kind is tested, not the notification code, so callers must already be handling
// an up-down notification.
NMUPDOWN* UpDownOf(const CMsgInfo& message)
{
    return message.message == WM_NOTIFY ? reinterpret_cast<NMUPDOWN*>(message.lParam) : nullptr;
}

} // namespace

// ---- CSpinEditBox

CSpinEditBox::CSpinEditBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                           std::string layoutName)
    : CEditBox_Value(systemUIInfo, dataMgr, dialog, layoutName, 1),
      m_upDown(FindUpDown(dataMgr, layoutName, dialog))
{}

bool CSpinEditBox::Init(CToolTip* tooltip)
{
    return InitWithUpDown(*this, CEditBox_Value::Init(tooltip), m_upDown);
}

void CSpinEditBox::RefreshState()
{
    CEditBox_Value::RefreshState();
    RefreshUpDown(*this, m_upDown);
}

bool CSpinEditBox::MatchId(int id)
{
    // The test for 0 keeps a missing up-down control, whose id is 0, from matching.
    return CEditBox_Value::MatchId(id) || (id != 0 && id == m_upDown.id);
}

bool CSpinEditBox::MatchHwnd(HWND window)
{
    return CEditBox_Value::MatchHwnd(window) || (window != nullptr && window == m_upDown.window);
}

void CSpinEditBox::UpdateText()
{
    CEditBox_Value::UpdateText();
    int32_t maximum = 0;
    int32_t minimum = 0;
    // GetRange fills the maximum first, while UDM_SETRANGE32 takes the minimum in wParam and the
    // maximum in lParam.
    GetRange(maximum, minimum);
    (void)SendMessageW(m_upDown.window, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

// The answer 1 tells the up-down control not to move by itself, since the new value is worked out
// and stored here; 0 leaves the step to the control.
LRESULT CSpinEditBox::OnDeltaPos(CMsgInfo& message)
{
    NMUPDOWN* step = UpDownOf(message);
    if (step == nullptr || !HasStepFocus(FocusedWindow(), *this, m_upDown))
        return 0;
    std::u16string text = GetEditText();
    // A true result from FilterText means the typed text is refused, so the step starts from the
    // held value; otherwise it starts from the accepted one.
    const int32_t current = FilterText(text) ? HeldValue() : AcceptedValue();
    // Both the notification and the control are set to the starting value, as typing may have left
    // the control's position behind.
    step->iPos = current;
    (void)SendMessageW(m_upDown.window, UDM_SETPOS32, 0, current);
    // The sum is made in 64 bits so that a step near the 32-bit limits cannot overflow before it
    // is clamped. With 98, a delta of 5 and a maximum of 100, 103 becomes 100.
    const int64_t next = static_cast<int64_t>(current) + step->iDelta;
    HoldValue(static_cast<int32_t>(std::clamp<int64_t>(next, GetMinimum(), GetMaximum())));
    if (GetDspInfo() != nullptr && GetDspInfo()->StoreValue())
        RequestDialogUpdate(message);
    return 1;
}

// Typing "1,234" leaves "1234". The box is rewritten only when a comma was removed, so an update
// raised by that write finds nothing more to change.
LRESULT CSpinEditBox::OnEditUpdate(CMsgInfo& /*message*/)
{
    const std::u16string typed = GetEditText();
    std::u16string text = typed;
    std::erase(text, u',');
    const HWND edit = GetControlWindow();
    // The undo buffer is emptied after each pass, good or bad, so EM_UNDO takes back just the
    // latest edit and not earlier accepted ones.
    if (CheckText(text)) {
        if (text != typed)
            SetEditText(text);
    } else {
        (void)SendMessageW(edit, EM_UNDO, 0, 0);
    }
    (void)SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    return 1;
}

// ---- CSpinEditBox_Decimal

CSpinEditBox_Decimal::CSpinEditBox_Decimal(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                                           HWND dialog, std::string layoutName, int decimals,
                                           int32_t scale, bool unitSwitching)
    : CEditBox_Decimal(systemUIInfo, dataMgr, dialog, layoutName, decimals, scale, unitSwitching),
      m_upDown(FindUpDown(dataMgr, layoutName, dialog))
{}

bool CSpinEditBox_Decimal::Init(CToolTip* tooltip)
{
    return InitWithUpDown(*this, CEditBox_Decimal::Init(tooltip), m_upDown);
}

void CSpinEditBox_Decimal::RefreshState()
{
    CEditBox_Decimal::RefreshState();
    RefreshUpDown(*this, m_upDown);
}

bool CSpinEditBox_Decimal::MatchId(int id)
{
    return CEditBox_Decimal::MatchId(id) || (id != 0 && id == m_upDown.id);
}

bool CSpinEditBox_Decimal::MatchHwnd(HWND window)
{
    return CEditBox_Decimal::MatchHwnd(window) ||
           (window != nullptr && window == m_upDown.window);
}

void CSpinEditBox_Decimal::UpdateText()
{
    CEditBox_Decimal::UpdateText();
    int32_t maximum = 0;
    int32_t minimum = 0;
    // The control gets the same limits that StepValue holds the value to.
    GetRange(maximum, minimum);
    (void)SendMessageW(m_upDown.window, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

int32_t CSpinEditBox_Decimal::StepValue(CMsgInfo& message)
{
    std::u16string text = GetEditText();
    (void)FilterText(text);
    // Finds the worth of the last shown digit: a scale of 1000 with 2 decimal places gives 10, so
    // a delta of 3 adds 30. If the division reaches 0, as with a scale of 100 and 3 places, the
    // step counts as 1 below.
    int64_t step = GetScaleForUnit();
    for (int i = 0; i < GetDecimalPlaces(); ++i)
        step /= 10;
    const NMUPDOWN* notice = UpDownOf(message);
    // The delta is signed, so downward steps subtract. Without a notification it is 0 and the
    // parsed value is merely held within the range.
    const int64_t delta = notice != nullptr ? notice->iDelta : 0;
    int32_t maximum = 0;
    int32_t minimum = 0;
    GetRange(maximum, minimum);
    const int64_t next = GetParsedValue() + delta * std::max<int64_t>(step, 1);
    if (next > maximum)
        return maximum;
    if (next < minimum)
        return minimum;
    return static_cast<int32_t>(next);
}

LRESULT CSpinEditBox_Decimal::OnDeltaPos(CMsgInfo& message)
{
    if (UpDownOf(message) == nullptr || !HasStepFocus(FocusedWindow(), *this, m_upDown))
        return 0;
    // The stepped value must be set before StoreAccepted runs, and the update is requested last so
    // that it follows the store.
    SetParsedValue(StepValue(message));
    StoreAccepted(&message);
    RequestDialogUpdate(message);
    return 1;
}

bool CSpinEditBox_Decimal::Validate(intptr_t /*argument*/)
{
    std::u16string text = GetEditText();
    // True means the text is refused. The held value is put back before the message appears, and
    // the validating flag stays up until the focus has been dealt with, since both the message and
    // KeepFocus can move the focus.
    if (FilterText(text)) {
        ShowHeldValue();
        SetValidating(true);
        ShowInvalidMessage();
        KeepFocus();
        SetValidating(false);
        return false;
    }
    StoreAccepted(nullptr);
    return true;
}

} // namespace Qvpf
