// Control of the machine's network adapters (IP Helper) and of missing system modules, for tests
// and host programs.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QvEmu {

struct CEmuAdapter
{
    std::string name;    // AdapterName; also the friendly name and description
    uint32_t ifType = 6; // IF_TYPE_ETHERNET_CSMACD; 24 loopback, 131 tunnel
    uint32_t index = 0;  // interface index; 0 numbers the adapters 1, 2, ... in order
    bool up = true;
    // Numeric IPv4 or IPv6 texts, each with an optional "/prefix length" (default 8 for 127.x,
    // 24 for other IPv4, 64 for IPv6). "0.0.0.0" stands for an IPv4 adapter without an address.
    std::vector<std::string> addresses;
};

// Makes the machine's adapters exactly these, in this order (an empty list: no adapters). False,
// nothing changed, when an address is not numeric or its prefix is out of range. Reset with the
// machine, which returns to the host's interfaces.
[[nodiscard]] bool SetAdapters(std::span<const CEmuAdapter> adapters);
// Back to the host's own interfaces.
void UseHostAdapters();

// Makes a system module (by file name, "iphlpapi.dll") missing: LoadLibrary fails with
// ERROR_MOD_NOT_FOUND. Or makes one of its exports missing: GetProcAddress fails with
// ERROR_PROC_NOT_FOUND. Missing again (false) restores it. Reset with the machine.
void SetSystemModuleMissing(std::u16string_view module, bool missing = true);
void SetSystemExportMissing(std::string_view module, std::string_view name, bool missing = true);

} // namespace QvEmu
