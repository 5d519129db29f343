// The process-wide log manager: named categories under the root "All", named sinks, factories.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "devmgmt/log/CPmcLock.h"
#include "devmgmt/log/IPmcLogCategory.h"
#include "devmgmt/log/IPmcLogSink.h"

class CPmcLogCategory;
class CPmcLogRootCategory;
class CPmcLogNullCategory;

// Makes the sinks of one kind.
struct CPmcLogSinkFactory
{
    const char* kind_name;
    // A new sink with the display name; null when the factory gives its null sink instead
    // (no display name, or properties it cannot use).
    std::unique_ptr<IPmcLogSink> (*create)(const char* display_name,
                                           const IPmcLogPropertySet* properties);
    // The factory's null sink: static, lives for the whole process.
    IPmcLogSink* (*null_sink)();
};

class CPmcLogManager
{
public:
    // The one manager of the process, created on first use.
    [[nodiscard]] static CPmcLogManager& instance();

    CPmcLogManager();
    ~CPmcLogManager();
    CPmcLogManager(const CPmcLogManager&) = delete;
    CPmcLogManager& operator=(const CPmcLogManager&) = delete;

    // The category with exactly this name, else a new one attached to the root (sink, when
    // given, added too). Status 0; -2 and the null category for no name; -3 or the attaching
    // failure and the null category when it cannot be made. Never null.
    IPmcLogCategory* create_category(const char* name, IPmcLogSink* sink = nullptr,
                                     int32_t* status = nullptr);
    // The named category (the root for "All"); -6 and null when none has the name; -2 and the
    // null category for no name.
    [[nodiscard]] IPmcLogCategory* find_category(const char* name, int32_t* status = nullptr);
    // create_category without a sink.
    IPmcLogCategory* get_category(const char* name, int32_t* status = nullptr);
    // The root category "All": its settings and sinks pass to every category.
    [[nodiscard]] IPmcLogCategory* root();

    // The sink with the display name when it is of the kind; the kind's null sink when the name
    // is missing or held by another kind, or creation fails; null for an unknown kind. A missing
    // kind means "stdout". Created sinks belong to the manager.
    IPmcLogSink* create_sink(const char* kind_name, const char* display_name,
                             const IPmcLogPropertySet* properties = nullptr);
    // The sink with the display name (status 0); else the null standard sink (status 0, or -2
    // for no name).
    [[nodiscard]] IPmcLogSink* find_sink(const char* display_name, int32_t* status = nullptr);
    int32_t add_sink_factory(const CPmcLogSinkFactory& factory);

    // Releases every category and sink and returns the root to its defaults. Categories and
    // sinks handed out before are invalid afterwards.
    void reset();
    // Counts resets, so that category handles know when to fetch again.
    [[nodiscard]] uint64_t generation() const { return m_generation.load(); }

private:
    [[nodiscard]] CPmcLogCategory* find_locked(const char* name) const;
    [[nodiscard]] const CPmcLogSinkFactory* find_factory(const char* kind_name) const;

    CPmcLock m_lock;
    std::unique_ptr<CPmcLogRootCategory> m_root;
    std::unique_ptr<CPmcLogNullCategory> m_null;
    std::vector<std::unique_ptr<CPmcLogCategory>> m_categories; // after the root
    std::vector<std::unique_ptr<IPmcLogSink>> m_sinks;
    std::vector<CPmcLogSinkFactory> m_factories;
    std::atomic<uint64_t> m_generation{0};
};
