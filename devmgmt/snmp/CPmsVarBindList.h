// The ordered variable bindings of a PDU; the list owns them.
#pragma once

#include <cstdint>
#include <vector>

#include "devmgmt/snmp/CPmsVarBind.h"

class IPmsPdu;

class CPmsVarBindList
{
public:
    CPmsVarBindList() = default;
    CPmsVarBindList(const CPmsVarBindList&) = delete;
    CPmsVarBindList& operator=(const CPmsVarBindList&) = delete;

    // Releases every binding and the list.
    void release();
    [[nodiscard]] CPmsVarBindList* clone(int32_t* err) const;
    // Same count and every binding equal to the one at its position.
    [[nodiscard]] bool equals(const CPmsVarBindList* other) const;
    [[nodiscard]] uint64_t count() const { return m_binds.size(); }
    // A new binding of the two at the end: -2 for a null OID, -3; on failure nothing is taken.
    int32_t add(CPmsObjectId* oid, IPmsValue* value);
    int32_t push_back(CPmsVarBind* bind);
    int32_t add_front(CPmsObjectId* oid, IPmsValue* value);
    int32_t push_front(CPmsVarBind* bind);
    // -2 at or beyond the count; the binding goes to *out, or is released for a null out.
    int32_t remove_at(uint64_t index, CPmsVarBind** out);
    // Removes the first binding, handing its OID and value to the non-null outputs; an empty
    // list writes nothing.
    void pop_front_detach(CPmsObjectId** oid, IPmsValue** value);
    // The first binding, the caller's; null when empty.
    [[nodiscard]] CPmsVarBind* pop_front();
    // Lent; null at or beyond the count.
    [[nodiscard]] CPmsVarBind* at(uint64_t index) const;
    // Clones of the bindings start .. start + count - 1 that exist; -2 for start at or beyond the
    // count.
    [[nodiscard]] CPmsVarBindList* copy_range(uint64_t start, uint64_t count, int32_t* err) const;
    // Moves the first count bindings (at most all) into a new list, in order.
    [[nodiscard]] CPmsVarBindList* split_front(uint64_t count, int32_t* err);
    // The binding at 1-based error_index gets error_status, every other one 100.
    void set_error(int32_t error_status, int64_t error_index);
    void set_status_all(int32_t status);

private:
    ~CPmsVarBindList();
    [[nodiscard]] int32_t insert(uint64_t position, CPmsVarBind* bind);

    std::vector<CPmcOwned<CPmsVarBind>> m_binds;
};

[[nodiscard]] CPmsVarBindList* pms_create_var_bind_list(int32_t* err);
// The PDU's bindings, a new empty list set on it when it has none; null with err set when that
// cannot be made.
[[nodiscard]] CPmsVarBindList* pms_var_binds_of(IPmsPdu* pdu, int32_t* err);
