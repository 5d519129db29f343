// IP Helper as the driver uses it: the machine's adapters and the interface towards an address.
//
// The adapters are the host's own interfaces (each with its IPv4 and IPv6 addresses) unless a
// test or host program scripts the machine's list (platform/emu/EmuNet.h). The functions are
// served by the system module "iphlpapi.dll", which the emulated machine can drop, together
// with each of its entry points.
#pragma once

#include "platform/WinSock.h"
#include "platform/WinTypes.h"

#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232
#endif
#ifndef ERROR_NETWORK_UNREACHABLE
#define ERROR_NETWORK_UNREACHABLE 1231
#endif

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MAX_DHCPV6_DUID_LENGTH 130

// Interface types (IfType, and Type of IP_ADAPTER_INFO).
#define IF_TYPE_OTHER 1
#define IF_TYPE_ETHERNET_CSMACD 6
#define IF_TYPE_SOFTWARE_LOOPBACK 24
#define IF_TYPE_TUNNEL 131
#define MIB_IF_TYPE_OTHER IF_TYPE_OTHER
#define MIB_IF_TYPE_ETHERNET IF_TYPE_ETHERNET_CSMACD
#define MIB_IF_TYPE_LOOPBACK IF_TYPE_SOFTWARE_LOOPBACK

// GetAdaptersAddresses flags; the others are accepted and change nothing here.
#define GAA_FLAG_SKIP_UNICAST 0x0001
#define GAA_FLAG_SKIP_ANYCAST 0x0002
#define GAA_FLAG_SKIP_MULTICAST 0x0004
#define GAA_FLAG_SKIP_DNS_SERVER 0x0008
#define GAA_FLAG_INCLUDE_PREFIX 0x0010
#define GAA_FLAG_SKIP_FRIENDLY_NAME 0x0020

// OperStatus of IP_ADAPTER_ADDRESSES.
#define IfOperStatusUp 1
#define IfOperStatusDown 2

struct SOCKET_ADDRESS
{
    sockaddr* lpSockaddr; // sockaddr_in (16 bytes) or sockaddr_in6 (28 bytes), Windows families
    INT iSockaddrLength;
};
static_assert(sizeof(SOCKET_ADDRESS) == 16);

struct IP_ADDRESS_STRING
{
    char String[16]; // dotted text with its NUL
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING
{
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};
using PIP_ADDR_STRING = IP_ADDR_STRING*;
static_assert(sizeof(IP_ADDR_STRING) == 48);

struct IP_ADAPTER_INFO
{
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList; // the first address; "0.0.0.0" when the adapter has none
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    int64_t LeaseObtained; // time_t of the 64-bit build
    int64_t LeaseExpires;
};
using PIP_ADAPTER_INFO = IP_ADAPTER_INFO*;
static_assert(sizeof(IP_ADAPTER_INFO) == 704);
static_assert(offsetof(IP_ADAPTER_INFO, AdapterName) == 12);
static_assert(offsetof(IP_ADAPTER_INFO, Type) == 420);
static_assert(offsetof(IP_ADAPTER_INFO, IpAddressList) == 440);
static_assert(offsetof(IP_ADAPTER_INFO, LeaseExpires) == 696);

struct IP_ADAPTER_UNICAST_ADDRESS
{
    union {
        ULONGLONG Alignment;
        struct
        {
            ULONG Length; // of this structure
            DWORD Flags;
        } s;
    } u;
    IP_ADAPTER_UNICAST_ADDRESS* Next;
    SOCKET_ADDRESS Address;
    INT PrefixOrigin;
    INT SuffixOrigin;
    INT DadState;
    ULONG ValidLifetime;
    ULONG PreferredLifetime;
    ULONG LeaseLifetime;
};
using PIP_ADAPTER_UNICAST_ADDRESS = IP_ADAPTER_UNICAST_ADDRESS*;
static_assert(sizeof(IP_ADAPTER_UNICAST_ADDRESS) == 56);
static_assert(offsetof(IP_ADAPTER_UNICAST_ADDRESS, Address) == 16);

struct IP_ADAPTER_PREFIX
{
    union {
        ULONGLONG Alignment;
        struct
        {
            ULONG Length;
            DWORD Flags;
        } s;
    } u;
    IP_ADAPTER_PREFIX* Next;
    SOCKET_ADDRESS Address;
    ULONG PrefixLength;
};
using PIP_ADAPTER_PREFIX = IP_ADAPTER_PREFIX*;
static_assert(sizeof(IP_ADAPTER_PREFIX) == 40);

// The first (XP) form, which every later one begins with; Length gives the size served (184).
// Anycast, multicast and DNS-server lists are always empty.
struct IP_ADAPTER_ADDRESSES
{
    union {
        ULONGLONG Alignment;
        struct
        {
            ULONG Length;
            DWORD IfIndex;
        } s;
    } u;
    IP_ADAPTER_ADDRESSES* Next;
    char* AdapterName;
    PIP_ADAPTER_UNICAST_ADDRESS FirstUnicastAddress;
    void* FirstAnycastAddress;
    void* FirstMulticastAddress;
    void* FirstDnsServerAddress;
    WCHAR* DnsSuffix;
    WCHAR* Description;
    WCHAR* FriendlyName;
    BYTE PhysicalAddress[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD PhysicalAddressLength;
    DWORD Flags;
    DWORD Mtu;
    DWORD IfType;
    INT OperStatus;
    DWORD Ipv6IfIndex;
    DWORD ZoneIndices[16];
    PIP_ADAPTER_PREFIX FirstPrefix;
};
using PIP_ADAPTER_ADDRESSES = IP_ADAPTER_ADDRESSES*;
static_assert(sizeof(IP_ADAPTER_ADDRESSES) == 184);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FirstUnicastAddress) == 24);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, PhysicalAddress) == 80);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, IfType) == 100);
static_assert(offsetof(IP_ADAPTER_ADDRESSES, FirstPrefix) == 176);

// The adapters with an IPv4 address (or the scripted "0.0.0.0"; loopback included, of type
// MIB_IF_TYPE_LOOPBACK), in one list laid out in the buffer. Null size: ERROR_INVALID_PARAMETER;
// no such adapter: ERROR_NO_DATA; a buffer smaller than *size (null counts as 0):
// ERROR_BUFFER_OVERFLOW with the size needed in *size.
extern "C" DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* size);

// The adapters with an address of the family (AF_UNSPEC, AF_INET or AF_INET6; all adapters for
// AF_UNSPEC), their unicast addresses of the family and, with GAA_FLAG_INCLUDE_PREFIX, one
// prefix per address, all laid out in the buffer. Another family, a reserved pointer or a null
// size: ERROR_INVALID_PARAMETER; no adapter: ERROR_NO_DATA; too small a buffer:
// ERROR_BUFFER_OVERFLOW with the size needed in *size.
extern "C" ULONG WINAPI GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                                             PIP_ADAPTER_ADDRESSES addresses, ULONG* size);

// The index of the adapter that reaches the destination (sockaddr_in or sockaddr_in6, Windows
// families): the loopback adapter for a loopback address, an adapter holding the address, else
// the first adapter of the family that is up and not loopback. Null arguments or another
// family: ERROR_INVALID_PARAMETER; no adapter: ERROR_NETWORK_UNREACHABLE. Nothing is sent.
extern "C" DWORD WINAPI GetBestInterfaceEx(sockaddr* destination, DWORD* bestIfIndex);
