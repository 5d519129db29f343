// The USM plug-in: defaults from the deployment, the caller's record over them.
#include "devmgmt/api/internal/CPSWPluginUSM.h"

#include <cstring>
#include <new>

#include "devmgmt/api/internal/PSWDeployment.h"
#include "devmgmt/api/internal/PSWText.h"

namespace {

// The one range test for the mode, the level and both protocol codes; 0 counts as a real setting,
// not as "unset".
bool is_code(int32_t value)
{
    return value >= 0 && value <= 2;
}

// A record's text over the member when it is not empty; never read past its field.
template <size_t Member, size_t Field>
void take_text(char (&member)[Member], const char (&field)[Field])
{
    static_assert(Member >= Field);
    const size_t length = psw_field_length(field, Field);
    if (length == 0)
        return;
    std::memcpy(member, field, length);
    // A field filled to its last byte without a terminator loses its last character when both
    // sizes are equal: 64 bytes copied into 64, then byte 63 becomes the terminator.
    member[length < Member ? length : Member - 1] = '\0';
}

} // namespace

IPSWPluginUSM* psw_create_plugin_usm()
{
    return new (std::nothrow) CPSWPluginUSM;
}

CPSWPluginUSM::CPSWPluginUSM()
{
    // Comes before the registration, so that the default pass phrase is in place when the key
    // cache is registered with it.
    reset();
    // Unregistered, the requests derive the keys into their sessions' caches.
    (void)pms_register_key_cache(m_auth_pass_phrase, &m_keys);
}

CPSWPluginUSM::~CPSWPluginUSM()
{
    // Withdrawn before wipe clears the pass phrase and the keys that were registered.
    pms_unregister_key_cache(m_auth_pass_phrase);
    wipe();
}

void CPSWPluginUSM::release()
{
    delete this;
}

void CPSWPluginUSM::wipe()
{
    psw_wipe(m_user_name, sizeof m_user_name);
    psw_wipe(m_auth_pass_phrase, sizeof m_auth_pass_phrase);
    psw_wipe(m_priv_pass_phrase, sizeof m_priv_pass_phrase);
    psw_wipe(m_context_name, sizeof m_context_name);
    // Derived keys go with the pass phrases, so none outlives the phrase it came from.
    m_keys.clear();
}

void CPSWPluginUSM::reset()
{
    wipe();
    m_snmp_mode = kDefaultMode;
    m_security_level = kDefaultSecurityLevel;
    m_auth_protocol = kDefaultAuthProtocol;
    m_priv_protocol = kDefaultPrivProtocol;
    // Missing settings leave the fields empty.
    (void)psw_default_user_name(m_user_name, sizeof m_user_name);
    (void)psw_default_auth_pass_phrase(m_auth_pass_phrase, sizeof m_auth_pass_phrase);
    (void)psw_default_priv_pass_phrase(m_priv_pass_phrase, sizeof m_priv_pass_phrase);
}

void CPSWPluginUSM::set_v3_param(int32_t snmp_mode, const PSWSnmpV3Param* param)
{
    // Starting from the defaults keeps values of an earlier call from showing through where this
    // record sets nothing: an empty user name gives the deployment's, not the last caller's.
    reset();
    // A mode outside 0 to 2, such as 3, leaves the default mode in force.
    if (is_code(snmp_mode))
        m_snmp_mode = snmp_mode;
    if (param == nullptr)
        return;
    take_text(m_user_name, param->user_name);
    if (is_code(param->security_level))
        m_security_level = param->security_level;
    if (is_code(param->auth_protocol))
        m_auth_protocol = param->auth_protocol;
    if (is_code(param->priv_protocol))
        m_priv_protocol = param->priv_protocol;
    take_text(m_auth_pass_phrase, param->auth_pass_phrase);
    take_text(m_priv_pass_phrase, param->priv_pass_phrase);
    take_text(m_context_name, param->context_name);
}
