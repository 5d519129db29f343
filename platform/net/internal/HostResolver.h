// The host's name resolver behind Winsock, in types of our own so that no POSIX declaration meets
// the Windows ones.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace QvPlatform {

struct CHostAddress
{
    bool v6 = false;
    std::array<uint8_t, 16> bytes{}; // network order; IPv4 in the first 4
    uint32_t scope = 0;              // IPv6 zone
};

enum class EResolve
{
    Ok,
    NoName,   // the name is unknown
    TryAgain, // a temporary failure
    Fail,     // anything else
};

// The host's name as the host gives it, or nothing.
std::optional<std::string> HostNameOfHost();
// Every address of the name by the host's resolver, without duplicates, in its order.
EResolve ResolveOnHost(const std::string& name, std::vector<CHostAddress>& addresses);
// Dotted IPv4 (four decimal parts) or IPv6 text with an optional "%zone" (decimal).
std::optional<CHostAddress> ParseNumericAddress(std::string_view text);
// The numeric text of an address: dotted IPv4, or IPv6 in its shortest form with "%zone" when
// the zone is not 0.
std::string FormatNumericAddress(const CHostAddress& address);

} // namespace QvPlatform
