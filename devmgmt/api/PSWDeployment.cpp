// The deployment's settings of the library, read from its configuration file.
#include "devmgmt/api/internal/PSWDeployment.h"

#include "devmgmt/api/internal/PSWText.h"
#include "devmgmt/log/PmcLog.h"
#include "platform/WinIni.h"

namespace {

constexpr size_t kLongestField = 256;

} // namespace

bool psw_deployment_text(const char* section, const char* key, char* field, size_t capacity)
{
    if (field == nullptr || capacity == 0)
        return false;
    field[0] = '\0';
    if (capacity > kLongestField)
        return false;
    // One byte more than the field: a value that fills it has been cut by the reader.
    char value[kLongestField + 1] = {};
    const DWORD length = GetPrivateProfileStringA(
        section, key, "", value, static_cast<DWORD>(capacity + 1), kPSWDeploymentFile);
    bool found = length > 0 && length < capacity;
    if (found)
        psw_copy_text(field, capacity, value);
    else if (length >= capacity)
        // The name of the setting only: its value is a secret.
        (void)pmc_log_write("PSW", 1, "setting %s of section %s is too long", key, section);
    psw_wipe(value, sizeof value);
    return found;
}

bool psw_default_user_name(char* field, size_t capacity)
{
    return psw_deployment_text("SNMPv3", "UserName", field, capacity);
}

bool psw_default_auth_pass_phrase(char* field, size_t capacity)
{
    return psw_deployment_text("SNMPv3", "AuthPassPhrase", field, capacity);
}

bool psw_default_priv_pass_phrase(char* field, size_t capacity)
{
    return psw_deployment_text("SNMPv3", "PrivPassPhrase", field, capacity);
}

bool psw_default_write_community(char* field, size_t capacity)
{
    return psw_deployment_text("SNMP", "WriteCommunity", field, capacity);
}
