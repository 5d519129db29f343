// The owner-drawn option lists.
#include "ui/controls/CListBox.h"

#include "core/constraints/CCstMessageCreator.h"
#include "core/interfaces/IDataMgr.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/WinGdi.h"
#include "platform/WinSystem.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// Sizes of the iconic list's items at 96 DPI.
constexpr int kIconicItemHeight = 26;
constexpr int kIconicStateIconDrop = 6;
constexpr int kIconicOptionIconLeft = 16;
constexpr int kIconicTextLeft = 20 + 27;

// Multiplies before dividing and cuts off the fraction: 26 pixels at 120 DPI give 3120 / 96 = 32,
// where MulDiv would round to 33.
int Scaled(int pixels, HDC dc, int axis)
{
    return pixels * GetDeviceCaps(dc, axis) / 96;
}

} // namespace

CListBox::CListBox(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                   std::string layoutName)
    : CCtrlBase(systemUIInfo, dataMgr, dialog, std::move(layoutName), 0)
{}

CListBox::~CListBox() = default;

LRESULT CListBox::OnCommand(CMsgInfo& message)
{
    // Other notifications, such as a double click or a focus change, return 0 and leave the
    // setting untouched.
    if (message.message == WM_COMMAND && HIWORD(message.wParam) == LBN_SELCHANGE)
        return OnSelChange(message);
    return 0;
}

LRESULT CListBox::OnSelChange(CMsgInfo& message)
{
    const auto position = SendMessageW(GetControlWindow(), LB_GETCURSEL, 0, 0);
    // With nothing selected the position would map to the first option.
    if (position >= 0 && GetDspInfo() != nullptr) {
        std::u16string strings;
        if (GetDataMgr() != nullptr)
            (void)GetDataMgr()->GetDefaultResourceDll("String", strings);
        CCstMessageCreator messages(GetDataMgr(), std::move(strings), GetDialogWindow());
        (void)GetDspInfo()->SelectOption(&messages, static_cast<uint32_t>(position));
    }
    // The update is requested even when no row was selected or the choice was not accepted, so the
    // list can be brought back in line with the setting.
    RequestDialogUpdate(message);
    return 1;
}

void CListBox::UpdateWindow(uint32_t flags, bool valueChanged)
{
    if ((flags & kChangeRebound) != 0)
        UpdateText();
    const HWND list = GetControlWindow();
    // A mere change of value keeps the rows and only moves the selection further down.
    if ((flags & (kChangeRebound | kChangeOptions)) != 0 && GetDspInfo() != nullptr) {
        (void)SendMessageW(list, LB_RESETCONTENT, 0, 0);
        const CDspInfo& info = *GetDspInfo();
        for (uint32_t i = 0; i < info.GetOptionCount(); ++i) {
            // Hidden options get no row, so row numbers and option indices differ: with options 0
            // to 3 and option 1 hidden, option 2 sits in row 1. Selecting and drawing have to
            // convert between the two.
            if (info.GetOptionState(i) == kDspStateHidden)
                continue;
            const std::u16string text = SelectTextVariant(info.GetOptionText(i));
            (void)SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        }
        // Only a fixed-height owner-drawn list gets its row height from here.
        if ((GetWindowLongPtrW(list, GWL_STYLE) & LBS_OWNERDRAWFIXED) != 0) {
            const HDC dc = GetDC(list);
            InitItemHeights(dc);
            (void)ReleaseDC(list, dc);
        }
    }
    // A refill has cleared the selection, so any flag, not just a new value, has to set it again.
    if (flags != 0 || valueChanged)
        UpdateStateWindow();
}

void CListBox::UpdateStateWindow()
{
    // LB_SETCURSEL expects a row, so the option index is first converted to its place among the
    // shown options.
    if (GetDspInfo() != nullptr)
        (void)SendMessageW(GetControlWindow(), LB_SETCURSEL,
                           GetDspInfo()->CountShown(GetDspInfo()->GetCurrentIndex()), 0);
    RefreshState();
}

void CListBox::InitItemHeights(HDC dc)
{
    TEXTMETRICW metrics{};
    // Without a DC or metrics the list keeps the row height it has.
    if (dc == nullptr || !GetTextMetricsW(dc, &metrics))
        return;
    // A font height of 16 gives 13 at 96 DPI; a height of 24 gives 21 * 144 / 96 = 31.5, rounded
    // to 32, at 144 DPI.
    SetItemHeights(MulDiv(metrics.tmHeight - 3, GetDeviceCaps(dc, LOGPIXELSY), 96));
}

LRESULT CListBox::OnDrawItem(DRAWITEMSTRUCT* item)
{
    // Focus-only changes draw nothing. For an empty list Windows sends item -1, which is unsigned
    // in the structure and becomes negative again through the cast.
    if (item == nullptr || (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) == 0 ||
        static_cast<int>(item->itemID) < 0)
        return 0;
    // Both calls return the colours that were set before, and these go back into the DC at the end
    // so that one row's colours do not carry over to the next. The background is filled before the
    // icon and text, which it would otherwise cover.
    const COLORREF text = SetItemTextColor(*item);
    const COLORREF back = FillItemBackground(*item);
    (void)DrawStateIcon(*item);
    (void)DrawItemText(*item);
    (void)SetTextColor(item->hDC, text);
    (void)SetBkColor(item->hDC, back);
    return 1;
}

COLORREF CListBox::SetItemTextColor(const DRAWITEMSTRUCT& item)
{
    // Disabled is tested before selected, so a row that is both gets grey text, matching the
    // button-face fill in FillItemBackground.
    if ((item.itemState & ODS_DISABLED) != 0)
        return SetTextColor(item.hDC, GetSysColor(COLOR_GRAYTEXT));
    if ((item.itemState & ODS_SELECTED) != 0)
        return SetTextColor(item.hDC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    // The colour is left alone here, so restoring it later has no effect.
    return GetTextColor(item.hDC);
}

COLORREF CListBox::FillItemBackground(const DRAWITEMSTRUCT& item)
{
    COLORREF colour = GetBkColor(item.hDC);
    if ((item.itemState & ODS_SELECTED) != 0)
        colour =
            GetSysColor((item.itemState & ODS_DISABLED) != 0 ? COLOR_BTNFACE : COLOR_HIGHLIGHT);
    const COLORREF previous = SetBkColor(item.hDC, colour);
    // The brush belongs to this call and is deleted after the fill; otherwise each drawn row would
    // leak one.
    const HBRUSH brush = CreateSolidBrush(colour);
    (void)FillRect(item.hDC, &item.rcItem, brush);
    (void)DeleteObject(brush);
    return previous;
}

uint32_t CListBox::OptionOfItem(const DRAWITEMSTRUCT& item) const
{
    // The item id is a row number, so it is mapped back past the hidden options before any option
    // data is read.
    return GetDspInfo() != nullptr ? GetDspInfo()->IndexFromShown(item.itemID) : 0;
}

HICON CListBox::DrawStateIcon(const DRAWITEMSTRUCT& item)
{
    if (GetDspInfo() == nullptr)
        return nullptr;
    const int32_t state = GetDspInfo()->GetOptionState(OptionOfItem(item));
    // The information states carry no icon in a list.
    if (state != kOptionNotAllowed && state != kOptionMarked)
        return nullptr;
    // Each of the two states has a slot that is filled on first use. A failed load leaves it null
    // and is tried again at the next draw. The icons are loaded as shared, so they must not be
    // destroyed.
    HICON* slot = m_icons.SlotFor(state);
    if (*slot == nullptr) {
        const int width = GetSystemMetrics(SM_CXSMICON);
        const int height = GetSystemMetrics(SM_CYSMICON);
        *slot = state == kOptionNotAllowed
                    ? static_cast<HICON>(
                          LoadImageW(nullptr, IDI_WARNING, IMAGE_ICON, width, height, LR_SHARED))
                    : LoadLayoutIcon(GetDataMgr(), kMarkedOptionIconId, width, height, LR_SHARED);
    }
    if (*slot == nullptr)
        return nullptr;
    (void)DrawIconEx(item.hDC, item.rcItem.left + 1, item.rcItem.top, *slot, 0, 0, 0, nullptr,
                     DI_NORMAL);
    return *slot;
}

std::u16string CListBox::DrawItemText(const DRAWITEMSTRUCT& item)
{
    // The state icon starts one pixel in, so with a 16 pixel icon the text begins at 17, right
    // after it.
    return DrawOptionText(item, GetSystemMetrics(SM_CXSMICON) + 1);
}

std::u16string CListBox::DrawOptionText(const DRAWITEMSTRUCT& item, int left)
{
    if (GetDspInfo() == nullptr)
        return {};
    (void)SetBkMode(item.hDC, TRANSPARENT);
    // The text comes from the option, not from the string stored in the row, so drawing does not
    // depend on what LB_ADDSTRING was given.
    std::u16string text = GetDspInfo()->GetOptionText(OptionOfItem(item));
    RECT area = item.rcItem;
    area.left = left;
    (void)DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &area,
                    DT_SINGLELINE | DT_VCENTER);
    return text;
}

void CListBox::SetItemHeights(int height)
{
    // In a fixed-height list, index 0 sets the height of all rows at once.
    for (WPARAM index : {static_cast<WPARAM>(-1), WPARAM{0}})
        (void)SendMessageW(GetControlWindow(), LB_SETITEMHEIGHT, index, height);
}

HICON CIconicListBox::DrawStateIcon(const DRAWITEMSTRUCT& item)
{
    // Lowering a copy moves only the state icon; the option icon is still placed from the original
    // rectangle.
    DRAWITEMSTRUCT lowered = item;
    lowered.rcItem.top += Scaled(kIconicStateIconDrop, item.hDC, LOGPIXELSY);
    const HICON state = CListBox::DrawStateIcon(lowered);
    // The option icon is drawn whatever the state, even when no state icon was needed.
    if (GetDspInfo() != nullptr && GetDspInfo()->GetOptionCount() > 0)
        (void)DrawOptionIconAt(
            GetDataMgr(), GetFeatureName(), GetDspInfo()->GetOptionKey(OptionOfItem(item)),
            item.hDC, item.rcItem.left + Scaled(kIconicOptionIconLeft, item.hDC, LOGPIXELSX),
            item.rcItem.top + Scaled(1, item.hDC, LOGPIXELSY));
    return state;
}

std::u16string CIconicListBox::DrawItemText(const DRAWITEMSTRUCT& item)
{
    // The text starts at 47 pixels at 96 DPI and at 70 at 144 DPI, to the right of where the
    // option icon begins.
    return DrawOptionText(item, Scaled(kIconicTextLeft, item.hDC, LOGPIXELSX));
}

void CIconicListBox::InitItemHeights(HDC dc)
{
    if (dc == nullptr)
        return;
    // The row height follows the DPI alone and not the font as in the base: 26 becomes 39 at 144
    // DPI.
    SetItemHeights(Scaled(kIconicItemHeight, dc, LOGPIXELSY));
}

} // namespace Qvpf
