// A request or answer: a PDU and the target it goes to or came from, both owned.
#pragma once

#include <cstdint>

class IPmsPdu;
class IPmsSnmpTarget;

class IPmsSnmpPacket
{
public:
    // Releases PDU, target and packet.
    virtual void release() = 0;
    // Clones of target and PDU; a failing clone gives null with its status.
    [[nodiscard]] virtual IPmsSnmpPacket* clone(int32_t* err) const = 0;
    // PDUs equal or both absent, targets equal or both absent.
    [[nodiscard]] virtual bool equals(const IPmsSnmpPacket* other) const = 0;
    virtual void set_target(IPmsSnmpTarget* target) = 0;
    virtual void set_pdu(IPmsPdu* pdu) = 0;
    [[nodiscard]] virtual IPmsSnmpTarget* take_target() = 0;
    [[nodiscard]] virtual IPmsPdu* take_pdu() = 0;
    [[nodiscard]] virtual IPmsSnmpTarget* get_target() const = 0;
    [[nodiscard]] virtual IPmsPdu* get_pdu() const = 0;

protected:
    ~IPmsSnmpPacket() = default;
};

// err 0, or -3 and null.
[[nodiscard]] IPmsSnmpPacket* pms_create_snmp_packet(int32_t* err);
