// In-process COM servers registered by the path of their module.
#include "platform/emu/EmuCom.h"

#include <memory>
#include <mutex>
#include <string>

#include "platform/WinCom.h"
#include "platform/WinModule.h"

namespace QvEmu {

// Registers a class whose function loads the server's module when the class is first asked for,
// then passes the request to its DllGetClassObject export.
void RegisterComServer(const CLSID& clsid, std::u16string_view modulePath)
{
    struct CServer
    {
        std::mutex lock;
        std::u16string path;
        HMODULE module = nullptr;
    };
    auto server = std::make_shared<CServer>();
    server->path = modulePath;
    const CLSID id = clsid;
    // Captured by value because the function outlives this call; its copies share one CServer, so
    // they share the loaded module too.
    RegisterComClass(clsid, [server, id](REFIID riid, void** object) -> HRESULT {
        using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, LPVOID*);
        std::lock_guard guard(server->lock);
        // A failed load leaves the handle null, so the next request tries again.
        if (server->module == nullptr)
            server->module = LoadLibraryExW(server->path.c_str(), nullptr, 0);
        const auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void (*)()>(
            server->module != nullptr ? GetProcAddress(server->module, "DllGetClassObject")
                                      : nullptr));
        if (get == nullptr)
            return REGDB_E_CLASSNOTREG;
        return get(id, riid, object);
    });
}

} // namespace QvEmu
