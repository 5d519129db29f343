// The host's resolver and address texts through POSIX.
#include "platform/net/internal/HostResolver.h"

#include <algorithm>
#include <cstring>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QvPlatform {

// Asks the host for its own name, resolves names to addresses, and converts addresses to and from
// numeric text. Resolving and parsing both fill a CHostAddress in network byte order, with IPv4 in
// the first four bytes and the rest left zero, and formatting reads the same layout back. Failures
// come back as an empty optional or an EResolve value. The functions share no state, so they can
// be called in any order.
std::optional<std::string> HostNameOfHost()
{
    char name[256] = {};
    // One byte less than the buffer is offered, so the zero at the end survives even if the host
    // cuts a long name without terminating it.
    if (::gethostname(name, sizeof name - 1) != 0)
        return std::nullopt;
    return std::string(name);
}

// Appends to the caller's vector without clearing it, so addresses already there also count as
// duplicates. On a failed lookup the vector is left as it was.
EResolve ResolveOnHost(const std::string& name, std::vector<CHostAddress>& addresses)
{
    struct ::addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    struct ::addrinfo* list = nullptr;
    const int rc = ::getaddrinfo(name.c_str(), nullptr, &hints, &list);
    if (rc != 0) {
        if (rc == EAI_NONAME || rc == EAI_NODATA)
            return EResolve::NoName;
        return rc == EAI_AGAIN ? EResolve::TryAgain : EResolve::Fail;
    }
    for (const struct ::addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
        CHostAddress address;
        if (entry->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const struct ::sockaddr_in*>(entry->ai_addr);
            std::memcpy(address.bytes.data(), &in->sin_addr, 4);
        } else if (entry->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const struct ::sockaddr_in6*>(entry->ai_addr);
            address.v6 = true;
            std::memcpy(address.bytes.data(), &in6->sin6_addr, 16);
            address.scope = in6->sin6_scope_id;
        } else {
            continue;
        }
        // Whole arrays can be compared because unused bytes are zero. The scope counts too: the
        // same link-local address in two zones is kept twice.
        const bool seen = std::any_of(addresses.begin(), addresses.end(), [&](const auto& a) {
            return a.v6 == address.v6 && a.bytes == address.bytes && a.scope == address.scope;
        });
        if (!seen)
            addresses.push_back(address);
    }
    ::freeaddrinfo(list);
    return EResolve::Ok;
}

std::optional<CHostAddress> ParseNumericAddress(std::string_view text)
{
    CHostAddress address;
    // inet_pton needs a terminated string, which a string_view does not promise; the copy can also
    // be cut at the zone below.
    std::string body(text);
    // A colon occurs in every IPv6 text and in no dotted IPv4 text, so it alone picks the parser.
    if (body.find(':') == std::string::npos) {
        // inet_pton takes exactly four decimal parts, as Windows' numeric parser does here.
        struct ::in_addr in = {};
        if (::inet_pton(AF_INET, body.c_str(), &in) != 1)
            return std::nullopt;
        std::memcpy(address.bytes.data(), &in, 4);
        return address;
    }
    address.v6 = true;
    if (const size_t percent = body.find('%'); percent != std::string::npos) {
        const std::string zone = body.substr(percent + 1);
        // Nine digits give at most 999999999, which fits in 32 bits, so stoul cannot overflow or
        // throw. A bare "%" and a named zone such as "%eth0" are refused.
        if (zone.empty() || zone.size() > 9 ||
            !std::all_of(zone.begin(), zone.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        address.scope = static_cast<uint32_t>(std::stoul(zone));
        // inet_pton does not accept a zone, so it is cut off first: "fe80::1%3" leaves scope 3 and
        // the body "fe80::1".
        body.resize(percent);
    }
    struct ::in6_addr in6 = {};
    if (::inet_pton(AF_INET6, body.c_str(), &in6) != 1)
        return std::nullopt;
    std::memcpy(address.bytes.data(), &in6, 16);
    return address;
}

std::string FormatNumericAddress(const CHostAddress& address)
{
    char text[INET6_ADDRSTRLEN + 16] = {};
    if (!address.v6) {
        ::inet_ntop(AF_INET, address.bytes.data(), text, sizeof text);
        return text;
    }
    ::inet_ntop(AF_INET6, address.bytes.data(), text, sizeof text);
    std::string result = text;
    // Zone 0 means none and is left out, so an address with scope 3 ends in "%3", the form
    // ParseNumericAddress reads back.
    if (address.scope != 0)
        result += "%" + std::to_string(address.scope);
    return result;
}

} // namespace QvPlatform
