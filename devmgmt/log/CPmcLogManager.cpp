// The process-wide log manager and the free write function.
#include "devmgmt/log/CPmcLogManager.h"

#include <cstring>
#include <new>

#include "devmgmt/log/PmcLog.h"
#include "devmgmt/log/internal/CPmcLogCategory.h"
#include "devmgmt/log/internal/CPmcLogSinks.h"

// Keeps the process's categories, sinks and sink factories, and gives out plain pointers to
// objects it owns. Lookups and creation run under one lock, and names are the keys: a category is
// made the first time its name is asked for, a sink by the first factory of its kind. Where
// something cannot be made, callers mostly get a null object they can still call, with the reason
// in the status. The free write functions at the end look up their category by name on each call
// and pass the message on to it.
CPmcLogManager& CPmcLogManager::instance()
{
    // A function-local static: created once under the runtime's lock, destroyed at exit.
    static CPmcLogManager manager;
    return manager;
}

CPmcLogManager::CPmcLogManager()
    : m_root(std::make_unique<CPmcLogRootCategory>()),
      m_null(std::make_unique<CPmcLogNullCategory>())
{
    m_factories.push_back(pmc_log_stdout_factory());
    m_factories.push_back(pmc_log_file_factory());
}

CPmcLogManager::~CPmcLogManager() = default;

// The caller must hold m_lock. The root is compared first because it is kept outside m_categories,
// so its name can never be given to a second category.
CPmcLogCategory* CPmcLogManager::find_locked(const char* name) const
{
    if (std::strcmp(m_root->name(), name) == 0)
        return m_root.get();
    for (const auto& category : m_categories) {
        if (std::strcmp(category->name(), name) == 0)
            return category.get();
    }
    return nullptr;
}

const CPmcLogSinkFactory* CPmcLogManager::find_factory(const char* kind_name) const
{
    // The first match wins, and the constructor registers "stdout" and "file" before anything
    // else, so a factory added later under one of those kinds is never chosen.
    for (const CPmcLogSinkFactory& factory : m_factories) {
        if (std::strcmp(factory.kind_name, kind_name) == 0)
            return &factory;
    }
    return nullptr;
}

IPmcLogCategory* CPmcLogManager::create_category(const char* name, IPmcLogSink* sink,
                                                 int32_t* status)
{
    int32_t code = kPmcLogOk;
    IPmcLogCategory* result = m_null.get();
    if (!name) {
        code = kPmcLogBadArgument;
    } else {
        CPmcLockGuard guard(m_lock);
        // A category that already exists is returned as it stands with status 0; the sink argument
        // is used only for a new one.
        if (CPmcLogCategory* found = find_locked(name)) {
            result = found;
        } else {
            try {
                auto category = std::make_unique<CPmcLogCategory>(name);
                // Attaching comes before adding the sink, and the category enters the list only
                // when both succeed. Otherwise it is detached again before the unique_ptr destroys
                // it, so that the root keeps no pointer to it.
                code = m_root->attach(category.get());
                if (code == kPmcLogOk && sink)
                    code = category->add_sink(sink);
                if (code == kPmcLogOk) {
                    m_categories.push_back(std::move(category));
                    // The move emptied the local pointer, so the address is taken from the list.
                    // The list holds unique_ptrs, so addresses given out stay valid when it grows.
                    result = m_categories.back().get();
                } else {
                    (void)m_root->detach(category.get());
                }
            } catch (const std::bad_alloc&) {
                code = kPmcLogNoMemory;
            }
            if (code != kPmcLogOk)
                result = m_null.get();
        }
    }
    if (status)
        *status = code;
    return result;
}

IPmcLogCategory* CPmcLogManager::find_category(const char* name, int32_t* status)
{
    int32_t code = kPmcLogOk;
    IPmcLogCategory* result = m_null.get();
    if (!name) {
        code = kPmcLogBadArgument;
    } else {
        CPmcLockGuard guard(m_lock);
        // This replaces the null category, so an unknown name gives a null pointer that the caller
        // must check for, unlike a missing name.
        result = find_locked(name);
        if (!result)
            code = kPmcLogNotFound;
    }
    if (status)
        *status = code;
    return result;
}

IPmcLogCategory* CPmcLogManager::get_category(const char* name, int32_t* status)
{
    return create_category(name, nullptr, status);
}

IPmcLogCategory* CPmcLogManager::root()
{
    return m_root.get();
}

IPmcLogSink* CPmcLogManager::create_sink(const char* kind_name, const char* display_name,
                                         const IPmcLogPropertySet* properties)
{
    CPmcLockGuard guard(m_lock);
    // The factory is found first because every fallback below comes from it: a failed "file"
    // request still gets a sink of the file kind.
    const CPmcLogSinkFactory* factory = find_factory(kind_name ? kind_name : "stdout");
    if (!factory)
        return nullptr;
    // A missing kind has chosen the stdout factory above, but it ends here with that factory's
    // null sink, even when a display name is given.
    if (!kind_name || !display_name)
        return factory->null_sink();
    for (const auto& sink : m_sinks) {
        // Display names are unique across kinds. If "main" is a stdout sink, asking for a "file"
        // sink called "main" gives the file null sink. For a match, the properties passed in are
        // ignored.
        if (std::strcmp(sink->display_name(), display_name) == 0)
            return std::strcmp(sink->kind_name(), kind_name) == 0 ? sink.get()
                                                                  : factory->null_sink();
    }
    try {
        std::unique_ptr<IPmcLogSink> created = factory->create(display_name, properties);
        if (!created)
            return factory->null_sink();
        m_sinks.push_back(std::move(created));
        return m_sinks.back().get();
    } catch (const std::bad_alloc&) {
        return factory->null_sink();
    }
}

IPmcLogSink* CPmcLogManager::find_sink(const char* display_name, int32_t* status)
{
    int32_t code = kPmcLogOk;
    IPmcLogSink* result = nullptr;
    if (!display_name) {
        code = kPmcLogBadArgument;
    } else {
        CPmcLockGuard guard(m_lock);
        for (const auto& sink : m_sinks) {
            if (std::strcmp(sink->display_name(), display_name) == 0) {
                result = sink.get();
                break;
            }
        }
    }
    // Covers both a missing name and a name no sink has; only the status tells the first case
    // apart.
    if (!result)
        result = CPmcLogNullSink::standard();
    if (status)
        *status = code;
    return result;
}

int32_t CPmcLogManager::add_sink_factory(const CPmcLogSinkFactory& factory)
{
    if (!factory.kind_name || !factory.create || !factory.null_sink)
        return kPmcLogBadArgument;
    CPmcLockGuard guard(m_lock);
    // The structure is copied but the kind_name text is not, so that string must outlive the
    // manager.
    m_factories.push_back(factory);
    return kPmcLogOk;
}

void CPmcLogManager::reset()
{
    CPmcLockGuard guard(m_lock);
    // Factories are left registered, so the same kinds can be created again after a reset.
    m_root->reset_defaults();
    m_categories.clear();
    m_sinks.clear();
    // From here on the generation stored in a handle no longer matches, which makes its next get()
    // fetch a new category.
    ++m_generation;
}

int32_t pmc_log_write_v(const char* category, uint32_t level, const char* format, va_list args)
{
    int32_t status = kPmcLogOk;
    // An unknown name creates its category here; a null name returns -2 and nothing is written.
    IPmcLogCategory* target = CPmcLogManager::instance().get_category(category, &status);
    if (status != kPmcLogOk)
        return status;
    return target->write_v(level, format, args);
}

int32_t pmc_log_write(const char* category, uint32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is kept in a variable because va_end must run before the function returns.
    const int32_t result = pmc_log_write_v(category, level, format, args);
    va_end(args);
    return result;
}
