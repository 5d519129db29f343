// A PDU: type, request-id, error-status and -index, SNMPv1 trap fields and variable bindings.
#pragma once

#include <cstdint>

class CPmsObjectId;
class CPmsVarBind;
class CPmsVarBindList;
class IPmsValue;

// PDU types; 7 is not used.
constexpr int32_t kPmsPduUnset = -1;
constexpr int32_t kPmsPduGet = 0;
constexpr int32_t kPmsPduGetNext = 1;
constexpr int32_t kPmsPduResponse = 2;
constexpr int32_t kPmsPduSet = 3;
constexpr int32_t kPmsPduTrap = 4; // the SNMPv1 Trap, or an SNMPv2-Trap
constexpr int32_t kPmsPduGetBulk = 5;
constexpr int32_t kPmsPduInform = 6;
constexpr int32_t kPmsPduReport = 8;

// GETNEXT and GETBULK ask for the names after theirs: their bindings go out with NULL values,
// whatever they hold (a walk's PDU still holds the last answer), as agents expect.
[[nodiscard]] constexpr bool pms_sends_names_only(int32_t type)
{
    return type == kPmsPduGetNext || type == kPmsPduGetBulk;
}

// Set operations take what they are given and release what they replace; take operations hand
// it to the caller; get operations lend.
class IPmsPdu
{
public:
    virtual void release() = 0;
    // Drops bindings, time-stamp and enterprise; type -1, error-status -1, error-index 0; the
    // request-id stays.
    virtual void clear() = 0;
    [[nodiscard]] virtual IPmsPdu* clone(int32_t* err) const = 0;
    // The header, then a clone of the other's bindings (or none).
    virtual int32_t assign(const IPmsPdu* other) = 0;
    // Type, request-id, error-status, error-index; clones of the other's time-stamp and
    // enterprise when it has them (else this PDU keeps its own).
    virtual int32_t copy_header(const IPmsPdu* other) = 0;
    // False for null, an unset type or another type. Traps compare time-stamp and enterprise,
    // others request-id, error-index and error-status; then the bindings.
    [[nodiscard]] virtual bool equals(const IPmsPdu* other) const = 0;
    [[nodiscard]] virtual int32_t get_type() const = 0;
    virtual void set_type(int32_t type) = 0;
    [[nodiscard]] virtual CPmsVarBindList* get_var_binds() const = 0;
    virtual void set_var_binds(CPmsVarBindList* list) = 0;
    [[nodiscard]] virtual CPmsVarBindList* take_var_binds() = 0;
    // The binding list is made on first need (-3).
    virtual int32_t add(CPmsObjectId* oid, IPmsValue* value) = 0;
    virtual int32_t push_back(CPmsVarBind* bind) = 0;
    virtual int32_t add_front(CPmsObjectId* oid, IPmsValue* value) = 0;
    virtual int32_t push_front(CPmsVarBind* bind) = 0;
    virtual void pop_front_detach(CPmsObjectId** oid, IPmsValue** value) = 0;
    [[nodiscard]] virtual CPmsVarBind* pop_front() = 0;
    [[nodiscard]] virtual int32_t get_request_id() const = 0;
    [[nodiscard]] virtual int32_t get_error_status() const = 0;
    [[nodiscard]] virtual int64_t get_error_index() const = 0;
    virtual void set_request_id(int32_t id) = 0;
    virtual void set_error_status(int32_t status) = 0;
    virtual void set_error_index(int64_t index) = 0;
    [[nodiscard]] virtual IPmsValue* get_time_stamp() const = 0;
    // The identity of an SNMPv1 trap as one OID.
    [[nodiscard]] virtual CPmsObjectId* get_enterprise() const = 0;
    [[nodiscard]] virtual IPmsValue* take_time_stamp() = 0;
    [[nodiscard]] virtual CPmsObjectId* take_enterprise() = 0;
    // -2 unless a TimeTicks value.
    virtual int32_t set_time_stamp(IPmsValue* value) = 0;
    // -2 unless an OID value; the PDU keeps that OID object.
    virtual int32_t set_enterprise(IPmsValue* value) = 0;

protected:
    ~IPmsPdu() = default;
};

// A new PDU: type -1, error-status 0, error-index 0, no bindings. err 0, or -3 and null.
[[nodiscard]] IPmsPdu* pms_create_pdu(int32_t* err);
