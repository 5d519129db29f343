// The last few values a process made for their keys, shared by its objects.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <utility>

#include "core/description/CCriticalSection2.h"

namespace Qvpf {

// Beyond Capacity the oldest is dropped. Meant as a function-local static: destroyed when the
// module unloads, its values before its lock.
template <class Key, class Value, size_t Capacity>
class CKeptLast
{
public:
    [[nodiscard]] std::optional<Value> Find(const Key& key)
    {
        CCriticalSectionLock lock(m_lock);
        for (const auto& [kept, value] : m_kept) {
            if (kept == key)
                return value;
        }
        return std::nullopt;
    }

    void Keep(Key key, Value value)
    {
        CCriticalSectionLock lock(m_lock);
        if (m_kept.size() == Capacity)
            m_kept.pop_front();
        m_kept.emplace_back(std::move(key), std::move(value));
    }

private:
    CCriticalSection2 m_lock;
    std::deque<std::pair<Key, Value>> m_kept; // oldest first
};

} // namespace Qvpf
