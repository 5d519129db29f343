// The socket service's address-text questions in its two flavours.
#include "devmgmt/net/CPmcSocketService.h"

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/DataGramSocket.h"
#include "devmgmt/net/NPmcIpHelpAPI.h"
#include "devmgmt/net/NPmcSocketAPI.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/net/internal/PmcAddressText.h"
#include "platform/WinSock.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Interface type numbers that the adapter scans below leave out; the IPv4 scan tests only the
// first of them.
constexpr UINT kLoopbackType = 24;
constexpr UINT kTunnelType = 131;

int32_t new_buffer(const char* text, CPmsOctetBuffer** out)
{
    // The owner keeps the buffer until its text is set, so *out is written only on success.
    CPmcOwned<CPmsOctetBuffer> buffer(CPmsOctetBuffer::create());
    if (buffer == nullptr || buffer->set_text(text) != 0)
        return kPmcNoMemory;
    *out = buffer.release();
    return kPmcOk;
}

// One Winsock 2.2 session around each question of the Ws2 flavour.
class CWinsockSession
{
public:
    CWinsockSession() : m_status(NPmcSocketAPI::startup_2_2()) {}
    ~CWinsockSession()
    {
        // Winsock counts startups and cleanups and they must balance, so a failed startup gets no
        // cleanup.
        if (m_status == kPmcOk)
            NPmcSocketAPI::cleanup();
    }
    CWinsockSession(const CWinsockSession&) = delete;
    CWinsockSession& operator=(const CWinsockSession&) = delete;
    [[nodiscard]] int32_t status() const { return m_status; }

private:
    int32_t m_status;
};

// getaddrinfo for a numeric host only; the first result is kept, the list freed by the owner.
class CNumericAddress
{
public:
    // Needs an open CWinsockSession and must be declared after it: locals end in reverse order, so
    // the list is freed before the session is cleaned up.
    explicit CNumericAddress(const char* text)
    {
        addrinfo hints{};
        // AI_NUMERICHOST makes a host name fail instead of starting a lookup. AF_UNSPEC admits
        // both IPv4 and IPv6, and naming one socket type avoids a separate result per type for the
        // same address.
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        if (NPmcSocketAPI::functions().getaddrinfo(text, nullptr, &hints, &m_list) != 0)
            m_list = nullptr;
    }
    ~CNumericAddress()
    {
        if (m_list != nullptr)
            NPmcSocketAPI::functions().freeaddrinfo(m_list);
    }
    CNumericAddress(const CNumericAddress&) = delete;
    CNumericAddress& operator=(const CNumericAddress&) = delete;
    [[nodiscard]] const addrinfo* first() const { return m_list; }

private:
    addrinfo* m_list = nullptr;
};

} // namespace

// IPX is recognised by text rules alone, so that answer needs no Winsock session. The pointers are
// used unchecked here, because the plain get_address_kind has already refused null ones. A numeric
// address whose family has no row in the protocol table gives kPmcOk with None.
int32_t CPmcSocketServiceWs2::get_address_kind(const char* text, EProtocol* kind) const
{
    *kind = EProtocol::None;
    if (NPmcAddressText::is_ipx(text)) {
        *kind = EProtocol::IPX;
        return kPmcOk;
    }
    // getaddrinfo takes an empty host for the wildcard address, which no text names.
    if (*text == '\0')
        return kPmcSocketFailed;
    const CWinsockSession session;
    if (session.status() != kPmcOk)
        return session.status();
    const CNumericAddress address(text);
    if (address.first() == nullptr)
        return kPmcSocketFailed;
    *kind = pmc_protocol_of_family(address.first()->ai_family);
    return kPmcOk;
}

// The kind is asked first, which opens and closes a session of its own; a text that is not IPX
// then goes on to a second one. There it is parsed into a socket address and printed back, so
// "0:0:0:0:0:0:0:1" becomes "::1". An IPX text is copied unchanged.
int32_t CPmcSocketServiceWs2::normalize_address(const char* text, CPmsOctetBuffer** out) const
{
    EProtocol kind = EProtocol::None;
    if (const int32_t status = get_address_kind(text, &kind); status != kPmcOk)
        return status;
    if (kind == EProtocol::IPX)
        return new_buffer(text, out);

    const CWinsockSession session;
    if (session.status() != kPmcOk)
        return session.status();
    const CNumericAddress address(text);
    if (address.first() == nullptr)
        return kPmcSocketFailed;
    char host[NI_MAXHOST] = {};
    if (NPmcSocketAPI::functions().getnameinfo(address.first()->ai_addr,
                                               static_cast<int>(address.first()->ai_addrlen), host,
                                               sizeof(host), nullptr, 0, NI_NUMERICHOST) != 0)
        return kPmcSocketFailed;
    return new_buffer(host, out);
}

int32_t CPmcSocketServiceWsock::get_address_kind(const char* text, EProtocol* kind) const
{
    *kind = EProtocol::None;
    if (NPmcAddressText::parse_dotted_ipv4(text))
        *kind = EProtocol::IPv4;
    else if (NPmcAddressText::is_ipx(text))
        *kind = EProtocol::IPX;
    else
        return kPmcUnknownAddressKind;
    return kPmcOk;
}

int32_t CPmcSocketServiceWsock::normalize_address(const char* text, CPmsOctetBuffer** out) const
{
    if (const auto bytes = NPmcAddressText::parse_dotted_ipv4(text)) {
        char canonical[16] = {};
        std::snprintf(canonical, sizeof(canonical), "%u.%u.%u.%u", (*bytes)[0], (*bytes)[1],
                      (*bytes)[2], (*bytes)[3]);
        return new_buffer(canonical, out);
    }
    if (NPmcAddressText::is_ipx(text))
        return new_buffer(text, out);
    return kPmcUnknownAddressKind;
}

namespace {

// Null until first use and again after a release. The release store in instance pairs with its
// acquire load, so a thread that sees the pointer also sees the finished object.
std::atomic<CPmcSocketService*> g_service{nullptr};

// The service ends with the library's static objects, so that an unloaded devmgmt.dll leaves
// nothing behind; without the creation lock, which may already be gone then.
struct CServiceEnd
{
    // The exchange leaves null behind, so a service already freed by release_instance is not freed
    // twice.
    ~CServiceEnd() { delete g_service.exchange(nullptr, std::memory_order_acq_rel); }
} g_service_end;

CPmcLock& creation_lock()
{
    // Made at the first call, so it is ready even if another file's static initialiser asks for
    // the service.
    static CPmcLock lock;
    return lock;
}

// Whether an IPv4 adapter other than loopback has an address; nullopt when IP Helper cannot
// tell. -3 in *status when the list cannot be read into memory.
std::optional<bool> ipv4_adapter_present(int32_t* status)
{
    if (NPmcIpHelpAPI::load_api() != kPmcOk)
        return std::nullopt;
    const auto get = NPmcIpHelpAPI::functions().get_adapters_info.load(std::memory_order_acquire);
    if (get == nullptr)
        return std::nullopt;
    ULONG size = 0;
    // The call without a buffer is expected to fail with ERROR_BUFFER_OVERFLOW and store the size
    // needed. ERROR_NO_DATA is a firm no, as there are no adapters; other results leave the
    // question open.
    const DWORD first = get(nullptr, &size);
    if (first == ERROR_NO_DATA)
        return false;
    if (first != ERROR_BUFFER_OVERFLOW)
        return std::nullopt;
    if (size == 0) {
        *status = kPmcNoMemory;
        return false;
    }
    std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[size]);
    if (buffer == nullptr) {
        *status = kPmcNoMemory;
        return false;
    }
    auto* list = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.get());
    // An adapter added since the size was read can make the list too large for the buffer; that
    // counts as "cannot tell", and the caller tries a socket instead.
    if (get(list, &size) != ERROR_SUCCESS)
        return std::nullopt;
    for (const IP_ADAPTER_INFO* at = list; at != nullptr; at = at->Next) {
        if (at->Type != kLoopbackType &&
            std::strcmp(at->IpAddressList.IpAddress.String, "0.0.0.0") != 0)
            return true;
    }
    return false;
}

// An IPv6 adapter other than loopback or tunnel with a non-zero first unicast address. Without
// IP Helper the answer is no.
bool ipv6_adapter_present(int32_t* status)
{
    if (NPmcIpHelpAPI::load_api() != kPmcOk)
        return false;
    const auto get =
        NPmcIpHelpAPI::functions().get_adapters_addresses.load(std::memory_order_acquire);
    if (get == nullptr)
        return false;
    constexpr ULONG kFlags = 0x1E;
    ULONG size = 0;
    // The same two steps as for IPv4, with the same flags in both calls so that the size fits the
    // list. A failure here is a plain no and leaves *status alone; only a refused allocation sets
    // it.
    if (get(AF_INET6, kFlags, nullptr, nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0)
        return false;
    std::unique_ptr<std::byte[]> buffer(new (std::nothrow) std::byte[size]);
    if (buffer == nullptr) {
        *status = kPmcNoMemory;
        return false;
    }
    auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get());
    if (get(AF_INET6, kFlags, nullptr, list, &size) != ERROR_SUCCESS)
        return false;
    for (const IP_ADAPTER_ADDRESSES* at = list; at != nullptr; at = at->Next) {
        // These tests come before the cast below: the address may be read as a sockaddr_in6 only
        // when it exists and its family is AF_INET6.
        if (at->IfType == kLoopbackType || at->IfType == kTunnelType ||
            at->FirstUnicastAddress == nullptr ||
            at->FirstUnicastAddress->Address.lpSockaddr == nullptr ||
            at->FirstUnicastAddress->Address.lpSockaddr->sa_family != AF_INET6)
            continue;
        const auto* in6 =
            reinterpret_cast<const sockaddr_in6*>(at->FirstUnicastAddress->Address.lpSockaddr);
        // One non-zero byte is enough: "fe80::1" counts, while "::" has none and the scan moves on
        // to the next adapter.
        for (const BYTE b : in6->sin6_addr.u.Byte) {
            if (b != 0)
                return true;
        }
    }
    return false;
}

bool socket_opens(EProtocol kind)
{
    DataGramSocket* socket = nullptr;
    const int32_t opened = pmc_create_datagram_socket(kind, 0, &socket);
    // The owner takes the test socket so that it does not outlive the question; only the status is
    // used.
    const CPmcOwned<DataGramSocket> owned(socket);
    return opened == kPmcOk;
}

int32_t transport_available(EProtocol kind, bool* out)
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = false;
    int32_t status = kPmcOk;
    switch (kind) {
    // The condition tests whether the optional holds an answer, not the answer itself. An optional
    // holding false is a final no; only nullopt leads to the test socket.
    case EProtocol::IPv4:
        if (const auto present = ipv4_adapter_present(&status))
            *out = *present;
        else
            *out = socket_opens(kind);
        return status;
    case EProtocol::IPv6:
        *out = ipv6_adapter_present(&status);
        return status;
    case EProtocol::IPX:
        *out = socket_opens(kind);
        return kPmcOk;
    default:
        return kPmcOk;
    }
}

} // namespace

// Both flavours share one answer, because it depends on adapters and test sockets and not on how
// texts are parsed.
int32_t CPmcSocketServiceWs2::is_transport_available(EProtocol kind, bool* out) const
{
    return transport_available(kind, out);
}

int32_t CPmcSocketServiceWsock::is_transport_available(EProtocol kind, bool* out) const
{
    return transport_available(kind, out);
}

// The first load avoids the lock once the service exists; the second, under the lock, finds one
// that another thread made meanwhile. If allocation fails, null is stored and the next call tries
// again. The caller does not own the pointer, which stays valid until release_instance or the end
// of the library's static objects.
const CPmcSocketService* CPmcSocketService::instance(int32_t* error)
{
    CPmcSocketService* service = g_service.load(std::memory_order_acquire);
    if (service == nullptr) {
        CPmcLockGuard guard(creation_lock());
        service = g_service.load(std::memory_order_acquire);
        if (service == nullptr) {
            if (NPmcSocketAPI::has_winsock2())
                service = new (std::nothrow) CPmcSocketServiceWs2;
            else
                service = new (std::nothrow) CPmcSocketServiceWsock;
            g_service.store(service, std::memory_order_release);
        }
    }
    if (error != nullptr)
        *error = service != nullptr ? kPmcOk : kPmcNoMemory;
    return service;
}

void CPmcSocketService::release_instance()
{
    // The lock keeps this apart from a creation in progress. It does not hold back a thread
    // already using the service through its plain pointer, so such calls must have ended.
    CPmcLockGuard guard(creation_lock());
    delete g_service.exchange(nullptr, std::memory_order_acq_rel);
}

int32_t normalize_address(const char* text, CPmsOctetBuffer** out)
{
    int32_t status = kPmcOk;
    const CPmcSocketService* service = CPmcSocketService::instance(&status);
    if (service == nullptr)
        return status;
    // Both flavours write through out unchecked, so null is refused here. The test comes after the
    // service is made: if that fails, its error is returned even for null arguments.
    if (text == nullptr || out == nullptr)
        return kPmcBadArgument;
    *out = nullptr;
    return service->normalize_address(text, out);
}

int32_t get_address_kind(const char* text, IPmcNetworkAddress::EProtocol* kind)
{
    int32_t status = kPmcOk;
    const CPmcSocketService* service = CPmcSocketService::instance(&status);
    if (service == nullptr)
        return status;
    if (text == nullptr || kind == nullptr)
        return kPmcBadArgument;
    return service->get_address_kind(text, kind);
}

// A null text comes back as the failure of get_address_kind. Read both results: kPmcOk with false
// is possible, when the text is numeric but its family maps to None.
int32_t is_address(const char* text, bool* out)
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = false;
    EProtocol kind = EProtocol::None;
    const int32_t status = get_address_kind(text, &kind);
    *out = status == kPmcOk && kind != EProtocol::None;
    return status;
}

int32_t is_same_host(const char* first, const char* second, bool* out)
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = false;
    CPmsOctetBuffer* a = nullptr;
    CPmsOctetBuffer* b = nullptr;
    // The second text is normalised only if the first succeeded. Both buffers are therefore set
    // whenever status is still kPmcOk, which is what the comparison relies on. With Winsock 2,
    // "::1" and "0:0:0:0:0:0:0:1" both become "::1" and match.
    int32_t status = normalize_address(first, &a);
    const CPmcOwned<CPmsOctetBuffer> first_text(a);
    if (status == kPmcOk)
        status = normalize_address(second, &b);
    const CPmcOwned<CPmsOctetBuffer> second_text(b);
    if (status == kPmcOk)
        *out = a->equals(b);
    return status;
}

int32_t is_transport_available(IPmcNetworkAddress::EProtocol kind, bool* out)
{
    if (out == nullptr)
        return kPmcBadArgument;
    int32_t status = kPmcOk;
    const CPmcSocketService* service = CPmcSocketService::instance(&status);
    // On this path *out keeps the caller's value, so the status must be read first.
    if (service == nullptr)
        return status;
    return service->is_transport_available(kind, out);
}
