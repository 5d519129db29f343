// One variable binding.
#include "devmgmt/snmp/CPmsVarBind.h"

#include <new>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/PmsStatus.h"

// Defined here because the header only forward-declares the OID and value classes, and destroying
// their owners needs the full types.
CPmsVarBind::~CPmsVarBind() = default;

void CPmsVarBind::release()
{
    delete this;
}

CPmsVarBind* CPmsVarBind::clone(int32_t* err) const
{
    int32_t status = kPmsOk;
    CPmcOwned<CPmsVarBind> copy(pms_create_var_bind(&status));
    // One status runs through both copies. A failed OID copy skips the value copy, which could
    // otherwise overwrite the error.
    if (copy != nullptr && m_oid != nullptr)
        copy->m_oid.reset(m_oid->clone(&status));
    if (copy != nullptr && status == kPmsOk && m_value != nullptr)
        copy->m_value.reset(m_value->clone(&status));
    if (copy != nullptr)
        copy->m_status = m_status;
    if (err != nullptr)
        *err = status;
    // On failure the half-built copy stays with its local owner and is released on return.
    return status == kPmsOk ? copy.release() : nullptr;
}

bool CPmsVarBind::equals(const CPmsVarBind* other) const
{
    if (other == nullptr)
        return false;
    // When either side is null the pointers themselves are compared, which is true only if both
    // are null; equals is called only on two real objects.
    const bool values = m_value == nullptr || other->m_value == nullptr
                            ? m_value == other->m_value
                            : m_value->equals(other->m_value.get());
    const bool oids = m_oid == nullptr || other->m_oid == nullptr
                          ? m_oid == other->m_oid
                          : m_oid->equals(other->m_oid.get());
    return values && oids && m_status == other->m_status;
}

int32_t CPmsVarBind::set(CPmsObjectId* oid, IPmsValue* value)
{
    // The NULL value is made before anything is stored, so a failure leaves the binding as it was.
    if (value == nullptr) {
        int32_t status = kPmsOk;
        value = pms_create_value(kPmsNullType, &status);
        if (value == nullptr)
            return kPmsNoMemory;
    }
    set_oid(oid);
    set_value(value);
    return kPmsOk;
}

void CPmsVarBind::detach(CPmsObjectId** oid, IPmsValue** value)
{
    // Giving up ownership first keeps the resets below from releasing what the caller has just
    // received.
    if (oid != nullptr)
        *oid = m_oid.release();
    if (value != nullptr)
        *value = m_value.release();
    m_oid.reset();
    m_value.reset();
}

void CPmsVarBind::set_oid(CPmsObjectId* oid)
{
    // Setting the object already held must change nothing; it must not be released and then kept.
    if (m_oid.get() != oid)
        m_oid.reset(oid);
}

void CPmsVarBind::set_value(IPmsValue* value)
{
    if (m_value.get() != value)
        m_value.reset(value);
}

CPmsVarBind* pms_create_var_bind(int32_t* err)
{
    auto* bind = new (std::nothrow) CPmsVarBind;
    if (err != nullptr)
        *err = bind != nullptr ? kPmsOk : kPmsNoMemory;
    return bind;
}
