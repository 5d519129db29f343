// A request to the escape query service as an outside component lays it out: the result word,
// the category and item, the flags, the size, then the data.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/WinTypes.h"

namespace QvTest {

// Room for `size` bytes of data at the least; the result word and what no field or data covers
// hold `fill`.
inline std::vector<BYTE> QueryRequest(uint16_t category, uint16_t item, uint32_t flags,
                                      uint32_t size, const std::vector<BYTE>& data = {},
                                      BYTE fill = 0)
{
    std::vector<BYTE> buffer(16 + std::max<size_t>(size, data.size()), fill);
    std::memcpy(buffer.data() + 4, &category, 2);
    std::memcpy(buffer.data() + 6, &item, 2);
    std::memcpy(buffer.data() + 8, &flags, 4);
    std::memcpy(buffer.data() + 12, &size, 4);
    if (!data.empty())
        std::memcpy(buffer.data() + 16, data.data(), data.size());
    return buffer;
}

} // namespace QvTest
