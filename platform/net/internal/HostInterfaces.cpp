// The host's interfaces from getifaddrs, grouped by name.
#include "platform/net/internal/HostInterfaces.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace QvPlatform {
namespace {

// Walks the list that getifaddrs returns and folds its entries, one per interface and address
// family, into one record per interface name. HostInterfaces drives the walk and has Entry find or
// create the record; link-layer entries then supply the hardware address, while IPv4 and IPv6
// entries append an address whose prefix length PrefixOf counts from the netmask. The kind is
// settled in two steps: interface flags decide first, and KindOfHardware is asked only while the
// kind is still Other.
uint32_t PrefixOf(const uint8_t* mask, size_t size)
{
    uint32_t bits = 0;
    for (size_t i = 0; i < size; ++i)
        for (uint8_t b = mask[i]; b & 0x80; b = static_cast<uint8_t>(b << 1))
            ++bits;
    return bits;
}

EHostInterfaceKind KindOfHardware(unsigned short type)
{
    switch (type) {
    case ARPHRD_ETHER:
        return EHostInterfaceKind::Ethernet;
    case ARPHRD_LOOPBACK:
        return EHostInterfaceKind::Loopback;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_NONE: // tun devices and WireGuard
        return EHostInterfaceKind::Tunnel;
    default:
        return EHostInterfaceKind::Other;
    }
}

// The reference points into the vector, so it holds only until the next call that adds an
// interface; the caller uses it within one loop pass.
CHostInterface& Entry(std::vector<CHostInterface>& list, const char* name, unsigned flags)
{
    for (auto& entry : list)
        if (entry.name == name)
            return entry;
    CHostInterface& entry = list.emplace_back();
    entry.name = name;
    // if_nametoindex yields 0 when the name no longer resolves, for example if the interface
    // vanished after the list was taken.
    entry.index = if_nametoindex(name);
    entry.up = (flags & IFF_UP) != 0;
    if (flags & IFF_LOOPBACK)
        entry.kind = EHostInterfaceKind::Loopback;
    else if (flags & IFF_POINTOPOINT)
        entry.kind = EHostInterfaceKind::Tunnel;
    return entry;
}

} // namespace

std::vector<CHostInterface> HostInterfaces()
{
    std::vector<CHostInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return list;
    for (const ifaddrs* it = all; it != nullptr; it = it->ifa_next) {
        // An interface can be listed without an address, and reading the family below would then
        // dereference null.
        if (it->ifa_name == nullptr || it->ifa_addr == nullptr)
            continue;
        const int family = it->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6 && family != AF_PACKET)
            continue;
        CHostInterface& entry = Entry(list, it->ifa_name, it->ifa_flags);
        if (family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
            // A kind already set from the flags wins, so a point-to-point link stays Tunnel
            // whatever its hardware type says.
            if (entry.kind == EHostInterfaceKind::Other)
                entry.kind = KindOfHardware(link->sll_hatype);
            // sll_addr is declared with 8 bytes, yet sll_halen may report a longer address, so the
            // copy is capped to stay inside the array.
            const size_t length = std::min<size_t>(link->sll_halen, 8);
            entry.hardwareAddress.assign(link->sll_addr, link->sll_addr + length);
            continue;
        }
        CHostInterfaceAddress address;
        if (family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            std::memcpy(address.address.bytes.data(), &in->sin_addr, 4);
            if (it->ifa_netmask != nullptr)
                address.prefixLength =
                    PrefixOf(reinterpret_cast<const uint8_t*>(
                                 &reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr),
                             4);
        } else {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(it->ifa_addr);
            address.address.v6 = true;
            std::memcpy(address.address.bytes.data(), &in6->sin6_addr, 16);
            address.address.scope = in6->sin6_scope_id;
            if (it->ifa_netmask != nullptr)
                address.prefixLength = PrefixOf(
                    reinterpret_cast<const uint8_t*>(
                        &reinterpret_cast<const sockaddr_in6*>(it->ifa_netmask)->sin6_addr),
                    16);
        }
        entry.addresses.push_back(address);
    }
    // Everything kept has been copied into the records by now, so no pointer into this list
    // outlives it.
    freeifaddrs(all);
    return list;
}

} // namespace QvPlatform
