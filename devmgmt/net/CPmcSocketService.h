// The socket service's address-text questions: the protocol of a text, its canonical form,
// whether two texts name the same host. Numeric texts only: no name is ever looked up.
#pragma once

#include <cstdint>

#include "devmgmt/net/IPmcNetworkAddress.h"

class CPmsOctetBuffer;

// Process-wide and stateless; the class is chosen once, at first use.
class CPmcSocketService
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;

    virtual ~CPmcSocketService() = default;
    // The canonical text of a numeric text in a new buffer (the caller owns it).
    virtual int32_t normalize_address(const char* text, CPmsOctetBuffer** out) const = 0;
    // The protocol of a text; *kind None on failure.
    virtual int32_t get_address_kind(const char* text, EProtocol* kind) const = 0;
    // Whether the machine can carry the protocol: IP Helper's adapters for IPv4 (else a test
    // socket) and IPv6, a test socket for IPX, never for any other kind. -2 for a null out, -3
    // when the adapter list cannot be read.
    virtual int32_t is_transport_available(EProtocol kind, bool* out) const = 0;

    // The service, made on first use (Ws2 when Winsock 2 is bound, else Wsock, also when no
    // socket library loads); null with -3 in *error when it cannot be made.
    [[nodiscard]] static const CPmcSocketService* instance(int32_t* error = nullptr);
    // Frees the service, when the library is unloaded; the next use makes it again.
    static void release_instance();
};

// With Winsock 2: every numeric IPv4 or IPv6 text the platform accepts, through getaddrinfo
// and getnameinfo inside a Winsock 2.2 session of its own (its failure, -10 included, returned). A
// text that is not numeric: -1.
class CPmcSocketServiceWs2 : public CPmcSocketService
{
public:
    int32_t normalize_address(const char* text, CPmsOctetBuffer** out) const override;
    int32_t get_address_kind(const char* text, EProtocol* kind) const override;
    int32_t is_transport_available(EProtocol kind, bool* out) const override;
};

// Without Winsock 2: dotted-decimal IPv4 and IPX texts by their own rules, no Winsock call. A
// text of no known kind: -7.
class CPmcSocketServiceWsock : public CPmcSocketService
{
public:
    int32_t normalize_address(const char* text, CPmsOctetBuffer** out) const override;
    int32_t get_address_kind(const char* text, EProtocol* kind) const override;
    int32_t is_transport_available(EProtocol kind, bool* out) const override;
};

// Plain forms over the service; -3 when it cannot be made, -2 for null arguments.
int32_t normalize_address(const char* text, CPmsOctetBuffer** out);
int32_t get_address_kind(const char* text, IPmcNetworkAddress::EProtocol* kind);
// True when get_address_kind succeeds with a protocol; its failure is returned as is.
int32_t is_address(const char* text, bool* out);
// Normalises both (a failure is returned) and compares the canonical texts byte for byte.
int32_t is_same_host(const char* first, const char* second, bool* out);
int32_t is_transport_available(IPmcNetworkAddress::EProtocol kind, bool* out);
