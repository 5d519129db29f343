// Editable combo boxes.
#include "ui/controls/CEditComboBox.h"

#include <algorithm>
#include <iterator>

#include "core/interfaces/IDataMgr.h"
#include "core/interfaces/IDeviceModelMgr.h"
#include "core/jobcontrol/CCheckStringCode.h"
#include "core/util/DeviceCodes.h"
#include "core/util/MessageText.h"
#include "ui/controls/CHotKeyEvent.h"
#include "ui/controls/DecimalText.h"
#include "ui/settings/UiQueries.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinNls.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Either flag makes UpdateWindow empty the list and fill it again; any other change keeps the
// entries and at most moves the selection.
constexpr uint32_t kChangeRefill = kChangeRebound | kChangeOptions;

// Returning TRUE keeps the enumeration going, so each child overwrites the one before and the last
// one stays. With no children the caller's null is left as it was.
BOOL CALLBACK KeepLastChild(HWND child, LPARAM found)
{
    *reinterpret_cast<HWND*>(found) = child;
    return TRUE;
}

bool IsKillFocus(const CMsgInfo& message)
{
    return message.message == WM_COMMAND && HIWORD(message.wParam) == CBN_KILLFOCUS;
}

// Names are measured in the code page of the current feature set.
UINT NameCodePage(IDataMgr& data)
{
    IDeviceModelMgr* model = data.GetDeviceModelMgr();
    return model != nullptr ? GetFeatureSetCodePage(*model) : GetACP();
}

} // namespace

CEditComboBox::~CEditComboBox()
{
    // The field is restored only while its user data still points at this object. Clearing that
    // pointer makes EditProc fall back to the default procedure should it still be called.
    if (m_editPrevious != nullptr && m_edit != nullptr &&
        GetWindowLongPtrW(m_edit, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        (void)SetWindowLongPtrW(m_edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_editPrevious));
        (void)SetWindowLongPtrW(m_edit, GWLP_USERDATA, 0);
    }
}

LRESULT CEditComboBox::OnLeave(intptr_t /*argument*/)
{
    // From here on ShouldValidateOnKillFocus refuses a kill-focus check, until InitDisplay clears
    // the flags.
    m_stateFlags |= kStateLeft;
    return 0;
}

LRESULT CEditComboBox::InitDisplay(CMsgInfo& message)
{
    m_stateFlags = 0;
    return CComboBox::InitDisplay(message);
}

LRESULT CEditComboBox::OnUpdate(CMsgInfo& message)
{
    // The base version is called directly, past CComboBox. SubclassEdit returns at once when the
    // field is already hooked, so repeated updates are harmless.
    const LRESULT result = CCtrlBase::OnUpdate(message);
    SubclassEdit();
    return result;
}

LRESULT CEditComboBox::OnCommand(CMsgInfo& message)
{
    if (message.message == WM_COMMAND) {
        switch (HIWORD(message.wParam)) {
        case CBN_KILLFOCUS:
            return OnEditKillFocus(message);
        case CBN_EDITUPDATE:
            return OnEditUpdate(message);
        default:
            break;
        }
    }
    return CComboBox::OnCommand(message);
}

void CEditComboBox::UpdateStateWindow()
{
    // In UpdateWindow this runs after CB_SETCURSEL, so the held text replaces whatever the
    // selected entry put into the edit field.
    if (const CDspInfo* info = GetDspInfo())
        SetEditText(SelectTextVariant(info->GetText()));
    RefreshState();
}

void CEditComboBox::UpdateWindow(uint32_t flags, bool valueChanged)
{
    const HWND combo = GetControlWindow();
    CDspInfo* info = GetDspInfo();
    if (info != nullptr && (flags & kChangeRefill) != 0) {
        (void)SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
            // Hidden options get no entry, so list positions and option indexes drift apart: with
            // option 1 of 0 to 3 hidden, option 3 sits at position 2. That is why the selection
            // below goes through CountShown.
            if (info->GetOptionState(i) == kDspStateHidden)
                continue;
            const std::u16string text = FormattedOptionText(i);
            (void)SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
    }
    if (info != nullptr && (flags != 0 || valueChanged) &&
        info->GetCurrentIndex() < info->GetOptionCount())
        (void)SendMessageW(combo, CB_SETCURSEL, info->CountShown(info->GetCurrentIndex()), 0);
    UpdateText();
    UpdateStateWindow();
    UpdateToolTip();
}

std::u16string CEditComboBox::GetEditText()
{
    const HWND combo = GetControlWindow();
    const auto length = SendMessageW(combo, WM_GETTEXTLENGTH, 0, 0);
    if (length <= 0)
        return {};
    // One unit more than the text, for the terminator. A text of 5 needs a buffer of 6; the call
    // returns 5 and the resize drops the terminator.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const UINT copied = GetDlgItemTextW(GetDialogWindow(), GetDlgCtrlID(combo), text.data(),
                                        static_cast<int>(text.size()));
    text.resize(copied);
    return text;
}

bool CEditComboBox::ShouldValidateOnKillFocus(const CMsgInfo* message)
{
    if (message == nullptr)
        return false;
    if (!IsKillFocus(*message))
        return true;
    // During the combo's kill-focus the edit field may still hold the focus, so the window
    // recorded by EditWindowProc from WM_KILLFOCUS stands in for it. If no window is known to take
    // the focus, the text is checked.
    HWND focus = GetFocus();
    if (focus != nullptr && (focus == m_edit || focus == GetControlWindow()))
        focus = m_focusTaker;
    if (focus == nullptr)
        return true;
    const HWND dialog = GetDialogWindow();
    if (std::any_of(std::begin(kNoValidateFocusIds), std::end(kNoValidateFocusIds),
                    [&](int id) { return focus == GetDlgItem(dialog, id); }))
        return false;
    // Reached only for a kill-focus whose new focus window is known and is not one of the exempt
    // dialog controls.
    return (m_stateFlags & (kStateDerived | kStateLeft)) == 0;
}

void CEditComboBox::SubclassEdit()
{
    // Hooking twice would save EditProc as its own predecessor, and CallWindowProcW would then
    // call it without end.
    if (m_editPrevious != nullptr || GetControlWindow() == nullptr)
        return;
    HWND edit = nullptr;
    (void)EnumChildWindows(GetControlWindow(), &KeepLastChild, reinterpret_cast<LPARAM>(&edit));
    if (edit == nullptr)
        return;
    m_edit = edit;
    // The object first: the procedure may run as soon as it is installed.
    (void)SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_editPrevious = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CEditComboBox::EditProc)));
}

LRESULT CEditComboBox::EditWindowProc(CMsgInfo& message)
{
    // The combo tells the page of the kill-focus while the field still holds the focus.
    if (message.message == WM_KILLFOCUS)
        m_focusTaker = reinterpret_cast<HWND>(message.wParam);
    CHotKeyEvent keys(message, GetDataMgr(), this, m_edit, GetDialogWindow());
    // A nonzero result means the key was used up, and the edit field never sees the message.
    if (const LRESULT handled = keys.OnKey(); handled != 0)
        return handled;
    if (m_editPrevious == nullptr)
        return E_FAIL;
    return CallWindowProcW(m_editPrevious, m_edit, message.message, message.wParam, message.lParam);
}

LRESULT CALLBACK CEditComboBox::EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* combo = reinterpret_cast<CEditComboBox*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (combo == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    CMsgInfo record(message, wParam, lParam, window);
    return combo->EditWindowProc(record);
}

void CEditComboBox::SetEditText(std::u16string_view text)
{
    // A view need not end in a terminator, which SetDlgItemTextW requires.
    const std::u16string copy(text);
    const HWND combo = GetControlWindow();
    (void)SetDlgItemTextW(GetDialogWindow(), GetDlgCtrlID(combo), copy.c_str());
    // Equal start and end select nothing and put the caret after the last character: 5 and 5 for a
    // text of 5.
    const auto end = static_cast<WORD>(copy.size());
    (void)SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(end, end));
}

CEditComboBox_Favorite::CEditComboBox_Favorite(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr,
                                               HWND dialog, std::string layoutName)
    : CEditComboBox(systemUIInfo, dataMgr, dialog, std::move(layoutName))
{}

CEditComboBox_Favorite::~CEditComboBox_Favorite() = default;

// CBN_SELENDOK sets m_selectionEnded and returns early, so the flag survives until CBN_CLOSEUP
// reads it. An edit, a cancel or the close-up itself clears it; notifications passed to the base
// class leave it alone.
LRESULT CEditComboBox_Favorite::OnCommand(CMsgInfo& message)
{
    if (message.message != WM_COMMAND)
        return CEditComboBox::OnCommand(message);
    LRESULT result = 0;
    switch (HIWORD(message.wParam)) {
    case CBN_EDITUPDATE:
        result = OnEditUpdate(message);
        break;
    case CBN_CLOSEUP:
        result = OnCloseUp(message);
        break;
    case CBN_SELENDCANCEL:
        break;
    case CBN_SELENDOK:
        result = OnSelChange(message);
        m_selectionEnded = true;
        return result;
    default:
        return CEditComboBox::OnCommand(message);
    }
    m_selectionEnded = false;
    return result;
}

LRESULT CEditComboBox_Favorite::OnCloseUp(CMsgInfo& message)
{
    // A list closed after an accepted selection runs the full update; one closed after a cancel is
    // treated as typed text.
    return m_selectionEnded ? OnUpdate(message) : OnEditUpdate(message);
}

bool CEditComboBox_Favorite::ValidateName(std::u16string_view name, bool rejectDigitsOnly)
{
    // The maximum applies twice: CheckNameCharacters measures in the unit the device uses, and
    // here the UTF-16 length is compared as well. The minimum counts UTF-16 units only.
    if (!CheckNameCharacters(name) || name.size() < GetMinNameLength() ||
        name.size() > GetMaxNameLength())
        return false;
    return !(rejectDigitsOnly && IsDigitsOnly(name));
}

bool CEditComboBox_Favorite::CheckNameCharacters(std::u16string_view name)
{
    // Without a checker every character passes and only the length decides.
    if (m_nameChecker != nullptr && !m_nameChecker->IsValid(name))
        return false;
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return false;
    size_t length = name.size();
    if (!IsPjlUtf8OnUi(*data)) {
        // With no output buffer the call just returns the bytes needed. Ten characters of two
        // bytes each give 20, so a maximum of 16 refuses them although they are only 10 UTF-16
        // units. Zero for a name that is not empty means the conversion failed.
        const int bytes = name.empty() ? 0
                                       : WideCharToMultiByte(NameCodePage(*data), 0, name.data(),
                                                             static_cast<int>(name.size()), nullptr,
                                                             0, nullptr, nullptr);
        if (bytes < 0 || (bytes == 0 && !name.empty()))
            return false;
        length = static_cast<size_t>(bytes);
    }
    return length <= GetMaxNameLength();
}

void CEditComboBox_Favorite::AttachInputLimit(const std::string& ruleFeature)
{
    // CB_LIMITTEXT counts UTF-16 units, so a name in a double-byte code page can still exceed the
    // byte limit while typing; CheckNameCharacters and CheckNameLength measure the bytes.
    UpdateText();
    (void)SendMessageW(GetControlWindow(), CB_LIMITTEXT, GetMaxNameLength(), 0);
    IDataMgr* data = GetDataMgr();
    m_nameChecker = std::make_unique<CCheckStringCode>(
        data != nullptr ? data->GetDeviceModelMgr() : nullptr, ruleFeature);
}

bool CEditComboBox_Favorite::CheckNameLength(std::u16string& name)
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return false;
    // Unlike CheckNameCharacters, which only measures, this passes the caller's string on to be
    // shortened in place, with the same choice of unit. Without a data manager the name stays
    // untouched.
    if (IsPjlUtf8OnUi(*data))
        return TruncateWideString(name, GetMaxNameLength());
    return TruncateToByteLimit(name, NameCodePage(*data), GetMaxNameLength());
}

} // namespace Qvpf
