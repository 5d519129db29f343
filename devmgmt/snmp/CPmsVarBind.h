// One variable binding: an OID, a value and the status an answer gave it.
#pragma once

#include <cstdint>

#include "devmgmt/net/PmcOwned.h"

class CPmsObjectId;
class IPmsValue;

// The status of a binding that an answer's error did not name.
constexpr int32_t kPmsVarBindOtherError = 100;

class CPmsVarBind
{
public:
    CPmsVarBind() = default;
    CPmsVarBind(const CPmsVarBind&) = delete;
    CPmsVarBind& operator=(const CPmsVarBind&) = delete;

    // Releases the OID, the value and the binding.
    void release();
    [[nodiscard]] CPmsVarBind* clone(int32_t* err) const;
    // Values equal (or both null), OIDs equal (or both null), statuses equal.
    [[nodiscard]] bool equals(const CPmsVarBind* other) const;
    // Takes both, releasing the old ones; a null value becomes a new NULL value (-3 when that
    // cannot be made: nothing stored, nothing taken).
    int32_t set(CPmsObjectId* oid, IPmsValue* value);
    // Hands the OID and the value to the non-null outputs, releases the others; both fields null.
    void detach(CPmsObjectId** oid, IPmsValue** value);
    void set_oid(CPmsObjectId* oid);
    void set_value(IPmsValue* value);
    [[nodiscard]] CPmsObjectId* get_oid() const { return m_oid.get(); }
    [[nodiscard]] IPmsValue* get_value() const { return m_value.get(); }
    [[nodiscard]] int32_t get_status() const { return m_status; }
    void set_status(int32_t status) { m_status = status; }

private:
    ~CPmsVarBind();

    CPmcOwned<CPmsObjectId> m_oid;
    CPmcOwned<IPmsValue> m_value;
    int32_t m_status = 0;
};

// err may be null: 0, or -3 and null.
[[nodiscard]] CPmsVarBind* pms_create_var_bind(int32_t* err);
