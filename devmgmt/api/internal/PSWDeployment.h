// The deployment's settings of the library, from its configuration file on the machine:
// "C:\ProgramData\Qvpf\devmgmt.ini", section [SNMPv3] (UserName, AuthPassPhrase, PrivPassPhrase)
// and section [SNMP] (WriteCommunity). Values are secrets: never logged.
#pragma once

#include <cstddef>

constexpr const char* kPSWDeploymentFile = "C:\\ProgramData\\Qvpf\\devmgmt.ini";

// The value of the key into the field (capacity bytes, at most 256), terminated. False, and the
// field emptied, when the file or key is missing or the value does not fit: a cut secret would be
// another one. The reading buffer is wiped.
[[nodiscard]] bool psw_deployment_text(const char* section, const char* key, char* field,
                                       size_t capacity);

// The SNMPv3 defaults of the USM plug-in, each empty when not configured.
[[nodiscard]] bool psw_default_user_name(char* field, size_t capacity);
[[nodiscard]] bool psw_default_auth_pass_phrase(char* field, size_t capacity);
[[nodiscard]] bool psw_default_priv_pass_phrase(char* field, size_t capacity);
// The write community of job cancelling when the caller set none; empty when not configured.
[[nodiscard]] bool psw_default_write_community(char* field, size_t capacity);
