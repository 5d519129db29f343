// Whether an engine bitmap's rows can be read where it says they are.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/WinDdi.h"

namespace Qvpf {

// True when each of the surface's sizlBitmap.cy rows, `rowBytes` long and lDelta apart from
// pvScan0 whichever way they run, lies inside its cjBits bytes from pvBits. A surface without
// pvBits is taken at its word only for rows at least `rowBytes` apart.
[[nodiscard]] inline bool RowsLieInBits(const SURFOBJ& so, uint64_t rowBytes)
{
    const int64_t step = so.lDelta;
    const int64_t height = so.sizlBitmap.cy;
    if (so.pvScan0 == nullptr || height <= 0 || static_cast<uint64_t>(std::llabs(step)) < rowBytes)
        return false;
    if (so.pvBits == nullptr)
        return true;
    const auto* base = static_cast<const uint8_t*>(so.pvBits);
    const auto* scan0 = static_cast<const uint8_t*>(so.pvScan0);
    if (scan0 < base)
        return false;
    const int64_t first = scan0 - base;
    const int64_t last = first + step * (height - 1);
    return std::min(first, last) >= 0 &&
           static_cast<uint64_t>(std::max(first, last)) + rowBytes <= so.cjBits;
}

} // namespace Qvpf
