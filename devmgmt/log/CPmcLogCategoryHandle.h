// A subsystem's lasting reference to its log category, fetched once on first use.
#pragma once

#include <atomic>
#include <cstdint>

#include "devmgmt/log/IPmcLogCategory.h"
#include "devmgmt/log/CPmcLock.h"

class CPmcLogCategoryHandle
{
public:
    // name: a literal that outlives the handle.
    explicit CPmcLogCategoryHandle(const char* name);
    CPmcLogCategoryHandle(const CPmcLogCategoryHandle&) = delete;
    CPmcLogCategoryHandle& operator=(const CPmcLogCategoryHandle&) = delete;

    // The category of this handle's name (fetched again after a reset of the manager); never
    // null: the null category when it cannot be created.
    [[nodiscard]] IPmcLogCategory* get();
    [[nodiscard]] const char* name() const { return m_name; }

    // The handles of the "snmp" and "socket" subsystems.
    [[nodiscard]] static CPmcLogCategoryHandle& snmp();
    [[nodiscard]] static CPmcLogCategoryHandle& socket();

private:
    const char* m_name;
    std::atomic<IPmcLogCategory*> m_category{nullptr};
    std::atomic<uint64_t> m_generation{0};
    CPmcLock m_lock;
};
