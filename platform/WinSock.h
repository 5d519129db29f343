// Winsock 2 as the driver uses it: start-up, the host's name and its addresses, the address
// texts, and UDP datagram sockets over IPv4 and IPv6.
//
// The names answer from the host's resolver (gethostname, getaddrinfo) unless a test or host
// program sets the machine's host name and addresses (platform/emu/EmuSock.h); then the machine's
// host name answers with exactly those addresses, in their order, and other names still go to the
// host's resolver. Every function but WSAStartup, WSACleanup, WSAGetLastError, inet_addr and
// inet_ntoa needs a started Winsock and fails with WSANOTINITIALISED otherwise.
//
// The functions whose names POSIX shares have C++ linkage here, so that they never stand in for
// the host's own; GetProcAddress on "ws2_32.dll" answers them by their Windows names.
#pragma once

// The C library declares its own fd_set and timeval through the standard headers; they are seen
// first here, and the Windows types below take those names from now on.
#include <cstdlib>

#include "platform/WinTypes.h"

#define WSAEFAULT 10014L
#define WSAEINVAL 10022L
#define WSASYSNOTREADY 10091L
#define WSAVERNOTSUPPORTED 10092L
#define WSANOTINITIALISED 10093L
#define WSAHOST_NOT_FOUND 11001L
#define WSATRY_AGAIN 11002L
#define WSANO_RECOVERY 11003L
#define WSANO_DATA 11004L
#define WSAEAFNOSUPPORT 10047L
#define WSAEINTR 10004L
#define WSAEACCES 10013L
#define WSAEMFILE 10024L
#define WSAEWOULDBLOCK 10035L
#define WSAENOTSOCK 10038L
#define WSAEMSGSIZE 10040L
#define WSAENOPROTOOPT 10042L
#define WSAEPROTONOSUPPORT 10043L
#define WSAESOCKTNOSUPPORT 10044L
#define WSAEOPNOTSUPP 10045L
#define WSAEADDRINUSE 10048L
#define WSAEADDRNOTAVAIL 10049L
#define WSAENETDOWN 10050L
#define WSAENETUNREACH 10051L
#define WSAECONNRESET 10054L
#define WSAENOBUFS 10055L
#define WSAEHOSTUNREACH 10065L
#define WSAENOTCONN 10057L

// getaddrinfo results, as Windows numbers them.
#define EAI_AGAIN WSATRY_AGAIN
#define EAI_BADFLAGS WSAEINVAL
#define EAI_FAIL WSANO_RECOVERY
#define EAI_FAMILY WSAEAFNOSUPPORT
#define EAI_NONAME WSAHOST_NOT_FOUND
#define EAI_NODATA WSANO_DATA

#define SOCKET_ERROR (-1)
#define INADDR_NONE 0xffffffffUL

#define AF_UNSPEC 0
#define AF_INET 2
#define AF_IPX 6
#define AF_INET6 23

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define IPPROTO_IP 0
#define IPPROTO_UDP 17
#define IPPROTO_IPV6 41
#define NSPROTO_IPX 1000
#define IP_ADD_MEMBERSHIP 12
#define IPV6_ADD_MEMBERSHIP 12

#define SOL_SOCKET 0xffff
#define SO_BROADCAST 0x0020
#define SO_RCVBUF 0x1002

#define FIONBIO 0x8004667EL

#define INADDR_ANY 0x00000000UL
#define INADDR_LOOPBACK 0x7f000001UL
#define INADDR_BROADCAST 0xffffffffUL

#define AI_PASSIVE 0x00000001
#define AI_CANONNAME 0x00000002
#define AI_NUMERICHOST 0x00000004

#define NI_NOFQDN 0x01
#define NI_NUMERICHOST 0x02
#define NI_NAMEREQD 0x04
#define NI_NUMERICSERV 0x08
#define NI_DGRAM 0x10
#define NI_MAXHOST 1025
#define NI_MAXSERV 32

#define WSADESCRIPTION_LEN 256
#define WSASYS_STATUS_LEN 128

// The 64-bit layout: the pointer after the four counts.
struct WSADATA
{
    WORD wVersion;     // the version granted
    WORD wHighVersion; // the highest version offered (2.2)
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
    char szDescription[WSADESCRIPTION_LEN + 1];
    char szSystemStatus[WSASYS_STATUS_LEN + 1];
};
using LPWSADATA = WSADATA*;
static_assert(sizeof(WSADATA) == 408);
static_assert(offsetof(WSADATA, szDescription) == 16);

struct in_addr
{
    union {
        struct
        {
            BYTE s_b1, s_b2, s_b3, s_b4;
        } S_un_b;
        ULONG S_addr; // network byte order
    } S_un;
};
#define s_addr S_un.S_addr
static_assert(sizeof(in_addr) == 4);

struct in6_addr
{
    union {
        BYTE Byte[16];
        WORD Word[8];
    } u;
};
static_assert(sizeof(in6_addr) == 16);

struct sockaddr
{
    USHORT sa_family;
    char sa_data[14];
};
struct sockaddr_in
{
    USHORT sin_family;
    USHORT sin_port; // network byte order
    in_addr sin_addr;
    char sin_zero[8];
};
struct sockaddr_in6
{
    USHORT sin6_family;
    USHORT sin6_port;
    ULONG sin6_flowinfo;
    in6_addr sin6_addr;
    ULONG sin6_scope_id;
};
// IPX: network number, node number, socket number (network order).
struct sockaddr_ipx
{
    short sa_family;
    char sa_netnum[4];
    char sa_nodenum[6];
    unsigned short sa_socket;
};
static_assert(sizeof(sockaddr_ipx) == 14);
static_assert(sizeof(sockaddr) == 16);
static_assert(sizeof(sockaddr_in) == 16);
static_assert(sizeof(sockaddr_in6) == 28);
static_assert(offsetof(sockaddr_in6, sin6_addr) == 8);

// Windows order: the canonical name before the address.
struct addrinfo
{
    int ai_flags;
    int ai_family;
    int ai_socktype;
    int ai_protocol;
    size_t ai_addrlen;
    char* ai_canonname;
    sockaddr* ai_addr;
    addrinfo* ai_next;
};
using ADDRINFOA = addrinfo;
using PADDRINFOA = addrinfo*;
static_assert(sizeof(addrinfo) == 48);
static_assert(offsetof(addrinfo, ai_addr) == 32);

struct hostent
{
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list; // null-terminated; each h_length bytes in network order
};
static_assert(sizeof(hostent) == 32);

struct servent
{
    char* s_name;
    char** s_aliases;
    char* s_proto;
    short s_port;
};

using SOCKET = UINT_PTR;
#define INVALID_SOCKET (~SOCKET{0})

// Windows' sets are a count and an array of sockets; select ignores its first argument.
#define fd_set QvWinFdSet
#define timeval QvWinTimeval
#undef FD_SETSIZE
#undef FD_SET
#undef FD_CLR
#undef FD_ISSET
#undef FD_ZERO
#define FD_SETSIZE 64
struct fd_set
{
    UINT fd_count;
    SOCKET fd_array[FD_SETSIZE];
};
static_assert(sizeof(fd_set) == 520);
static_assert(offsetof(fd_set, fd_array) == 8);

struct timeval
{
    LONG tv_sec;
    LONG tv_usec;
};
static_assert(sizeof(timeval) == 8);

int WINAPI __WSAFDIsSet(SOCKET socket, fd_set* set);
#define FD_ZERO(set) ((set)->fd_count = 0)
#define FD_ISSET(socket, set) __WSAFDIsSet(static_cast<SOCKET>(socket), (set))
// Adds a socket not yet in the set while there is room.
#define FD_SET(socket, set) QvWinFdSetAdd(static_cast<SOCKET>(socket), (set))
#define FD_CLR(socket, set) QvWinFdSetRemove(static_cast<SOCKET>(socket), (set))
void QvWinFdSetAdd(SOCKET socket, fd_set* set);
void QvWinFdSetRemove(SOCKET socket, fd_set* set);

// Counted: each successful start needs its WSACleanup. Versions 1.0 to 2.2 are granted as asked,
// later ones as 2.2; below 1.0 fails with WSAVERNOTSUPPORTED. Returns the error, not the last one.
extern "C" int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data);
extern "C" int WINAPI WSACleanup();
extern "C" int WINAPI WSAGetLastError();
extern "C" void WINAPI WSASetLastError(int error);

// The host name; SOCKET_ERROR with WSAEFAULT when it and its NUL do not fit.
int WINAPI gethostname(char* name, int nameLength);
// The IPv4 addresses of a name, in a record of the calling thread valid until its next call;
// null with WSAHOST_NOT_FOUND (or WSANO_DATA for a name without IPv4 addresses).
hostent* WINAPI gethostbyname(const char* name);
// Dotted text in a buffer of the calling thread, valid until its next call.
char* WINAPI inet_ntoa(in_addr address);
// The address of dotted text (network order); INADDR_NONE for text that is not one.
ULONG WINAPI inet_addr(const char* text);
// Addresses of a node (service names are not supported: null, or a decimal port). Hints give the
// family (AF_UNSPEC, AF_INET, AF_INET6) and AI_PASSIVE, AI_NUMERICHOST, AI_CANONNAME. IPv6 texts
// may carry a decimal zone ("fe80::1%4"). Returns 0 or an EAI_ code, also set as the last error.
int WINAPI getaddrinfo(const char* nodeName, const char* serviceName, const ADDRINFOA* hints,
                       PADDRINFOA* result);
void WINAPI freeaddrinfo(PADDRINFOA info);
// Numeric texts only: without NI_NUMERICHOST the host part fails with EAI_FAIL (no reverse
// lookups); a service is the decimal port. The zone of a scoped IPv6 address follows a '%'.
int WINAPI getnameinfo(const sockaddr* address, int addressLength, char* host, DWORD hostLength,
                       char* service, DWORD serviceLength, int flags);

// Byte order between host and network (big-endian).
USHORT WINAPI htons(USHORT value);
USHORT WINAPI ntohs(USHORT value);
ULONG WINAPI htonl(ULONG value);
ULONG WINAPI ntohl(ULONG value);

// UDP sockets, and IPX datagram sockets (protocol 0 or NSPROTO_IPX) while the machine has an IPX
// address (else WSAEAFNOSUPPORT). Each call fails with SOCKET_ERROR (INVALID_SOCKET for socket)
// and its WSAE code as the last error, WSANOTINITIALISED before WSAStartup, WSAENOTSOCK for a
// socket that is not open. Only SOCK_DGRAM over AF_INET or AF_INET6 (protocol 0 or IPPROTO_UDP);
// an IPv6 socket takes IPv6 traffic only. The machine's datagram switch (platform/emu/EmuSock.h)
// carries IPX, broadcasts, multicasts and datagrams to its agents.
SOCKET WINAPI socket(int af, int type, int protocol);
int WINAPI closesocket(SOCKET socket);
int WINAPI bind(SOCKET socket, const sockaddr* name, int nameLength);
// flags must be 0 (WSAEOPNOTSUPP). An unbound socket is bound to an ephemeral port first. Only
// loopback destinations and the switch are served: any other address fails with WSAENETUNREACH,
// so that nothing leaves this machine. 255.255.255.255 goes to the switch from a socket with
// SO_BROADCAST (without it: WSAENETUNREACH; IPX: WSAEACCES); a loopback port that the machine
// maps goes to its host port.
int WINAPI sendto(SOCKET socket, const char* buffer, int length, int flags, const sockaddr* to,
                  int toLength);
// Blocks unless the socket is non-blocking (WSAEWOULDBLOCK). A datagram longer than the buffer
// fills it and fails with WSAEMSGSIZE; the rest is lost. from may be null; else *fromLength must
// hold its size (WSAEFAULT) and receives the length written.
int WINAPI recvfrom(SOCKET socket, char* buffer, int length, int flags, sockaddr* from,
                    int* fromLength);
// The sockets ready in each set, which keep only those; 0 when the time-out (null: none) runs
// out. WSAEINVAL when all three sets are empty or null.
int WINAPI select(int ignored, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet,
                  const timeval* timeout);
// WSAEINVAL for a socket neither bound nor used to send.
int WINAPI getsockname(SOCKET socket, sockaddr* name, int* nameLength);
// FIONBIO only: *argument non-zero makes the socket non-blocking.
int WINAPI ioctlsocket(SOCKET socket, LONG command, ULONG* argument);
// SOL_SOCKET with SO_BROADCAST (a BOOL) or SO_RCVBUF (an int of bytes); else WSAENOPROTOOPT.
int WINAPI setsockopt(SOCKET socket, int level, int name, const char* value, int valueLength);

// Entry points Winsock has and the driver binds but never calls here: the answers say the
// machine has no such service (no reverse lookups, no service names, no options to read, no
// connected or stream sockets).
// Null with WSANO_DATA.
hostent* WINAPI gethostbyaddr(const char* address, int length, int type);
servent* WINAPI getservbyname(const char* name, const char* protocol);
// SOCKET_ERROR with WSAENOPROTOOPT.
int WINAPI getsockopt(SOCKET socket, int level, int name, char* value, int* valueLength);
// SOCKET_ERROR with WSAEOPNOTSUPP (accept: INVALID_SOCKET).
int WINAPI connect(SOCKET socket, const sockaddr* name, int nameLength);
int WINAPI listen(SOCKET socket, int backlog);
SOCKET WINAPI accept(SOCKET socket, sockaddr* address, int* addressLength);
// SOCKET_ERROR with WSAENOTCONN: datagram sockets here are never connected.
int WINAPI recv(SOCKET socket, char* buffer, int length, int flags);
int WINAPI send(SOCKET socket, const char* buffer, int length, int flags);
