// Steps the engine's objects share: reporting a status, making an object and copying into it.
#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <utility>

#include "devmgmt/net/PmcOwned.h"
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

// The made object once step (which answers a status) has filled it, with err 0. A failing step
// ends the object and reports its status; without an object err stays as its maker set it.
template <class T, class Step>
T* fill_or_end(T* made, int32_t* err, Step step)
{
    CPmcOwned<T> object(made);
    if (object == nullptr)
        return nullptr;
    if (const int32_t status = step(*object); status != kPmsOk) {
        set_err(err, status);
        return nullptr;
    }
    set_err(err, kPmsOk);
    return object.release();
}

// Assigns the source into a freshly made copy (null when making it failed, err already set).
template <class T, class Source>
T* assign_into(T* copy, const Source* source, int32_t* err)
{
    return fill_or_end(copy, err, [source](T& made) { return made.assign(source); });
}

// What assign answers before it copies anything: kPmsBadArgument for no source, kPmsOk for the
// object itself; nothing when the copy goes ahead.
template <class T, class Source>
std::optional<int32_t> assign_guard(const T* self, const Source* source)
{
    if (source == nullptr)
        return kPmsBadArgument;
    if (source == self)
        return kPmsOk;
    return std::nullopt;
}

// Two optional parts match when both are missing or both are present and equal.
template <class T, class U>
bool parts_equal(const T* mine, const U* theirs)
{
    return mine == nullptr || theirs == nullptr ? mine == theirs : mine->equals(theirs);
}

} // namespace NPms
