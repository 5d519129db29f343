// A subsystem's lasting reference to its log category.
#include "devmgmt/log/CPmcLogCategoryHandle.h"

#include "devmgmt/log/CPmcLogManager.h"

// Caches a log category under its name so that repeated lookups need no lock. get() compares the
// stored generation with the manager's and goes back to the manager only when they differ or
// nothing is kept yet.
CPmcLogCategoryHandle::CPmcLogCategoryHandle(const char* name) : m_name(name) {}

IPmcLogCategory* CPmcLogCategoryHandle::get()
{
    CPmcLogManager& manager = CPmcLogManager::instance();
    // A reset of the manager releases the kept category: its generation tells.
    const uint64_t generation = manager.generation();
    IPmcLogCategory* kept = m_category.load(std::memory_order_acquire);
    if (kept && m_generation.load(std::memory_order_acquire) == generation)
        return kept;
    CPmcLockGuard guard(m_lock);
    // Another thread may have fetched the category while this one waited for the lock.
    kept = m_category.load(std::memory_order_acquire);
    if (kept && m_generation.load(std::memory_order_acquire) == generation)
        return kept;
    // The generation was read before this fetch, so a reset in between leaves an older number
    // stored and the next call fetches again.
    kept = manager.get_category(m_name);
    m_generation.store(generation, std::memory_order_release);
    m_category.store(kept, std::memory_order_release);
    return kept;
}

CPmcLogCategoryHandle& CPmcLogCategoryHandle::snmp()
{
    static CPmcLogCategoryHandle handle("snmp");
    return handle;
}

CPmcLogCategoryHandle& CPmcLogCategoryHandle::socket()
{
    static CPmcLogCategoryHandle handle("socket");
    return handle;
}
