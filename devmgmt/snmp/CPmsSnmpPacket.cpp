// The packet of the SNMP engine.
#include "devmgmt/snmp/CPmsSnmpPacket.h"

#include <new>

#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"
#include "devmgmt/snmp/PmsStatus.h"

CPmsSnmpPacket::~CPmsSnmpPacket()
{
    if (m_pdu != nullptr)
        m_pdu->release();
    if (m_target != nullptr)
        m_target->release();
}

IPmsSnmpPacket* CPmsSnmpPacket::clone(int32_t* err) const
{
    int32_t status = kPmsOk;
    auto* copy = new (std::nothrow) CPmsSnmpPacket;
    if (copy == nullptr)
        status = kPmsNoMemory;
    if (copy != nullptr && m_target != nullptr) {
        copy->m_target = m_target->clone(&status);
    }
    if (copy != nullptr && status == kPmsOk && m_pdu != nullptr)
        copy->m_pdu = m_pdu->clone(&status);
    if (status != kPmsOk && copy != nullptr) {
        copy->release();
        copy = nullptr;
    }
    if (err != nullptr)
        *err = status;
    return copy;
}

bool CPmsSnmpPacket::equals(const IPmsSnmpPacket* other) const
{
    if (other == nullptr)
        return false;
    const IPmsPdu* pdu = other->get_pdu();
    const IPmsSnmpTarget* target = other->get_target();
    const bool pdus = m_pdu == nullptr || pdu == nullptr ? m_pdu == pdu : m_pdu->equals(pdu);
    const bool targets =
        m_target == nullptr || target == nullptr ? m_target == target : m_target->equals(target);
    return pdus && targets;
}

void CPmsSnmpPacket::set_target(IPmsSnmpTarget* target)
{
    if (m_target != nullptr && m_target != target)
        m_target->release();
    m_target = target;
}

void CPmsSnmpPacket::set_pdu(IPmsPdu* pdu)
{
    if (m_pdu != nullptr && m_pdu != pdu)
        m_pdu->release();
    m_pdu = pdu;
}

IPmsSnmpTarget* CPmsSnmpPacket::take_target()
{
    IPmsSnmpTarget* target = m_target;
    m_target = nullptr;
    return target;
}

IPmsPdu* CPmsSnmpPacket::take_pdu()
{
    IPmsPdu* pdu = m_pdu;
    m_pdu = nullptr;
    return pdu;
}

IPmsSnmpPacket* pms_create_snmp_packet(int32_t* err)
{
    auto* packet = new (std::nothrow) CPmsSnmpPacket;
    if (err != nullptr)
        *err = packet != nullptr ? kPmsOk : kPmsNoMemory;
    return packet;
}

IPmsSnmpPacketList* pms_create_packet_list(int32_t* err)
{
    auto* list = new (std::nothrow) CPmsSnmpPacketList;
    if (err != nullptr)
        *err = list != nullptr ? kPmsOk : kPmsNoMemory;
    return list;
}

CPmsPduList* pms_create_pdu_list(int32_t* err)
{
    auto* list = new (std::nothrow) CPmsPduList;
    if (err != nullptr)
        *err = list != nullptr ? kPmsOk : kPmsNoMemory;
    return list;
}
