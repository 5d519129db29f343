// Host UDP sockets behind Winsock, in types of our own so that no POSIX declaration meets the
// Windows ones. Every result is 0 or a Winsock error code (WSAE...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/internal/HostResolver.h"

namespace QvPlatform {

enum class EHostSocketOption
{
    Broadcast,     // value: 0 or 1
    ReceiveBuffer, // value: bytes
};

struct CHostPoll
{
    int fd = -1;
    bool read = false, write = false, except = false; // asked
    bool readReady = false, writeReady = false, exceptReady = false;
};

int HostUdpSocket(bool v6, int& fd);
void HostCloseSocket(int fd);
int HostBind(int fd, const CHostAddress& address, uint16_t port);
// port in host order.
int HostSendTo(int fd, const void* data, size_t length, const CHostAddress& to, uint16_t port,
               size_t& sent);
// truncated: the datagram was longer than the buffer (which holds its start).
int HostReceiveFrom(int fd, void* buffer, size_t length, size_t& received, bool& truncated,
                    CHostAddress& from, uint16_t& port);
int HostSocketName(int fd, CHostAddress& address, uint16_t& port);
int HostSetNonBlocking(int fd, bool nonBlocking);
int HostSetOption(int fd, EHostSocketOption option, int value);
// timeoutMs < 0: wait without limit. ready: entries with at least one readiness.
int HostPoll(std::vector<CHostPoll>& entries, int timeoutMs, int& ready);

} // namespace QvPlatform
