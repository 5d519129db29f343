// Glyph contours through FreeType's outline decomposition, in font units.
#include "platform/engine/internal/GlyphOutline.h"

#include <mutex>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace QvPlatform {
namespace {

using CPoint = CGlyphContour::CPoint;

// State carried through FreeType's void* user pointer: the four callbacks append to it and
// GlyphOutline tidies the result afterwards.
struct CWalk
{
    std::vector<CGlyphContour> contours;
    // The pen position. FreeType hands a callback only the points ahead, so the start of a curve
    // has to be remembered here.
    CPoint current;
};

CPoint PointOf(const FT_Vector* v)
{
    return {static_cast<double>(v->x), static_cast<double>(v->y)};
}

// Appends points of one kind and moves the pen to the last, so the list must not be empty. Runs of
// a kind share a segment: two lines and then one curve give a line segment of 2 points and a
// Bézier segment of 3. A segment's own start is not stored; it is the point before it.
void Add(CWalk& w, bool bezier, std::initializer_list<CPoint> points)
{
    // A drawing call with no contour open starts one at the pen, so back() below has an element.
    if (w.contours.empty())
        w.contours.push_back({w.current, {}});
    auto& segments = w.contours.back().segments;
    if (segments.empty() || segments.back().bezier != bezier)
        segments.push_back({bezier, {}});
    segments.back().points.insert(segments.back().points.end(), points);
    w.current = *(points.end() - 1);
}

int MoveTo(const FT_Vector* to, void* user)
{
    auto& w = *static_cast<CWalk*>(user);
    w.current = PointOf(to);
    // Opened even if nothing is drawn after the move; GlyphOutline skips such empty contours.
    w.contours.push_back({w.current, {}});
    // Zero tells FreeType to go on; any other value would stop the decomposition.
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    Add(*static_cast<CWalk*>(user), false, {PointOf(to)});
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto& w = *static_cast<CWalk*>(user);
    // The start is copied before Add moves the pen to p3.
    const CPoint p0 = w.current, q = PointOf(control), p3 = PointOf(to);
    // The cubic equal to the quadratic: its controls two thirds of the way to the quadratic's.
    const CPoint c1{p0.x + 2.0 / 3 * (q.x - p0.x), p0.y + 2.0 / 3 * (q.y - p0.y)};
    // With p0 (0,0), q (30,60) and p3 (60,0), c1 is (20,40) and c2 is (40,40).
    const CPoint c2{p3.x + 2.0 / 3 * (q.x - p3.x), p3.y + 2.0 / 3 * (q.y - p3.y)};
    Add(w, true, {c1, c2, p3});
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    Add(*static_cast<CWalk*>(user), true, {PointOf(c1), PointOf(c2), PointOf(to)});
    return 0;
}

} // namespace

std::vector<CGlyphContour> GlyphOutline(const CFontFace& face, uint32_t glyph)
{
    // Held until the return, because the outline read below lives in the face's one glyph slot,
    // which the next load overwrites.
    std::lock_guard guard(FontLock());
    auto ft = static_cast<FT_Face>(face.FtFace());
    if (ft == nullptr || !face.LoadUnscaledGlyph(glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return {};
    FT_Outline_Funcs funcs{};
    funcs.move_to = MoveTo;
    funcs.line_to = LineTo;
    funcs.conic_to = ConicTo;
    funcs.cubic_to = CubicTo;
    CWalk walk;
    // A failed walk yields nothing rather than the contours gathered so far.
    if (FT_Outline_Decompose(&ft->glyph->outline, &funcs, &walk) != 0)
        return {};
    // Each contour closes on its start; a last line back to it says nothing the close does not.
    std::vector<CGlyphContour> out;
    for (CGlyphContour& c : walk.contours) {
        if (c.segments.empty())
            continue;
        // For a start of (0,0) and lines to (10,0), (10,10) and (0,0), the last point goes and two
        // stay. The exact comparison holds because both ends come from integer coordinates. A
        // Bézier ending on the start stays whole, since its points count in threes.
        auto& last = c.segments.back();
        if (!last.bezier && last.points.back().x == c.start.x &&
            last.points.back().y == c.start.y) {
            last.points.pop_back();
            if (last.points.empty())
                c.segments.pop_back();
        }
        // A contour whose only line went back to its start has no segments left by now and is
        // dropped.
        if (!c.segments.empty())
            out.push_back(std::move(c));
    }
    return out;
}

} // namespace QvPlatform
