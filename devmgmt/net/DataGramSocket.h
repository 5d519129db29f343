// The datagram socket the request sessions send and receive on: UDP over IPv4 or IPv6, or IPX.
#pragma once

#include <cstdint>

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "platform/WinSock.h"

// Status codes of the sockets, beside those of PmcNetStatus.h.
constexpr int32_t kPmcSocketCreateFailed = -201;
constexpr int32_t kPmcSocketBindFailed = -202;
constexpr int32_t kPmcReceiveTimeout = -203;
constexpr int32_t kPmcReceiveFailed = -204; // select or recvfrom failed
constexpr int32_t kPmcSendFailed = -205;

// A socket address in binary form, as sendto takes it and recvfrom gives it: two are the same
// peer when every field matches.
struct CPmcSocketAddress
{
    int32_t family = 0;     // AF_INET, AF_INET6 or AF_IPX; 0: none
    uint8_t bytes[16] = {}; // IPv4 4, IPv6 16, IPX network 4 then node 6; the rest 0
    uint32_t scope = 0;     // the IPv6 zone
    uint16_t port = 0;      // host byte order (IPX: the socket number)

    friend bool operator==(const CPmcSocketAddress&, const CPmcSocketAddress&) = default;
};

// Made by pmc_create_datagram_socket, open and bound until destroy. Belongs to one session at a
// time; not locked.
class DataGramSocket
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;

    // Closes the socket, ends this object's Winsock start-up and frees the object.
    virtual void destroy();
    // -2 for null bytes or destination or an unusable destination, -205 when sendto fails. A
    // short send is logged and still 0.
    virtual int32_t send(const uint8_t* bytes, int32_t length, const IPmcNetworkAddress* to);
    // Waits at most timeout_ms (-1: without limit) for one datagram: 0 with its length and a new
    // source address (the caller owns it); -203 when none came; -204 when select or recvfrom
    // fails, also for a datagram longer than the buffer, which is lost but whose source is still
    // given out (the caller owns it) when it can be read; -1 when the source cannot be read (the
    // length is still given out); -2 for null arguments; -3 out of memory.
    virtual int32_t receive(uint8_t* buffer, int32_t size, int32_t timeout_ms, int32_t* length,
                            IPmcNetworkAddress** from);
    // The binary form of an address as send would send to it: 0, or -2 for one it cannot send
    // to.
    [[nodiscard]] int32_t resolve(const IPmcNetworkAddress& address, CPmcSocketAddress* out);
    // Sends to an address resolve gave for the address named (which the log line shows); as
    // send otherwise.
    int32_t send_to(const uint8_t* bytes, int32_t length, const IPmcNetworkAddress& named,
                    const CPmcSocketAddress& to);
    // As receive, the source given in binary form (family 0 where receive gives none) and no
    // address object made: -3 never.
    int32_t receive_from(uint8_t* buffer, int32_t size, int32_t timeout_ms, int32_t* length,
                         CPmcSocketAddress* from);
    // The address object receive would give for a binary source; false when it cannot be made.
    [[nodiscard]] bool make_address(const CPmcSocketAddress& from, CPmcNetworkAddress& out);
    // The bound address and port, lent.
    [[nodiscard]] virtual const IPmcNetworkAddress* get_local_address() const;
    // SO_BROADCAST for IPv4 and IPX sockets (others: 0, nothing done); -1 when refused.
    virtual int32_t set_broadcast(bool on);
    // Joins a multicast group of the socket's kind: -2 for a text that is not one, -1 when
    // refused.
    virtual int32_t join_multicast_group(const char* group);
    virtual ~DataGramSocket();

    DataGramSocket(const DataGramSocket&) = delete;
    DataGramSocket& operator=(const DataGramSocket&) = delete;

protected:
    DataGramSocket() = default;

    virtual int32_t start_winsock() = 0;
    virtual int32_t set_wildcard_address(CPmcNetworkAddress& local) = 0;
    // The address of a socket address of up to 128 bytes; true on success.
    virtual bool to_network_address(const sockaddr* address, CPmcNetworkAddress& out) = 0;
    // A socket address (128-byte buffer) of an address; true on success.
    virtual bool to_sockaddr(const IPmcNetworkAddress& address, sockaddr* out) = 0;
    virtual int32_t open_socket() = 0;

    // Starts Winsock, opens, binds and reads back the bound address.
    int32_t open();

    SOCKET m_socket = INVALID_SOCKET;
    CPmcNetworkAddress m_local_address;
    bool m_winsock_started = false;

    friend int32_t pmc_create_datagram_socket(IPmcNetworkAddress::EProtocol kind, uint16_t port,
                                              DataGramSocket** out);
};

// A new open socket of kind 1, 2 or 4 bound to the port (0: one the system chooses). -2 for a
// null out or another kind, -3 out of memory, the failure of opening otherwise (-10, -1, -201,
// -202, -7).
int32_t pmc_create_datagram_socket(IPmcNetworkAddress::EProtocol kind, uint16_t port,
                                   DataGramSocket** out);

// The 16 bytes of an IPv6 text, "::" expanded; -2 for a null text, fewer than eight groups or a
// dotted IPv4 tail.
int32_t parse_ipv6_text(const char* text, uint8_t (&bytes)[16]);
