// The library's network address: text, protocol and port, with the socket service's text rules.
#pragma once

#include <cstdint>

#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/IPmcNetworkAddress.h"

class CPmcNetworkAddress : public IPmcNetworkAddress
{
public:
    CPmcNetworkAddress() = default;
    ~CPmcNetworkAddress() override = default;
    CPmcNetworkAddress(const CPmcNetworkAddress&) = delete;
    CPmcNetworkAddress& operator=(const CPmcNetworkAddress&) = delete;

    int32_t set_address_text(const char* text) override;
    int32_t set_address(const char* text, EProtocol protocol, uint16_t port) override;
    const CPmsOctetBuffer* get_address_buffer() const override { return &m_text; }
    int32_t get_address(CPmsOctetBuffer** text, EProtocol* protocol = nullptr,
                        uint16_t* port = nullptr) const override;
    int32_t set_protocol(EProtocol protocol) override;
    int32_t set_port(uint16_t port) override;
    EProtocol get_protocol() const override { return m_protocol; }
    uint16_t get_port() const override { return m_port; }
    bool equals(const IPmcNetworkAddress* other) const override;
    int32_t clone(IPmcNetworkAddress** out) const override;
    bool is_valid() const override;
    int32_t normalize() override;
    const char* get_text() const override;

private:
    CPmsOctetBuffer m_text;
    EProtocol m_protocol = EProtocol::None;
    uint16_t m_port = 0;
};

// A new empty address (protocol None, port 0, no text); null with -3 in *error when memory runs
// out. error may be null.
[[nodiscard]] IPmcNetworkAddress* pmc_create_network_address(int32_t* error = nullptr);
// A new address from a host text, its protocol from the socket service, and a port (0: none).
// Null with the service's failure (or -2, -3) in *error.
[[nodiscard]] IPmcNetworkAddress* pmc_create_network_address(const char* host, uint16_t port,
                                                             int32_t* error = nullptr);

// Socket address families (Windows numbers) of the protocols, and back: 1 AF_INET (2), 2 AF_IPX
// (6), 4 AF_INET6 (23); every other one 0 and None.
[[nodiscard]] int32_t pmc_family_of_protocol(IPmcNetworkAddress::EProtocol protocol);
[[nodiscard]] IPmcNetworkAddress::EProtocol pmc_protocol_of_family(int32_t family);
