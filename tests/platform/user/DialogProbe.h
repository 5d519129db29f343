// A dialog fixture for the dialog tests: a module compiled from a dialog source, a global control
// class whose windows answer WM_GETDLGCODE and keep a check state, and a probe dialog procedure
// that records what it gets.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "platform/kernel/internal/Machine.h"
#include "tests/platform/user/WindowProbe.h"

namespace QvTest {

// Dialog 300: a label, a hidden and a disabled tab stop, two fields, OK and Cancel.
inline constexpr char kDialogSource[] = R"(language 0
dialog 300
  caption "Probe dialog"
  font 9 "Segoe UI"
  rect 10 20 200 100
  style DS_MODALFRAME WS_POPUP WS_CAPTION WS_SYSMENU
  item 100 Ctl "&Label" 5 5 40 10 WS_GROUP
  item 101 Ctl "&Name" 50 5 80 12 WS_TABSTOP
  item 102 Ctl "Hidden" 5 20 80 12 WS_TABSTOP -WS_VISIBLE
  item 103 Ctl "Off" 5 35 80 12 WS_TABSTOP WS_DISABLED
  item 104 Ctl "&Size" 5 50 80 12 WS_TABSTOP
  item IDOK Ctl "OK" 100 80 40 14 WS_TABSTOP WS_GROUP
  item IDCANCEL Ctl "Cancel" 150 80 40 14 WS_TABSTOP
end
)";

// What a control of class "Ctl" answers to WM_GETDLGCODE, by id; it keeps BM_SETCHECK's state
// and answers BM_CLICK with WM_COMMAND to its parent.
inline std::map<int, LRESULT>& ControlCodes()
{
    static std::map<int, LRESULT> codes;
    return codes;
}

inline std::map<HWND, WPARAM>& Checks()
{
    static std::map<HWND, WPARAM> checks;
    return checks;
}

inline LRESULT CALLBACK ControlProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Seen().push_back({window, message, wParam, lParam});
    const int id = static_cast<int>(GetWindowLongPtrW(window, GWLP_ID));
    switch (message) {
    case WM_GETDLGCODE: {
        const auto it = ControlCodes().find(id);
        return it != ControlCodes().end() ? it->second : 0;
    }
    case BM_SETCHECK:
        Checks()[window] = wParam;
        return 0;
    case BM_GETCHECK:
        return static_cast<LRESULT>(Checks()[window]);
    case BM_CLICK:
        return SendMessageW(GetParent(window), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(window));
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// The dialog procedure's record and a handler that may answer first (true: *answer).
struct CDialogCall
{
    HWND dialog;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

inline std::vector<CDialogCall>& DialogCalls()
{
    static std::vector<CDialogCall> calls;
    return calls;
}

inline std::function<bool(HWND, UINT, WPARAM, LPARAM, INT_PTR*)>& DialogHandler()
{
    static std::function<bool(HWND, UINT, WPARAM, LPARAM, INT_PTR*)> handler;
    return handler;
}

inline INT_PTR CALLBACK ProbeDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogCalls().push_back({dialog, message, wParam, lParam});
    INT_PTR answer = 0;
    if (DialogHandler() && DialogHandler()(dialog, message, wParam, lParam, &answer))
        return answer;
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

inline std::vector<UINT> DialogMessages(std::initializer_list<UINT> only)
{
    std::vector<UINT> out;
    for (const CDialogCall& c : DialogCalls())
        if (std::find(only.begin(), only.end(), c.message) != only.end())
            out.push_back(c.message);
    return out;
}

// The WM_COMMAND ids the dialog procedure got.
inline std::vector<int> Commands()
{
    std::vector<int> out;
    for (const CDialogCall& c : DialogCalls())
        if (c.message == WM_COMMAND)
            out.push_back(LOWORD(c.wParam));
    return out;
}

// Bytes copied into a GlobalAlloc block, whose size bounds what the reader may take.
struct CTemplateBlock
{
    explicit CTemplateBlock(std::string_view bytes)
        : memory(GlobalAlloc(GMEM_FIXED, bytes.empty() ? 1 : bytes.size()))
    {
        std::copy(bytes.begin(), bytes.end(), static_cast<char*>(memory));
    }
    ~CTemplateBlock() { (void)GlobalFree(memory); }
    CTemplateBlock(const CTemplateBlock&) = delete;
    CTemplateBlock& operator=(const CTemplateBlock&) = delete;
    HGLOBAL memory;
};

struct CDialogFixture
{
    CDialogFixture()
    {
        DialogCalls().clear();
        DialogHandler() = nullptr;
        ControlCodes() = {{IDOK, DLGC_DEFPUSHBUTTON | DLGC_BUTTON},
                          {IDCANCEL, DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON},
                          {100, DLGC_STATIC}};
        Checks().clear();
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_GLOBALCLASS;
        wc.lpfnWndProc = ControlProc;
        wc.lpszClassName = u"Ctl";
        EXPECT_NE(RegisterClassExW(&wc), 0);
        QvEmu::CResourceModuleBuilder builder;
        std::string error;
        EXPECT_TRUE(QvEmu::CompileResourceSource(kDialogSource, "/nonexistent", builder, error))
            << error;
        EXPECT_TRUE(builder.Save(u"C:\\Drivers\\dlg.dll"));
        module = LoadLibraryExW(u"C:\\Drivers\\dlg.dll", nullptr,
                                LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
        EXPECT_NE(module, nullptr);
    }
    ~CDialogFixture() { DialogHandler() = nullptr; }

    HWND Modeless(HWND parent = nullptr) const
    {
        return CreateDialogParamW(module, MAKEINTRESOURCEW(300), parent, ProbeDialogProc, 77);
    }

    CProbeClass probe;
    HMODULE module = nullptr;
};

// Takes this thread's messages through the dialog manager until the queue is empty.
inline void PumpDialog(HWND dialog)
{
    MSG msg{};
    for (int n = 0; n < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        if (!IsDialogMessageW(dialog, &msg)) {
            (void)TranslateMessage(&msg);
            (void)DispatchMessageW(&msg);
        }
}

} // namespace QvTest
