// Winsock start-up, host name and addresses over the host's resolver or the machine's own, and
// UDP sockets over the host's.
#include "platform/WinSock.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuSock.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/net/internal/HostResolver.h"
#include "platform/net/internal/HostSocket.h"

namespace {

using QvPlatform::CHostAddress;

// Answers Winsock calls from three mutex-guarded singletons: the start count with an optional host
// name, the socket table with its queued replies, and an emulated switch with agents, port maps
// and an IPX address. A call checks the start count, copies what it needs under a lock and works
// on the copy. A datagram goes either to switch agents, which run on the sender's thread and whose
// replies wait in the socket's queue until due, or to a host socket on loopback. recvfrom and
// select watch both sources. WSAStartup has to come first, and a machine reset empties the tables
// and closes the host descriptors.
struct CSockState
{
    std::mutex lock;
    int starts = 0;
    std::string hostName; // empty: the host's resolver
    std::vector<CHostAddress> addresses;
};

// The reset hook takes the lock itself, so a reset must not start on a thread that already holds
// it: std::mutex is not recursive.
CSockState& State()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CSockState> state(QvPlatform::kSetUp, [](CSockState* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->starts = 0;
            s->hostName.clear();
            s->addresses.clear();
        });
    });
    return *state;
}

// Releases the lock before returning, so a caller may take it again at once. The answer is a
// snapshot that a WSACleanup on another thread can outdate.
bool Started()
{
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    return s.starts > 0;
}

// Folds A to Z by hand, so the result does not depend on the C locale and bytes from 0x80 up have
// to match exactly. The sizes are compared first because std::equal reads b for the length of a.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The machine's addresses for its own name; nothing when the name goes to the host.
std::optional<std::vector<CHostAddress>> MachineAddressesOf(std::string_view name)
{
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    // An empty own name means none is set, so even an empty query goes to the host instead of
    // matching it. A result that holds an empty list is something else: the name is the machine's,
    // but it has no address.
    if (s.hostName.empty() || !EqualsAsciiNoCase(name, s.hostName))
        return std::nullopt;
    return s.addresses;
}

// Stores the code where WSAGetLastError finds it and also returns it, so getaddrinfo can return
// the call's value directly, while functions that return a pointer or a handle drop it with the
// comma operator.
int Fail(int error)
{
    SetLastError(static_cast<DWORD>(error));
    return error;
}

int ResolveError(QvPlatform::EResolve result)
{
    switch (result) {
    case QvPlatform::EResolve::Ok:
        return 0;
    case QvPlatform::EResolve::NoName:
        return WSAHOST_NOT_FOUND;
    case QvPlatform::EResolve::TryAgain:
        return WSATRY_AGAIN;
    // Leaves the switch for the return below, which also covers a value outside the enumerators.
    // Without a default label the compiler can warn when an enumerator is added.
    case QvPlatform::EResolve::Fail:
        break;
    }
    return WSANO_RECOVERY;
}

// A numeric text, the machine's name, or the host's resolver.
int Resolve(const std::string& name, bool numericOnly, std::vector<CHostAddress>& addresses)
{
    // Numeric text is settled before names are looked at. This branch appends while the one for
    // the machine's own name assigns, so callers pass an empty vector.
    if (auto numeric = QvPlatform::ParseNumericAddress(name)) {
        addresses.push_back(*numeric);
        return 0;
    }
    // Stops before a name is looked up, as AI_NUMERICHOST asks.
    if (numericOnly)
        return WSAHOST_NOT_FOUND;
    if (auto own = MachineAddressesOf(name)) {
        addresses = *own;
        // A known name without addresses gives WSANO_DATA, not WSAHOST_NOT_FOUND, and the host's
        // resolver is not asked.
        return addresses.empty() ? WSANO_DATA : 0;
    }
    return ResolveError(QvPlatform::ResolveOnHost(name, addresses));
}

// gethostbyname's record of the calling thread and what it points at.
struct CHostEntry
{
    // Points into the members below, so they must stay unchanged for as long as the caller uses
    // the result.
    hostent entry{};
    std::string name;
    // IPv4 addresses in network order. Filled completely before addressList takes pointers into
    // it, since growth would move the elements.
    std::vector<std::array<char, 4>> addresses;
    // Ends with a null pointer, by which the caller finds the end of h_addr_list.
    std::vector<char*> addressList;
    char* noAliases[1] = {nullptr};
};

// getaddrinfo's entries: the Windows record with its address and canonical name.
struct CAddrInfoNode
{
    // Must stay the first member: getaddrinfo hands out its address and freeaddrinfo casts that
    // back to the node.
    addrinfo info;
    sockaddr_in6 address; // large enough for both families
    // Used in the first node when AI_CANONNAME is set; holds up to 255 bytes of name and the null.
    char canonicalName[256];
};
static_assert(offsetof(CAddrInfoNode, info) == 0);

} // namespace

// Grants the requested version up to 2.2. Errors are returned directly and the last error is left
// alone.
extern "C" int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (data == nullptr)
        return WSAEFAULT;
    // The major version is in the low byte: 0x0101 asks for 1.1 and 0x0002 for 2.0.
    const BYTE major = LOBYTE(versionRequested);
    const BYTE minor = HIBYTE(versionRequested);
    if (major == 0)
        return WSAVERNOTSUPPORTED;
    WORD granted = versionRequested;
    // A request for 1.1 or 2.0 is granted as it stands; 2.3 or 3.0 comes down to 2.2.
    if (major > 2 || (major == 2 && minor > 2))
        granted = MAKEWORD(2, 2);
    std::memset(data, 0, sizeof *data);
    data->wVersion = granted;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    // Counted after the checks, so a refused call needs no matching WSACleanup.
    ++s.starts;
    return 0;
}

// Takes back one WSAStartup. Starts nest: after two of them, one cleanup leaves the count at 1 and
// the sockets usable.
extern "C" int WINAPI WSACleanup()
{
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    if (s.starts == 0) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --s.starts;
    return 0;
}

// Winsock errors share the thread's Win32 last error, so another call that sets it between the
// failure and this read replaces the code.
extern "C" int WINAPI WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

extern "C" void WINAPI WSASetLastError(int error)
{
    SetLastError(static_cast<DWORD>(error));
}

// Uses the name set for the machine, or asks the host when there is none. A name that does not fit
// is refused, not cut.
int WINAPI gethostname(char* name, int nameLength)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), SOCKET_ERROR;
    std::string host;
    {
        // Copied in a scope of its own, so the lock is not held while the host is asked for its
        // name.
        CSockState& s = State();
        std::lock_guard guard(s.lock);
        host = s.hostName;
    }
    if (host.empty()) {
        auto own = QvPlatform::HostNameOfHost();
        if (!own)
            return Fail(WSANO_RECOVERY), SOCKET_ERROR;
        host = *own;
    }
    // The null counts, so a name of five letters needs a length of at least 6. The sign is tested
    // before the cast, which would turn a negative length into a huge one.
    if (name == nullptr || nameLength < 0 || host.size() + 1 > static_cast<size_t>(nameLength))
        return Fail(WSAEFAULT), SOCKET_ERROR;
    std::memcpy(name, host.c_str(), host.size() + 1);
    return 0;
}

// Rebuilds the calling thread's one record from the IPv4 results. The pointer is good until the
// same thread calls again, and the caller does not free it.
hostent* WINAPI gethostbyname(const char* name)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    // A null or empty name asks for the machine's own, which then goes through Resolve like
    // another name.
    std::string query = name != nullptr ? name : "";
    if (query.empty()) {
        char own[256] = {};
        // gethostname has already set the last error.
        if (gethostname(own, sizeof own) != 0)
            return nullptr;
        query = own;
    }
    std::vector<CHostAddress> addresses;
    if (const int error = Resolve(query, false, addresses); error != 0)
        return Fail(error), nullptr;
    thread_local CHostEntry record;
    record.name = query;
    record.addresses.clear();
    for (const auto& address : addresses) {
        // A hostent describes one family with one address length, so IPv6 results are left out. A
        // name that has nothing else ends in WSANO_DATA.
        if (!address.v6) {
            std::array<char, 4> bytes;
            std::memcpy(bytes.data(), address.bytes.data(), 4);
            record.addresses.push_back(bytes);
        }
    }
    if (record.addresses.empty())
        return Fail(WSANO_DATA), nullptr;
    record.addressList.clear();
    // A second pass, because pointers taken while the vector was still growing could dangle.
    for (auto& bytes : record.addresses)
        record.addressList.push_back(bytes.data());
    record.addressList.push_back(nullptr);
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = record.noAliases;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = 4;
    record.entry.h_addr_list = record.addressList.data();
    return &record.entry;
}

// Writes into a buffer of the calling thread that its next call overwrites, so two results used in
// one expression show the same text.
char* WINAPI inet_ntoa(in_addr address)
{
    thread_local char text[16];
    CHostAddress host;
    std::memcpy(host.bytes.data(), &address, 4);
    const std::string dotted = QvPlatform::FormatNumericAddress(host);
    std::memcpy(text, dotted.c_str(), dotted.size() + 1);
    return text;
}

ULONG WINAPI inet_addr(const char* text)
{
    if (text == nullptr)
        return INADDR_NONE;
    const auto address = QvPlatform::ParseNumericAddress(text);
    if (!address || address->v6)
        return INADDR_NONE;
    ULONG value = 0;
    std::memcpy(&value, address->bytes.data(), 4);
    return value;
}

// Builds a linked list with one node per address, which the caller gives back to freeaddrinfo.
// Errors are returned and also stored as the last error; *result is cleared early, so a failure
// after that leaves it null.
int WINAPI getaddrinfo(const char* nodeName, const char* serviceName, const ADDRINFOA* hints,
                       PADDRINFOA* result)
{
    if (result == nullptr)
        return Fail(WSAEINVAL);
    *result = nullptr;
    if (!Started())
        return Fail(WSANOTINITIALISED);
    const int family = hints != nullptr ? hints->ai_family : AF_UNSPEC;
    const int flags = hints != nullptr ? hints->ai_flags : 0;
    if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6)
        return Fail(EAI_FAMILY);
    // A flag outside these three is refused, not ignored.
    if ((flags & ~(AI_PASSIVE | AI_CANONNAME | AI_NUMERICHOST)) != 0)
        return Fail(EAI_BADFLAGS);
    USHORT port = 0;
    if (serviceName != nullptr) {
        const std::string service = serviceName;
        // The service has to be a decimal port: "80" passes, "http" gives EAI_NONAME. The limit of
        // five digits also keeps std::stoul from overflowing; 99999 still converts and is then
        // refused as above 65535.
        if (service.empty() || service.size() > 5 ||
            !std::all_of(service.begin(), service.end(),
                         [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoul(service) > 0xFFFF)
            return Fail(EAI_NONAME);
        const auto value = static_cast<USHORT>(std::stoul(service));
        // Swaps the bytes for network order on a little-endian machine: port 80 is 0x0050, becomes
        // 0x5000 and lies in memory as 00 50.
        port = static_cast<USHORT>((value >> 8) | (value << 8));
    }
    std::vector<CHostAddress> addresses;
    std::string node = nodeName != nullptr ? nodeName : "";
    if (node.empty()) {
        // No node: the wildcard address for a passive socket, else loopback.
        const bool passive = (flags & AI_PASSIVE) != 0;
        // With no family asked for, both branches run and the IPv6 entry comes first in the list.
        if (family != AF_INET) {
            CHostAddress v6{.v6 = true};
            // Setting the last byte gives ::1; left at zero the address is the wildcard.
            if (!passive)
                v6.bytes[15] = 1;
            addresses.push_back(v6);
        }
        if (family != AF_INET6) {
            CHostAddress v4;
            if (!passive)
                v4.bytes = {127, 0, 0, 1};
            addresses.push_back(v4);
        }
    } else if (const int error = Resolve(node, (flags & AI_NUMERICHOST) != 0, addresses);
               error != 0) {
        return Fail(error);
    }
    // Resolve is not told the family, so addresses of the other one are dropped here.
    std::erase_if(addresses, [&](const CHostAddress& a) {
        return (family == AF_INET && a.v6) || (family == AF_INET6 && !a.v6);
    });
    // Reached, for example, by the node ::1 with AF_INET, which gives WSANO_DATA.
    if (addresses.empty())
        return Fail(nodeName != nullptr ? WSANO_DATA : EAI_NONAME);

    addrinfo* head = nullptr;
    // Points at the link to fill next: head at first, then the last node's ai_next. The first node
    // needs no case of its own and the addresses keep their order.
    addrinfo** tail = &head;
    for (const auto& address : addresses) {
        auto entry = std::make_unique<CAddrInfoNode>();
        std::memset(entry.get(), 0, sizeof(CAddrInfoNode));
        entry->info.ai_family = address.v6 ? AF_INET6 : AF_INET;
        entry->info.ai_addr = reinterpret_cast<sockaddr*>(&entry->address);
        if (address.v6) {
            entry->address.sin6_family = AF_INET6;
            entry->address.sin6_port = port;
            std::memcpy(&entry->address.sin6_addr, address.bytes.data(), 16);
            entry->address.sin6_scope_id = address.scope;
            entry->info.ai_addrlen = sizeof(sockaddr_in6);
        } else {
            // The smaller IPv4 layout is laid over the same storage; ai_addrlen tells the caller
            // how much of it counts.
            auto* in = reinterpret_cast<sockaddr_in*>(&entry->address);
            in->sin_family = AF_INET;
            in->sin_port = port;
            std::memcpy(&in->sin_addr, address.bytes.data(), 4);
            entry->info.ai_addrlen = sizeof(sockaddr_in);
        }
        *tail = &entry.release()->info;
        tail = &(*tail)->ai_next;
    }
    if ((flags & AI_CANONNAME) != 0) {
        // The list has a first node here, since an empty one has returned above. A name of more
        // than 255 bytes is cut, and the zeroed array supplies the null.
        auto* first = reinterpret_cast<CAddrInfoNode*>(head);
        const size_t n = std::min(node.size(), sizeof first->canonicalName - 1);
        std::memcpy(first->canonicalName, node.data(), n);
        first->info.ai_canonname = first->canonicalName;
    }
    *result = head;
    return 0;
}

// Accepts null. Address and canonical name live inside the nodes and go with them.
void WINAPI freeaddrinfo(PADDRINFOA info)
{
    while (info != nullptr) {
        std::unique_ptr<CAddrInfoNode> node(reinterpret_cast<CAddrInfoNode*>(info));
        // Must be read while node still owns the memory; it is freed at the end of this turn.
        info = info->ai_next;
    }
}

// Writes address and port as numbers; a null or zero-length buffer skips that half. There is no
// reverse lookup, so asking for the host without NI_NUMERICHOST fails.
int WINAPI getnameinfo(const sockaddr* address, int addressLength, char* host, DWORD hostLength,
                       char* service, DWORD serviceLength, int flags)
{
    if (address == nullptr || addressLength < static_cast<int>(sizeof(sockaddr)))
        return Fail(WSAEFAULT);
    if (!Started())
        return Fail(WSANOTINITIALISED);
    CHostAddress value;
    USHORT port = 0;
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(value.bytes.data(), &in->sin_addr, 4);
        port = in->sin_port;
    } else if (address->sa_family == AF_INET6) {
        if (addressLength < static_cast<int>(sizeof(sockaddr_in6)))
            return Fail(WSAEFAULT);
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        value.v6 = true;
        std::memcpy(value.bytes.data(), &in6->sin6_addr, 16);
        value.scope = in6->sin6_scope_id;
        port = in6->sin6_port;
    } else {
        return Fail(EAI_FAMILY);
    }
    if (host != nullptr && hostLength > 0) {
        if ((flags & NI_NUMERICHOST) == 0)
            return Fail(EAI_FAIL);
        const std::string text = QvPlatform::FormatNumericAddress(value);
        if (text.size() + 1 > hostLength)
            return Fail(WSAEFAULT);
        std::memcpy(host, text.c_str(), text.size() + 1);
    }
    if (service != nullptr && serviceLength > 0) {
        // The port is still in network order, so on a little-endian machine 0x5000 is swapped back
        // to 0x0050 and printed as "80". The host buffer may be filled already when this half
        // fails.
        const std::string text = std::to_string((port >> 8) | ((port & 0xFF) << 8));
        if (text.size() + 1 > serviceLength)
            return Fail(WSAEFAULT);
        std::memcpy(service, text.c_str(), text.size() + 1);
    }
    return 0;
}

// ---- Sockets

namespace {

using Clock = std::chrono::steady_clock;

// An address of any family the machine's sockets speak: IPv4 (4 bytes), IPv6 (16) or IPX
// (network 4 and node 6), with a port in host order.
struct CNetAddress
{
    int family = AF_INET;
    // In network order. SameHost compares the whole array, so bytes that a family does not use
    // have to stay zero.
    std::array<uint8_t, 16> bytes{};
    uint32_t scope = 0;
    USHORT port = 0;

    // Leaves out scope and port; a caller that wants one endpoint compares the port as well.
    [[nodiscard]] bool SameHost(const CNetAddress& other) const
    {
        return family == other.family && bytes == other.bytes;
    }
    // For IPv4 and IPv6 addresses: the v6 flag cannot express IPX, which would come out as IPv4.
    [[nodiscard]] CHostAddress Host() const
    {
        return CHostAddress{.v6 = family == AF_INET6, .bytes = bytes, .scope = scope};
    }
};

// The port is expected in host order, since ToSockAddr swaps it on the way out.
CNetAddress FromHost(const CHostAddress& host, USHORT port)
{
    return CNetAddress{host.v6 ? AF_INET6 : AF_INET, host.bytes, host.scope, port};
}

// Gives 0 to 15, or -1 for another character, which the parser tests before it combines two
// digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "nnnnnnnn:hhhhhhhhhhhh", or a numeric IPv4 or IPv6 text.
std::optional<CNetAddress> ParseNetAddress(std::string_view text, USHORT port)
{
    if (text.size() == 21 && text[8] == ':') {
        CNetAddress address{.family = AF_IPX, .port = port};
        // Without the colon the 20 digits pair up to 10 bytes, 4 of network and then 6 of node.
        // The pair "1f" gives 1 * 16 + 15 = 31.
        const std::string digits = std::string(text.substr(0, 8)) + std::string(text.substr(9));
        for (size_t i = 0; i < 10; ++i) {
            const int high = HexDigit(digits[2 * i]);
            const int low = HexDigit(digits[2 * i + 1]);
            if (high < 0 || low < 0)
                return std::nullopt;
            address.bytes[i] = static_cast<uint8_t>(high * 16 + low);
        }
        return address;
    }
    const auto host = QvPlatform::ParseNumericAddress(text);
    if (!host)
        return std::nullopt;
    return FromHost(*host, port);
}

// Gives the text form without the port. For IPX the colon goes in before the fifth byte, after 8
// digits, which makes 21 characters.
std::string FormatNetAddress(const CNetAddress& address)
{
    if (address.family != AF_IPX)
        return QvPlatform::FormatNumericAddress(address.Host());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < 10; ++i) {
        if (i == 4)
            text += ':';
        text += kHex[address.bytes[i] >> 4];
        text += kHex[address.bytes[i] & 0xF];
    }
    return text;
}

// What the switch carries instead of a host socket: the limited IPv4 broadcast, IPv6 multicast
// and every IPX datagram.
bool IsSwitchBroadcast(const CNetAddress& to)
{
    switch (to.family) {
    case AF_INET:
        return to.bytes[0] == 0xFF && to.bytes[1] == 0xFF && to.bytes[2] == 0xFF &&
               to.bytes[3] == 0xFF;
    case AF_INET6:
        return to.bytes[0] == 0xFF;
    // True for a node of six 0xFF bytes, whatever the network. An IPX datagram to a single node
    // gives false here, and sendto hands it to the switch because of its family.
    case AF_IPX:
        return std::all_of(to.bytes.begin() + 4, to.bytes.begin() + 10,
                           [](uint8_t b) { return b == 0xFF; });
    default:
        return false;
    }
}

bool IsLoopback(const CHostAddress& host)
{
    if (!host.v6)
        return host.bytes[0] == 127;
    static constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                              0, 0, 0, 0, 0xFF, 0xFF};
    if (host.bytes == kLoopback6)
        return true;
    return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), host.bytes.begin()) &&
           host.bytes[12] == 127;
}

// A datagram the switch holds for a socket until it is due.
struct CQueued
{
    std::vector<uint8_t> bytes;
    CNetAddress from;
    // On the steady clock, so setting the wall clock does not move it.
    Clock::time_point due;
};

// Lookup hands this out as a copy. A change lasts only if it is made to the table's entry under
// the lock, as Update does.
struct CSocketEntry
{
    int fd = -1; // none for IPX: the switch carries all of it
    int family = AF_INET;
    bool bound = false; // by bind, or implicitly by sendto
    // Set by SO_BROADCAST. sendto tests it before it lets an IPv4 or IPX broadcast out.
    bool broadcast = false;
    CNetAddress ipxLocal{.family = AF_IPX}; // IPX: the bound address and port
};

// The lock guards the other members. Queues are kept apart from the entries, so the copies from
// Lookup carry no pending datagrams, and whoever erases an entry has to erase its queue too.
struct CSocketTable
{
    std::mutex lock;
    std::map<SOCKET, CSocketEntry> sockets;
    std::map<SOCKET, std::deque<CQueued>> queues; // sorted by due time
    SOCKET next = 0x100;                          // handle-like values, as Windows gives them
    // Where the search for a free IPX port goes on; runs from 0x4000 to 0xFFFF and starts over.
    USHORT nextIpxPort = 0x4000;
};

// Translates one loopback endpoint: remote is the port the program uses, host the one the traffic
// takes. Both are in host order.
struct CPortMap
{
    CHostAddress address;
    USHORT remote = 0;
    USHORT host = 0;
};

struct CAgent
{
    CNetAddress address;
    // Shared, so a copy made for a delivery keeps the agent alive if another thread removes it
    // meanwhile.
    std::shared_ptr<QvEmu::SwitchAgent> agent;
};

// The switch's agents, the port map and the machine's IPX address.
struct CSwitchState
{
    std::mutex lock;
    std::vector<CAgent> agents;
    std::vector<CPortMap> portMaps;
    // While this is empty, socket() refuses AF_IPX.
    std::optional<CNetAddress> ipx;
};

// A reset drops agents, port maps and the IPX address together. An agent already copied for a
// delivery lives until that delivery ends.
CSwitchState& Switch()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CSwitchState> state(QvPlatform::kSetUp, [](CSwitchState* s) {
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->agents.clear();
            s->portMaps.clear();
            s->ipx.reset();
        });
    });
    return *state;
}

CSocketTable& Sockets()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CSocketTable> table(QvPlatform::kSetUp, [](CSocketTable* t) {
        QvPlatform::OnMachineReset([t] {
            std::lock_guard guard(t->lock);
            // Descriptors are closed before the entries go, as the table is where their numbers
            // are kept. The handle counter is not wound back, so a handle from before the reset
            // gives WSAENOTSOCK instead of naming a new socket.
            for (const auto& [socket, entry] : t->sockets) {
                if (entry.fd >= 0)
                    QvPlatform::HostCloseSocket(entry.fd);
            }
            t->sockets.clear();
            t->queues.clear();
        });
    });
    return *table;
}

// The entry of an open socket, or nothing with the last error set.
std::optional<CSocketEntry> Lookup(SOCKET socket)
{
    // Start-up is tested before the handle, so after the last WSACleanup even a socket in the
    // table gives WSANOTINITIALISED.
    if (!Started()) {
        Fail(WSANOTINITIALISED);
        return std::nullopt;
    }
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    const auto found = table.sockets.find(socket);
    if (found == table.sockets.end()) {
        Fail(WSAENOTSOCK);
        return std::nullopt;
    }
    // A copy, so callers hold no lock while they talk to the host. After a step that changes the
    // entry they have to look it up again, as sendto does.
    return found->second;
}

// Changes the table's own entry, and does nothing if the socket is gone. The callback runs under
// the lock, so it must not call Lookup or Update itself.
template <class Change>
void Update(SOCKET socket, Change change)
{
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    if (const auto found = table.sockets.find(socket); found != table.sockets.end())
        change(found->second);
}

// For calls that report failure as SOCKET_ERROR and leave the code to WSAGetLastError.
int SocketError(int error)
{
    Fail(error);
    return SOCKET_ERROR;
}

// A Windows socket address of the socket's family; WSAEFAULT or WSAEAFNOSUPPORT otherwise.
int FromSockAddr(const sockaddr* address, int length, int family, CNetAddress& out)
{
    if (address == nullptr)
        return WSAEFAULT;
    // The socket's family picks the layout first; the address then has to name the same family.
    if (family == AF_IPX) {
        if (length < static_cast<int>(sizeof(sockaddr_ipx)))
            return WSAEFAULT;
        const auto* ipx = reinterpret_cast<const sockaddr_ipx*>(address);
        if (ipx->sa_family != AF_IPX)
            return WSAEAFNOSUPPORT;
        // Starts from a fresh address, so unused bytes are zero when SameHost compares them.
        out = CNetAddress{.family = AF_IPX};
        std::memcpy(out.bytes.data(), ipx->sa_netnum, 4);
        std::memcpy(out.bytes.data() + 4, ipx->sa_nodenum, 6);
        out.port = ntohs(ipx->sa_socket);
        return 0;
    }
    // Enough to read the family and a whole IPv4 address; the IPv6 branch checks for its larger
    // size itself.
    if (length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    if (address->sa_family == AF_INET && family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        out = CNetAddress{.family = AF_INET};
        std::memcpy(out.bytes.data(), &in->sin_addr, 4);
        // Ports become host order here and network order again in ToSockAddr, so in between they
        // compare directly with those of agents and port maps.
        out.port = ntohs(in->sin_port);
        return 0;
    }
    if (address->sa_family == AF_INET6 && family == AF_INET6) {
        if (length < static_cast<int>(sizeof(sockaddr_in6)))
            return WSAEFAULT;
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        out = CNetAddress{.family = AF_INET6};
        std::memcpy(out.bytes.data(), &in6->sin6_addr, 16);
        out.scope = in6->sin6_scope_id;
        out.port = ntohs(in6->sin6_port);
        return 0;
    }
    return WSAEAFNOSUPPORT;
}

// Writes the address in the Windows layout; WSAEFAULT when it does not fit.
int ToSockAddr(const CNetAddress& from, sockaddr* address, int* length)
{
    // length must not be null. It holds the buffer's size on entry and the size written on
    // success; a buffer that is too small is left untouched.
    if (from.family == AF_IPX) {
        if (*length < static_cast<int>(sizeof(sockaddr_ipx)))
            return WSAEFAULT;
        sockaddr_ipx ipx{};
        ipx.sa_family = AF_IPX;
        std::memcpy(ipx.sa_netnum, from.bytes.data(), 4);
        std::memcpy(ipx.sa_nodenum, from.bytes.data() + 4, 6);
        ipx.sa_socket = htons(from.port);
        // Built in a local and copied, so the caller's buffer needs no special alignment.
        std::memcpy(address, &ipx, sizeof ipx);
        *length = sizeof ipx;
        return 0;
    }
    if (from.family == AF_INET6) {
        if (*length < static_cast<int>(sizeof(sockaddr_in6)))
            return WSAEFAULT;
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(from.port);
        std::memcpy(&in6.sin6_addr, from.bytes.data(), 16);
        in6.sin6_scope_id = from.scope;
        std::memcpy(address, &in6, sizeof in6);
        *length = sizeof in6;
        return 0;
    }
    if (*length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(from.port);
    std::memcpy(&in.sin_addr, from.bytes.data(), 4);
    std::memcpy(address, &in, sizeof in);
    *length = sizeof in;
    return 0;
}

// The host port that stands in for a printer's port on a loopback address, and back.
USHORT MappedToHost(const CHostAddress& host, USHORT port)
{
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    for (const CPortMap& map : s.portMaps) {
        // MapRemotePort keeps one map per address and remote port, so the first match settles it.
        // An unmapped port passes through unchanged.
        if (map.address.v6 == host.v6 && map.address.bytes == host.bytes && map.remote == port)
            return map.host;
    }
    return port;
}

USHORT MappedFromHost(const CHostAddress& host, USHORT port)
{
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    for (const CPortMap& map : s.portMaps) {
        if (map.address.v6 == host.v6 && map.address.bytes == host.bytes && map.host == port)
            return map.remote;
    }
    return port;
}

// The agents that hear a datagram to this address: the one at it, or every one on the port of a
// broadcast (IPX: of any network).
std::vector<CAgent> AgentsFor(const CNetAddress& to, bool broadcast)
{
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    // Collects copies, so the agents run after the lock is released and may themselves add or
    // remove agents without a deadlock.
    std::vector<CAgent> found;
    for (const CAgent& agent : s.agents) {
        if (agent.address.family != to.family || agent.address.port != to.port)
            continue;
        if (broadcast || agent.address.SameHost(to))
            found.push_back(agent);
    }
    return found;
}

// The address the switch's agents see a socket send from: its bound address, with loopback (or
// the machine's IPX address) for a wildcard. Binds an unbound socket first, as sendto does.
int SenderAddress(SOCKET socket, const CSocketEntry& entry, CNetAddress& out)
{
    if (entry.family == AF_IPX) {
        out = entry.ipxLocal;
        const bool wildcard = std::all_of(out.bytes.begin(), out.bytes.begin() + 10,
                                          [](uint8_t b) { return b == 0; });
        // A socket bound to all zeros sends as the machine's IPX address if one is set. The bytes
        // are replaced and the bound port stays.
        if (wildcard) {
            CSwitchState& s = Switch();
            std::lock_guard guard(s.lock);
            if (s.ipx)
                std::copy(s.ipx->bytes.begin(), s.ipx->bytes.begin() + 10, out.bytes.begin());
        }
        return 0;
    }
    const bool v6 = entry.family == AF_INET6;
    if (!entry.bound) {
        // Port 0 lets the host pick one, which HostSocketName reads back below.
        if (const int error = QvPlatform::HostBind(entry.fd, CHostAddress{.v6 = v6}, 0); error != 0)
            return error;
        // Goes to the table because entry is a copy; recvfrom refuses the socket until this is
        // set.
        Update(socket, [](CSocketEntry& e) { e.bound = true; });
    }
    CHostAddress host;
    USHORT port = 0;
    if (const int error = QvPlatform::HostSocketName(entry.fd, host, port); error != 0)
        return error;
    if (std::all_of(host.bytes.begin(), host.bytes.end(), [](uint8_t b) { return b == 0; })) {
        host = CHostAddress{.v6 = v6};
        if (v6)
            host.bytes[15] = 1;
        else
            host.bytes = {127, 0, 0, 1};
    }
    out = FromHost(host, port);
    return 0;
}

// Hands the datagram to each agent on the sender's thread and queues their replies for the
// sending socket.
int DeliverToAgents(SOCKET socket, const CSocketEntry& entry, const std::vector<CAgent>& agents,
                    const char* buffer, int length)
{
    CNetAddress sender;
    if (const int error = SenderAddress(socket, entry, sender); error != 0)
        return error;
    QvEmu::CSwitchDatagram datagram;
    datagram.from = FormatNetAddress(sender);
    datagram.fromPort = sender.port;
    // For a length of 0 the buffer may be null; the range is then empty.
    datagram.bytes.assign(buffer, buffer + length);
    for (const CAgent& agent : agents) {
        // Runs with no lock held, so an agent may take its time or call the switch's functions.
        const std::vector<QvEmu::CSwitchReply> replies = (*agent.agent)(datagram);
        // Taken after the agent returns, so a reply's delay counts from the end of its call.
        const Clock::time_point now = Clock::now();
        CSocketTable& table = Sockets();
        std::lock_guard guard(table.lock);
        // The socket may have been closed while the agent ran. Without this test, queues[socket]
        // would create a queue for a dead handle.
        if (table.sockets.find(socket) == table.sockets.end())
            break;
        std::deque<CQueued>& queue = table.queues[socket];
        for (const QvEmu::CSwitchReply& reply : replies) {
            // A reply comes from the agent's own address and port unless it names others; an empty
            // from or a port of 0 keeps the agent's.
            CNetAddress from = agent.address;
            if (!reply.from.empty()) {
                const auto other = ParseNetAddress(reply.from, from.port);
                if (!other || other->family != entry.family)
                    continue; // a source the socket could not hear
                from = *other;
            }
            if (reply.fromPort != 0)
                from.port = reply.fromPort;
            CQueued queued{reply.bytes, from, now + std::chrono::milliseconds(reply.delayMs)};
            // Keeps the queue sorted by due time, with equal times in the order given: delays of
            // 30, 10 and 30 ms from one call queue as 10, the first 30, the second 30.
            const auto at = std::upper_bound(
                queue.begin(), queue.end(), queued.due,
                [](Clock::time_point due, const CQueued& other) { return due < other.due; });
            queue.insert(at, std::move(queued));
        }
    }
    return 0;
}

// The first datagram due for the socket, taken off its queue.
std::optional<CQueued> TakeDue(SOCKET socket)
{
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    // The queue is sorted, so if its front is not due yet, nothing behind it is.
    const auto found = table.queues.find(socket);
    if (found == table.queues.end() || found->second.empty() ||
        found->second.front().due > Clock::now())
        return std::nullopt;
    CQueued queued = std::move(found->second.front());
    found->second.pop_front();
    return queued;
}

// When the socket's next queued datagram is due, if it has one.
std::optional<Clock::time_point> NextDue(SOCKET socket)
{
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    const auto found = table.queues.find(socket);
    if (found == table.queues.end() || found->second.empty())
        return std::nullopt;
    // May lie in the past. select compares it with the current time, recvfrom sleeps until it.
    return found->second.front().due;
}

} // namespace

// The count is capped, so one larger than the array does not lead the search past its end.
int WINAPI __WSAFDIsSet(SOCKET socket, fd_set* set)
{
    if (set == nullptr)
        return 0;
    const UINT count = std::min<UINT>(set->fd_count, FD_SETSIZE);
    return std::find(set->fd_array, set->fd_array + count, socket) != set->fd_array + count;
}

// Adds a socket once. With a full set the call does nothing, which keeps the count within
// FD_SETSIZE.
void QvWinFdSetAdd(SOCKET socket, fd_set* set)
{
    if (set->fd_count < FD_SETSIZE && !__WSAFDIsSet(socket, set))
        set->fd_array[set->fd_count++] = socket;
}

// std::remove closes the gap and keeps the other sockets in order; the count then follows the new
// end.
void QvWinFdSetRemove(SOCKET socket, fd_set* set)
{
    const UINT count = std::min<UINT>(set->fd_count, FD_SETSIZE);
    SOCKET* end = std::remove(set->fd_array, set->fd_array + count, socket);
    set->fd_count = static_cast<UINT>(end - set->fd_array);
}

// Lays the bytes down high first and reads them back as a value, so it works for either byte
// order. On a little-endian machine 0x0050 becomes 0x5000.
USHORT WINAPI htons(USHORT value)
{
    const BYTE bytes[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    USHORT result;
    std::memcpy(&result, bytes, 2);
    return result;
}

// Takes the byte stored first as the high one, which undoes htons for either byte order.
USHORT WINAPI ntohs(USHORT value)
{
    BYTE bytes[2];
    std::memcpy(bytes, &value, 2);
    return static_cast<USHORT>((bytes[0] << 8) | bytes[1]);
}

ULONG WINAPI htonl(ULONG value)
{
    const BYTE bytes[4] = {static_cast<BYTE>(value >> 24), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    ULONG result;
    std::memcpy(&result, bytes, 4);
    return result;
}

ULONG WINAPI ntohl(ULONG value)
{
    BYTE bytes[4];
    std::memcpy(bytes, &value, 4);
    // Widened to ULONG before the shift, because a BYTE is promoted to int, and a first byte of
    // 0x80 or more shifted by 24 would reach its sign bit.
    return (ULONG{bytes[0]} << 24) | (ULONG{bytes[1]} << 16) | (ULONG{bytes[2]} << 8) | bytes[3];
}

// Opens a UDP socket on the host, or an IPX one that exists in the table alone. Other socket types
// are refused.
SOCKET WINAPI socket(int af, int type, int protocol)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), INVALID_SOCKET;
    bool ipx = af == AF_IPX;
    if (ipx) {
        CSwitchState& s = Switch();
        std::lock_guard guard(s.lock);
        // AF_IPX counts as supported while the machine has an IPX address; otherwise the flag
        // turns false and the next test gives WSAEAFNOSUPPORT.
        ipx = s.ipx.has_value();
    }
    if (af != AF_INET && af != AF_INET6 && !ipx)
        return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    if (type != SOCK_DGRAM)
        return Fail(WSAESOCKTNOSUPPORT), INVALID_SOCKET;
    // Protocol 0 takes the family's default; another value has to be NSPROTO_IPX for IPX or
    // IPPROTO_UDP for the rest.
    if (ipx ? protocol != 0 && protocol != NSPROTO_IPX : protocol != 0 && protocol != IPPROTO_UDP)
        return Fail(WSAEPROTONOSUPPORT), INVALID_SOCKET;
    int fd = -1;
    if (!ipx) {
        // Opened before the table is locked, so the lock is not held during the host call.
        if (const int error = QvPlatform::HostUdpSocket(af == AF_INET6, fd); error != 0)
            return Fail(error), INVALID_SOCKET;
    }
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    const SOCKET socket = table.next;
    // Handles go up in steps of four: 0x100, 0x104, 0x108.
    table.next += 4;
    table.sockets[socket] = CSocketEntry{.fd = fd, .family = af};
    return socket;
}

int WINAPI closesocket(SOCKET socket)
{
    // Tests start-up and sets the error. The entry is searched for again below, because another
    // thread may close the socket between the two locks.
    if (!Lookup(socket))
        return SOCKET_ERROR;
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    const auto found = table.sockets.find(socket);
    if (found == table.sockets.end())
        return SocketError(WSAENOTSOCK);
    // Closed and erased under one lock, so two threads closing the same handle do not close the
    // descriptor twice.
    if (found->second.fd >= 0)
        QvPlatform::HostCloseSocket(found->second.fd);
    table.sockets.erase(found);
    table.queues.erase(socket);
    return 0;
}

namespace {

// IPX ports are the switch's: one socket per port, 0 for the next free one.
int BindIpx(SOCKET socket, CNetAddress address)
{
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    // Reads the table without locking, so it may run only while guard is held. It compares the
    // port alone: two IPX sockets cannot share one even on different addresses.
    auto taken = [&](USHORT port) {
        return std::any_of(table.sockets.begin(), table.sockets.end(), [&](const auto& other) {
            return other.second.family == AF_IPX && other.second.bound &&
                   other.second.ipxLocal.port == port;
        });
    };
    if (address.port == 0) {
        // 0x4000 to 0xFFFF are 0xC000 ports, so this many tries make one full round. The counter
        // moves past the ports tried, so a port just freed is not handed out again at once.
        for (int tries = 0; tries < 0xC000 && address.port == 0; ++tries) {
            const USHORT candidate = table.nextIpxPort;
            table.nextIpxPort = candidate == 0xFFFF ? 0x4000 : static_cast<USHORT>(candidate + 1);
            if (!taken(candidate))
                address.port = candidate;
        }
    }
    // The port is still 0 if the round found none free; a port named by the caller is tested here.
    if (address.port == 0 || taken(address.port))
        return WSAEADDRINUSE;
    const auto found = table.sockets.find(socket);
    if (found == table.sockets.end())
        return WSAENOTSOCK;
    // Written under the lock that covered the search, so two threads cannot both get the port.
    found->second.ipxLocal = address;
    found->second.bound = true;
    return 0;
}

} // namespace

// Works once per socket: after a bind, or a sendto that bound it, the answer is WSAEINVAL.
int WINAPI bind(SOCKET socket, const sockaddr* name, int nameLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    if (entry->bound)
        return SocketError(WSAEINVAL);
    CNetAddress address;
    if (const int error = FromSockAddr(name, nameLength, entry->family, address); error != 0)
        return SocketError(error);
    if (entry->family == AF_IPX) {
        if (const int error = BindIpx(socket, address); error != 0)
            return SocketError(error);
        return 0;
    }
    if (const int error = QvPlatform::HostBind(entry->fd, address.Host(), address.port); error != 0)
        return SocketError(error);
    // Marked after the host has agreed, so a failed bind can be tried again.
    Update(socket, [](CSocketEntry& e) { e.bound = true; });
    return 0;
}

// Checks the arguments, then picks the way: the switch for broadcasts, IPX and addresses of
// agents, the host socket for other loopback addresses, WSAENETUNREACH for the rest. Success
// leaves the socket bound.
int WINAPI sendto(SOCKET socket, const char* buffer, int length, int flags, const sockaddr* to,
                  int toLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    if (flags != 0)
        return SocketError(WSAEOPNOTSUPP);
    if (length < 0 || (buffer == nullptr && length > 0))
        return SocketError(WSAEFAULT);
    CNetAddress destination;
    if (const int error = FromSockAddr(to, toLength, entry->family, destination); error != 0)
        return SocketError(error);

    // The switch carries broadcasts, IPX and whatever goes to one of its agents; it never
    // touches a host socket.
    const bool broadcast = IsSwitchBroadcast(destination);
    if (broadcast && entry->family == AF_INET && !entry->broadcast)
        return SocketError(WSAENETUNREACH); // as for any address outside loopback
    // IPv6 multicast passes without SO_BROADCAST; IPv4 and IPX broadcasts need it.
    if (broadcast && entry->family == AF_IPX && !entry->broadcast)
        return SocketError(WSAEACCES);
    // Uses the port as the program gave it. Port maps apply to the host path further down, so an
    // agent at a mapped endpoint takes precedence.
    const std::vector<CAgent> agents = AgentsFor(destination, broadcast);
    if (broadcast || !agents.empty() || entry->family == AF_IPX) {
        // Takes the next free port on an all-zero address, for which SenderAddress puts in the
        // machine's.
        if (entry->family == AF_IPX && !entry->bound) {
            if (const int error = BindIpx(socket, CNetAddress{.family = AF_IPX}); error != 0)
                return SocketError(error);
        }
        // entry was copied before BindIpx changed the table; used here, it would show the agents a
        // sender port of 0.
        const auto current = Lookup(socket);
        if (!current)
            return SOCKET_ERROR;
        if (const int error = DeliverToAgents(socket, *current, agents, buffer, length); error != 0)
            return SocketError(error);
        return length; // heard or not, as a datagram goes out
    }

    // Nothing leaves this machine: datagrams go to loopback addresses only.
    const CHostAddress host = destination.Host();
    if (!IsLoopback(host))
        return SocketError(WSAENETUNREACH);
    size_t sent = 0;
    if (const int error = QvPlatform::HostSendTo(entry->fd, buffer, static_cast<size_t>(length),
                                                 host, MappedToHost(host, destination.port), sent);
        error != 0)
        return SocketError(error);
    // The host gives an unbound UDP socket a port when it first sends, so recvfrom and getsockname
    // work from here on and bind is refused.
    Update(socket, [](CSocketEntry& e) { e.bound = true; });
    return static_cast<int>(sent);
}

// Prefers a switch reply that is due and reads the host socket otherwise. Reading needs a bound
// socket, by bind or by an earlier sendto.
int WINAPI recvfrom(SOCKET socket, char* buffer, int length, int flags, sockaddr* from,
                    int* fromLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    if (flags != 0)
        return SocketError(WSAEOPNOTSUPP);
    if (length < 0 || (buffer == nullptr && length > 0) ||
        (from != nullptr && fromLength == nullptr))
        return SocketError(WSAEFAULT);
    if (!entry->bound)
        return SocketError(WSAEINVAL);
    size_t received = 0;
    bool truncated = false;
    CNetAddress source;
    std::optional<CQueued> queued = TakeDue(socket);
    if (!queued && entry->fd < 0) {
        // An IPX socket hears only the switch: wait for what is queued, if anything.
        const auto due = NextDue(socket);
        if (!due)
            return SocketError(WSAEWOULDBLOCK);
        // Sleeps without the table's lock, so other threads can go on. One of them may take the
        // datagram or close the socket meanwhile, and the second TakeDue then finds nothing.
        std::this_thread::sleep_until(*due);
        queued = TakeDue(socket);
        if (!queued)
            return SocketError(WSAEWOULDBLOCK);
    }
    if (queued) {
        // A datagram of 10 bytes for a buffer of 4 gives received = 4 and truncated = true; it is
        // off the queue, so the other 6 are gone.
        truncated = queued->bytes.size() > static_cast<size_t>(length);
        received = truncated ? static_cast<size_t>(length) : queued->bytes.size();
        // With a length of 0 the buffer may be null, which memcpy does not accept even for zero
        // bytes.
        if (received > 0)
            std::memcpy(buffer, queued->bytes.data(), received);
        source = queued->from;
    } else {
        CHostAddress host;
        USHORT port = 0;
        if (const int error = QvPlatform::HostReceiveFrom(
                entry->fd, buffer, static_cast<size_t>(length), received, truncated, host, port);
            error != 0)
            return SocketError(error);
        source = FromHost(host, MappedFromHost(host, port));
    }
    if (from != nullptr) {
        if (const int error = ToSockAddr(source, from, fromLength); error != 0)
            return SocketError(error);
    }
    // Windows keeps no rest of a datagram longer than the buffer: its start, and WSAEMSGSIZE.
    if (truncated)
        return SocketError(WSAEMSGSIZE);
    return static_cast<int>(received);
}

// Merges the three sets into one list, waits in rounds for the host's sockets or the next queued
// reply, then cuts the sets down to what is ready. A time-out returns 0 with the sets emptied; a
// null timeout waits without limit.
int WINAPI select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout)
{
    if (!Started())
        return SocketError(WSANOTINITIALISED);
    struct CAsked
    {
        SOCKET socket;
        int fd;
        bool read = false, write = false, except = false;
    };
    std::vector<CAsked> asked;
    // Keeps one entry per socket however many sets name it, so the poll gets one record for it.
    // The first handle that Lookup refuses ends the call with its error.
    auto gather = [&](fd_set* set, bool CAsked::*flag) -> bool {
        if (set == nullptr)
            return true;
        for (UINT i = 0; i < std::min<UINT>(set->fd_count, FD_SETSIZE); ++i) {
            const SOCKET socket = set->fd_array[i];
            const auto entry = Lookup(socket);
            if (!entry)
                return false;
            auto at = std::find_if(asked.begin(), asked.end(),
                                   [&](const CAsked& a) { return a.socket == socket; });
            if (at == asked.end())
                at = asked.insert(asked.end(), CAsked{socket, entry->fd});
            (*at).*flag = true;
        }
        return true;
    };
    if (!gather(readSet, &CAsked::read) || !gather(writeSet, &CAsked::write) ||
        !gather(exceptSet, &CAsked::except))
        return SOCKET_ERROR;
    if (asked.empty())
        return SocketError(WSAEINVAL);
    std::optional<Clock::time_point> deadline;
    if (timeout != nullptr) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return SocketError(WSAEINVAL);
        // Widened before multiplying: 3000 seconds are 3,000,000,000 microseconds, too many for a
        // signed 32-bit value.
        const int64_t us = int64_t{timeout->tv_sec} * 1000000 + timeout->tv_usec;
        deadline = Clock::now() + std::chrono::microseconds(us);
    }

    // Queued datagrams of the switch count as readable as soon as they are due; the host's
    // sockets are polled until then.
    std::vector<bool> queuedReady(asked.size());
    std::vector<QvPlatform::CHostPoll> polls;
    for (;;) {
        bool anyQueued = false;
        // The earlier of the deadline and the next due reply ends this round's wait.
        std::optional<Clock::time_point> wake = deadline;
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < asked.size(); ++i) {
            queuedReady[i] = false;
            if (!asked[i].read)
                continue;
            if (const auto due = NextDue(asked[i].socket)) {
                queuedReady[i] = *due <= now;
                anyQueued = anyQueued || queuedReady[i];
                // With a time-out of 500 ms and a reply due in 120 ms, the poll waits 120 ms at
                // most, and the next round finds the reply due.
                if (!queuedReady[i] && (!wake || *due < *wake))
                    wake = *due;
            }
        }
        int waitMs = -1;
        // A reply that is due makes the poll a mere look. Otherwise the wait is rounded up, since
        // 0.4 ms cut to 0 would spin until the time came, and clamped, since a time just passed is
        // negative and a distant one exceeds an int.
        if (anyQueued)
            waitMs = 0;
        else if (wake)
            waitMs = static_cast<int>(std::clamp<int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count(), 0, 0x7FFFFFFF));
        // Rebuilt in each round in the order of asked, which readyOf relies on to find a socket's
        // record.
        polls.clear();
        for (const CAsked& a : asked) {
            if (a.fd >= 0)
                polls.push_back(QvPlatform::CHostPoll{
                    .fd = a.fd, .read = a.read, .write = a.write, .except = a.except});
        }
        // An IPX socket can send at once, so asking whether it is writable ends the wait.
        bool switchWritable = false;
        for (const CAsked& a : asked)
            switchWritable = switchWritable || (a.fd < 0 && a.write);
        if (switchWritable)
            waitMs = 0;
        int ready = 0;
        if (const int error = QvPlatform::HostPoll(polls, waitMs, ready); error != 0)
            return SocketError(error);
        // If none of these holds, a queued reply has probably come due or the poll ended early;
        // the next round works out the times again.
        if (ready > 0 || anyQueued || switchWritable || (deadline && Clock::now() >= *deadline))
            break;
    }

    // Each set keeps its ready sockets; the result counts them all.
    auto readyOf = [&](size_t i, bool QvPlatform::CHostPoll::*isReady) {
        // IPX sockets have no poll record. They count as writable when asked for, and their
        // readable state comes from queuedReady.
        if (asked[i].fd < 0)
            return isReady == &QvPlatform::CHostPoll::writeReady && asked[i].write;
        // The record's index is the number of earlier sockets with a descriptor: for descriptors
        // 5, -1 and 7 the third socket uses record 1.
        size_t at = 0;
        for (size_t j = 0; j < i; ++j)
            at += asked[j].fd >= 0;
        return polls[at].*isReady;
    };
    int total = 0;
    auto keep = [&](fd_set* set, bool QvPlatform::CHostPoll::*isReady, bool withQueue) {
        if (set == nullptr)
            return;
        // Built apart, since the loop still looks sockets up in the caller's set.
        fd_set result{};
        for (size_t i = 0; i < asked.size(); ++i) {
            const bool isSet = __WSAFDIsSet(asked[i].socket, set) != 0;
            if (isSet && (readyOf(i, isReady) || (withQueue && queuedReady[i])))
                result.fd_array[result.fd_count++] = asked[i].socket;
        }
        // A socket that is ready in two sets counts twice.
        total += static_cast<int>(result.fd_count);
        *set = result;
    };
    keep(readSet, &QvPlatform::CHostPoll::readReady, true);
    keep(writeSet, &QvPlatform::CHostPoll::writeReady, false);
    keep(exceptSet, &QvPlatform::CHostPoll::exceptReady, false);
    return total;
}

// The host is asked for IPv4 and IPv6, as it knows the port it picked for a bind to port 0; an IPX
// address comes from the entry.
int WINAPI getsockname(SOCKET socket, sockaddr* name, int* nameLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    if (name == nullptr || nameLength == nullptr)
        return SocketError(WSAEFAULT);
    if (!entry->bound)
        return SocketError(WSAEINVAL);
    CNetAddress address = entry->ipxLocal;
    if (entry->family != AF_IPX) {
        CHostAddress host;
        USHORT port = 0;
        if (const int error = QvPlatform::HostSocketName(entry->fd, host, port); error != 0)
            return SocketError(error);
        address = FromHost(host, port);
    }
    if (const int error = ToSockAddr(address, name, nameLength); error != 0)
        return SocketError(error);
    return 0;
}

int WINAPI ioctlsocket(SOCKET socket, LONG command, ULONG* argument)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    // FIONBIO is the one command supported.
    if (command != static_cast<LONG>(FIONBIO))
        return SocketError(WSAEINVAL);
    if (argument == nullptr)
        return SocketError(WSAEFAULT);
    if (entry->fd < 0)
        return 0; // an IPX socket never blocks on an empty queue
    if (const int error = QvPlatform::HostSetNonBlocking(entry->fd, *argument != 0); error != 0)
        return SocketError(error);
    return 0;
}

// SO_BROADCAST is kept in the entry for sendto's own checks and also passed to the host; SO_RCVBUF
// goes to the host alone and changes nothing for IPX.
int WINAPI setsockopt(SOCKET socket, int level, int name, const char* value, int valueLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    if (level != SOL_SOCKET || (name != SO_BROADCAST && name != SO_RCVBUF))
        return SocketError(WSAENOPROTOOPT);
    if (value == nullptr || valueLength < static_cast<int>(sizeof(int)))
        return SocketError(WSAEFAULT);
    int number = 0;
    // Copied because value is a plain char pointer and need not be aligned for an int.
    std::memcpy(&number, value, sizeof number);
    const auto option = name == SO_BROADCAST ? QvPlatform::EHostSocketOption::Broadcast
                                             : QvPlatform::EHostSocketOption::ReceiveBuffer;
    if (option == QvPlatform::EHostSocketOption::Broadcast) {
        // Reduced to 0 or 1, so a value of 5 reaches the host as 1.
        number = number != 0 ? 1 : 0;
        Update(socket, [&](CSocketEntry& e) { e.broadcast = number != 0; });
    }
    if (entry->fd < 0)
        return 0;
    if (const int error = QvPlatform::HostSetOption(entry->fd, option, number); error != 0)
        return SocketError(error);
    return 0;
}

// There is no reverse lookup, so once started the answer is WSANO_DATA whatever the address.
hostent* WINAPI gethostbyaddr(const char*, int, int)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    return Fail(WSANO_DATA), nullptr;
}

// No service is known by name, which matches getaddrinfo taking port numbers alone.
servent* WINAPI getservbyname(const char*, const char*)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    return Fail(WSANO_DATA), nullptr;
}

// Refuses even the options that setsockopt takes. The socket is looked up first, so a bad handle
// still gives WSAENOTSOCK.
int WINAPI getsockopt(SOCKET socket, int, int, char*, int*)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAENOPROTOOPT);
}

// Sockets keep no peer here; the destination is named in the call to sendto.
int WINAPI connect(SOCKET socket, const sockaddr*, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAEOPNOTSUPP);
}

// Sockets here carry datagrams, so there are no connections to wait for.
int WINAPI listen(SOCKET socket, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAEOPNOTSUPP);
}

// Returns a handle, so failure is INVALID_SOCKET and goes through Fail instead of SocketError.
SOCKET WINAPI accept(SOCKET socket, sockaddr*, int*)
{
    if (!Lookup(socket))
        return INVALID_SOCKET;
    return Fail(WSAEOPNOTSUPP), INVALID_SOCKET;
}

// connect does not succeed here, so an open socket is answered as an unconnected one. Data comes
// in through recvfrom.
int WINAPI recv(SOCKET socket, char*, int, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAENOTCONN);
}

// Like recv, fails for want of a peer; data goes out through sendto.
int WINAPI send(SOCKET socket, const char*, int, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAENOTCONN);
}

namespace QvEmu {

// Parses the whole list before it touches the state, so one bad address returns false and leaves
// the old name and addresses in force.
bool SetHostAddresses(std::string_view hostName, std::span<const std::string_view> addresses)
{
    std::vector<CHostAddress> parsed;
    for (const auto text : addresses) {
        auto address = QvPlatform::ParseNumericAddress(text);
        if (!address)
            return false;
        parsed.push_back(*address);
    }
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    s.hostName = hostName;
    // An empty name hands lookups back to the host, so addresses given with it are checked above
    // and then dropped.
    s.addresses = hostName.empty() ? std::vector<CHostAddress>{} : std::move(parsed);
    return true;
}

// No value takes the address away: socket() then refuses new IPX sockets, while open ones stay in
// the table.
bool SetIpxAddress(std::optional<std::string_view> address)
{
    std::optional<CNetAddress> parsed;
    if (address) {
        parsed = ParseNetAddress(*address, 0);
        // The parser also accepts IPv4 and IPv6 texts, so the family has to be tested.
        if (!parsed || parsed->family != AF_IPX)
            return false;
    }
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    s.ipx = parsed;
    return true;
}

// Puts the agent at one address and port in place of an earlier one there, so a datagram to a
// single address finds one agent at most.
bool AddSwitchAgent(std::string_view address, uint16_t port, SwitchAgent agent)
{
    const auto parsed = ParseNetAddress(address, port);
    // An empty agent is refused here because a delivery calls it without a test.
    if (!parsed || !agent)
        return false;
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    std::erase_if(s.agents, [&](const CAgent& a) {
        return a.address.SameHost(*parsed) && a.address.port == port;
    });
    s.agents.push_back(CAgent{*parsed, std::make_shared<SwitchAgent>(std::move(agent))});
    return true;
}

// Does nothing for a text that does not parse or an endpoint without an agent. A delivery that has
// already copied the agent may still call it after this returns, and replies in the queues stay.
void RemoveSwitchAgent(std::string_view address, uint16_t port)
{
    const auto parsed = ParseNetAddress(address, port);
    if (!parsed)
        return;
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    std::erase_if(s.agents, [&](const CAgent& a) {
        return a.address.SameHost(*parsed) && a.address.port == port;
    });
}

// Sets or replaces the map of one loopback endpoint; a hostPort of 0 removes it.
bool MapRemotePort(std::string_view address, uint16_t remotePort, uint16_t hostPort)
{
    const auto host = QvPlatform::ParseNumericAddress(address);
    // sendto passes only loopback destinations to the host, so a map for another address would
    // have no effect.
    if (!host || !IsLoopback(*host) || remotePort == 0)
        return false;
    CSwitchState& s = Switch();
    std::lock_guard guard(s.lock);
    // Removed before the new map goes in, so an endpoint has one map and MappedToHost a single
    // answer.
    std::erase_if(s.portMaps, [&](const CPortMap& map) {
        return map.address.v6 == host->v6 && map.address.bytes == host->bytes &&
               map.remote == remotePort;
    });
    if (hostPort != 0)
        s.portMaps.push_back(CPortMap{*host, remotePort, hostPort});
    return true;
}

} // namespace QvEmu
