// The control base.
#include "ui/controls/CCtrlBase.h"

#include <algorithm>
#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/util/MessageText.h"
#include "core/util/TextConvert.h"
#include "ui/controls/CTitleFont.h"
#include "ui/controls/CMenuEntry.h"
#include "ui/sheet/CDspCreator.h"
#include "ui/sheet/CDspDlg.h"
#include "ui/sheet/UICommands.h"
#include "ui/printer/CSystemUIInfo.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/CToolTip.h"
#include "ui/sheet/SheetSettingNames.h"
#include "platform/WinCommCtrl.h"
#include "platform/WinGdi.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Layout type ids of the nodes whose tooltips differ.
constexpr int32_t kTypeStaticText = 5;
// The type ids select the source of the text in OnGetToolTipText; a type that has no case there
// falls to the feature's display name.
constexpr int32_t kTypeComboBox = 9;
constexpr int32_t kTypeIconicComboBox = 10;
constexpr int32_t kTypeListBox = 11;
constexpr int32_t kTypeEditBox = 12;
constexpr int32_t kTypeEditComboBox = 13;
constexpr int32_t kTypePushButton = 14;
constexpr int32_t kTypeRadioButtons = 15;
constexpr int32_t kTypeCheckBox = 18;
constexpr int32_t kTypeSpinEditBox = 19;
constexpr int32_t kTypeDateTime = 24;
constexpr int32_t kTypeSlider = 25;
constexpr int32_t kTypeMenuItem = 27;

// Exact, case-sensitive match. The empty name of a control without a model matches none of the
// lists used below, so such a control takes the fallback of its case.
bool IsOneOf(const std::string& feature, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const char* name) { return feature == name; });
}

// The character after the first '&', as UTF-8; empty without one.
std::string AcceleratorOf(const std::u16string& text)
{
    const size_t mark = text.find(u'&');
    // A '&' at the very end has no letter after it and counts as none. For "Pa&per" the mark is at
    // 2 and the size is 6, so the answer is "p".
    if (mark == std::u16string::npos || mark + 1 >= text.size())
        return {};
    return WideToUtf8(text.substr(mark + 1, 1));
}

bool IsShownState(int32_t state)
{
    return state != kDspStateDisabled && state != kDspStateHidden;
}

// Folds a null manager, a failed read and an empty value list into an empty string, so that
// ApplyPermission can compare the result directly.
std::string FirstValue(IDataMgr* data, const std::string& feature, const char* attribute)
{
    std::vector<std::string> values;
    if (data == nullptr || data->GetFeatureAttribute(feature, attribute, values) != S_OK ||
        values.empty())
        return {};
    return values.front();
}

} // namespace

// Looks the windows up once, so the dialog must already hold its items when the control is made;
// the handles are not searched for again. An item the layout does not give keeps id 0 and a null
// handle, which the Match methods refuse. The model stays null until Init, and the accessors below
// allow for that.
CCtrlBase::CCtrlBase(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName, int captionId)
    : m_systemUIInfo(systemUIInfo), m_dataMgr(dataMgr), m_dialog(dialog),
      m_layoutName(std::move(layoutName)), m_captionId(captionId)
{
    if (dataMgr != nullptr) {
        std::u16string dlls;
        uint32_t id = 0;
        // `dlls` is only a required output here; the id alone is used.
        if (dataMgr->GetResource(m_layoutName, "Resource", dlls, id)) {
            m_controlId = static_cast<int>(id);
            m_controlWindow = GetDlgItem(dialog, m_controlId);
        }
        if (dataMgr->GetResource(m_layoutName, "Title", dlls, id)) {
            m_titleId = static_cast<int>(id);
            m_titleWindow = GetDlgItem(dialog, m_titleId);
        }
    }
    // Outside the null check because the destructor releases without any condition: each
    // constructed control must count exactly once.
    CTitleFont::AddControl();
}

CCtrlBase::~CCtrlBase()
{
    // Drops the model before the release call; left to the member's own destruction, it would go
    // after it.
    m_dspInfo.reset();
    CTitleFont::ReleaseControl();
}

bool CCtrlBase::Init(CToolTip* tooltip)
{
    // The model doubles as the mark of an initialised control: a repeated call neither replaces it
    // nor registers the tooltip a second time.
    if (m_dspInfo != nullptr)
        return true;
    std::string keyword;
    // The keyword only picks the class of the model below. A failed lookup clears it, so that
    // nothing half-written is used.
    if (m_dataMgr == nullptr || !m_dataMgr->GetFeature(m_layoutName, keyword))
        keyword.clear();
    // Unbound: the first update binds it, so its title is set then.
    m_dspInfo = CreateDspInfo(m_dataMgr, keyword, nullptr);
    // Only the control's own item is registered, not its title.
    if (tooltip != nullptr && m_controlWindow != nullptr)
        (void)tooltip->AddTool(m_controlWindow);
    // Tested after the model exists, so a control hidden here still has a model for its later
    // updates.
    if (!IsFeatureAvailable()) {
        ShowState(kDspStateHidden, nullptr);
        return false;
    }
    return true;
}

void CCtrlBase::ShowState(int32_t state, HWND window)
{
    const BOOL enabled = state != kDspStateDisabled && state != kDspStateHidden;
    const int show = state == kDspStateHidden ? SW_HIDE : SW_SHOW;
    if (window != nullptr) {
        (void)ShowWindow(window, show);
        (void)EnableWindow(window, enabled);
        return;
    }
    // Either part may be missing from the layout or the dialog, which leaves its handle null; the
    // other part is still switched.
    for (HWND part : {m_controlWindow, m_titleWindow}) {
        if (part == nullptr)
            continue;
        (void)ShowWindow(part, show);
        (void)EnableWindow(part, enabled);
    }
}

void CCtrlBase::RefreshState()
{
    ShowCurrentState(nullptr);
}

void CCtrlBase::ShowCurrentState(HWND window)
{
    // Goes through the effective state, not the model's raw one, so missing permission and a
    // missing feature also show in the window.
    ShowState(GetEffectiveState(window), window);
}

bool CCtrlBase::MatchId(int id)
{
    // Id 0 means the layout gave no "Resource"; without the first test such a control would claim
    // any message that carries id 0.
    return id != 0 && id == m_controlId;
}

bool CCtrlBase::MatchHwnd(HWND window)
{
    // The null test keeps a control without an item from matching a message without a window.
    return window != nullptr && window == m_controlWindow;
}

bool CCtrlBase::MatchTitleHwnd(HWND window)
{
    return window != nullptr && window == m_titleWindow;
}

LRESULT CCtrlBase::OnUpdate(CMsgInfo& /*message*/)
{
    // Must run before LoadValue: the value is read under the feature bound here, and a select
    // model looks it up in the option list refreshed here.
    const uint32_t flags = GetChangeFlags();
    const bool valueChanged = m_dspInfo != nullptr && m_dspInfo->LoadValue();
    UpdateWindow(flags, valueChanged);
    return 0;
}

uint32_t CCtrlBase::GetChangeFlags()
{
    uint32_t flags = 0;
    // Rebinding comes first, since state and options are both asked for by the feature name it
    // sets. A rebind together with a new state gives 1 | 2 = 3.
    if (RebindFeature())
        flags |= kChangeRebound;
    if (m_dspInfo != nullptr && m_dspInfo->UpdateState())
        flags |= kChangeState;
    if (m_dspInfo != nullptr && m_dspInfo->UpdateOptions())
        flags |= kChangeOptions;
    return flags;
}

void CCtrlBase::UpdateText()
{
    SetWindowTextFromDisplay();
}

void CCtrlBase::UpdateStateWindow()
{
    RefreshState();
}

void CCtrlBase::UpdateWindow(uint32_t flags, bool valueChanged)
{
    // The title depends on the binding, so it is rebuilt only with that flag, while the state is
    // shown again after any change. Flags of 4 without a new value refresh the state and leave the
    // title alone.
    if ((flags & kChangeRebound) != 0)
        UpdateText();
    if (flags != 0 || valueChanged)
        UpdateStateWindow();
}

bool CCtrlBase::RebindFeature()
{
    if (m_dspInfo == nullptr)
        return false;
    std::string keyword;
    // A node whose feature cannot be found is bound to the empty keyword and does not hold on to
    // its former feature.
    if (m_dataMgr == nullptr || !m_dataMgr->GetFeature(m_layoutName, keyword))
        keyword.clear();
    return m_dspInfo->SetFeature(keyword);
}

bool CCtrlBase::TextFits(HWND window)
{
    // Room for 255 characters and the terminator; a longer window text is measured by its first
    // 255 only.
    WCHAR text[256] = {};
    const int length = GetWindowTextW(window, text, 256);
    RECT needed{};
    // DT_CALCRECT draws nothing: it only widens `needed` to the size of the text. The device
    // context must be released on the same window.
    const HDC dc = GetDC(window);
    (void)DrawTextW(dc, text, length, &needed, DT_CALCRECT);
    (void)ReleaseDC(window, dc);
    RECT client{};
    (void)GetClientRect(window, &client);
    // Strictly less: text exactly as wide as the client area counts as not fitting.
    return needed.right - needed.left < client.right - client.left;
}

void CCtrlBase::SetWindowTextFromDisplay()
{
    // Besides giving the title, this call normally keeps the text in m_displayText, from which
    // OnGetToolTipText later answers.
    const std::u16string text = GetDisplayText();
    // Through the accessor: a check box or a button is its own caption.
    (void)SetDlgItemTextW(m_dialog, GetTitleId(), text.c_str());
    ApplyTitleFont();
}

bool CCtrlBase::GetAction(std::string& action)
{
    // `action` is written only on success, so the caller's string survives a false answer.
    std::vector<std::string> values;
    if (m_dataMgr == nullptr ||
        m_dataMgr->GetFeatureAttribute(GetFeatureName(), "*Action:", values) != S_OK ||
        values.empty())
        return false;
    action = values.front();
    return true;
}

bool CCtrlBase::IsOpenAction()
{
    std::string action;
    // Looks at the first value alone; the name of the dialog or menu to open plays no part.
    return GetAction(action) && (action == "OpenDialog" || action == "OpenMenu");
}

std::string CCtrlBase::GetFeatureName() const
{
    // Empty before Init. Attribute reads and tooltip choices made that early therefore work with
    // an empty feature name.
    return m_dspInfo != nullptr ? m_dspInfo->GetFeatureName() : std::string();
}

int32_t CCtrlBase::GetDisplayState() const
{
    // The 0 given before Init is neither the disabled nor the hidden state, so ShowState would
    // show and enable the control.
    return m_dspInfo != nullptr ? m_dspInfo->GetState() : 0;
}

std::u16string CCtrlBase::GetFeatureDisplayName() const
{
    return m_dspInfo != nullptr ? m_dspInfo->GetFeatureDisplayName() : std::u16string();
}

std::u16string CCtrlBase::GetDisplayText()
{
    std::u16string suffix;
    // With caption id 0 no string is loaded and the suffix stays empty. Leaving early here also
    // leaves m_displayText at its former value.
    if (m_captionId != 0 &&
        (m_dataMgr == nullptr || !m_dataMgr->LoadString(static_cast<UINT>(m_captionId), suffix)))
        return GetFeatureDisplayName();
    // The suffix goes on after the variant is chosen, so it takes no part in the choice: a variant
    // "Size" with a suffix ":" gives "Size:".
    m_displayText = SelectTextVariant(GetFeatureDisplayName()) + suffix;
    return m_displayText;
}

bool CCtrlBase::IsFeatureAvailable()
{
    std::vector<std::string> features;
    std::string keyword;
    // Asks the layout for the keyword and not the model, because Init calls this while the model
    // is still unbound. A failed or empty feature list makes the control unavailable, just as an
    // unknown node does.
    if (m_dataMgr == nullptr || m_dataMgr->GetFeatureNames(features) != S_OK || features.empty() ||
        !m_dataMgr->GetFeature(m_layoutName, keyword))
        return false;
    return std::find(features.begin(), features.end(), keyword) != features.end();
}

std::u16string CCtrlBase::SelectTextVariant(std::u16string_view text)
{
    // The key is the layout name, not the feature, so two controls on one feature may show
    // different variants.
    return SelectMessageVariant(m_layoutName, text);
}

void CCtrlBase::MoveByDialogUnits(uint64_t offset, HWND window)
{
    // The signed casts let each half be negative, which moves the window right or down: a low half
    // of 0xFFFFFFFF is -1. The offset 0x0000000200000004 means 4 units left and 2 up.
    const auto across = static_cast<int32_t>(offset & 0xFFFFFFFFu);
    const auto down = static_cast<int32_t>(offset >> 32);
    const HDC dc = GetDC(m_dialog);
    TEXTMETRICW metrics{};
    (void)GetTextMetricsW(dc, &metrics);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    (void)ReleaseDC(m_dialog, dc);
    // A horizontal unit is a quarter of the average character width, a vertical one an eighth of
    // the height, both cut to whole pixels. At 96 dpi, width 8 and height 16 give 2 and 2, so 4
    // units left and 2 up move the window by 8 and 4 pixels.
    const int unitX = MulDiv(metrics.tmAveCharWidth, dpi, 96) / 4;
    const int unitY = MulDiv(metrics.tmHeight, dpi, 96) / 8;
    RECT rect{};
    (void)GetWindowRect(window, &rect);
    // GetWindowRect answers in screen coordinates, but MoveWindow expects a child's position in
    // its parent's client area, hence the conversion. The size is taken from the same rectangle
    // and stays unchanged.
    POINT corner{rect.left, rect.top};
    (void)ScreenToClient(m_dialog, &corner);
    (void)MoveWindow(window, corner.x - unitX * across, corner.y - unitY * down,
                     rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

std::string CCtrlBase::GetHelpTopic(CMsgInfo* /*message*/)
{
    // An empty topic means no help: OnContextMenu and OnHelp both stop on it.
    return m_dataMgr != nullptr ? m_dataMgr->GetLayoutAttrID("*HelpTopic:", m_layoutName)
                                : std::string();
}

LRESULT CCtrlBase::OnGetToolTipText(CMsgInfo& message)
{
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
    if (request == nullptr || m_dataMgr == nullptr)
        return 0;
    const int32_t type = m_dataMgr->GetLayoutTypeID(m_layoutName);
    const std::string feature = GetFeatureName();
    std::u16string raw;
    switch (type) {
    case kTypeStaticText:
        // Only these titles hand on their kept text; for other static texts `raw` stays empty.
        if (IsOneOf(feature,
                    {"BiFoldSingleTitle", "BiFoldMultipleTitle", "CTriFoldSingleTitle",
                     "ZTriFoldSingleTitle", "2StapleTitle", "4StapleTitle", "PrintPositionTitle"}))
            raw = m_displayText;
        break;
    case kTypeComboBox:
    case kTypeIconicComboBox:
    case kTypeListBox:
    case kTypeEditBox:
    case kTypeEditComboBox:
    case kTypeRadioButtons:
    case kTypeCheckBox:
    case kTypeSpinEditBox:
    case kTypeDateTime:
    case kTypeSlider:
        // The listed features show their plain name. The others show the text last kept, which may
        // carry the caption suffix.
        raw = IsOneOf(feature, {"BookletFinishing", "BookletLayout", "BindEdge", "Divide", "Units"})
                  ? GetFeatureDisplayName()
                  : m_displayText;
        break;
    case kTypePushButton:
    case kTypeMenuItem:
        raw = IsOneOf(feature, {"OK", "Cancel", "Defaults", "DefaultAll", "Help"})
                  ? GetFeatureDisplayName()
                  : m_displayText;
        break;
    default:
        raw = GetFeatureDisplayName();
        break;
    }
    // The tooltip reads the text after this returns: it lives in the member.
    m_displayText = StripAccelerator(SelectTextVariant(raw));
    // Only a pointer is handed over, so it holds until m_displayText next changes, through
    // GetDisplayText, SetDisplayText or another tooltip request.
    request->lpszText = m_displayText.data();
    return 0;
}

LRESULT CCtrlBase::OnContextMenu(CMsgInfo& message)
{
    const std::string topic = GetHelpTopic(&message);
    if (topic.empty())
        return 0;
    // The words are read as signed because a monitor left of or above the primary one has negative
    // coordinates: 0xFFF6 is -10, not 65526.
    const POINT at{static_cast<int16_t>(LOWORD(message.lParam)),
                   static_cast<int16_t>(HIWORD(message.lParam))};
    if (m_dataMgr == nullptr)
        return 0;
    return TrackHelpMenu(m_systemUIInfo, *m_dataMgr, m_dialog, topic, at) ? 1 : 0;
}

LRESULT CCtrlBase::OnHelp(CMsgInfo& message)
{
    if (m_dataMgr == nullptr)
        return 0;
    std::string pressed;
    (void)m_dataMgr->GetSetting(kSettingHelpHotKeyDown, pressed);
    // The flag is used up by this one request: it is set back to "False", so that the next request
    // shows the help again.
    if (pressed == "True") {
        // The help key's own help request: the key's handler has shown the help already.
        (void)m_dataMgr->SetCurrentOptionString(kSettingHelpHotKeyDown, "False");
        (void)SetFocus(m_controlWindow);
        return 0;
    }
    std::u16string helpFile;
    const std::string topic = GetHelpTopic(&message);
    if (m_systemUIInfo == nullptr || !m_systemUIInfo->GetHelpFile(helpFile) || topic.empty())
        return 0;
    // Joins file and topic in the form HTML Help expects, such as "guide.chm::/page.htm". The
    // desktop is passed as the caller, so the help window is not tied to the dialog.
    const std::u16string target = helpFile + u"::" + Utf8ToWide(topic);
    (void)HtmlHelpW(GetDesktopWindow(), target.c_str(), HH_DISPLAY_TOPIC, 0);
    return 0;
}

bool CCtrlBase::IsToolTipEnabled()
{
    // Starts empty, so tooltips stay on when the setting cannot be read or there is no data
    // manager.
    std::string value;
    if (m_dataMgr != nullptr)
        (void)m_dataMgr->GetSetting(kSettingUseToolTip, value);
    return value != "Off";
}

std::string CCtrlBase::GetHotKeyText()
{
    if (m_dspInfo == nullptr || !IsShownState(m_dspInfo->GetState()))
        return {};
    std::string letter = AcceleratorOf(SelectTextVariant(m_dspInfo->GetFeatureDisplayName()));
    // A letter in the name wins over the options. Without one, only a select model is searched
    // further, since its options may carry letters of their own.
    if (!letter.empty() || dynamic_cast<CDspInfo_Select*>(m_dspInfo.get()) == nullptr)
        return letter;
    std::string letters;
    // Disabled and hidden options are passed over without ending the search, but a shown one
    // without '&' ends it. Options "&A4", "&Letter", "Other" and "&Legal", with these texts as
    // their variants, give "AL".
    for (uint32_t i = 0; i < m_dspInfo->GetOptionCount(); ++i) {
        if (!IsShownState(m_dspInfo->GetOptionState(i)))
            continue;
        const std::u16string text = SelectTextVariant(m_dspInfo->GetOptionText(i));
        if (text.find(u'&') == std::u16string::npos)
            break;
        letters += AcceleratorOf(text);
    }
    return letters;
}

INT_PTR CCtrlBase::RunOptionAction(uint32_t index)
{
    // `index` counts all options, hidden ones included; a position in a visible list must be
    // converted first.
    if (m_dataMgr == nullptr || m_dspInfo == nullptr || index >= m_dspInfo->GetOptionCount())
        return 0;
    std::vector<std::string> values;
    if (m_dataMgr->GetOptionAttribute(GetFeatureName(), m_dspInfo->GetOptionKey(index),
                                      "*Action:", values) != S_OK ||
        values.size() < 2 || values[0] != "OpenDialog")
        return 0;
    return OpenDialogByName(values[1]);
}

INT_PTR CCtrlBase::OpenDialogByName(const std::string& name)
{
    // Without the sheet information the dialog is built as one that may not change settings.
    const bool mayChange = m_systemUIInfo != nullptr && m_systemUIInfo->mayChange != 0;
    // Owns the dialog for the whole modal run and destroys it on return; `dialog` below only
    // borrows it.
    const std::unique_ptr<CDspBase> made =
        CDspCreator::CreateDialog(m_systemUIInfo, m_dataMgr, mayChange, name);
    auto* dialog = dynamic_cast<CDspDlg*>(made.get());
    if (dialog == nullptr)
        return 0;
    dialog->SetOwnerWindow(m_dialog);
    // These two dialogs run through the paper size command, which is also given this control's
    // window.
    if (name == "DLG_D052_CustomForm" || name == "DLG_D007_AdvancedPaperSelection")
        return static_cast<INT_PTR>(
            CUICmd_OpenDlg_CustomPaperSize(dialog, m_dataMgr, m_controlWindow).Execute());
    return static_cast<INT_PTR>(CUICmd_OpenDlg(dialog, m_dataMgr).Execute());
}

void CCtrlBase::ApplyTitleFont()
{
    if (!UseBoldTitle())
        return;
    // Uses the same virtual GetTitleId as SetWindowTextFromDisplay, so a class that redirects its
    // caption gets the font on the item that holds the text.
    CTitleFont::Apply(GetDlgItem(m_dialog, GetTitleId()));
}

bool CCtrlBase::UseBoldTitle()
{
    std::string value;
    return m_dataMgr == nullptr ||
           m_dataMgr->GetDescriptionValue("*SetTitleFont_NonBold:", value) != S_OK ||
           value != "True";
}

bool CCtrlBase::HasPermission()
{
    // Missing sheet information counts as no permission.
    return m_systemUIInfo != nullptr && m_systemUIInfo->mayChange != 0;
}

int32_t CCtrlBase::ApplyPermission(int32_t state)
{
    // Only states up to kDspStateChecked are reduced to disabled below; a higher one is answered
    // as it came.
    if (state > kDspStateChecked)
        return state;
    // Outside the device sheet no feature is exempt, so its attributes are not even read.
    if (m_systemUIInfo == nullptr || m_systemUIInfo->sheetKind != kDeviceSheet)
        return kDspStateDisabled;
    const std::string feature = GetFeatureName();
    const std::string kind = FirstValue(m_dataMgr, feature, "*OEMDataType:");
    if (kind == "EXTERNAL")
        return state;
    // Both attributes must agree: "EXTERNAL_PRINTERDATA" with another or no "*FeatureProperty:"
    // ends up disabled.
    if (kind == "EXTERNAL_PRINTERDATA" &&
        FirstValue(m_dataMgr, feature, "*FeatureProperty:") == "DEVICE_COMMUNICATION")
        return state;
    return kDspStateDisabled;
}

int32_t CCtrlBase::GetEffectiveState(HWND /*window*/)
{
    int32_t state = GetDisplayState();
    if (!HasPermission())
        state = ApplyPermission(state);
    // Availability is decided last and overrides the rest: a feature the device lacks is hidden
    // even if permission left it enabled.
    return IsFeatureAvailable() ? state : kDspStateHidden;
}

} // namespace Qvpf
