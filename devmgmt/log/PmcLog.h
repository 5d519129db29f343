// Writing a log line into a named category of the process-wide log manager.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "devmgmt/log/IPmcLogCategory.h"

// Gets the manager (created on first use), gets or creates the category by name and writes the
// printf-style message at the level. The write's result, or the manager's error.
int32_t pmc_log_write(const char* category, uint32_t level, const char* format, ...)
    QVPF_PRINTF_FORMAT(3, 4);
int32_t pmc_log_write_v(const char* category, uint32_t level, const char* format, va_list args);
