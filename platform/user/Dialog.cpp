// Dialogs: windows and controls made from templates, the dialog class's procedure, modal loops
// and the item helpers.
#include "platform/WinUser.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WinModule.h"
#include "platform/WinSystem.h"
#include "platform/base/BoundaryGuard.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/engine/internal/FontStore.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/kernel/internal/MemoryBlocks.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/DialogTemplate.h"
#include "platform/user/internal/Theme.h"
#include "platform/user/internal/WindowSurface.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace {

constexpr char16_t kDialogClass[] = u"#32770";
// Windows' own dialog font, used for a template without DS_SETFONT and by GetDialogBaseUnits.
constexpr char16_t kDefaultFace[] = u"MS Shell Dlg";
constexpr WORD kDefaultPoints = 8;
// A swiss face of variable pitch: an unknown face maps to DejaVu Sans.
constexpr BYTE kSwissVariable = 0x22;
// Memory the layer did not hand out is the caller's own template; it is read up to this.
constexpr size_t kTrustedTemplateBytes = 0x10000;

// The lock covers the hook itself, not its run: the modal loop copies it under the lock and calls
// the copy after letting go.
struct CModalHook
{
    std::mutex lock;
    std::function<void(HWND)> hook;
};

CModalHook& ModalHook()
{
    static NoDestructor<CModalHook> state(kSetUp, [](CModalHook* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->hook = nullptr;
        });
    });
    return *state;
}

// Counts the modal loops nested on this thread. RunModal raises it before creating the dialog and
// has to lower it again on each way out after that.
thread_local int t_modalDepth = 0;

// Rounds to the nearest whole number, halves away from zero, for a positive divisor: 7 * 6 / 4 is
// 10.5 and gives 11, and -7 gives -11. The wide product keeps large inputs from overflowing before
// the division.
int MulDivRound(int value, int num, int den)
{
    const long long p = static_cast<long long>(value) * num;
    return static_cast<int>(p >= 0 ? (p + den / 2) / den : -((-p + den / 2) / den));
}

// A point is 1/72 inch, so 8 points at 96 dpi are 10.67 pixels and give 11.
int PixelsPerEm(int points, int dpi)
{
    return MulDivRound(points, dpi, 72);
}

// Base units of a font: the mean width of the 52 letters (as Windows rounds it) and the height.
SIZE BaseUnitsOf(std::u16string_view face, int points, WORD weight, bool italic, int dpi)
{
    const int ppem = std::max(1, PixelsPerEm(points, dpi));
    const auto font = MatchFont(face, weight != 0 ? weight : 400, italic, kSwissVariable);
    // Without usable font data the width is taken as half the em and the height as the em itself:
    // 8 points at 96 dpi give 5 by 11.
    if (!font || font->unitsPerEm <= 0)
        return SIZE{std::max(1, ppem / 2), ppem};
    // The glyph lookups and metrics below all run under the font lock, which is held until the
    // function returns.
    std::lock_guard guard(FontLock());
    long long advances = 0;
    // Adding 0x20 to a capital gives its small letter, so 26 passes cover all 52 letters.
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        advances += font->Advance(font->GlyphOf(c)) + font->Advance(font->GlyphOf(c + 0x20));
    const long long upem = font->unitsPerEm;
    // Widths are summed in font units and scaled once at the end, so there is one rounding and not
    // 52 of them.
    const int extent = static_cast<int>((advances * ppem + upem / 2) / upem);
    const int height = static_cast<int>((font->ascender * ppem + upem / 2) / upem) +
                       static_cast<int>((font->descender * ppem + upem / 2) / upem);
    // Dividing by 26 gives twice the mean of the 52 letters, and adding 1 before halving rounds
    // it. An extent of 290 gives 11, then 12 / 2 = 6. The result is at least 1 each way, as dialog
    // units are scaled by it.
    return SIZE{std::max(1, (extent / 26 + 1) / 2), std::max(1, height)};
}

// Null for a window that is gone or has no dialog data. The shared pointer keeps the data alive
// after the window is destroyed, which RunModal needs to read the result. It takes the window lock
// itself, so callers fetch the data first and lock afterwards.
std::shared_ptr<CDialogInfo> DialogOf(HWND dialog)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowRecord(s, dialog);
    return w ? w->dialog : nullptr;
}

// The result may point into keep, so keep has to outlive its use. An ordinal that names a system
// class becomes that name; any other is passed on as an atom in pointer form.
LPCWSTR NameArgument(const CTemplateName& name, std::u16string& keep)
{
    if (name.ordinal != 0) {
        keep = SystemClassName(name.ordinal);
        return keep.empty() ? MAKEINTRESOURCEW(name.ordinal) : keep.c_str();
    }
    keep = name.text;
    return keep.c_str();
}

// The window rectangle of the dialog in its parent's (or the screen's) coordinates.
RECT DialogRect(const CDialogTemplate& t, DWORD style, DWORD exStyle, SIZE units, HWND parent,
                int dpi)
{
    // A temporary record that carries just the two style fields, so the frame can be measured
    // before the window exists.
    CWindow frame;
    frame.style = style;
    frame.exStyle = exStyle;
    const RECT in = FrameInsets(frame, dpi);
    // The template gives the client size in dialog units, a quarter of the base width and an
    // eighth of the base height. A cx of 200 with a base width of 6 is 300 pixels, and the frame
    // is added on top.
    const int cx = MulDivRound(t.cx, units.cx, 4) + in.left + in.right;
    const int cy = MulDivRound(t.cy, units.cy, 8) + in.top + in.bottom;
    int x = MulDivRound(t.x, units.cx, 4);
    int y = MulDivRound(t.y, units.cy, 8);
    // A child dialog keeps its position as it is, because it is already relative to the parent's
    // client area. Centring and the owner's offset apply to top-level dialogs.
    const bool child = (style & WS_CHILD) != 0;
    if (!child && (t.style & DS_CENTER) != 0) {
        // Centres on the owner's top-level window, or on the screen if there is none: a dialog 320
        // wide on a screen of 1920 starts at 800.
        RECT around{0, 0, SystemMetric(SM_CXSCREEN, dpi), SystemMetric(SM_CYSCREEN, dpi)};
        if (parent != nullptr)
            (void)GetWindowRect(GetAncestor(parent, GA_ROOT), &around);
        x = around.left + (around.right - around.left - cx) / 2;
        y = around.top + (around.bottom - around.top - cy) / 2;
    } else if (!child && parent != nullptr && (t.style & DS_ABSALIGN) == 0) {
        // A top-level dialog is placed from its owner's client area.
        POINT origin{0, 0};
        (void)ClientToScreen(parent, &origin);
        x += origin.x;
        y += origin.y;
    }
    return RECT{x, y, x + cx, y + cy};
}

HFONT MakeFont(const CDialogTemplate& t, int dpi)
{
    LOGFONTW lf{};
    // A negative height asks for the em size and not the cell height, which matches the pixel size
    // the base units are computed from.
    lf.lfHeight = -std::max(1, PixelsPerEm(t.pointSize, dpi));
    lf.lfWeight = t.weight != 0 ? t.weight : 400;
    lf.lfItalic = t.italic ? 1 : 0;
    lf.lfCharSet = t.charSet;
    lf.lfPitchAndFamily = kSwissVariable;
    // One place is left for the terminator, which the zeroed structure supplies; a longer face
    // name is cut.
    const size_t n = std::min<size_t>(t.face.size(), std::size(lf.lfFaceName) - 1);
    std::copy_n(t.face.data(), n, lf.lfFaceName);
    return CreateFontIndirectW(&lf);
}

void FailWith(DWORD error)
{
    SetLastError(error);
}

void FocusControl(HWND dialog, HWND control);

// Builds the window, attaches its data, procedure and font, creates the controls, sends
// WM_INITDIALOG and then shows a modeless dialog. Any message sent on the way can run foreign code
// that destroys the dialog, so its existence is checked again after such steps.
HWND CreateFromTemplate(const CDialogTemplate& t, HINSTANCE instance, HWND parent, DLGPROC proc,
                        LPARAM init, bool modal)
{
    const int dpi = ScreenDpi();
    const bool hasFont = (t.style & DS_SETFONT) != 0;
    // The units come from the same face and size as the controls' font, so that the layout fits
    // the text drawn in it.
    const SIZE units = hasFont ? BaseUnitsOf(t.face, t.pointSize, t.weight, t.italic, dpi)
                               : BaseUnitsOf(kDefaultFace, kDefaultPoints, 400, false, dpi);
    std::u16string classKeep;
    // May come to point into classKeep, which is declared out here so that it lasts until the
    // window is created.
    LPCWSTR className = kDialogClass;
    if (t.className.ordinal != 0 || !t.className.text.empty())
        className = NameArgument(t.className, classKeep);
    else if (!EnsureSystemControls())
        return nullptr;

    DWORD exStyle = t.exStyle;
    if ((t.style & DS_MODALFRAME) != 0)
        exStyle |= WS_EX_DLGMODALFRAME;
    if ((t.style & DS_CONTROL) != 0)
        exStyle |= WS_EX_CONTROLPARENT;
    DWORD style = t.style;
    // A modal dialog shows itself once its loop runs.
    const bool show = (style & WS_VISIBLE) != 0 || modal;
    // Creating it hidden keeps the user from seeing a half-filled dialog. A modeless one is shown
    // at the end of this function, a modal one by RunModal.
    style &= ~WS_VISIBLE;
    const RECT r = DialogRect(t, style, exStyle, units, parent, dpi);
    const HWND dialog =
        CreateWindowExW(exStyle, className, t.title.c_str(), style, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, parent, nullptr, instance, nullptr);
    if (dialog == nullptr)
        return nullptr;

    // Data and procedure are attached once the window exists. With the dialog class, messages sent
    // during creation therefore find no dialog procedure and get the default handling.
    auto info = std::make_shared<CDialogInfo>();
    info->baseUnits = units;
    if (hasFont)
        info->font = MakeFont(t, dpi);
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        if (auto w = FindWindowRecord(s, dialog))
            w->dialog = info;
    }
    (void)SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
    if (info->font != nullptr)
        (void)SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);

    // Destroying the dialog also takes down the controls made so far. The error is set last
    // because the calls made during destruction may overwrite it.
    auto fail = [&](DWORD error) -> HWND {
        if (IsWindow(dialog))
            (void)DestroyWindow(dialog);
        FailWith(error);
        return nullptr;
    };
    for (const CDialogItemTemplate& item : t.items) {
        // Both strings live for one pass of the loop, long enough for the pointers taken from them
        // to serve the creation call.
        std::u16string itemClassKeep, textKeep;
        const LPCWSTR itemClass = NameArgument(item.className, itemClassKeep);
        const LPCWSTR text = item.text.ordinal != 0 ? MAKEINTRESOURCEW(item.text.ordinal)
                                                    : (textKeep = item.text.text).c_str();
        // The control's creation data comes with its size word first, as Windows hands it.
        std::vector<BYTE> data;
        if (!item.creationData.empty()) {
            // The size word counts itself: 4 bytes of data give the size 6, stored low byte first
            // as 6, 0 ahead of the data.
            const WORD size = static_cast<WORD>(item.creationData.size() + 2);
            data = {static_cast<BYTE>(size & 0xFF), static_cast<BYTE>(size >> 8)};
            data.insert(data.end(), item.creationData.begin(), item.creationData.end());
        }
        const int x = MulDivRound(item.x, units.cx, 4);
        const int y = MulDivRound(item.y, units.cy, 8);
        const HWND control = CreateWindowExW(
            item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass, text, item.style | WS_CHILD, x, y,
            MulDivRound(item.cx, units.cx, 4), MulDivRound(item.cy, units.cy, 8), dialog,
            reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(item.id)), instance,
            data.empty() ? nullptr : data.data());
        // The new control's creation can send messages to the dialog procedure, which may destroy
        // the dialog; going on would create controls for a dead parent.
        if (!IsWindow(dialog))
            return fail(ERROR_INVALID_WINDOW_HANDLE);
        if (control == nullptr) {
            // With DS_NOFAILCREATE a control that cannot be created is left out and the rest of
            // the dialog still appears.
            if ((t.style & DS_NOFAILCREATE) != 0)
                continue;
            return fail(GetLastError());
        }
        if (info->font != nullptr)
            (void)SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(info->font), FALSE);
    }

    // Passed to WM_INITDIALOG as the control about to get the focus. A handler that returns FALSE
    // has set the focus itself, so it is left alone.
    const HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    const LRESULT focusFirst =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init);
    if (!IsWindow(dialog)) {
        FailWith(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // TRUE asks the dialog manager to give the first tab stop the focus.
    if (focusFirst != 0 && first != nullptr && IsWindow(first))
        FocusControl(dialog, first);
    if (show && !modal)
        (void)ShowWindow(dialog, SW_SHOWNORMAL);
    // Focusing or showing can run handlers as well, so a handle is returned just for a window that
    // still exists.
    return IsWindow(dialog) ? dialog : nullptr;
}

// The bytes of the named RT_DIALOG resource, or nothing with the last error set.
std::optional<std::span<const std::byte>> TemplateResource(HINSTANCE instance, LPCWSTR name)
{
    const HRSRC found = FindResourceW(instance, name, MAKEINTRESOURCEW(5));
    if (found == nullptr)
        return std::nullopt;
    // The bytes belong to the loaded module and stay valid while it is loaded; there is nothing to
    // free.
    const auto* data = static_cast<const std::byte*>(LockResource(LoadResource(instance, found)));
    const DWORD size = SizeofResource(instance, found);
    if (data == nullptr)
        return std::nullopt;
    return std::span<const std::byte>(data, size);
}

std::span<const std::byte> TemplateMemory(LPCVOID memory)
{
    const std::span<const std::byte> block = MemoryBlockFrom(memory);
    if (!block.empty())
        return block;
    return {static_cast<const std::byte*>(memory), kTrustedTemplateBytes};
}

HWND Create(std::span<const std::byte> bytes, HINSTANCE instance, HWND parent, DLGPROC proc,
            LPARAM init, bool modal)
{
    const auto t = ReadDialogTemplate(bytes);
    // A template that cannot be read fails before any window is made.
    if (!t) {
        FailWith(ERROR_INVALID_DATA);
        return nullptr;
    }
    return GuardResult<HWND>(
        nullptr, [&] { return CreateFromTemplate(*t, instance, parent, proc, init, modal); });
}

// EndDialog sets the flag under this lock, possibly from another thread, so it is read under it
// too. It is asked of the data and not of the window, which may be gone by now.
bool Ended(const CDialogInfo& info)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    return info.ended;
}

// Waiting gives up the window lock, so other threads can post meanwhile. It may return without any
// message, by time-out or by a wake for something else; the caller's loop looks again in each
// case.
void WaitForMessages(std::chrono::milliseconds most)
{
    CWindowSystem& s = WindowSystem();
    std::unique_lock guard(s.lock);
    QueueOf(s, GetCurrentThreadId()).wake.wait_for(guard, most);
}

INT_PTR RunModal(std::span<const std::byte> bytes, HINSTANCE instance, HWND parent, DLGPROC proc,
                 LPARAM init)
{
    // Nested modal loops each add to the stack of the thread, so the depth is limited. Like any
    // failure to open, this answers -1.
    if (t_modalDepth >= QVPF_MAX_MODAL_DEPTH) {
        SetLastError(ERROR_STACK_OVERFLOW);
        return -1;
    }
    // The parent may be a control or child window; it is the top-level window above it that gets
    // disabled.
    const HWND owner = parent != nullptr ? GetAncestor(parent, GA_ROOT) : nullptr;
    // Raised before the dialog is created, because its WM_INITDIALOG handler may already open
    // another modal dialog.
    ++t_modalDepth;
    const HWND dialog = Create(bytes, instance, parent, proc, init, true);
    const auto info = dialog != nullptr ? DialogOf(dialog) : nullptr;
    if (!info) {
        --t_modalDepth;
        return -1;
    }
    // An owner that was already disabled is not touched, so it is not enabled by mistake at the
    // end. This is the usual case when two dialogs share one owner.
    const bool disabledOwner = owner != nullptr && IsWindowEnabled(owner) && owner != dialog;
    if (disabledOwner)
        (void)EnableWindow(owner, FALSE);
    // A dialog that ended itself in WM_INITDIALOG is not shown at all; the loop below is skipped
    // and its result is returned.
    if (!Ended(*info) && IsWindow(dialog))
        (void)ShowWindow(dialog, SW_SHOWNORMAL);
    bool quit = false;
    while (!Ended(*info) && IsWindow(dialog)) {
        // Copied under the lock and run outside it, so the hook may replace itself through
        // SetModalLoopHook.
        std::function<void(HWND)> hook;
        {
            CModalHook& h = ModalHook();
            std::lock_guard guard(h.lock);
            hook = h.hook;
        }
        if (hook) {
            hook(dialog);
            // The hook may have ended or destroyed the dialog; leaving here keeps the loop from
            // taking another message out of the queue.
            if (Ended(*info) || !IsWindow(dialog))
                break;
        }
        MSG msg{};
        // No window filter, so the thread's other windows keep getting their messages while the
        // dialog is open.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Posted again because this loop has taken it out of the queue: the loops outside
                // this one have to see it to end as well.
                PostQuitMessage(static_cast<int>(msg.wParam));
                quit = true;
                break;
            }
            // The dialog keys are tried first. A message used there must not be dispatched again.
            if (!IsDialogMessageW(dialog, &msg)) {
                (void)TranslateMessage(&msg);
                (void)DispatchMessageW(&msg);
            }
            // The queue is emptied before the thread waits, with the hook called between messages.
            continue;
        }
        // With a hook the wait is at most 1 ms, since the hook is polled and cannot wake the
        // thread; without one it is 10 ms. A wake from EndDialog ends it sooner.
        WaitForMessages(std::chrono::milliseconds(hook ? 1 : 10));
    }
    INT_PTR result = -1;
    {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        // A result given to EndDialog wins, even if WM_QUIT came as well. A quit alone answers 0,
        // and a dialog destroyed without EndDialog -1.
        result = info->ended ? info->result : (quit ? 0 : -1);
    }
    // The owner comes back before the dialog goes, so the focus can return to it.
    if (disabledOwner)
        (void)EnableWindow(owner, TRUE);
    if (IsWindow(dialog))
        (void)DestroyWindow(dialog);
    --t_modalDepth;
    return result;
}

// Messages whose answer is the dialog procedure's own, not DWLP_MSGRESULT.
bool AnswersDirectly(UINT message)
{
    return message == WM_INITDIALOG || message == WM_COMPAREITEM || message == WM_VKEYTOITEM ||
           message == WM_CHARTOITEM || message == WM_QUERYDRAGICON ||
           (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC);
}

// Looks at direct children in window order and returns the first whose answer shares a bit with
// the code.
HWND FirstWithCode(HWND dialog, LRESULT code)
{
    for (HWND c = GetWindow(dialog, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        if ((SendMessageW(c, WM_GETDLGCODE, 0, 0) & code) != 0)
            return c;
    return nullptr;
}

void FocusControl(HWND dialog, HWND control)
{
    (void)SetFocus(control);
    // The control is remembered just when the focus really arrived there, as a focus handler may
    // have moved it on. WM_SETFOCUS uses this to bring the user back to the same control.
    if (auto info = DialogOf(dialog); info && GetFocus() == control) {
        CWindowSystem& s = WindowSystem();
        std::lock_guard guard(s.lock);
        info->lastFocus = control;
    }
}

LRESULT DefaultDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NEXTDLGCTL: {
        HWND target = nullptr;
        // The low word of lParam tells how to read wParam: as a window handle if it is set,
        // otherwise as a direction, where nonzero means the previous tab stop.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) != 0) {
            target = reinterpret_cast<HWND>(wParam);
        } else {
            HWND focus = GetFocus();
            // A focus outside this dialog is no place to start from, so the search begins as if
            // nothing had the focus.
            if (focus != nullptr && !IsChild(dialog, focus))
                focus = nullptr;
            target = GetNextDlgTabItem(dialog, focus, wParam != 0 ? TRUE : FALSE);
        }
        if (target != nullptr && IsChild(dialog, target))
            FocusControl(dialog, target);
        return 0;
    }
    case DM_GETDEFID: {
        WORD id = 0;
        if (auto info = DialogOf(dialog)) {
            CWindowSystem& s = WindowSystem();
            std::lock_guard guard(s.lock);
            id = info->defId;
        }
        // An id set by DM_SETDEFID comes first; 0 stands for none, and then the buttons are asked.
        // If no button is the default one, the answer is 0 without the DC_HASDEFID mark.
        if (id == 0) {
            const HWND button = FirstWithCode(dialog, DLGC_DEFPUSHBUTTON);
            if (button == nullptr)
                return 0;
            id = static_cast<WORD>(GetDlgCtrlID(button));
        }
        return MAKELONG(id, DC_HASDEFID);
    }
    case DM_SETDEFID:
        if (auto info = DialogOf(dialog)) {
            CWindowSystem& s = WindowSystem();
            std::lock_guard guard(s.lock);
            info->defId = static_cast<WORD>(wParam);
        }
        return TRUE;
    case WM_ERASEBKGND:
        return EraseDialogBackground(dialog, reinterpret_cast<HDC>(wParam));
    case WM_CLOSE: {
        // Closing is turned into a press of Cancel, and nothing is destroyed here: ending the
        // dialog is up to its procedure. A disabled Cancel button blocks closing, while a missing
        // one does not.
        const HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel == nullptr || IsWindowEnabled(cancel))
            (void)PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                               reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    case WM_SETFOCUS: {
        HWND back = nullptr;
        if (auto info = DialogOf(dialog)) {
            CWindowSystem& s = WindowSystem();
            std::lock_guard guard(s.lock);
            back = info->lastFocus;
        }
        // The remembered control may have been destroyed or moved to another parent since; the
        // first tab stop takes its place then.
        if (back == nullptr || !IsChild(dialog, back))
            back = GetNextDlgTabItem(dialog, nullptr, FALSE);
        if (back != nullptr)
            FocusControl(dialog, back);
        return 0;
    }
    case WM_NCDESTROY: {
        HFONT font = nullptr;
        if (auto info = DialogOf(dialog)) {
            CWindowSystem& s = WindowSystem();
            std::lock_guard guard(s.lock);
            // Taken out under the lock so that the font is deleted once, and deleted after the
            // lock is released. This late in destruction the child controls that were using it are
            // gone.
            font = std::exchange(info->font, nullptr);
        }
        if (font != nullptr)
            (void)DeleteObject(font);
        return DefWindowProcW(dialog, message, wParam, lParam);
    }
    }
    return DefWindowProcW(dialog, message, wParam, lParam);
}

} // namespace

namespace QvPlatform {

bool RegisterDialogClass()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_GLOBALCLASS | CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = DefDlgProcW;
    // Room for the dialog's own window longs, DWLP_MSGRESULT and DWLP_DLGPROC among them. Without
    // it neither the procedure nor the message result could be stored.
    wc.cbWndExtra = DLGWINDOWEXTRA;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kDialogClass;
    return EnsureSystemClass(wc);
}

std::optional<std::span<const std::byte>> DialogTemplateResource(HINSTANCE instance, LPCWSTR name)
{
    return TemplateResource(instance, name);
}

std::span<const std::byte> DialogTemplateMemory(LPCVOID memory)
{
    return TemplateMemory(memory);
}

} // namespace QvPlatform

namespace QvEmu {

// One hook serves the modal loops of all threads, and a running loop picks up a change on its next
// pass. An empty function removes it.
void SetModalLoopHook(std::function<void(HWND dialog)> hook)
{
    CModalHook& h = ModalHook();
    std::lock_guard guard(h.lock);
    h.hook = std::move(hook);
}

} // namespace QvEmu

extern "C" {

HWND WINAPI CreateDialogParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const auto bytes = TemplateResource(hInstance, lpTemplateName);
    if (!bytes)
        return nullptr;
    return Create(*bytes, hInstance, hWndParent, lpDialogFunc, dwInitParam, false);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCVOID lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (lpTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return Create(TemplateMemory(lpTemplate), hInstance, hWndParent, lpDialogFunc, dwInitParam,
                  false);
}

// Blocks until the dialog ends. A failure answers -1, so a procedure that ends with -1 looks the
// same to the caller.
INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent,
                               DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    const auto bytes = TemplateResource(hInstance, lpTemplateName);
    if (!bytes)
        return -1;
    return RunModal(*bytes, hInstance, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCVOID hDialogTemplate,
                                       HWND hWndParent, DLGPROC lpDialogFunc, LPARAM dwInitParam)
{
    if (hDialogTemplate == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    return RunModal(TemplateMemory(hDialogTemplate), hInstance, hWndParent, lpDialogFunc,
                    dwInitParam);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hDlg);
    if (!w)
        return FALSE;
    if (!w->dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Closes nothing by itself: the modal loop sees the flag, leaves and destroys the window. For
    // a modeless dialog just the flag is set. The result is written under the same lock, so the
    // loop cannot read the flag without it.
    w->dialog->ended = true;
    w->dialog->result = nResult;
    // Wakes the thread that owns the dialog, which need not be the calling one, so its loop does
    // not sit out the wait.
    QueueOf(s, w->threadId).wake.notify_all();
    return TRUE;
}

// The dialog procedure goes first and the default handling follows if it answers 0. A nonzero
// answer means handled, and the value for the sender is then taken from DWLP_MSGRESULT, except for
// the messages whose answer is the return value itself.
LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    const auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hDlg, DWLP_DLGPROC));
    if (proc != nullptr) {
        // A stale answer of an earlier message must not become this one's.
        (void)SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        const INT_PTR answer = proc(hDlg, Msg, wParam, lParam);
        // Returned as it is, zero included, since it decides whether the first tab stop gets the
        // focus.
        if (Msg == WM_INITDIALOG)
            return answer;
        if (answer != 0)
            return AnswersDirectly(Msg) ? answer : GetWindowLongPtrW(hDlg, DWLP_MSGRESULT);
        // The procedure may have destroyed the dialog, which leaves nothing for the default
        // handling to work on.
        if (!IsWindow(hDlg))
            return 0;
    }
    // With no procedure to decide, TRUE lets the first tab stop take the focus.
    if (Msg == WM_INITDIALOG)
        return TRUE;
    return DefaultDialog(hDlg, Msg, wParam, lParam);
}

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    auto w = FindWindowOrFail(s, hDlg);
    if (!w)
        return nullptr;
    // Searches direct children, not deeper ones, and the first match wins if an id occurs twice.
    // The casts compare 32 bits, so an id stored as 0xFFFFFFFF is found as -1.
    for (HWND h : w->children)
        if (auto c = FindWindowRecord(s, h);
            c && static_cast<int>(static_cast<DWORD>(c->id)) == nIDDlgItem)
            return h;
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int WINAPI GetDlgCtrlID(HWND hWnd)
{
    return static_cast<int>(GetWindowLongPtrW(hWnd, GWLP_ID));
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? SetWindowTextW(item, lpString) : FALSE;
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax)
{
    // The caller gets an empty string and not its old buffer content when the item does not exist.
    if (lpString != nullptr && cchMax > 0)
        lpString[0] = u'\0';
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? static_cast<UINT>(GetWindowTextW(item, lpString, cchMax)) : 0;
}

// Accepts blanks, an optional minus if signed, digits and trailing blanks. Anything else, such as
// "12a" or an empty text, answers 0 with the flag FALSE, and it takes that flag to tell a failure
// from a real 0.
UINT WINAPI GetDlgItemInt(HWND hDlg, int nIDDlgItem, BOOL* lpTranslated, BOOL bSigned)
{
    if (lpTranslated != nullptr)
        *lpTranslated = FALSE;
    char16_t text[64] = {};
    if (GetDlgItem(hDlg, nIDDlgItem) == nullptr)
        return 0;
    (void)GetDlgItemTextW(hDlg, nIDDlgItem, text, static_cast<int>(std::size(text)));
    const char16_t* p = text;
    while (*p == u' ' || *p == u'\t')
        ++p;
    const bool negative = bSigned && *p == u'-';
    if (negative)
        ++p;
    if (*p < u'0' || *p > u'9')
        return 0;
    unsigned long long value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + static_cast<unsigned>(*p - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however many digits
        // follow.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    while (*p == u' ' || *p == u'\t')
        ++p;
    if (*p != u'\0')
        return 0;
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not.
    if (bSigned && value > (negative ? 0x80000000ull : 0x7FFFFFFFull))
        return 0;
    if (lpTranslated != nullptr)
        *lpTranslated = TRUE;
    // Subtracting from zero in unsigned arithmetic is defined for the lowest value too, where
    // negating an int would overflow; -5 becomes 0xFFFFFFFB.
    return negative ? static_cast<UINT>(0u - static_cast<UINT>(value)) : static_cast<UINT>(value);
}

BOOL WINAPI SetDlgItemInt(HWND hDlg, int nIDDlgItem, UINT uValue, BOOL bSigned)
{
    const std::string text =
        bSigned ? std::to_string(static_cast<int>(uValue)) : std::to_string(uValue);
    // Copying character by character is enough here, since the text holds nothing but digits and a
    // minus sign.
    const std::u16string wide(text.begin(), text.end());
    return SetDlgItemTextW(hDlg, nIDDlgItem, wide.c_str());
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam,
                                   LPARAM lParam)
{
    const HWND item = GetDlgItem(hDlg, nIDDlgItem);
    return item != nullptr ? SendMessageW(item, Msg, wParam, lParam) : 0;
}

BOOL WINAPI CheckDlgButton(HWND hDlg, int nIDButton, UINT uCheck)
{
    const HWND item = GetDlgItem(hDlg, nIDButton);
    if (item == nullptr)
        return FALSE;
    (void)SendMessageW(item, BM_SETCHECK, uCheck, 0);
    return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND hDlg, int nIDButton)
{
    return static_cast<UINT>(SendDlgItemMessageW(hDlg, nIDButton, BM_GETCHECK, 0, 0));
}

BOOL WINAPI CheckRadioButton(HWND hDlg, int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    if (!IsWindow(hDlg)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Each button of the range, by walking the children rather than every id in it.
    for (HWND c = GetWindow(hDlg, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
        // The range is inclusive at both ends. If the button to check lies outside it, all buttons
        // in the range end up unchecked.
        const int id = GetDlgCtrlID(c);
        if (id >= nIDFirstButton && id <= nIDLastButton)
            (void)SendMessageW(c, BM_SETCHECK, id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED,
                               0);
    }
    return TRUE;
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect)
{
    const auto info = DialogOf(hDlg);
    if (!info || lpRect == nullptr) {
        SetLastError(info ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The units were fixed when the dialog was created. With 6 by 13, a right edge of 50 becomes
    // 75 and a bottom of 14 becomes 23, from 22.75.
    const SIZE u = info->baseUnits;
    *lpRect = RECT{MulDivRound(lpRect->left, u.cx, 4), MulDivRound(lpRect->top, u.cy, 8),
                   MulDivRound(lpRect->right, u.cx, 4), MulDivRound(lpRect->bottom, u.cy, 8)};
    return TRUE;
}

LONG WINAPI GetDialogBaseUnits()
{
    // The pair of 8 and 16 is the fallback handed to the guard. The units are those of the default
    // dialog font, so a dialog with its own font needs MapDialogRect.
    const SIZE u = GuardResult<SIZE>(SIZE{8, 16}, [] {
        return BaseUnitsOf(kDefaultFace, kDefaultPoints, 400, false, ScreenDpi());
    });
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(u.cx), static_cast<WORD>(u.cy)));
}

} // extern "C"
