// The common controls' load-time registration and what their files share: notifications to the
// parent and the texts crossing from and to callers.
#include "platform/commctrl/internal/CommonControls.h"

#include <algorithm>
#include <mutex>

#include "platform/WinCommCtrl.h"
#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"

using namespace QvPlatform;

namespace {

// Every window class the library has.
constexpr bool (*kRegistrars[])() = {
    RegisterListViewClass, RegisterTreeViewClass, RegisterTrackbarClass,   RegisterTooltipClass,
    RegisterTabClass,      RegisterUpDownClass,   RegisterDatePickerClass,
};

struct CAttached
{
    // Guards done and stays held while the classes are registered, so two threads cannot register
    // them at once.
    std::mutex lock;
    bool done = false; // the classes are registered on this machine
};

CAttached& Attached()
{
    // A machine reset clears done, so the next AttachCommonControls runs the registrars again.
    static NoDestructor<CAttached> state(kSetUp, [](CAttached* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->done = false;
        });
    });
    return *state;
}

} // namespace

namespace QvPlatform {

bool AttachCommonControls()
{
    if (!EnsureSystemControls())
        return false;
    CAttached& a = Attached();
    std::lock_guard guard(a.lock);
    if (a.done)
        return true;
    // The first failure ends the loop with done still false, so a later call starts again from the
    // first registrar. The lock is not recursive: a registrar must not call AttachCommonControls.
    for (const auto registrar : kRegistrars)
        if (!registrar())
            return false;
    a.done = true;
    return true;
}

// The address of head travels as the message's LPARAM, so a larger notification structure must
// have it as its first member. The send is synchronous, so head may live on the caller's stack.
// Without a parent head is still filled in and the result is 0.
LRESULT NotifyParentOf(HWND w, UINT code, NMHDR& head)
{
    head.hwndFrom = w;
    head.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(w));
    head.code = code;
    const HWND parent = GetParent(w);
    if (parent == nullptr)
        return 0;
    return SendMessageW(parent, WM_NOTIFY, head.idFrom, reinterpret_cast<LPARAM>(&head));
}

std::u16string CallerText(LPCWSTR text, size_t cap)
{
    if (text == nullptr)
        return {};
    size_t n = 0;
    // The cap is tested before the character is read, so text without a terminator is never read
    // past cap.
    while (n < cap && text[n] != 0)
        ++n;
    return std::u16string(text, n);
}

int CopyTextOut(std::u16string_view text, LPWSTR buffer, int cch)
{
    if (buffer == nullptr || cch <= 0)
        return 0;
    // One place is kept for the terminator, which the returned count leaves out: five characters
    // into a buffer of four copy three and return 3.
    const size_t n = std::min(text.size(), static_cast<size_t>(cch) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

bool IsClass(HWND w, std::u16string_view name)
{
    WCHAR buffer[64]{};
    const int n = GetClassNameW(w, buffer, 64);
    // A failed name query gives an empty name, which matches only an empty one.
    const std::u16string_view have(buffer, static_cast<size_t>(std::max(0, n)));
    // Only ASCII letters are folded; other characters must match exactly.
    auto low = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    };
    return have.size() == name.size() &&
           std::equal(have.begin(), have.end(), name.begin(),
                      [&](char16_t a, char16_t b) { return low(a) == low(b); });
}

} // namespace QvPlatform

// The classes are there since the library was loaded; the flags only ask for what is.
extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Does real work when the classes are not registered, as after a machine reset.
    return AttachCommonControls() ? TRUE : FALSE;
}
