// Winsock 2 as the driver uses it: start-up, the host's name and its addresses, and the address
// texts. No sockets.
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
#define AF_INET6 23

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
