// Winsock start-up, host name and addresses over the host's resolver or the machine's own, and
// UDP sockets over the host's.
#include "platform/WinSock.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/emu/EmuSock.h"
#include "platform/internal/HostResolver.h"
#include "platform/internal/HostSocket.h"
#include "platform/internal/Machine.h"

namespace {

using QvPlatform::CHostAddress;

// Gives callers the Winsock calls on top of host helpers: name and address conversion first, then
// UDP sockets kept in a table that maps handles to host descriptors. Two shared records, each
// behind its own mutex, hold the start count with the scripted host name and the open sockets; no
// function here holds both locks at once. Most calls need a WSAStartup that is still counted, and
// socket calls check this through Lookup before they use the descriptor. Errors go into the
// thread's last error, which WSAGetLastError reads back.
struct CSockState
{
    std::mutex lock;
    // Calls of WSAStartup not yet matched by WSACleanup. Two starts and one cleanup leave 1, so
    // the library still counts as started.
    int starts = 0;
    std::string hostName; // empty: the host's resolver
    // Used only while hostName is set. It may be empty then, which means the name exists but has
    // no address.
    std::vector<CHostAddress> addresses;
};

// The initializer runs once, so the reset hook is registered once, on first use. The object is
// never deleted, which keeps the pointer held by the hook valid.
CSockState& State()
{
    static CSockState* state = [] {
        auto* s = new CSockState; // used to process exit
        QvPlatform::OnMachineReset([s] {
            std::lock_guard guard(s->lock);
            s->starts = 0;
            s->hostName.clear();
            s->addresses.clear();
        });
        return s;
    }();
    return *state;
}

// Takes and releases the state lock itself, so a caller must not already hold it: the mutex is not
// recursive.
bool Started()
{
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    return s.starts > 0;
}

// Folds only A to Z, whatever the locale. The sizes are compared first because std::equal is given
// no end for the second text and would read past a shorter one.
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
    // Nothing and an empty list mean different things to Resolve: nothing sends the name on to the
    // host, while an empty list ends the lookup with WSANO_DATA.
    if (s.hostName.empty() || !EqualsAsciiNoCase(name, s.hostName))
        return std::nullopt;
    return s.addresses;
}

// Hands its argument back, so functions that return the error code can write "return Fail(x)",
// while those with a fixed failure value put that value after a comma.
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
    // Leaves the switch to share the final return, which also covers a value outside the
    // enumeration.
    case QvPlatform::EResolve::Fail:
        break;
    }
    return WSANO_RECOVERY;
}

// A numeric text, the machine's name, or the host's resolver.
int Resolve(const std::string& name, bool numericOnly, std::vector<CHostAddress>& addresses)
{
    if (auto numeric = QvPlatform::ParseNumericAddress(name)) {
        addresses.push_back(*numeric);
        return 0;
    }
    if (numericOnly)
        return WSAHOST_NOT_FOUND;
    // The machine's own name never falls through to the host, even when it has no addresses. A
    // scripted name therefore gives the same answer on every host.
    if (auto own = MachineAddressesOf(name)) {
        addresses = *own;
        return addresses.empty() ? WSANO_DATA : 0;
    }
    return ResolveError(QvPlatform::ResolveOnHost(name, addresses));
}

// gethostbyname's record of the calling thread and what it points at.
struct CHostEntry
{
    // The pointers in this record lead into the members below it, so those must be complete before
    // the pointers are taken. Growing a vector or changing the name afterwards could leave them
    // dangling.
    hostent entry{};
    std::string name;
    std::vector<std::array<char, 4>> addresses;
    std::vector<char*> addressList;
    char* noAliases[1] = {nullptr};
};

// getaddrinfo's entries: the Windows record with its address and canonical name.
struct CAddrInfoNode
{
    // Record, address and name share one allocation, so a single delete frees an entry with
    // everything its pointers lead to.
    addrinfo info;
    sockaddr_in6 address; // large enough for both families
    char canonicalName[256];
};
// Callers hold a pointer to info, and freeaddrinfo casts it back to the whole node. That works
// only while info is the first member.
static_assert(offsetof(CAddrInfoNode, info) == 0);

} // namespace

// Returns its error codes directly and leaves the last error alone. The start is counted only
// after the request was accepted and the record filled, so a refused call needs no WSACleanup.
extern "C" int WINAPI WSAStartup(WORD versionRequested, LPWSADATA data)
{
    if (data == nullptr)
        return WSAEFAULT;
    // The major version is in the low byte: MAKEWORD(2, 2) asks for 2.2 and MAKEWORD(1, 1) for
    // 1.1.
    const BYTE major = LOBYTE(versionRequested);
    const BYTE minor = HIBYTE(versionRequested);
    if (major == 0)
        return WSAVERNOTSUPPORTED;
    // Requests up to 2.2 are granted as asked and higher ones are cut to 2.2. A request for 1.1
    // gets 1.1; 2.3 and 3.0 both get 2.2.
    WORD granted = versionRequested;
    if (major > 2 || (major == 2 && minor > 2))
        granted = MAKEWORD(2, 2);
    std::memset(data, 0, sizeof *data);
    data->wVersion = granted;
    data->wHighVersion = MAKEWORD(2, 2);
    std::strcpy(data->szDescription, "WinSock 2.0");
    std::strcpy(data->szSystemStatus, "Running");
    CSockState& s = State();
    std::lock_guard guard(s.lock);
    ++s.starts;
    return 0;
}

// Takes back one start. With none left it fails and the count stays at 0, so an extra cleanup
// can't cancel a later start.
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

// Winsock and Win32 errors share one slot per thread. Read it right after the failing call, before
// another call that sets the last error.
extern "C" int WINAPI WSAGetLastError()
{
    return static_cast<int>(GetLastError());
}

extern "C" void WINAPI WSASetLastError(int error)
{
    SetLastError(static_cast<DWORD>(error));
}

int WINAPI gethostname(char* name, int nameLength)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), SOCKET_ERROR;
    std::string host;
    {
        // The name is copied in its own block, so the lock is free again before the host is asked.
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
    // The negative check must come before the cast, which would turn -1 into a huge size. The
    // terminator needs room too: a name of 3 characters takes a buffer of at least 4.
    if (name == nullptr || nameLength < 0 || host.size() + 1 > static_cast<size_t>(nameLength))
        return Fail(WSAEFAULT), SOCKET_ERROR;
    std::memcpy(name, host.c_str(), host.size() + 1);
    return 0;
}

hostent* WINAPI gethostbyname(const char* name)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    std::string query = name != nullptr ? name : "";
    // A null or empty name asks for this machine. gethostname has already set the last error when
    // it fails, so its failure is passed on without another code.
    if (query.empty()) {
        char own[256] = {};
        if (gethostname(own, sizeof own) != 0)
            return nullptr;
        query = own;
    }
    std::vector<CHostAddress> addresses;
    if (const int error = Resolve(query, false, addresses); error != 0)
        return Fail(error), nullptr;
    // One record per thread, reused: the next successful lookup on the same thread overwrites what
    // an earlier result points at. Callers must copy what they want to keep.
    thread_local CHostEntry record;
    record.name = query;
    record.addresses.clear();
    for (const auto& address : addresses) {
        // A hostent carries one address length for the whole list, so only the 4-byte addresses
        // are taken. A name with IPv6 addresses alone ends in WSANO_DATA.
        if (!address.v6) {
            std::array<char, 4> bytes;
            std::memcpy(bytes.data(), address.bytes.data(), 4);
            record.addresses.push_back(bytes);
        }
    }
    if (record.addresses.empty())
        return Fail(WSANO_DATA), nullptr;
    // The list is built only after the last push into addresses, since each push may move the
    // arrays it points into. The null added at the end is how callers find the end of the list.
    record.addressList.clear();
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

int WINAPI getaddrinfo(const char* nodeName, const char* serviceName, const ADDRINFOA* hints,
                       PADDRINFOA* result)
{
    if (result == nullptr)
        return Fail(WSAEINVAL);
    *result = nullptr;
    if (!Started())
        return Fail(WSANOTINITIALISED);
    // Only the family and the flags of the hints are read. Null hints mean either family and no
    // flags.
    const int family = hints != nullptr ? hints->ai_family : AF_UNSPEC;
    const int flags = hints != nullptr ? hints->ai_flags : 0;
    if (family != AF_UNSPEC && family != AF_INET && family != AF_INET6)
        return Fail(EAI_FAMILY);
    if ((flags & ~(AI_PASSIVE | AI_CANONNAME | AI_NUMERICHOST)) != 0)
        return Fail(EAI_BADFLAGS);
    USHORT port = 0;
    if (serviceName != nullptr) {
        const std::string service = serviceName;
        // Only decimal ports are taken; a service name such as "http" gives EAI_NONAME. Five
        // digits at most keep std::stoul from overflowing, and the last test refuses 65536 to
        // 99999.
        if (service.empty() || service.size() > 5 ||
            !std::all_of(service.begin(), service.end(),
                         [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoul(service) > 0xFFFF)
            return Fail(EAI_NONAME);
        const auto value = static_cast<USHORT>(std::stoul(service));
        // Swaps the two bytes into network order on a little-endian machine: port 80 is 0x0050 and
        // becomes 0x5000. The result goes into the address records unchanged.
        port = static_cast<USHORT>((value >> 8) | (value << 8));
    }
    std::vector<CHostAddress> addresses;
    std::string node = nodeName != nullptr ? nodeName : "";
    if (node.empty()) {
        // No node: the wildcard address for a passive socket, else loopback.
        const bool passive = (flags & AI_PASSIVE) != 0;
        if (family != AF_INET) {
            CHostAddress v6{.v6 = true};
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
    // Resolve knows nothing of the wanted family, so the other one is dropped here. A name that
    // has only addresses of the other family then ends in WSANO_DATA.
    std::erase_if(addresses, [&](const CHostAddress& a) {
        return (family == AF_INET && a.v6) || (family == AF_INET6 && !a.v6);
    });
    if (addresses.empty())
        return Fail(nodeName != nullptr ? WSANO_DATA : EAI_NONAME);

    addrinfo* head = nullptr;
    // Points at the link to fill next: head at first, then the ai_next of the newest entry. This
    // keeps the resolver's order without a special case for the first entry.
    addrinfo** tail = &head;
    for (const auto& address : addresses) {
        auto entry = std::make_unique<CAddrInfoNode>();
        // Zeroing leaves ai_next null, which ends the list, and clears the name buffer so the copy
        // below is terminated. The socket type and protocol stay 0.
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
            // The storage is the larger IPv6 record, used here as an IPv4 one; ai_addrlen tells
            // the caller which size applies.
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
        // Only the first entry gets the name, and head can't be null because an empty list was
        // refused above. It is the node text as asked for, cut to 255 characters to leave the
        // terminator.
        auto* first = reinterpret_cast<CAddrInfoNode*>(head);
        const size_t n = std::min(node.size(), sizeof first->canonicalName - 1);
        std::memcpy(first->canonicalName, node.data(), n);
        first->info.ai_canonname = first->canonicalName;
    }
    *result = head;
    return 0;
}

// Takes the head of a list made by getaddrinfo; null does nothing.
void WINAPI freeaddrinfo(PADDRINFOA info)
{
    while (info != nullptr) {
        std::unique_ptr<CAddrInfoNode> node(reinterpret_cast<CAddrInfoNode*>(info));
        // The next pointer is read while the node still exists; the node is deleted at the end of
        // this pass through the loop.
        info = info->ai_next;
    }
}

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
        // The first check covered only the size of a general sockaddr. The IPv6 record is longer,
        // so it needs its own check before its fields are read.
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
        // No reverse lookup is made, so a caller who wants the host part must ask for the numeric
        // form. Passing a null host or a length of 0 skips this part.
        if ((flags & NI_NUMERICHOST) == 0)
            return Fail(EAI_FAIL);
        const std::string text = QvPlatform::FormatNumericAddress(value);
        if (text.size() + 1 > hostLength)
            return Fail(WSAEFAULT);
        std::memcpy(host, text.c_str(), text.size() + 1);
    }
    if (service != nullptr && serviceLength > 0) {
        // The port is still in network order and is swapped back here: 0x5000 becomes 0x0050 and
        // prints as "80". It is always written as a number, whatever the flags.
        const std::string text = std::to_string((port >> 8) | ((port & 0xFF) << 8));
        if (text.size() + 1 > serviceLength)
            return Fail(WSAEFAULT);
        std::memcpy(service, text.c_str(), text.size() + 1);
    }
    return 0;
}

// ---- Sockets

namespace {

struct CSocketEntry
{
    int fd = -1;
    bool v6 = false;
    // Decides whether recvfrom and getsockname are allowed, and whether bind is still possible.
    bool bound = false; // by bind, or implicitly by sendto
};

struct CSocketTable
{
    std::mutex lock;
    std::map<SOCKET, CSocketEntry> sockets;
    // Grows by 4 for each socket and is not set back by a machine reset, so a handle kept from
    // before the reset gives WSAENOTSOCK instead of meeting a new socket.
    SOCKET next = 0x100; // handle-like values, as Windows gives them
};

CSocketTable& Sockets()
{
    static CSocketTable* table = [] {
        auto* t = new CSocketTable; // used to process exit
        QvPlatform::OnMachineReset([t] {
            std::lock_guard guard(t->lock);
            // The entries hold the host descriptors, so these are closed before the map is
            // cleared; otherwise they would stay open with nothing left to close them by.
            for (const auto& [socket, entry] : t->sockets)
                QvPlatform::HostCloseSocket(entry.fd);
            t->sockets.clear();
        });
        return t;
    }();
    return *table;
}

// The entry of an open socket, or nothing with the last error set.
std::optional<CSocketEntry> Lookup(SOCKET socket)
{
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
    // A copy, so the lock is not held during a host call that may wait. Changes to the copy don't
    // reach the table; MarkBound exists for that.
    return found->second;
}

void MarkBound(SOCKET socket)
{
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    // The socket is looked up again because it may have been closed since the caller took its copy
    // of the entry. In that case nothing is marked.
    if (const auto found = table.sockets.find(socket); found != table.sockets.end())
        found->second.bound = true;
}

int SocketError(int error)
{
    Fail(error);
    return SOCKET_ERROR;
}

// A Windows socket address of the socket's family; WSAEFAULT or WSAEAFNOSUPPORT otherwise.
int FromSockAddr(const sockaddr* address, int length, bool v6, CHostAddress& host, USHORT& port)
{
    // This size check comes first because even sa_family may not be read from a shorter record.
    if (address == nullptr || length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    if (address->sa_family == AF_INET && !v6) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        host = CHostAddress{};
        std::memcpy(host.bytes.data(), &in->sin_addr, 4);
        // Ports are in host order on the way to the host socket helpers, unlike in getaddrinfo and
        // getnameinfo, which work on the network-order field.
        port = ntohs(in->sin_port);
        return 0;
    }
    if (address->sa_family == AF_INET6 && v6) {
        if (length < static_cast<int>(sizeof(sockaddr_in6)))
            return WSAEFAULT;
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        host = CHostAddress{.v6 = true};
        std::memcpy(host.bytes.data(), &in6->sin6_addr, 16);
        host.scope = in6->sin6_scope_id;
        port = ntohs(in6->sin6_port);
        return 0;
    }
    return WSAEAFNOSUPPORT;
}

bool IsLoopback(const CHostAddress& host)
{
    // The whole 127 block counts, not just 127.0.0.1.
    if (!host.v6)
        return host.bytes[0] == 127;
    static constexpr std::array<uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0,
                                                           0, 0, 0, 0, 0, 0, 0, 1};
    static constexpr std::array<uint8_t, 12> kMappedPrefix = {0, 0, 0, 0, 0,    0,
                                                              0, 0, 0, 0, 0xFF, 0xFF};
    if (host.bytes == kLoopback6)
        return true;
    // An IPv6 address of the form ::ffff:127.x.x.x stands for an IPv4 loopback address. The
    // 12-byte prefix is compared, and byte 12 is then the first IPv4 byte.
    return std::equal(kMappedPrefix.begin(), kMappedPrefix.end(), host.bytes.begin()) &&
           host.bytes[12] == 127;
}

// Writes the address in the Windows layout; WSAEFAULT when it does not fit.
int ToSockAddr(const CHostAddress& host, USHORT port, sockaddr* address, int* length)
{
    if (host.v6) {
        // The length is the buffer's size on entry and the record's size after success. When the
        // record doesn't fit, both buffer and length stay as they were.
        if (*length < static_cast<int>(sizeof(sockaddr_in6)))
            return WSAEFAULT;
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(port);
        std::memcpy(&in6.sin6_addr, host.bytes.data(), 16);
        in6.sin6_scope_id = host.scope;
        std::memcpy(address, &in6, sizeof in6);
        *length = sizeof in6;
        return 0;
    }
    if (*length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    std::memcpy(&in.sin_addr, host.bytes.data(), 4);
    std::memcpy(address, &in, sizeof in);
    *length = sizeof in;
    return 0;
}

} // namespace

int WINAPI __WSAFDIsSet(SOCKET socket, fd_set* set)
{
    if (set == nullptr)
        return 0;
    // The count comes from the caller's record, so it is capped to keep the search inside the
    // array.
    const UINT count = std::min<UINT>(set->fd_count, FD_SETSIZE);
    return std::find(set->fd_array, set->fd_array + count, socket) != set->fd_array + count;
}

void QvWinFdSetAdd(SOCKET socket, fd_set* set)
{
    // A socket already in the set is not added twice, and a full set silently stays as it is.
    if (set->fd_count < FD_SETSIZE && !__WSAFDIsSet(socket, set))
        set->fd_array[set->fd_count++] = socket;
}

void QvWinFdSetRemove(SOCKET socket, fd_set* set)
{
    const UINT count = std::min<UINT>(set->fd_count, FD_SETSIZE);
    // Moves the remaining sockets down in their order and returns the new end, from which the
    // count follows. A socket that isn't in the set changes nothing.
    SOCKET* end = std::remove(set->fd_array, set->fd_array + count, socket);
    set->fd_count = static_cast<UINT>(end - set->fd_array);
}

USHORT WINAPI htons(USHORT value)
{
    // Laying out the bytes by hand gives network order whatever the machine's own order. 0x1234 is
    // stored as 12 34, which a little-endian machine reads as 0x3412.
    const BYTE bytes[2] = {static_cast<BYTE>(value >> 8), static_cast<BYTE>(value)};
    USHORT result;
    std::memcpy(&result, bytes, 2);
    return result;
}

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
    // The bytes are widened to ULONG before shifting, because a first byte of 0x80 or more shifted
    // by 24 would not fit the int it is otherwise promoted to.
    return (ULONG{bytes[0]} << 24) | (ULONG{bytes[1]} << 16) | (ULONG{bytes[2]} << 8) | bytes[3];
}

SOCKET WINAPI socket(int af, int type, int protocol)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), INVALID_SOCKET;
    if (af != AF_INET && af != AF_INET6)
        return Fail(WSAEAFNOSUPPORT), INVALID_SOCKET;
    // Datagram sockets are the only kind made here, which is why the stream calls further down
    // have nothing but errors to give.
    if (type != SOCK_DGRAM)
        return Fail(WSAESOCKTNOSUPPORT), INVALID_SOCKET;
    if (protocol != 0 && protocol != IPPROTO_UDP)
        return Fail(WSAEPROTONOSUPPORT), INVALID_SOCKET;
    int fd = -1;
    if (const int error = QvPlatform::HostUdpSocket(af == AF_INET6, fd); error != 0)
        return Fail(error), INVALID_SOCKET;
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    // The host descriptor stays inside the table; callers see only this number. The first sockets
    // are 0x100, 0x104 and 0x108.
    const SOCKET socket = table.next;
    table.next += 4;
    table.sockets[socket] = CSocketEntry{fd, af == AF_INET6, false};
    return socket;
}

int WINAPI closesocket(SOCKET socket)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    CSocketTable& table = Sockets();
    std::lock_guard guard(table.lock);
    // Searched again under the lock, since another thread may have closed the socket after Lookup.
    // Closing and erasing under one lock means a descriptor is closed only once.
    const auto found = table.sockets.find(socket);
    if (found == table.sockets.end())
        return SocketError(WSAENOTSOCK);
    QvPlatform::HostCloseSocket(found->second.fd);
    table.sockets.erase(found);
    return 0;
}

int WINAPI bind(SOCKET socket, const sockaddr* name, int nameLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    // Also true after a successful sendto, which binds the socket implicitly, so bind must come
    // before the first send.
    if (entry->bound)
        return SocketError(WSAEINVAL);
    CHostAddress host;
    USHORT port = 0;
    if (const int error = FromSockAddr(name, nameLength, entry->v6, host, port); error != 0)
        return SocketError(error);
    if (const int error = QvPlatform::HostBind(entry->fd, host, port); error != 0)
        return SocketError(error);
    // Marked only after the host accepted the address, so a failed bind may be tried again with
    // another one.
    MarkBound(socket);
    return 0;
}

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
    CHostAddress host;
    USHORT port = 0;
    if (const int error = FromSockAddr(to, toLength, entry->v6, host, port); error != 0)
        return SocketError(error);
    // Nothing leaves this machine: datagrams go to loopback addresses only.
    if (!IsLoopback(host))
        return SocketError(WSAENETUNREACH);
    size_t sent = 0;
    if (const int error = QvPlatform::HostSendTo(entry->fd, buffer, static_cast<size_t>(length),
                                                 host, port, sent);
        error != 0)
        return SocketError(error);
    // A sent datagram gives the socket a local port, so from here on recvfrom and getsockname work
    // without a bind.
    MarkBound(socket);
    return static_cast<int>(sent);
}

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
    // An unbound socket has no port at which a datagram could arrive, so this fails at once
    // instead of waiting.
    if (!entry->bound)
        return SocketError(WSAEINVAL);
    size_t received = 0;
    bool truncated = false;
    CHostAddress host;
    USHORT port = 0;
    if (const int error = QvPlatform::HostReceiveFrom(
            entry->fd, buffer, static_cast<size_t>(length), received, truncated, host, port);
        error != 0)
        return SocketError(error);
    // The sender is written before truncation is reported, so a caller that gets WSAEMSGSIZE still
    // learns who sent the datagram.
    if (from != nullptr) {
        if (const int error = ToSockAddr(host, port, from, fromLength); error != 0)
            return SocketError(error);
    }
    if (truncated)
        return SocketError(WSAEMSGSIZE);
    return static_cast<int>(received);
}

int WINAPI select(int, fd_set* readSet, fd_set* writeSet, fd_set* exceptSet, const timeval* timeout)
{
    if (!Started())
        return SocketError(WSANOTINITIALISED);
    std::vector<QvPlatform::CHostPoll> polls;
    std::vector<SOCKET> sockets;
    // Collects the sockets of one set, with polls and sockets running in parallel. A socket named
    // in several sets gets one poll entry with several flags. An unknown socket stops the call,
    // with the last error set by Lookup.
    auto gather = [&](fd_set* set, bool QvPlatform::CHostPoll::*asked) -> bool {
        if (set == nullptr)
            return true;
        for (UINT i = 0; i < std::min<UINT>(set->fd_count, FD_SETSIZE); ++i) {
            const SOCKET socket = set->fd_array[i];
            const auto entry = Lookup(socket);
            if (!entry)
                return false;
            const auto at = std::find(sockets.begin(), sockets.end(), socket);
            if (at == sockets.end()) {
                sockets.push_back(socket);
                polls.push_back(QvPlatform::CHostPoll{.fd = entry->fd});
                polls.back().*asked = true;
            } else {
                polls[static_cast<size_t>(at - sockets.begin())].*asked = true;
            }
        }
        return true;
    };
    if (!gather(readSet, &QvPlatform::CHostPoll::read) ||
        !gather(writeSet, &QvPlatform::CHostPoll::write) ||
        !gather(exceptSet, &QvPlatform::CHostPoll::except))
        return SOCKET_ERROR;
    // Three null or empty sets are refused, so select can't serve as a plain sleep.
    if (polls.empty())
        return SocketError(WSAEINVAL);
    int timeoutMs = -1;
    if (timeout != nullptr) {
        if (timeout->tv_sec < 0 || timeout->tv_usec < 0)
            return SocketError(WSAEINVAL);
        // Microseconds are rounded up so that a short wait doesn't turn into no wait: 1
        // microsecond gives 1 ms, and 1 s with 500 microseconds gives 1001 ms. The sum is 64-bit
        // and then capped to fit an int. A null timeout leaves -1.
        const int64_t ms = int64_t{timeout->tv_sec} * 1000 + (timeout->tv_usec + 999) / 1000;
        timeoutMs = static_cast<int>(std::min<int64_t>(ms, 0x7FFFFFFF));
    }
    int ready = 0;
    if (const int error = QvPlatform::HostPoll(polls, timeoutMs, ready); error != 0)
        return SocketError(error);
    // Each set keeps its ready sockets; the result counts them all.
    int total = 0;
    auto keep = [&](fd_set* set, bool QvPlatform::CHostPoll::*isReady) {
        if (set == nullptr)
            return;
        fd_set result{};
        for (size_t i = 0; i < sockets.size(); ++i) {
            // The poll list covers all three sets, so membership in this one is checked too. Each
            // socket is listed once, so the result can't outgrow the array. A socket ready for
            // both reading and writing counts twice in the total.
            if (polls[i].*isReady && __WSAFDIsSet(sockets[i], set))
                result.fd_array[result.fd_count++] = sockets[i];
        }
        total += static_cast<int>(result.fd_count);
        *set = result;
    };
    keep(readSet, &QvPlatform::CHostPoll::readReady);
    keep(writeSet, &QvPlatform::CHostPoll::writeReady);
    keep(exceptSet, &QvPlatform::CHostPoll::exceptReady);
    return total;
}

int WINAPI getsockname(SOCKET socket, sockaddr* name, int* nameLength)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    if (name == nullptr || nameLength == nullptr)
        return SocketError(WSAEFAULT);
    // Before a bind or a first send there is no local address to report. After binding to port 0,
    // this is how a caller learns the port it was given.
    if (!entry->bound)
        return SocketError(WSAEINVAL);
    CHostAddress host;
    USHORT port = 0;
    if (const int error = QvPlatform::HostSocketName(entry->fd, host, port); error != 0)
        return SocketError(error);
    if (const int error = ToSockAddr(host, port, name, nameLength); error != 0)
        return SocketError(error);
    return 0;
}

int WINAPI ioctlsocket(SOCKET socket, LONG command, ULONG* argument)
{
    const auto entry = Lookup(socket);
    if (!entry)
        return SOCKET_ERROR;
    // The command parameter is signed while FIONBIO has its top bit set, hence the cast.
    // Non-blocking mode is the only command taken; any non-zero argument turns it on.
    if (command != static_cast<LONG>(FIONBIO))
        return SocketError(WSAEINVAL);
    if (argument == nullptr)
        return SocketError(WSAEFAULT);
    if (const int error = QvPlatform::HostSetNonBlocking(entry->fd, *argument != 0); error != 0)
        return SocketError(error);
    return 0;
}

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
    // Copied rather than read through a cast pointer, since the caller's buffer need not be
    // aligned for an int.
    std::memcpy(&number, value, sizeof number);
    const auto option = name == SO_BROADCAST ? QvPlatform::EHostSocketOption::Broadcast
                                             : QvPlatform::EHostSocketOption::ReceiveBuffer;
    // Any non-zero value means on and is passed to the host as 1. A receive buffer size goes
    // through unchanged.
    if (option == QvPlatform::EHostSocketOption::Broadcast)
        number = number != 0 ? 1 : 0;
    if (const int error = QvPlatform::HostSetOption(entry->fd, option, number); error != 0)
        return SocketError(error);
    return 0;
}

// Knows no names for addresses: once the library is started the answer is always WSANO_DATA,
// whatever the arguments.
hostent* WINAPI gethostbyaddr(const char*, int, int)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    return Fail(WSANO_DATA), nullptr;
}

servent* WINAPI getservbyname(const char*, const char*)
{
    if (!Started())
        return Fail(WSANOTINITIALISED), nullptr;
    return Fail(WSANO_DATA), nullptr;
}

int WINAPI getsockopt(SOCKET socket, int, int, char*, int*)
{
    // The socket is checked first, so a bad handle or a missing start is reported as such, before
    // the answer that the option is unknown. The stream calls below keep the same order.
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAENOPROTOOPT);
}

int WINAPI connect(SOCKET socket, const sockaddr*, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAEOPNOTSUPP);
}

int WINAPI listen(SOCKET socket, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAEOPNOTSUPP);
}

SOCKET WINAPI accept(SOCKET socket, sockaddr*, int*)
{
    if (!Lookup(socket))
        return INVALID_SOCKET;
    return Fail(WSAEOPNOTSUPP), INVALID_SOCKET;
}

int WINAPI recv(SOCKET socket, char*, int, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    // connect is always refused, so no socket ever has a peer; recvfrom and sendto are the calls
    // that carry data.
    return SocketError(WSAENOTCONN);
}

int WINAPI send(SOCKET socket, const char*, int, int)
{
    if (!Lookup(socket))
        return SOCKET_ERROR;
    return SocketError(WSAENOTCONN);
}

namespace QvEmu {

bool SetHostAddresses(std::string_view hostName, std::span<const std::string_view> addresses)
{
    // Everything is parsed before the state is touched, so one bad text returns false and leaves
    // the earlier name and addresses in force.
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
    // An empty name hands lookups back to the host and drops the addresses, even if some were
    // given. A name with no addresses is kept and resolves to WSANO_DATA.
    s.addresses = hostName.empty() ? std::vector<CHostAddress>{} : std::move(parsed);
    return true;
}

} // namespace QvEmu
