// The set-up shared by the get-data and find-device objects.
#include "devmgmt/snmp/internal/PmcRequestCore.h"

#include "devmgmt/net/CPmcNetworkAddress.h"
#include "devmgmt/net/CPmcSocketService.h"
#include "devmgmt/snmp/CPmcGetData.h"
#include "devmgmt/snmp/CPmsObjectId.h"
#include "devmgmt/snmp/PmsStatus.h"
#include "devmgmt/snmp/v3RequestSession.h"

namespace {

// Builds what a request needs in a fixed order: the address, then one target chosen by the SNMP
// mode, then the PDU, which add_oid fills with bindings. Each step returns its failure code at
// once and leaves the earlier members in place. The PDU is made last, so its presence shows that
// the set-up went through.
constexpr int32_t kUsmMode = 2;
constexpr int32_t kVersionV1 = 0;
constexpr int32_t kVersionV3 = 2;

} // namespace

// The limit serves as both default and ceiling: on IPv4, 0 and 9000 both give 1400 and 500 stays
// 500, while 1000 on IPX gives 546.
uint32_t pmc_max_message_size(IPmcNetworkAddress::EProtocol kind, uint32_t asked)
{
    using EProtocol = IPmcNetworkAddress::EProtocol;
    const uint32_t limit =
        kind == EProtocol::IPv4 || kind == EProtocol::IPv6 ? kPmcMaxMessageIp : kPmcMaxMessageOther;
    return asked == 0 || asked > limit ? limit : asked;
}

int32_t pmc_get_protocol(const char* text, IPmcNetworkAddress::EProtocol* kind)
{
    return get_address_kind(text, kind);
}

// Gives the field a usable text, so init works in community mode without an earlier set_community
// call.
CPmcRequestCore::CPmcRequestCore()
{
    set_community("public");
}

CPmcRequestCore::~CPmcRequestCore() = default;

void CPmcRequestCore::set_community(const char* text)
{
    // The caller's text has no length: never read or write past the field.
    size_t length = 0;
    // The bound is tested before the character is read. A text of 300 characters keeps its first
    // 255, which leaves the last place for the zero.
    while (text != nullptr && length < kPmcCommunityCapacity - 1 && text[length] != 0) {
        m_community[length] = text[length];
        ++length;
    }
    m_community[length] = 0;
}

int32_t CPmcRequestCore::init(const char* address, IPmcNetworkAddress::EProtocol kind,
                              uint16_t port, int32_t snmp_mode, const PmcUsmData* usm,
                              int32_t timeout_ms, int32_t retries, uint32_t max_message_size)
{
    // An init that failed after making the address is refused here too, so a retry needs a new
    // object.
    if (m_address != nullptr || m_pdu != nullptr)
        return kPmsBadArgument;
    int32_t code = kPmsOk;
    m_address.reset(pmc_create_network_address(&code));
    if (m_address == nullptr)
        return code;
    if (code = m_address->set_address(address, kind, port); code != kPmsOk)
        return code;
    // Must follow set_address, as the limit depends on the protocol the address reports and not on
    // the kind argument.
    const uint32_t size = pmc_max_message_size(m_address->get_protocol(), max_message_size);
    m_snmp_mode = snmp_mode;

    IPmsSnmpTarget* target = nullptr;
    // Mode 2 alone selects USM; every other value takes the community branch. Without usm data the
    // target keeps the settings it was created with.
    if (snmp_mode == kUsmMode) {
        m_usm_target.reset(pms_create_usm_target(&code));
        if (m_usm_target == nullptr)
            return code;
        m_usm_target->set_timeout(timeout_ms);
        m_usm_target->set_retries(retries);
        m_usm_target->set_version(kVersionV3);
        if (code = m_usm_target->set_address(m_address.get()); code != kPmsOk)
            return code;
        // A refused setting (a user name over 32 characters) leaves the target's own.
        if (usm != nullptr) {
            (void)m_usm_target->set_user_name(usm->user_name);
            (void)m_usm_target->set_security_level(usm->security_level);
            (void)m_usm_target->set_auth_protocol(usm->auth_protocol);
            (void)m_usm_target->set_priv_protocol(usm->priv_protocol);
            (void)m_usm_target->set_auth_pass_phrase(usm->auth_pass_phrase);
            (void)m_usm_target->set_priv_pass_phrase(usm->priv_pass_phrase);
            (void)m_usm_target->set_context_name(usm->context);
            m_usm_target->set_key_cache(pms_find_key_cache(usm->auth_pass_phrase));
        }
        target = m_usm_target.get();
    } else {
        m_community_target.reset(pms_create_community_target(&code));
        if (m_community_target == nullptr)
            return code;
        m_community_target->set_timeout(timeout_ms);
        m_community_target->set_retries(retries);
        m_community_target->set_version(kVersionV1); // whatever community mode was asked
        if (code = m_community_target->set_community(m_community); code != kPmsOk)
            return code;
        if (code = m_community_target->set_address(m_address.get()); code != kPmsOk)
            return code;
        target = m_community_target.get();
    }
    // Set through the common base pointer, so both kinds of target get the same limit.
    target->set_max_message_size(size);
    m_pdu.reset(pms_create_pdu(&code));
    return m_pdu != nullptr ? kPmsOk : code;
}

// Before init the mode is -1, which leads to the still empty community target and so to null.
// After a failed init this can return a target that is only partly set up, so go by init's code
// and not by this pointer.
IPmsSnmpTarget* CPmcRequestCore::target() const
{
    if (m_snmp_mode == kUsmMode)
        return m_usm_target.get();
    return m_community_target.get();
}

int32_t CPmcRequestCore::add_oid(const char* text, bool instance)
{
    if (m_pdu == nullptr)
        return kPmsBadArgument;
    int32_t code = kPmsOk;
    // Owned here until the PDU accepts it, so a failed append or add frees the OID on return.
    // Releasing it before add succeeds would leak it.
    CPmcOwned<CPmsObjectId> oid(pms_create_oid(text, &code));
    if (oid == nullptr)
        return code;
    if (instance && (code = oid->append_text("0")) != kPmsOk)
        return code;
    // The binding list makes the NULL value.
    if (code = m_pdu->add(oid.get(), nullptr); code == kPmsOk)
        (void)oid.release(); // the PDU has it
    return code;
}
