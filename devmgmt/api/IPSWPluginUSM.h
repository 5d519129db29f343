// The SNMP mode and SNMPv3 user-based security parameters of one handle, read by every object
// that sends requests for it.
#pragma once

#include <cstdint>

#include "devmgmt/api/PSWRecords.h"

class IPSWPluginUSM
{
public:
    // Back to the defaults, then the mode (0, 1 or 2, else -1) and what the record sets: a
    // non-empty text, a level or protocol code of 0 to 2. A null record sets nothing.
    virtual void set_v3_param(int32_t snmp_mode, const PSWSnmpV3Param* param) = 0;
    // Destroys the object.
    virtual void release() = 0;
    // 2 SNMPv3; 0, 1 and -1 community access.
    [[nodiscard]] virtual int32_t get_snmp_mode() const = 0;
    // Texts stay valid as long as the object; they change with the next set_v3_param.
    [[nodiscard]] virtual const char* get_user_name() const = 0;
    // 0 none, 1 authentication, 2 authentication and privacy.
    [[nodiscard]] virtual int32_t get_security_level() const = 0;
    // 0 none, 1 HMAC-MD5, 2 HMAC-SHA1.
    [[nodiscard]] virtual int32_t get_auth_protocol() const = 0;
    // 0 none, 1 DES, 2 AES.
    [[nodiscard]] virtual int32_t get_priv_protocol() const = 0;
    [[nodiscard]] virtual const char* get_auth_passphrase() const = 0;
    [[nodiscard]] virtual const char* get_priv_passphrase() const = 0;
    [[nodiscard]] virtual const char* get_context_name() const = 0;
    virtual ~IPSWPluginUSM() = default;
};
