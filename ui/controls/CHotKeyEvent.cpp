// Hot keys of the edit fields.
#include "ui/controls/CHotKeyEvent.h"

#include <string>

#include "core/interfaces/IDataMgr.h"
#include "ui/controls/CCtrlBase.h"
#include "ui/sheet/SheetSettingNames.h"

namespace Qvpf {

namespace {

// Decides what a key typed in an edit field does for the dialog, and returns 0 when the field
// should handle the key itself. OnKey sorts by message and key: F1 and Alt+H deal with help, Alt+D
// raises a flag that its key-up lowers again, and other Alt letters and digits go on to
// OnAccelerator. That method looks the key up in the page's table. The owning control's validation
// then decides whether the focus is pulled back into the field.
bool IsDigit(WPARAM key)
{
    return key >= '0' && key <= '9';
}

bool IsLetter(WPARAM key)
{
    return key >= 'A' && key <= 'Z';
}

// The key a character of the hot-key table stands for; 0 for none.
WPARAM KeyOfTableCharacter(char c)
{
    // Virtual-key codes of letters equal their upper-case characters, so a table entry 'p' must
    // become 'P' to match wParam.
    if (c >= 'a' && c <= 'z')
        c = static_cast<char>(c - 'a' + 'A');
    // OnKey answers these two before the table is consulted, so a table entry for them must not
    // match.
    if (c == 'D' || c == 'H')
        return 0;
    const auto key = static_cast<WPARAM>(static_cast<unsigned char>(c));
    return IsDigit(key) || IsLetter(key) ? key : 0;
}

} // namespace

CHotKeyEvent::CHotKeyEvent(const CMsgInfo& message, IDataMgr* dataMgr, CCtrlBase* control,
                           HWND edit, HWND dialog)
    : m_message(message.message, message.wParam, message.lParam, message.window),
      m_dataMgr(dataMgr), m_control(control), m_edit(edit), m_dialog(dialog)
{}

bool CHotKeyEvent::ControlValueValid()
{
    return m_control == nullptr || m_control->Validate(0);
}

void CHotKeyEvent::FocusEdit()
{
    (void)SetFocus(m_edit);
}

bool CHotKeyEvent::SetFlag(const char* setting, bool on)
{
    return m_dataMgr != nullptr &&
           m_dataMgr->SetCurrentOptionString(setting, on ? "True" : "False") == S_OK;
}

LRESULT CHotKeyEvent::OnKey()
{
    const WPARAM key = m_message.wParam;
    switch (m_message.message) {
    case WM_KEYDOWN:
        if (key != VK_F1)
            return 0;
        (void)SetFlag(kSettingHelpHotKeyDown, true);
        // Help opens only if the control passes its check, but the flag is set and the key
        // consumed either way.
        if (m_control != nullptr && m_control->ValidateOnApply(0))
            (void)m_control->OnHelp(m_message);
        return 1;
    case WM_SYSKEYDOWN:
        if (!IsDigit(key) && !IsLetter(key))
            return 0;
        if (key == 'D') {
            (void)SetFlag(kSettingDefaultCancelDown, true);
            return 1;
        }
        if (key == 'H') {
            if (!ControlValueValid())
                (void)SetFlag(kSettingHelpHotKeyDown, true);
            return 1;
        }
        return OnAccelerator(key);
    case WM_SYSKEYUP:
        if (key != 'D')
            return 0;
        (void)SetFlag(kSettingDefaultCancelDown, false);
        return 1;
    default:
        return 0;
    }
}

LRESULT CHotKeyEvent::OnAccelerator(WPARAM key)
{
    // The page rewrites its table first, so it matches the controls shown now.
    (void)SendMessageW(m_dialog, kWmHotKeyTable, 0, 0);
    std::string table;
    // On a failed read the table is emptied, so the loop finds no match and the focus stays put.
    if (m_dataMgr != nullptr && m_dataMgr->GetSetting(kSettingHotKeyTable, table) != S_OK)
        table.clear();
    for (const char c : table) {
        if (KeyOfTableCharacter(c) != key)
            continue;
        if (!ControlValueValid())
            FocusEdit();
        // The first match settles it; a character listed twice would otherwise validate the
        // control again.
        break;
    }
    return 1;
}

LRESULT CHotKeyEvent_DeleteAction::OnKey()
{
    // Returning here keeps the base from raising the cancel flag for an invalid value.
    if (Message().message == WM_SYSKEYDOWN && Message().wParam == 'D' && !ControlValueValid()) {
        FocusEdit();
        return 1;
    }
    return CHotKeyEvent::OnKey();
}

} // namespace Qvpf
