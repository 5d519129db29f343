// The path hooks' body: clip, pen and brush, then the path as one shape operator or segment by
// segment, and again for the see-through pass of a stamp.
#include "render/graphics/RmPath.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "render/base/RmDrawingAnswer.h"
#include "render/base/RmMatrix.h"
#include "render/base/RmPdev.h"
#include "render/base/RmStampLayer.h"
#include "render/graphics/RmBrush.h"
#include "render/graphics/RmClip.h"
#include "render/image/ImageBands.h"
#include "render/job/RmDocument.h"
#include "render/job/RmSpoolReplay.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// The ROP3 of each binary raster operation by its low 4 bits (R2_WHITE is 16).
constexpr uint8_t kRopOfMix[16] = {255, 0,   5,   10,  15,  80,  85,  90,
                                   95,  160, 165, 170, 175, 240, 245, 250};

constexpr int kDefaultStyleUnit = 24;

// Pixels of a 28.4 coordinate.
constexpr int32_t Pixels(FIX v)
{
    // The shift rounds towards minus infinity: 40 (2.5 pixels) gives 2 and -8 (half a pixel left
    // of zero) gives -1.
    return v >> 4;
}

// The first record of a path, with up to four of its points.
struct FirstRecord
{
    PATHDATA record{};
    POINTFIX points[4] = {};
    bool only = false; // no record follows
};

// Restarts the path's enumeration, so it must not be called in the middle of another walk over the
// same path. Points beyond the record's count stay zero.
FirstRecord ReadFirstRecord(PATHOBJ* path)
{
    FirstRecord first;
    PATHOBJ_vEnumStart(path);
    // PATHOBJ_bEnum still fills the record when it returns FALSE; FALSE says that it was the last
    // one, not that it failed.
    first.only = PATHOBJ_bEnum(path, &first.record) == FALSE;
    if (first.record.pptfx != nullptr)
        std::copy_n(first.record.pptfx, std::min<ULONG>(first.record.count, 4), first.points);
    return first;
}

bool IsRectangleRecord(const FirstRecord& first)
{
    // Both flags must be on this one record: a figure split over several records starts in one and
    // closes in another, and is then drawn as a general path.
    constexpr FLONG kClosedStart = PD_BEGINSUBPATH | PD_CLOSEFIGURE;
    return first.record.count == 4 && (first.record.flags & PD_BEZIERS) == 0 &&
           (first.record.flags & kClosedStart) == kClosedStart && IsAxisRectangle(first.points);
}

bool IsStyled(const LINEATTRS& line)
{
    return (line.cstyle != 0 && line.pstyle != nullptr) || (line.fl & LA_ALTERNATE) != 0;
}

bool IsGeometric(const LINEATTRS* line)
{
    return line != nullptr && (line->fl & LA_GEOMETRIC) != 0;
}

// No transform counts as identity. The matrix may be null when only the class is wanted, as in
// ClassifyPath.
ULONG Complexity(XFORMOBJ* xform, XFORML* matrix)
{
    if (xform == nullptr) {
        if (matrix != nullptr)
            *matrix = XFORML{1, 0, 0, 1, 0, 0};
        return GX_IDENTITY;
    }
    return XFORMOBJ_iGetXform(xform, matrix);
}

// How a geometric pen meets the call's transform: a pure scale whose factors share their whole
// part widens the pen once; any other scale or a general transform has the printer draw the pen
// under it.
struct PenTransform
{
    bool widen = false;
    bool follow = false;
    RmMatrix matrix;
};

// Fills, cosmetic pens, and transforms that only move leave both flags false. Scales of 1.2 and
// 1.9 share the whole part 1 and widen the pen; 1.9 and 2.1 do not, so the pen follows the
// transform.
PenTransform PenTransformOf(const LINEATTRS* line, XFORMOBJ* xform, int kind)
{
    PenTransform out;
    if (!IsGeometric(line) || kind == kXlFill || xform == nullptr)
        return out;
    XFORML m{};
    const ULONG complexity = Complexity(xform, &m);
    if (complexity == GX_SCALE) {
        // Mirroring does not change a pen's width, so -2 and 2 count as the same scale. The matrix
        // of a following pen keeps its signs, because it is written as a page transform.
        const float sx = std::fabs(m.eM11), sy = std::fabs(m.eM22);
        if (std::trunc(sx) == std::trunc(sy)) {
            out.widen = true;
            out.matrix = {sx, 0, 0, sy, 0, 0};
        } else {
            out.follow = true;
            out.matrix = {m.eM11, 0, 0, m.eM22, 0, 0};
        }
    } else if (complexity == GX_GENERAL) {
        out.follow = true;
        out.matrix = {m.eM11, m.eM12, m.eM21, m.eM22, m.eDx, m.eDy};
    }
    return out;
}

// The clamp comes before the cast, as casting a double outside the range of the type is undefined.
// The fraction is dropped: 7.9 gives 7.
uint16_t Clamp16(double v)
{
    return static_cast<uint16_t>(std::clamp(v, 0.0, 65535.0));
}

// Turns style lengths into device pixels by the scale. Geometric pens hold their lengths as floats
// and cosmetic pens as integers in the same union, so the flag must match the pen.
bool SetPenDash(RmPdev* pdev, const LINEATTRS& line, double scale, bool geometric)
{
    if (line.cstyle == 0 || line.pstyle == nullptr)
        return WriteXlSolidLine(pdev) == 0;
    const auto value = [&](const FLOAT_LONG& v) {
        return geometric ? static_cast<double>(v.e) : static_cast<double>(v.l);
    };
    const uint32_t count = std::min<ULONG>(line.cstyle, 0xFFFF);
    // Whole pixels of the ends of the dashes and gaps along the style: rounding each length
    // alone would let the rounding add up along a long line.
    std::vector<uint16_t> lengths(count);
    // Three lengths of 1.4 end at 1.4, 2.8 and 4.2, rounded to 1, 3 and 4: the lengths written are
    // 1, 2 and 1, together 4, where rounding each alone would give 3.
    double end = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const double start = end;
        end += value(line.pstyle[i]) * scale;
        lengths[i] = Clamp16(std::round(end) - std::round(start));
    }
    double state = value(line.elStyleState);
    // PCL XL dashes start with a dash: a style that starts with a gap begins with its last dash,
    // already drawn.
    if ((line.fl & LA_STARTGAP) != 0) {
        // A style of gap 3 and dash 5 becomes dash 5, gap 3, and the state grows by 5, so the line
        // still begins at the start of the gap.
        std::rotate(lengths.begin(), lengths.end() - 1, lengths.end());
        state += value(line.pstyle[count - 1]);
    }
    const double offset = std::clamp(state * scale, double{std::numeric_limits<int16_t>::min()},
                                     double{std::numeric_limits<int16_t>::max()});
    return WriteXlSetLineDash(pdev, count, lengths.data(), static_cast<int16_t>(offset)) == 0;
}

// Geometric pens take their width from the float member and have join, cap and miter limit;
// cosmetic pens take the integer member and have only width and dashes. The first failed write
// ends the set-up.
bool SetupPenAttributes(RmPdev* pdev, const LINEATTRS& line)
{
    if ((line.fl & LA_GEOMETRIC) != 0) {
        // Round is the starting value for the join here and the cap below, so any value not tested
        // for falls back to round.
        uint8_t join = 1;
        if (line.iJoin == JOIN_BEVEL)
            join = 2;
        else if (line.iJoin == JOIN_MITER)
            join = 0;
        uint8_t cap = 1;
        if (line.iEndCap == ENDCAP_SQUARE)
            cap = 2;
        else if (line.iEndCap == ENDCAP_BUTT)
            cap = 0;
        if (WriteXlSetLineJoin(pdev, join) != 0 || WriteXlSetLineCap(pdev, cap) != 0)
            return false;
        const float limit = std::max(line.eMiterLimit, 1.0f);
        // A whole limit that fits 16 bits goes out as an integer, such as 10; 2.5 or a limit above
        // 65535 goes out as a real.
        const bool whole = limit == std::trunc(limit) && limit <= 65535.0f;
        const int miter = whole ? WriteXlSetMiterLimit(pdev, static_cast<uint16_t>(limit))
                                : WriteXlSetMiterLimitReal(pdev, limit);
        return miter == 0 && WriteXlSetPenWidth(pdev, Clamp16(std::trunc(line.elWidth.e))) == 0 &&
               SetPenDash(pdev, line, 1.0, true);
    }
    if (WriteXlSetPenWidth(pdev, Clamp16(line.elWidth.l)) != 0)
        return false;
    if ((line.fl & LA_ALTERNATE) != 0) {
        // One pixel on and one off, independent of the resolution and of any style array the line
        // also has.
        const uint16_t alternate[2] = {1, 1};
        return WriteXlSetLineDash(pdev, 2, alternate, 0) == 0;
    }
    int unit = static_cast<int>(GetRmSettingValue(pdev, kRmSettingCosmeticStyleUnit, kRmTypeByte));
    if (unit < 1 || unit > kDefaultStyleUnit)
        unit = kDefaultStyleUnit;
    const auto resolution =
        static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16));
    // The style unit is counted at 600 dots per inch: unit 24 at 1200 gives a scale of 48, so a
    // style value of 3 becomes 144 pixels.
    return SetPenDash(pdev, line, unit * static_cast<double>(resolution) / 600.0, false);
}

// Writes all the state one paint needs, pen before brush. The second pass differs only in the
// brush roles, yet it writes the pen again.
bool SetupPenAndBrush(RmPdev* pdev, BRUSHOBJ* strokeBrush, const LINEATTRS* line,
                      BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
                      int kind, bool secondPass)
{
    // Tested before the first write, so unknown fill options leave the printer's pen and brush as
    // they were. A pure stroke ignores them.
    if (kind != kXlStroke && fillOptions != FP_ALTERNATEMODE && fillOptions != FP_WINDINGMODE)
        return false;
    if (kind != kXlFill && (line == nullptr || !SetupPenAttributes(pdev, *line)))
        return false;
    // The foreground mix is in the low byte and the background mix in the next. R2_COPYPEN in both
    // (0x0D0D) picks entry 13 twice and gives 0xF0F0. The 4-bit mask keeps the index inside the
    // table and turns 16 into entry 0.
    const uint32_t rop = kRopOfMix[mix & 0xF] | (uint32_t{kRopOfMix[(mix >> 8) & 0xF]} << 8);
    if (kind != kXlFill && SetupBrush(pdev, secondPass ? kBrushRoleStampPen : kBrushRolePen,
                                      brushOrigin, strokeBrush, &rop) != 1)
        return false;
    if (kind == kXlStroke)
        return true;
    if (SetupBrush(pdev, secondPass ? kBrushRoleStampBrush : kBrushRoleBrush, brushOrigin,
                   fillBrush, &rop) != 1)
        return false;
    return WriteXlSetFillMode(pdev, fillOptions == FP_ALTERNATEMODE ? 1 : 0) == 0;
}

RECTL ObjectRect(PATHOBJ* path)
{
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    return {Pixels(bounds.xLeft), Pixels(bounds.yTop), Pixels(bounds.xRight + 16),
            Pixels(bounds.yBottom + 16)};
}

// Shared edges count as inside, so an object that just touches the clip's edge needs no cutting.
bool Contains(const RECTL& outer, const RECTL& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

enum class EPathClip
{
    Failed,
    Set,
    CutByHand // a filled rectangle cut to the rectangle clip by its writer, no clip set
};

EPathClip PreparePathClip(RmPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, int kind)
{
    const RECTL object = ObjectRect(path);
    const bool layer = IsStampOrHeaderMode(pdev) != 0;
    // Such a layer is drawn without any clip, and no clip operator is written for it here.
    if (layer && IsUnclippedLayer(pdev) != 0)
        return EPathClip::Set;
    // Only fills are cut, since cutting a stroked rectangle would draw its outline along the
    // clip's edge. The tests match those by which ClassifyPath calls a fill a rectangle, so the
    // path is sure to reach PaintRectanglePath, the one painter that does the cutting.
    if (kind == kXlFill && clip != nullptr && clip->iDComplexity == DC_RECT &&
        !Contains(clip->rclBounds, object) && PathNeedsRectClip(path))
        return SetClipForObject(pdev, nullptr, nullptr, nullptr) == 1 ? EPathClip::CutByHand
                                                                      : EPathClip::Failed;
    return SetClipForObject(pdev, clip, layer ? nullptr : &object, nullptr) == 1
               ? EPathClip::Set
               : EPathClip::Failed;
}

// The bounds alone describe the ellipse, so its curves are not enumerated. The operator both
// strokes and fills, so the half not wanted is switched off by a null brush or a null pen.
bool PaintEllipsePath(RmPdev* pdev, PATHOBJ* path, int kind)
{
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path, &bounds);
    if ((kind == kXlStroke && WriteXlNullBrush(pdev) != 0) ||
        (kind == kXlFill && WriteXlNullPen(pdev) != 0))
        return false;
    return WriteXlEllipse(pdev, Pixels(bounds.xLeft), Pixels(bounds.yTop), Pixels(bounds.xRight),
                          Pixels(bounds.yBottom)) == 0;
}

bool PaintRectanglePath(RmPdev* pdev, const FirstRecord& rect, CLIPOBJ* clip, int kind, bool cut)
{
    // Points 1 and 3 are opposite corners. Taking the minimum and maximum of them makes the result
    // independent of the direction in which the path was traced.
    const POINTFIX& a = rect.points[1];
    const POINTFIX& b = rect.points[3];
    FIX left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    FIX top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
    // A dot gets a sixteenth of a pixel on each side: at 160 it spans 159 to 161, which is written
    // as pixels 9 to 10.
    if (left == right && top == bottom) {
        --left;
        --top;
        ++right;
        ++bottom;
    }
    if (cut && clip != nullptr) {
        const RECTL& c = clip->rclBounds;
        // The clip is in whole pixels and the path in 28.4, hence the factor 16. A fill from 100
        // to 400 under a clip from 10 to 20 is cut to 160 to 320, pixels 10 to 20.
        left = std::max(left, c.left * 16);
        top = std::max(top, c.top * 16);
        right = std::min(right, c.right * 16);
        bottom = std::min(bottom, c.bottom * 16);
        // Nothing of it shows.
        if (left >= right || top >= bottom)
            return true;
    }
    if ((kind == kXlStroke && WriteXlNullBrush(pdev) != 0) ||
        (kind == kXlFill && WriteXlNullPen(pdev) != 0))
        return false;
    return WriteXlRectangle(pdev, Pixels(left), Pixels(top), Pixels(right), Pixels(bottom)) == 0;
}

bool PaintGeneralPath(RmPdev* pdev, PATHOBJ* path, int kind, const PenTransform& pen)
{
    // The path writer answers 1 for success, unlike the operator writers around it, which answer
    // 0.
    if (WriteXlPathFromPathobj(pdev, path, nullptr) != 1)
        return false;
    if (!pen.follow)
        return WriteXlPaintPath(pdev, kind) == 0;
    // The path is already in device space: only the pen is drawn under the transform.
    const RmMatrix page = pdev->pageState.ctm.m;
    // This must come after the path is written and before it is painted: set earlier, the matrix
    // would transform the points a second time.
    if (RecordLogicalPageCtm(pdev, MultiplyAffine(pen.matrix, page)) != 0)
        return false;
    // The result is held back so that the page's matrix is restored even when painting failed;
    // later objects would otherwise be drawn under the pen's transform.
    const bool painted = WriteXlPaintPath(pdev, kind) == 0;
    return RecordLogicalPageCtm(pdev, page) == 0 && painted;
}

// Only the general painter needs the pen's transform, because ClassifyPath sends every geometric
// stroke under a transform other than identity there.
bool Paint(RmPdev* pdev, int pathClass, PATHOBJ* path, const FirstRecord& first, CLIPOBJ* clip,
           int kind, bool cut, const PenTransform& pen)
{
    switch (pathClass) {
    case kPathEllipse:
        return PaintEllipsePath(pdev, path, kind);
    case kPathRectangle:
        return PaintRectanglePath(pdev, first, clip, kind, cut);
    default:
        return PaintGeneralPath(pdev, path, kind, pen);
    }
}

} // namespace

bool IsAxisRectangle(const POINTFIX* p)
{
    // Four equal points pass too, which is how a dot becomes a rectangle. One traced vertically
    // first, such as (0,0), (0,5), (9,5), (9,0), does not pass.
    return p != nullptr && p[1].y == p[0].y && p[2].x == p[1].x && p[3].y == p[2].y &&
           p[0].x == p[3].x;
}

bool PathNeedsRectClip(PATHOBJ* path)
{
    if (path == nullptr || (path->fl & PO_ELLIPSE) != 0)
        return false;
    const FirstRecord first = ReadFirstRecord(path);
    // A further record would mean that the rectangle is only part of the path.
    return first.only && IsRectangleRecord(first);
}

int ClassifyPath(PATHOBJ* path, const LINEATTRS* line, XFORMOBJ* xform, int kind)
{
    if (path == nullptr)
        return kPathGeneral;
    const bool ellipse = (path->fl & PO_ELLIPSE) != 0;
    const bool stroked = kind != kXlFill && line != nullptr;
    if (ellipse && !stroked)
        return kPathEllipse;
    // An ellipse that gets this far is stroked, so the line is not null. Geometric or dashed
    // ellipses go on to be drawn by their curves.
    if (ellipse && !IsGeometric(line) && (line->cstyle == 0 || line->pstyle == nullptr))
        return kPathEllipse;
    const FirstRecord first = ReadFirstRecord(path);
    if (!IsRectangleRecord(first))
        return kPathGeneral;
    // PaintRectanglePath keeps only the corners and loses the starting point and direction, on
    // which the position of dashes depends. Under a transform the geometric pen may have to follow
    // it, which only the general painter does.
    if (stroked &&
        (IsStyled(*line) || (IsGeometric(line) && Complexity(xform, nullptr) != GX_IDENTITY)))
        return kPathGeneral;
    return first.only ? kPathRectangle : kPathGeneral;
}

RmMatrix MultiplyAffine(const RmMatrix& a, const RmMatrix& b)
{
    // Points are row vectors: scaling by 2 and then moving by 10 takes x = 3 to 16, while the
    // other order would give 26.
    return {a.a * b.a + a.b * b.c, a.a * b.b + a.b * b.d,       a.c * b.a + a.d * b.c,
            a.c * b.b + a.d * b.d, a.e * b.a + a.f * b.c + b.e, a.e * b.b + a.f * b.d + b.f};
}

BOOL StrokeFillPath(RmPdev* pdev, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                    BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                    POINTL* brushOrigin, MIX mix, FLONG fillOptions, int kind)
{
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Asked before the arguments are checked, so a device that writes nothing gives its answer
    // even for a call with a bad path or kind.
    if (const std::optional<BOOL> answer = DrawingAnswerWithoutOutput(*pdev))
        return *answer;
    if (path == nullptr || kind < kXlStroke || kind > kXlStrokeAndFill ||
        (kind != kXlFill && line == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Images queued earlier must reach the page before this path, or they would be painted over
    // it.
    if (EnsurePageStarted(pdev) != 0 || FlushPendingBands(pdev, 0) != 0)
        return FALSE;
    const EPathClip clipped = PreparePathClip(pdev, path, clip, kind);
    if (clipped == EPathClip::Failed)
        return FALSE;
    const int pathClass = ClassifyPath(path, line, xform, kind);
    const FirstRecord first = pathClass == kPathRectangle ? ReadFirstRecord(path) : FirstRecord{};
    // A copy, since the join, width and dashes are changed below and the caller's line must stay
    // as it is.
    LINEATTRS pen{};
    if (kind != kXlFill)
        pen = *line;
    // A rectangle of no size is a dot: round joins draw it round.
    if (pathClass == kPathRectangle && kind != kXlFill && first.points[1].x == first.points[3].x &&
        first.points[1].y == first.points[3].y)
        pen.iJoin = JOIN_ROUND;
    const PenTransform transform = PenTransformOf(line, xform, kind);
    // Holds the scaled dashes that pen.pstyle points to, so it must live until the last pass has
    // set up the pen.
    std::vector<FLOAT_LONG> dashes;
    if (transform.widen) {
        // The mean of the two factors: 1.2 and 1.6 give 1.4, and a width of 3 becomes 4.2, rounded
        // to 4.
        const float factor = (transform.matrix.a + transform.matrix.d) / 2;
        pen.elWidth.e = std::floor(pen.elWidth.e * factor + 0.5f);
        // Dashes are lengths along the line as the width is across it: the same scale.
        if (pen.cstyle != 0 && pen.pstyle != nullptr) {
            dashes.assign(pen.pstyle, pen.pstyle + pen.cstyle);
            for (FLOAT_LONG& dash : dashes)
                dash.e *= factor;
            pen.pstyle = dashes.data();
            pen.elStyleState.e *= factor;
        }
    }
    const LINEATTRS* attributes = kind != kXlFill ? &pen : nullptr;
    const bool cut = clipped == EPathClip::CutByHand;
    if (!SetupPenAndBrush(pdev, strokeBrush, attributes, fillBrush, brushOrigin, mix, fillOptions,
                          kind, false) ||
        !Paint(pdev, pathClass, path, first, clip, kind, cut, transform))
        return FALSE;
    if (IsStampOrHeaderMode(pdev) == 0 || GetStampModeValue(pdev) == 0)
        return TRUE;
    // The clip of the first pass still stands, so only pen, brush and path are written again.
    return SetupPenAndBrush(pdev, strokeBrush, attributes, fillBrush, brushOrigin, mix, fillOptions,
                            kind, true) &&
                   Paint(pdev, pathClass, path, first, clip, kind, cut, transform)
               ? TRUE
               : FALSE;
}

} // namespace Qvpf
