// The packet of the SNMP engine.
#include "devmgmt/snmp/CPmsSnmpPacket.h"

#include <new>
#include <utility>

#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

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
    NPms::set_err(err, status);
    return copy;
}

bool CPmsSnmpPacket::equals(const IPmsSnmpPacket* other) const
{
    if (other == nullptr)
        return false;
    const IPmsPdu* pdu = other->get_pdu();
    const IPmsSnmpTarget* target = other->get_target();
    return NPms::parts_equal(m_pdu, pdu) && NPms::parts_equal(m_target, target);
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
    return std::exchange(m_target, nullptr);
}

IPmsPdu* CPmsSnmpPacket::take_pdu()
{
    return std::exchange(m_pdu, nullptr);
}

IPmsSnmpPacket* pms_create_snmp_packet(int32_t* err)
{
    return NPms::create_object<CPmsSnmpPacket>(err);
}

IPmsSnmpPacketList* pms_create_packet_list(int32_t* err)
{
    return NPms::create_object<CPmsSnmpPacketList>(err);
}

CPmsPduList* pms_create_pdu_list(int32_t* err)
{
    return NPms::create_object<CPmsPduList>(err);
}
