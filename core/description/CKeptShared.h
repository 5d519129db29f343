// The last few immutable objects the process made, so that containers over the same description
// share them instead of making their own.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "core/description/CCriticalSection2.h"

namespace Qvpf {

// At most `Count` objects; the oldest beyond them is dropped. Made as a function-local static,
// it is destroyed when the module unloads, its list before its lock.
template <class T, size_t Count>
class CKeptShared
{
public:
    // The kept object `same` accepts, or null.
    template <class Same>
    [[nodiscard]] std::shared_ptr<const T> Find(Same&& same)
    {
        CCriticalSectionLock lock(m_lock);
        for (const auto& kept : m_kept) {
            if (same(*kept))
                return kept;
        }
        return nullptr;
    }

    std::shared_ptr<const T> Keep(std::shared_ptr<const T> made)
    {
        CCriticalSectionLock lock(m_lock);
        if (m_kept.size() == Count)
            m_kept.pop_front();
        m_kept.push_back(made);
        return made;
    }

private:
    CCriticalSection2 m_lock;
    std::deque<std::shared_ptr<const T>> m_kept; // oldest first
};

} // namespace Qvpf
