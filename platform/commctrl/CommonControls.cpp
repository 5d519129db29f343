// The common controls' registration and what their files share: notifications to the parent and
// the texts crossing from and to callers.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "platform/WinCommCtrl.h"
#include "platform/base/NoDestructor.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/ControlParts.h"
#include "platform/user/internal/Theme.h"

using namespace QvPlatform;

namespace {

struct CGroup
{
    DWORD flags;
    bool (*registrar)();
};

// Which group registers which class; the tooltips come with the bars and the tabs.
constexpr CGroup kGroups[] = {
    {ICC_LISTVIEW_CLASSES, RegisterListViewClass},
    {ICC_TREEVIEW_CLASSES, RegisterTreeViewClass},
    {ICC_BAR_CLASSES, RegisterTrackbarClass},
    {ICC_BAR_CLASSES | ICC_TAB_CLASSES, RegisterTooltipClass},
    {ICC_TAB_CLASSES, RegisterTabClass},
    {ICC_UPDOWN_CLASS, RegisterUpDownClass},
    {ICC_DATE_CLASSES, RegisterDatePickerClass},
};

struct CRegistered
{
    std::mutex lock;
    DWORD done = 0; // bit i: kGroups[i] is registered on this machine
};

CRegistered& Registered()
{
    static NoDestructor<CRegistered> state(kSetUp, [](CRegistered* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->done = 0;
        });
    });
    return *state;
}

} // namespace

namespace QvPlatform {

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
    while (n < cap && text[n] != 0)
        ++n;
    return std::u16string(text, n);
}

int CopyTextOut(std::u16string_view text, LPWSTR buffer, int cch)
{
    if (buffer == nullptr || cch <= 0)
        return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(cch) - 1);
    std::copy_n(text.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

bool IsClass(HWND w, std::u16string_view name)
{
    WCHAR buffer[64]{};
    const int n = GetClassNameW(w, buffer, 64);
    const std::u16string_view have(buffer, static_cast<size_t>(std::max(0, n)));
    auto low = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    };
    return have.size() == name.size() &&
           std::equal(have.begin(), have.end(), name.begin(),
                      [&](char16_t a, char16_t b) { return low(a) == low(b); });
}

} // namespace QvPlatform

extern "C" BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce)
{
    if (picce == nullptr || picce->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!EnsureSystemControls())
        return FALSE;
    CRegistered& r = Registered();
    std::lock_guard guard(r.lock);
    // Each group counts as done by itself: a group named by two flags (the tooltips) must not
    // mark the other flag's classes registered.
    for (size_t i = 0; i < std::size(kGroups); ++i) {
        if ((picce->dwICC & kGroups[i].flags) == 0 || (r.done & (1u << i)) != 0)
            continue;
        if (!kGroups[i].registrar())
            return FALSE;
        r.done |= 1u << i;
    }
    return TRUE;
}
