// The discovery object: prepare, broadcast, match, hand out.
#include "devmgmt/api/internal/CPSWFindDevice.h"

#include <cstring>

#include "devmgmt/api/PSWStatus.h"
#include "devmgmt/api/internal/PSWText.h"
#include "devmgmt/log/PmcLog.h"
#include "devmgmt/net/CPmsOctetBuffer.h"
#include "devmgmt/net/PmcOwned.h"
#include "devmgmt/snmp/CPmcFindDeviceSnmp.h"
#include "devmgmt/snmp/CPmsVarBind.h"
#include "devmgmt/snmp/CPmsVarBindList.h"
#include "devmgmt/snmp/IPmsSnmpTarget.h"
#include "devmgmt/snmp/IPmsValue.h"

namespace {

constexpr uint32_t kLogError = 1;

// The text form of the first binding's value; null without one.
CPmcOwned<CPmsOctetBuffer> first_value_text(const IPmsSnmpPacket& packet)
{
    // A missing PDU, binding list, binding or value gives null, and so does a failed conversion;
    // find skips such an answer and goes on.
    const IPmsPdu* pdu = packet.get_pdu();
    const CPmsVarBindList* binds = pdu != nullptr ? pdu->get_var_binds() : nullptr;
    const CPmsVarBind* bind = binds != nullptr ? binds->at(0) : nullptr;
    if (bind == nullptr || bind->get_value() == nullptr)
        return nullptr;
    int32_t code = 0;
    // Owned before the code is looked at, so the buffer is also freed on the failure return.
    CPmcOwned<CPmsOctetBuffer> text(bind->get_value()->to_text(&code));
    if (code != 0 || text == nullptr || text->text() == nullptr)
        return nullptr;
    return text;
}

} // namespace

CPSWFindDevice::CPSWFindDevice() = default;

CPSWFindDevice::~CPSWFindDevice()
{
    discard_run();
}

// Ends the previous run but leaves the filters and the community alone, so filters added before a
// search still hold in it.
void CPSWFindDevice::discard_run()
{
    m_pFindDeviceSnmp.reset();
    m_found.clear();
    m_position = 0;
}

// Takes the first empty slot, so slots fill from the front; passes_filters relies on this when it
// looks at slot 0 alone.
int32_t CPSWFindDevice::add_filter(const char* prefix)
{
    // A length equal to the field size means no terminator within it: such a prefix is refused,
    // not cut.
    if (prefix == nullptr || psw_field_length(prefix, kTextSize) == kTextSize)
        return kPSWInvalidArgument;
    for (char* slot : m_filters)
        if (slot[0] == '\0') {
            psw_copy_text(slot, kTextSize, prefix);
            return kPSWOk;
        }
    return kPSWOk; // the table is full: dropped
}

void CPSWFindDevice::clear_filter()
{
    std::memset(m_filters, 0, sizeof m_filters);
}

// Only stored here; prepare hands it to the request object, so it must be set before prepare to
// count for that run.
void CPSWFindDevice::set_community(const char* text)
{
    if (text != nullptr)
        psw_copy_text(m_community, sizeof m_community, text);
}

// Builds the request object that find needs. The old results go first, so they are lost even when
// an argument is then refused.
int32_t CPSWFindDevice::prepare(EProtocol kind, const char* address, const IPSWPluginUSM* usm,
                                int32_t timeout_ms, int32_t retries, uint32_t max_message_size)
{
    discard_run();
    if (address == nullptr || usm == nullptr)
        return kPSWInvalidArgument;
    int32_t code = kPSWOk;
    m_pFindDeviceSnmp.reset(pmc_create_find_device_snmp(&code));
    if (m_pFindDeviceSnmp == nullptr) {
        (void)pmc_log_write("PSW", kLogError, "pmc_create_find_device_snmp()");
        return code;
    }
    EProtocol found = EProtocol::None;
    if (code = m_pFindDeviceSnmp->get_protocol(address, &found); code != kPSWOk)
        return code;
    // The address text must be of the protocol the caller named: an IPv6 text given with the IPv4
    // kind ends here, before init.
    if (found != kind)
        return kPSWInvalidArgument;
    const PmcUsmData data{usm->get_user_name(),       usm->get_security_level(),
                          usm->get_auth_protocol(),   usm->get_priv_protocol(),
                          usm->get_auth_passphrase(), usm->get_priv_passphrase(),
                          usm->get_context_name()};
    // Both IP kinds share one port; the remaining kinds get the IPX one.
    const uint16_t port = kind == EProtocol::IPv4 || kind == EProtocol::IPv6 ? kPortIp : kPortIpx;
    if (m_community[0] != '\0')
        m_pFindDeviceSnmp->set_community(m_community);
    code = m_pFindDeviceSnmp->init(address, kind, port, usm->get_snmp_mode(), &data, timeout_ms,
                                   retries, max_message_size);
    if (code != kPSWOk) {
        (void)pmc_log_write("PSW", kLogError, "m_pFindDeviceSnmp->init()");
        return code;
    }
    return kPSWOk;
}

// True without filters, else when a stored prefix begins the identifier. The comparison is by
// characters: prefix 1.3.6.1.4 passes 1.3.6.1.4.1 and also 1.3.6.1.41.
bool CPSWFindDevice::passes_filters(const char* sys_object_id) const
{
    if (m_filters[0][0] == '\0')
        return true;
    for (const char* slot : m_filters)
        if (slot[0] != '\0' && std::strncmp(sys_object_id, slot, std::strlen(slot)) == 0)
            return true;
    return false;
}

// Keeps the answers that match a model and pass the filters. Matches are appended to m_found,
// which prepare empties, so each search needs its own prepare. On failure after the argument check
// the count stays 0.
int32_t CPSWFindDevice::find(const PSWModelRow* table, int32_t* count)
{
    if (count == nullptr || table == nullptr)
        return kPSWInvalidArgument;
    *count = 0;
    m_model_table = table;
    if (m_pFindDeviceSnmp == nullptr)
        return kPSWInvalidArgument;
    // This is sysObjectID of the standard system group, by which an agent names its kind of
    // device.
    int32_t code = m_pFindDeviceSnmp->add_oid_string("1.3.6.1.2.1.1.2");
    if (code != kPSWOk) {
        (void)pmc_log_write("PSW", kLogError, "m_pFindDeviceSnmp->add_oid_string()");
        return code;
    }
    IPmsSnmpPacketList* raw = nullptr;
    if (code = m_pFindDeviceSnmp->send_broad_cast(&raw); code != kPSWOk) {
        (void)pmc_log_write("PSW", kLogError, "m_pFindDeviceSnmp->send_broad_cast()");
        return code;
    }
    // Takes over the raw list, so each return below frees it.
    const CPmcOwned<IPmsSnmpPacketList> answers(raw);
    // Reserved first, so that nothing below throws while the iterator is out.
    m_found.reserve(answers->size());
    auto* at = answers->new_iterator(&code);
    if (at == nullptr)
        return code;
    for (const IPmsSnmpPacket* packet = answers->current(at); packet != nullptr;
         answers->next(at), packet = answers->current(at)) {
        // Matched on the whole text; only the copy is cut to its field.
        const auto oid = first_value_text(*packet);
        if (oid == nullptr)
            continue;
        const char* text = oid->text();
        // A null model name ends the table. The first matching row gives the name, so row order
        // decides when two would match.
        const PSWModelRow* row = table;
        while (row->model_name != nullptr && !psw_is_model_oid(text, row->sys_object_id))
            ++row;
        if (row->model_name != nullptr && passes_filters(text)) {
            PSWFoundDevice device{};
            psw_copy_text(device.sys_object_id, kTextSize, text);
            psw_copy_text(device.model_name, kTextSize, row->model_name);
            const IPmsSnmpTarget* target = packet->get_target();
            // An answer without a sender address is still listed, with an empty address text.
            const IPmcNetworkAddress* from = target != nullptr ? target->get_address() : nullptr;
            psw_copy_text(device.address, kTextSize, from != nullptr ? from->get_text() : "");
            m_found.push_back(device);
        }
    }
    // The iterator goes back before the list it came from is destroyed at the end of the function.
    answers->release_iterator(at);
    *count = static_cast<int32_t>(m_found.size());
    return kPSWOk;
}

void CPSWFindDevice::reset_position()
{
    m_position = 0;
}

bool CPSWFindDevice::get_next(char* address, char* model_name, uint8_t* flag, char* sys_object_id)
{
    // With three matches, positions 0, 1 and 2 read elements 2, 1 and 0. This check also keeps the
    // subtraction below from wrapping on an empty list. At the end the output buffers are left
    // untouched.
    if (m_position >= m_found.size())
        return false;
    // The last answer comes first.
    const PSWFoundDevice& device = m_found[m_found.size() - 1 - m_position];
    psw_copy_text(address, kTextSize, device.address);
    psw_copy_text(model_name, kTextSize, device.model_name);
    psw_copy_text(sys_object_id, kTextSize, device.sys_object_id);
    *flag = 0;
    ++m_position;
    return true;
}
