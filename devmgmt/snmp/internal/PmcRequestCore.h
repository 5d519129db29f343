// What the get-data and find-device objects share: the address, the target, the reused PDU,
// the community text and their set-up.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmsTarget.h"
#include "devmgmt/snmp/IPmsPdu.h"

struct PmcUsmData;

// The largest messages the library asks for: IPv4 and IPv6, and every other kind (IPX).
constexpr uint32_t kPmcMaxMessageIp = 1400;
constexpr uint32_t kPmcMaxMessageOther = 546;
// The community field, with its zero.
constexpr size_t kPmcCommunityCapacity = 256;

class CPmcRequestCore
{
public:
    CPmcRequestCore();
    ~CPmcRequestCore();
    CPmcRequestCore(const CPmcRequestCore&) = delete;
    CPmcRequestCore& operator=(const CPmcRequestCore&) = delete;

    // Cut at the field's capacity - 1; null gives the empty text.
    void set_community(const char* text);
    // Address, target and PDU; -2 when already done, else the first failure (the members made
    // so far stay, for the destructor).
    int32_t init(const char* address, IPmcNetworkAddress::EProtocol kind, uint16_t port,
                 int32_t snmp_mode, const PmcUsmData* usm, int32_t timeout_ms, int32_t retries,
                 uint32_t max_message_size);
    // The USM target for SNMP mode 2, else the community target; null before init.
    [[nodiscard]] IPmsSnmpTarget* target() const;
    // An OID of the text, with ".0" (or "0" for an empty text) when instance is set, and a NULL
    // value at the end of the PDU; -2 for an invalid text or before init.
    int32_t add_oid(const char* text, bool instance);

    CPmcOwned<IPmsPdu> m_pdu;
    CPmcOwned<CPmsCommunityTarget> m_community_target;
    CPmcOwned<CPmsUsmTarget> m_usm_target;
    CPmcOwned<IPmcNetworkAddress> m_address;
    char m_community[kPmcCommunityCapacity] = {};
    int32_t m_snmp_mode = -1;
};

// The maximum message size init gives the target: 0 and sizes above the kind's limit take it.
[[nodiscard]] uint32_t pmc_max_message_size(IPmcNetworkAddress::EProtocol kind, uint32_t asked);
// The kind of an address text, by the socket service.
int32_t pmc_get_protocol(const char* text, IPmcNetworkAddress::EProtocol* kind);
