// A named log category: formats one line per message and hands it to its sinks.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "devmgmt/log/IPmcLogObject.h"
#include "devmgmt/log/IPmcLogSink.h"

// Levels (bit values; a mask is any combination).
constexpr uint32_t kPmcLogError = 1;
constexpr uint32_t kPmcLogWarn = 2;
constexpr uint32_t kPmcLogInfo = 4;
constexpr uint32_t kPmcLogDebug = 8;
constexpr uint32_t kPmcLogTrace = 16;
constexpr uint32_t kPmcLogAll = 31;

// Format flags of a line.
constexpr uint32_t kPmcLogTimeStamp = 1;
constexpr uint32_t kPmcLogProcessId = 2;
constexpr uint32_t kPmcLogThreadId = 4;

#if defined(__GNUC__)
#define QVPF_PRINTF_FORMAT(formatIndex, firstArg)                                                  \
    __attribute__((format(printf, formatIndex, firstArg)))
#else
#define QVPF_PRINTF_FORMAT(formatIndex, firstArg)
#endif

// Categories are owned by the log manager and stay valid until its reset. Every operation locks
// the category itself, so one category may be used by several threads.
class IPmcLogCategory : public IPmcLogObject
{
public:
    [[nodiscard]] virtual const char* name() const = 0;
    // Adds a sink (lent: the caller or the manager keeps it alive); one with a display name
    // already present is not added again. 0, or -2 for none.
    virtual int32_t add_sink(IPmcLogSink* sink) = 0;
    // A message is written only when its level has a bit in common with the mask (default 0).
    virtual int32_t set_level_mask(uint32_t mask) = 0;
    [[nodiscard]] virtual uint32_t get_level_mask() const = 0;
    // Four spaces per count before each message.
    virtual int32_t set_indentation(uint32_t count) = 0;
    [[nodiscard]] virtual uint32_t get_indentation() const = 0;
    // kPmcLogTimeStamp | kPmcLogProcessId | kPmcLogThreadId, default all three.
    virtual int32_t set_format_flags(uint32_t flags) = 0;
    [[nodiscard]] virtual uint32_t get_format_flags() const = 0;
    // 10 ("%8d") or 16 ("%08X") for the process and thread ids; else -2 and the radix is kept.
    virtual int32_t set_radix(uint32_t radix) = 0;
    [[nodiscard]] virtual uint32_t get_radix() const = 0;
    // Writes a printf-style message at a level: 0 when filtered out, else the last non-zero
    // sink result or 0. Callers that log ignore the result.
    virtual int32_t write(uint32_t level, const char* format, ...) QVPF_PRINTF_FORMAT(3, 4) = 0;
    virtual int32_t write_v(uint32_t level, const char* format, va_list args) = 0;

protected:
    ~IPmcLogCategory() = default;
};
