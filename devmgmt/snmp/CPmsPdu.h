// The PDU of the SNMP engine.
#pragma once

#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/IPmsPdu.h"

// Holds the contents of one SNMP message: type, request id and error fields as plain values, and a
// binding list, time stamp and enterprise that it owns. The getters lend these objects, the take_
// methods give them away and leave the field null, and the setters take over what they accept. The
// binding list is made when first needed: the add and push methods go through ensure_list, while
// the pop methods cope with its absence. assign clones the owned objects, so the source keeps its
// own.
class CPmsPdu : public IPmsPdu
{
public:
    CPmsPdu() = default;
    CPmsPdu(const CPmsPdu&) = delete;
    CPmsPdu& operator=(const CPmsPdu&) = delete;
    virtual ~CPmsPdu();

    // Ends the object itself, so it must have been made with new, and nothing lent by a getter may
    // be used afterwards.
    void release() override { delete this; }
    void clear() override;
    IPmsPdu* clone(int32_t* err) const override;
    int32_t assign(const IPmsPdu* other) override;
    int32_t copy_header(const IPmsPdu* other) override;
    bool equals(const IPmsPdu* other) const override;
    int32_t get_type() const override { return m_type; }
    void set_type(int32_t type) override { m_type = type; }
    CPmsVarBindList* get_var_binds() const override { return m_var_binds.get(); }
    void set_var_binds(CPmsVarBindList* list) override;
    CPmsVarBindList* take_var_binds() override;
    int32_t add(CPmsObjectId* oid, IPmsValue* value) override;
    int32_t push_back(CPmsVarBind* bind) override;
    int32_t add_front(CPmsObjectId* oid, IPmsValue* value) override;
    int32_t push_front(CPmsVarBind* bind) override;
    void pop_front_detach(CPmsObjectId** oid, IPmsValue** value) override;
    CPmsVarBind* pop_front() override;
    int32_t get_request_id() const override { return m_request_id; }
    int32_t get_error_status() const override { return m_error_status; }
    int64_t get_error_index() const override { return m_error_index; }
    void set_request_id(int32_t id) override { m_request_id = id; }
    void set_error_status(int32_t status) override { m_error_status = status; }
    void set_error_index(int64_t index) override { m_error_index = index; }
    IPmsValue* get_time_stamp() const override { return m_time_stamp.get(); }
    CPmsObjectId* get_enterprise() const override { return m_enterprise.get(); }
    IPmsValue* take_time_stamp() override;
    CPmsObjectId* take_enterprise() override;
    int32_t set_time_stamp(IPmsValue* value) override;
    int32_t set_enterprise(IPmsValue* value) override;

private:
    [[nodiscard]] int32_t ensure_list();

    int32_t m_type = kPmsPduUnset;
    CPmcOwned<CPmsVarBindList> m_var_binds;
    int32_t m_request_id = 0;
    int32_t m_error_status = 0;
    int64_t m_error_index = 0;
    CPmcOwned<IPmsValue> m_time_stamp;
    CPmcOwned<CPmsObjectId> m_enterprise;
};
