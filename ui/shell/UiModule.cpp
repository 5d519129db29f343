// The user-interface plug-in's module level.
#include "ui/shell/UiModule.h"

#include <atomic>
#include <clocale>

#include "platform/base/ComObject.h"
#include "core/util/CoreDriverKind.h"
#include "core/util/HostInfo.h"
#include "ui/docevent/DocEventDispatcher.h"
#include "ui/shell/IOemUI.h"
#include "ui/ticket/TicketProviderFactory.h"
#include "platform/WinModule.h"
#include "platform/WinOemUI.h"
#include "platform/WinString.h"
#include "platform/WinSync.h"
#include "platform/WinSystem.h"

namespace Qvpf {

namespace {

constexpr DWORD kUnloadDelayMs = 2000;

std::atomic<HMODULE> g_module{nullptr};
std::atomic<int32_t> g_serverLockCount{0};
std::atomic<int32_t> g_unloadPin{0};
// 0 not asked yet, 1 before 6.1, 2 6.1 or later; racing callers compute the same answer.
std::atomic<int32_t> g_atLeast61{0};

// Keeps the module mapped for the delay, then lets the reference go with the thread, so no
// code of the module runs once it may be unmapped.
DWORD WINAPI UnloadDelayThread(LPVOID)
{
    Sleep(kUnloadDelayMs);
    g_unloadPin.exchange(0);
    FreeLibraryAndExitThread(g_module.load(), 0);
}

// Before 6.1 the host unmaps the module as soon as DllCanUnloadNow allows it, with threads of
// it still returning; an extra reference held for two seconds covers them.
void PinForUnloadDelay()
{
    // Claimed before the load, so two callers racing take one reference between them.
    int32_t expected = 0;
    if (!g_unloadPin.compare_exchange_strong(expected, 1))
        return;
    WCHAR file[MAX_PATH] = {};
    if (GetModuleFileNameW(g_module.load(), file, MAX_PATH - 1) == 0 ||
        LoadLibraryW(file) == nullptr) {
        g_unloadPin.exchange(0);
        return;
    }
    // Without the thread the reference stays for the life of the process.
    const HANDLE thread = CreateThread(nullptr, 0, UnloadDelayThread, nullptr, 0, nullptr);
    if (thread != nullptr)
        CloseHandle(thread);
}

// What the class factory of both classes makes and counts.
struct CUiServer
{
    using CObjectToken = CUiLiveObject;

    // The UI object for any id it answers; otherwise, while the core is not known to be
    // PostScript, the print-ticket provider.
    static HRESULT CreateInstance(REFIID riid, void** object)
    {
        const HRESULT hr = CreateAndQuery<IOemUI>(riid, object);
        if (SUCCEEDED(hr) || hr == E_OUTOFMEMORY || IsPostScriptCore() == kPostScriptCore)
            return hr;
        return CreateTicketProvider(riid, object);
    }
    static void LockServer(bool lock)
    {
        if (lock)
            ++g_serverLockCount;
        else
            --g_serverLockCount;
    }
};
using COemCF = CClassFactory<CUiServer>;

} // namespace

void UiProcessAttach(HINSTANCE instance)
{
    OutputDebugStringW(u"UI Process attach.\n");
    g_module.store(instance);
    SetDocEventModule(instance);
    (void)_wsetlocale(LC_CTYPE, u"");
}

void UiProcessDetach()
{
    OutputDebugStringW(u"UI Process detach.\n");
    ReleaseDocEventMap();
}

HMODULE UiModuleHandle()
{
    return g_module.load();
}

HRESULT UiGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_OEMUI) && !IsEqualCLSID(clsid, CLSID_OEMPTPROVIDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    return COemCF::Serve(iid, object);
}

HRESULT UiCanUnloadNow()
{
    int32_t atLeast61 = g_atLeast61.load();
    if (atLeast61 == 0) {
        atLeast61 = IsOsVersionAtLeast(6, 1) ? 2 : 1;
        g_atLeast61.store(atLeast61);
    }
    if (atLeast61 == 1)
        PinForUnloadDelay();
    return UiLiveObjectCount() == 0 && g_serverLockCount.load() == 0 ? S_OK : S_FALSE;
}

int32_t UiServerLockCount()
{
    return g_serverLockCount.load();
}

bool IsUiUnloadPinned()
{
    return g_unloadPin.load() != 0;
}

void ResetUiModuleCaches()
{
    g_atLeast61.store(0);
}

} // namespace Qvpf
