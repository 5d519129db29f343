// Host UDP sockets through POSIX, with errno mapped to the Winsock codes.
#include "platform/net/internal/HostSocket.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace QvPlatform {
namespace {

// The Winsock codes, as Windows numbers them (WinSock.h cannot be included here).
constexpr int kWsaEintr = 10004;
constexpr int kWsaEacces = 10013;
constexpr int kWsaEinval = 10022;
constexpr int kWsaEmfile = 10024;
constexpr int kWsaEwouldblock = 10035;
constexpr int kWsaEnotsock = 10038;
constexpr int kWsaEmsgsize = 10040;
constexpr int kWsaEafnosupport = 10047;
constexpr int kWsaEaddrinuse = 10048;
constexpr int kWsaEaddrnotavail = 10049;
constexpr int kWsaEnetdown = 10050;
constexpr int kWsaEnetunreach = 10051;
constexpr int kWsaEconnreset = 10054;
constexpr int kWsaEnobufs = 10055;
constexpr int kWsaEhostunreach = 10065;

// Must be given errno straight after the failing call, before another call can overwrite it. Host
// errors with no case of their own are reported as network down.
int WsaError(int error)
{
    switch (error) {
    case EINTR:
        return kWsaEintr;
    case EACCES:
    case EPERM:
        return kWsaEacces;
    case EINVAL:
        return kWsaEinval;
    case EMFILE:
    case ENFILE:
        return kWsaEmfile;
    // The usual result on a socket that HostSetNonBlocking has switched over, when nothing can be
    // read or sent at once.
    case EAGAIN:
        return kWsaEwouldblock;
    case EBADF:
    case ENOTSOCK:
        return kWsaEnotsock;
    case EMSGSIZE:
        return kWsaEmsgsize;
    case EAFNOSUPPORT:
        return kWsaEafnosupport;
    case EADDRINUSE:
        return kWsaEaddrinuse;
    case EADDRNOTAVAIL:
        return kWsaEaddrnotavail;
    case ENETUNREACH:
        return kWsaEnetunreach;
    case EHOSTUNREACH:
        return kWsaEhostunreach;
    case ECONNREFUSED: // an ICMP port-unreachable: Windows reports it on the next call
        return kWsaEconnreset;
    case ENOBUFS:
    case ENOMEM:
        return kWsaEnobufs;
    default:
        return kWsaEnetdown;
    }
}

// Builds the socket address for bind and sendto and returns the length that goes with its family.
// sockaddr_storage is large and aligned enough for either form.
socklen_t ToHost(const CHostAddress& address, uint16_t port, sockaddr_storage& storage)
{
    // Clears the fields not set below, such as the IPv6 flow information and the IPv4 padding,
    // which would otherwise hold stack leftovers.
    std::memset(&storage, 0, sizeof storage);
    if (address.v6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        // The port is in host order on the caller's side and in network order here; the address
        // bytes are in network order already and are copied as they are.
        in6->sin6_port = htons(port);
        std::memcpy(&in6->sin6_addr, address.bytes.data(), 16);
        in6->sin6_scope_id = address.scope;
        return sizeof(sockaddr_in6);
    }
    auto* in = reinterpret_cast<sockaddr_in*>(&storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    std::memcpy(&in->sin_addr, address.bytes.data(), 4);
    return sizeof(sockaddr_in);
}

void FromHost(const sockaddr_storage& storage, CHostAddress& address, uint16_t& port)
{
    // The caller may reuse the same object, so an earlier IPv6 result must not leave its flag,
    // scope or last twelve bytes behind an IPv4 one.
    address = CHostAddress{};
    if (storage.ss_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&storage);
        address.v6 = true;
        std::memcpy(address.bytes.data(), &in6->sin6_addr, 16);
        address.scope = in6->sin6_scope_id;
        port = ntohs(in6->sin6_port);
    } else {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&storage);
        std::memcpy(address.bytes.data(), &in->sin_addr, 4);
        port = ntohs(in->sin_port);
    }
}

} // namespace

// On success the caller owns the descriptor and gives it back through HostCloseSocket. On failure
// fd is negative and there is nothing to close.
int HostUdpSocket(bool v6, int& fd)
{
    // Close-on-exec is set in the same call, so a program started from another thread cannot
    // inherit the socket in between.
    fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return WsaError(errno);
    // This has to happen before HostBind, since the host refuses to change the option on a bound
    // socket.
    if (v6) {
        // Windows' IPv6 sockets take no IPv4 traffic unless asked.
        const int only = 1;
        (void)::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    return 0;
}

void HostCloseSocket(int fd)
{
    ::close(fd);
}

int HostBind(int fd, const CHostAddress& address, uint16_t port)
{
    sockaddr_storage storage;
    const socklen_t length = ToHost(address, port, storage);
    return ::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 ? 0 : WsaError(errno);
}

// Returns 0 or a Winsock code, and writes sent only on success.
int HostSendTo(int fd, const void* data, size_t length, const CHostAddress& to, uint16_t port,
               size_t& sent)
{
    sockaddr_storage storage;
    const socklen_t addressLength = ToHost(to, port, storage);
    ssize_t rc;
    // A signal can interrupt the call before anything is sent; the call is then repeated, so the
    // caller does not see the interruption.
    do {
        rc = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&storage),
                      addressLength);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return WsaError(errno);
    sent = static_cast<size_t>(rc);
    return 0;
}

// Takes one datagram and reports its sender. The output arguments are written only when 0 is
// returned.
int HostReceiveFrom(int fd, void* buffer, size_t length, size_t& received, bool& truncated,
                    CHostAddress& from, uint16_t& port)
{
    sockaddr_storage storage{};
    socklen_t addressLength = sizeof storage;
    ssize_t rc;
    do {
        // MSG_TRUNC makes the host return the datagram's full length even when the buffer is
        // shorter, which is how truncation is noticed below.
        rc = ::recvfrom(fd, buffer, length, MSG_TRUNC, reinterpret_cast<sockaddr*>(&storage),
                        &addressLength);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return WsaError(errno);
    // A 1500-byte datagram read into 512 bytes gives rc 1500, so truncated is true and received is
    // 512. The bytes that did not fit are gone, as the host drops the rest of a datagram.
    truncated = static_cast<size_t>(rc) > length;
    received = truncated ? length : static_cast<size_t>(rc);
    FromHost(storage, from, port);
    return 0;
}

// After a bind to port 0 this is the way to learn which port the host picked.
int HostSocketName(int fd, CHostAddress& address, uint16_t& port)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return WsaError(errno);
    FromHost(storage, address, port);
    return 0;
}

int HostSetNonBlocking(int fd, bool nonBlocking)
{
    // The current flags are read first because F_SETFL replaces the whole set; only O_NONBLOCK is
    // to change.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return WsaError(errno);
    const int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    return ::fcntl(fd, F_SETFL, wanted) == 0 ? 0 : WsaError(errno);
}

int HostSetOption(int fd, EHostSocketOption option, int value)
{
    // Broadcast is the one option tested for; any other value sets the receive buffer size.
    const int name = option == EHostSocketOption::Broadcast ? SO_BROADCAST : SO_RCVBUF;
    return ::setsockopt(fd, SOL_SOCKET, name, &value, sizeof value) == 0 ? 0 : WsaError(errno);
}

// Waits for the wanted events and writes the results back into the same entries. A timeout of 0
// returns at once and a negative one waits without limit; when time runs out the call still
// returns 0, with ready at 0.
int HostPoll(std::vector<CHostPoll>& entries, int timeoutMs, int& ready)
{
    std::vector<pollfd> polls;
    // One pollfd is added per entry, in the same order, so that the same index pairs them again
    // after the wait.
    for (const CHostPoll& entry : entries) {
        short events = 0;
        events |= entry.read ? POLLIN : 0;
        events |= entry.write ? POLLOUT : 0;
        events |= entry.except ? POLLPRI : 0;
        polls.push_back({entry.fd, events, 0});
    }
    int rc;
    do {
        rc = ::poll(polls.data(), polls.size(), timeoutMs);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0)
        return WsaError(errno);
    ready = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const short got = polls[i].revents;
        // The host sets POLLNVAL for a descriptor that is not open. It fails the whole call
        // instead of counting as a ready entry.
        if ((got & POLLNVAL) != 0)
            return kWsaEnotsock;
        // An error or hang-up makes a read return at once, as Windows reports it.
        entries[i].readReady = entries[i].read && (got & (POLLIN | POLLERR | POLLHUP)) != 0;
        // Unlike reading, writing is not made ready by an error or hang-up alone; POLLOUT itself
        // must be set.
        entries[i].writeReady = entries[i].write && (got & POLLOUT) != 0;
        entries[i].exceptReady = entries[i].except && (got & POLLPRI) != 0;
        // Counts entries, not events: the bool adds 1 even when an entry is ready for both reading
        // and writing.
        ready += entries[i].readReady || entries[i].writeReady || entries[i].exceptReady;
    }
    return 0;
}

} // namespace QvPlatform
