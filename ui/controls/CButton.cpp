// The push buttons and their actions.
#include "ui/controls/CButton.h"

#include <memory>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/layout/LayoutTypeTable.h"
#include "core/util/TextConvert.h"
#include "ui/controls/CMenuEntry.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/sheet/CDspDlg.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/RestoreDefaults.h"
#include "ui/sheet/SheetSettingNames.h"
#include "ui/sheet/UICommands.h"
#include "platform/WinCommCtrl.h"
#include "platform/WinModule.h"

namespace Qvpf {

namespace {

constexpr int kOpenSuffixId = 4; // the "..." of a button that opens something
constexpr UINT kSummaryIconId = 3045;
constexpr int32_t kAllDefaultsFlag = 1;

// The feature's "*Action:" values; false when they cannot be read.
bool ReadAction(IDataMgr* data, const std::string& feature, std::vector<std::string>& values)
{
    // A true result also promises at least one value, which is what lets callers take front()
    // without a check of their own.
    return data != nullptr && data->GetFeatureAttribute(feature, "*Action:", values) == S_OK &&
           !values.empty();
}

int32_t SheetKindOf(const CSystemUIInfo* info)
{
    return info != nullptr ? info->sheetKind : kDocumentSheet;
}

} // namespace

CButton::~CButton()
{
    // The user data tells which object the window belongs to, so a button whose pointer is not
    // stored there leaves the window alone. The procedure goes back before the pointer is cleared;
    // in the other order ControlProc could run without its object.
    const HWND window = GetSubclassWindow();
    if (m_previous != nullptr && window != nullptr &&
        GetWindowLongPtrW(window, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
        (void)SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
        (void)SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
}

LRESULT CButton::OnCommand(CMsgInfo& message)
{
    const HWND self = GetControlWindow();
    // Help is decided by the feature name before any attribute is read, so it needs no "*Action:"
    // value, and it returns without asking the dialog to update.
    if (GetFeatureName() == "Help") {
        ShowHelp();
        (void)SetFocus(self);
        return 0;
    }
    std::vector<std::string> action;
    // A feature without a readable action ends here: the focus stays where it is and no update is
    // requested.
    if (!ReadAction(GetDataMgr(), GetFeatureName(), action))
        return 1;
    const std::string& verb = action.front();
    // The first value is the verb and the second its target, so {"OpenMenu", "X"} opens menu X. A
    // verb that stands alone gets an empty target.
    const std::string target = action.size() > 1 ? action[1] : std::string();
    if (verb == "OpenMenu") {
        OpenMenu(target);
        (void)SetFocus(self);
    } else if (verb == "OpenDialog") {
        OpenDialog(target);
        (void)SetFocus(self);
    } else if (verb == "Default") {
        (void)SetFocus(self);
        RestoreDefaults();
    } else if (verb == "DefaultAll") {
        RestoreAllDefaults();
        (void)SetFocus(self);
    } else {
        (void)SetFocus(self);
    }
    // Each verb gets here, an unknown one included, so such a click still takes the focus and
    // refreshes the dialog.
    RequestDialogUpdate(message);
    return 1;
}

void CButton::UpdateWindow(uint32_t flags, bool /*valueChanged*/)
{
    // The text is rebuilt just on a rebinding, while the state follows each update. Subclass may
    // be called every time because it returns at once when the procedure is already in place.
    if ((flags & kChangeRebound) != 0)
        UpdateText();
    UpdateStateWindow();
    Subclass();
}

std::u16string CButton::GetDisplayText()
{
    // The id must be set before the base class builds the text. It is set to 0 in the other case
    // too, so a suffix from an earlier call does not linger.
    SetCaptionId(IsOpenAction() && GetFeatureName() != "OpenVersions" ? kOpenSuffixId : 0);
    return CCtrlBase::GetDisplayText();
}

int32_t CButton::ApplyPermission(int32_t state)
{
    const std::string feature = GetFeatureName();
    if (feature == "OK" || feature == "Cancel" || feature == "Help" || IsOpenAction())
        return state;
    return CCtrlBase::ApplyPermission(state);
}

void CButton::OpenMenu(const std::string& name)
{
    // The anchor window is the one thing that varies: CButtonSummary overrides this method and
    // hands OpenMenuAt another window.
    OpenMenuAt(name, GetControlWindow());
}

void CButton::OpenMenuAt(const std::string& name, HWND window)
{
    // Both pointers are dereferenced for the call below, so a missing one ends the request without
    // a menu.
    if (GetDataMgr() == nullptr || GetSystemUIInfo() == nullptr)
        return;
    (void)ShowMenuBelow(*GetSystemUIInfo(), *GetDataMgr(), GetDialogWindow(), name, window);
}

void CButton::OpenDialog(const std::string& name)
{
    const bool mayChange = HasPermission();
    // This pointer owns the dialog until the function returns. The commands below get a plain
    // pointer to it, so nothing may keep that pointer after Execute.
    const std::unique_ptr<CDspBase> made =
        CDspCreator::CreateDialog(GetSystemUIInfo(), GetDataMgr(), mayChange, name);
    // The cast also covers a creator that returned nothing: either way the pointer is null and no
    // dialog opens.
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    if (dialog == nullptr)
        return;
    dialog->SetOwnerWindow(GetDialogWindow());
    std::vector<std::string> action;
    if (!ReadAction(GetDataMgr(), GetFeatureName(), action))
        return;
    // A third value names the start page of a dialog that is a sheet of its own.
    if (action.size() == 3)
        (void)CUICmd_OpenPropSheet(dynamic_cast<CDspPropSheet*>(dialog), GetDataMgr(),
                                   GetFeatureName())
            .Execute();
    else
        (void)CUICmd_OpenDlg(dialog, GetDataMgr()).Execute();
}

void CButton::RestoreDefaults()
{
    // The command gets the address of the member holding the page name, so the name must be set
    // before the click; until then the command sees an empty string.
    if (GetDataMgr() != nullptr)
        (void)CUICmd_Default(GetDataMgr(), SheetKindOf(GetSystemUIInfo()), &m_pageName).Execute();
}

void CButton::RestoreDefaultsByFuncID()
{
    if (GetDataMgr() != nullptr)
        (void)CUICmd_Default_FuncID1646(GetDataMgr(), SheetKindOf(GetSystemUIInfo()), &m_pageName)
            .Execute();
}

void CButton::RestorePaperOutputDefaults()
{
    if (GetDataMgr() != nullptr)
        (void)CUICmd_Default_PaperOutput(GetDataMgr(), SheetKindOf(GetSystemUIInfo()), &m_pageName)
            .Execute();
}

void CButton::RestoreAllDefaults()
{
    // Unlike the page commands above, this one gets no page name; the flag takes that place.
    if (GetDataMgr() != nullptr)
        (void)CUICmd_DefaultAll(GetDataMgr(), SheetKindOf(GetSystemUIInfo()), kAllDefaultsFlag)
            .Execute();
}

void CButton::ShowHelp()
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return;
    // A setting that cannot be read leaves this empty, and the request then counts as an ordinary
    // click.
    std::string pressed;
    (void)data->GetSetting(kSettingHelpHotKeyDown, pressed);
    // The flag is used up here: it goes back to "False", the button takes the focus and no topic
    // opens. The next request finds "False" and goes on to the help file.
    if (pressed == "True") {
        (void)data->SetCurrentOptionString(kSettingHelpHotKeyDown, "False");
        (void)SetFocus(GetControlWindow());
        return;
    }
    std::u16string helpFile;
    if (GetSystemUIInfo() == nullptr || !GetSystemUIInfo()->GetHelpFile(helpFile))
        return;
    // The page's topic: the help button stands for its page.
    const std::string topic = data->GetLayoutAttrID("*HelpTopic:", m_pageName);
    if (topic.empty())
        return;
    // HTML Help addresses a topic as file::topic, so "a.chm" and "/b.htm" become "a.chm::/b.htm".
    const std::u16string target = helpFile + u"::" + Utf8ToWide(topic);
    (void)HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
}

void CButton::Subclass()
{
    const HWND window = GetSubclassWindow();
    // m_previous doubles as the mark that this object has hooked the window. Without the test a
    // second call would store ControlProc as its own predecessor.
    if (m_previous != nullptr || window == nullptr)
        return;
    // Another button on the same item holds it already: chaining to it would loop.
    if (GetWindowLongPtrW(window, GWLP_WNDPROC) ==
        reinterpret_cast<LONG_PTR>(&CButton::ControlProc))
        return;
    // The object first: the procedure may run as soon as it is installed.
    (void)SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The call returns the procedure it replaces, which WindowProc forwards to and the destructor
    // puts back. A failed call returns null, so the next update tries again.
    m_previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CButton::ControlProc)));
}

bool CButton::IsDefaultOrCancel() const
{
    const std::string feature = GetFeatureName();
    // These are feature names, not action verbs: the feature is "Defaults" while OnCommand
    // compares the verb "Default".
    return feature == "Defaults" || feature == "Cancel" || feature == "DefaultAll";
}

LRESULT CButton::WindowProc(CMsgInfo& message)
{
    const HWND window = GetSubclassWindow();
    // The message ends here and is not forwarded. Any subclassed button stores the id, but just
    // the three buttons of IsDefaultOrCancel act on it below.
    if (message.message == kWmEditValidate) {
        m_pendingEditId = static_cast<int>(message.lParam);
        return 1;
    }
    IDataMgr* data = GetDataMgr();
    // The setting is "True" from press to release. Both mouse messages still go on to the previous
    // procedure, and as a button reports its click while handling the release, the setting is
    // already "False" when OnCommand runs.
    if (data != nullptr && IsDefaultOrCancel()) {
        if (message.message == WM_LBUTTONDOWN) {
            (void)data->SetCurrentOptionString(kSettingDefaultCancelDown, "True");
        } else if (message.message == WM_LBUTTONUP) {
            (void)data->SetCurrentOptionString(kSettingDefaultCancelDown, "False");
            RECT client{};
            (void)GetClientRect(window, &client);
            // The button holds the mouse capture while pressed, so a release to its left or above
            // it has negative coordinates. These macros keep the sign; a plain low word would turn
            // -5 into 65531.
            const int x = GET_X_LPARAM(message.lParam);
            const int y = GET_Y_LPARAM(message.lParam);
            // The right and bottom edges lie outside: in a client area 75 wide, x = 74 is still a
            // click and x = 75 is not.
            const bool outside = x < 0 || y < 0 || x >= client.right || y >= client.bottom;
            // The click was abandoned: the edit box that lost the focus to it validates after all.
            if (outside && m_pendingEditId != 0) {
                (void)PostMessageW(GetDialogWindow(), WM_COMMAND,
                                   MAKEWPARAM(m_pendingEditId, EN_KILLFOCUS), 0);
                // Cleared so that one abandoned click posts one validation. The message above is
                // posted, not sent, so the dialog handles it after this release has been dealt
                // with.
                m_pendingEditId = 0;
            }
        }
    }
    // Without a stored procedure to chain to, the system's default handling takes the message.
    return m_previous != nullptr
               ? CallWindowProcW(m_previous, window, message.message, message.wParam,
                                 message.lParam)
               : DefWindowProcW(window, message.message, message.wParam, message.lParam);
}

LRESULT CALLBACK CButton::ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Subclass stores the pointer before installing this procedure and the destructor clears it
    // after removing it, so null means that no object is there to ask.
    auto* button = reinterpret_cast<CButton*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (button == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // The record carries the dialog's handle, not the control's, which is why WindowProc fetches
    // its window from GetSubclassWindow.
    CMsgInfo record(message, wParam, lParam, button->GetDialogWindow());
    return button->WindowProc(record);
}

LRESULT CButtonSummary::InitDisplay(CMsgInfo& message)
{
    IDataMgr* data = GetDataMgr();
    std::u16string dlls;
    if (data != nullptr && data->GetDefaultResourceDll("Layout", dlls)) {
        // The module is looked up by the icon's id, since the layout setting may name several
        // modules and LoadImageW needs the one that holds it.
        const HMODULE module = data->FindModule(dlls, kSummaryIconId, RT_GROUP_ICON, 0);
        const HANDLE icon = module != nullptr
                                ? LoadImageW(module, MAKEINTRESOURCEW(kSummaryIconId), IMAGE_ICON,
                                             0, 0, LR_DEFAULTSIZE | LR_SHARED)
                                : nullptr;
        // LR_SHARED leaves the icon to the system, so nobody here destroys it. If any step fails
        // the button just has no icon, and the update below still runs.
        if (icon != nullptr)
            (void)SendMessageW(GetControlWindow(), BM_SETIMAGE, IMAGE_ICON,
                               reinterpret_cast<LPARAM>(icon));
    }
    return OnUpdate(message);
}

void CButtonSummary::OpenMenu(const std::string& name)
{
    HWND window = nullptr;
    std::u16string dlls;
    uint32_t id = 0;
    // The resource id of the summary node serves as its item id in this dialog. If the lookup
    // fails or the dialog has no such item, window stays null and the menu opens at the button.
    if (GetDataMgr() != nullptr && GetDataMgr()->GetResource(m_summaryName, "Resource", dlls, id))
        window = GetDlgItem(GetDialogWindow(), static_cast<int>(id));
    OpenMenuAt(name, window != nullptr ? window : GetControlWindow());
}

std::u16string CButton_DOT::GetDisplayText()
{
    // This goes past CButton's version to CCtrlBase directly, because CButton would reset the id
    // to 0 for a feature that opens nothing.
    SetCaptionId(kOpenSuffixId);
    return CCtrlBase::GetDisplayText();
}

} // namespace Qvpf
