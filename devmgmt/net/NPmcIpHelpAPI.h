// The run-time binding of IP Helper ("iphlpapi.dll"), so that the library loads and works where
// the DLL or one of its entry points is missing.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/WinIpHlp.h"
#include "platform/WinModule.h"

namespace NPmcIpHelpAPI {

using PFN_GetBestInterfaceEx = DWORD(WINAPI*)(sockaddr* destination, DWORD* bestIfIndex);
using PFN_GetAdaptersInfo = DWORD(WINAPI*)(PIP_ADAPTER_INFO adapterInfo, ULONG* size);
using PFN_GetAdaptersAddresses = ULONG(WINAPI*)(ULONG family, ULONG flags, PVOID reserved,
                                                PIP_ADAPTER_ADDRESSES addresses, ULONG* size);

// Null while unbound or when the entry point is missing. Written only while binding; read them
// after a successful load_api.
struct CFunctions
{
    std::atomic<PFN_GetBestInterfaceEx> get_best_interface_ex{nullptr};
    std::atomic<PFN_GetAdaptersInfo> get_adapters_info{nullptr};
    std::atomic<PFN_GetAdaptersAddresses> get_adapters_addresses{nullptr};
};
[[nodiscard]] CFunctions& functions();

// Loads and binds once per process: 0 when the DLL is loaded (whether or not every entry point
// was found), -10 when it cannot be loaded (no log line; a later call tries again).
int32_t load_api();
// Binds the entry points from the loaded module; a missing one is logged and stays null. 0.
int32_t set_api(HMODULE module);
// Frees the module and forgets the entry points, when the library is unloaded.
void unload_api();

} // namespace NPmcIpHelpAPI
