// The logger's categories: the plain named one, the root "All" and the null category.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/IPmcLogCategory.h"

// Longest line a category writes, in characters.
constexpr size_t kPmcLogMaxLine = 1024;

// Settings that a category applies to each line.
struct CPmcLogLineFormat
{
    uint32_t level_mask = 0;
    uint32_t indentation = 0;
    uint32_t format_flags = kPmcLogTimeStamp | kPmcLogProcessId | kPmcLogThreadId;
    uint32_t radix = 10;
};

// Builds one line (at most kPmcLogMaxLine characters) for a message that passes the mask.
[[nodiscard]] std::string pmc_log_format_line(const char* category, const CPmcLogLineFormat& format,
                                              uint32_t level, const char* message_format,
                                              va_list args);

class CPmcLogCategory : public IPmcLogCategory
{
public:
    explicit CPmcLogCategory(std::string name);
    virtual ~CPmcLogCategory() = default;

    int32_t query_interface(const char* iid, void** out) override;
    const char* name() const override { return m_name.c_str(); }
    int32_t add_sink(IPmcLogSink* sink) override;
    int32_t set_level_mask(uint32_t mask) override;
    uint32_t get_level_mask() const override;
    int32_t set_indentation(uint32_t count) override;
    uint32_t get_indentation() const override;
    int32_t set_format_flags(uint32_t flags) override;
    uint32_t get_format_flags() const override;
    int32_t set_radix(uint32_t radix) override;
    uint32_t get_radix() const override;
    int32_t write(uint32_t level, const char* format, ...) override QVPF_PRINTF_FORMAT(3, 4);
    int32_t write_v(uint32_t level, const char* format, va_list args) override;

    // Takes the root's settings and sinks (attaching).
    void copy_from(const CPmcLogLineFormat& format, const std::vector<IPmcLogSink*>& sinks);
    [[nodiscard]] CPmcLogLineFormat line_format() const;
    [[nodiscard]] std::vector<IPmcLogSink*> sinks() const;

protected:
    // Answers the identifiers this kind of category has.
    [[nodiscard]] virtual void* find_interface(const char* iid);
    // One field of the format, read or set under the lock.
    [[nodiscard]] uint32_t format_field(uint32_t CPmcLogLineFormat::*field) const;
    int32_t set_format_field(uint32_t CPmcLogLineFormat::*field, uint32_t value);

    mutable CPmcLock m_lock;
    std::string m_name;
    CPmcLogLineFormat m_format;
    std::vector<IPmcLogSink*> m_sinks; // lent
};

// "All": what is set on it passes to every attached category.
class CPmcLogRootCategory : public CPmcLogCategory
{
public:
    CPmcLogRootCategory();

    int32_t add_sink(IPmcLogSink* sink) override;
    int32_t set_level_mask(uint32_t mask) override;
    int32_t set_indentation(uint32_t count) override;
    int32_t set_format_flags(uint32_t flags) override;
    int32_t set_radix(uint32_t radix) override;

    // Copies the root's settings and sinks into the category and keeps it for later changes.
    int32_t attach(CPmcLogCategory* category);
    int32_t detach(CPmcLogCategory* category);
    // Forgets every attached category, every sink and every setting.
    void reset_defaults();

protected:
    void* find_interface(const char* iid) override;

private:
    template <typename Apply>
    int32_t apply_to_all(Apply apply);

    CPmcLock m_attached_lock;
    std::vector<CPmcLogCategory*> m_attached;
};

// "null_session": accepts every operation and writes nothing.
class CPmcLogNullCategory : public IPmcLogCategory
{
public:
    CPmcLogNullCategory() = default;
    virtual ~CPmcLogNullCategory() = default;

    int32_t query_interface(const char* iid, void** out) override;
    const char* name() const override { return "null_session"; }
    int32_t add_sink(IPmcLogSink*) override { return 0; }
    int32_t set_level_mask(uint32_t) override { return 0; }
    uint32_t get_level_mask() const override { return 0; }
    int32_t set_indentation(uint32_t) override { return 0; }
    uint32_t get_indentation() const override { return 0; }
    int32_t set_format_flags(uint32_t) override { return 0; }
    uint32_t get_format_flags() const override { return 0; }
    int32_t set_radix(uint32_t) override { return 0; }
    uint32_t get_radix() const override { return 10; }
    int32_t write(uint32_t, const char*, ...) override { return 0; }
    int32_t write_v(uint32_t, const char*, va_list) override { return 0; }
};

// The common answer of query_interface once the object found (or not) the interface.
[[nodiscard]] int32_t pmc_log_answer_query(const char* iid, void** out, void* found);
