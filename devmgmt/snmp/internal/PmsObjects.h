// Steps the engine's objects share: reporting a status, making an object and copying into it.
#pragma once

#include <cstdint>
#include <new>
#include <utility>

#include "devmgmt/snmp/PmsStatus.h"

namespace NPms {

// The status goes only where the caller asked for it.
inline void set_err(int32_t* err, int32_t status)
{
    if (err != nullptr)
        *err = status;
}

// A new T, or null; err is 0 or -3.
template <class T, class... Args>
T* create_object(int32_t* err, Args&&... args)
{
    auto* object = new (std::nothrow) T(std::forward<Args>(args)...);
    set_err(err, object != nullptr ? kPmsOk : kPmsNoMemory);
    return object;
}

// Assigns the source into a freshly made copy (null when making it failed, err already set);
// a failed assign releases the copy and reports its status.
template <class T, class Source>
T* assign_into(T* copy, const Source* source, int32_t* err)
{
    if (copy == nullptr)
        return nullptr;
    if (const int32_t status = copy->assign(source); status != kPmsOk) {
        copy->release();
        set_err(err, status);
        return nullptr;
    }
    return copy;
}

// Two optional parts match when both are missing or both are present and equal.
template <class T, class U>
bool parts_equal(const T* mine, const U* theirs)
{
    return mine == nullptr || theirs == nullptr ? mine == theirs : mine->equals(theirs);
}

} // namespace NPms
