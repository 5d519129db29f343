// The find-device object's broadcast.
#include "devmgmt/snmp/CPmcFindDeviceSnmp.h"

#include <new>

#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/RequestSession.h"

// Finds devices by broadcasting one SNMP GET and handing back the answers. Target and PDU live in
// m_core: init and add_oid_string pass their arguments on to it, and send_broad_cast gives both to
// a session dispatcher made for that call. The object is made on the heap here and release deletes
// it, so it must not be touched afterwards.
CPmcFindDeviceSnmp* pmc_create_find_device_snmp(int32_t* error)
{
    auto* object = new (std::nothrow) CPmcFindDeviceSnmp;
    if (error != nullptr)
        *error = object != nullptr ? kPmsOk : kPmsNoMemory;
    return object;
}

void CPmcFindDeviceSnmp::release()
{
    delete this;
}

void CPmcFindDeviceSnmp::set_community(const char* text)
{
    m_core.set_community(text);
}

int32_t CPmcFindDeviceSnmp::init(const char* address, EProtocol kind, uint16_t port,
                                 int32_t snmp_mode, const PmcUsmData* usm, int32_t timeout_ms,
                                 int32_t retries, uint32_t max_message_size)
{
    return m_core.init(address, kind, port, snmp_mode, usm, timeout_ms, retries, max_message_size);
}

int32_t CPmcFindDeviceSnmp::add_oid_string(const char* oid)
{
    return m_core.add_oid(oid, true);
}

int32_t CPmcFindDeviceSnmp::send_broad_cast(IPmsSnmpPacketList** answers)
{
    IPmsSnmpTarget* target = m_core.target();
    if (answers == nullptr || m_core.m_pdu == nullptr || target == nullptr)
        return kPmsBadArgument;
    m_core.m_pdu->set_type(kPmsPduGet);
    int32_t code = kPmsOk;
    // The owner ends the dispatcher on every return path; when none is made, code holds the
    // reason.
    const CPmcOwned<SessionDispatcher> dispatcher(pmc_create_session_dispatcher(&code));
    if (dispatcher == nullptr)
        return code;
    // Collected in a local, so that only a success writes to the caller's pointer.
    IPmsSnmpPacketList* list = nullptr;
    code = dispatcher->send_broad_cast_sync(m_core.m_pdu.get(), target, &list);
    if (code == kPmsOk)
        *answers = list;
    return code;
}

int32_t CPmcFindDeviceSnmp::get_protocol(const char* address, EProtocol* kind)
{
    return pmc_get_protocol(address, kind);
}
