// The memory blocks the layer hands out, found by an address inside one, for the calls that read
// a block they are given only the address of (a dialog template in memory).
#pragma once

#include <cstddef>
#include <span>

namespace QvPlatform {

// The global or local memory block of this process holding the address, from the address to the
// block's end; empty when the address lies in no such block.
std::span<const std::byte> MemoryBlockFrom(const void* address);

} // namespace QvPlatform
