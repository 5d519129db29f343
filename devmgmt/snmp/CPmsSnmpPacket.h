// The packet of the SNMP engine.
#pragma once

#include "devmgmt/snmp/IPmsSnmpPacket.h"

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
    IPmsSnmpTarget* get_target() const override { return m_target; }
    IPmsPdu* get_pdu() const override { return m_pdu; }

private:
    IPmsPdu* m_pdu = nullptr;
    IPmsSnmpTarget* m_target = nullptr;
};
