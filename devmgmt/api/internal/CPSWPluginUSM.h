// The USM plug-in of a handle: the SNMP mode and the SNMPv3 parameters with the deployment's
// defaults.
#pragma once

#include <cstdint>

#include "devmgmt/api/IPSWPluginUSM.h"
#include "devmgmt/snmp/v3RequestSession.h"

class CPSWPluginUSM : public IPSWPluginUSM
{
public:
    static constexpr int32_t kDefaultMode = -1;
    static constexpr int32_t kDefaultSecurityLevel = 2; // authentication and privacy
    static constexpr int32_t kDefaultAuthProtocol = 1;  // HMAC-MD5
    static constexpr int32_t kDefaultPrivProtocol = 1;  // DES

    // The defaults: the user name and both pass phrases from the deployment's configuration
    // (empty when it has none). The requests made from these pass phrases keep the keys derived
    // from them in this object, as long as it holds the pass phrases.
    CPSWPluginUSM();
    // Wipes the pass phrases and the keys.
    ~CPSWPluginUSM() override;
    CPSWPluginUSM(const CPSWPluginUSM&) = delete;
    CPSWPluginUSM& operator=(const CPSWPluginUSM&) = delete;

    // A record's text is taken up to its zero or the end of its field, whichever comes first.
    // The old texts and the keys derived from them are wiped first.
    void set_v3_param(int32_t snmp_mode, const PSWSnmpV3Param* param) override;
    void release() override;
    [[nodiscard]] int32_t get_snmp_mode() const override { return m_snmp_mode; }
    [[nodiscard]] const char* get_user_name() const override { return m_user_name; }
    [[nodiscard]] int32_t get_security_level() const override { return m_security_level; }
    [[nodiscard]] int32_t get_auth_protocol() const override { return m_auth_protocol; }
    [[nodiscard]] int32_t get_priv_protocol() const override { return m_priv_protocol; }
    [[nodiscard]] const char* get_auth_passphrase() const override { return m_auth_pass_phrase; }
    [[nodiscard]] const char* get_priv_passphrase() const override { return m_priv_pass_phrase; }
    [[nodiscard]] const char* get_context_name() const override { return m_context_name; }
    // For tests and benchmarks: the keys derived from the pass phrases, with their counters.
    [[nodiscard]] const CPmsKeyCache& key_cache() const { return m_keys; }

private:
    void reset();
    void wipe();

    int32_t m_snmp_mode = kDefaultMode;
    char m_user_name[64] = {};
    int32_t m_security_level = kDefaultSecurityLevel;
    int32_t m_auth_protocol = kDefaultAuthProtocol;
    int32_t m_priv_protocol = kDefaultPrivProtocol;
    char m_auth_pass_phrase[64] = {};
    char m_priv_pass_phrase[64] = {};
    char m_context_name[512] = {};
    CPmsKeyCache m_keys;
};

// A new plug-in with its defaults; null when out of memory.
[[nodiscard]] IPSWPluginUSM* psw_create_plugin_usm();
