// The model table.
#include "devmgmt/api/internal/PSWModelTable.h"

#include <cstring>

const PSWModelRow PSWModelTable[] = {
    {"1.3.6.1.4.1.32473.2.1.11.93.1.41.1.2", "Selvane M2210 LX"},
    {nullptr, nullptr},
};

bool psw_is_model_oid(const char* sys_object_id, const char* prefix)
{
    if (sys_object_id == nullptr || prefix == nullptr)
        return false;
    const size_t length = std::strlen(prefix);
    if (std::strncmp(sys_object_id, prefix, length) != 0)
        return false;
    // A prefix ending inside an arc names another model.
    return sys_object_id[length] == '\0' || sys_object_id[length] == '.';
}
