// The radio-button groups.
#include "ui/controls/CRadioButtons.h"

#include <algorithm>
#include <list>

#include "core/constraints/CCstMessageCreator.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/MessageText.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/CToolTip.h"
#include "platform/WinCommCtrl.h"

namespace Qvpf {

namespace {

// The stricter of two display states: hidden over disabled over shown.
int32_t Stricter(int32_t group, int32_t option)
{
    // Testing hidden first matters when the two differ: a disabled group with a hidden option
    // gives hidden, not disabled.
    if (group == kDspStateHidden || option == kDspStateHidden)
        return kDspStateHidden;
    if (group == kDspStateDisabled || option == kDspStateDisabled)
        return kDspStateDisabled;
    return kDspStateNormal;
}

} // namespace

// Keeps one entry per child in layout order, even for a child without a "Resource" entry, which
// stays at id 0 with a null window. Dropping such a child would shift the ones after it, and
// position i would no longer mean option i. Without a data manager or a readable layout node the
// list is empty.
std::vector<CRadioButtons::Button> CRadioButtons::ReadChildren(bool withTopics)
{
    std::vector<Button> buttons;
    IDataMgr* data = GetDataMgr();
    std::list<std::string> children;
    if (data == nullptr || !data->EnumLayout(GetName(), children, false))
        return buttons;
    // The qualified call goes straight to the group's own topic, past the override that looks for
    // a button first.
    const std::string groupTopic = withTopics ? CCtrlBase::GetHelpTopic(nullptr) : std::string();
    for (const std::string& child : children) {
        Button button;
        std::u16string dlls;
        uint32_t id = 0;
        if (data->GetResource(child, "Resource", dlls, id)) {
            button.id = static_cast<int>(id);
            button.window = GetDlgItem(GetDialogWindow(), button.id);
        }
        if (withTopics) {
            button.helpTopic = data->GetLayoutAttrID("*HelpTopic:", child);
            if (button.helpTopic.empty())
                button.helpTopic = groupTopic;
        }
        buttons.push_back(std::move(button));
    }
    return buttons;
}

// Reads the children afresh instead of using m_buttons, because Init calls this just after
// emptying that list.
void CRadioButtons::HideChildren()
{
    for (const Button& button : ReadChildren(false))
        ShowState(kDspStateHidden, button.window);
}

bool CRadioButtons::Init(CToolTip* tooltip)
{
    (void)CCtrlBase::Init(tooltip);
    // The list stays empty until UpdateText fills it. Until then MatchId and MatchHwnd answer for
    // the base control only, and the button loop in RefreshState does nothing.
    m_buttons.clear();
    if (!IsFeatureAvailable()) {
        HideChildren();
        return false;
    }
    if (tooltip != nullptr)
        for (const Button& button : ReadChildren(false))
            if (button.window != nullptr)
                (void)tooltip->AddTool(button.window);
    return true;
}

void CRadioButtons::RefreshState()
{
    ShowCurrentState(nullptr);
    if (!IsFeatureAvailable()) {
        HideChildren();
        return;
    }
    const CDspInfo* info = GetDspInfo();
    const int32_t group = GetDisplayState();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const int32_t option = info != nullptr ? info->GetOptionState(static_cast<uint32_t>(i)) : 0;
        // Index i names both the button and the option. Permission is applied after the merge, so
        // it acts on the final state of the button and not on the group or option alone.
        int32_t state = Stricter(group, option);
        if (!HasPermission())
            state = ApplyPermission(state);
        // A button without an item would make ShowState touch the group's windows.
        if (m_buttons[i].window != nullptr)
            ShowState(state, m_buttons[i].window);
    }
}

// Id 0 marks a child without a dialog item, so it is kept out of the search; otherwise a query for
// 0 would match such a child.
bool CRadioButtons::MatchId(int id)
{
    return CCtrlBase::MatchId(id) ||
           (id != 0 && std::any_of(m_buttons.begin(), m_buttons.end(),
                                   [id](const Button& b) { return b.id == id; }));
}

bool CRadioButtons::MatchHwnd(HWND window)
{
    return CCtrlBase::MatchHwnd(window) || FindButton(window) != nullptr;
}

// A null window is refused first, since children without an item hold null and the first of them
// would be found. The returned pointer leads into m_buttons and is good only until UpdateText
// replaces the list.
const CRadioButtons::Button* CRadioButtons::FindButton(HWND window) const
{
    if (window == nullptr)
        return nullptr;
    const auto found = std::find_if(m_buttons.begin(), m_buttons.end(),
                                    [window](const Button& b) { return b.window == window; });
    return found != m_buttons.end() ? &*found : nullptr;
}

// The choice is read from the check marks in the dialog, not from the message. If option 1 is
// hidden and button 3 is checked, index 3 becomes list position 2, because only options 0 and 2
// are counted before it.
LRESULT CRadioButtons::OnCommand(CMsgInfo& message)
{
    CDspInfo* info = GetDspInfo();
    IDataMgr* data = GetDataMgr();
    if (info == nullptr || data == nullptr)
        return 1;
    const auto checked = std::find_if(m_buttons.begin(), m_buttons.end(), [this](const Button& b) {
        return b.id != 0 && IsDlgButtonChecked(GetDialogWindow(), b.id) == BST_CHECKED;
    });
    if (checked == m_buttons.end())
        return 1;
    std::u16string strings;
    // A failed lookup is not fatal: the message creator is then built with an empty string.
    if (!data->GetDefaultResourceDll("String", strings))
        strings.clear();
    CCstMessageCreator messages(data, strings, GetDialogWindow());
    // The list position counts only the options shown: a hidden option before it has no place.
    const auto index = static_cast<uint32_t>(checked - m_buttons.begin());
    (void)info->SelectOption(&messages, info->CountShown(index));
    // Requested whatever SelectOption answers, so the next UpdateStateWindow checks the button of
    // the option that is really current.
    RequestDialogUpdate(message);
    return 1;
}

LRESULT CRadioButtons::OnGetToolTipText(CMsgInfo& message)
{
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
    const Button* button = FindButton(GetMessageTargetWindow(message));
    if (request == nullptr || button == nullptr || GetDspInfo() == nullptr)
        return 0;
    // The list is contiguous, so the distance from its start is the option index.
    const auto index = static_cast<uint32_t>(button - m_buttons.data());
    std::u16string text = StripAccelerator(SelectTextVariant(GetDspInfo()->GetOptionText(index)));
    // For a text of blanks only, find_first_not_of gives npos and the erase empties the whole
    // text.
    text.erase(0, text.find_first_not_of(u' '));
    // One place is kept for the terminator. szText holds 80 characters, so a text of 100 is cut to
    // 79 and the null goes to index 79.
    const size_t length = std::min(text.size(), std::size(request->szText) - 1);
    std::copy_n(text.begin(), length, request->szText);
    request->szText[length] = u'\0';
    // Points into the request itself, because the local string is gone once this method returns.
    request->lpszText = request->szText;
    return 0;
}

// The list must be rebuilt before SetButtonTexts walks it. Replacing it also ends the life of
// pointers that FindButton gave out.
void CRadioButtons::UpdateText()
{
    SetWindowTextFromDisplay();
    m_buttons = ReadChildren(true);
    SetButtonTexts();
}

// Accelerator marks stay in the text here, unlike in the tooltip, so that the buttons keep their
// keyboard shortcuts.
void CRadioButtons::SetButtonTexts()
{
    const CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const std::u16string text =
            SelectTextVariant(info->GetOptionText(static_cast<uint32_t>(i)));
        (void)SetDlgItemTextW(GetDialogWindow(), m_buttons[i].id, text.c_str());
    }
}

// CheckRadioButton clears the buttons whose ids lie between the first and the last one given, so
// the first child needs the lowest id and the last child the highest.
void CRadioButtons::UpdateStateWindow()
{
    const CDspInfo* info = GetDspInfo();
    // The empty test guards front() and back(). A current index outside the list, such as 3 with
    // three buttons, leaves the check marks as they are.
    if (info != nullptr && !m_buttons.empty() && info->GetCurrentIndex() < m_buttons.size())
        (void)CheckRadioButton(GetDialogWindow(), m_buttons.front().id, m_buttons.back().id,
                               m_buttons[info->GetCurrentIndex()].id);
    RefreshState();
}

std::string CRadioButtons::GetHelpTopic(CMsgInfo* message)
{
    const Button* button =
        message != nullptr ? FindButton(GetMessageTargetWindow(*message)) : nullptr;
    return button != nullptr ? button->helpTopic : CCtrlBase::GetHelpTopic(message);
}

bool CRadioButtons_Units::Init(CToolTip* tooltip)
{
    // With display info already there nothing is done, so the default is not written again over a
    // later choice.
    if (HasDspInfo())
        return true;
    if (!CRadioButtons::Init(tooltip))
        return false;
    IDataMgr* data = GetDataMgr();
    std::string feature;
    std::vector<std::string> fallback;
    std::string current;
    // Each step depends on the one before, and a failure at any of them leaves the setting alone.
    // Only the first "DefaultOption" value counts, and it is written only when the current setting
    // differs from it.
    if (data->GetFeature(GetName(), feature) &&
        data->GetFeatureAttribute(feature, "DefaultOption", fallback) == S_OK &&
        !fallback.empty() && data->GetSetting(feature, current) == S_OK &&
        current != fallback.front())
        (void)data->SetCurrentOptionString(feature, fallback.front());
    return true;
}

void CRadioButtons_Units::UpdateWindow(uint32_t flags, bool /*valueChanged*/)
{
    // The rebuild has to come first, because UpdateStateWindow works on the button list.
    if ((flags & kChangeRebound) != 0)
        UpdateText();
    UpdateStateWindow();
}

} // namespace Qvpf
