// GDI's lines, shapes, paths and fills: each call builds the DDI objects for every surface of
// the DC and hands them to the driver, or to the engine for what the driver does not take.
#include "platform/WinGdi.h"

#include <algorithm>
#include <cmath>

#include "platform/WinEng.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/EngDraw.h"
#include "platform/gdi/internal/GdiContext.h"

using namespace QvPlatform;

namespace {

// Turns shape calls into figures of fixed-point points, then records or paints them. While a path
// is open, the calls append figures to the DC's path; otherwise Paint builds the path, clip, line
// attributes and brushes for each target and passes them to one Ddi call. A recorded path goes
// through BeginPath, then EndPath, then one painting call or SelectClipPath, which uses it up.
// Plain rectangle fills skip the figures and go out as pattern blits, unless the world transform
// turns them, when they are filled as parallelograms. The current position, path flags, pen, brush
// and ROP2 are all shared through the DC.
POINTL Offset(POINTL p, const CDcTarget& t)
{
    return {p.x + t.offset.x, p.y + t.offset.y};
}

// The world-to-device transform onto a target.
CEngXform XformFor(const CDc& dc, const CDcTarget& t)
{
    XFORML m = dc.WorldToDevice();
    // The offset goes into the translation alone, so it acts after scaling and rotation and counts
    // in device units.
    m.eDx += static_cast<FLOATL>(t.offset.x);
    m.eDy += static_cast<FLOATL>(t.offset.y);
    return CEngXform(m);
}

BOOL Paint(CDc& dc, const CFigures& figures, bool stroke, bool fill)
{
    // A missing or null pen, or a missing or BS_NULL brush, drops its half of the job. With
    // neither half left the call still succeeds, as there is nothing to draw; having no target is
    // a failure.
    stroke = stroke && dc.pen && !dc.pen->Null();
    fill = fill && dc.brush && dc.brush->style != BS_NULL;
    if (!stroke && !fill)
        return TRUE;
    auto targets = dc.Targets();
    if (targets.empty())
        return FALSE;
    const FLONG fillMode = dc.fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        auto path = PathFor(figures, t);
        // What the drawing covers: the path, widened by half a geometric pen.
        LONG margin = 0;
        if (stroke && dc.pen->geometric) {
            const XFORML m = dc.WorldToDevice();
            // The longer image of the two unit axes scales the pen. A pen 10 wide under scales of
            // 2 and 3 has a stretch of 3 and a margin of 15. The cap of 1.0e6 keeps the cast to
            // LONG in range.
            const double stretch = std::max(std::hypot(m.eM11, m.eM12), std::hypot(m.eM21, m.eM22));
            margin = static_cast<LONG>(std::ceil(std::min(dc.pen->width * stretch / 2, 1.0e6)));
        }
        const RECTL bounds = PathBounds(*path, margin);
        auto clip = ClipFor(dc, t, bounds);
        CLineAttrs line = LineFor(dc, *dc.pen);
        CEngXform xform = XformFor(dc, t);
        auto penBrush = SolidBrushFor(t, dc.pen->color);
        auto fillBrush = BrushFor(dc, t, *dc.brush);
        // The brush origin moves with the target's offset as the path does, so a pattern keeps its
        // place relative to the drawing.
        POINTL origin = Offset(dc.ToDevice(dc.brushOrg), t);
        const MIX fillMix = MixFor(dc, dc.brush.get());
        // The low byte is the foreground mix and the high byte the background mix. The pen uses
        // the ROP2 for both, so R2_COPYPEN, 13, becomes 0x0D0D.
        const MIX penMix = static_cast<MIX>(dc.rop2 | (dc.rop2 << 8));
        BOOL r = FALSE;
        // The combined call takes a single mix, so its outline is drawn under the fill's; penMix
        // serves the stroke alone.
        if (stroke && fill)
            r = Ddi::StrokeAndFillPath(t.so, &path->po, &clip->co, &xform.xo, &penBrush->bo,
                                       &line.la, &fillBrush->bo, &origin, fillMix, fillMode);
        else if (stroke)
            r = Ddi::StrokePath(t.so, &path->po, &clip->co, &xform.xo, &penBrush->bo, &origin,
                                &line.la, penMix);
        else
            r = Ddi::FillPath(t.so, &path->po, &clip->co, &fillBrush->bo, &origin, fillMix,
                              fillMode);
        return r;
    });
}

// Adds to the DC's path, or draws at once.
BOOL Draw(CDc& dc, CFigures figures, bool stroke, bool fill)
{
    // An open path takes the figures without looking at the pen, the brush or the stroke and fill
    // arguments: the later path call decides those. The set's ellipse flag is not carried over.
    if (dc.pathOpen) {
        for (auto& f : figures.figures)
            dc.path.figures.push_back(std::move(f));
        return TRUE;
    }
    return Paint(dc, figures, stroke, fill);
}

// Gives the figure that new segments extend, starting one if the path is empty or its last figure
// is closed. The reference points into the path's vector, so it must not be kept once another
// figure is added.
CFigure& OpenFigure(CDc& dc)
{
    auto& figures = dc.path.figures;
    if (figures.empty() || figures.back().closed)
        figures.push_back({dc.ToFix(dc.current), {}, false});
    return figures.back();
}

void AddLine(CFigure& f, POINTFIX p)
{
    // Consecutive lines share one segment. After a curve a new one is needed, because the bezier
    // flag covers all the points of its segment.
    if (f.segments.empty() || f.segments.back().bezier)
        f.segments.push_back({false, {}});
    f.segments.back().points.push_back(p);
}

CFigure Rect(const CDc& dc, int left, int top, int right, int bottom)
{
    if (dc.Turned()) {
        // Its corners in logical order: a turned rectangle is a parallelogram on the device.
        const auto at = [&](int x, int y) { return dc.ToFixExact(x, y); };
        return {
            at(left, top), {{false, {at(right, top), at(right, bottom), at(left, bottom)}}}, true};
    }
    const POINTFIX a = dc.ToFix({left, top});
    const POINTFIX b = dc.ToFix({right, bottom});
    // Sorting makes swapped arguments, or a mapping that flips an axis, give the same figure: (50,
    // 80) to (10, 20) also starts at the smaller x and y. Three points follow the start, and the
    // closed flag supplies the fourth side.
    const FIX l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    const FIX r = std::max(a.x, b.x), btm = std::max(a.y, b.y);
    // Traced horizontally first from the top left, as GDI traces rectangles.
    return {{l, t}, {{false, {{r, t}, {r, btm}, {l, btm}}}}, true};
}

// Builds four Bézier arcs from the right end of the horizontal axis, by way of cy - ry, cx - rx
// and cy + ry. Twelve points follow the start, three for each arc, and the last one falls on the
// start again.
CFigure EllipseFigure(const CDc& dc, int left, int top, int right, int bottom)
{
    const bool turned = dc.Turned();
    // Turned, the curves are laid out in logical units and each point goes through the
    // transform: an affine image of a Bézier is the Bézier of the images.
    const POINTFIX a = turned ? POINTFIX{left, top} : dc.ToFix({left, top});
    // When turned, a and b hold plain logical units despite their type, and p does the conversion
    // at the end. Converting here too would apply the transform twice.
    const POINTFIX b = turned ? POINTFIX{right, bottom} : dc.ToFix({right, bottom});
    const double cx = (a.x + b.x) / 2.0, cy = (a.y + b.y) / 2.0;
    const double rx = std::abs(b.x - a.x) / 2.0, ry = std::abs(b.y - a.y) / 2.0;
    // Each control point lies k of a radius from its arc's end, along the tangent. For an unturned
    // box from 0 to 160 both ways the centre and radii are 80, so the curve starts at (160, 80)
    // and its first control point is (160, 36), rounded from 80 - 44.18.
    const double k = 0.5522847498;
    auto p = [&](double x, double y) {
        if (turned)
            return dc.ToFixExact(x, y);
        return POINTFIX{static_cast<FIX>(std::lround(x)), static_cast<FIX>(std::lround(y))};
    };
    CFigure f{p(cx + rx, cy), {{true, {}}}, true};
    auto& pts = f.segments[0].points;
    pts = {p(cx + rx, cy - k * ry), p(cx + k * rx, cy - ry), p(cx, cy - ry),
           p(cx - k * rx, cy - ry), p(cx - rx, cy - k * ry), p(cx - rx, cy),
           p(cx - rx, cy + k * ry), p(cx - k * rx, cy + ry), p(cx, cy + ry),
           p(cx + k * rx, cy + ry), p(cx + rx, cy + k * ry), p(cx + rx, cy)};
    return f;
}

// The brush's ROP4 for a pattern blit: the ROP3 in front, and behind it on a transparent
// background of a hatch or monochrome pattern, the destination kept.
ROP4 PatternRop4(const CDc& dc, const CGdiBrush* brush, BYTE rop3)
{
    // The background mix is also R2_NOP when the DC's ROP2 is R2_NOP itself. That is not a
    // transparent background, so the second test leaves it out.
    const bool transparentBack = (MixFor(dc, brush) >> 8) == R2_NOP && dc.rop2 != R2_NOP;
    // 0xAA is the ROP3 that leaves the destination alone. With 0xF0 the result is 0xAAF0 on a
    // transparent background and 0xF0F0 otherwise.
    return rop3 | ((transparentBack ? 0xAAu : rop3) << 8);
}

// Takes a rectangle in device units with its corners already in order, and adds each target's
// offset itself. No source surface is passed, so the ROP must not read one; PatBlt checks that
// before calling.
BOOL FillDeviceRect(CDc& dc, RECTL rect, const CGdiBrush& brush, BYTE rop3)
{
    auto targets = dc.Targets();
    if (targets.empty())
        return FALSE;
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        RECTL dst{rect.left + t.offset.x, rect.top + t.offset.y, rect.right + t.offset.x,
                  rect.bottom + t.offset.y};
        auto clip = ClipFor(dc, t, dst);
        auto engBrush = BrushFor(dc, t, brush);
        POINTL origin = Offset(dc.ToDevice(dc.brushOrg), t);
        return Ddi::BitBlt(t.so, nullptr, nullptr, &clip->co, nullptr, &dst, nullptr, nullptr,
                           &engBrush->bo, &origin, PatternRop4(dc, &brush, rop3));
    });
}

// The mix of a ROP3 that reads no source: its pattern and destination bits as a ROP2.
MIX MixOfRop3(BYTE rop3)
{
    // Bits 0, 1, 4 and 5 are the ROP3's results where the source bit is 0. For 0xF0 they are 0, 0,
    // 1, 1, which makes 12 and then R2_COPYPEN, 13; for 0x5A they are 0, 1, 1, 0, which makes 6
    // and then R2_XORPEN, 7.
    const int code =
        (rop3 & 1) | ((rop3 >> 1) & 1) << 1 | ((rop3 >> 4) & 1) << 2 | ((rop3 >> 5) & 1) << 3;
    return static_cast<MIX>(code + 1);
}

// A rectangle's fill under a turning world transform: the parallelogram its logical corners
// make, filled with the brush under the ROP.
BOOL FillTurnedRect(CDc& dc, int left, int top, int right, int bottom, const CGdiBrush& given,
                    BYTE rop3)
{
    auto targets = dc.Targets();
    if (targets.empty())
        return FALSE;
    CFigures figures;
    figures.figures.push_back(Rect(dc, left, top, right, bottom));
    const MIX mix = MixOfRop3(rop3);
    // A ROP that reads no pattern still needs a brush the engine paints with.
    CGdiBrush solid;
    // Equal nibbles mean the pattern bit makes no difference. 0x55, which inverts the destination,
    // therefore takes the default brush even if PatBlt passed a null one, while 0xF0 keeps the
    // given brush.
    const CGdiBrush& brush =
        ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F) ? given : static_cast<const CGdiBrush&>(solid);
    const bool transparentBack = (MixFor(dc, &brush) >> 8) == R2_NOP && dc.rop2 != R2_NOP;
    // For 0xF0 with a transparent hatch this is 0x0B0D: the foreground is copied and R2_NOP, 11,
    // keeps what lies behind it.
    const MIX fillMix = mix | ((transparentBack ? R2_NOP : mix) << 8);
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        auto path = PathFor(figures, t);
        auto clip = ClipFor(dc, t, PathBounds(*path, 0));
        auto engBrush = BrushFor(dc, t, brush);
        POINTL origin = Offset(dc.ToDevice(dc.brushOrg), t);
        return Ddi::FillPath(t.so, &path->po, &clip->co, &engBrush->bo, &origin, fillMix,
                             FP_ALTERNATEMODE);
    });
}

} // namespace

extern "C" {

BOOL WINAPI MoveToEx(HDC hdc, int x, int y, POINT* previous)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    if (previous != nullptr)
        *previous = dc->current;
    dc->current = {x, y};
    // In an open path each move starts a figure for later lines to extend. Two moves in a row
    // leave the first as a figure with a start and no segments.
    if (dc->pathOpen)
        dc->path.figures.push_back({dc->ToFix(dc->current), {}, false});
    return TRUE;
}

BOOL WINAPI LineTo(HDC hdc, int x, int y)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // The position advances before any drawing, so it also moves for a recorded line and for a
    // null pen; from keeps the line's start.
    const POINT from = dc->current;
    dc->current = {x, y};
    if (dc->pathOpen) {
        CFigure& f = dc->path.figures.empty() || dc->path.figures.back().closed
                         ? (dc->path.figures.push_back({dc->ToFix(from), {}, false}),
                            dc->path.figures.back())
                         : dc->path.figures.back();
        AddLine(f, dc->ToFix({x, y}));
        return TRUE;
    }
    if (!dc->pen || dc->pen->Null())
        return TRUE;
    // A plain cosmetic line is a line for the driver; anything else a path.
    if (!dc->pen->geometric && (dc->pen->style & PS_STYLE_MASK) == PS_SOLID) {
        auto targets = dc->Targets();
        if (targets.empty())
            return FALSE;
        const POINTL a = dc->ToDevice(from);
        const POINTL b = dc->ToDevice({x, y});
        return DrawOnTargets(targets, [&](const CDcTarget& t) {
            const POINTL p = Offset(a, t), q = Offset(b, t);
            // The right and bottom edges are exclusive, hence the added 1. A line from (2, 5) to
            // (10, 5) gets the bounds 2, 5, 11, 6; without it a horizontal line would have empty
            // bounds.
            RECTL bounds{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x) + 1,
                         std::max(p.y, q.y) + 1};
            auto clip = ClipFor(*dc, t, bounds);
            auto brush = SolidBrushFor(t, dc->pen->color);
            return Ddi::LineTo(t.so, &clip->co, &brush->bo, p.x, p.y, q.x, q.y, &bounds,
                               static_cast<MIX>(dc->rop2 | (dc->rop2 << 8)));
        });
    }
    CFigures figures;
    // Styled and geometric pens come here. The open path was dealt with above, so Paint can be
    // called directly.
    figures.figures.push_back({dc->ToFix(from), {{false, {dc->ToFix({x, y})}}}, false});
    return Paint(*dc, figures, true, false);
}

// Puts all the points into one open figure. The DC's current position is neither read nor changed.
BOOL WINAPI Polyline(HDC hdc, const POINT* points, int count)
{
    auto dc = Dc(hdc);
    if (!dc || points == nullptr || count < 2)
        return FALSE;
    CFigures figures;
    CFigure f{dc->ToFix(points[0]), {{false, {}}}, false};
    for (int i = 1; i < count; ++i)
        f.segments[0].points.push_back(dc->ToFix(points[i]));
    figures.figures.push_back(std::move(f));
    return Draw(*dc, std::move(figures), true, false);
}

BOOL WINAPI Polygon(HDC hdc, const POINT* points, int count)
{
    auto dc = Dc(hdc);
    if (!dc || points == nullptr || count < 2)
        return FALSE;
    CFigures figures;
    // The closed flag joins the last point to the first, so the caller need not repeat the first.
    CFigure f{dc->ToFix(points[0]), {{false, {}}}, true};
    for (int i = 1; i < count; ++i)
        f.segments[0].points.push_back(dc->ToFix(points[i]));
    figures.figures.push_back(std::move(f));
    return Draw(*dc, std::move(figures), true, true);
}

BOOL WINAPI PolyBezier(HDC hdc, const POINT* points, DWORD count)
{
    auto dc = Dc(hdc);
    // One start point and three more for each curve make 4, 7, 10 and so on. Testing for fewer
    // than 4 first keeps count - 1 from wrapping at zero.
    if (!dc || points == nullptr || count < 4 || (count - 1) % 3 != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CFigures figures;
    CFigure f{dc->ToFix(points[0]), {{true, {}}}, false};
    for (DWORD i = 1; i < count; ++i)
        f.segments[0].points.push_back(dc->ToFix(points[i]));
    figures.figures.push_back(std::move(f));
    return Draw(*dc, std::move(figures), true, false);
}

BOOL WINAPI PolyBezierTo(HDC hdc, const POINT* points, DWORD count)
{
    auto dc = Dc(hdc);
    // The start is not among the points here, so the count is a plain multiple of three.
    if (!dc || points == nullptr || count == 0 || count % 3 != 0)
        return FALSE;
    std::vector<POINTFIX> fixes;
    for (DWORD i = 0; i < count; ++i)
        fixes.push_back(dc->ToFix(points[i]));
    const POINT from = dc->current;
    dc->current = points[count - 1];
    if (dc->pathOpen) {
        CFigure& f = OpenFigure(*dc);
        f.segments.push_back({true, std::move(fixes)});
        return TRUE;
    }
    CFigures figures;
    figures.figures.push_back({dc->ToFix(from), {{true, std::move(fixes)}}, false});
    return Paint(*dc, figures, true, false);
}

BOOL WINAPI Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    CFigures figures;
    figures.figures.push_back(Rect(*dc, left, top, right, bottom));
    return Draw(*dc, std::move(figures), true, true);
}

BOOL WINAPI Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    CFigures figures;
    figures.figures.push_back(EllipseFigure(*dc, left, top, right, bottom));
    // The flag describes a set that is one ellipse and nothing else. A recorded path can hold
    // other shapes beside it, so it is left unset there.
    figures.ellipse = !dc->pathOpen;
    return Draw(*dc, std::move(figures), true, true);
}

BOOL WINAPI BeginPath(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // Beginning again discards a path still being recorded as well as a finished one. The path
    // calls keep pathOpen and pathDone from being set together: the first lets shapes be recorded,
    // the second lets the result be used.
    dc->path = CFigures{};
    dc->pathOpen = true;
    dc->pathDone = false;
    return TRUE;
}

BOOL WINAPI EndPath(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc || !dc->pathOpen)
        return FALSE;
    dc->pathOpen = false;
    dc->pathDone = true;
    return TRUE;
}

BOOL WINAPI CloseFigure(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc || !dc->pathOpen || dc->path.figures.empty())
        return FALSE;
    // The next line or curve then starts a new figure instead of extending this one.
    dc->path.figures.back().closed = true;
    return TRUE;
}

BOOL WINAPI AbortPath(HDC hdc)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    dc->path = CFigures{};
    dc->pathOpen = dc->pathDone = false;
    return TRUE;
}

namespace {

BOOL PaintPath(HDC hdc, bool stroke, bool fill)
{
    auto dc = Dc(hdc);
    if (!dc || !dc->pathDone)
        return FALSE;
    // The path leaves the DC before painting, so it is spent even if Paint fails, and a second
    // call without a new path returns FALSE.
    CFigures figures = std::move(dc->path);
    dc->path = CFigures{};
    dc->pathDone = false;
    // Filling closes the open figures, so StrokeAndFillPath outlines their closing edges too,
    // while StrokePath leaves them open.
    if (fill)
        for (CFigure& f : figures.figures)
            f.closed = true;
    return Paint(*dc, figures, stroke, fill);
}

} // namespace

BOOL WINAPI StrokePath(HDC hdc)
{
    return PaintPath(hdc, true, false);
}

BOOL WINAPI FillPath(HDC hdc)
{
    return PaintPath(hdc, false, true);
}

BOOL WINAPI StrokeAndFillPath(HDC hdc)
{
    return PaintPath(hdc, true, true);
}

int WINAPI FillRect(HDC hdc, const RECT* rect, HBRUSH handle)
{
    auto dc = Dc(hdc);
    auto brush = FindGdiObjectAs<CGdiBrush>(handle, EGdiKind::Brush);
    if (!dc || rect == nullptr || !brush)
        return 0;
    if (dc->Turned())
        return brush->style == BS_NULL || FillTurnedRect(*dc, rect->left, rect->top, rect->right,
                                                         rect->bottom, *brush, 0xF0)
                   ? 1
                   : 0;
    const POINTL a = dc->ToDevice({rect->left, rect->top});
    const POINTL b = dc->ToDevice({rect->right, rect->bottom});
    // The mapping may flip an axis, so the corners are ordered again. A rectangle that shrinks to
    // no width or height on the device counts as filled, with nothing drawn.
    const RECTL r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    if (brush->style == BS_NULL || r.left == r.right || r.top == r.bottom)
        return 1;
    return FillDeviceRect(*dc, r, *brush, 0xF0) ? 1 : 0;
}

BOOL WINAPI PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // The ROP3 sits in bits 16 to 23: PATCOPY, 0x00F00021, gives 0xF0. The test below compares the
    // results for source 1 with those for source 0. 0x5A gives 0x12 on both sides and passes; 0xCC
    // gives 0x33 against 0 and is refused.
    const BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
    // No source: the ROP may use only the pattern and the destination.
    if (((rop3 >> 2) & 0x33) != (rop3 & 0x33))
        return FALSE;
    CGdiBrush none;
    none.style = BS_NULL;
    if (dc->Turned())
        return FillTurnedRect(*dc, x, y, x + width, y + height, dc->brush ? *dc->brush : none,
                              rop3);
    const POINTL a = dc->ToDevice({x, y});
    const POINTL b = dc->ToDevice({x + width, y + height});
    // A negative width or height reaches back from the start: x 50 with width -20 covers 30 to 50
    // when units are pixels.
    const RECTL r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return FillDeviceRect(*dc, r, dc->brush ? *dc->brush : none, rop3);
}

BOOL WINAPI SelectClipPath(HDC hdc, int mode)
{
    auto dc = Dc(hdc);
    if (!dc || !dc->pathDone || mode < RGN_AND || mode > RGN_COPY)
        return FALSE;
    // As in PaintPath, the path is spent and its figures are closed, since only closed figures
    // bound an area.
    CFigures figures = std::move(dc->path);
    dc->path = CFigures{};
    dc->pathDone = false;
    for (CFigure& f : figures.figures)
        f.closed = true;
    const SIZEL size = dc->SurfaceSize();
    const RECTL whole{0, 0, size.cx, size.cy};
    const std::vector<RECTL> rects =
        FiguresRegion(figures, dc->fillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE, whole);
    // A DC without a clip counts as clipped to its whole surface, so RGN_DIFF leaves the surface
    // less the path's area.
    const std::vector<RECTL> current = dc->clip ? *dc->clip : std::vector<RECTL>{whole};
    // Copying ignores the current clip: the path's rectangles are joined with an empty set, which
    // keeps their area.
    dc->clip =
        mode == RGN_COPY ? CombineRects(rects, {}, RGN_OR) : CombineRects(current, rects, mode);
    return TRUE;
}

} // extern "C"
