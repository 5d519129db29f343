// The affine matrix of page placement.
#pragma once

#include <cstdint>

namespace Qvpf {

// {a, b, c, d, e, f}: (x, y) goes to (a·x + c·y + e, b·x + d·y + f).
struct RmMatrix
{
    float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    friend bool operator==(const RmMatrix&, const RmMatrix&) = default;
};

} // namespace Qvpf
