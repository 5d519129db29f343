// The display's tooltip window.
#include "ui/sheet/CToolTip.h"

#include "core/util/HostInfo.h"
#include "ui/sheet/IsolationAware.h"

namespace Qvpf {

// The tooltip control judges a record by its cbSize and can reject a size it does not know, so
// generation 1 gets the shorter V2 size.
CToolTip::CToolTip()
    : m_recordSize(GetOsGeneration() == 1 ? TTTOOLINFOW_V2_SIZE : TTTOOLINFOW_V3_SIZE)
{}

// Must succeed before tools are added, since the other methods send to m_window and put m_owner in
// their records. The common controls are initialised first so that the tooltip class is
// registered.
bool CToolTip::Create(HWND owner, int maxWidth)
{
    m_owner = owner;
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_WIN95_CLASSES};
    (void)IsolationAwareInitCommonControlsEx(&init);
    m_window =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, PluginModule(), nullptr);
    if (m_window == nullptr)
        return false;
    // Setting a width lets long texts wrap over several lines; 0 leaves the control's default of
    // no wrapping.
    if (maxWidth != 0)
        (void)SendMessageW(m_window, TTM_SETMAXTIPWIDTH, 0, maxWidth);
    return true;
}

// The control recognises a tool by owner and id together, so an update has to build the same pair
// as the call that added the tool.
TOOLINFOW CToolTip::Record(UINT flags, UINT_PTR id) const
{
    TOOLINFOW tool{};
    tool.cbSize = m_recordSize;
    tool.uFlags = flags;
    tool.hwnd = m_owner;
    tool.uId = id;
    return tool;
}

bool CToolTip::AddToolRect(UINT id, const RECT& rect, LPCWSTR text)
{
    // TTF_SUBCLASS lets the tooltip watch the owner's mouse messages itself, so none need
    // relaying. The rectangle is in the owner's client coordinates.
    TOOLINFOW tool = Record(TTF_SUBCLASS, id);
    tool.rect = rect;
    tool.hinst = PluginModule();
    tool.lpszText = const_cast<LPWSTR>(text);
    return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

bool CToolTip::AddToolText(HWND window, LPCWSTR text)
{
    // TTF_IDISHWND makes the id a window handle, so the tool covers that whole window and needs no
    // rectangle.
    TOOLINFOW tool = Record(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
    tool.hinst = PluginModule();
    tool.lpszText = const_cast<LPWSTR>(text);
    return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

bool CToolTip::AddTool(HWND window)
{
    TOOLINFOW tool = Record(TTF_IDISHWND | TTF_SUBCLASS, reinterpret_cast<UINT_PTR>(window));
    // No text is stored: the control asks for it with TTN_GETDISPINFOW each time, and
    // GetMessageTargetWindow finds the tool's window in that request.
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    return SendMessageW(m_window, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
}

LRESULT CToolTip::UpdateToolText(HWND window, LPCWSTR text)
{
    TOOLINFOW tool = Record(TTF_IDISHWND, reinterpret_cast<UINT_PTR>(window));
    tool.hinst = PluginModule();
    tool.lpszText = const_cast<LPWSTR>(text);
    (void)SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    // Redraws the tip, so one already on show takes the new text; the result is that of this
    // second message.
    return SendMessageW(m_window, TTM_UPDATE, 0, 0);
}

// For tools added by AddToolRect under the same id. It sends no redraw of its own; Update does
// that.
LRESULT CToolTip::UpdateRectText(UINT id, LPCWSTR text)
{
    TOOLINFOW tool = Record(0, id);
    tool.hinst = PluginModule();
    tool.lpszText = const_cast<LPWSTR>(text);
    return SendMessageW(m_window, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// Moves the tool's area and leaves its text alone.
LRESULT CToolTip::SetToolRect(UINT id, const RECT& rect)
{
    TOOLINFOW tool = Record(0, id);
    tool.rect = rect;
    return SendMessageW(m_window, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

LRESULT CToolTip::Update()
{
    return SendMessageW(m_window, TTM_UPDATE, 0, 0);
}

} // namespace Qvpf
