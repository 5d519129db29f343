// The variable-binding list of a PDU.
#include "devmgmt/snmp/CPmsVarBindList.h"

#include <cstddef>
#include <new>
#include <utility>

#include "devmgmt/net/PmcOwned.h"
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
    // Only the OID is required. A null value passes, because set turns it into a NULL value.
    if (oid == nullptr)
        return kPmsBadArgument;
    int32_t status = kPmsOk;
    CPmcOwned<CPmsVarBind> bind(pms_create_var_bind(&status));
    if (bind == nullptr)
        return status;
    if (status = bind->set(oid, value); status == kPmsOk)
        status = insert(bind.get());
    // The local owner lets go only after the list has taken the binding. Letting go earlier would
    // leak it on a refused insert, and not letting go would give it two owners.
    if (status == kPmsOk)
        (void)bind.release(); // the list has it
    else
        bind->detach(nullptr, nullptr);
    return status;
}

} // namespace

CPmsVarBindList::~CPmsVarBindList() = default;

// The destructor is private, so this is the way to end a list, and lists live on the heap only.
void CPmsVarBindList::release()
{
    delete this;
}

int32_t CPmsVarBindList::insert(uint64_t position, CPmsVarBind* bind)
{
    // Room first, so that a refused binding is never taken.
    try {
        m_binds.reserve(m_binds.size() + 1);
    } catch (const std::bad_alloc&) {
        return kPmsNoMemory;
    }
    // position must not exceed the count. The callers here pass 0 or the current size. With the
    // room reserved, this does not reallocate.
    m_binds.emplace(m_binds.begin() + static_cast<std::ptrdiff_t>(position), bind);
    return kPmsOk;
}

CPmsVarBindList* CPmsVarBindList::clone(int32_t* err) const
{
    // An empty list needs its own path: copy_range refuses a start at or beyond the count, and 0
    // is already that when there are no bindings.
    if (m_binds.empty())
        return pms_create_var_bind_list(err);
    return copy_range(0, m_binds.size(), err);
}

bool CPmsVarBindList::equals(const CPmsVarBindList* other) const
{
    // Equal counts are settled first, so the loop can index both lists with the same i.
    if (other == nullptr || other->m_binds.size() != m_binds.size())
        return false;
    for (size_t i = 0; i < m_binds.size(); ++i) {
        if (!m_binds[i]->equals(other->m_binds[i].get()))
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
    // On failure the binding still belongs to the caller, which add_pair and copy_range both rely
    // on.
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
    // The owner is moved out before the erase, so erasing the slot does not release the binding.
    // With a null out the local owner releases it on return.
    CPmcOwned<CPmsVarBind> bind = std::move(m_binds[index]);
    m_binds.erase(m_binds.begin() + static_cast<std::ptrdiff_t>(index));
    if (out != nullptr)
        *out = bind.release();
    return kPmsOk;
}

void CPmsVarBindList::pop_front_detach(CPmsObjectId** oid, IPmsValue** value)
{
    // The local owner releases the emptied binding at the end. Whatever has no output to go to is
    // released inside detach.
    const CPmcOwned<CPmsVarBind> bind(pop_front());
    if (bind != nullptr)
        bind->detach(oid, value);
}

CPmsVarBind* CPmsVarBindList::pop_front()
{
    if (m_binds.empty())
        return nullptr;
    // Ownership leaves the slot first; erasing a slot that still owned the binding would destroy
    // what is about to be returned.
    CPmsVarBind* bind = m_binds.front().release();
    m_binds.erase(m_binds.begin());
    return bind;
}

CPmsVarBind* CPmsVarBindList::at(uint64_t index) const
{
    // The pointer is good only as long as the binding stays in the list, and the binding can be
    // changed through it although the list is const.
    return index < m_binds.size() ? m_binds[index].get() : nullptr;
}

CPmsVarBindList* CPmsVarBindList::copy_range(uint64_t start, uint64_t count, int32_t* err) const
{
    if (start >= m_binds.size()) {
        set_err(err, kPmsBadArgument);
        return nullptr;
    }
    CPmcOwned<CPmsVarBindList> copy(pms_create_var_bind_list(err));
    if (copy == nullptr)
        return nullptr;
    // Compares with the remaining count because start + count could overflow; the subtraction
    // cannot, as start is below the size. With 5 bindings, start 3 and count 10, 10 > 2, so end is
    // 5 and bindings 3 and 4 are copied.
    const uint64_t end = count > m_binds.size() - start ? m_binds.size() : start + count;
    for (uint64_t i = start; i < end; ++i) {
        int32_t status = kPmsOk;
        CPmcOwned<CPmsVarBind> bind(m_binds[i]->clone(&status));
        // push_back runs only for a real clone, so a clone's error is kept in status and not
        // replaced by a bad-argument code.
        if (bind != nullptr && (status = copy->push_back(bind.get())) == kPmsOk)
            (void)bind.release(); // the copy has it
        // One failure drops the whole copy with the clones already in it; the source is unchanged.
        if (status != kPmsOk) {
            set_err(err, status);
            return nullptr;
        }
    }
    set_err(err, kPmsOk);
    return copy.release();
}

CPmsVarBindList* CPmsVarBindList::split_front(uint64_t count, int32_t* err)
{
    CPmcOwned<CPmsVarBindList> front(pms_create_var_bind_list(err));
    if (front == nullptr)
        return nullptr;
    const auto moved = static_cast<std::ptrdiff_t>(count < m_binds.size() ? count : m_binds.size());
    try {
        // The room is made before the first move, so the push_backs below cannot run out of memory
        // and leave the bindings spread over two lists.
        front->m_binds.reserve(static_cast<size_t>(moved));
    } catch (const std::bad_alloc&) {
        set_err(err, kPmsNoMemory);
        return nullptr;
    }
    for (auto bind = m_binds.begin(); bind != m_binds.begin() + moved; ++bind)
        front->m_binds.push_back(std::move(*bind));
    // These slots own nothing by now, so erasing them releases no binding. The rest move up to
    // start at 0.
    m_binds.erase(m_binds.begin(), m_binds.begin() + moved);
    return front.release();
}

void CPmsVarBindList::set_error(int32_t error_status, int64_t error_index)
{
    for (size_t i = 0; i < m_binds.size(); ++i) {
        // The sign is tested before the cast, which would turn a negative index into a huge one.
        // For three bindings and index 2 the statuses become 100, error_status, 100; index 0 or
        // one past the count names none, and all get 100.
        const bool named = error_index >= 1 && static_cast<uint64_t>(error_index) == i + 1;
        m_binds[i]->set_status(named ? error_status : kPmsVarBindOtherError);
    }
}

void CPmsVarBindList::set_status_all(int32_t status)
{
    for (const CPmcOwned<CPmsVarBind>& bind : m_binds)
        bind->set_status(status);
}

CPmsVarBindList* pms_create_var_bind_list(int32_t* err)
{
    return NPms::create_object<CPmsVarBindList>(err);
}

CPmsVarBindList* pms_var_binds_of(IPmsPdu* pdu, int32_t* err)
{
    // pdu must not be null. When a list exists err is not written, so a caller should judge by the
    // returned pointer.
    if (CPmsVarBindList* list = pdu->get_var_binds(); list != nullptr)
        return list;
    CPmsVarBindList* list = pms_create_var_bind_list(err);
    // After this the PDU refers to the same list that is returned, so bindings added through the
    // result become the PDU's.
    if (list != nullptr)
        pdu->set_var_binds(list);
    return list;
}
