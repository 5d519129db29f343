// Control of the machine's host name and addresses (Winsock) for tests and host programs.
#pragma once

#include <span>
#include <string_view>

namespace QvEmu {

// Makes the machine's host name the name and its addresses exactly these (numeric IPv4 or IPv6
// texts, an IPv6 one with an optional decimal zone after '%'), in this order: gethostname answers
// the name, gethostbyname and getaddrinfo answer it (in any ASCII case) with the addresses. An
// empty name returns to the host's resolver, the default. False, nothing changed, when an address
// is not numeric. Reset with the machine.
[[nodiscard]] bool SetHostAddresses(std::string_view hostName,
                                    std::span<const std::string_view> addresses);

} // namespace QvEmu
