// The find-device object: one GET broadcast (or sent to one address), one answer packet per
// answering agent.
#pragma once

#include <cstdint>

#include "devmgmt/net/IPmcNetworkAddress.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/internal/PmcRequestCore.h"

// Create, ask get_protocol, set the community, init (port 161, or 36879 for IPX), add the
// OIDs, send_broad_cast, walk the list and release it and the object. One thread; not copied.
class CPmcFindDeviceSnmp
{
public:
    using EProtocol = IPmcNetworkAddress::EProtocol;

    virtual void release();
    // As the get-data object's: at most 255 characters.
    virtual void set_community(const char* text);
    // The get-data object's set-up.
    virtual int32_t init(const char* address, EProtocol kind, uint16_t port, int32_t snmp_mode,
                         const PmcUsmData* usm, int32_t timeout_ms, int32_t retries,
                         uint32_t max_message_size);
    // A binding of the OID followed by ".0" (an empty text gives "0") and a NULL value; -2 for
    // an invalid text.
    virtual int32_t add_oid_string(const char* oid);
    // A GET to the address collected for the full time-out of every try. On 0 *answers
    // receives the list (the caller's; empty when nobody answered); on failure it is left as
    // it was.
    virtual int32_t send_broad_cast(IPmsSnmpPacketList** answers);
    virtual int32_t get_protocol(const char* address, EProtocol* kind);
    virtual ~CPmcFindDeviceSnmp() = default;

    CPmcFindDeviceSnmp() = default;
    CPmcFindDeviceSnmp(const CPmcFindDeviceSnmp&) = delete;
    CPmcFindDeviceSnmp& operator=(const CPmcFindDeviceSnmp&) = delete;

    // For tests: the target init made, lent.
    [[nodiscard]] IPmsSnmpTarget* get_target() const { return m_core.target(); }
    [[nodiscard]] IPmsPdu* get_pdu() const { return m_core.m_pdu.get(); }

private:
    CPmcRequestCore m_core;
};

// A new find-device object with community "public"; null with -3 in *error (may be null).
[[nodiscard]] CPmcFindDeviceSnmp* pmc_create_find_device_snmp(int32_t* error = nullptr);
