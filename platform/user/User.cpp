// Message boxes without a screen: scripted answers, a record of each box, nothing blocks.
#include "platform/WinUser.h"
#include "platform/WinUserAnsi.h"

#include <deque>
#include <mutex>

#include "platform/WinNls.h"
#include "platform/WinReg.h"
#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuUser.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/WindowTree.h"

namespace {

// The state shared by the calls below. The lock guards the other fields, so they are read and
// written with it held.
struct CBoxState
{
    std::mutex lock;
    // Answers still to be given, taken from the front, one for each box shown.
    std::deque<QvEmu::BoxAnswer> script;
    std::vector<QvEmu::ShownBox> shown;
    std::function<void(const QvEmu::ShownBox&)> hook;
    HWND activeWindow = nullptr;
};

CBoxState& State()
{
    // The set-up step registers a reset handler that empties the state, including the hook and the
    // active window, which ResetBoxes leaves in place.
    static QvPlatform::NoDestructor<CBoxState> state(QvPlatform::kSetUp, [](CBoxState* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->script.clear();
            s->shown.clear();
            s->hook = nullptr;
            s->activeWindow = nullptr;
        });
    });
    return *state;
}

// Gives the answer used when no script is left. It doubles as the check of the style: 0 is no
// button's id, so callers take it to mean an unknown type.
int FirstButton(UINT style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL:
        return IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return 0;
    }
}

std::u16string Text(LPCWSTR text)
{
    // A string must not be constructed from a null pointer, so null becomes empty here.
    return text != nullptr ? std::u16string(text) : std::u16string();
}

// An 8-bit text in the ANSI code page, widened; bytes the code page lacks become its default.
std::u16string AnsiText(LPCSTR text)
{
    if (text == nullptr || *text == 0)
        return {};
    // A length of -1 makes the count include the terminator: "OK" gives 3, and the string is later
    // cut to 2. A count of 0 is a failure and 1 is a lone terminator, so both give an empty text.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units <= 1)
        return {};
    std::u16string wide(static_cast<size_t>(units), u'\0');
    (void)MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), units);
    wide.resize(static_cast<size_t>(units) - 1);
    return wide;
}

// Takes the next scripted answer, or the first button with the box unticked. The record is stored
// before the hook runs, so a hook that asks for the shown boxes finds this one in the list.
QvEmu::ShownBox Show(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, bool hasCheck)
{
    CBoxState& state = State();
    std::function<void(const QvEmu::ShownBox&)> hook;
    QvEmu::ShownBox box;
    {
        std::lock_guard guard(state.lock);
        QvEmu::BoxAnswer answer{FirstButton(style), false};
        if (!state.script.empty()) {
            answer = state.script.front();
            state.script.pop_front();
        }
        // A scripted tick counts only for a box that has a check box.
        box = QvEmu::ShownBox{owner,        Text(caption), Text(text),
                              style,        hasCheck,      hasCheck && answer.checked,
                              answer.button};
        state.shown.push_back(box);
        // Copied under the lock, so the hook may replace or clear itself while it runs.
        hook = state.hook;
    }
    // The hook may show boxes of its own, so the state is not held while it runs.
    const HWND hadFocus = QvPlatform::BoxTakesFocus();
    if (hook)
        hook(box);
    QvPlatform::BoxGivesFocusBack(hadFocus);
    return box;
}

} // namespace

namespace QvEmu {

void ScriptBoxAnswers(const std::vector<BoxAnswer>& answers)
{
    CBoxState& state = State();
    std::lock_guard guard(state.lock);
    // New answers queue behind those not yet used.
    state.script.insert(state.script.end(), answers.begin(), answers.end());
}

std::vector<ShownBox> ShownBoxes()
{
    CBoxState& state = State();
    std::lock_guard guard(state.lock);
    return state.shown;
}

void SetBoxHook(std::function<void(const ShownBox&)> hook)
{
    CBoxState& state = State();
    std::lock_guard guard(state.lock);
    state.hook = std::move(hook);
}

void SetActiveWindow(HWND window)
{
    CBoxState& state = State();
    std::lock_guard guard(state.lock);
    state.activeWindow = window;
}

void ResetBoxes()
{
    CBoxState& state = State();
    std::lock_guard guard(state.lock);
    state.script.clear();
    state.shown.clear();
}

} // namespace QvEmu

extern "C" {

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType)
{
    // Refused before Show, so a bad type uses up no scripted answer and leaves no record.
    if (FirstButton(uType) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Show(hWnd, lpText, lpCaption, uType, false).result;
}

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType)
{
    const std::u16string text = AnsiText(lpText);
    const std::u16string caption = AnsiText(lpCaption);
    return MessageBoxW(hWnd, text.c_str(), lpCaption != nullptr ? caption.c_str() : nullptr, uType);
}

HWND WINAPI GetActiveWindow()
{
    CBoxState& state = State();
    std::lock_guard guard(state.lock);
    return state.activeWindow;
}

// Shows the box unless the registry holds a value of the given name. That lookup comes before the
// style check, so a suppressed box returns the default even for an unknown type. A null or empty
// name skips the registry for both reading and writing.
int WINAPI SHMessageBoxCheckW(HWND hwnd, LPCWSTR pszText, LPCWSTR pszTitle, UINT uType,
                              int iDefault, LPCWSTR pszRegVal)
{
    const std::u16string name = Text(pszRegVal);
    HKEY key = nullptr;
    if (!name.empty() && RegOpenKeyExW(HKEY_CURRENT_USER, QVPF_DONT_SHOW_AGAIN_KEY, 0, KEY_READ,
                                       &key) == ERROR_SUCCESS) {
        // The value's presence is what counts; its content is not read.
        const bool suppressed = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr,
                                                 nullptr) == ERROR_SUCCESS;
        (void)RegCloseKey(key);
        if (suppressed)
            return iDefault;
    }
    if (FirstButton(uType) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    const QvEmu::ShownBox box = Show(hwnd, pszText, pszTitle, uType, true);
    // Cancelling does not store the choice, even with the box ticked. If the key cannot be
    // created, the answer is still returned.
    if (box.checked && box.result != IDCANCEL && !name.empty() &&
        RegCreateKeyExW(HKEY_CURRENT_USER, QVPF_DONT_SHOW_AGAIN_KEY, 0, nullptr, 0, KEY_WRITE,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
        // The size passed below includes the terminator, as REG_SZ data should: three units, 6
        // bytes.
        static constexpr char16_t kNo[] = u"NO";
        (void)RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo),
                             sizeof(kNo));
        (void)RegCloseKey(key);
    }
    return box.result;
}

} // extern "C"
