// qvhost's pictures of the sample dialog and the list of its controls.
#include "tools/qvhost/DialogReport.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/util/AsciiText.h"
#include "core/util/TextConvert.h"
#include "platform/WinModule.h"
#include "platform/WinSpool.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuWindows.h"

namespace QvHost {
namespace {

constexpr char16_t kLayoutModule[] = u"QVVC7Lay.dll";
constexpr WORD kSampleDialog = 200;

// The layout module's path among the printer driver's dependent files; empty when it has none.
std::u16string LayoutModulePath(HANDLE printer)
{
    // The first call passes no buffer and just asks for the size; the second fills it. Level 3 is
    // used because its structure carries the dependent files.
    DWORD needed = 0;
    (void)GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed);
    if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed))
        return {};
    const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
    // The files are zero-terminated strings one after another, ended by an empty one. Stepping by
    // the length plus one reaches the next: from "a.dll" that is 6 characters on.
    for (LPCWSTR file = info->pDependentFiles; file != nullptr && *file != 0;) {
        const std::u16string path(file);
        const size_t slash = path.find_last_of(u'\\');
        // Compares just the part after the last backslash, ignoring ASCII case; a path without one
        // is compared whole.
        if (Qvpf::EqualsAsciiNoCase(slash == std::u16string::npos ? path : path.substr(slash + 1),
                                    kLayoutModule))
            return path;
        file += path.size() + 1;
    }
    return {};
}

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus, and FALSE leaves other
// messages to its default handling. No control is filled in here, so the dialog appears as its
// template describes it.
INT_PTR CALLBACK SampleProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

const char* CheckName(LRESULT check)
{
    switch (check) {
    case BST_CHECKED:
        return "checked";
    case BST_INDETERMINATE:
        return "indeterminate";
    default:
        return "unchecked";
    }
}

void ListControls(HWND dialog)
{
    RECT frame{};
    (void)GetWindowRect(dialog, &frame);
    // The client area's corner in screen coordinates. Taking it from the window rectangles gives
    // client coordinates: a left edge at 130 with the corner at 110 prints as 20.
    POINT origin{0, 0};
    (void)ClientToScreen(dialog, &origin);
    for (const QvEmu::CWindowView& v : QvEmu::ListChildren(dialog)) {
        const RECT& r = v.windowRect;
        std::string states = v.visible ? "visible" : "hidden";
        states += v.enabled ? ", enabled" : ", disabled";
        if (v.focused)
            states += ", focus";
        // Push buttons have the types below BS_CHECKBOX and a group box has no check state, so
        // neither is asked for one.
        if (Qvpf::EqualsAsciiNoCase(v.className, u"Button") &&
            (v.style & BS_TYPEMASK) >= BS_CHECKBOX && (v.style & BS_TYPEMASK) != BS_GROUPBOX)
            states += std::string(", ") + CheckName(SendMessageW(v.handle, BM_GETCHECK, 0, 0));
        if (Qvpf::EqualsAsciiNoCase(v.className, u"Button") &&
            (v.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            states += ", default";
        std::printf(
            "  %5d %-7s %-12s (%d,%d)-(%d,%d) %dx%d  %s\n", static_cast<int>(v.id),
            Qvpf::WideToUtf8(v.className).c_str(), ("\"" + Qvpf::WideToUtf8(v.text) + "\"").c_str(),
            static_cast<int>(r.left - origin.x), static_cast<int>(r.top - origin.y),
            static_cast<int>(r.right - origin.x), static_cast<int>(r.bottom - origin.y),
            static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), states.c_str());
    }
}

// The DPI has to be set before the dialog is created, so that it is laid out for that screen. The
// setting outlives this call, and the caller puts it back.
bool DrawAt(HMODULE module, int dpi, const std::filesystem::path& file, bool list)
{
    if (!QvEmu::SetScreenDpi(dpi))
        return false;
    const HWND dialog =
        CreateDialogParamW(module, MAKEINTRESOURCEW(kSampleDialog), nullptr, SampleProc, 0);
    if (dialog == nullptr) {
        std::fprintf(stderr, "qvhost: dialog %u cannot be made (error %u)\n", kSampleDialog,
                     GetLastError());
        return false;
    }
    const QvEmu::CPicture picture = QvEmu::SnapshotWindow(dialog);
    // A failed picture does not end the call: the list can still be printed, and the dialog is
    // destroyed either way.
    const bool saved = !picture.Empty() && QvEmu::SavePng(picture, file);
    std::printf("At %d dpi: %dx%d pixels, %s\n", dpi, picture.width, picture.height,
                saved ? file.string().c_str() : "not written");
    if (list) {
        std::printf("Controls (client coordinates, pixels):\n");
        ListControls(dialog);
    }
    (void)DestroyWindow(dialog);
    return saved;
}

} // namespace

// The caller owns the module and frees it with FreeLibrary. The flags map it without running its
// entry point or loading its imports, which is enough to reach dialog resources but not to call
// its code.
HMODULE LoadLayoutModule(HANDLE printer)
{
    const std::u16string path = LayoutModulePath(printer);
    const HMODULE module =
        path.empty() ? nullptr
                     : LoadLibraryExW(path.c_str(), nullptr,
                                      LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    if (module == nullptr)
        std::fprintf(stderr, "qvhost: the layout module cannot be loaded (error %u)\n",
                     GetLastError());
    return module;
}

bool ShowSampleDialog(HANDLE printer, const std::filesystem::path& folder)
{
    std::printf("\nThe sample dialog (dialog %u of the layout module) drawn by the window "
                "system\n",
                kSampleDialog);
    const HMODULE module = LoadLayoutModule(printer);
    if (module == nullptr)
        return false;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // The second picture is not tried when the first fails. The controls are listed at 96 dpi
    // alone, and the DPI reset and the module's release below run in both cases.
    const bool ok = DrawAt(module, 96, folder / "sample-dialog.png", true) &&
                    DrawAt(module, 144, folder / "sample-dialog-144dpi.png", false);
    (void)QvEmu::SetScreenDpi(96);
    (void)FreeLibrary(module);
    return ok;
}

} // namespace QvHost
