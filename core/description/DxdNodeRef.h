// Reference to one entry of a compiled device description, as every description query passes it.
#pragma once

#include <cstdint>

namespace Qvpf {

// A node of the image's node table. A null reference given as a parent stands for the top level.
struct DxdNodeRef
{
    uint64_t reserved = 0; // always 0
    uint32_t index = 0;    // index into the node table; 0 is never an entry
};

inline bool operator==(const DxdNodeRef& a, const DxdNodeRef& b)
{
    return a.reserved == b.reserved && a.index == b.index;
}

} // namespace Qvpf
