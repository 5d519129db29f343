// The engine's drawing: targets (an engine bitmap, or the band of a device surface read back
// from its driver), coverage masks of paths and glyphs, and raster operations over them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinDdi.h"
#include "platform/engine/internal/EngObjects.h"

namespace QvPlatform {

// Where a service draws: pixels of an engine bitmap, seen at an offset from the coordinates of
// the call (non-zero for the band of a device surface), cut to the clip.
struct CDrawTarget
{
    SURFOBJ* so = nullptr;
    LONG dx = 0; // call coordinates + dx = bitmap column
    LONG dy = 0;
    CColorFormat format;
    std::vector<RECTL> clip; // bitmap coordinates, inside the bitmap
    double styleUnit = 1;    // pixels of one style unit of cosmetic lines
};

// A per-pixel buffer over a rectangle of the target.
struct CArea
{
    RECTL rect{}; // bitmap coordinates
    [[nodiscard]] LONG Width() const { return rect.right - rect.left; }
    [[nodiscard]] LONG Height() const { return rect.bottom - rect.top; }
    [[nodiscard]] size_t Size() const
    {
        return static_cast<size_t>(std::max<LONG>(Width(), 0)) *
               static_cast<size_t>(std::max<LONG>(Height(), 0));
    }
    [[nodiscard]] bool Empty() const { return Width() <= 0 || Height() <= 0; }
    [[nodiscard]] size_t Index(LONG x, LONG y) const
    {
        return static_cast<size_t>(y - rect.top) * static_cast<size_t>(Width()) +
               static_cast<size_t>(x - rect.left);
    }
};

// The pattern of a raster operation: nothing, one colour, or a brush at its origin.
struct CPattern
{
    const CEngBrush* brush = nullptr;  // null: the solid colour
    const CEngSurface* tile = nullptr; // the brush's pattern bitmap, looked up once a call
    uint32_t rgb = 0;
    POINTL origin{}; // call coordinates
    [[nodiscard]] uint32_t At(const CDrawTarget& t, LONG x, LONG y) const;
    // For a ROP4 without a mask: whether the pattern's pixel takes the foreground ROP.
    [[nodiscard]] bool Foreground(const CDrawTarget& t, LONG x, LONG y) const;
};
// The pattern a BRUSHOBJ stands for on the target; false for a null brush.
bool PatternOf(const BRUSHOBJ* pbo, const POINTL* origin, const CDrawTarget& t, CPattern& out);

// ROP3 of D, S and P.
uint32_t Rop3(uint32_t rop3, uint32_t p, uint32_t s, uint32_t d);
// ROP3 of a MIX's foreground (or, with background set, its background) binary operation.
BYTE Rop3OfMix(MIX mix, bool background = false);

// Paints the area: where coverage (0 or 255, null: everywhere) and the clip allow, each pixel
// becomes the ROP of its pattern, its source (null: none) and itself. With the two ROPs of rop4
// different, mask (1 foreground, 0 background; null: the pattern's bits) chooses between them.
void PaintArea(CDrawTarget& t, const CArea& area, const uint8_t* coverage, const uint32_t* source,
               const CPattern& pattern, ROP4 rop4, const uint8_t* mask = nullptr);

// Whether the row-at-a-time paths are taken (on by default): PaintArea's ROPs over a source and
// copies onto indexed targets, SampleSource's unscaled reads. Off, every pixel goes through Rop3
// and pixman, the paths the row ones must answer the same as.
void UseRowRops(bool on);

// Coverage of a path over the area: filled by the fill mode, or stroked with the line.
struct CStroke
{
    const LINEATTRS* line = nullptr;
    XFORML xform{1, 0, 0, 1, 0, 0}; // world to device, for geometric lines
};
std::vector<uint8_t> PathCoverage(const CDrawTarget& t, const CArea& area, const CEngPath& path,
                                  const CStroke* stroke, FLONG fillMode);
// Makes the path one segment from (x1, y1) to (x2, y2), device pixels.
void SetLinePath(CEngPath& path, LONG x1, LONG y1, LONG x2, LONG y2);
// Bounds of a path in call coordinates (whole pixels, exclusive), widened by margin pixels.
RECTL PathBounds(const CEngPath& path, LONG margin);

// Runs a drawing service: on an engine bitmap directly, on a device surface through a band read
// back from its driver and sent back with the call's clip. bounds: what the call may touch, in
// call coordinates. draw gets the target and the area to draw (bounds in bitmap coordinates,
// cut to the target and its clip). The call is recorded when the driver made it or the target
// is a device surface.
BOOL OnSurface(const char* name, SURFOBJ* pso, CLIPOBJ* pco, RECTL bounds,
               const std::function<std::string()>& describe,
               const std::function<BOOL(CDrawTarget&, const CArea&)>& draw);

// Rectangles: ordered, cut, joined.
RECTL Ordered(const RECTL& r);
RECTL Intersect(const RECTL& a, const RECTL& b);
RECTL Union(const RECTL& a, const RECTL& b);
bool IsEmpty(const RECTL& r);

// The source pixels of a blit as RGB in the target's colours, one per pixel of the area: the
// source rectangle stretched (nearest pixel, mirrored for reversed rectangles) onto the
// destination rectangle, both in call coordinates of their surfaces.
std::vector<uint32_t> SampleSource(const CDrawTarget& t, const CArea& area, const SURFOBJ* src,
                                   XLATEOBJ* pxlo, const RECTL& dst, const RECTL& srcRect,
                                   std::vector<uint32_t>* rawValues = nullptr);

} // namespace QvPlatform
