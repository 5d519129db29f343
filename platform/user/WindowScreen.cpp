// The screen's metrics at its dots per inch, the non-client metrics, and activation contexts.
#include "platform/WinUser.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuWindows.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/user/internal/WindowTree.h"

using namespace QvPlatform;

namespace {

// Answers system metric queries from a fixed table and keeps a small model of activation contexts.
// SystemMetric looks an index up and scales the value to the screen's dots per inch;
// GetSystemMetrics and the non-client metrics both go through it. Contexts are bare numbers in a
// shared, locked list, while each thread has its own stack of activations. ActivateActCtx pushes
// onto that stack and returns a cookie, and DeactivateActCtx must be given the cookies back in
// reverse order.
struct CMetricRow
{
    int index;
    int value; // at 96 dots per inch
    // False gives the value unchanged at any dots per inch, as for the screen size and the
    // one-pixel borders.
    bool scales;
};

constexpr CMetricRow kMetrics[] = {
    // sorted by index
    {SM_CXSCREEN, 1920, false},
    {SM_CYSCREEN, 1080, false},
    {SM_CXVSCROLL, 17, true},
    {SM_CYHSCROLL, 17, true},
    {SM_CYCAPTION, 23, true},
    {SM_CXBORDER, 1, false},
    {SM_CYBORDER, 1, false},
    {SM_CXDLGFRAME, 3, true},
    {SM_CYDLGFRAME, 3, true},
    {SM_CXICON, 32, true},
    {SM_CYICON, 32, true},
    {SM_CXCURSOR, 32, true},
    {SM_CYCURSOR, 32, true},
    {SM_CYMENU, 20, true},
    {SM_CXFULLSCREEN, 1920, false},
    {SM_CYFULLSCREEN, 1017, false},
    {SM_CYVSCROLL, 17, true},
    {SM_CXHSCROLL, 17, true},
    {SM_SWAPBUTTON, 0, false},
    {SM_CXMIN, 136, true},
    {SM_CYMIN, 39, true},
    {SM_CXSIZE, 36, true},
    {SM_CYSIZE, 22, true},
    {SM_CXFRAME, 4, true},
    {SM_CYFRAME, 4, true},
    {SM_CXDOUBLECLK, 4, true},
    {SM_CYDOUBLECLK, 4, true},
    {SM_CMOUSEBUTTONS, 3, false},
    {SM_CXEDGE, 2, true},
    {SM_CYEDGE, 2, true},
    {SM_CXSMICON, 16, true},
    {SM_CYSMICON, 16, true},
    {SM_CYSMCAPTION, 23, true},
    {SM_CXDRAG, 4, true},
    {SM_CYDRAG, 4, true},
    {SM_CXMENUCHECK, 15, true},
    {SM_CYMENUCHECK, 15, true},
    {SM_CXVIRTUALSCREEN, 1920, false},
    {SM_CYVIRTUALSCREEN, 1080, false},
    {SM_CMONITORS, 1, false},
    {SM_CXFOCUSBORDER, 1, false},
    {SM_CYFOCUSBORDER, 1, false},
    {SM_CXPADDEDBORDER, 4, true},
};

// SystemMetric finds rows by binary search, so a row added out of order would make lookups miss;
// this stops the build instead.
static_assert(std::is_sorted(std::begin(kMetrics), std::end(kMetrics),
                             [](const CMetricRow& a, const CMetricRow& b) {
                                 return a.index < b.index;
                             }));

// Adding half of 96 rounds to the nearest pixel: 17 at 144 dots per inch gives 2496 / 96 = 26.
int Scaled(int value, int dpi)
{
    return (value * dpi + 48) / 96;
}

LOGFONTW MessageFont(int dpi)
{
    LOGFONTW font{};
    // Nine points in pixels, at 72 points to the inch: 96 dots per inch give 900 / 72 = 12. The
    // minus sign tells GDI that this is the character height, not the cell height.
    font.lfHeight = -((9 * dpi + 36) / 72);
    font.lfWeight = 400; // FW_NORMAL
    font.lfCharSet = 1;  // DEFAULT_CHARSET
    font.lfQuality = 5;  // CLEARTYPE_QUALITY
    static constexpr char16_t kFace[] = u"Segoe UI";
    // The range takes in the terminating zero of the literal.
    std::copy(std::begin(kFace), std::end(kFace), font.lfFaceName);
    return font;
}

int Dpi()
{
    return ScreenDpi();
}

// Activation contexts: the made ones and the stack of activations of each thread.
struct CActCtxState
{
    std::mutex lock;
    std::vector<uintptr_t> contexts;
    // A reset clears the list but not the two counters, so handles and cookies given out before it
    // are not handed out again.
    uintptr_t next = 0xAC0010;
    ULONG_PTR nextCookie = 1;
};

CActCtxState& ActCtx()
{
    static NoDestructor<CActCtxState> state(kSetUp, [](CActCtxState* s) {
        OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->contexts.clear();
        });
    });
    return *state;
}

struct CActivation
{
    HANDLE context;
    ULONG_PTR cookie;
};

// Needs no lock, as each thread sees only its own stack.
thread_local std::vector<CActivation> t_activations;

} // namespace

namespace QvPlatform {

int SystemMetric(int index, int dpi)
{
    const auto* row = std::lower_bound(std::begin(kMetrics), std::end(kMetrics), index,
                                       [](const CMetricRow& r, int i) { return r.index < i; });
    // lower_bound stops at the first index not below the one asked for, so a gap in the table
    // lands on another metric's row. An unknown index gives 0, the same as a metric whose value is
    // 0.
    if (row == std::end(kMetrics) || row->index != index)
        return 0;
    return row->scales ? Scaled(row->value, dpi) : row->value;
}

} // namespace QvPlatform

namespace QvEmu {

// While this is set, ActivateActCtx fails with ERROR_SXS_CANT_GEN_ACTCTX before it looks at the
// handle.
void SetActivationFails(bool fails)
{
    CWindowSystem& s = WindowSystem();
    std::lock_guard guard(s.lock);
    s.activationFails = fails;
}

} // namespace QvEmu

extern "C" {

int WINAPI GetSystemMetrics(int nIndex)
{
    return SystemMetric(nIndex, Dpi());
}

BOOL WINAPI SystemParametersInfoW(UINT uiAction, UINT uiParam, PVOID pvParam, UINT)
{
    if (uiAction != SPI_GETNONCLIENTMETRICS || pvParam == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* out = static_cast<NONCLIENTMETRICSW*>(pvParam);
    // The size of the structure without its last field, iPaddedBorderWidth, which callers built
    // for the older layout pass.
    constexpr UINT kOldSize = offsetof(NONCLIENTMETRICSW, iPaddedBorderWidth);
    // Both the parameter and cbSize must name the same one of the two accepted sizes.
    if ((uiParam != sizeof(NONCLIENTMETRICSW) && uiParam != kOldSize) || out->cbSize != uiParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int dpi = Dpi();
    NONCLIENTMETRICSW m{};
    m.cbSize = uiParam;
    m.iBorderWidth = 1;
    m.iScrollWidth = SystemMetric(SM_CXVSCROLL, dpi);
    m.iScrollHeight = SystemMetric(SM_CYHSCROLL, dpi);
    m.iCaptionWidth = SystemMetric(SM_CXSIZE, dpi);
    m.iCaptionHeight = SystemMetric(SM_CYSIZE, dpi);
    m.lfCaptionFont = MessageFont(dpi);
    m.iSmCaptionWidth = SystemMetric(SM_CYSMCAPTION, dpi) - 1;
    m.iSmCaptionHeight = SystemMetric(SM_CYSMCAPTION, dpi) - 1;
    m.lfSmCaptionFont = MessageFont(dpi);
    m.iMenuWidth = SystemMetric(SM_CYMENU, dpi) - 1;
    m.iMenuHeight = SystemMetric(SM_CYMENU, dpi) - 1;
    m.lfMenuFont = MessageFont(dpi);
    m.lfStatusFont = MessageFont(dpi);
    m.lfMessageFont = MessageFont(dpi);
    m.iPaddedBorderWidth = SystemMetric(SM_CXPADDEDBORDER, dpi);
    // Copies only as many bytes as the caller declared, so the shorter structure is not written
    // past its end.
    std::memcpy(out, &m, uiParam);
    return TRUE;
}

HANDLE WINAPI CreateActCtxW(PCACTCTXW pActCtx)
{
    if (pActCtx == nullptr || pActCtx->cbSize != sizeof(ACTCTXW) ||
        ((pActCtx->dwFlags & ACTCTX_FLAG_HMODULE_VALID) == 0 && pActCtx->lpSource == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    CActCtxState& s = ActCtx();
    std::lock_guard guard(s.lock);
    const uintptr_t handle = s.next;
    s.next += 4;
    s.contexts.push_back(handle);
    return reinterpret_cast<HANDLE>(handle);
}

void WINAPI ReleaseActCtx(HANDLE hActCtx)
{
    CActCtxState& s = ActCtx();
    std::lock_guard guard(s.lock);
    // An unknown handle is ignored. A released context can no longer be activated, but activations
    // already on a thread's stack stay until they are popped.
    std::erase(s.contexts, reinterpret_cast<uintptr_t>(hActCtx));
}

BOOL WINAPI ActivateActCtx(HANDLE hActCtx, ULONG_PTR* lpCookie)
{
    if (lpCookie == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    {
        CWindowSystem& w = WindowSystem();
        std::lock_guard guard(w.lock);
        // Tested in a scope of its own, so the window system's lock is free again before the
        // contexts' lock is taken.
        if (w.activationFails) {
            SetLastError(ERROR_SXS_CANT_GEN_ACTCTX);
            return FALSE;
        }
    }
    CActCtxState& s = ActCtx();
    std::lock_guard guard(s.lock);
    // Null needs no entry in the list: it pushes an activation of no context, which hides the one
    // below until it is popped.
    if (hActCtx != nullptr && std::find(s.contexts.begin(), s.contexts.end(),
                                        reinterpret_cast<uintptr_t>(hActCtx)) == s.contexts.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    *lpCookie = s.nextCookie++;
    t_activations.push_back(CActivation{hActCtx, *lpCookie});
    return TRUE;
}

BOOL WINAPI DeactivateActCtx(DWORD, ULONG_PTR ulCookie)
{
    // Only the latest activation of this thread can be undone. With cookies 1 and 2 on the stack,
    // 1 is refused until 2 has been popped.
    if (t_activations.empty() || t_activations.back().cookie != ulCookie) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_activations.pop_back();
    return TRUE;
}

BOOL WINAPI GetCurrentActCtx(HANDLE* lphActCtx)
{
    if (lphActCtx == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *lphActCtx = t_activations.empty() ? nullptr : t_activations.back().context;
    return TRUE;
}

BOOL WINAPI QueryActCtxW(DWORD dwFlags, HANDLE hActCtx, PVOID, ULONG ulInfoClass, PVOID pvBuffer,
                         SIZE_T cbBuffer, SIZE_T* pcbWrittenOrRequired)
{
    if (ulInfoClass != ActivationContextBasicInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    constexpr SIZE_T kSize = sizeof(ACTIVATION_CONTEXT_BASIC_INFORMATION);
    // Written before the buffer is checked, so a caller can pass no buffer, get
    // ERROR_INSUFFICIENT_BUFFER and learn the size it needs.
    if (pcbWrittenOrRequired != nullptr)
        *pcbWrittenOrRequired = kSize;
    if (pvBuffer == nullptr || cbBuffer < kSize) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // An explicit handle wins over the flag. With nothing active the handle stays null, and the
    // call still succeeds.
    if (hActCtx == nullptr && (dwFlags & QUERY_ACTCTX_FLAG_USE_ACTIVE_ACTCTX) != 0 &&
        !t_activations.empty())
        hActCtx = t_activations.back().context;
    ACTIVATION_CONTEXT_BASIC_INFORMATION info{hActCtx, 0};
    std::memcpy(pvBuffer, &info, kSize);
    return TRUE;
}

} // extern "C"
