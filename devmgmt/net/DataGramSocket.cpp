// Datagram sockets over the bound Winsock entry points, in the IPv4, IPX and IPv6 variants.
#include "devmgmt/net/DataGramSocket.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/NPmcSocketAPI.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Every socket address lives in a buffer of this size, whatever the family.
constexpr int kAddressBuffer = 128;

// The Winsock calls of the sockets go through this table. Its getnameinfo and getaddrinfo entries
// can be null, so the code that needs them tests them first.
const NPmcSocketAPI::CFunctions& api()
{
    return NPmcSocketAPI::functions();
}

IPmcLogCategory* logger()
{
    return CPmcLogCategoryHandle::socket().get();
}

int last_error()
{
    return api().wsa_get_last_error();
}

// The binary form of a socket address of a known family; false for another.
bool binary_of(const sockaddr* address, CPmcSocketAddress& out)
{
    // Clearing first matters for comparing peers: the bytes a family does not use stay 0, and an
    // unknown family leaves family 0, the mark for no address.
    out = {};
    switch (address->sa_family) {
    case AF_INET: {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(out.bytes, &in->sin_addr, 4);
        // The port changes to host order here and back in sockaddr_of: the bytes 00 A1 on the wire
        // become 161. The address bytes keep their network order in both directions.
        out.port = api().ntohs(in->sin_port);
        break;
    }
    case AF_INET6: {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        std::memcpy(out.bytes, in6->sin6_addr.u.Byte, 16);
        out.scope = in6->sin6_scope_id;
        out.port = api().ntohs(in6->sin6_port);
        break;
    }
    case AF_IPX: {
        const auto* ipx = reinterpret_cast<const sockaddr_ipx*>(address);
        std::memcpy(out.bytes, ipx->sa_netnum, 4);
        // The node follows the network directly, so an IPX address fills bytes 0 to 9. sockaddr_of
        // reads the same layout.
        std::memcpy(out.bytes + 4, ipx->sa_nodenum, 6);
        out.port = api().ntohs(ipx->sa_socket);
        break;
    }
    default:
        return false;
    }
    out.family = address->sa_family;
    return true;
}

// The socket address of a binary form, into a zeroed buffer of kAddressBuffer bytes.
void sockaddr_of(const CPmcSocketAddress& address, sockaddr* out)
{
    // The reverse of binary_of. A family of 0 or an unknown one writes nothing, so callers test
    // the family before they use the result.
    switch (address.family) {
    case AF_INET: {
        auto* in = reinterpret_cast<sockaddr_in*>(out);
        in->sin_family = AF_INET;
        in->sin_port = api().htons(address.port);
        std::memcpy(&in->sin_addr, address.bytes, 4);
        break;
    }
    case AF_INET6: {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = api().htons(address.port);
        std::memcpy(in6->sin6_addr.u.Byte, address.bytes, 16);
        in6->sin6_scope_id = address.scope;
        break;
    }
    case AF_IPX: {
        auto* ipx = reinterpret_cast<sockaddr_ipx*>(out);
        ipx->sa_family = AF_IPX;
        std::memcpy(ipx->sa_netnum, address.bytes, 4);
        std::memcpy(ipx->sa_nodenum, address.bytes + 4, 6);
        ipx->sa_socket = api().htons(address.port);
        break;
    }
    default:
        break;
    }
}

// One datagram to a socket address; null for one the socket could not make of the address named.
int32_t send_datagram(SOCKET socket, int local, const uint8_t* bytes, int32_t length,
                      const IPmcNetworkAddress& named, const sockaddr* address)
{
    // The log line is written before the address is tested, so an attempt to reach an unusable
    // destination still shows in the log.
    const int remote = named.get_port();
    (void)logger()->write(
        kPmcLogDebug, "[DataGramSocket::send] send packet. port:%d(0x%x) -> %s:%d(0x%x).", local,
        local, named.get_text() != nullptr ? named.get_text() : "", remote, remote);
    if (address == nullptr)
        return kPmcBadArgument;
    const int sent = api().sendto(socket, reinterpret_cast<const char*>(bytes), length, 0, address,
                                  kAddressBuffer);
    if (sent == SOCKET_ERROR) {
        (void)logger()->write(kPmcLogError, "fail send(). WSAGetLastError()=%d", last_error());
        return kPmcSendFailed;
    }
    // Only logged: the caller gets kPmcOk and cannot tell a short send from a full one.
    if (sent != length)
        (void)logger()->write(kPmcLogWarn,
                              "send(). size of sended bytes is not same that of buffer.");
    return kPmcOk;
}

class CIpv4Socket : public DataGramSocket
{
protected:
    int32_t start_winsock() override { return NPmcSocketAPI::startup_1_1(); }
    int32_t set_wildcard_address(CPmcNetworkAddress& local) override
    {
        return local.set_address("0.0.0.0", EProtocol::IPv4, 0);
    }
    bool to_network_address(const sockaddr* address, CPmcNetworkAddress& out) override
    {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        const char* text = api().inet_ntoa(in->sin_addr);
        return text != nullptr &&
               out.set_address(text, EProtocol::IPv4, api().ntohs(in->sin_port)) == kPmcOk &&
               out.set_port(api().ntohs(in->sin_port)) == kPmcOk;
    }
    bool to_sockaddr(const IPmcNetworkAddress& address, sockaddr* out) override
    {
        const char* text = address.get_text();
        if (text == nullptr)
            return false;
        const ULONG host = api().inet_addr(text);
        // INADDR_NONE is both the error value of inet_addr and the value of the broadcast address,
        // so only the text can tell the two apart.
        if (host == INADDR_NONE && std::strncmp(text, "255.255.255.255", 15) != 0)
            return false;
        auto* in = reinterpret_cast<sockaddr_in*>(out);
        in->sin_family = AF_INET;
        in->sin_port = api().htons(address.get_port());
        in->sin_addr.s_addr = host;
        return true;
    }
    int32_t open_socket() override
    {
        m_socket = api().socket(AF_INET, SOCK_DGRAM, 0);
        return m_socket == INVALID_SOCKET ? kPmcSocketCreateFailed : kPmcOk;
    }
};

class CIpxSocket : public DataGramSocket
{
protected:
    int32_t start_winsock() override { return NPmcSocketAPI::startup_1_1(); }
    int32_t set_wildcard_address(CPmcNetworkAddress& local) override
    {
        return local.set_address("00000000:000000000000", EProtocol::IPX, 0);
    }
    bool to_network_address(const sockaddr* address, CPmcNetworkAddress& out) override
    {
        const auto* ipx = reinterpret_cast<const sockaddr_ipx*>(address);
        // Read as unsigned bytes, because a negative char would be widened with its sign: A0 would
        // print as ffffffa0 instead of a0.
        const auto* n = reinterpret_cast<const uint8_t*>(ipx->sa_netnum);
        const auto* d = reinterpret_cast<const uint8_t*>(ipx->sa_nodenum);
        // The text takes 8 digits, a colon, 12 digits and the closing zero, 22 characters in all.
        char text[32] = {};
        std::snprintf(text, sizeof(text), "%02x%02x%02x%02x:%02x%02x%02x%02x%02x%02x", n[0], n[1],
                      n[2], n[3], d[0], d[1], d[2], d[3], d[4], d[5]);
        const uint16_t port = api().ntohs(ipx->sa_socket);
        return out.set_address(text, EProtocol::IPX, port) == kPmcOk &&
               out.set_port(port) == kPmcOk;
    }
    bool to_sockaddr(const IPmcNetworkAddress& address, sockaddr* out) override
    {
        const char* text = address.get_text();
        unsigned v[10] = {};
        // All ten bytes must be read. "00000001:00a0c9112233" gives network 00 00 00 01 and node
        // 00 a0 c9 11 22 33; a text without the colon stops after four values and is refused.
        if (text == nullptr ||
            std::sscanf(text, "%2x%2x%2x%2x:%2x%2x%2x%2x%2x%2x", &v[0], &v[1], &v[2], &v[3], &v[4],
                        &v[5], &v[6], &v[7], &v[8], &v[9]) != 10)
            return false;
        auto* ipx = reinterpret_cast<sockaddr_ipx*>(out);
        ipx->sa_family = AF_IPX;
        for (int i = 0; i < 4; ++i)
            ipx->sa_netnum[i] = static_cast<char>(v[i]);
        for (int i = 0; i < 6; ++i)
            ipx->sa_nodenum[i] = static_cast<char>(v[4 + i]);
        ipx->sa_socket = api().htons(address.get_port());
        return true;
    }
    int32_t open_socket() override
    {
        m_socket = api().socket(AF_IPX, SOCK_DGRAM, NSPROTO_IPX);
        return m_socket == INVALID_SOCKET ? kPmcSocketCreateFailed : kPmcOk;
    }
};

// Unlike the other two variants, this one takes its kind from the protocol of m_local_address,
// which therefore has to be set before the wildcard address, the socket or a text form is asked
// for. Addresses are converted by getaddrinfo and getnameinfo, and without them both conversions
// fail.
class CIpv6Socket : public DataGramSocket
{
protected:
    int32_t start_winsock() override { return NPmcSocketAPI::startup_2_2(); }
    int32_t set_wildcard_address(CPmcNetworkAddress& local) override
    {
        // open passes the result to to_sockaddr for the bind, so the wildcard has to be of the
        // same kind as the socket that open_socket makes.
        switch (local.get_protocol()) {
        case EProtocol::IPv4:
            return local.set_address("0.0.0.0", EProtocol::IPv4, 0);
        case EProtocol::IPX:
            return local.set_address("00000000:000000000000", EProtocol::IPX, 0);
        case EProtocol::IPv6:
            return local.set_address("0000:0000:0000:0000:0000:0000:0000:0000", EProtocol::IPv6, 0);
        default:
            return kPmcUnknownAddressKind;
        }
    }
    bool to_network_address(const sockaddr* address, CPmcNetworkAddress& out) override
    {
        if (api().getnameinfo == nullptr)
            return false;
        int length = kAddressBuffer;
        // The sizes of sockaddr_in, sockaddr_ipx and sockaddr_in6. They follow the socket's own
        // protocol, not the family found in the address.
        switch (m_local_address.get_protocol()) {
        case EProtocol::IPv4:
            length = 16;
            break;
        case EProtocol::IPX:
            length = 14;
            break;
        case EProtocol::IPv6:
            length = 28;
            break;
        default:
            break;
        }
        char host[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        // The numeric flags keep getnameinfo from looking up names, so no name server is asked and
        // the service text is the decimal port, which strtoul can read.
        if (api().getnameinfo(address, length, host, sizeof(host), service, sizeof(service),
                              NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return false;
        const auto port = static_cast<uint16_t>(std::strtoul(service, nullptr, 10));
        const EProtocol kind = pmc_protocol_of_family(address->sa_family);
        return out.set_address(host, kind, port) == kPmcOk && out.set_port(port) == kPmcOk;
    }
    bool to_sockaddr(const IPmcNetworkAddress& address, sockaddr* out) override
    {
        const char* text = address.get_text();
        if (text == nullptr || api().getaddrinfo == nullptr)
            return false;
        char port[16] = {};
        // getaddrinfo takes the port as text and stores it in the result in network order, so no
        // htons is needed here.
        std::snprintf(port, sizeof(port), "%d", address.get_port());
        addrinfo hints{};
        hints.ai_flags = AI_PASSIVE;
        // The family is left to the text, so an IPv4 text yields an AF_INET address even on this
        // socket.
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        addrinfo* list = nullptr;
        if (api().getaddrinfo(text, port, &hints, &list) != 0 || list == nullptr)
            return false;
        // Only the first result is used. Its length is checked because the caller's buffer holds
        // kAddressBuffer bytes and the copy goes straight into it.
        const bool fits = list->ai_addrlen <= static_cast<size_t>(kAddressBuffer);
        if (fits)
            std::memcpy(out, list->ai_addr, list->ai_addrlen);
        // The list belongs to Winsock and is freed after the copy, also when the address did not
        // fit.
        api().freeaddrinfo(list);
        return fits;
    }
    int32_t open_socket() override
    {
        m_socket =
            api().socket(pmc_family_of_protocol(m_local_address.get_protocol()), SOCK_DGRAM, 0);
        return m_socket == INVALID_SOCKET ? kPmcSocketCreateFailed : kPmcOk;
    }
};

} // namespace

// Also cleans up after an open that stopped halfway: the two members show how far it got. The
// socket must be closed before the Winsock start-up it depends on is ended.
DataGramSocket::~DataGramSocket()
{
    if (m_socket != INVALID_SOCKET)
        api().closesocket(m_socket);
    if (m_winsock_started)
        NPmcSocketAPI::cleanup();
}

// The object has to come from new, and no pointer to it may be used afterwards. The virtual
// destructor lets this free the derived variants too.
void DataGramSocket::destroy()
{
    delete this;
}

// Runs the hooks of the variant in a fixed order: start Winsock, make the socket, turn
// m_local_address into a socket address, bind, read the bound address back. The caller must have
// put the wildcard address and the port into m_local_address. A failure returns at once and leaves
// the undoing to the destructor.
int32_t DataGramSocket::open()
{
    if (const int32_t status = start_winsock(); status != kPmcOk)
        return status;
    // Set before anything else can fail, so that each successful start-up is matched by one
    // cleanup and a failed one by none.
    m_winsock_started = true;
    if (open_socket() != kPmcOk) {
        (void)logger()->write(kPmcLogError, "fail socket(). WSAGetLastError()=%d", last_error());
        return kPmcSocketCreateFailed;
    }
    alignas(8) char local[kAddressBuffer] = {};
    if (!to_sockaddr(m_local_address, reinterpret_cast<sockaddr*>(local)))
        return kPmcSocketBindFailed;
    if (api().bind(m_socket, reinterpret_cast<sockaddr*>(local), kAddressBuffer) != 0) {
        (void)logger()->write(kPmcLogError, "fail bind(). WSAGetLastError()=%d", last_error());
        return kPmcSocketBindFailed;
    }
    alignas(8) char bound[kAddressBuffer] = {};
    int length = kAddressBuffer;
    // With port 0 the system picks the port during bind, so only getsockname knows it. The answer
    // replaces the wildcard address and port in m_local_address, which get_local_address and the
    // log lines then show.
    if (api().getsockname(m_socket, reinterpret_cast<sockaddr*>(bound), &length) != 0 ||
        !to_network_address(reinterpret_cast<sockaddr*>(bound), m_local_address))
        return kPmcSocketFailed;
    const int port = m_local_address.get_port();
    (void)logger()->write(kPmcLogDebug, "create socket. id:0x%x port:%d(0x%x)",
                          static_cast<unsigned>(m_socket), port, port);
    return kPmcOk;
}

// Converts the address anew for each datagram. A caller that sends to one peer repeatedly can
// convert once with resolve and use send_to.
int32_t DataGramSocket::send(const uint8_t* bytes, int32_t length, const IPmcNetworkAddress* to)
{
    if (bytes == nullptr || to == nullptr || length < 0)
        return kPmcBadArgument;
    alignas(8) char address[kAddressBuffer] = {};
    const bool usable = to_sockaddr(*to, reinterpret_cast<sockaddr*>(address));
    // A failed conversion is passed on as null instead of returning here, so send_datagram can log
    // the attempt before it answers kPmcBadArgument.
    return send_datagram(m_socket, m_local_address.get_port(), bytes, length, *to,
                         usable ? reinterpret_cast<sockaddr*>(address) : nullptr);
}

int32_t DataGramSocket::send_to(const uint8_t* bytes, int32_t length,
                                const IPmcNetworkAddress& named, const CPmcSocketAddress& to)
{
    if (bytes == nullptr || length < 0)
        return kPmcBadArgument;
    alignas(8) char address[kAddressBuffer] = {};
    sockaddr_of(to, reinterpret_cast<sockaddr*>(address));
    // Family 0 is what resolve leaves in its result on failure, so sending to such a result gives
    // kPmcBadArgument.
    return send_datagram(m_socket, m_local_address.get_port(), bytes, length, named,
                         to.family != 0 ? reinterpret_cast<sockaddr*>(address) : nullptr);
}

int32_t DataGramSocket::resolve(const IPmcNetworkAddress& address, CPmcSocketAddress* out)
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = {};
    alignas(8) char buffer[kAddressBuffer] = {};
    // Goes by way of the variant's own to_sockaddr, so the binary form holds the same address that
    // send would use. A family that binary_of does not know counts as a failure.
    return to_sockaddr(address, reinterpret_cast<sockaddr*>(buffer)) &&
                   binary_of(reinterpret_cast<sockaddr*>(buffer), *out)
               ? kPmcOk
               : kPmcBadArgument;
}

bool DataGramSocket::make_address(const CPmcSocketAddress& from, CPmcNetworkAddress& out)
{
    alignas(8) char address[kAddressBuffer] = {};
    sockaddr_of(from, reinterpret_cast<sockaddr*>(address));
    // The family is tested first, since sockaddr_of leaves the buffer all zero for family 0 and
    // there would be nothing to convert.
    return from.family != 0 && to_network_address(reinterpret_cast<sockaddr*>(address), out);
}

int32_t DataGramSocket::receive_from(uint8_t* buffer, int32_t size, int32_t timeout_ms,
                                     int32_t* length, CPmcSocketAddress* from)
{
    // A size of 0 is allowed; only a negative one is refused.
    if (buffer == nullptr || length == nullptr || from == nullptr || size < 0)
        return kPmcBadArgument;
    *from = {};
    fd_set read_set{};
    // Winsock's fd_set is a count and an array of sockets, so one entry can be filled in by hand.
    // The first argument of select is ignored on Windows.
    read_set.fd_count = 1;
    read_set.fd_array[0] = m_socket;
    timeval limit{};
    // 2500 ms becomes 2 s and 500000 microseconds. 0 only looks whether a datagram is waiting, and
    // a negative value passes a null limit to select, which then waits until one comes.
    if (timeout_ms >= 0) {
        limit.tv_sec = timeout_ms / 1000;
        limit.tv_usec = (timeout_ms % 1000) * 1000;
    }
    const int ready =
        api().select(0, &read_set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &limit);
    if (ready == SOCKET_ERROR) {
        (void)logger()->write(kPmcLogError, "fail select(). WSAGetLastError()=%d", last_error());
        return kPmcReceiveFailed;
    }
    if (ready == 0) {
        (void)logger()->write(kPmcLogTrace, "select API timeout.");
        return kPmcReceiveTimeout;
    }
    alignas(8) char source[kAddressBuffer] = {};
    int source_length = kAddressBuffer;
    const int received = api().recvfrom(m_socket, reinterpret_cast<char*>(buffer), size, 0,
                                        reinterpret_cast<sockaddr*>(source), &source_length);
    if (received == SOCKET_ERROR) {
        // Read before logging, as a call made by the logger could replace the thread's last error.
        // The value is needed again below.
        const int error = last_error();
        (void)logger()->write(kPmcLogError, "fail recvfrom(). WSAGetLastError()=%d", error);
        // Windows still names the sender of a datagram longer than the buffer: a stranger's
        // must not pass for the peer's.
        if (error == WSAEMSGSIZE && binary_of(reinterpret_cast<sockaddr*>(source), *from))
            *length = size;
        return kPmcReceiveFailed;
    }
    *length = received;
    // The length is already stored at this point, so the caller learns how much arrived even when
    // the source is of an unknown family.
    if (!binary_of(reinterpret_cast<sockaddr*>(source), *from)) {
        (void)logger()->write(kPmcLogError, "[DataGramSocket::receive] fail create "
                                            "CPmcNetworkAddress ( success recvfrom() ).");
        return kPmcSocketFailed;
    }
    // The source's text only for a line that is written.
    if ((logger()->get_level_mask() & kPmcLogDebug) != 0) {
        CPmcNetworkAddress address;
        (void)make_address(*from, address);
        const int local = m_local_address.get_port();
        const int remote = from->port;
        (void)logger()->write(
            kPmcLogDebug, "[DataGramSocket::receive] receive packet port:%d(0x%x) <- %s:%d(0x%x).",
            local, local, address.get_text() != nullptr ? address.get_text() : "", remote, remote);
    }
    return kPmcOk;
}

// Wraps receive_from and turns the binary source into an address object. A source can come with a
// failure too, when the datagram was too long, so the family and not the status decides whether an
// address is made.
int32_t DataGramSocket::receive(uint8_t* buffer, int32_t size, int32_t timeout_ms, int32_t* length,
                                IPmcNetworkAddress** from)
{
    if (buffer == nullptr || length == nullptr || from == nullptr || size < 0)
        return kPmcBadArgument;
    *from = nullptr;
    CPmcSocketAddress source;
    const int32_t status = receive_from(buffer, size, timeout_ms, length, &source);
    // No source means that receive_from failed or timed out, so the status is never kPmcOk here.
    if (source.family == 0)
        return status;
    CPmcOwned<CPmcNetworkAddress> address(new (std::nothrow) CPmcNetworkAddress);
    // The first failure wins: for a datagram that was too long the caller still gets
    // kPmcReceiveFailed, and kPmcNoMemory shows only after a good receive.
    if (address == nullptr)
        return status == kPmcOk ? kPmcNoMemory : status;
    if (!make_address(source, *address)) {
        // Same rule as above: the earlier failure is kept, and only a good receive turns into
        // kPmcSocketFailed.
        if (status != kPmcOk)
            return status;
        (void)logger()->write(kPmcLogError, "[DataGramSocket::receive] fail create "
                                            "CPmcNetworkAddress ( success recvfrom() ).");
        return kPmcSocketFailed;
    }
    *from = address.release();
    return status;
}

const IPmcNetworkAddress* DataGramSocket::get_local_address() const
{
    return &m_local_address;
}

int32_t DataGramSocket::set_broadcast(bool on)
{
    const EProtocol kind = m_local_address.get_protocol();
    // IPv6 has no broadcast, so there is nothing to switch and the call counts as done.
    if (kind != EProtocol::IPv4 && kind != EProtocol::IPX)
        return kPmcOk;
    // Winsock expects a four-byte BOOL for this option, so the bool is widened before its address
    // is passed.
    const int32_t flag = on ? 1 : 0;
    if (api().setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&flag),
                         sizeof(flag)) != 0) {
        (void)logger()->write(kPmcLogError,
                              "fail setsockopt(). can't set broadcast flag. WSAGetLastError()=%d",
                              last_error());
        return kPmcSocketFailed;
    }
    return kPmcOk;
}

// Builds the membership request by hand as bytes, in the layout of the socket's own protocol. The
// group text is read as that protocol's kind, so a socket of one kind cannot join a group of the
// other. IPX has no case here and is refused.
int32_t DataGramSocket::join_multicast_group(const char* group)
{
    if (group == nullptr)
        return kPmcBadArgument;
    int result = 0;
    switch (m_local_address.get_protocol()) {
    case EProtocol::IPv4: {
        const ULONG address = api().inet_addr(group);
        // As in the IPv4 to_sockaddr, INADDR_NONE alone does not prove a bad text. The broadcast
        // address passes this test and is left for setsockopt to judge.
        if (address == INADDR_NONE && std::strcmp(group, "255.255.255.255") != 0) {
            (void)logger()->write(kPmcLogError, "fail inet_addr(). WSAGetLastError()=%d",
                                  last_error());
            return kPmcSocketFailed;
        }
        uint8_t request[8] = {};
        std::memcpy(request, &address, 4); // the interface stays INADDR_ANY
        result = api().setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP,
                                  reinterpret_cast<const char*>(request), sizeof(request));
        break;
    }
    case EProtocol::IPv6: {
        uint8_t request[20] = {}; // the address, then interface index 0
        uint8_t bytes[16] = {};
        // Parsed here and not by getaddrinfo, so joining needs no name lookup and works without
        // that entry point.
        if (parse_ipv6_text(group, bytes) != kPmcOk)
            return kPmcBadArgument;
        std::memcpy(request, bytes, 16);
        result = api().setsockopt(m_socket, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP,
                                  reinterpret_cast<const char*>(request), sizeof(request));
        break;
    }
    default:
        return kPmcBadArgument;
    }
    if (result != 0) {
        (void)logger()->write(kPmcLogError,
                              "fail setsockopt(). can't set multicast flag. WSAGetLastError()=%d",
                              last_error());
        return kPmcSocketFailed;
    }
    return kPmcOk;
}

// Makes the variant, prepares its local address and opens it. The order matters: the protocol
// comes first because CIpv6Socket chooses its wildcard by it, and the port comes after the
// wildcard, which is set with port 0. The caller gets the socket only once it is bound and ends it
// with destroy.
int32_t pmc_create_datagram_socket(IPmcNetworkAddress::EProtocol kind, uint16_t port,
                                   DataGramSocket** out)
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = nullptr;
    CPmcOwned<DataGramSocket> socket;
    switch (kind) {
    case EProtocol::IPv4:
        socket.reset(new (std::nothrow) CIpv4Socket);
        break;
    case EProtocol::IPX:
        socket.reset(new (std::nothrow) CIpxSocket);
        break;
    case EProtocol::IPv6:
        socket.reset(new (std::nothrow) CIpv6Socket);
        break;
    default:
        return kPmcBadArgument;
    }
    if (socket == nullptr)
        return kPmcNoMemory;
    (void)socket->m_local_address.set_protocol(kind);
    int32_t status = socket->set_wildcard_address(socket->m_local_address);
    if (status == kPmcOk)
        status = socket->m_local_address.set_port(port);
    if (status == kPmcOk)
        status = socket->open();
    // The socket stays with its owner here and *out stays null, so a half-opened socket never
    // reaches the caller.
    if (status != kPmcOk)
        return status;
    *out = socket.release();
    return kPmcOk;
}

// Brings the text to eight groups by filling in "::", then reads them with one sscanf. For example
// "ff02::1" has one group on each side, so six zeros go between them: "ff02:0:0:0:0:0:0:1", and
// the bytes are FF 02, thirteen zeros and 01. The output is written only at the end, so a refused
// text leaves it unchanged.
int32_t parse_ipv6_text(const char* text, uint8_t (&bytes)[16])
{
    if (text == nullptr)
        return kPmcBadArgument;
    std::string full(text);
    if (const size_t gap = full.find("::"); gap != std::string::npos) {
        const std::string before = full.substr(0, gap);
        const std::string after = full.substr(gap + 2);
        // Groups are one more than the colons, but an empty side has none. That lets "::" alone
        // count 0 and 0 and expand to eight zeros.
        auto groups = [](const std::string& part) {
            if (part.empty())
                return 0;
            int count = 1;
            for (const char c : part)
                count += c == ':' ? 1 : 0;
            return count;
        };
        const int missing = 8 - groups(before) - groups(after);
        // The gap has to stand for at least one group: "1:2:3:4:5:6:7::8" already has eight and is
        // refused.
        if (missing < 1)
            return kPmcBadArgument;
        std::string middle;
        for (int i = 0; i < missing; ++i)
            middle += i == 0 ? "0" : ":0";
        // Colons are added only beside a side that has groups, so "::1" becomes "0:0:0:0:0:0:0:1"
        // without a leading colon. A second "::" stays in the text and makes the sscanf below stop
        // early.
        full = before + (before.empty() ? "" : ":") + middle + (after.empty() ? "" : ":") + after;
    } else if (full.size() > 43) {
        full.resize(43);
    }
    if (full.find('.') != std::string::npos)
        return kPmcBadArgument;
    unsigned v[8] = {};
    char tail = 0;
    // Exactly 8 is wanted. Fewer means a missing group, and 9 means that a character followed the
    // last one, as the % of a zone in "fe80::1%4" does.
    if (std::sscanf(full.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x%c", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7], &tail) != 8)
        return kPmcBadArgument;
    for (int i = 0; i < 8; ++i) {
        // High byte first, which is network order: the group ff02 gives FF and then 02.
        bytes[2 * i] = static_cast<uint8_t>((v[i] >> 8) & 0xFF);
        bytes[2 * i + 1] = static_cast<uint8_t>(v[i] & 0xFF);
    }
    return kPmcOk;
}
