// Integer geometry of the render module shared by the shell and the graphics writers.
#pragma once

#include <cstdint>

namespace Qvpf {

// The length of (x, y) rounded up: the smallest r not below max(|x|, |y|) with
// r² − max² ≥ min²; |x| or |y| when the other is 0.
[[nodiscard]] int64_t IntVectorLength(int64_t x, int64_t y);

} // namespace Qvpf
