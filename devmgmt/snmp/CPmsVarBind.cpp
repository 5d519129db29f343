// One variable binding.
#include "devmgmt/snmp/CPmsVarBind.h"

#include <new>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/PmsStatus.h"

CPmsVarBind::~CPmsVarBind()
{
    if (m_oid != nullptr)
        m_oid->release();
    if (m_value != nullptr)
        m_value->release();
}

void CPmsVarBind::release()
{
    delete this;
}

CPmsVarBind* CPmsVarBind::clone(int32_t* err) const
{
    int32_t status = kPmsOk;
    CPmsVarBind* copy = pms_create_var_bind(&status);
    CPmsObjectId* oid = nullptr;
    IPmsValue* value = nullptr;
    if (copy != nullptr && m_oid != nullptr)
        oid = m_oid->clone(&status);
    if (copy != nullptr && status == kPmsOk && m_value != nullptr)
        value = m_value->clone(&status);
    if (copy != nullptr && status == kPmsOk) {
        copy->m_oid = oid;
        copy->m_value = value;
        copy->m_status = m_status;
    } else {
        if (oid != nullptr)
            oid->release();
        if (value != nullptr)
            value->release();
        if (copy != nullptr)
            copy->release();
        copy = nullptr;
    }
    if (err != nullptr)
        *err = status;
    return copy;
}

bool CPmsVarBind::equals(const CPmsVarBind* other) const
{
    if (other == nullptr)
        return false;
    const bool values = m_value == nullptr || other->m_value == nullptr
                            ? m_value == other->m_value
                            : m_value->equals(other->m_value);
    const bool oids = m_oid == nullptr || other->m_oid == nullptr ? m_oid == other->m_oid
                                                                  : m_oid->equals(other->m_oid);
    return values && oids && m_status == other->m_status;
}

int32_t CPmsVarBind::set(CPmsObjectId* oid, IPmsValue* value)
{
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
    if (oid != nullptr)
        *oid = m_oid;
    else if (m_oid != nullptr)
        m_oid->release();
    if (value != nullptr)
        *value = m_value;
    else if (m_value != nullptr)
        m_value->release();
    m_oid = nullptr;
    m_value = nullptr;
}

void CPmsVarBind::set_oid(CPmsObjectId* oid)
{
    if (m_oid != nullptr && m_oid != oid)
        m_oid->release();
    m_oid = oid;
}

void CPmsVarBind::set_value(IPmsValue* value)
{
    if (m_value != nullptr && m_value != value)
        m_value->release();
    m_value = value;
}

CPmsVarBind* pms_create_var_bind(int32_t* err)
{
    auto* bind = new (std::nothrow) CPmsVarBind;
    if (err != nullptr)
        *err = bind != nullptr ? kPmsOk : kPmsNoMemory;
    return bind;
}
