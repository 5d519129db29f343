// A probe window class for the window tests: its procedure records each message it gets and
// passes it to DefWindowProcW, unless a test's handler answers first.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/WinUser.h"

namespace QvTest {

struct CSeen
{
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// The messages seen, and a handler that may answer a message itself (true: *result is the
// answer). Cleared by CProbeClass's constructor.
inline std::vector<CSeen>& Seen()
{
    static std::vector<CSeen> seen;
    return seen;
}

inline std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>& Handler()
{
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
    return handler;
}

inline LRESULT CALLBACK ProbeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Seen().push_back({window, message, wParam, lParam});
    LRESULT result = 0;
    if (Handler() && Handler()(window, message, wParam, lParam, &result))
        return result;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The messages of one window (or of all, for null), without the ones a test does not look at.
inline std::vector<UINT> MessagesOf(HWND window, std::initializer_list<UINT> skip = {})
{
    std::vector<UINT> out;
    for (const CSeen& s : Seen())
        if ((window == nullptr || s.window == window) &&
            std::find(skip.begin(), skip.end(), s.message) == skip.end())
            out.push_back(s.message);
    return out;
}

// Registers "Probe" with dialog extra bytes and the arrow cursor.
struct CProbeClass
{
    CProbeClass()
    {
        Seen().clear();
        Handler() = nullptr;
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ProbeProc;
        wc.cbWndExtra = DLGWINDOWEXTRA;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = u"Probe";
        atom = RegisterClassExW(&wc);
    }
    ~CProbeClass() { Handler() = nullptr; }

    HWND Make(HWND parent, DWORD style, RECT r, int id = 0, LPCWSTR text = u"") const
    {
        return CreateWindowExW(
            0, u"Probe", text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    }

    ATOM atom = 0;
};

} // namespace QvTest
