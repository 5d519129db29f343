// The one owner type of the engine's objects, so that no path out of a scope leaks one.
#pragma once

#include <memory>

// Ends an object as its kind ends: release(), destroy(), or delete for the plain classes
// (network addresses).
struct CPmcEnd
{
    template <class T>
    void operator()(T* object) const noexcept
    {
        static_assert(sizeof(T) > 0, "an object is ended where its class is known");
        if constexpr (requires(T * p) { p->release(); })
            object->release();
        else if constexpr (requires(T * p) { p->destroy(); })
            object->destroy();
        else
            delete object;
    }
};

// The owner's own release() hands the object over without ending it; ->release() would end it
// behind the owner's back.
template <class T>
using CPmcOwned = std::unique_ptr<T, CPmcEnd>;
