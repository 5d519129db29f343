// The codec interface that the BER encoder and decoder share.
#pragma once

#include <cstdint>

#include "devmgmt/snmp/IPmsSnmpTarget.h"

class CPmsRawPacket;
class CPmsVarBind;
class CPmsVarBindList;
class IPmsPdu;
class IPmsSnmpPacket;

// Results: 0, -2 bad argument, -3 out of memory, -5 unsupported, -211 the message does not fit
// the target's maximum size, -250 malformed input.
class IPmsBerCodec : public IPmsTargetVisitor
{
public:
    // translate_community_header: version and community; translate_usm_header: always -5.
    virtual ~IPmsBerCodec() = default;
    // Deletes the object.
    virtual void destroy() = 0;
    // One whole message between the raw packet buffer and the packet.
    virtual int32_t translate_packet(IPmsSnmpPacket* packet) = 0;
    virtual int32_t translate_pdu(IPmsPdu* pdu) = 0;
    virtual int32_t translate_var_bind_list(CPmsVarBindList* list) = 0;
    virtual int32_t translate_var_bind(CPmsVarBind* bind) = 0;
    // request-id, error-status, error-index.
    virtual int32_t translate_request_fields(IPmsPdu* pdu) = 0;
    // enterprise, agent-addr, generic-trap, specific-trap, time-stamp.
    virtual int32_t translate_v1_trap_fields(IPmsPdu* pdu) = 0;
    // Always -5: SNMPv2 traps are neither written nor read.
    virtual int32_t translate_v2_trap_fields(IPmsPdu* pdu) = 0;
};
