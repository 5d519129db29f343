// Restoring a picture control's window procedure.
#include "ui/controls/internal/PictureSubclass.h"

namespace Qvpf {

void CPictureSubclass::Restore(const void* owner)
{
    if (m_window == nullptr || !IsWindow(m_window))
        return;
    // Another object may have taken the window since: then its chain stays as it is.
    if (GetWindowLongPtrW(m_window, GWLP_USERDATA) != reinterpret_cast<LONG_PTR>(owner))
        return;
    (void)SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    (void)SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    m_window = nullptr;
}

LRESULT CPictureSubclass::CallPrevious(const CMsgInfo& message) const
{
    if (m_previous == nullptr)
        return E_FAIL;
    return CallWindowProcW(m_previous, m_window, message.message, message.wParam, message.lParam);
}

} // namespace Qvpf
