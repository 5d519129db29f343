// Fuzz target: a dialog template (DLGTEMPLATE or DLGTEMPLATEEX) made into a dialog and destroyed.
//
// Input: the template's bytes, in a memory block of their own size.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzSetUp.h"
#include "platform/WinMemory.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"

namespace {

INT_PTR CALLBACK Procedure(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    // Items may name this class and be made; the system's classes fail their dialog.
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"F";
    QvFuzz::RequireSetUp(RegisterClassExW(&wc) != 0, "the items' class cannot be registered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 16)
        return 0;
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
    QvFuzz::RequireSetUp(block != nullptr, "no memory block for the template");
    std::memcpy(block, data, size);
    if (const HWND dialog = CreateDialogIndirectParamW(nullptr, block, nullptr, Procedure, 0))
        (void)DestroyWindow(dialog);
    (void)GlobalFree(block);
    return 0;
}
