// The edit boxes and their checks.
#include "ui/controls/CEditBox.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/jobcontrol/CCheckStringCode.h"
#include "core/layout/LayoutTypeTable.h"
#include "core/util/DeviceCodes.h"
#include "core/util/MessageText.h"
#include "ui/controls/CMenuEntry.h"
#include "ui/controls/CHotKeyEvent.h"
#include "ui/controls/DecimalText.h"
#include "ui/messages/UiCstMessages.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/settings/UiQueries.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/SheetSettingNames.h"
#include "platform/WinGdi.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

constexpr int kEditCaptionId = 3;
// GetEditText adds one unit for the terminator, so a box hands on at most this many UTF-16 units.
constexpr int kMaxEditText = 1023;
// The sheet's Cancel, and the Defaults and DefaultAll buttons of the dialogs.
constexpr int kCancelId = 2;
constexpr int kDefaultsId = 3110;
constexpr int kDefaultAllId = 3033;
constexpr size_t kMaxRangeText = 127;
constexpr size_t kMaxTitleText = 255;

// Digits and the minus sign are ASCII, so copying each char into a wider unit is a correct
// conversion.
std::u16string ToWide(int64_t value)
{
    const std::string narrow = std::to_string(value);
    return {narrow.begin(), narrow.end()};
}

// The format's "%s" filled by the texts in order ("%%" is one '%'), cut at `limit` units. Only
// "%s" is read: the format is description text, never handed to a printf.
std::u16string FillFormat(std::u16string_view format, const std::vector<std::u16string>& texts,
                          size_t limit)
{
    // With the format "%s-%s %s" and the texts "1", "9", "mm" this gives "1-9 mm". A "%s" with no
    // text left is dropped, and a '%' before any other character is copied as it stands.
    std::u16string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size() && out.size() < limit; ++i) {
        if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u's') {
            if (next < texts.size())
                out += texts[next++];
            ++i;
        } else if (format[i] == u'%' && i + 1 < format.size() && format[i + 1] == u'%') {
            out += u'%';
            ++i;
        } else {
            out += format[i];
        }
    }
    // The loop tests the limit only between steps, so one long text can overshoot it and has to be
    // cut here.
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

int64_t Power10(int exponent)
{
    int64_t power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}

// The number of decimal places a scale carries: 1 gives 0, 10 gives 1, 100 gives 2. The power is
// 64 bits wide, so it can pass the largest scale without overflowing.
int DigitsOfScale(int32_t scale)
{
    int digits = 0;
    for (int64_t power = 10; power <= scale; power *= 10)
        ++digits;
    return digits;
}

int32_t Clamp32(int64_t value, int32_t low, int32_t high)
{
    // std::clamp requires low <= high. Should a range come in reversed, the lower bound is pulled
    // down to `high` and the result is `high`.
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::min(low, high), high));
}

// The value with its magnitude converted (sign kept), clamped to 32 bits.
template <typename Convert>
int32_t ConvertMagnitude(int32_t value, Convert convert)
{
    // Widened before std::abs, since the magnitude of INT32_MIN does not fit 32 bits. Converting
    // the magnitude makes the rounding symmetric: a negative value converts to the exact negative
    // of its positive twin.
    const int64_t converted = convert(std::abs(static_cast<int64_t>(value)));
    return Clamp32(value < 0 ? -converted : converted, INT32_MIN, INT32_MAX);
}

} // namespace

// ---- CEditBox

CEditBox::CEditBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                   std::string layoutName)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), kEditCaptionId)
{}

CEditBox::~CEditBox()
{
    const HWND window = GetControlWindow();
    // The old procedure goes back only if this box subclassed the window and the window still
    // points to it; otherwise another owner's procedure would be overwritten.
    if (m_previous != nullptr && window != nullptr &&
        GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        (void)SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        (void)SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
}

LRESULT CEditBox::OnLeave(intptr_t /*argument*/)
{
    // From here until the next InitDisplay, ShouldValidate answers false for a kill-focus, so
    // closing the page raises no message about the text.
    m_leaving = true;
    return 1;
}

LRESULT CEditBox::InitDisplay(CMsgInfo& message)
{
    m_leaving = false;
    return OnUpdate(message);
}

LRESULT CEditBox::OnUpdate(CMsgInfo& message)
{
    const LRESULT answer = CCtrlBase::OnUpdate(message);
    // Tried on each update because the window may not exist earlier; once the procedure is in
    // place, further calls return at once.
    Subclass();
    return answer;
}

LRESULT CEditBox::OnCommand(CMsgInfo& message)
{
    switch (HIWORD(message.wParam)) {
    case EN_KILLFOCUS:
        return OnKillFocus(message);
    case EN_UPDATE:
        return OnEditUpdate(message);
    default:
        return 0;
    }
}

// The limit may not be negative, as it would turn into a huge WPARAM. Zero makes the edit fall
// back to its own default limit, which matches CheckText, where a maximum of 0 means no upper
// limit. The checker is rebuilt here for the current feature name.
void CEditBox::UpdateText()
{
    SetWindowTextFromDisplay();
    const CDspInfo* info = GetDspInfo();
    if (info != nullptr && GetControlWindow() != nullptr)
        (void)SendMessageW(GetControlWindow(), EM_LIMITTEXT,
                           static_cast<WPARAM>(std::max(info->GetMaxLength(), 0)), 0);
    IDataMgr* data = GetDataMgr();
    m_checker = std::make_unique<CCheckStringCode>(
        data != nullptr ? data->GetDeviceModelMgr() : nullptr, GetFeatureName());
}

void CEditBox::UpdateStateWindow()
{
    if (GetDspInfo() != nullptr && GetControlWindow() != nullptr)
        (void)SetWindowTextW(GetControlWindow(), GetDspInfo()->GetText().c_str());
    RefreshState();
}

LRESULT CEditBox::OnEditUpdate(CMsgInfo& /*message*/)
{
    // Copies the typing into the model at once, which is why CEditBox::OnKillFocus can read the
    // model instead of the window. CDspInfo_Value keeps no text and ignores SetText, so the
    // numeric boxes parse the window text themselves.
    CDspInfo* info = GetDspInfo();
    const std::u16string text = GetEditText();
    if (info != nullptr && text != info->GetText())
        info->SetText(text);
    return 1;
}

LRESULT CEditBox::OnKillFocus(CMsgInfo& message)
{
    CDspInfo* info = GetDspInfo();
    const HWND edit = GetControlWindow();
    if (info == nullptr)
        return 1;
    const std::u16string text = info->GetText();
    // A refused text is taken back through the edit's undo, and the caret goes to the end. The
    // undo buffer is emptied on either path, so a later refusal cannot bring back an edit from
    // before this focus loss.
    if (!CheckText(text)) {
        (void)SendMessageW(edit, EM_UNDO, 0, 0);
        (void)SendMessageW(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
    } else if (info->StoreValue()) {
        RequestDialogUpdate(message);
    }
    (void)SendMessageW(edit, EM_EMPTYUNDOBUFFER, 0, 0);
    return 1;
}

// Length first, in UTF-16 units, then the characters. With limits 1 and 8, an empty text and one
// of 9 units are refused without the character check being run.
bool CEditBox::CheckText(const std::u16string& text)
{
    const CDspInfo* info = GetDspInfo();
    if (info != nullptr) {
        const auto length = static_cast<int64_t>(text.size());
        // A feature without "*MaxLength:" sets no upper limit.
        if (length < info->GetMinLength() ||
            (info->GetMaxLength() > 0 && length > info->GetMaxLength()))
            return false;
    }
    return CheckCharacters(text);
}

// Any setting other than "Inches" or "Point", and one that cannot be read, counts as millimetres.
int CEditBox::GetUnitKind()
{
    std::string units;
    if (GetDataMgr() == nullptr || GetDataMgr()->GetSetting("Units", units) != S_OK)
        return kUnitMillimetre;
    if (units == "Inches")
        return kUnitInch;
    if (units == "Point")
        return kUnitPoint;
    return kUnitMillimetre;
}

std::u16string CEditBox::GetEditText()
{
    WCHAR text[kMaxEditText + 1] = {};
    const int length = GetWindowTextW(GetControlWindow(), text, kMaxEditText + 1);
    // A failed read gives length 0 and so an empty text.
    return {text, static_cast<size_t>(std::max(length, 0))};
}

void CEditBox::SetEditText(const std::u16string& text)
{
    // An equal start and end select nothing and put the caret behind the last character.
    const HWND edit = GetControlWindow();
    (void)SetWindowTextW(edit, text.c_str());
    (void)SendMessageW(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

bool CEditBox::ShouldValidate(CMsgInfo& message)
{
    if (message.message != WM_COMMAND || HIWORD(message.wParam) != EN_KILLFOCUS)
        return true;
    // The order matters, because the last two tests also act: IsCancelPending may post a message
    // and IsFocusOnRelated may request a dialog update. They run only if no message is up and the
    // page is not being left. m_validating stops the focus loss caused by our own message box from
    // starting a second check.
    return !m_validating && !m_leaving && !IsCancelPending() && !IsFocusOnRelated(message);
}

bool CEditBox::IsFocusOnRelated(CMsgInfo& message)
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return false;
    // The layout can name one control that belongs to this box. When the focus goes there the text
    // is not refused, only a dialog update is requested.
    const std::string related = data->GetLayoutAttrID("*RelatedCtrlID:", GetName());
    if (related.empty())
        return false;
    std::u16string dlls;
    uint32_t id = 0;
    try {
        if (!data->GetResource(related, "Resource", dlls, id))
            return false;
    } catch (const std::invalid_argument&) {
        // A related name the layout lacks relates to nothing.
        return false;
    }
    const HWND focus = FocusedWindow();
    if (focus == nullptr || focus != GetDlgItem(GetDialogWindow(), static_cast<int>(id)))
        return false;
    RequestDialogUpdate(message);
    return true;
}

// True when the focus goes to a button that would discard the typing. On the dialog's own buttons
// this also needs the setting that says the button is held down; on the Cancel of the parent
// window the focus alone is enough.
bool CEditBox::IsCancelPending()
{
    const HWND focus = FocusedWindow();
    const HWND dialog = GetDialogWindow();
    if (focus == nullptr)
        return false;
    static constexpr int kHeldButtons[] = {kCancelId, kDefaultsId, kDefaultAllId};
    const bool onButton = std::any_of(std::begin(kHeldButtons), std::end(kHeldButtons),
                                      [&](int id) { return focus == GetDlgItem(dialog, id); });
    std::string pressed;
    if (onButton && GetDataMgr() != nullptr &&
        GetDataMgr()->GetSetting(kSettingDefaultCancelDown, pressed) == S_OK && pressed == "True") {
        // The button posts our kill-focus back should the click be abandoned.
        (void)PostMessageW(focus, kWmEditValidate, 0, GetControlId());
        return true;
    }
    // The box may sit on a page inside a sheet, whose Cancel is a child of the dialog's parent.
    const HWND parent = GetParent(dialog);
    return parent != nullptr && focus == GetDlgItem(parent, kCancelId);
}

void CEditBox::Subclass()
{
    const HWND window = GetControlWindow();
    if (m_previous != nullptr || window == nullptr)
        return;
    // Taking our own procedure as m_previous would make WindowProc call itself through it without
    // end.
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CEditBox::EditProc))
        return;
    (void)SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The user data is set before the procedure, because EditProc finds its box there; in the
    // other order a message arriving in between would miss both the box and the edit's own
    // procedure.
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CEditBox::EditProc)));
}

LRESULT CEditBox::WindowProc(CMsgInfo& message)
{
    const HWND window = GetControlWindow();
    CHotKeyEvent keys(message, GetDataMgr(), this, window, GetDialogWindow());
    // A key handled as a hot key stops here and does not reach the edit.
    if (keys.OnKey() != 0)
        return 0;
    // The edit tells its kill-focus from in here, before the focus has moved on.
    // A message box shown from it takes the focus once more: the outer loss is restored after.
    const bool wasLosing = m_losingFocus;
    const HWND wasTarget = m_focusTarget;
    // The wParam of WM_KILLFOCUS is the window about to get the focus, or null. It is kept while
    // the edit's procedure runs, since that sends EN_KILLFOCUS, whose handlers ask FocusedWindow
    // and KeepFocus.
    if (message.message == WM_KILLFOCUS) {
        m_losingFocus = true;
        m_focusTarget = reinterpret_cast<HWND>(message.wParam);
    }
    const LRESULT answer =
        m_previous != nullptr
            ? CallWindowProcW(m_previous, window, message.message, message.wParam, message.lParam)
            : DefWindowProcW(window, message.message, message.wParam, message.lParam);
    // Put back, not cleared: after a message box closes inside the outer kill-focus, KeepFocus
    // must still see m_losingFocus as true.
    m_losingFocus = wasLosing;
    m_focusTarget = wasTarget;
    return answer;
}

// Null when the focus goes to no window of this thread. IsCancelPending and IsFocusOnRelated then
// answer false, so the text is checked.
HWND CEditBox::FocusedWindow() const
{
    return m_losingFocus ? m_focusTarget : GetFocus();
}

LRESULT CALLBACK CEditBox::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null once the destructor has detached the box; the message then gets the default handling.
    auto* box = reinterpret_cast<CEditBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (box == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    CMsgInfo record(message, wParam, lParam, box->GetDialogWindow());
    return box->WindowProc(record);
}

void CEditBox::KeepFocus()
{
    // While the focus is still moving, a direct SetFocus would be overtaken by the change in
    // progress. The posted WM_NEXTDLGCTL runs after it; TRUE says that wParam is a window handle.
    if (m_losingFocus)
        (void)PostMessageW(GetDialogWindow(), WM_NEXTDLGCTL,
                           reinterpret_cast<WPARAM>(GetControlWindow()), TRUE);
    else
        (void)SetFocus(GetControlWindow());
}

// Read on first use and then kept; an empty result is asked for again next time. The view points
// into the member, so it must not outlive the box.
std::u16string_view CEditBox::ResourceDll()
{
    if (m_resourceDll.empty() && GetDataMgr() != nullptr)
        (void)GetDataMgr()->GetDefaultResourceDll("String", m_resourceDll);
    return m_resourceDll;
}

std::u16string CEditBox::MessageLabel()
{
    return StripAccelerator(CutTextAtPlaceholder(SelectTextVariant(GetFeatureDisplayName())));
}

// ---- CEditBox_Value

CEditBox_Value::CEditBox_Value(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                               std::string layoutName, int32_t scale)
    : CEditBox(systemUIInfo, dataMgr, dialog, std::move(layoutName)), m_scale(scale > 0 ? scale : 1)
{}

// The model holds the stored number, which is the shown one times the scale: with scale 10, a held
// 250 is shown as 25. Without a model, the value and both limits are 0.
int32_t CEditBox_Value::HeldValue() const
{
    return GetDspInfo() != nullptr ? GetDspInfo()->GetValue() : 0;
}

void CEditBox_Value::HoldValue(int32_t stored)
{
    if (GetDspInfo() != nullptr)
        GetDspInfo()->SetValue(stored);
}

int32_t CEditBox_Value::GetMinimum() const
{
    return GetDspInfo() != nullptr ? GetDspInfo()->GetMinValue() : 0;
}

int32_t CEditBox_Value::GetMaximum() const
{
    return GetDspInfo() != nullptr ? GetDspInfo()->GetMaxValue() : 0;
}

void CEditBox_Value::ShowHeldValue()
{
    SetEditValue(HeldValue());
}

// Call this only after FilterText has returned false, since AcceptedValue is what that call left
// behind. A null message, as from Validate, stores without requesting a dialog update.
void CEditBox_Value::StoreAccepted(CMsgInfo* message)
{
    HoldValue(AcceptedValue());
    if (GetDspInfo() != nullptr && GetDspInfo()->StoreValue() && message != nullptr)
        RequestDialogUpdate(*message);
}

// The flag covers the whole sequence, because the message box takes the focus and the resulting
// kill-focus must not validate again. The window returns to the held value before the focus is
// called back.
void CEditBox_Value::RefuseOnLeave()
{
    SetValidating(true);
    ShowInvalidMessage();
    ShowHeldValue();
    KeepFocus();
    SetValidating(false);
}

// Returns true when the text is refused. On success the stored value is left in m_accepted and the
// text is rewritten in plain form, so "007" becomes "7". Only the caller's copy changes, not the
// window.
bool CEditBox_Value::FilterText(std::u16string& text)
{
    if (text.empty())
        return true;
    const size_t start = text.front() == u'-' ? 1 : 0;
    if (start == text.size() || !IsDigitsOnly(std::u16string_view(text).substr(start)))
        return true;
    if (text == u"-0") {
        text = u"-";
        return true;
    }
    // The limits are in stored units, so the typed number is scaled first. With scale 10 and a
    // maximum of 1000, "25" is accepted as 250 and "101" is refused as 1010.
    const int64_t stored = ReadLeadingNumber(text) * GetScale();
    if (stored > GetMaximum() || stored < GetMinimum())
        return true;
    m_accepted = static_cast<int32_t>(stored);
    if (const std::u16string plain = ToWide(ReadLeadingNumber(text)); plain != text)
        text = plain;
    return false;
}

LRESULT CEditBox_Value::OnKillFocus(CMsgInfo& message)
{
    std::u16string text = GetEditText();
    if (!FilterText(text)) {
        // The model must have the value before ShowHeldValue, which displays what the model holds;
        // this turns a typed "007" into "7" on screen.
        HoldValue(AcceptedValue());
        ShowHeldValue();
        StoreAccepted(&message);
        RequestDialogUpdate(message);
    } else if (ShouldValidate(message)) {
        RefuseOnLeave();
    }
    return 1;
}

// True lets the caller go on. Refused text brings up the message and returns false, but in display
// states other than normal, disabled and hidden it passes without being stored.
bool CEditBox_Value::Validate(intptr_t /*argument*/)
{
    std::u16string text = GetEditText();
    if (FilterText(text)) {
        const int32_t state = GetDisplayState();
        if (state != kDspStateNormal && state != kDspStateDisabled && state != kDspStateHidden)
            return true; // nothing refused is written
        RefuseOnLeave();
        return false;
    }
    StoreAccepted(nullptr);
    return true;
}

LRESULT CEditBox_Value::OnLeave(intptr_t /*argument*/)
{
    // Typing that was not accepted is dropped: the window shows the held value again before the
    // page goes.
    ShowHeldValue();
    SetLeaving(true);
    return 1;
}

void CEditBox_Value::UpdateText()
{
    // The base call comes first, because it sets a limit from the model's length that the last
    // step replaces. That one is the longer of the two range texts: for -100 to 50 it is 4 units,
    // leaving room for the sign.
    CEditBox::UpdateText();
    if (GetTitleWindow() != nullptr)
        (void)SetWindowTextW(GetTitleWindow(), GetDisplayText().c_str());
    int32_t maximum = 0;
    int32_t minimum = 0;
    GetRange(maximum, minimum);
    std::u16string high;
    std::u16string low;
    FormatValueText(maximum, high);
    FormatValueText(minimum, low);
    (void)SendMessageW(GetControlWindow(), EM_LIMITTEXT, std::max(high.size(), low.size()), 0);
}

void CEditBox_Value::UpdateStateWindow()
{
    ShowHeldValue();
    RefreshState();
}

void CEditBox_Value::UpdateWindow(uint32_t /*flags*/, bool /*valueChanged*/)
{
    UpdateText();
    UpdateStateWindow();
}

void CEditBox_Value::SetEditValue(int32_t value)
{
    // Whole division drops the remainder: with scale 10 a stored 255 is shown as 25.
    SetEditText(ToWide(value / GetScale()));
}

void CEditBox_Value::GetRange(int32_t& maximum, int32_t& minimum)
{
    maximum = FromInternal(GetMaximum()) / GetScale();
    minimum = FromInternal(GetMinimum()) / GetScale();
}

void CEditBox_Value::FormatValueText(int32_t value, std::u16string& text)
{
    text = ToWide(value);
}

// The limits are shown in the form the user types, lower one first, by way of GetRange and
// FormatValueText, which the decimal box replaces with its own unit and separator.
void CEditBox_Value::ShowInvalidMessage()
{
    int32_t maximum = 0;
    int32_t minimum = 0;
    GetRange(maximum, minimum);
    std::u16string high;
    std::u16string low;
    FormatValueText(maximum, high);
    FormatValueText(minimum, low);
    (void)CCstMessage_01(GetDataMgr(), std::u16string(ResourceDll()), GetDialogWindow())
        .ShowEx(MessageLabel(), low, high);
}

// ---- CEditBox_Decimal

CEditBox_Decimal::CEditBox_Decimal(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                                   std::string layoutName, int decimals, int32_t scale,
                                   bool unitSwitching)
    : CEditBox_Value(systemUIInfo, dataMgr, dialog, std::move(layoutName), scale),
      m_decimals(static_cast<int16_t>(std::clamp(decimals, 0, 3))), m_unitSwitching(unitSwitching)
{
    if (dataMgr != nullptr)
        (void)dataMgr->GetCurrentOptionW("DecimalComma", m_separator);
    // No separator would refuse every decimal.
    if (m_separator.empty())
        m_separator = u".";
}

CEditBox_Decimal::~CEditBox_Decimal() = default;

// An inch is longer than a millimetre and gets one more decimal, up to 3; a point is shorter and
// gets one fewer, down to 0. One decimal in millimetres thus becomes two in inches and none in
// points.
int CEditBox_Decimal::GetDecimalPlaces()
{
    if (!m_unitSwitching)
        return m_decimals;
    switch (GetUnitKind()) {
    case kUnitInch:
        return std::min(m_decimals + 1, 3);
    case kUnitPoint:
        return std::max(m_decimals - 1, 0);
    default:
        return m_decimals;
    }
}

// Moves in step with GetDecimalPlaces: scale 10 for millimetres becomes 100 for inches and 1 for
// points.
int32_t CEditBox_Decimal::GetScaleForUnit()
{
    if (!m_unitSwitching)
        return GetScale();
    switch (GetUnitKind()) {
    case kUnitInch:
        return GetScale() * 10;
    case kUnitPoint:
        return std::max(GetScale() / 10, 1);
    default:
        return GetScale();
    }
}

// Shown unit to stored unit, rounded to the nearest. The factors take stored values as tenths of a
// millimetre, inches in hundredths and whole points: 100 (1.00 inch) gives (2540 + 5) / 10 = 254,
// or 25.4 mm, and so do 72 points.
int32_t CEditBox_Decimal::ToInternal(int32_t value)
{
    if (!m_unitSwitching)
        return value;
    switch (GetUnitKind()) {
    case kUnitInch:
        return ConvertMagnitude(value, [](int64_t m) { return (m * 254 / 10 + 5) / 10; });
    case kUnitPoint:
        return ConvertMagnitude(value,
                                [](int64_t m) { return (m * 1000 / 72 * 254 / 100 + 5) / 10; });
    default:
        return value;
    }
}

// The reverse of ToInternal, but not without loss: a stored 100 gives (393 + 5) / 10 = 39
// hundredths of an inch, and 39 converts back to 99. Converting a text that nobody edited would
// therefore shift the setting.
int32_t CEditBox_Decimal::FromInternal(int32_t value)
{
    if (!m_unitSwitching)
        return value;
    switch (GetUnitKind()) {
    case kUnitInch:
        return ConvertMagnitude(value, [](int64_t m) { return (m * 1000 / 254 + 5) / 10; });
    case kUnitPoint:
        return ConvertMagnitude(value,
                                [](int64_t m) { return (m * 1000 / 254 * 72 / 100 + 5) / 10; });
    default:
        return value;
    }
}

void CEditBox_Decimal::GetRange(int32_t& maximum, int32_t& minimum)
{
    // Not divided by the scale as in the base, since the decimals are part of the shown text.
    maximum = FromInternal(GetMaximum());
    minimum = FromInternal(GetMinimum());
}

void CEditBox_Decimal::FormatValueText(int32_t value, std::u16string& text)
{
    text = FormatDecimalText(value, GetScaleForUnit(), GetDecimalPlaces(), m_separator, false);
}

int32_t CEditBox_Decimal::RoundForDisplay(int32_t value, int32_t maximum, int32_t minimum,
                                          int32_t scale, int decimals)
{
    value = Clamp32(value, minimum, maximum);
    const int digits = DigitsOfScale(scale);
    if (value == 0 || decimals >= digits)
        return value;
    // Half a unit of the last shown place. With scale 100 and one decimal it is 5, so 39 becomes
    // 44 and its first decimal reads 4 instead of 3. The exponent cannot be negative, as decimals
    // < digits here.
    const int64_t half = 5 * Power10(digits - decimals - 1);
    if (value > 0 && value + half <= maximum)
        return static_cast<int32_t>(value + half);
    if (value < 0 && value - half >= minimum)
        return static_cast<int32_t>(value - half);
    // Adding the half would cross a limit, so the value stays unrounded and the display does not
    // leave the range.
    return value;
}

std::u16string CEditBox_Decimal::TextOfValue(int32_t value)
{
    if (m_unitSwitching) {
        int32_t maximum = 0;
        int32_t minimum = 0;
        GetRange(maximum, minimum);
        value = RoundForDisplay(value, maximum, minimum, GetScaleForUnit(), GetDecimalPlaces());
    }
    std::u16string text;
    FormatValueText(value, text);
    return text;
}

// The value is already in the shown unit here, whereas the base takes a stored one. Equal text is
// not written again, which leaves the caret where it is.
void CEditBox_Decimal::SetEditValue(int32_t value)
{
    const std::u16string text = TextOfValue(value);
    if (text != GetEditText())
        SetEditText(text);
}

// Formats the held value just as UpdateStateWindow does, so a match means the user has changed
// nothing that counts.
bool CEditBox_Decimal::ShowsHeldValue()
{
    return GetEditText() == TextOfValue(FromInternal(HeldValue()));
}

bool CEditBox_Decimal::Validate(intptr_t argument)
{
    // Unedited text passes without being parsed or stored, which spares the held value the lossy
    // trip through the unit conversion.
    return ShowsHeldValue() || CEditBox_Value::Validate(argument);
}

void CEditBox_Decimal::ShowHeldValue()
{
    std::u16string text;
    FormatValueText(FromInternal(HeldValue()), text);
    SetEditText(text);
}

int32_t CEditBox_Decimal::AcceptedValue() const
{
    auto* self = const_cast<CEditBox_Decimal*>(this);
    // The clamp is needed because conversion can step over a limit: a stored minimum of 100 is
    // shown as 0.39 inch, and typing just that gives 99, which is raised to 100. The cast is there
    // because ToInternal is not const.
    return Clamp32(self->ToInternal(m_parsed), GetMinimum(), GetMaximum());
}

void CEditBox_Decimal::UpdateStateWindow()
{
    m_parsed = FromInternal(HeldValue());
    SetEditValue(m_parsed);
    RefreshState();
}

bool CEditBox_Decimal::FilterText(std::u16string& text)
{
    if (text.empty())
        return true;
    const size_t start = text.front() == u'-' ? 1 : 0;
    if (start == text.size())
        return true;
    // A first sieve: after an optional minus, only digits and characters of the separator may
    // follow. Their arrangement is left to ParseDecimalText.
    const bool allowed =
        std::all_of(text.begin() + static_cast<ptrdiff_t>(start), text.end(), [&](char16_t unit) {
            return (unit >= u'0' && unit <= u'9') || m_separator.find(unit) != std::u16string::npos;
        });
    int32_t value = 0;
    if (!allowed ||
        !ParseDecimalText(text, value, GetScaleForUnit(), GetDecimalPlaces(), m_separator, false))
        return true;
    int32_t maximum = 0;
    int32_t minimum = 0;
    GetRange(maximum, minimum);
    // Compared in the shown unit, with limits converted by the same FromInternal, so a limit typed
    // as it is displayed is accepted. m_parsed changes only on success.
    if (value > maximum || value < minimum)
        return true;
    m_parsed = value;
    return false;
}

LRESULT CEditBox_Decimal::OnKillFocus(CMsgInfo& message)
{
    if (ShowsHeldValue())
        return 1;
    std::u16string text = GetEditText();
    if (!FilterText(text))
        StoreAccepted(&message);
    else if (ShouldValidate(message))
        RefuseOnLeave();
    return 1;
}

std::u16string CEditBox_Decimal::GetDisplayText()
{
    // Filled in two steps: the range format takes low, high and unit, then the title takes the
    // result. With the format "(%s-%s %s)", the title "Width %s" becomes "Width (1-9 mm)".
    const std::u16string title = CCtrlBase::GetDisplayText();
    if (title.find(u"%s") == std::u16string::npos)
        return title;
    IDataMgr* data = GetDataMgr();
    std::u16string format;
    std::u16string unit;
    if (data != nullptr) {
        (void)data->GetDisplayNameStr("InputRange", format);
        // Indexed by GetUnitKind, so the order has to follow the values of the kUnit constants.
        static constexpr const char* kUnitNames[] = {"Units_Millimeter", "Units_Inches",
                                                     "Units_Points"};
        (void)data->GetDisplayNameStr(kUnitNames[GetUnitKind()], unit);
    }
    int32_t maximum = 0;
    int32_t minimum = 0;
    GetRange(maximum, minimum);
    std::u16string high;
    std::u16string low;
    FormatValueText(maximum, high);
    FormatValueText(minimum, low);
    const std::u16string range = FillFormat(format, {low, high, unit}, kMaxRangeText);
    m_rangeTitle = FillFormat(title, {range}, kMaxTitleText);
    SetDisplayText(m_rangeTitle);
    return m_rangeTitle;
}

// ---- Character-checked boxes

LRESULT CCharCheckedEditBox::InitDisplay(CMsgInfo& message)
{
    const LRESULT answer = CEditBox::InitDisplay(message);
    // The text a refusal falls back to is the stored option, not what the window shows. Clearing
    // it first leaves it empty if there is no data manager.
    m_lastValid.clear();
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->GetCurrentOptionW(GetFeatureName(), m_lastValid);
    return answer;
}

// Without a checker any text passes; CEditBox::UpdateText creates it.
bool CCharCheckedEditBox::CheckCharacters(const std::u16string& text)
{
    return Checker() == nullptr || Checker()->IsValid(text, IsSingleByteOnly());
}

bool CCharCheckedEditBox::Validate(intptr_t /*argument*/)
{
    // Only a box in the normal state can hold the caller back. A passing text is not stored here;
    // OnKillFocus does that.
    if (GetDisplayState() != kDspStateNormal || CheckText(GetEditText()))
        return true;
    SetValidating(true);
    ShowInvalidMessage();
    KeepFocus();
    SetEditText(m_lastValid);
    SetValidating(false);
    return false;
}

LRESULT CCharCheckedEditBox::OnKillFocus(CMsgInfo& message)
{
    // Asked before the text is looked at, so on the way to Cancel even a valid text is not stored.
    // The numeric boxes ask only after a refusal.
    if (!ShouldValidate(message))
        return 1;
    const std::u16string text = GetEditText();
    if (CheckText(text)) {
        // Updated only after a passed check, so a refusal always has a text to return to that was
        // accepted or came from the settings.
        m_lastValid = text;
        if (GetDspInfo() != nullptr) {
            GetDspInfo()->SetText(text);
            if (GetDspInfo()->StoreValue())
                RequestDialogUpdate(message);
        }
        return 1;
    }
    SetValidating(true);
    ShowInvalidMessage();
    SetEditText(m_lastValid);
    KeepFocus();
    SetValidating(false);
    return 1;
}

void CEditBoxSBCS::ShowInvalidMessage()
{
    (void)CCstMessage_54(GetDataMgr(), std::u16string(ResourceDll()), GetDialogWindow(),
                         GetFeatureName())
        .Show();
}

void CEditBoxMBCS::ShowInvalidMessage()
{
    const std::u16string dll(ResourceDll());
    if (GetDataMgr() != nullptr && IsPjlUtf8OnUi(*GetDataMgr()))
        (void)CCstMessage_119(GetDataMgr(), dll, GetDialogWindow(), GetFeatureName()).Show();
    else
        (void)CCstMessage_24(GetDataMgr(), dll, GetDialogWindow(), GetFeatureName()).Show();
}

// Without a positive maximum length nothing is cut and the answer is false. With UTF-8 the text is
// cut by TruncateWideString, otherwise by its size in the device's code page, or in the system's
// ANSI one when there is no device model.
bool CEditBoxMBCS::TruncateToLimit(std::u16string& text)
{
    const CDspInfo* info = GetDspInfo();
    IDataMgr* data = GetDataMgr();
    if (info == nullptr || data == nullptr || info->GetMaxLength() <= 0)
        return false;
    const auto limit = static_cast<uint32_t>(info->GetMaxLength());
    if (IsPjlUtf8OnUi(*data))
        return TruncateWideString(text, limit);
    IDeviceModelMgr* model = data->GetDeviceModelMgr();
    const UINT codePage = model != nullptr ? GetFeatureSetCodePage(*model) : GetACP();
    return TruncateToByteLimit(text, codePage, limit);
}

void CEditBoxMBCS_UserID::ShowInvalidMessage()
{
    IDataMgr* data = GetDataMgr();
    const std::u16string dll(ResourceDll());
    if (data != nullptr && IsPjlUtf8OnUi(*data)) {
        (void)CCstMessage_119(data, dll, GetDialogWindow(), GetFeatureName()).Show();
        return;
    }
    // UTF-8 has been dealt with above; the device type now picks the message. A missing data
    // manager or an unreadable setting ends in the last one, which names the feature.
    std::string device;
    if (data != nullptr && data->GetSetting("pfsst_DeviceType", device) == S_OK && device == "MF") {
        (void)CCstMessage_24(data, dll, GetDialogWindow(), GetFeatureName()).Show();
        return;
    }
    (void)CCstMessage_05(data, dll, GetDialogWindow(), GetFeatureName()).ShowEx(MessageLabel());
}

// ---- Summary boxes

LRESULT CSubClass_Summary::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Answered without the base class, so the edit's own context menu does not open over the
    // summary.
    if (message == WM_CONTEXTMENU || message == WM_RBUTTONDOWN || message == WM_RBUTTONUP)
        return 1;
    return CSubClassBase::WindowProc(window, message, wParam, lParam);
}

LRESULT CEditBox_Summary::InitDisplay(CMsgInfo& message)
{
    // Over the edit box's own procedure, so that it comes off first when the box goes.
    const LRESULT answer = CEditBox::InitDisplay(message);
    // InitDisplay can run more than once, but the second procedure must be installed only once.
    if (m_summarySubclass.GetWindow() == nullptr)
        (void)m_summarySubclass.Subclass(GetControlWindow());
    return answer;
}

LRESULT CEditBox_Summary::OnCommand(CMsgInfo& message)
{
    if (HIWORD(message.wParam) != EN_SETFOCUS)
        return CEditBox::OnCommand(message);
    const HWND self = GetControlWindow();
    const HWND next = GetNextDlgTabItem(GetDialogWindow(), self, FALSE);
    // The box works as a button: it passes the focus on before opening the menu. If it kept the
    // focus, the next click would send no EN_SETFOCUS and the menu would not open again.
    if (next != nullptr && next != self)
        (void)SetFocus(next);
    std::string name;
    GetSummaryMenuName(name);
    if (OpenSummaryMenu(name))
        RequestDialogUpdate(message);
    return 1;
}

LRESULT CEditBox_Summary::OnCtlColorStatic(CMsgInfo& message)
{
    // Windows asks for static colours when an edit is read-only or disabled; answering with the
    // window colours makes it look like a normal field. The brush belongs to the system and must
    // not be deleted.
    const auto dc = reinterpret_cast<HDC>(message.wParam);
    (void)SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    (void)SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

// True means the menu was shown, whatever was chosen in it, so OnCommand requests an update even
// if the user picked nothing.
bool CEditBox_Summary::OpenSummaryMenu(const std::string& name)
{
    if (name.empty() || GetDataMgr() == nullptr || GetSystemUIInfo() == nullptr)
        return false;
    (void)ShowMenuBelow(*GetSystemUIInfo(), *GetDataMgr(), GetDialogWindow(), name,
                        GetControlWindow());
    return true;
}

} // namespace Qvpf
