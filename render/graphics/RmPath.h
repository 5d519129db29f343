// The engine's paths as PCL XL: the common body of the stroke, fill and stroke-and-fill hooks
// (clip, pen and brush, then ellipses and rectangles as one operator and any other path segment
// by segment, 28.4 coordinates shifted to device pixels), and the path writer the clips share.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmMatrix;
struct RmPdev;

// Path classes.
inline constexpr int kPathEllipse = 1;
inline constexpr int kPathRectangle = 2;
inline constexpr int kPathGeneral = 3;

// kind: kXlStroke, kXlFill or kXlStrokeAndFill. TRUE when drawn (or when the device writes
// nothing); FALSE for a missing or broken record (ERROR_INVALID_PARAMETER), a failed job, a
// page that cannot start, fill options other than alternate and winding, an invalid Bézier
// record (ERROR_INVALID_PARAMETER) or a failed write.
[[nodiscard]] BOOL StrokeFillPath(RmPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                  BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                                  POINTL* brushOrigin, MIX mix, FLONG fillOptions, int kind);

// The class of a path drawn with the line attributes (null for a fill) under the transform.
[[nodiscard]] int ClassifyPath(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, int kind);

// Whether four points trace an axis-aligned rectangle horizontally first:
// p1.y = p0.y, p2.x = p1.x, p3.y = p2.y, p0.x = p3.x.
[[nodiscard]] bool IsAxisRectangle(const POINTFIX* points);

// Whether the path is one closed four-point sub-path of straight lines tracing a rectangle
// horizontally first (what is written as a Rectangle operator).
[[nodiscard]] bool PathNeedsRectClip(PATHOBJ* path);

// The product of two 2 x 3 matrices, a applied first.
[[nodiscard]] RmMatrix MultiplyAffine(const RmMatrix& a, const RmMatrix& b);

} // namespace Qvpf
