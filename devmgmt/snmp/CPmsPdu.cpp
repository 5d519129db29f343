// The PDU of the SNMP engine.
#include "devmgmt/snmp/CPmsPdu.h"

#include <optional>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

namespace {

// Takes the object, ending the one held unless it is the same.
template <class T, class U>
void replace(CPmcOwned<T>& field, U* object)
{
    // Handing back the object already held, as in set_var_binds(get_var_binds()), must leave it in
    // place.
    if (field.get() != object)
        field.reset(object);
}

} // namespace

CPmsPdu::~CPmsPdu() = default;

// The request id is left as it was, and the error status becomes -1, not the 0 of a new PDU.
void CPmsPdu::clear()
{
    m_var_binds.reset();
    m_time_stamp.reset();
    m_enterprise.reset();
    // An unset type makes equals answer false for this PDU, even when it is compared with itself.
    m_type = kPmsPduUnset;
    m_error_status = -1;
    m_error_index = 0;
}

IPmsPdu* CPmsPdu::clone(int32_t* err) const
{
    return NPms::assign_into(pms_create_pdu(err), this, err);
}

// Copies the header fields first, then the list. If cloning the list fails, the old list is still
// in place but the header is already the other's.
int32_t CPmsPdu::assign(const IPmsPdu* other)
{
    if (const std::optional<int32_t> done = NPms::assign_guard(this, other))
        return *done;
    if (const int32_t status = copy_header(other); status != kPmsOk)
        return status;
    // Stays null when the other PDU has no list, so the reset at the end drops ours too.
    CPmsVarBindList* list = nullptr;
    if (const CPmsVarBindList* theirs = other->get_var_binds(); theirs != nullptr) {
        int32_t status = kPmsOk;
        list = theirs->clone(&status);
        if (list == nullptr)
            return status;
    }
    m_var_binds.reset(list);
    return kPmsOk;
}

// Copies all but the variable bindings. It can be called without assign, hence its own guard. The
// plain fields are set before the two clones, so they have already changed when one of those
// fails.
int32_t CPmsPdu::copy_header(const IPmsPdu* other)
{
    if (const std::optional<int32_t> done = NPms::assign_guard(this, other))
        return *done;
    m_type = other->get_type();
    m_request_id = other->get_request_id();
    m_error_status = other->get_error_status();
    m_error_index = other->get_error_index();
    int32_t status = kPmsOk;
    if (const IPmsValue* stamp = other->get_time_stamp(); stamp != nullptr) {
        // Cloned into a local first, so a failure leaves the time stamp held until now untouched.
        IPmsValue* copy = stamp->clone(&status);
        if (copy == nullptr)
            return status;
        m_time_stamp.reset(copy);
    }
    if (const CPmsObjectId* enterprise = other->get_enterprise(); enterprise != nullptr) {
        CPmsObjectId* copy = enterprise->clone(&status);
        if (copy == nullptr)
            return status;
        m_enterprise.reset(copy);
    }
    return kPmsOk;
}

bool CPmsPdu::equals(const IPmsPdu* other) const
{
    if (other == nullptr || m_type == kPmsPduUnset || other->get_type() != m_type)
        return false;
    // A trap is compared by time stamp and enterprise, the other types by request id and error
    // fields.
    if (m_type == kPmsPduTrap) {
        const IPmsValue* stamp = other->get_time_stamp();
        const CPmsObjectId* enterprise = other->get_enterprise();
        if (!NPms::parts_equal(m_time_stamp.get(), stamp) ||
            !NPms::parts_equal(m_enterprise.get(), enterprise))
            return false;
    } else if (m_request_id != other->get_request_id() ||
               m_error_index != other->get_error_index() ||
               m_error_status != other->get_error_status()) {
        return false;
    }
    const CPmsVarBindList* theirs = other->get_var_binds();
    // With a list missing on either side, the pointers match only when both are null; no list and
    // an existing empty list are therefore unequal.
    if (m_var_binds == nullptr || theirs == nullptr)
        return m_var_binds.get() == theirs;
    return m_var_binds->equals(theirs);
}

void CPmsPdu::set_var_binds(CPmsVarBindList* list)
{
    replace(m_var_binds, list);
}

CPmsVarBindList* CPmsPdu::take_var_binds()
{
    return m_var_binds.release();
}

// Makes the list on first use. A null result is reported as kPmsNoMemory, whatever status the
// factory gave.
int32_t CPmsPdu::ensure_list()
{
    if (m_var_binds != nullptr)
        return kPmsOk;
    int32_t status = kPmsOk;
    m_var_binds.reset(pms_create_var_bind_list(&status));
    return m_var_binds != nullptr ? kPmsOk : kPmsNoMemory;
}

// If the list cannot be made, neither object has been handed on, so both are still the caller's.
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

// Without a list neither out parameter is written, so a caller must set both before the call.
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
    return m_time_stamp.release();
}

CPmsObjectId* CPmsPdu::take_enterprise()
{
    return m_enterprise.release();
}

// Ownership passes only with kPmsOk; on kPmsBadArgument the caller still holds the value. Null is
// refused, so this cannot remove a time stamp.
int32_t CPmsPdu::set_time_stamp(IPmsValue* value)
{
    if (value == nullptr || value->type() != kPmsTimeTicksType)
        return kPmsBadArgument;
    replace(m_time_stamp, value);
    return kPmsOk;
}

int32_t CPmsPdu::set_enterprise(IPmsValue* value)
{
    if (value == nullptr || value->type() != kPmsObjectIdType)
        return kPmsBadArgument;
    void* part = nullptr;
    // The cast from void* below holds only if this face stores exactly a CPmsObjectId pointer,
    // which is why the type is checked first.
    value->query_face(kPmsFaceOid, &part);
    replace(m_enterprise, static_cast<CPmsObjectId*>(part));
    return kPmsOk;
}

IPmsPdu* pms_create_pdu(int32_t* err)
{
    return NPms::create_object<CPmsPdu>(err);
}
