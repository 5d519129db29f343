// The exports of uiplug.dll: the DLL entry, the class object of both classes, the unload query
// and the marker export.
#include "platform/base/BoundaryGuard.h"
#include "ui/shell/UiModule.h"

#include "platform/WinModule.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    (void)Qvpf::GuardBool([&] {
        if (reason == DLL_PROCESS_ATTACH)
            Qvpf::UiProcessAttach(instance);
        else if (reason == DLL_PROCESS_DETACH)
            Qvpf::UiProcessDetach();
        return TRUE;
    });
    return TRUE;
}

extern "C" HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return Qvpf::GuardHr([&] { return Qvpf::UiGetClassObject(clsid, iid, object); });
}

extern "C" HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    return Qvpf::GuardHr([] { return Qvpf::UiCanUnloadNow(); });
}

// A marker the host looks for; it does nothing.
extern "C" void WINAPI Pr_NotStealModule() {}
