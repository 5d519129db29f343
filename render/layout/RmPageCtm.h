// The page CTM as the PCL XL page operators carry it: the matrix of a placed page decomposed into
// a rotation, a scale and origin steps that each fit a sint16 pair; and the small page-code
// values written beside it (QVSR, the dual-colour comment).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "render/layout/RmPlacement.h"

namespace Qvpf {

struct RmJobOptions;

// What WriteXlPageCtm writes for one matrix.
struct RmPageCtmPlan
{
    bool mirrored = false;      // the "MIRROR!!!" comment: a mirrored or sheared axis pair
    bool notOrthogonal = false; // the "CTM!!!" comment: not a multiple of 90 degrees
    int16_t angle = 0;          // 0, 90, 180 or 270
    float scaleX = 1, scaleY = 1;
    int32_t originX = 0, originY = 0; // the translation truncated
};

[[nodiscard]] RmPageCtmPlan DecomposePageCtm(const RmMatrix& m);
// The page direction's own rotation: 2 → 180, 3 → 90, 4 → 270, else 0.
[[nodiscard]] int16_t DirectionAngle(int32_t direction);
// An angle brought into -360..360 by whole turns.
[[nodiscard]] int16_t NormalizeRotation(int32_t angle);
// The SetPageOrigin steps that add up to (x, y), each clamped into the sint16 range; one (0, 0)
// step for a zero translation when `atLeastOnce`.
[[nodiscard]] std::vector<std::pair<int16_t, int16_t>> OriginSteps(int32_t x, int32_t y,
                                                                   bool atLeastOnce);
// A hypotenuse by three rounds of the iteration the device's own firmware uses.
[[nodiscard]] float ApproxHypot(float x, float y);

// The "QVSR=%02d" value: 0, 1, 4 or 5.
[[nodiscard]] int QvsrValue(const RmJobOptions& options);
// The bytes of the dual-colour comment, 'E', 'J', 2 and the colour flag; the comment stops at the
// first zero byte, so a flag of 0 leaves three. 0 when no comment is due.
[[nodiscard]] size_t DualColorComment(const RmJobOptions& options, uint8_t out[4]);

} // namespace Qvpf
