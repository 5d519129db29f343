// Glyph outlines for paths: the contours of a TrueType glyph read through FreeType, as GDI puts
// text into a path.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/internal/FontStore.h"

namespace QvPlatform {

// One closed contour in font units, y up: lines, and cubic Béziers (TrueType's quadratic ones
// raised to cubic) in threes.
struct CGlyphContour
{
    struct CPoint
    {
        double x = 0;
        double y = 0;
    };
    struct CSegment
    {
        bool bezier = false;
        std::vector<CPoint> points;
    };
    CPoint start;
    std::vector<CSegment> segments;
};

// The glyph's contours unhinted; none for a blank glyph or one the face cannot load.
std::vector<CGlyphContour> GlyphOutline(const CFontFace& face, uint32_t glyph);

} // namespace QvPlatform
