// The process's activation context, made and released under one lock.
#include "ui/sheet/IsolationAware.h"

#include <mutex>

#include "platform/WinModule.h"
#include "platform/WinSystem.h"
#include "platform/WinUser.h"
#include "platform/base/NoDestructor.h"

namespace Qvpf {

namespace {

// Keeps one activation context for the process and runs common-controls calls inside it. Each
// wrapper opens a CIsolationScope, which takes the lock, has ContextLocked make the context if
// needed and activates it on the calling thread. The lock ends with the constructor, so a modal
// dialog does not hold up other threads. The clean-up drops the handle and sets a flag, which the
// next use reports and clears.
struct CProcessContext
{
    std::mutex lock;
    HANDLE context = INVALID_HANDLE_VALUE;
    bool cleanedUp = false;
};

CProcessContext& Process()
{
    static NoDestructor<CProcessContext> process;
    return *process;
}

// Made under the caller's lock: null when the manifest gives no context.
HANDLE ContextLocked(CProcessContext& process)
{
    // The flag is cleared here, so the debug line appears once for each clean-up and not for each
    // later call.
    if (process.cleanedUp) {
        OutputDebugStringA("IsolationAware function called after IsolationAwareCleanup\n");
        process.cleanedUp = false;
    }
    // INVALID_HANDLE_VALUE means not made yet and is also what CreateActCtxW returns on failure,
    // so a failed creation is tried again by the next scope.
    if (process.context == INVALID_HANDLE_VALUE) {
        ACTCTXW request{};
        request.cbSize = sizeof(request);
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = PluginModule();
        request.lpResourceName = MAKEINTRESOURCEW(kPluginManifestResource);
        process.context = CreateActCtxW(&request);
    }
    return process.context;
}

using InitCommonControlsExFn = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
using PropertySheetFn = INT_PTR(WINAPI*)(LPCPROPSHEETHEADERW);

// Called inside the context, so the common controls it names are the ones loaded.
FARPROC CommonControlsExport(const char* name)
{
    // The module is never freed, which keeps the entry points cached below valid.
    const HMODULE module = LoadLibraryW(u"comctl32.dll");
    return module != nullptr ? GetProcAddress(module, name) : nullptr;
}

InitCommonControlsExFn CommonControlsEntry()
{
    // Looked up on the first call only, and that result, null included, serves the process from
    // then on. The first caller must therefore be inside an active scope.
    static const auto entry =
        reinterpret_cast<InitCommonControlsExFn>(CommonControlsExport("InitCommonControlsEx"));
    return entry;
}

PropertySheetFn PropertySheetEntry()
{
    static const auto entry =
        reinterpret_cast<PropertySheetFn>(CommonControlsExport("PropertySheetW"));
    return entry;
}

} // namespace

HMODULE PluginModule()
{
    // The module is found from the address of this very function, so a DLL gets its own handle and
    // not that of the host program. The reference count is unchanged, so callers must not free it.
    HMODULE module = nullptr;
    (void)GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             reinterpret_cast<LPCWSTR>(&PluginModule), &module);
    return module;
}

CIsolationScope::CIsolationScope()
{
    CProcessContext& process = Process();
    // The activation holds the context while the scope lasts, so the lock ends here.
    const std::lock_guard<std::mutex> guard(process.lock);
    const HANDLE context = ContextLocked(process);
    if (context == INVALID_HANDLE_VALUE)
        return;
    m_active = ActivateActCtx(context, &m_cookie) != FALSE;
}

CIsolationScope::~CIsolationScope()
{
    Deactivate();
}

void CIsolationScope::Deactivate()
{
    if (!m_active)
        return;
    // Read before the deactivation, which may overwrite it, and put back afterwards, so the caller
    // still sees the error of the wrapped call.
    const DWORD error = GetLastError();
    (void)DeactivateActCtx(0, m_cookie);
    // Makes a second call do nothing: the destructor runs after each explicit Deactivate and must
    // not use the cookie twice.
    m_active = false;
    SetLastError(error);
}

BOOL IsolationAwareInitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    CIsolationScope scope;
    if (!scope.Active())
        return FALSE;
    const InitCommonControlsExFn entry = CommonControlsEntry();
    if (entry == nullptr)
        return FALSE;
    const BOOL result = entry(init);
    scope.Deactivate();
    return result;
}

INT_PTR IsolationAwareDialogBoxParamW(HINSTANCE module, LPCWSTR name, HWND owner, DLGPROC procedure,
                                      LPARAM parameter)
{
    CIsolationScope scope;
    // The -1 is also the failure result of DialogBoxParamW itself, so callers need one test for
    // both cases.
    if (!scope.Active())
        return -1;
    const INT_PTR result = DialogBoxParamW(module, name, owner, procedure, parameter);
    scope.Deactivate();
    return result;
}

INT_PTR IsolationAwarePropertySheetW(const PROPSHEETHEADERW* header)
{
    CIsolationScope scope;
    if (!scope.Active())
        return -1;
    const PropertySheetFn entry = PropertySheetEntry();
    if (entry == nullptr)
        return -1;
    const INT_PTR result = entry(header);
    scope.Deactivate();
    return result;
}

void IsolationAwareCleanup()
{
    CProcessContext& process = Process();
    const std::lock_guard<std::mutex> guard(process.lock);
    if (process.context != INVALID_HANDLE_VALUE)
        ReleaseActCtx(process.context);
    process.context = INVALID_HANDLE_VALUE;
    process.cleanedUp = true;
}

void ResetIsolationAware()
{
    CProcessContext& process = Process();
    const std::lock_guard<std::mutex> guard(process.lock);
    // The handle is dropped without a release, and with the flag cleared the next use makes a new
    // context without the debug line.
    process.context = INVALID_HANDLE_VALUE;
    process.cleanedUp = false;
}

} // namespace Qvpf
