// IP Helper over the host's interfaces or the machine's scripted adapters.
#include "platform/WinIpHlp.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/NoDestructor.h"
#include "platform/emu/EmuNet.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/net/internal/HostInterfaces.h"

namespace {

using QvPlatform::CHostAddress;
using QvPlatform::CHostInterface;
using QvPlatform::CHostInterfaceAddress;
using QvPlatform::EHostInterfaceKind;

// Answers adapter queries from one list of adapters, taken from the host or from a script given to
// SetAdapters(). A query works on its own copy of the list, so a change made meanwhile can't
// affect it. The two listing functions run the same layout code twice, first without a buffer to
// learn the size, then to fill the caller's buffer; this holds only while both runs take the same
// pieces in the same order. GetBestInterfaceEx() picks an interface from the same kind of list and
// needs no layout.
struct CAdapter
{
    std::string name;
    DWORD ifType = IF_TYPE_OTHER;
    DWORD index = 0;
    bool up = false;
    std::vector<uint8_t> hardwareAddress;
    std::vector<CHostInterfaceAddress> addresses;
};

struct CIpHelperState
{
    std::mutex lock;
    // Kept apart from the list because an empty script is valid: it means a machine without
    // adapters, and the host isn't asked.
    bool scripted = false;
    std::vector<CAdapter> adapters; // when scripted
};

CIpHelperState& State()
{
    // Used to process exit.
    static QvPlatform::NoDestructor<CIpHelperState> state(QvPlatform::kSetUp,
                                                          [](CIpHelperState* s) {
                                                              QvPlatform::OnMachineReset([s] {
                                                                  std::lock_guard guard(s->lock);
                                                                  // Back to the host's interfaces, the same state
                                                                  // UseHostAdapters() leaves.
                                                                  s->scripted = false;
                                                                  s->adapters.clear();
                                                              });
                                                          });
    return *state;
}

DWORD TypeOf(EHostInterfaceKind kind)
{
    switch (kind) {
    case EHostInterfaceKind::Ethernet:
        return IF_TYPE_ETHERNET_CSMACD;
    case EHostInterfaceKind::Loopback:
        return IF_TYPE_SOFTWARE_LOOPBACK;
    case EHostInterfaceKind::Tunnel:
        return IF_TYPE_TUNNEL;
    case EHostInterfaceKind::Other:
        // Shares the return below with any value outside the enumeration.
        break;
    }
    return IF_TYPE_OTHER;
}

std::vector<CAdapter> Adapters()
{
    {
        // The block releases the lock before the host is asked. Returning a copy keeps the result
        // valid when SetAdapters() replaces the list.
        CIpHelperState& s = State();
        std::lock_guard guard(s.lock);
        if (s.scripted)
            return s.adapters;
    }
    std::vector<CAdapter> adapters;
    for (const CHostInterface& host : QvPlatform::HostInterfaces()) {
        CAdapter& adapter = adapters.emplace_back();
        adapter.name = host.name;
        adapter.ifType = TypeOf(host.kind);
        adapter.index = host.index;
        adapter.up = host.up;
        // As on Windows (and as scripted adapters), the loopback adapter has no hardware address.
        if (adapter.ifType != IF_TYPE_SOFTWARE_LOOPBACK)
            adapter.hardwareAddress = host.hardwareAddress;
        adapter.addresses = host.addresses;
    }
    return adapters;
}

bool HasFamily(const CAdapter& adapter, bool v6)
{
    return std::any_of(adapter.addresses.begin(), adapter.addresses.end(),
                       [&](const CHostInterfaceAddress& a) { return a.address.v6 == v6; });
}

bool IsZero(const CHostAddress& address)
{
    // An IPv4 address uses just the first 4 bytes of the array.
    const size_t size = address.v6 ? 16 : 4;
    return std::all_of(address.bytes.begin(), address.bytes.begin() + size,
                       [](uint8_t b) { return b == 0; });
}

bool IsLoopback(const CHostAddress& address)
{
    if (!address.v6)
        return address.bytes[0] == 127;
    static constexpr uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::equal(address.bytes.begin(), address.bytes.end(), kLoopback6);
}

void CopyText(char* field, size_t capacity, const std::string& text)
{
    // Cuts the text to capacity - 1 characters and ends it with a NUL. The "%s" keeps a percent
    // sign in a name from being read as a format.
    std::snprintf(field, capacity, "%s", text.c_str());
}

void DottedInto(char (&field)[16], const uint8_t* bytes)
{
    std::snprintf(field, sizeof(field), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
}

void MaskInto(char (&field)[16], uint32_t prefixLength)
{
    // Sets bits from the top: length 20 fills two bytes and then bits 16 to 19, 0xF0, giving
    // 255.255.240.0. Lengths over 32 act as 32.
    uint8_t mask[4] = {};
    for (uint32_t bit = 0; bit < prefixLength && bit < 32; ++bit)
        mask[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
    DottedInto(field, mask);
}

// Places the pieces of a result one after another in the caller's buffer; with no buffer it only
// counts, so that one walk gives both the size and the contents.
class CLayout
{
public:
    explicit CLayout(BYTE* base) : m_base(base) {}

    // Moves to the next multiple of align, clears size bytes there and returns their address, or
    // null when counting. It doesn't know where the buffer ends: the caller first has to compare
    // used() of a counting run with the buffer size. The offset is aligned, not the address, so
    // the buffer itself has to be aligned for the structures.
    template <class T>
    T* take(size_t size = sizeof(T), size_t align = alignof(T))
    {
        // With 13 bytes used and align 8 the piece starts at (13 + 7) / 8 * 8 = 16.
        m_used = (m_used + align - 1) / align * align;
        T* at = m_base == nullptr ? nullptr : reinterpret_cast<T*>(m_base + m_used);
        // The zeros serve as null Next pointers, as string ends and as the value of fields not set
        // later.
        if (at != nullptr)
            std::memset(static_cast<void*>(at), 0, size);
        m_used += size;
        return at;
    }
    [[nodiscard]] size_t used() const { return m_used; }

private:
    BYTE* m_base;
    size_t m_used = 0;
};

void LayOutAdapterInfo(const std::vector<const CAdapter*>& listed, CLayout& layout)
{
    IP_ADAPTER_INFO* previous = nullptr;
    for (const CAdapter* adapter : listed) {
        auto* info = layout.take<IP_ADAPTER_INFO>();
        if (info != nullptr) {
            if (previous != nullptr)
                previous->Next = info;
            info->ComboIndex = adapter->index;
            CopyText(info->AdapterName, sizeof(info->AdapterName), adapter->name);
            CopyText(info->Description, sizeof(info->Description), adapter->name);
            info->AddressLength = static_cast<UINT>(adapter->hardwareAddress.size());
            std::copy(adapter->hardwareAddress.begin(), adapter->hardwareAddress.end(),
                      info->Address);
            info->Index = adapter->index;
            info->Type = adapter->ifType;
            std::strcpy(info->GatewayList.IpAddress.String, "0.0.0.0");
            std::strcpy(info->GatewayList.IpMask.String, "0.0.0.0");
        }
        // The first IPv4 address goes into the node embedded in the record, the others into nodes
        // of their own: three addresses take two extra nodes.
        IP_ADDR_STRING* entry = info == nullptr ? nullptr : &info->IpAddressList;
        bool first = true;
        for (const CHostInterfaceAddress& address : adapter->addresses) {
            if (address.address.v6)
                continue;
            IP_ADDR_STRING* at = entry;
            // Tests first and not entry, which is null throughout the counting run; the extra
            // nodes have to be counted there too.
            if (!first) {
                at = layout.take<IP_ADDR_STRING>();
                if (entry != nullptr)
                    entry->Next = at;
                entry = at;
            }
            first = false;
            if (at != nullptr) {
                DottedInto(at->IpAddress.String, address.address.bytes.data());
                MaskInto(at->IpMask.String, address.prefixLength);
            }
        }
        previous = info;
    }
}

// Sets length in the counting run as well. The port and other fields not assigned stay zero from
// take().
sockaddr* LayOutSockaddr(const CHostAddress& address, CLayout& layout, INT& length)
{
    if (!address.v6) {
        length = sizeof(sockaddr_in);
        auto* in = layout.take<sockaddr_in>(sizeof(sockaddr_in), 8);
        if (in != nullptr) {
            in->sin_family = AF_INET;
            std::memcpy(&in->sin_addr, address.bytes.data(), 4);
        }
        return reinterpret_cast<sockaddr*>(in);
    }
    length = sizeof(sockaddr_in6);
    auto* in6 = layout.take<sockaddr_in6>(sizeof(sockaddr_in6), 8);
    if (in6 != nullptr) {
        in6->sin6_family = AF_INET6;
        std::memcpy(&in6->sin6_addr, address.bytes.data(), 16);
        in6->sin6_scope_id = address.scope;
    }
    return reinterpret_cast<sockaddr*>(in6);
}

WCHAR* LayOutWide(const std::string& text, CLayout& layout)
{
    // One character more than the text: take() has cleared it, so it ends the string. An empty
    // text gives just the NUL.
    auto* wide = layout.take<WCHAR>((text.size() + 1) * sizeof(WCHAR), alignof(WCHAR));
    if (wide != nullptr)
        for (size_t i = 0; i < text.size(); ++i)
            wide[i] = static_cast<unsigned char>(text[i]); // interface names are ASCII
    return wide;
}

CHostAddress PrefixAddressOf(const CHostInterfaceAddress& address)
{
    CHostAddress prefix = address.address;
    prefix.scope = 0;
    const uint32_t bits = address.address.v6 ? 128 : 32;
    for (uint32_t bit = std::min(address.prefixLength, bits); bit < bits; ++bit)
        prefix.bytes[bit / 8] &= static_cast<uint8_t>(~(0x80u >> (bit % 8)));
    return prefix;
}

// Lays out, for each adapter, the record, its strings, its unicast addresses and its prefixes.
// Pieces are taken before the tests for null, so that the counting run advances exactly as the
// filling run does.
void LayOutAdapterAddresses(const std::vector<const CAdapter*>& listed, ULONG family, ULONG flags,
                            CLayout& layout)
{
    IP_ADAPTER_ADDRESSES* previous = nullptr;
    for (const CAdapter* adapter : listed) {
        auto* entry = layout.take<IP_ADAPTER_ADDRESSES>();
        if (entry != nullptr) {
            if (previous != nullptr)
                previous->Next = entry;
            entry->u.s.Length = sizeof(IP_ADAPTER_ADDRESSES);
            entry->u.s.IfIndex = adapter->index;
            entry->PhysicalAddressLength = static_cast<DWORD>(adapter->hardwareAddress.size());
            std::copy(adapter->hardwareAddress.begin(), adapter->hardwareAddress.end(),
                      entry->PhysicalAddress);
            // Fixed values, as CAdapter carries no MTU.
            entry->Mtu = adapter->ifType == IF_TYPE_SOFTWARE_LOOPBACK ? 65536 : 1500;
            entry->IfType = adapter->ifType;
            entry->OperStatus = adapter->up ? IfOperStatusUp : IfOperStatusDown;
            // 0 when the adapter has no IPv6 address, even if other adapters do.
            entry->Ipv6IfIndex = HasFamily(*adapter, true) ? adapter->index : 0;
        }
        auto* name = layout.take<char>(adapter->name.size() + 1, 1);
        if (name != nullptr) {
            std::memcpy(name, adapter->name.c_str(), adapter->name.size() + 1);
            entry->AdapterName = name;
        }
        // An empty string, so the suffix a caller reads is not null.
        WCHAR* suffix = LayOutWide({}, layout);
        WCHAR* description = LayOutWide(adapter->name, layout);
        WCHAR* friendly = LayOutWide(adapter->name, layout);
        if (entry != nullptr) {
            entry->DnsSuffix = suffix;
            entry->Description = description;
            entry->FriendlyName = friendly;
        }

        // The addresses that pass the filter, shared by the unicast and prefix lists so that both
        // show the same ones in the same order.
        std::vector<const CHostInterfaceAddress*> own;
        for (const CHostInterfaceAddress& address : adapter->addresses) {
            // For AF_INET the inner comparison is false, which equals v6 just for IPv4 addresses,
            // so one test serves both families.
            const bool wanted = family == AF_UNSPEC || (family == AF_INET6) == address.address.v6;
            if (wanted && !(!address.address.v6 && IsZero(address.address)))
                own.push_back(&address);
        }
        if ((flags & GAA_FLAG_SKIP_UNICAST) == 0) {
            IP_ADAPTER_UNICAST_ADDRESS* last = nullptr;
            for (const CHostInterfaceAddress* address : own) {
                auto* unicast = layout.take<IP_ADAPTER_UNICAST_ADDRESS>();
                INT length = 0;
                // Skipping this in the counting run would make the reported size too small, hence
                // the null test after it.
                sockaddr* at = LayOutSockaddr(address->address, layout, length);
                if (unicast == nullptr)
                    continue;
                unicast->u.s.Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
                unicast->Address = {at, length};
                unicast->ValidLifetime = unicast->PreferredLifetime = 0xFFFFFFFFu;
                unicast->LeaseLifetime = 0xFFFFFFFFu;
                (last == nullptr ? entry->FirstUnicastAddress : last->Next) = unicast;
                last = unicast;
            }
        }
        if ((flags & GAA_FLAG_INCLUDE_PREFIX) != 0) {
            IP_ADAPTER_PREFIX* last = nullptr;
            for (const CHostInterfaceAddress* address : own) {
                auto* prefix = layout.take<IP_ADAPTER_PREFIX>();
                INT length = 0;
                sockaddr* at = LayOutSockaddr(PrefixAddressOf(*address), layout, length);
                if (prefix == nullptr)
                    continue;
                prefix->u.s.Length = sizeof(IP_ADAPTER_PREFIX);
                prefix->Address = {at, length};
                prefix->PrefixLength = address->prefixLength;
                (last == nullptr ? entry->FirstPrefix : last->Next) = prefix;
                last = prefix;
            }
        }
        previous = entry;
    }
}

std::optional<CHostAddress> AddressOf(const sockaddr* address)
{
    USHORT family = 0;
    // Reads just the family at the start, which decides as what structure the rest may be read.
    std::memcpy(&family, address, sizeof(family));
    CHostAddress result;
    if (family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        std::memcpy(result.bytes.data(), &in->sin_addr, 4);
        return result;
    }
    if (family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        result.v6 = true;
        std::memcpy(result.bytes.data(), &in6->sin6_addr, 16);
        // The scope id isn't taken over; the choice of an interface doesn't look at it.
        return result;
    }
    return std::nullopt;
}

bool SameAddress(const CHostAddress& a, const CHostAddress& b)
{
    // The scope is ignored, so a link-local address matches on its bytes alone.
    return a.v6 == b.v6 &&
           std::equal(a.bytes.begin(), a.bytes.begin() + (a.v6 ? 16 : 4), b.bytes.begin());
}

} // namespace

// Lists the adapters that have an IPv4 address. A null buffer counts as size 0, so such a call
// asks for the size: it gets ERROR_BUFFER_OVERFLOW and the bytes needed in *size. On success *size
// stays as given.
extern "C" DWORD WINAPI GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* size)
{
    if (size == nullptr)
        return ERROR_INVALID_PARAMETER;
    // One snapshot serves both runs, so the size can't change between them. listed points into it,
    // so it has to live as long.
    const std::vector<CAdapter> adapters = Adapters();
    std::vector<const CAdapter*> listed;
    for (const CAdapter& adapter : adapters)
        if (HasFamily(adapter, false))
            listed.push_back(&adapter);
    if (listed.empty())
        return ERROR_NO_DATA;

    CLayout count(nullptr);
    LayOutAdapterInfo(listed, count);
    const ULONG given = adapterInfo == nullptr ? 0 : *size;
    if (given < count.used()) {
        *size = static_cast<ULONG>(count.used());
        return ERROR_BUFFER_OVERFLOW;
    }
    CLayout fill(reinterpret_cast<BYTE*>(adapterInfo));
    LayOutAdapterInfo(listed, fill);
    return ERROR_SUCCESS;
}

// Counts and fills in the same two steps as GetAdaptersInfo(). AF_UNSPEC lists all adapters, even
// one without addresses; a given family lists those that have an address of it.
extern "C" ULONG WINAPI GetAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved,
                                             PIP_ADAPTER_ADDRESSES addresses, ULONG* size)
{
    if (size == nullptr || reserved != nullptr ||
        (family != AF_UNSPEC && family != AF_INET && family != AF_INET6))
        return ERROR_INVALID_PARAMETER;
    const std::vector<CAdapter> adapters = Adapters();
    std::vector<const CAdapter*> listed;
    for (const CAdapter& adapter : adapters)
        if (family == AF_UNSPEC || HasFamily(adapter, family == AF_INET6))
            listed.push_back(&adapter);
    if (listed.empty())
        return ERROR_NO_DATA;

    CLayout count(nullptr);
    LayOutAdapterAddresses(listed, family, flags, count);
    const ULONG given = addresses == nullptr ? 0 : *size;
    if (given < count.used()) {
        *size = static_cast<ULONG>(count.used());
        return ERROR_BUFFER_OVERFLOW;
    }
    CLayout fill(reinterpret_cast<BYTE*>(addresses));
    LayOutAdapterAddresses(listed, family, flags, fill);
    return ERROR_SUCCESS;
}

extern "C" DWORD WINAPI GetBestInterfaceEx(sockaddr* destination, DWORD* bestIfIndex)
{
    if (destination == nullptr || bestIfIndex == nullptr)
        return ERROR_INVALID_PARAMETER;
    const std::optional<CHostAddress> target = AddressOf(destination);
    if (!target)
        return ERROR_INVALID_PARAMETER;

    // No route is asked of the host: the answer follows from the adapters alone.
    const std::vector<CAdapter> adapters = Adapters();
    const bool loopback = IsLoopback(*target);
    // First pass: a loopback target takes the first loopback adapter that is up, and any target
    // takes an adapter that owns exactly this address, even one that is down. The earlier adapter
    // in the list wins.
    for (const CAdapter& adapter : adapters) {
        if (loopback && adapter.ifType == IF_TYPE_SOFTWARE_LOOPBACK && adapter.up)
            return *bestIfIndex = adapter.index, ERROR_SUCCESS;
        for (const CHostInterfaceAddress& address : adapter.addresses)
            if (SameAddress(address.address, *target))
                return *bestIfIndex = adapter.index, ERROR_SUCCESS;
    }
    if (!loopback)
        for (const CAdapter& adapter : adapters) {
            if (!adapter.up || adapter.ifType == IF_TYPE_SOFTWARE_LOOPBACK)
                continue;
            for (const CHostInterfaceAddress& address : adapter.addresses)
                if (address.address.v6 == target->v6 && !IsZero(address.address))
                    return *bestIfIndex = adapter.index, ERROR_SUCCESS;
        }
    // *bestIfIndex keeps its old value here.
    return ERROR_NETWORK_UNREACHABLE;
}

namespace QvEmu {

// Parses the whole script into a local list before touching the state, so a bad address or prefix
// returns false and leaves the former adapters in use.
bool SetAdapters(std::span<const CEmuAdapter> adapters)
{
    std::vector<CAdapter> parsed;
    for (const CEmuAdapter& given : adapters) {
        CAdapter& adapter = parsed.emplace_back();
        adapter.name = given.name;
        adapter.ifType = given.ifType;
        // Index 0 asks for the position in the script. parsed already holds this adapter, so
        // positions count from 1.
        adapter.index = given.index != 0 ? given.index : static_cast<DWORD>(parsed.size());
        adapter.up = given.up;
        // A locally administered address made from the position: the second adapter gets
        // 02-00-00-00-00-02.
        if (given.ifType != IF_TYPE_SOFTWARE_LOOPBACK && given.ifType != IF_TYPE_TUNNEL)
            adapter.hardwareAddress = {0x02, 0, 0, 0, 0, static_cast<uint8_t>(parsed.size())};
        for (const std::string& text : given.addresses) {
            const size_t slash = text.find('/');
            // Without a slash, find() gives npos and substr() takes the whole text.
            auto address = QvPlatform::ParseNumericAddress(std::string_view(text).substr(0, slash));
            if (!address)
                return false;
            // The prefix length used when the text gives none: 64 for IPv6, 8 for 127.x.x.x and 24
            // for other IPv4 addresses.
            CHostInterfaceAddress entry{*address,
                                        address->v6 ? 64u : (address->bytes[0] == 127 ? 8u : 24u)};
            if (slash != std::string::npos) {
                const char* first = text.data() + slash + 1;
                const char* last = text.data() + text.size();
                uint32_t length = 0;
                const auto [end, error] = std::from_chars(first, last, length);
                // Comparing end with last refuses trailing text, as in "24x"; a slash with nothing
                // after it fails too. The limit depends on the family: "/64" is accepted for IPv6
                // and refused for IPv4.
                if (error != std::errc() || end != last || first == last ||
                    length > (address->v6 ? 128u : 32u))
                    return false;
                entry.prefixLength = length;
            }
            adapter.addresses.push_back(entry);
        }
    }
    // Locked after the parsing, so queries wait just for the exchange of the lists.
    CIpHelperState& s = State();
    std::lock_guard guard(s.lock);
    s.scripted = true;
    s.adapters = std::move(parsed);
    return true;
}

// A query already past Adapters() finishes with the copy it took; the next one asks the host.
void UseHostAdapters()
{
    CIpHelperState& s = State();
    std::lock_guard guard(s.lock);
    s.scripted = false;
    s.adapters.clear();
}

} // namespace QvEmu
