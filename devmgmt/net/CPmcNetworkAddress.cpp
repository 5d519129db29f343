// The library's network address object.
#include "devmgmt/net/CPmcNetworkAddress.h"

#include <cstring>
#include <new>

#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/net/PmcNetStatus.h"
#include "devmgmt/net/PmcOwned.h"

namespace {

using EProtocol = IPmcNetworkAddress::EProtocol;

// Hexadecimal letters kept in lower case, so that IPX and IPv6 texts compare alike.
int32_t lowered_copy(const char* text, CPmsOctetBuffer& out)
{
    // Here strlen reads the text, so it must not be null; set_address_text and set_address both
    // check before calling.
    const size_t length = std::strlen(text);
    if (out.set(text, length) != 0)
        return kPmcNoMemory;
    // The copy is ours alone: lowered in place.
    auto* bytes = const_cast<uint8_t*>(out.data());
    // Only A to F change, so "FE80::1" becomes "fe80::1" while letters past F keep their case.
    for (size_t i = 0; i < length; ++i)
        if (bytes[i] >= 'A' && bytes[i] <= 'F')
            bytes[i] = static_cast<uint8_t>(bytes[i] - 'A' + 'a');
    return kPmcOk;
}

// Replaces the text by a prepared buffer; -3 keeps the old one.
int32_t replace_text(CPmsOctetBuffer& text, const CPmsOctetBuffer& fresh)
{
    return text.set(fresh.data(), fresh.length()) == 0 ? kPmcOk : kPmcNoMemory;
}

// One pair, read in both directions by the two lookups at the end; a protocol or family without a
// row gets their default, 0 or None.
struct CFamilyRow
{
    EProtocol protocol;
    int32_t family;
};
constexpr CFamilyRow kFamilies[] = {
    {EProtocol::IPv4, 2},
    {EProtocol::IPX, 6},
    {EProtocol::IPv6, 23},
};

} // namespace

// The new text is copied and its kind found before any member changes, so a failure on the way
// leaves the address as it was. A protocol already held is binding: an IPv4 address given an IPv6
// text keeps its old text and returns an error. With None held, the text's own kind is adopted.
int32_t CPmcNetworkAddress::set_address_text(const char* text)
{
    if (text == nullptr)
        return kPmcBadArgument;
    CPmsOctetBuffer fresh;
    if (const int32_t status = lowered_copy(text, fresh); status != kPmcOk)
        return status;
    EProtocol kind = EProtocol::None;
    if (const int32_t status = get_address_kind(text, &kind); status != kPmcOk)
        return status;
    if (m_protocol != EProtocol::None && m_protocol != kind)
        return kPmcBadArgument;
    if (const int32_t status = replace_text(m_text, fresh); status != kPmcOk)
        return status;
    if (m_protocol == EProtocol::None)
        m_protocol = kind;
    return kPmcOk;
}

// The text is stored without asking the service about it, so the caller answers for its fitting
// the protocol. None and port 0 mean "leave as is": on an address with port 161, a call with port
// 0 keeps 161. Clearing either takes set_protocol or set_port.
int32_t CPmcNetworkAddress::set_address(const char* text, EProtocol protocol, uint16_t port)
{
    if (text == nullptr)
        return kPmcBadArgument;
    CPmsOctetBuffer fresh;
    if (const int32_t status = lowered_copy(text, fresh); status != kPmcOk)
        return status;
    if (const int32_t status = replace_text(m_text, fresh); status != kPmcOk)
        return status;
    if (protocol != EProtocol::None)
        m_protocol = protocol;
    if (port != 0)
        m_port = port;
    return kPmcOk;
}

int32_t CPmcNetworkAddress::get_address(CPmsOctetBuffer** text, EProtocol* protocol,
                                        uint16_t* port) const
{
    if (text == nullptr)
        return kPmcBadArgument;
    *text = nullptr;
    // The optional results are filled before the text is cloned, so they hold values even when the
    // clone fails.
    if (protocol != nullptr)
        *protocol = m_protocol;
    if (port != nullptr)
        *port = m_port;
    return m_text.clone(text) == 0 ? kPmcOk : kPmcNoMemory;
}

int32_t CPmcNetworkAddress::set_protocol(EProtocol protocol)
{
    m_protocol = protocol;
    return kPmcOk;
}

int32_t CPmcNetworkAddress::set_port(uint16_t port)
{
    m_port = port;
    return kPmcOk;
}

// Hosts are compared in canonical form, so a text the service cannot normalise equals nothing, not
// even itself. The port test is one-sided: with port 161 here, an other with port 0 matches, but
// with port 0 here, an other with port 161 does not.
bool CPmcNetworkAddress::equals(const IPmcNetworkAddress* other) const
{
    if (other == nullptr)
        return false;
    bool same = false;
    if (is_same_host(get_address_buffer()->text(), other->get_address_buffer()->text(), &same) !=
        kPmcOk)
        return false;
    return same && m_protocol == other->get_protocol() &&
           (other->get_port() == 0 || other->get_port() == m_port);
}

int32_t CPmcNetworkAddress::clone(IPmcNetworkAddress** out) const
{
    if (out == nullptr)
        return kPmcBadArgument;
    *out = nullptr;
    // The owner holds the copy until it is complete, so *out stays null if the text cannot be
    // copied.
    CPmcOwned<CPmcNetworkAddress> copy(new (std::nothrow) CPmcNetworkAddress);
    if (copy == nullptr)
        return kPmcBadArgument;
    if (const int32_t status = replace_text(copy->m_text, m_text); status != kPmcOk)
        return status;
    copy->m_protocol = m_protocol;
    copy->m_port = m_port;
    *out = copy.release();
    return kPmcOk;
}

bool CPmcNetworkAddress::is_valid() const
{
    bool valid = false;
    return is_address(m_text.text(), &valid) == kPmcOk && valid;
}

int32_t CPmcNetworkAddress::normalize()
{
    CPmsOctetBuffer* made = nullptr;
    const int32_t status = normalize_address(m_text.text(), &made);
    // Owned before the status is looked at, so both paths below release the buffer; replace_text
    // makes its own copy of the text.
    const CPmcOwned<CPmsOctetBuffer> canonical(made);
    if (status != kPmcOk)
        return status;
    return replace_text(m_text, *canonical);
}

const char* CPmcNetworkAddress::get_text() const
{
    // An empty text reads as null here, not as an empty string.
    return m_text.length() == 0 ? nullptr : m_text.text();
}

IPmcNetworkAddress* pmc_create_network_address(int32_t* error)
{
    auto* address = new (std::nothrow) CPmcNetworkAddress;
    if (error != nullptr)
        *error = address != nullptr ? kPmcOk : kPmcNoMemory;
    return address;
}

IPmcNetworkAddress* pmc_create_network_address(const char* host, uint16_t port, int32_t* error)
{
    auto report = [&](int32_t status) {
        if (error != nullptr)
            *error = status;
    };
    EProtocol kind = EProtocol::None;
    // This also turns away a null host, before anything is allocated.
    if (const int32_t status = get_address_kind(host, &kind); status != kPmcOk) {
        report(status);
        return nullptr;
    }
    CPmcOwned<CPmcNetworkAddress> address(new (std::nothrow) CPmcNetworkAddress);
    if (address == nullptr) {
        report(kPmcNoMemory);
        return nullptr;
    }
    if (const int32_t status = address->set_address(host, kind, port); status != kPmcOk) {
        report(status);
        return nullptr;
    }
    report(kPmcOk);
    return address.release();
}

int32_t pmc_family_of_protocol(IPmcNetworkAddress::EProtocol protocol)
{
    for (const CFamilyRow& row : kFamilies)
        if (row.protocol == protocol)
            return row.family;
    return 0;
}

IPmcNetworkAddress::EProtocol pmc_protocol_of_family(int32_t family)
{
    for (const CFamilyRow& row : kFamilies)
        if (row.family == family)
            return row.protocol;
    return EProtocol::None;
}
