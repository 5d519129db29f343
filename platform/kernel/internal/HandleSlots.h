// The handle maps of the layer's object tables: each kind's handles step by 16 from a base of its
// own, so that a handle of one kind never names an object of another. The caller holds the
// table's lock.
#pragma once

#include <utility>

#include "platform/WinTypes.h"

namespace QvPlatform {

// Enters the object under the table's next handle and returns that handle.
template <class Map>
ULONG_PTR EnterUnderNextHandle(ULONG_PTR& next, Map& map, typename Map::mapped_type object)
{
    const ULONG_PTR handle = next;
    next += 16;
    map[handle] = std::move(object);
    return handle;
}

// The object entered under the handle, or null.
template <class Map>
typename Map::mapped_type FindUnderHandle(const Map& map, ULONG_PTR handle)
{
    const auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

} // namespace QvPlatform
