// The page CTM decomposition: angle and scale of each axis arrangement, the warning comments,
// origin steps within the sint16 range, and the page-code values beside it.
#include <gtest/gtest.h>

#include <cmath>

#include "render/layout/RmJobLayout.h"
#include "render/layout/RmPageCtm.h"

namespace {

using namespace Qvpf;

// Each matrix is built so that one property decides its row. The rows marked mirrored are the ones
// with a negative determinant: for {0, 1, 1, 0} it is 0 * 0 - 1 * 1 = -1, while {0, -2, 3, 0}
// gives 6 and counts as a plain quarter turn.
TEST(RmPageCtmTest, MatricesDecomposeIntoAngleAndScale)
{
    struct CCase
    {
        RmMatrix m;
        bool mirrored, notOrthogonal;
        int16_t angle;
        float sx, sy;
        int32_t x, y;
    };
    // Scale is the length of an axis row, so {3, 4, -4, 3} still yields 5 and 5 although it fits
    // no quarter turn and reports angle 0. Origins drop the fraction towards zero: 42.9 becomes 42
    // and -7.8 becomes -7, not -8.
    const CCase cases[] = {
        {{1, 0, 0, 1, 42.9f, 42.2f}, false, false, 0, 1, 1, 42, 42},
        {{-0.5f, 0, 0, -0.5f, 100, 200}, false, false, 180, 0.5f, 0.5f, 100, 200},
        {{-1, 0, 0, 1, 0, 0}, true, false, 0, 1, 1, 0, 0},
        {{0, -2, 3, 0, -7.8f, 0}, false, false, 90, 2, 3, -7, 0},
        {{0, 2, -3, 0, 0, 0}, false, false, 270, 2, 3, 0, 0},
        {{0, 1, 1, 0, 0, 0}, true, false, 90, 1, 1, 0, 0},
        {{3, 4, -4, 3, 0, 0}, false, true, 0, 5, 5, 0, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const RmPageCtmPlan plan = DecomposePageCtm(cases[i].m);
        EXPECT_EQ(plan.mirrored, cases[i].mirrored);
        EXPECT_EQ(plan.notOrthogonal, cases[i].notOrthogonal);
        EXPECT_EQ(plan.angle, cases[i].angle);
        EXPECT_NEAR(plan.scaleX, cases[i].sx, 1e-3);
        EXPECT_NEAR(plan.scaleY, cases[i].sy, 1e-3);
        EXPECT_EQ(plan.originX, cases[i].x);
        EXPECT_EQ(plan.originY, cases[i].y);
    }
    // A translation no integer holds is clamped, not undefined.
    const RmPageCtmPlan huge = DecomposePageCtm({1, 0, 0, 1, 1e20f, -INFINITY});
    EXPECT_GT(huge.originX, 2000000000);
    // An infinite translation yields 0 instead of the lower limit, unlike the finite 1e20 above.
    EXPECT_EQ(huge.originY, 0);
}

TEST(RmPageCtmTest, OriginStepsStayWithinTheirRange)
{
    using Steps = std::vector<std::pair<int16_t, int16_t>>;
    // Steps are relative moves that add up to the origin: 32767 + 32767 + 4466 = 70000 and -32768
    // - 7232 = -40000. The shorter axis is padded with 0 once it is used up.
    EXPECT_EQ(OriginSteps(70000, -40000, true),
              (Steps{{32767, -32768}, {32767, -7232}, {4466, 0}}));
    EXPECT_EQ(OriginSteps(0, 0, true), (Steps{{0, 0}}));
    // The flag matters for a zero origin: true still emits one empty move, false emits none.
    EXPECT_EQ(OriginSteps(0, 0, false), Steps{});
    EXPECT_EQ(OriginSteps(-5, 32767, false), (Steps{{-5, 32767}}));
}

TEST(RmPageCtmTest, RotationsAndHypotenuse)
{
    EXPECT_EQ(NormalizeRotation(-370), -10);
    EXPECT_EQ(NormalizeRotation(370), 10);
    // A full turn is kept as 360; the values past it, 370 and -370, lose one turn and keep their
    // sign.
    EXPECT_EQ(NormalizeRotation(360), 360);
    EXPECT_EQ(NormalizeRotation(-90), -90);
    EXPECT_EQ(DirectionAngle(2), 180);
    EXPECT_EQ(DirectionAngle(3), 90);
    EXPECT_EQ(DirectionAngle(4), 270);
    EXPECT_EQ(DirectionAngle(1), 0);
    // With one side zero the result is exact and unsigned; the other lengths are compared within a
    // tolerance.
    EXPECT_EQ(ApproxHypot(0, -4), 4);
    EXPECT_NEAR(ApproxHypot(3, 4), 5, 1e-4);
    EXPECT_NEAR(ApproxHypot(1, 1), std::sqrt(2.0f), 1e-4);
}

TEST(RmPageCtmTest, PageCodeValues)
{
    RmJobOptions o;
    EXPECT_EQ(QvsrValue(o), 0);
    o.qvsrFlag1 = 1;
    EXPECT_EQ(QvsrValue(o), 1);
    o.qvsrFlag2 = 1;
    // The second flag adds 4 to the 1 of the first.
    EXPECT_EQ(QvsrValue(o), 5);

    uint8_t bytes[4] = {};
    EXPECT_EQ(DualColorComment(o, bytes), 0u);
    o.dualColorOn = 1;
    EXPECT_EQ(DualColorComment(o, bytes), 0u); // no colour chosen
    const struct
    {
        int32_t colour;
        uint32_t saturation;
        uint8_t flag;
    } cases[] = {{1, 0, 1}, {2, 0, 4}, {3, 0, 2}, {4, 0, 8}, {5, 1, 0x50}, {6, 0, 32}, {7, 0, 0}};
    for (const auto& c : cases) {
        o.dualColor = c.colour;
        o.dualColorSaturation = c.saturation;
        const size_t n = DualColorComment(o, bytes);
        // The length must be checked first: the buffer is shared by all rows, so after a
        // three-byte comment bytes[3] may still hold the flag of the row before. Colour 7 has no
        // flag and takes this short form.
        ASSERT_EQ(n, c.flag != 0 ? 4u : 3u) << c.colour;
        EXPECT_EQ(bytes[0], 'E');
        EXPECT_EQ(bytes[1], 'J');
        EXPECT_EQ(bytes[2], 2);
        if (n == 4) {
            EXPECT_EQ(bytes[3], c.flag);
        }
    }
}

} // namespace
