// The PDU of the SNMP engine.
#include "devmgmt/snmp/CPmsPdu.h"

#include <utility>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

namespace {

template <class T>
void release_field(T*& field)
{
    if (field != nullptr)
        field->release();
    field = nullptr;
}

} // namespace

CPmsPdu::~CPmsPdu()
{
    release_field(m_var_binds);
    release_field(m_time_stamp);
    release_field(m_enterprise);
}

void CPmsPdu::clear()
{
    release_field(m_var_binds);
    release_field(m_time_stamp);
    release_field(m_enterprise);
    m_type = kPmsPduUnset;
    m_error_status = -1;
    m_error_index = 0;
}

IPmsPdu* CPmsPdu::clone(int32_t* err) const
{
    return NPms::assign_into(pms_create_pdu(err), this, err);
}

int32_t CPmsPdu::assign(const IPmsPdu* other)
{
    if (other == nullptr)
        return kPmsBadArgument;
    if (other == this)
        return kPmsOk;
    if (const int32_t status = copy_header(other); status != kPmsOk)
        return status;
    CPmsVarBindList* list = nullptr;
    if (const CPmsVarBindList* theirs = other->get_var_binds(); theirs != nullptr) {
        int32_t status = kPmsOk;
        list = theirs->clone(&status);
        if (list == nullptr)
            return status;
    }
    set_var_binds(list);
    return kPmsOk;
}

int32_t CPmsPdu::copy_header(const IPmsPdu* other)
{
    if (other == nullptr)
        return kPmsBadArgument;
    if (other == this)
        return kPmsOk;
    m_type = other->get_type();
    m_request_id = other->get_request_id();
    m_error_status = other->get_error_status();
    m_error_index = other->get_error_index();
    int32_t status = kPmsOk;
    if (const IPmsValue* stamp = other->get_time_stamp(); stamp != nullptr) {
        IPmsValue* copy = stamp->clone(&status);
        if (copy == nullptr)
            return status;
        release_field(m_time_stamp);
        m_time_stamp = copy;
    }
    if (const CPmsObjectId* enterprise = other->get_enterprise(); enterprise != nullptr) {
        CPmsObjectId* copy = enterprise->clone(&status);
        if (copy == nullptr)
            return status;
        release_field(m_enterprise);
        m_enterprise = copy;
    }
    return kPmsOk;
}

bool CPmsPdu::equals(const IPmsPdu* other) const
{
    if (other == nullptr || m_type == kPmsPduUnset || other->get_type() != m_type)
        return false;
    if (m_type == kPmsPduTrap) {
        const IPmsValue* stamp = other->get_time_stamp();
        const CPmsObjectId* enterprise = other->get_enterprise();
        if (!NPms::parts_equal(m_time_stamp, stamp) || !NPms::parts_equal(m_enterprise, enterprise))
            return false;
    } else if (m_request_id != other->get_request_id() ||
               m_error_index != other->get_error_index() ||
               m_error_status != other->get_error_status()) {
        return false;
    }
    const CPmsVarBindList* theirs = other->get_var_binds();
    if (m_var_binds == nullptr || theirs == nullptr)
        return m_var_binds == theirs;
    return m_var_binds->equals(theirs);
}

void CPmsPdu::set_var_binds(CPmsVarBindList* list)
{
    if (m_var_binds != list)
        release_field(m_var_binds);
    m_var_binds = list;
}

CPmsVarBindList* CPmsPdu::take_var_binds()
{
    CPmsVarBindList* list = m_var_binds;
    m_var_binds = nullptr;
    return list;
}

int32_t CPmsPdu::ensure_list()
{
    if (m_var_binds != nullptr)
        return kPmsOk;
    int32_t status = kPmsOk;
    m_var_binds = pms_create_var_bind_list(&status);
    return m_var_binds != nullptr ? kPmsOk : kPmsNoMemory;
}

int32_t CPmsPdu::add(CPmsObjectId* oid, IPmsValue* value)
{
    if (const int32_t status = ensure_list(); status != kPmsOk)
        return status;
    return m_var_binds->add(oid, value);
}

int32_t CPmsPdu::push_back(CPmsVarBind* bind)
{
    if (const int32_t status = ensure_list(); status != kPmsOk)
        return status;
    return m_var_binds->push_back(bind);
}

int32_t CPmsPdu::add_front(CPmsObjectId* oid, IPmsValue* value)
{
    if (const int32_t status = ensure_list(); status != kPmsOk)
        return status;
    return m_var_binds->add_front(oid, value);
}

int32_t CPmsPdu::push_front(CPmsVarBind* bind)
{
    if (const int32_t status = ensure_list(); status != kPmsOk)
        return status;
    return m_var_binds->push_front(bind);
}

void CPmsPdu::pop_front_detach(CPmsObjectId** oid, IPmsValue** value)
{
    if (m_var_binds != nullptr)
        m_var_binds->pop_front_detach(oid, value);
}

CPmsVarBind* CPmsPdu::pop_front()
{
    return m_var_binds != nullptr ? m_var_binds->pop_front() : nullptr;
}

IPmsValue* CPmsPdu::take_time_stamp()
{
    return std::exchange(m_time_stamp, nullptr);
}

CPmsObjectId* CPmsPdu::take_enterprise()
{
    return std::exchange(m_enterprise, nullptr);
}

int32_t CPmsPdu::set_time_stamp(IPmsValue* value)
{
    if (value == nullptr || value->type() != kPmsTimeTicksType)
        return kPmsBadArgument;
    if (m_time_stamp != value)
        release_field(m_time_stamp);
    m_time_stamp = value;
    return kPmsOk;
}

int32_t CPmsPdu::set_enterprise(IPmsValue* value)
{
    if (value == nullptr || value->type() != kPmsObjectIdType)
        return kPmsBadArgument;
    void* part = nullptr;
    value->query_face(kPmsFaceOid, &part);
    auto* oid = static_cast<CPmsObjectId*>(part);
    if (m_enterprise != oid)
        release_field(m_enterprise);
    m_enterprise = oid;
    return kPmsOk;
}

IPmsPdu* pms_create_pdu(int32_t* err)
{
    return NPms::create_object<CPmsPdu>(err);
}
