// Owner-drawn combo boxes.
#include "ui/controls/CComboBox.h"

#include <algorithm>
#include <vector>

#include "core/constraints/CCstMessageCreator.h"
#include "core/interfaces/IDataMgr.h"
#include "core/util/HostInfo.h"
#include "core/util/MessageText.h"
#include "ui/settings/UiQueries.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/CToolTip.h"
#include "ui/sheet/IsolationAware.h"
#include "ui/sheet/SheetSettingNames.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinSystem.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Either change makes the list's strings stale, so UpdateWindow rebuilds the list for both.
constexpr uint32_t kChangeRefill = kChangeRebound | kChangeOptions;

// ERROR_INTERNAL_ERROR: what a failure without a last error reports.
constexpr DWORD kErrorInternal = 1359;

using LoadIconWithScaleDownFn = HRESULT(WINAPI*)(HINSTANCE, LPCWSTR, int, int, HICON*);

HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    // Converting 0 would give S_OK and report a failure as success, hence the substitute, which
    // becomes 0x8007054F.
    if (error == 0)
        return HRESULT_FROM_WIN32(kErrorInternal);
    // A value that is already negative as an HRESULT passes unchanged; a plain code is wrapped, so
    // 5 becomes 0x80070005. Every result of this function is therefore a failure.
    if (static_cast<HRESULT>(error) < 0)
        return static_cast<HRESULT>(error);
    return HRESULT_FROM_WIN32(error);
}

// Found inside the context, so that the common controls it names are the ones bound; the module
// stays loaded for the process.
LoadIconWithScaleDownFn ScaleDownEntry()
{
    // The lookup runs once per process and its answer is kept, a null one included.
    static const auto entry = [] {
        const HMODULE module = LoadLibraryW(u"Comctl32.dll");
        return module != nullptr
                   ? reinterpret_cast<LoadIconWithScaleDownFn>(reinterpret_cast<void (*)()>(
                         GetProcAddress(module, "LoadIconWithScaleDown")))
                   : nullptr;
    }();
    return entry;
}

// Windows 5.1 and later let a combo say how many items its list shows.
bool HasMinVisible()
{
    static const bool answer = IsOsVersionAtLeast(5, 1);
    return answer;
}

bool IsVistaOrLater()
{
    static const bool answer = IsOsVersionAtLeast(6);
    return answer;
}

int DpiOf(HWND window, int index)
{
    const HDC dc = GetDC(window);
    if (dc == nullptr)
        return 96;
    const int dpi = GetDeviceCaps(dc, index);
    (void)ReleaseDC(window, dc);
    // Falling back to 96 makes the scaling by dpi / 96 neutral instead of collapsing sizes to
    // zero.
    return dpi > 0 ? dpi : 96;
}

bool HasOwnerDrawFixedStyle(HWND window)
{
    return (static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)) & CBS_OWNERDRAWFIXED) != 0;
}

void DestroyUnlessShared(HICON icon, bool shared)
{
    // Shared icons belong to the system and must not be destroyed.
    if (icon != nullptr && !shared)
        (void)DestroyIcon(icon);
}

} // namespace

HRESULT IsolationAwareLoadIconWithScaleDown(HINSTANCE module, LPCWSTR name, int cx, int cy,
                                            HICON* icon)
{
    // The scope has to be active before ScaleDownEntry is called, because the first call decides
    // for good which common controls library is bound.
    CIsolationScope scope;
    if (!scope.Active())
        return LastErrorResult();
    const LoadIconWithScaleDownFn entry = ScaleDownEntry();
    if (entry == nullptr)
        return LastErrorResult();
    const HRESULT result = entry(module, name, cx, cy, icon);
    scope.Deactivate();
    return result;
}

CComboBox::CComboBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                     std::string layoutName)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), 0)
{}

CComboBox::~CComboBox()
{
    // One flag serves both icons because both come from LoadStateIcon, whose choice depends on the
    // Windows version and so does not change while the process runs.
    DestroyUnlessShared(m_warningIcon, m_systemIconsShared);
    DestroyUnlessShared(m_informationIcon, m_systemIconsShared);
    // The marked icon is always a shared one.
}

bool CComboBox::Init(CToolTip* tooltip)
{
    // A second call succeeds without doing anything, so a tooltip passed then is not attached.
    if (HasDspInfo())
        return true;
    // The base class gets no tooltip; AttachToolTip registers the combo's window instead, once the
    // base has been set up.
    if (!CCtrlBase::Init(nullptr))
        return false;
    AttachToolTip(tooltip);
    return true;
}

void CComboBox::AttachToolTip(CToolTip* tooltip)
{
    if (tooltip != nullptr && GetControlWindow() != nullptr)
        (void)tooltip->AddTool(GetControlWindow());
    // The pointer is kept but not owned, and null is allowed: UpdateToolTip then does nothing.
    m_toolTip = tooltip;
}

bool CComboBox::MatchHwnd(HWND window)
{
    if (window == nullptr || GetControlWindow() == nullptr)
        return false;
    if (window == GetControlWindow())
        return true;
    // The dropped list is a window of its own, not the combo's, so a message for it has to be
    // recognised through the combo's information.
    COMBOBOXINFO info{};
    // GetComboBoxInfo fails unless the size is filled in first.
    info.cbSize = sizeof(info);
    return GetComboBoxInfo(GetControlWindow(), &info) && window == info.hwndList;
}

LRESULT CComboBox::InitDisplay(CMsgInfo& message)
{
    // The heights are set before the first update fills the list.
    InitItemHeights();
    return OnUpdate(message);
}

LRESULT CComboBox::OnCommand(CMsgInfo& message)
{
    if (message.message != WM_COMMAND)
        return 0;
    switch (HIWORD(message.wParam)) {
    case CBN_DROPDOWN:
        // ComputeDroppedWidth worked the width out at the last refill; it is applied here, just
        // before the list appears.
        ApplyDroppedWidth();
        return 0;
    case CBN_CLOSEUP:
        return OnUpdate(message);
    // This notification means an accepted choice. A cancelled one arrives as CBN_SELENDCANCEL,
    // falls to the default and selects nothing.
    case CBN_SELENDOK:
        return OnSelChange(message);
    default:
        return 0;
    }
}

LRESULT CComboBox::OnSelChange(CMsgInfo& message)
{
    CDspInfo* info = GetDspInfo();
    // The combo answers -1 when nothing is selected, which the next test turns away before the
    // unsigned conversion.
    const LRESULT position = SendMessageW(GetControlWindow(), CB_GETCURSEL, 0, 0);
    if (info == nullptr || position < 0 || GetDataMgr() == nullptr)
        return 1;
    const auto shown = static_cast<uint32_t>(position);
    const uint32_t chosen = info->IndexFromShown(shown);
    // This has to be read before SelectOption, which may change the current index. Afterwards it
    // tells a repeated choice, which still runs the action, from a different option that was not
    // taken, which does not.
    const uint32_t previous = info->GetCurrentIndex();
    std::u16string strings;
    (void)GetDataMgr()->GetDefaultResourceDll("String", strings);
    CCstMessageCreator messages(GetDataMgr(), strings, GetDialogWindow());
    // Choosing the current option again still opens its dialog.
    if (info->SelectOption(&messages, shown) || chosen == previous)
        (void)RunOptionAction(chosen);
    RequestDialogUpdate(message);
    UpdateToolTip();
    return 1;
}

void CComboBox::UpdateWindow(uint32_t flags, bool valueChanged)
{
    const HWND combo = GetControlWindow();
    CDspInfo* info = GetDspInfo();
    // Hidden options get no entry, so list positions and option indexes drift apart: with A, a
    // hidden B and C, option 2 sits at position 1. Code that crosses between the two must go
    // through CountShown or IndexFromShown.
    if ((flags & kChangeRefill) != 0 && info != nullptr) {
        (void)SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        int widest = 0;
        for (uint32_t i = 0; i < info->GetOptionCount(); ++i) {
            if (info->GetOptionState(i) == kDspStateHidden)
                continue;
            const std::u16string text = FormattedOptionText(i);
            (void)SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            widest = std::max(widest, MeasureText(text));
        }
        // Besides the width this decides m_truncated, which UpdateToolTip reads at the end of the
        // update.
        ComputeDroppedWidth(widest);
    }
    // The selection is set after the refill because resetting the content also drops the
    // selection.
    if (info != nullptr)
        (void)SendMessageW(combo, CB_SETCURSEL, info->CountShown(info->GetCurrentIndex()), 0);
    CCtrlBase::UpdateWindow(flags, valueChanged);
    UpdateToolTip();
}

LRESULT CComboBox::OnDrawItem(DRAWITEMSTRUCT* item)
{
    // A pure focus change draws nothing, and an item id of -1, sent for an empty combo, has no
    // option to draw.
    if (item == nullptr || (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 ||
        static_cast<int>(item->itemID) < 0)
        return 0;
    // The helpers change the state and the rectangle, so they work on a copy and the caller's
    // structure stays as it came.
    DRAWITEMSTRUCT draw = *item;
    CDspInfo* info = GetDspInfo();
    // The combo does not know which options are disabled, so the flag is added here for the colour
    // helpers to see.
    if (info != nullptr && info->GetOptionState(OptionAt(draw.itemID)) == kDspStateDisabled)
        draw.itemState |= ODS_DISABLED;
    // Both colour helpers return the previous value, which is put back at the end so that the
    // device context leaves as it arrived. The background has to be filled before icons and text,
    // or it would cover them.
    const COLORREF text = SetItemTextColor(draw);
    const COLORREF background = FillItemBackground(draw);
    DrawItemIcons(draw);
    DrawItemText(draw);
    (void)SetTextColor(draw.hDC, text);
    (void)SetBkColor(draw.hDC, background);
    return 1;
}

COLORREF CComboBox::SetItemTextColor(const DRAWITEMSTRUCT& item)
{
    // Disabled is tested first, so a selected disabled item keeps the grey text.
    if ((item.itemState & ODS_DISABLED) != 0)
        return SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
    if ((item.itemState & ODS_SELECTED) != 0)
        return SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // Nothing is changed for an ordinary item; returning the current colour makes the caller's
    // later restore harmless.
    return GetTextColor(item.hDC);
}

COLORREF CComboBox::FillItemBackground(const DRAWITEMSTRUCT& item)
{
    COLORREF colour = GetBkColor(item.hDC);
    // A selected item gets the highlight colour, or the button face when it is disabled, where
    // grey text stays readable. Other items keep the context's own background.
    if ((item.itemState & ODS_SELECTED) != 0)
        colour =
            GetSysColor((item.itemState & ODS_DISABLED) != 0 ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
    const HBRUSH brush = CreateSolidBrush(colour);
    (void)FillRect(item.hDC, &item.rcItem, brush);
    (void)DeleteObject(brush);
    return SetBkColor(item.hDC, colour);
}

void CComboBox::DrawItemIcons(DRAWITEMSTRUCT& item)
{
    DrawStateIcon(item);
}

// The item comes by value, so moving the rectangle for this icon does not shift what is drawn
// after it.
void CComboBox::DrawStateIcon(DRAWITEMSTRUCT item)
{
    CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return;
    const SIZE size = GetStateIconSize(item.hDC);
    const HICON icon = StateIconFor(info->GetOptionState(OptionAt(item.itemID)), size);
    if (icon == nullptr)
        return;
    AdjustStateIconRect(item.rcItem);
    (void)DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, icon, size.cx, size.cy, 0,
                     nullptr, DI_NORMAL);
}

HICON CComboBox::StateIconFor(int32_t optionState, SIZE size)
{
    // Each icon is loaded when first needed and then kept, at the size asked for that first time.
    // A failed load leaves null and is tried again at the next draw; a state not listed has no
    // icon.
    switch (optionState) {
    case kOptionChange:
    case kOptionSelection:
        if (m_informationIcon == nullptr)
            m_informationIcon = LoadStateIcon(IDI_INFORMATION, size.cx, size.cy);
        return m_informationIcon;
    case kOptionMarked:
        if (m_resourceIcon == nullptr)
            m_resourceIcon = LoadLayoutIcon(kMarkedOptionIconId, size.cx, size.cy, LR_SHARED);
        return m_resourceIcon;
    case kOptionNotAllowed:
        if (m_warningIcon == nullptr)
            m_warningIcon = LoadStateIcon(IDI_WARNING, size.cx, size.cy);
        return m_warningIcon;
    default:
        return nullptr;
    }
}

HICON CComboBox::LoadStateIcon(LPCWSTR systemIcon, int width, int height)
{
    // This branch yields an icon of the caller's own, to be destroyed later, while the older path
    // below yields a shared one and records that for the destructor.
    if (IsVistaOrLater()) {
        HICON icon = nullptr;
        if (IsolationAwareLoadIconWithScaleDown(nullptr, systemIcon, width, height, &icon) < 0)
            return nullptr;
        return icon;
    }
    m_systemIconsShared = true;
    return static_cast<HICON>(
        LoadImageW(nullptr, systemIcon, IMAGE_ICON, width, height, LR_SHARED));
}

HICON CComboBox::LoadLayoutIcon(UINT id, int width, int height, UINT flags)
{
    // The qualifier selects the namespace's function; the bare name would find this member, which
    // takes no data manager.
    return Qvpf::LoadLayoutIcon(GetDataMgr(), id, width, height, flags);
}

SIZE CComboBox::GetStateIconSize(HDC dc)
{
    SIZE size{GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON)};
    // The icon must fit the line. With a small icon of 16 by 16 and a font height of 15, Vista and
    // later limit it to 14, giving 14 by 14. A height of 0 means there was no device context, and
    // the system size stands.
    int limit = GetFontItemHeight(dc);
    if (limit == 0)
        return size;
    if (IsVistaOrLater())
        limit -= 1;
    size.cx = std::min<LONG>(size.cx, limit);
    size.cy = std::min<LONG>(size.cy, limit);
    return size;
}

void CComboBox::DrawItemText(DRAWITEMSTRUCT& item)
{
    CDspInfo* info = GetDspInfo();
    if (info == nullptr)
        return;
    (void)SetBkMode(item.hDC, TRANSPARENT);
    const std::u16string text = FormattedOptionText(OptionAt(item.itemID));
    // The rectangle is moved past the icons just before drawing, and DT_VCENTER then centres the
    // text in what remains; it works with DT_SINGLELINE alone.
    AdjustTextRect(item.rcItem);
    (void)DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &item.rcItem,
                    DT_SINGLELINE | DT_VCENTER);
}

void CComboBox::AdjustOptionIconRect(RECT& rect)
{
    rect.left += 1;
}

void CComboBox::AdjustTextRect(RECT& rect)
{
    // The left edge is assigned, not added to, so earlier shifts of it do not matter. The offset
    // equals GetIconColumnWidth, 20 for a 16-pixel icon, and the two must stay equal for the width
    // calculation to match the drawing.
    rect.left = GetSystemMetrics(SM_CXSMICON) + 4;
}

void CComboBox::InitItemHeights()
{
    const HWND combo = GetControlWindow();
    if (combo == nullptr)
        return;
    // Heights are set just for the fixed owner-drawn style. Index -1 stands for the selection
    // field and 0 for all the items of the list.
    if (HasOwnerDrawFixedStyle(combo)) {
        const HDC dc = GetDC(combo);
        const int height = GetItemHeight(dc);
        if (dc != nullptr)
            (void)ReleaseDC(combo, dc);
        (void)SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
        (void)SendMessageW(combo, CB_SETITEMHEIGHT, 0, height);
    }
    // The list shows at least ten items before it needs a scroll bar.
    if (HasMinVisible())
        (void)SendMessageW(combo, CB_SETMINVISIBLE, 10, 0);
}

int CComboBox::GetItemHeight(HDC dc)
{
    return GetFontItemHeight(dc);
}

int CComboBox::GetIconColumnWidth()
{
    return GetSystemMetrics(SM_CXSMICON) + 4;
}

int CComboBox::GetFontItemHeight(HDC dc)
{
    if (dc == nullptr)
        return 0;
    TEXTMETRICW metrics{};
    (void)GetTextMetricsW(dc, &metrics);
    // Two pixels come off the font height before scaling: 18 at 96 DPI gives 16, and 26 at 144 DPI
    // gives 24 * 144 / 96 = 36.
    return MulDiv(metrics.tmHeight - 2, GetDeviceCaps(dc, LOGPIXELSY), 96);
}

bool CComboBox::IsToolTipEnabled()
{
    return IsSwitchOn(kSettingUseComboBoxExtension) || IsSwitchOn(kSettingUseToolTip);
}

void CComboBox::UpdateToolTip()
{
    if (m_toolTip == nullptr)
        return;
    const bool extension = IsSwitchOn(kSettingUseComboBoxExtension);
    const bool tips = IsSwitchOn(kSettingUseToolTip);
    // A cut-off option takes precedence: its full name is shown while the extension is on.
    // Otherwise the control's title is shown if tips are on. In the remaining cases the empty text
    // replaces whatever the tip said before.
    std::u16string text;
    if (m_truncated)
        text = extension ? GetToolTipText() : std::u16string();
    else if (tips)
        text = StripAccelerator(GetDisplayText());
    (void)m_toolTip->UpdateToolText(GetControlWindow(), text.c_str());
}

std::u16string CComboBox::GetToolTipText()
{
    std::string option;
    std::u16string name;
    const std::string feature = GetFeatureName();
    // Any failed lookup gives an empty text, which UpdateToolTip passes on as no tip.
    if (GetDataMgr() == nullptr || GetDataMgr()->GetSetting(feature, option) != S_OK ||
        !GetDataMgr()->GetOptionDisplayNameStr(feature, option, name, 0))
        return {};
    return name;
}

void CComboBox::ApplyDroppedWidth()
{
    (void)SendMessageW(GetControlWindow(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(m_droppedWidth),
                       0);
}

void CComboBox::ComputeDroppedWidth(int widest)
{
    // With the extension off, the width and the truncation mark keep their earlier values.
    if (!IsSwitchOn(kSettingUseComboBoxExtension))
        return;
    const HWND combo = GetControlWindow();
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    // An unreadable combo has no room: the text counts as cut off.
    if (!GetComboBoxInfo(combo, &info))
        info.rcItem = RECT{};
    const int available = info.rcItem.right - info.rcItem.left;
    const int icons = HasOwnerDrawFixedStyle(combo) ? GetIconColumnWidth() : 0;
    // With 100 pixels available, a widest text of 120, 20 for icons and a scroll bar of 17, 100 <
    // 140 counts as cut off and the list becomes 120 + 17 + 20 + 4 = 161 wide. A widest text of 70
    // needs 90, fits, and leaves the width at 100.
    m_truncated = available < widest + icons;
    m_droppedWidth = m_truncated ? widest + GetSystemMetrics(SM_CXVSCROLL) + icons + 4 : available;
}

int CComboBox::MeasureText(std::u16string_view text)
{
    const HWND dialog = GetDialogWindow();
    const HDC dc = GetDC(dialog);
    if (dc == nullptr)
        return 0;
    // The dialog's font is used for measuring. A null answer means the system font, and the
    // context then keeps the font it has.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    // DT_CALCRECT makes the call below size this rectangle without drawing. The old font goes back
    // before the context is released.
    RECT rect{};
    (void)DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect,
                    DT_CALCRECT | DT_SINGLELINE);
    if (previous != nullptr)
        (void)SelectObject(dc, previous);
    (void)ReleaseDC(dialog, dc);
    return rect.right - rect.left;
}

uint32_t CComboBox::OptionAt(uint32_t listPosition) const
{
    const CDspInfo* info = GetDspInfo();
    return info != nullptr ? info->IndexFromShown(listPosition) : 0;
}

std::u16string CComboBox::FormattedOptionText(uint32_t index)
{
    const CDspInfo* info = GetDspInfo();
    // An index out of range gives an empty text, so a stale list position cannot read past the
    // options.
    if (info == nullptr || index >= info->GetOptionCount())
        return {};
    return SelectTextVariant(info->GetOptionText(index));
}

bool CComboBox::IsSwitchOn(const char* setting)
{
    return GetDataMgr() != nullptr && SettingEquals(*GetDataMgr(), setting, "On");
}

int CComboBox::DpiX()
{
    return DpiOf(GetControlWindow(), LOGPIXELSX);
}

int CComboBox::DpiY()
{
    return DpiOf(GetControlWindow(), LOGPIXELSY);
}

void CIconicComboBox::UpdateWindow(uint32_t flags, bool valueChanged)
{
    CComboBox::UpdateWindow(flags, valueChanged);
    // The redraw follows the base update, so the items are painted again, icons included, even
    // when the selected position has not moved. It is queued, not carried out at once.
    RECT client{};
    (void)GetClientRect(GetControlWindow(), &client);
    (void)RedrawWindow(GetControlWindow(), &client, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CIconicComboBox::DrawItemIcons(DRAWITEMSTRUCT& item)
{
    // The state icon works on a copy of the item, so the option icon starts from the untouched
    // rectangle; its own shift does carry over to the text.
    DrawStateIcon(item);
    DrawOptionIcon(item);
}

void CIconicComboBox::DrawOptionIcon(DRAWITEMSTRUCT& item)
{
    CDspInfo* info = GetDspInfo();
    UINT id = 0;
    if (info == nullptr || info->GetOptionCount() == 0 ||
        !GetOptionIconId(GetDataMgr(), GetFeatureName(),
                         info->GetOptionKey(OptionAt(item.itemID)), id))
        return;
    // Without LR_SHARED this icon belongs to the function, which loads it for each draw and
    // destroys it afterwards.
    const HICON icon = LoadLayoutIcon(id, 0, 0, 0);
    if (icon == nullptr)
        return;
    AdjustOptionIconRect(item.rcItem);
    (void)DrawIcon(item.hDC, item.rcItem.left, item.rcItem.top, icon);
    (void)DestroyIcon(icon);
}

void CIconicComboBox::AdjustStateIconRect(RECT& rect)
{
    // Six pixels at 96 DPI, nine at 144.
    rect.top += 6 * DpiY() / 96;
}

void CIconicComboBox::AdjustOptionIconRect(RECT& rect)
{
    // The shift leaves the state icon its column: 16 pixels at 96 DPI, 24 at 144. The vertical
    // step is a whole-number division, so it stays 1 at 144 DPI and becomes 2 at 192.
    rect.left += 16 * DpiX() / 96;
    rect.top += DpiY() / 96;
}

void CIconicComboBox::AdjustTextRect(RECT& rect)
{
    const int dpi = DpiX();
    // The text starts after both icon columns, 20 + 27 = 47 pixels at 96 DPI. Each part is rounded
    // down by itself, so 120 DPI gives 25 + 33 = 58.
    rect.left = 20 * dpi / 96 + 27 * dpi / 96;
}

int CIconicComboBox::GetItemHeight(HDC dc)
{
    // The height is fixed by the icons, not the font: 26 pixels at 96 DPI, 39 at 144. Without a
    // device context the control's own resolution is used.
    return 26 * (dc != nullptr ? GetDeviceCaps(dc, LOGPIXELSY) : DpiY()) / 96;
}

void CComboBox_BypassFeedOrientation_Dummy::ShowState(int32_t /*state*/, HWND /*window*/)
{
    // Both arguments are ignored and the base class is not called, so whatever the state, the
    // title ends up hidden and disabled and the control's own window is left as it is.
    if (GetTitleWindow() == nullptr)
        return;
    (void)ShowWindow(GetTitleWindow(), SW_HIDE);
    (void)EnableWindow(GetTitleWindow(), FALSE);
}

} // namespace Qvpf
