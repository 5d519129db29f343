// The icon controls and the icon button.
#include "ui/controls/CIconCtrl.h"

#include <vector>

#include "core/interfaces/IDataMgr.h"
#include "core/util/MessageText.h"
#include "ui/controls/CBitmapCtrl.h"
#include "ui/sheet/CMsgInfo.h"
#include "ui/sheet/CToolTip.h"
#include "ui/sheet/IsolationAware.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

// Paints a setting's current option as an icon over a background icon, and lets a button version
// step to the next option on a click. Subclassing routes the window's messages to WindowProc,
// where WM_PAINT draws both icons from the ids stored at that moment. OnUpdate reloads the value,
// refreshes the icon, tooltip text and window, and then queues a repaint. In the button, mouse
// messages drive one state that selects the background and shifts the foreground while pressed. A
// completed click changes the option and requests a dialog update.
constexpr int kDesignDpi = 96;
constexpr UINT kRdkTitleSuffixId = 23112;

using TrackMouseEventFn = BOOL(WINAPI*)(TRACKMOUSEEVENT*);

// The common controls' _TrackMouseEvent, found by name once inside the plug-in's context.
TrackMouseEventFn TrackMouseEventEntry()
{
    // The static is initialised once, so a failed lookup is remembered as null and not retried.
    // The library is never freed here, which keeps the cached address valid.
    static const TrackMouseEventFn entry = [] {
        const CIsolationScope scope;
        // Without an active context nothing is loaded, so the entry point cannot come from a
        // library found outside that context.
        const HMODULE module = scope.Active() ? LoadLibraryW(u"comctl32.dll") : nullptr;
        return module != nullptr
                   ? reinterpret_cast<TrackMouseEventFn>(GetProcAddress(module, "_TrackMouseEvent"))
                   : nullptr;
    }();
    return entry;
}

} // namespace

// ---- CIconCtrl

CIconCtrl::~CIconCtrl()
{
    // The subclass sends window messages to this object, so it has to be undone before the object
    // is gone.
    m_subclass.Restore(this);
}

bool CIconCtrl::Init(CToolTip* tooltip)
{
    SetToolTip(tooltip);
    return CCtrlBase::Init(tooltip);
}

LRESULT CIconCtrl::InitDisplay(CMsgInfo& message)
{
    // Subclassing comes first so that the repaint queued by OnUpdate already reaches this
    // WindowProc.
    Subclass();
    return OnUpdate(message);
}

LRESULT CIconCtrl::OnUpdate(CMsgInfo& /*message*/)
{
    const uint32_t flags = GetChangeFlags();
    const bool valueChanged = GetDspInfo() != nullptr && GetDspInfo()->LoadValue();
    // This and the tooltip text both read the current option, so they have to follow LoadValue.
    RefreshIcon();
    UpdateToolTipText();
    UpdateWindow(flags, valueChanged);
    return NeedsRedraw() ? Invalidate() : 0;
}

LRESULT CIconCtrl::OnGetToolTipText(CMsgInfo& message)
{
    // The tooltip receives a pointer into m_toolTipText, so the string must outlive the request;
    // rewriting the member can invalidate that pointer.
    auto* request = reinterpret_cast<NMTTDISPINFOW*>(message.lParam);
    if (request != nullptr)
        request->lpszText = m_toolTipText.data();
    return 0;
}

LRESULT CIconCtrl::WindowProc(CMsgInfo& message)
{
    if (message.message == WM_PAINT)
        return OnPaint(message);
    return CallDefaultProc(message);
}

LRESULT CIconCtrl::Invalidate()
{
    // The rectangle is in dialog coordinates because the dialog is what gets redrawn: it erases
    // the area beneath the icon, and RDW_ALLCHILDREN carries the repaint on to the control.
    // Nothing is painted yet, as the call only invalidates.
    const RECT rect = GetRectInDialog();
    return RedrawWindow(GetDialogWindow(), &rect, nullptr,
                        RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
}

void CIconCtrl::UpdateToolTipText()
{
    if (m_toolTip == nullptr)
        return;
    m_toolTipText = StripAccelerator(GetDisplayText());
    if (const CDspInfo* info = GetDspInfo())
        m_toolTipText += info->GetOptionText(info->GetCurrentIndex());
    (void)m_toolTip->Update();
}

POINT CIconCtrl::ScalePoint(HDC dc, POINT point) const
{
    // MulDiv rounds to the nearest pixel: a 32 pixel icon becomes 40 at 120 DPI, and an offset of
    // 1 becomes 2 at 144 DPI.
    return {MulDiv(point.x, GetDeviceCaps(dc, LOGPIXELSX), kDesignDpi),
            MulDiv(point.y, GetDeviceCaps(dc, LOGPIXELSY), kDesignDpi)};
}

void CIconCtrl::DrawIconAt(HDC dc, HMODULE module, int32_t id, POINT offset, SIZE size)
{
    const POINT at = ScalePoint(dc, offset);
    const POINT scaled = ScalePoint(dc, {size.cx, size.cy});
    // Shared: the module's loader keeps the icon, so it is never destroyed here.
    const auto icon = static_cast<HICON>(
        LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
    if (icon != nullptr)
        (void)DrawIconEx(dc, at.x, at.y, icon, scaled.x, scaled.y, 0, nullptr, DI_NORMAL);
}

LRESULT CIconCtrl::OnPaint(CMsgInfo& /*message*/)
{
    HMODULE module = nullptr;
    std::u16string dlls;
    // The module is searched by the foreground id, and the background icon is loaded from that
    // same module.
    if (GetDataMgr() != nullptr && GetDataMgr()->GetDefaultResourceDll("Layout", dlls))
        module =
            GetDataMgr()->FindModule(dlls, static_cast<UINT>(m_foregroundId), RT_GROUP_ICON, 0);
    PAINTSTRUCT paint{};
    // BeginPaint and EndPaint run even when no module was found, because they validate the window;
    // otherwise Windows would keep sending WM_PAINT.
    const HDC dc = BeginPaint(GetControlWindow(), &paint);
    if (dc != nullptr && module != nullptr) {
        // The background has to be drawn first, since the foreground lies on top of it.
        if (m_backgroundId != 0)
            DrawIconAt(dc, module, m_backgroundId, GetBackgroundOffset(), GetBackgroundSize());
        if (m_foregroundId != 0)
            DrawIconAt(dc, module, m_foregroundId, GetForegroundOffset(), GetForegroundSize());
    }
    (void)EndPaint(GetControlWindow(), &paint);
    return 1;
}

RECT CIconCtrl::GetRectInDialog()
{
    return WindowRectInDialog(GetControlWindow(), GetDialogWindow());
}

LRESULT CIconCtrl::CallDefaultProc(CMsgInfo& message)
{
    return m_subclass.CallPrevious(message);
}

void CIconCtrl::Subclass()
{
    m_subclass.Install(GetControlWindow(), this);
}

// ---- CClickIconCtrl

CClickIconCtrl::CClickIconCtrl(CSystemUIInfo* systemUIInfo, IDataMgr* dataMgr, HWND dialog,
                               std::string layoutName, int32_t offsetX, int32_t offsetY)
    : CIconCtrl(systemUIInfo, dataMgr, dialog, std::move(layoutName)),
      m_offsetX(offsetX), m_offsetY(offsetY)
{}

LRESULT CClickIconCtrl::InitDisplay(CMsgInfo& message)
{
    const LRESULT result = CIconCtrl::InitDisplay(message);
    // With double clicks on, the second press of a quick pair could arrive as WM_LBUTTONDBLCLK,
    // which WindowProc does not count as a press, and that step would be lost.
    DisableDoubleClicks(GetControlWindow());
    // The base has already queued a repaint, but it runs later and so picks up this background.
    SetBackgroundIcon(kIconButtonNormal);
    return result;
}

void CClickIconCtrl::UpdateWindow(uint32_t flags, bool valueChanged)
{
    CCtrlBase::UpdateWindow(flags, valueChanged);
    IDataMgr* data = GetDataMgr();
    std::string pdl;
    if (data == nullptr || GetTitleWindow() == nullptr ||
        data->GetSetting("PDLKind", pdl) != S_OK || pdl != "RDK")
        return;
    // The title is built from the display text, the option text directly after it, one space and
    // the suffix.
    std::u16string text = StripAccelerator(GetDisplayText());
    if (const CDspInfo* info = GetDspInfo())
        text += info->GetOptionText(info->GetCurrentIndex());
    std::u16string suffix;
    (void)data->LoadString(kRdkTitleSuffixId, suffix);
    text += u' ';
    text += suffix;
    (void)SetDlgItemTextW(GetDialogWindow(), GetTitleId(), text.c_str());
}

LRESULT CClickIconCtrl::WindowProc(CMsgInfo& message)
{
    switch (message.message) {
    case WM_SETCURSOR:
        return OnSetCursor(message);
    case WM_MOUSEMOVE:
        OnMouseMove(message);
        return CallDefaultProc(message);
    case WM_LBUTTONDOWN:
        OnLButtonDown(message);
        // Button messages end here and do not reach the previous procedure, while moves and leaves
        // are passed on to it.
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(message);
        return 0;
    case WM_MOUSELEAVE:
        OnMouseLeave(message);
        return CallDefaultProc(message);
    case WM_PAINT:
        return OnPaint(message);
    default:
        return CallDefaultProc(message);
    }
}

POINT CClickIconCtrl::GetForegroundOffset()
{
    POINT offset{m_offsetX, m_offsetY};
    // The shift is added before scaling: an offset of 4 becomes 5 while pressed, which at 144 DPI
    // is drawn at 8 instead of 6.
    if (m_state == EIconButtonState::Pressed) {
        const POINT pressed = GetPressedOffset();
        offset.x += pressed.x;
        offset.y += pressed.y;
    }
    return offset;
}

void CClickIconCtrl::RefreshIcon()
{
    SetForegroundIcon(GetIconId());
}

LRESULT CClickIconCtrl::OnSetCursor(CMsgInfo& /*message*/)
{
    ShowHandCursor(GetControlWindow());
    // A nonzero result ends the handling of WM_SETCURSOR, so the default processing does not
    // replace the hand.
    return 1;
}

void CClickIconCtrl::OnLButtonDown(CMsgInfo& /*message*/)
{
    m_state = EIconButtonState::Pressed;
    UpdateBackground();
    (void)Invalidate();
}

void CClickIconCtrl::OnLButtonUp(CMsgInfo& message)
{
    // A release counts only while the state is still Pressed. If the press began elsewhere, or the
    // mouse left in between, the option stays as it is.
    if (m_state != EIconButtonState::Pressed)
        return;
    // Released moves the foreground back but keeps the pressed background until the next move
    // makes the state Hot or leaving makes it Normal.
    m_state = EIconButtonState::Released;
    (void)OnClick(message);
    RequestDialogUpdate(message);
}

void CClickIconCtrl::OnMouseMove(CMsgInfo& /*message*/)
{
    // A leave request is used up once WM_MOUSELEAVE has been sent, so each move renews it.
    TrackMouseLeave();
    // Moves while already Hot cause no redraw, and a move inside the button does not cancel a
    // press.
    if (m_state != EIconButtonState::Normal && m_state != EIconButtonState::Released)
        return;
    m_state = EIconButtonState::Hot;
    UpdateBackground();
    (void)Invalidate();
}

void CClickIconCtrl::OnMouseLeave(CMsgInfo& /*message*/)
{
    // This also drops a press, so coming back with the button held down and releasing it selects
    // nothing.
    m_state = EIconButtonState::Normal;
    UpdateBackground();
    (void)Invalidate();
}

LRESULT CClickIconCtrl::OnClick(CMsgInfo& /*message*/)
{
    (void)SelectNextOption(*this);
    return 1;
}

void CClickIconCtrl::TrackMouseLeave()
{
    const TrackMouseEventFn track = TrackMouseEventEntry();
    if (track == nullptr)
        return;
    TRACKMOUSEEVENT request{};
    request.cbSize = sizeof(request);
    request.dwFlags = TME_LEAVE;
    request.hwndTrack = GetControlWindow();
    // The scope used for the lookup ended there, so the call itself needs the context activated
    // again.
    const CIsolationScope scope;
    (void)track(&request);
}

int32_t CClickIconCtrl::GetIconId()
{
    const CDspInfo* info = GetDspInfo();
    IDataMgr* data = GetDataMgr();
    // With no options there is no key to look up; the 0 makes OnPaint skip the foreground.
    if (info == nullptr || data == nullptr || info->GetOptionCount() == 0)
        return 0;
    std::vector<std::string> values;
    if (data->GetOptionAttribute(GetFeatureName(), info->GetOptionKey(info->GetCurrentIndex()),
                                 "*Icon:", values) != S_OK ||
        values.size() != 2)
        return 0;
    return PictureNumberOf(values[1]);
}

void CClickIconCtrl::UpdateBackground()
{
    switch (m_state) {
    case EIconButtonState::Normal:
        SetBackgroundIcon(kIconButtonNormal);
        break;
    case EIconButtonState::Hot:
        SetBackgroundIcon(kIconButtonHot);
        break;
    case EIconButtonState::Pressed:
        SetBackgroundIcon(kIconButtonPressed);
        break;
    case EIconButtonState::Released:
        break;
    }
}

} // namespace Qvpf
