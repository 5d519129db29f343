// The codec's log lines, into the "snmp" category.
#include "devmgmt/snmp/internal/PmsCodecLog.h"

#include "devmgmt/log/CPmcLogCategoryHandle.h"

namespace NPms {

void log_error(const char* text)
{
    (void)CPmcLogCategoryHandle::snmp().get()->write(kPmcLogError, "%s", text);
}

void log_info(const char* text)
{
    (void)CPmcLogCategoryHandle::snmp().get()->write(kPmcLogInfo, "%s", text);
}

} // namespace NPms
