// Integer geometry of the render module.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/base/RmGeometry.h"

namespace {

using namespace Qvpf;

// Checks that integer vector lengths round up: (10, 1) is about 10.05 long and gives 11, while the
// exact (3, 4) stays at 5.
TEST(RmGeometryTest, VectorLengthsRoundUp)
{
    const struct
    {
        int64_t x, y, length;
    } cases[] = {{3, 4, 5}, {-3, 4, 5},  {1, 1, 2}, {0, -7, 7},
                 {9, 0, 9}, {10, 1, 11}, {0, 0, 0}, {1000000, 1000000, 1414214}};
    for (const auto& c : cases)
        EXPECT_EQ(IntVectorLength(c.x, c.y), c.length) << c.x << "," << c.y;
}

} // namespace
