// Subclassing by window property.
#include "ui/controls/CSubClassBase.h"

namespace Qvpf {

namespace {

// Set, read and removed under this one name, so a window can lead to only one object at a time.
constexpr LPCWSTR kProperty = u"QvpfSubClassInfo";

} // namespace

CSubClassBase::~CSubClassBase()
{
    // The window may be gone already, or its property may name another object by now; in both
    // cases it is left alone.
    if (m_window == nullptr || !IsWindow(m_window) || GetPropW(m_window, kProperty) != this)
        return;
    // If someone else has subclassed the window since, the procedure stays, because putting ours
    // back would cut theirs out. SharedProc then finds no property and uses DefWindowProcW.
    if (m_previous != nullptr &&
        GetWindowLongPtrW(m_window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&SharedProc))
        (void)SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_previous));
    (void)RemovePropW(m_window, kProperty);
}

bool CSubClassBase::Subclass(HWND window)
{
    if (window == nullptr)
        return false;
    // The property is set before the procedure is swapped, so the first message to reach
    // SharedProc finds its object.
    m_window = window;
    (void)SetPropW(window, kProperty, this);
    const auto current = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(window, GWLP_WNDPROC));
    // SharedProc must not be stored as its own predecessor, or WindowProc would call it without
    // end.
    if (current != &SharedProc)
        m_previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SharedProc)));
    return true;
}

LRESULT CSubClassBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_previous != nullptr)
        return CallWindowProcW(m_previous, window, message, wParam, lParam);
    return DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK CSubClassBase::SharedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* object = static_cast<CSubClassBase*>(GetPropW(window, kProperty));
    if (object == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    const LRESULT result = object->WindowProc(window, message, wParam, lParam);
    // Undone only after the object has handled WM_DESTROY itself.
    if (message == WM_DESTROY) {
        if (object->m_previous != nullptr)
            (void)SetWindowLongPtrW(window, GWLP_WNDPROC,
                                    reinterpret_cast<LONG_PTR>(object->m_previous));
        (void)RemovePropW(window, kProperty);
    }
    return result;
}

} // namespace Qvpf
