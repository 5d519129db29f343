// The option object of the supported model.
#include "devmgmt/api/CPSWBrisaPIBGOption.h"

#include <cstring>

#include "devmgmt/api/internal/PSWModelTable.h"
#include "devmgmt/api/internal/PSWText.h"
#include "devmgmt/log/PmcLog.h"

// Adds a model check to the base option object. Init lets the base check and store the connection
// settings, then asks the device for its sysObjectID and compares it with the first entry of the
// model table. The get_option overrides check their pointers and leave the lookup to the base.
CPSWBrisaPIBGOption::CPSWBrisaPIBGOption() : m_sys_object_id{} {}

CPSWBrisaPIBGOption::CPSWBrisaPIBGOption(const CPSWBrisaPIBGOption& other) = default;

CPSWBrisaPIBGOption& CPSWBrisaPIBGOption::operator=(const CPSWBrisaPIBGOption& other) = default;

CPSWBrisaPIBGOption::~CPSWBrisaPIBGOption() = default;

int32_t CPSWBrisaPIBGOption::Init(EProtocol protocol, const char* address, IPSWPluginUSM* usm,
                                  uint32_t timeout_ms, uint32_t retries, uint32_t max_message_size)
{
    // Must come first: is_supported_device takes the address, port, timeouts and USM data from the
    // m_data that this call fills.
    const int32_t code =
        CPSWDevCommOption::Init(protocol, address, usm, timeout_ms, retries, max_message_size);
    if (code != kPSWOk)
        return code;
    // A failed check does not undo the base's Init; the settings stay stored.
    return is_supported_device();
}

int32_t CPSWBrisaPIBGOption::is_supported_device() const
{
    int32_t code = kPSWOk;
    const CPmcOwned<CPmcGetData> request(pmc_create_get_data(&code));
    if (request == nullptr) {
        (void)pmc_log_write("PSW", 1, "pmc_create_get_data()");
        return code;
    }

    EProtocol kind = EProtocol::None;
    if (code = request->get_protocol(m_data.address, &kind); code != kPSWOk)
        return code;
    // A mismatch ends the check here, before the request is initialised.
    if (kind != m_data.protocol)
        return kPSWInvalidArgument;
    if (m_data.community_set != 0)
        request->set_community(m_data.community);
    code = request->init(m_data.address, m_data.protocol, m_data.port, m_data.snmp_mode,
                         &m_data.usm, static_cast<int32_t>(m_data.timeout_ms),
                         static_cast<int32_t>(m_data.retries), m_data.max_message_size);
    if (code != kPSWOk) {
        (void)pmc_log_write("PSW", 1, "pGetData->init()");
        return code;
    }
    if (code = request->add_oid_string("1.3.6.1.2.1.1.2", true); code != kPSWOk) {
        (void)pmc_log_write("PSW", 1, "pGetData->add_oid_string()");
        return code;
    }
    // A local array takes the answer, so a failed read leaves the ID kept from an earlier check as
    // it was.
    char answer[sizeof m_sys_object_id] = {};
    if (code = request->get_string(answer, sizeof answer); code != kPSWOk)
        return code;
    // Copied before the comparison, so sys_object_id() can also show the ID of a model that is
    // refused.
    std::memcpy(m_sys_object_id, answer, sizeof answer);
    return psw_is_model_oid(answer, PSWModelTable[0].sys_object_id) ? kPSWOk : kPSWInvalidArgument;
}

bool CPSWBrisaPIBGOption::is_supported_OID(const char* oid)
{
    if (oid == nullptr)
        return true;
    // Characters are compared, not OID parts, so a kept "1.3.6.1.4.11" also begins with
    // "1.3.6.1.4.1". Until a check has stored an ID the kept text is empty, and then just a null
    // or empty text gives true.
    return std::strncmp(m_sys_object_id, oid, std::strlen(oid)) == 0;
}

int32_t CPSWBrisaPIBGOption::get_option(const char* name, const char** value, int32_t index) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    return CPSWDevCommOption::get_option(name, value, index);
}

int32_t CPSWBrisaPIBGOption::get_option(const char* name, int32_t* value, int32_t index) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    return CPSWDevCommOption::get_option(name, value, index);
}

int32_t CPSWBrisaPIBGOption::get_option(const char* name, bool* value, int32_t index) const
{
    if (name == nullptr || value == nullptr)
        return kPSWInvalidArgument;
    return CPSWDevCommOption::get_option(name, value, index);
}
