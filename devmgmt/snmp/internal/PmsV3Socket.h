// The datagram socket of one SNMPv3 exchange, apart from net-snmp: its headers and those of our
// Winsock cannot meet in one file.
#pragma once

#include <cstdint>
#include <mutex>

#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"

class DataGramSocket;

class CPmsV3Socket
{
public:
    // A socket of the destination's kind, sending to its address and port. -2 for an
    // unusable destination, else the socket layer's code.
    static int32_t open(const IPmcNetworkAddress& destination, uint16_t local_port, bool broadcast,
                        CPmsV3Socket** out);
    void destroy();
    // Sends to this destination from now on: 0, -2 for an unusable one (the old one stays).
    int32_t retarget(const IPmcNetworkAddress& destination);
    [[nodiscard]] IPmcNetworkAddress::EProtocol protocol() const { return m_protocol; }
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
    IPmcNetworkAddress::EProtocol m_protocol = IPmcNetworkAddress::EProtocol::None;
};

// The socket a session's exchanges share one after the other, so that a walk sends from one
// port: kept while the destinations' kind stays and no exchange failed on it. An exchange that
// finds it lent to another thread's exchange opens a socket of its own.
class CPmsV3SocketKeeper
{
public:
    CPmsV3SocketKeeper() = default;
    CPmsV3SocketKeeper(const CPmsV3SocketKeeper&) = delete;
    CPmsV3SocketKeeper& operator=(const CPmsV3SocketKeeper&) = delete;

    // The kept socket sending to destination (made first when none of its kind is kept) with
    // 0 in *code; null with 0 when it is lent already, null with the failure otherwise.
    [[nodiscard]] CPmsV3Socket* lend(const IPmcNetworkAddress& destination, int32_t* code);
    // Ends the loan; a socket that failed to send or receive is closed.
    void give_back(bool failed);

private:
    std::mutex m_lock;
    bool m_lent = false;
    CPmcOwned<CPmsV3Socket> m_socket;
};
