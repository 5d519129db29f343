// The run-time binding of IP Helper.
#include "devmgmt/net/NPmcIpHelpAPI.h"

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/log/CPmcLogTracer.h"
#include "devmgmt/net/PmcLibrary.h"
#include "devmgmt/net/PmcNetStatus.h"

namespace NPmcIpHelpAPI {
namespace {

// Loads the IP Helper DLL on first demand and publishes its entry points as atomic pointers.
// load_api tests the module pointer, takes the lock, loads, lets set_api fill the table that
// functions() returns, and stores the module pointer last, so a caller who sees it non-null also
// sees the filled table. unload_api undoes this under the same lock.
std::atomic<HMODULE> g_module{nullptr};
// Loading and binding; apart from the socket binding's lock.
CPmcLock& binding_lock()
{
    static CPmcLock lock;
    return lock;
}

template <class F>
void bind(HMODULE module, const char* name, std::atomic<F>& slot)
{
    FARPROC proc = GetProcAddress(module, name);
    if (proc == nullptr)
        (void)CPmcLogCategoryHandle::socket().get()->write(
            kPmcLogError, "[NPmcIpHelpAPI::set_api] fail GetProcAddress \"%s\": GetLastError()=%d",
            name, static_cast<int>(GetLastError()));
    slot.store(reinterpret_cast<F>(reinterpret_cast<void (*)()>(proc)), std::memory_order_release);
}

} // namespace

CFunctions& functions()
{
    static CFunctions bound;
    return bound;
}

int32_t load_api()
{
    if (g_module.load(std::memory_order_acquire) != nullptr)
        return kPmcOk;
    CPmcLockGuard guard(binding_lock());
    // Another thread may have finished the binding while this one waited for the lock; without the
    // second test the DLL would be loaded again and its first reference never given back.
    if (g_module.load(std::memory_order_acquire) != nullptr)
        return kPmcOk;
    HMODULE module = pmc_load_library("iphlpapi.dll");
    if (module == nullptr)
        return kPmcLibraryMissing;
    (void)set_api(module);
    g_module.store(module, std::memory_order_release);
    return kPmcOk;
}

int32_t set_api(HMODULE module)
{
    const CPmcLogTracer trace(CPmcLogCategoryHandle::socket().get(), "NPmcIpHelpAPI::set_api");
    CFunctions& bound = functions();
    bind(module, "GetBestInterfaceEx", bound.get_best_interface_ex);
    bind(module, "GetAdaptersInfo", bound.get_adapters_info);
    bind(module, "GetAdaptersAddresses", bound.get_adapters_addresses);
    return kPmcOk;
}

void unload_api()
{
    CPmcLockGuard guard(binding_lock());
    // The exchange takes the handle and clears it in one step, so a second call gets null, which
    // pmc_free_library ignores.
    HMODULE module = g_module.exchange(nullptr, std::memory_order_acq_rel);
    CFunctions& bound = functions();
    bound.get_best_interface_ex.store(nullptr);
    bound.get_adapters_info.store(nullptr);
    bound.get_adapters_addresses.store(nullptr);
    pmc_free_library(module);
}

} // namespace NPmcIpHelpAPI
