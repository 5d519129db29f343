// The logger's sinks: standard output, a rotating file and the two null sinks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/CPmcLogManager.h"
#include "devmgmt/log/IPmcLogSink.h"
#include "platform/WinTypes.h"

class CPmcLogStdoutSink : public IPmcLogSink
{
public:
    explicit CPmcLogStdoutSink(std::string display_name);

    int32_t query_interface(const char* iid, void** out) override;
    const char* kind_name() const override { return "stdout"; }
    const char* display_name() const override { return m_display_name.c_str(); }
    int32_t write(const char* line) override;

private:
    std::string m_display_name;
};

// Appends lines to a file; when the next line would pass the maximum size, the file moves to
// the path with ".bak" appended and a new file begins.
class CPmcLogFileSink : public IPmcLogSink, public IPmcLogFileSink
{
public:
    static constexpr uint64_t kDefaultMaxFileSize = 4194304;

    explicit CPmcLogFileSink(std::string display_name);
    ~CPmcLogFileSink() override;

    int32_t query_interface(const char* iid, void** out) override;
    const char* kind_name() const override { return "file"; }
    const char* display_name() const override { return m_display_name.c_str(); }
    int32_t write(const char* line) override;
    int32_t set_max_file_size(uint64_t bytes) override;
    int32_t set_file_path(const char* path) override;

private:
    void close_file();
    [[nodiscard]] bool open_file(bool truncate);

    CPmcLock m_lock;
    std::string m_display_name;
    std::u16string m_path;
    uint64_t m_max_file_size = kDefaultMaxFileSize;
    uint64_t m_current_size = 0;
    HANDLE m_file = nullptr; // null while closed
};

// Discards every line. One static object per kind, living for the whole process.
class CPmcLogNullSink : public IPmcLogSink, public IPmcLogFileSink
{
public:
    // file: the null file sink ("null_file"), else the null standard sink ("null_standard").
    explicit constexpr CPmcLogNullSink(bool file) : m_file(file) {}

    int32_t query_interface(const char* iid, void** out) override;
    const char* kind_name() const override { return m_file ? "null_file" : "null_standard"; }
    const char* display_name() const override { return kind_name(); }
    int32_t write(const char*) override { return 0; }
    int32_t set_max_file_size(uint64_t) override { return 0; }
    int32_t set_file_path(const char* path) override { return path ? 0 : -2; }

    [[nodiscard]] static IPmcLogSink* standard();
    [[nodiscard]] static IPmcLogSink* file();

private:
    bool m_file;
};

// The two factories the manager registers at construction.
[[nodiscard]] const CPmcLogSinkFactory& pmc_log_stdout_factory();
[[nodiscard]] const CPmcLogSinkFactory& pmc_log_file_factory();
