// The exports of rendplug.dll: the DLL entry and the COM class object of the OEM rendering class.
#include "platform/base/BoundaryGuard.h"
#include "render/shell/RmModule.h"

#include "platform/WinModule.h"
#include "platform/WinOemUni.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    return Qvpf::GuardBool([&] {
        switch (reason & 0xFFFF) {
        case DLL_PROCESS_ATTACH:
            Qvpf::RmProcessAttach(instance);
            break;
        case DLL_PROCESS_DETACH:
            Qvpf::RmProcessDetach();
            break;
        default:
            break;
        }
        return TRUE;
    });
}

extern "C" HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object)
{
    return Qvpf::GuardHr([&] { return Qvpf::RmGetClassObject(clsid, iid, object); });
}

extern "C" HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    return Qvpf::RmCanUnloadNow();
}
