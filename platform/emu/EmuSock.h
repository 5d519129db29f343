// Control of the machine's host name and addresses (Winsock), its port map and its in-process
// datagram switch, for tests and host programs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace QvEmu {

// Makes the machine's host name the name and its addresses exactly these (numeric IPv4 or IPv6
// texts, an IPv6 one with an optional decimal zone after '%'), in this order: gethostname answers
// the name, gethostbyname and getaddrinfo answer it (in any ASCII case) with the addresses. An
// empty name returns to the host's resolver, the default. False, nothing changed, when an address
// is not numeric. Reset with the machine.
[[nodiscard]] bool SetHostAddresses(std::string_view hostName,
                                    std::span<const std::string_view> addresses);

// Datagrams that the machine sends to a loopback address and remotePort go to hostPort of that
// address instead, and what comes back from there reads as sent from remotePort: an agent on an
// unprivileged port stands in for a printer's port 161. hostPort 0 removes the mapping. False
// for an address that is not numeric loopback, or remotePort 0. Reset with the machine.
[[nodiscard]] bool MapRemotePort(std::string_view address, uint16_t remotePort, uint16_t hostPort);

// The datagram switch carries, inside this process, what a host socket cannot or must not: IPX,
// the IPv4 broadcast 255.255.255.255 (from a socket with SO_BROADCAST), IPv6 multicast (ff..),
// and datagrams to the address and port of one of its agents. None of it reaches the network.

// The machine's IPX address "nnnnnnnn:hhhhhhhhhhhh" (network and node, hexadecimal): IPX sockets
// exist while one is set; a socket bound to the wildcard sends from it. nullopt: no IPX (the
// default). False, nothing changed, for a text that is not one. Reset with the machine.
[[nodiscard]] bool SetIpxAddress(std::optional<std::string_view> address);

// A datagram as an agent hears it: the sender's numeric address text and port.
struct CSwitchDatagram
{
    std::string from{};
    uint16_t fromPort = 0;
    std::vector<uint8_t> bytes{};
};
// What an agent sends back to the sender, in order.
struct CSwitchReply
{
    std::vector<uint8_t> bytes{};
    std::string from{};    // empty: the agent's address; else a stranger's, of the same family
    uint16_t fromPort = 0; // 0: the agent's port
    uint32_t delayMs = 0;  // readable this much later (host clock)
};
using SwitchAgent = std::function<std::vector<CSwitchReply>(const CSwitchDatagram&)>;

// An agent at a numeric IPv4, IPv6 or IPX address and a port. It hears what is sent to exactly
// that address and port, and broadcasts to its port: 255.255.255.255 (IPv4), any multicast
// address (IPv6), node ffffffffffff of any network (IPX). It runs on the sender's thread inside
// sendto, with no lock held; its replies queue for the sending socket. Replaces an agent at the
// same address and port. False for a text that is not numeric or an empty agent. Agents are
// removed with the machine.
[[nodiscard]] bool AddSwitchAgent(std::string_view address, uint16_t port, SwitchAgent agent);
void RemoveSwitchAgent(std::string_view address, uint16_t port);

} // namespace QvEmu
