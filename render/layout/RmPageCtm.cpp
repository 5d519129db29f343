// The page CTM decomposition and the page-code values beside it.
#include "render/layout/RmPageCtm.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/layout/RmJobLayout.h"

namespace Qvpf {

namespace {

// Cuts toward zero; NaN and infinity give 0, and the clamp keeps the cast defined for values past
// the int32 range.
int32_t Truncate(float v)
{
    if (!std::isfinite(v))
        return 0;
    constexpr float kLimit = 2147483520.0f; // the largest float below 2^31
    return static_cast<int32_t>(std::clamp(v, -kLimit, kLimit));
}

} // namespace

float ApproxHypot(float x, float y)
{
    // Each round raises p toward the root and shrinks q while p² + q² stays the same: for 3 and 4,
    // p goes 4, 4.9863, 4.999998.
    float p = std::max(std::fabs(x), std::fabs(y));
    float q = std::min(std::fabs(x), std::fabs(y));
    // Returning here also avoids 0/0 in the loop when both inputs are 0.
    if (q == 0)
        return p;
    for (int i = 0; i < 3; ++i) {
        float r = (q / p) * (q / p);
        r = r / (r + 4);
        p = p + 2 * r * p;
        q = q * r;
    }
    return p;
}

RmPageCtmPlan DecomposePageCtm(const RmMatrix& m)
{
    RmPageCtmPlan plan;
    // The comparison with zero is exact: a rounding residue in b or c of an upright matrix sends
    // it to the last branch, where the angle stays 0.
    if (m.b == 0 && m.c == 0) {
        if (m.a > 0 && m.d > 0)
            plan.angle = 0;
        else if (m.a < 0 && m.d < 0)
            plan.angle = 180;
        else
            plan.mirrored = true;
        plan.scaleX = std::fabs(m.a);
        plan.scaleY = std::fabs(m.d);
    } else if (m.a == 0 && m.d == 0) {
        // The sense is opposite to TurnBefore: an identity turned by TurnBefore(90) has b = 1 and
        // c = -1, which reads as 270 here.
        if (m.b < 0 && m.c > 0)
            plan.angle = 90;
        else if (m.b > 0 && m.c < 0)
            plan.angle = 270;
        else {
            plan.mirrored = true;
            plan.angle = 90;
        }
        plan.scaleX = std::fabs(m.b);
        plan.scaleY = std::fabs(m.c);
    } else {
        plan.notOrthogonal = true;
        plan.scaleX = ApproxHypot(m.a, m.b);
        plan.scaleY = ApproxHypot(m.c, m.d);
    }
    plan.originX = Truncate(m.e);
    plan.originY = Truncate(m.f);
    return plan;
}

int16_t DirectionAngle(int32_t direction)
{
    switch (direction) {
    case 2:
        return 180;
    case 3:
        return 90;
    case 4:
        return 270;
    default:
        return 0;
    }
}

int16_t NormalizeRotation(int32_t angle)
{
    // Both ends of the range stay as they are: 360 remains 360, while 450 becomes 90 and -450
    // becomes -90.
    if (angle < -360 || angle > 360)
        angle %= 360;
    return static_cast<int16_t>(angle);
}

std::vector<std::pair<int16_t, int16_t>> OriginSteps(int32_t x, int32_t y, bool atLeastOnce)
{
    std::vector<std::pair<int16_t, int16_t>> steps;
    int64_t restX = x;
    int64_t restY = y;
    constexpr int64_t kLow = std::numeric_limits<int16_t>::min();
    constexpr int64_t kHigh = std::numeric_limits<int16_t>::max();
    // Both axes advance together until each rest is 0: (70000, -40000) gives (32767, -32768),
    // (32767, -7232), (4466, 0).
    while ((atLeastOnce && steps.empty()) || restX != 0 || restY != 0) {
        const int64_t stepX = std::clamp(restX, kLow, kHigh);
        const int64_t stepY = std::clamp(restY, kLow, kHigh);
        steps.emplace_back(static_cast<int16_t>(stepX), static_cast<int16_t>(stepY));
        restX -= stepX;
        restY -= stepY;
    }
    return steps;
}

int QvsrValue(const RmJobOptions& options)
{
    return (options.qvsrFlag2 == 1 ? 4 : 0) + (options.qvsrFlag1 == 1 ? 1 : 0);
}

size_t DualColorComment(const RmJobOptions& options, uint8_t out[4])
{
    if (!options.dualColorOn || options.dualColor == 0)
        return 0;
    constexpr uint8_t kFlags[] = {0, 1, 4, 2, 8, 16, 32};
    // A colour above 6 has no flag of its own, so without the saturation bit the result is 3;
    // colour 3 with saturation gives 0x42 and 4.
    uint8_t flag = options.dualColor >= 1 && options.dualColor <= 6 ? kFlags[options.dualColor] : 0;
    if (options.dualColorSaturation == 1)
        flag |= 0x40;
    out[0] = 'E';
    out[1] = 'J';
    out[2] = 2;
    out[3] = flag;
    return flag != 0 ? 4 : 3;
}

} // namespace Qvpf
