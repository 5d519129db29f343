// Output sinks of the logger and the property sets that configure them.
#pragma once

#include <cstdint>

#include "devmgmt/log/IPmcLogObject.h"

class IPmcLogSink : public IPmcLogObject
{
public:
    virtual ~IPmcLogSink() = default;
    // "stdout", "file", "null_standard" or "null_file".
    [[nodiscard]] virtual const char* kind_name() const = 0;
    [[nodiscard]] virtual const char* display_name() const = 0;
    // Writes one line (without its line end); 0, or the sink's failure code.
    virtual int32_t write(const char* line) = 0;
};

// The file sink's own operations (also answered by the null file sink, which ignores them).
class IPmcLogFileSink
{
public:
    // Bytes; a line whose cost exceeds it is refused with -7. Always succeeds.
    virtual int32_t set_max_file_size(uint64_t bytes) = 0;
    // The log file; a backup keeps the same path with ".bak" appended. -2 for none.
    virtual int32_t set_file_path(const char* path) = 0;

protected:
    ~IPmcLogFileSink() = default;
};

// Named text properties given to a sink factory ("ExtentionName": the file sink's path).
class IPmcLogPropertySet
{
public:
    [[nodiscard]] virtual bool has_property(const char* name) const = 0;
    // The property's text, or null when it has none.
    [[nodiscard]] virtual const char* get_text(const char* name) const = 0;

protected:
    ~IPmcLogPropertySet() = default;
};
