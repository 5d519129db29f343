// The datagram socket of one SNMPv3 exchange, apart from net-snmp: its headers and those of our
// Winsock cannot meet in one file.
#pragma once

#include <cstdint>

#include "devmgmt/net/PmcOwned.h"

class DataGramSocket;
class IPmcNetworkAddress;

class CPmsV3Socket
{
public:
    // A socket of the destination's kind, sending to its address and port. -2 for an
    // unusable destination, else the socket layer's code.
    static int32_t open(const IPmcNetworkAddress& destination, uint16_t local_port, bool broadcast,
                        CPmsV3Socket** out);
    void destroy();
    // 0, or the socket layer's failure.
    int32_t send(const uint8_t* bytes, int32_t length);
    // One datagram within timeout_ms: 0 with its length and a new source address (the
    // caller's), -203 when none came, else the socket layer's failure.
    int32_t receive(uint8_t* buffer, int32_t size, int32_t timeout_ms, int32_t* length,
                    IPmcNetworkAddress** from);

    CPmsV3Socket(const CPmsV3Socket&) = delete;
    CPmsV3Socket& operator=(const CPmsV3Socket&) = delete;

private:
    CPmsV3Socket() = default;
    ~CPmsV3Socket();

    CPmcOwned<DataGramSocket> m_socket;
    CPmcOwned<IPmcNetworkAddress> m_destination;
};
