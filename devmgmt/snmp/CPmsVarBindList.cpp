// The variable-binding list of a PDU.
#include "devmgmt/snmp/CPmsVarBindList.h"

#include <cstddef>
#include <new>

#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/IPmsPdu.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/internal/PmsObjects.h"

namespace {

using NPms::set_err;

// Binds the pair and hands the binding to the insert; on failure the binding is released
// together with the pair it took.
template <class Insert>
int32_t add_pair(CPmsObjectId* oid, IPmsValue* value, Insert insert)
{
    if (oid == nullptr)
        return kPmsBadArgument;
    int32_t status = kPmsOk;
    CPmsVarBind* bind = pms_create_var_bind(&status);
    if (bind == nullptr)
        return status;
    if (status = bind->set(oid, value); status == kPmsOk)
        status = insert(bind);
    if (status != kPmsOk) {
        bind->detach(nullptr, nullptr);
        bind->release();
    }
    return status;
}

} // namespace

CPmsVarBindList::~CPmsVarBindList()
{
    for (CPmsVarBind* bind : m_binds)
        bind->release();
}

void CPmsVarBindList::release()
{
    delete this;
}

int32_t CPmsVarBindList::insert(uint64_t position, CPmsVarBind* bind)
{
    try {
        m_binds.insert(m_binds.begin() + static_cast<std::ptrdiff_t>(position), bind);
    } catch (const std::bad_alloc&) {
        return kPmsNoMemory;
    }
    return kPmsOk;
}

CPmsVarBindList* CPmsVarBindList::clone(int32_t* err) const
{
    if (m_binds.empty())
        return pms_create_var_bind_list(err);
    return copy_range(0, m_binds.size(), err);
}

bool CPmsVarBindList::equals(const CPmsVarBindList* other) const
{
    if (other == nullptr || other->m_binds.size() != m_binds.size())
        return false;
    for (size_t i = 0; i < m_binds.size(); ++i) {
        if (!m_binds[i]->equals(other->m_binds[i]))
            return false;
    }
    return true;
}

int32_t CPmsVarBindList::add(CPmsObjectId* oid, IPmsValue* value)
{
    return add_pair(oid, value, [this](CPmsVarBind* bind) { return insert(m_binds.size(), bind); });
}

int32_t CPmsVarBindList::push_back(CPmsVarBind* bind)
{
    if (bind == nullptr)
        return kPmsBadArgument;
    return insert(m_binds.size(), bind);
}

int32_t CPmsVarBindList::add_front(CPmsObjectId* oid, IPmsValue* value)
{
    return add_pair(oid, value, [this](CPmsVarBind* bind) { return insert(0, bind); });
}

int32_t CPmsVarBindList::push_front(CPmsVarBind* bind)
{
    if (bind == nullptr)
        return kPmsBadArgument;
    return insert(0, bind);
}

int32_t CPmsVarBindList::remove_at(uint64_t index, CPmsVarBind** out)
{
    if (index >= m_binds.size())
        return kPmsBadArgument;
    CPmsVarBind* bind = m_binds[index];
    m_binds.erase(m_binds.begin() + static_cast<std::ptrdiff_t>(index));
    if (out != nullptr)
        *out = bind;
    else
        bind->release();
    return kPmsOk;
}

void CPmsVarBindList::pop_front_detach(CPmsObjectId** oid, IPmsValue** value)
{
    CPmsVarBind* bind = pop_front();
    if (bind == nullptr)
        return;
    bind->detach(oid, value);
    bind->release();
}

CPmsVarBind* CPmsVarBindList::pop_front()
{
    if (m_binds.empty())
        return nullptr;
    CPmsVarBind* bind = m_binds.front();
    m_binds.erase(m_binds.begin());
    return bind;
}

CPmsVarBind* CPmsVarBindList::at(uint64_t index) const
{
    return index < m_binds.size() ? m_binds[index] : nullptr;
}

CPmsVarBindList* CPmsVarBindList::copy_range(uint64_t start, uint64_t count, int32_t* err) const
{
    if (start >= m_binds.size()) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    CPmsVarBindList* copy = pms_create_var_bind_list(err);
    if (copy == nullptr)
        return nullptr;
    const uint64_t end = count > m_binds.size() - start ? m_binds.size() : start + count;
    for (uint64_t i = start; i < end; ++i) {
        int32_t status = kPmsOk;
        CPmsVarBind* bind = m_binds[i]->clone(&status);
        if (bind != nullptr && (status = copy->push_back(bind)) != kPmsOk)
            bind->release();
        if (status != kPmsOk) {
            copy->release();
            set_err(err, status);
            return nullptr;
        }
    }
    set_err(err, kPmsOk);
    return copy;
}

CPmsVarBindList* CPmsVarBindList::split_front(uint64_t count, int32_t* err)
{
    CPmsVarBindList* front = pms_create_var_bind_list(err);
    if (front == nullptr)
        return nullptr;
    const auto moved = static_cast<std::ptrdiff_t>(count < m_binds.size() ? count : m_binds.size());
    try {
        front->m_binds.assign(m_binds.begin(), m_binds.begin() + moved);
    } catch (const std::bad_alloc&) {
        front->release();
        set_err(err, kPmsNoMemory);
        return nullptr;
    }
    m_binds.erase(m_binds.begin(), m_binds.begin() + moved);
    return front;
}

void CPmsVarBindList::set_error(int32_t error_status, int64_t error_index)
{
    for (size_t i = 0; i < m_binds.size(); ++i) {
        const bool named = error_index >= 1 && static_cast<uint64_t>(error_index) == i + 1;
        m_binds[i]->set_status(named ? error_status : kPmsVarBindOtherError);
    }
}

void CPmsVarBindList::set_status_all(int32_t status)
{
    for (CPmsVarBind* bind : m_binds)
        bind->set_status(status);
}

CPmsVarBindList* pms_create_var_bind_list(int32_t* err)
{
    return NPms::create_object<CPmsVarBindList>(err);
}

CPmsVarBindList* pms_var_binds_of(IPmsPdu* pdu, int32_t* err)
{
    if (CPmsVarBindList* list = pdu->get_var_binds(); list != nullptr)
        return list;
    CPmsVarBindList* list = pms_create_var_bind_list(err);
    if (list != nullptr)
        pdu->set_var_binds(list);
    return list;
}
