// The session interface shared by the dispatcher and the sessions it hands requests to.
#pragma once

#include <cstdint>

#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"

// Status codes of the sessions, beside those of PmsStatus.h and the socket layer.
constexpr int32_t kPmsTooBig = -210;         // the agent answered tooBig (inside the session)
constexpr int32_t kPmsCannotSplit = -212;    // the request cannot be split any further
constexpr int32_t kPmsOtherRequestId = -251; // the last answer carried another request-id

class IPmsRequestSession
{
public:
    virtual void release() = 0;
    // One request and its answer: on success the PDU holds the answer; the target is unchanged.
    virtual int32_t send_sync(IPmsPdu* pdu, IPmsSnmpTarget* target) = 0;
    virtual int32_t send_sync(IPmsSnmpPacket* packet) = 0;
    virtual int32_t send_broad_cast_sync(IPmsSnmpPacket* packet, IPmsSnmpPacketList** out) = 0;
    // One answer per answering address, in a new list the caller owns (possibly empty).
    virtual int32_t send_broad_cast_sync(IPmsPdu* pdu, IPmsSnmpTarget* target,
                                         IPmsSnmpPacketList** out) = 0;

protected:
    virtual ~IPmsRequestSession() = default;
};

// The request-id of the next request: 0 for the first of the process, then one more each call
// (atomic; wraps at the 32-bit limit).
[[nodiscard]] int32_t pms_next_request_id();
