// Controls of a display's window: creation, dispatch, the update cycle, validation and help.
#include "ui/sheet/CDspBasic.h"

#include <list>
#include <stdexcept>

#include "core/interfaces/IDataMgr.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/SheetSettingNames.h"
#include "platform/WinCommCtrl.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Runs the controls of a dialog window described by a layout node. The constructor reads the
// node's attributes, Attach ties the display to its window, and CreateControls builds the controls
// and passes them to AddControl; Attach has to come first, because the creator is given the stored
// window. Messages enter through OnMessage, and most handlers pass them to the one control that
// FindControl picks. Updates, validation and leaving instead walk the whole control list in layout
// order.
constexpr int kToolTipWidth = 256;
// The palette messages, which the layer's headers do not name.
constexpr UINT kWmQueryNewPalette = 0x030F;
constexpr UINT kWmPaletteChanged = 0x0311;

} // namespace

CDspBasic::CDspBasic(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, std::string layoutName,
                     bool changeable)
    : CDspBase(systemUIInfo, dataMgr, std::move(layoutName), changeable)
{
    // Without a data manager the display keeps its defaults: template id 0, no help topic and an
    // empty title.
    if (dataMgr == nullptr)
        return;
    std::u16string dlls;
    uint32_t id = 0;
    // The id is copied only on success, so a failed lookup leaves m_resourceId at 0. GetLayoutName
    // is virtual, but during construction an override in a derived class is not reached.
    if (dataMgr->GetResource(GetLayoutName(), "Resource", dlls, id))
        m_resourceId = id;
    m_helpTopic = dataMgr->GetLayoutAttrID("*HelpTopic:", GetLayoutName());
    // The same string receives the DLL list of the next lookup, so the list for the template must
    // not linger in it.
    dlls.clear();
    if (dataMgr->GetResource(GetLayoutName(), "Name", dlls, id) &&
        !dataMgr->LoadStringFromDlls(dlls, id, m_title))
        m_title.clear();
}

CDspBasic::~CDspBasic()
{
    // The controls go first: each may still reach the window or the tooltip.
    m_controls.clear();
}

// Takes ownership in every case: a control that fails Init is destroyed when the parameter goes
// out of scope. The tooltip passed to Init is a member of this display, so a control must not
// outlive the display.
bool CDspBasic::AddControl(std::unique_ptr<IDspControl> control)
{
    if (control == nullptr)
        return false;
    if (!control->Init(control->IsToolTipEnabled() ? &m_tooltip : nullptr))
        return false;
    m_controls.push_back(std::move(control));
    return true;
}

// The slot receives a CDspBasic pointer, so code reading it back must cast to CDspBasic first, not
// straight to a derived class.
void CDspBasic::Attach(HWND window)
{
    m_window = window;
    (void)SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(this));
    (void)m_tooltip.Create(window, kToolTipWidth);
}

LRESULT CDspBasic::OnMessage(CMsgInfo& message)
{
    switch (message.message) {
    case WM_DESTROY:
        return CloseHelpWindows(message);
    case WM_DRAWITEM:
        return OnDrawItem(message);
    case WM_NOTIFY:
        return OnNotify(message);
    case WM_HELP:
        return OnHelp(message);
    case WM_CONTEXTMENU:
        return OnContextMenu(message);
    // What a control did with these never reaches the dialog manager.
    case WM_COMMAND:
        (void)OnCommand(message);
        return 0;
    case WM_HSCROLL:
        (void)OnHScroll(message);
        return 0;
    case WM_CTLCOLORSTATIC:
        return OnCtlColorStatic(message);
    // Palette changes take the same path as an update request, so they too trigger the data
    // manager's OnEvent and refresh every control.
    case kWmQueryNewPalette:
    case kWmPaletteChanged:
    case kWmUpdateRequest:
        return OnUpdateRequest(message);
    case kWmHotKeyTable:
        (void)UpdateHotKeyTable();
        return 0;
    default:
        return 0;
    }
}

LRESULT CDspBasic::OnUpdateRequest(CMsgInfo& message)
{
    // This must precede the loop, so that the controls update from the settings as they stand
    // after the constraints have run.
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->OnEvent();
    LRESULT answer = 0;
    // The call sits on the right of |=, so every control is updated even when an earlier one has
    // already answered non-zero.
    for (const auto& control : m_controls)
        answer |= control->OnUpdate(message);
    return answer;
}

LRESULT CDspBasic::UpdateHotKeyTable()
{
    std::string table;
    // The texts are joined without a separator, so each control has to supply text that still
    // reads correctly next to its neighbours'.
    for (const auto& control : m_controls)
        table += control->GetHotKeyText();
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->SetCurrentOptionString(kSettingHotKeyTable, table);
    return 1;
}

LRESULT CDspBasic::OnInitDialog(CMsgInfo& /*message*/)
{
    return 0;
}

LRESULT CDspBasic::OnNotify(CMsgInfo& message)
{
    // This handler is public and may be called without OnMessage, so it checks the message kind
    // itself. A zero lParam must be stopped here because the switch below dereferences it.
    if (message.message != WM_NOTIFY || message.lParam == 0)
        return 0;
    switch (reinterpret_cast<const NMHDR*>(message.lParam)->code) {
    case NM_CLICK:
        return OnClick(message);
    case NM_DBLCLK:
        return OnDblClk(message);
    case LVN_ITEMCHANGED:
        return OnItemChanged(message);
    case LVN_KEYDOWN:
        return OnKeyDown(message);
    case TTN_GETDISPINFOW:
        return OnGetToolTipText(message);
    case UDN_DELTAPOS:
        return OnDeltaPos(message);
    case DTN_DATETIMECHANGE:
        return OnDateTimeChange(message);
    default:
        return 0;
    }
}

template <typename Call>
LRESULT CDspBasic::Forward(const CMsgInfo& message, Call call)
{
    // With no matching control the answer is 0, the same as for a message that OnMessage does not
    // handle.
    IDspControl* control = FindControl(message);
    return control != nullptr ? call(*control) : 0;
}

LRESULT CDspBasic::OnDrawItem(CMsgInfo& message)
{
    auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(message.lParam);
    return Forward(message, [&](IDspControl& c) { return c.OnDrawItem(item); });
}

LRESULT CDspBasic::OnCommand(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnCommand(message); });
}

LRESULT CDspBasic::OnHScroll(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnHScroll(message); });
}

LRESULT CDspBasic::OnDateTimeChange(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnDateTimeChange(message); });
}

LRESULT CDspBasic::OnDeltaPos(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnDeltaPos(message); });
}

LRESULT CDspBasic::OnClick(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnClick(message); });
}

LRESULT CDspBasic::OnDblClk(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnDblClk(message); });
}

LRESULT CDspBasic::OnItemChanged(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnItemChanged(message); });
}

LRESULT CDspBasic::OnKeyDown(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnKeyDown(message); });
}

LRESULT CDspBasic::OnGetToolTipText(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnGetToolTipText(message); });
}

LRESULT CDspBasic::OnCtlColorStatic(CMsgInfo& message)
{
    return Forward(message, [&](IDspControl& c) { return c.OnCtlColorStatic(message); });
}

LRESULT CDspBasic::InitControls(CMsgInfo& message)
{
    // All controls are initialised before the focus is moved, so the focused control is already
    // set up when it receives it.
    for (const auto& control : m_controls)
        (void)control->InitDisplay(message);
    if (m_focusControl.empty() || GetDataMgr() == nullptr)
        return 1;
    std::u16string dlls;
    uint32_t id = 0;
    try {
        // An unknown name can show itself in two ways, a false answer or an exception; both end
        // with 1, which lets the dialog manager set its default focus.
        if (!GetDataMgr()->GetResource(m_focusControl, "Resource", dlls, id))
            return 1;
    } catch (const std::invalid_argument&) {
        // A name the layout does not hold leaves the dialog manager's default focus.
        return 1;
    }
    (void)SetFocus(GetDlgItem(m_window, static_cast<int>(id)));
    return 0;
}

LRESULT CDspBasic::CloseHelpWindows(CMsgInfo& /*message*/)
{
    std::u16string helpFile;
    if (GetSystemUIInfo() == nullptr || !GetSystemUIInfo()->GetHelpFile(helpFile))
        return 0;
    // HH_GET_WIN_HANDLE only asks for the window and opens nothing. Without this test HH_CLOSE_ALL
    // would run even when this sheet's help is not showing.
    if (HtmlHelpW(GetDesktopWindow(), helpFile.c_str(), HH_GET_WIN_HANDLE,
                  reinterpret_cast<DWORD_PTR>(u"main")) != nullptr)
        (void)HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
    return 0;
}

LRESULT CDspBasic::OnContextMenu(CMsgInfo& message)
{
    IDspControl* control = FindControl(message);
    // The pointer may be over a control's title, which is a window of its own, so the title
    // windows are tried when no control matches directly.
    if (control == nullptr)
        control = FindControlByTitle(message);
    return control != nullptr ? control->OnContextMenu(message) : 0;
}

LRESULT CDspBasic::OnHelp(CMsgInfo& message)
{
    IDspControl* control = FindControl(message);
    if (control == nullptr)
        control = FindControlByTitle(message);
    return control != nullptr ? control->OnHelp(message) : 0;
}

bool CDspBasic::ValidateAll(intptr_t argument)
{
    std::string current;
    // The status is ignored: `current` starts empty, so without a data manager a display with a
    // layout name counts as not shown.
    if (GetDataMgr() != nullptr)
        (void)GetDataMgr()->GetSetting(kSettingCurrentDisplay, current);
    const bool shown = current == GetLayoutName();
    for (const auto& control : m_controls) {
        // SkipValidation is asked only while the display is not the current one; on the current
        // display every control must pass.
        if (!shown && control->SkipValidation())
            continue;
        if (!control->Validate(argument))
            return false;
    }
    return true;
}

bool CDspBasic::NotifyControlsLeave(intptr_t argument)
{
    // The answers are dropped, so no control can prevent leaving or keep the others from being
    // told.
    for (const auto& control : m_controls)
        (void)control->OnLeave(argument);
    return true;
}

IDspControl* CDspBasic::FindControl(const CMsgInfo& message)
{
    // 0 stands for "no id" and disables id matching below. WM_COMMAND carries the id in the low
    // word and a notification code in the high word: 0x030003E9 yields 0x03E9, which is 1001.
    int id = 0;
    if (message.message == WM_DRAWITEM)
        id = static_cast<int>(message.wParam);
    else if (message.message == WM_NOTIFY && message.lParam != 0)
        id = static_cast<int>(reinterpret_cast<const NMHDR*>(message.lParam)->idFrom);
    else if (message.message == WM_COMMAND)
        id = LOWORD(message.wParam);
    const HWND target = GetMessageTargetWindow(message);
    // Each control is tested by window and then by id before the next one is tried, so an earlier
    // control matching by id wins over a later one matching by window.
    for (const auto& control : m_controls) {
        if (target != nullptr && control->MatchHwnd(target))
            return control.get();
        if (id != 0 && control->MatchId(id))
            return control.get();
    }
    return nullptr;
}

IDspControl* CDspBasic::FindControlByTitle(const CMsgInfo& message)
{
    const HWND target = GetMessageTargetWindow(message);
    for (const auto& control : m_controls)
        if (control->MatchTitleHwnd(target))
            return control.get();
    return nullptr;
}

void CDspBasic::ApplyUnitsDefault()
{
    IDataMgr* data = GetDataMgr();
    if (data == nullptr)
        return;
    std::vector<std::string> values;
    std::string current;
    // The order of the tests matters: values.front() is reached only after the list is known to be
    // non-empty. Nothing is written when the units already equal the default or cannot be read.
    if (data->GetFeatureAttribute("Units", "DefaultOption", values) != S_OK || values.empty() ||
        data->GetSetting("Units", current) != S_OK || current == values.front())
        return;
    (void)data->SetCurrentOptionString("Units", values.front());
}

void CDspBasic::CreateControls()
{
    if (GetDataMgr() == nullptr || GetSystemUIInfo() == nullptr)
        return;
    std::list<std::string> names;
    if (!GetDataMgr()->EnumLayout(GetLayoutName(), names, false))
        return;
    const std::unique_ptr<IDspControlCreator> creator =
        MakeControlCreator(*GetDataMgr(), *GetSystemUIInfo());
    if (creator == nullptr)
        return;
    for (const std::string& name : names) {
        std::unique_ptr<IDspControl> control =
            creator->Create(name, m_window, GetLayoutName(), m_userData);
        // A null control means the creator made nothing for this node, which is passed over
        // silently. Only a failed AddControl reaches the trace, and by then the control has been
        // moved away, so the text uses the node's name.
        if (control == nullptr || AddControl(std::move(control)))
            continue;
        const std::string line =
            "CDspBasic: control " + name + " of " + GetLayoutName() + " failed its Init\n";
        OutputDebugStringA(line.c_str());
    }
}

} // namespace Qvpf
