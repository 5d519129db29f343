// Integer geometry of the render module.
#include "render/base/RmGeometry.h"

#include <algorithm>
#include <cmath>

namespace Qvpf {

int64_t IntVectorLength(int64_t x, int64_t y)
{
    // Kept within a range whose squares fit in 64 bits.
    constexpr int64_t kLimit = int64_t{1} << 31;
    const int64_t ax = std::min(x < 0 ? -x : x, kLimit);
    const int64_t ay = std::min(y < 0 ? -y : y, kLimit);
    const int64_t longer = std::max(ax, ay);
    const int64_t shorter = std::min(ax, ay);
    if (shorter == 0)
        return longer;
    const int64_t square = longer * longer + shorter * shorter;
    auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(square)));
    r = std::max(r, longer);
    while (r * r < square)
        ++r;
    while (r > longer && (r - 1) * (r - 1) >= square)
        --r;
    return r;
}

} // namespace Qvpf
