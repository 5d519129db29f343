// The codec's log lines, into the "snmp" category.
#pragma once

#include <cstdint>

namespace NPms {

void log_error(const char* text);
void log_info(const char* text);

} // namespace NPms
