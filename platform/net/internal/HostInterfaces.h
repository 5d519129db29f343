// The host's network interfaces behind IP Helper, in types of our own so that no POSIX
// declaration meets the Windows ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/internal/HostResolver.h"

namespace QvPlatform {

struct CHostInterfaceAddress
{
    CHostAddress address;
    uint32_t prefixLength = 0;
};

enum class EHostInterfaceKind
{
    Ethernet,
    Loopback,
    Tunnel,
    Other,
};

struct CHostInterface
{
    std::string name;
    uint32_t index = 0;
    bool up = false;
    EHostInterfaceKind kind = EHostInterfaceKind::Other;
    std::vector<uint8_t> hardwareAddress;         // at most 8 bytes
    std::vector<CHostInterfaceAddress> addresses; // IPv4 and IPv6, in the host's order
};

// The host's interfaces in the host's order; empty when the host cannot list them.
std::vector<CHostInterface> HostInterfaces();

} // namespace QvPlatform
