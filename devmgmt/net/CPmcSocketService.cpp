// The socket service's address-text questions in its two flavours.
#include "devmgmt/net/CPmcSocketService.h"

#include <cstdio>
#include <new>

#include "devmgmt/log/CPmcLogCategoryHandle.h"
#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/internal/PmcAddressText.h"
#include "devmgmt/snmp/CPmsOctetBuffer.h"
#include "platform/WinSock.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

int32_t new_buffer(const char* text, CPmsOctetBuffer** out)
{
    CPmsOctetBuffer* buffer = CPmsOctetBuffer::create();
    if (buffer == nullptr)
        return kPmcNoMemory;
    if (buffer->set_text(text) != 0) {
        buffer->release();
        return kPmcNoMemory;
    }
    *out = buffer;
    return kPmcOk;
}

// One Winsock 2.2 session around each question of the Ws2 flavour.
class CWinsockSession
{
public:
    CWinsockSession()
    {
        WSADATA data{};
        m_started = WSAStartup(0x0202, &data) == 0;
        if (!m_started)
            (void)CPmcLogCategoryHandle::socket().get()->write(
                kPmcLogError, "fail WSAStartup(2.2). WSAGetLastError()=%d", WSAGetLastError());
    }
    ~CWinsockSession()
    {
        if (m_started)
            WSACleanup();
    }
    CWinsockSession(const CWinsockSession&) = delete;
    CWinsockSession& operator=(const CWinsockSession&) = delete;
    [[nodiscard]] bool started() const { return m_started; }

private:
    bool m_started = false;
};

// getaddrinfo for a numeric host only; the first result is kept, the list freed by the owner.
class CNumericAddress
{
public:
    explicit CNumericAddress(const char* text)
    {
        addrinfo hints{};
        hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        if (getaddrinfo(text, nullptr, &hints, &m_list) != 0)
            m_list = nullptr;
    }
    ~CNumericAddress()
    {
        if (m_list != nullptr)
            freeaddrinfo(m_list);
    }
    CNumericAddress(const CNumericAddress&) = delete;
    CNumericAddress& operator=(const CNumericAddress&) = delete;
    [[nodiscard]] const addrinfo* first() const { return m_list; }

private:
    addrinfo* m_list = nullptr;
};

} // namespace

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
    if (!session.started())
        return kPmcSocketFailed;
    const CNumericAddress address(text);
    if (address.first() == nullptr)
        return kPmcSocketFailed;
    *kind = pmc_protocol_of_family(address.first()->ai_family);
    return kPmcOk;
}

int32_t CPmcSocketServiceWs2::normalize_address(const char* text, CPmsOctetBuffer** out) const
{
    EProtocol kind = EProtocol::None;
    if (const int32_t status = get_address_kind(text, &kind); status != kPmcOk)
        return status;
    if (kind == EProtocol::IPX)
        return new_buffer(text, out);

    const CWinsockSession session;
    if (!session.started())
        return kPmcSocketFailed;
    const CNumericAddress address(text);
    if (address.first() == nullptr)
        return kPmcSocketFailed;
    char host[NI_MAXHOST] = {};
    if (getnameinfo(address.first()->ai_addr, static_cast<int>(address.first()->ai_addrlen), host,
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

const CPmcSocketService* CPmcSocketService::instance(int32_t* error)
{
    // Linked against the platform's Winsock 2, so its flavour serves.
    static const CPmcSocketService* service = new (std::nothrow) CPmcSocketServiceWs2;
    if (error != nullptr)
        *error = service != nullptr ? kPmcOk : kPmcNoMemory;
    return service;
}

int32_t normalize_address(const char* text, CPmsOctetBuffer** out)
{
    int32_t status = kPmcOk;
    const CPmcSocketService* service = CPmcSocketService::instance(&status);
    if (service == nullptr)
        return status;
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
    int32_t status = normalize_address(first, &a);
    if (status == kPmcOk)
        status = normalize_address(second, &b);
    if (status == kPmcOk)
        *out = a->equals(b);
    if (a != nullptr)
        a->release();
    if (b != nullptr)
        b->release();
    return status;
}
