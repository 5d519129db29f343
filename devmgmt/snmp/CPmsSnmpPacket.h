// The packet of the SNMP engine.
#pragma once

#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/IPmsSnmpPacket.h"

// Declares a packet that owns one PDU and one target, both null until set. Getters lend a part,
// setters take it over and the take_ methods give it up. Plain copying is disabled; clone is the
// way to a second packet.
class CPmsSnmpPacket : public IPmsSnmpPacket
{
public:
    CPmsSnmpPacket() = default;
    CPmsSnmpPacket(const CPmsSnmpPacket&) = delete;
    CPmsSnmpPacket& operator=(const CPmsSnmpPacket&) = delete;
    virtual ~CPmsSnmpPacket();

    void release() override { delete this; }
    IPmsSnmpPacket* clone(int32_t* err) const override;
    bool equals(const IPmsSnmpPacket* other) const override;
    void set_target(IPmsSnmpTarget* target) override;
    void set_pdu(IPmsPdu* pdu) override;
    IPmsSnmpTarget* take_target() override;
    IPmsPdu* take_pdu() override;
    IPmsSnmpTarget* get_target() const override { return m_target.get(); }
    IPmsPdu* get_pdu() const override { return m_pdu.get(); }

private:
    CPmcOwned<IPmsPdu> m_pdu;
    CPmcOwned<IPmsSnmpTarget> m_target;
};
