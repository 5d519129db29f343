// The packet of the SNMP engine.
#include "devmgmt/snmp/CPmsSnmpPacket.h"

#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/CPmsList.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

// Keeps a PDU and a target together as one owned pair, either of which may be absent. Setting a
// part ends the previous one unless it is the same object, and taking a part hands it to the
// caller and leaves the packet without it. Cloning and comparing go through both parts, and the
// factories at the end make packets and lists.
CPmsSnmpPacket::~CPmsSnmpPacket() = default;

IPmsSnmpPacket* CPmsSnmpPacket::clone(int32_t* err) const
{
    return NPms::fill_or_end(NPms::create_object<CPmsSnmpPacket>(err), err,
                             [this](CPmsSnmpPacket& copy) {
                                 int32_t status = kPmsOk;
                                 // status starts as kPmsOk and changes only through a clone, so an
                                 // absent part stays null in the copy and is no error.
                                 if (m_target != nullptr)
                                     copy.m_target.reset(m_target->clone(&status));
                                 // Skipped after a failed target clone, so that the first failure
                                 // is the status returned.
                                 if (status == kPmsOk && m_pdu != nullptr)
                                     copy.m_pdu.reset(m_pdu->clone(&status));
                                 return status;
                             });
}

bool CPmsSnmpPacket::equals(const IPmsSnmpPacket* other) const
{
    if (other == nullptr)
        return false;
    const IPmsPdu* pdu = other->get_pdu();
    const IPmsSnmpTarget* target = other->get_target();
    return NPms::parts_equal(m_pdu.get(), pdu) && NPms::parts_equal(m_target.get(), target);
}

void CPmsSnmpPacket::set_target(IPmsSnmpTarget* target)
{
    if (m_target.get() != target)
        m_target.reset(target);
}

void CPmsSnmpPacket::set_pdu(IPmsPdu* pdu)
{
    if (m_pdu.get() != pdu)
        m_pdu.reset(pdu);
}

IPmsSnmpTarget* CPmsSnmpPacket::take_target()
{
    return m_target.release();
}

IPmsPdu* CPmsSnmpPacket::take_pdu()
{
    return m_pdu.release();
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
