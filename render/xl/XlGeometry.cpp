// Object transforms, point packing, and the shape and path writers.
#include "render/xl/XlGeometry.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlPageWriter.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

constexpr int32_t kSInt16Min = -32768;
constexpr int32_t kSInt16Max = 32767;
constexpr int64_t kBoxSpan = 65535;
// The run length goes out as a 16-bit NumberOfPoints. 65,535 is also 3 x 21,845, so the cap itself
// does not split a Bézier curve.
constexpr uint32_t kMaxRunPoints = 65535;

// Pixels of a 28.4 coordinate.
constexpr int32_t FixPixels(FIX v)
{
    // The shift rounds down, also below zero: 24 (1.5 pixels) gives 1 and -1 gives -1, where a
    // division by 16 would give 0.
    return v >> 4;
}

// The point types that hold a coordinate, each range test one unsigned comparison. Kept here
// so that the packing loop inlines it.
inline uint8_t MaskOf(int64_t v)
{
    // A value below `low` wraps to a huge unsigned number, so the one comparison rejects both
    // sides of the range.
    const auto within = [v](int64_t low, int64_t high) {
        return static_cast<uint64_t>(v - low) <= static_cast<uint64_t>(high - low);
    };
    // The ranges overlap, so a value usually sets several bits: 200 gives UByte, UInt16 and
    // SInt16, -5 gives SByte and SInt16, 40000 gives UInt16 alone and 70000 gives 0.
    return static_cast<uint8_t>(
        (within(0, 255) ? kXlFitsUByte : 0) | (within(-128, 127) ? kXlFitsSByte : 0) |
        (within(0, 65535) ? kXlFitsUInt16 : 0) | (within(-32768, 32767) ? kXlFitsSInt16 : 0));
}

inline XlPoint MapToObject(XlPoint point, const XlObjectTransform& t)
{
    // The identity leaves the point as it is. `angle` plays no part in this mapping.
    if (t.originX == 0 && t.originY == 0 && t.scaleX <= 1.0f && t.scaleY <= 1.0f)
        return point;
    // 64 bits, because the distance between two 32-bit coordinates can need 33. The divisions
    // below truncate toward zero, as in ComputeXlObjectTransform, so both give a point the same
    // object coordinates.
    int64_t x = int64_t{point.x} - t.originX;
    int64_t y = int64_t{point.y} - t.originY;
    // Scales are whole numbers of at least 1 (the fitting's common divisor).
    if (t.scaleX > 1.0f)
        x /= static_cast<int64_t>(t.scaleX);
    if (t.scaleY > 1.0f)
        y /= static_cast<int64_t>(t.scaleY);
    return {static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))};
}

bool FitsSInt16(int32_t v)
{
    return v >= kSInt16Min && v <= kSInt16Max;
}

// Bytes a point takes in the best type of a mask; 0 when none holds it.
uint32_t PointBytes(uint8_t mask, uint8_t& type)
{
    // Narrow types are tried first, and signed before unsigned at the same width, so points that
    // fit both SByte and UByte go out as SByte. `type` is left untouched when the result is 0.
    if ((mask & kXlFitsSByte) != 0) {
        type = kXlPointSByte;
        return 2;
    }
    if ((mask & kXlFitsUByte) != 0) {
        type = kXlPointUByte;
        return 2;
    }
    if ((mask & kXlFitsSInt16) != 0) {
        type = kXlPointSInt16;
        return 4;
    }
    if ((mask & kXlFitsUInt16) != 0) {
        type = kXlPointUInt16;
        return 4;
    }
    return 0;
}

// One coordinate of 1 or 2 bytes, low byte first.
void PutCoordinate(uint8_t*& out, int32_t v, uint32_t bytes)
{
    *out++ = static_cast<uint8_t>(v);
    // Negative values go out in two's complement: -2 in two bytes is FE FF. `out` is the caller's
    // own cursor and moves past the bytes written.
    if (bytes == 2)
        *out++ = static_cast<uint8_t>(v >> 8);
}

// A point through the transform, then the attribute and the operator, then the transform undone.
int WritePointOperator(const XlGraphicsTarget& target, int32_t x, int32_t y, uint16_t attr,
                       uint8_t op)
{
    XlPoint point{x, y};
    XlObjectTransform transform;
    // A single point either fits sint16 and stays, or becomes the origin itself: (40000, 10) gives
    // the origin (40000, 10) and the point (0, 0). Either way the int16 casts below lose nothing.
    ComputeXlObjectTransform(1, &point, &transform);
    if (ApplyXlObjectTransform(target, transform) != 0)
        return -1;
    // One byte per coordinate is used only when both x and y are within 0-255; otherwise both take
    // two.
    const bool small = point.x >= 0 && point.x <= 255 && point.y >= 0 && point.y <= 255;
    const int value = small ? WriteXlUByteXy(target.sink, static_cast<uint8_t>(point.x),
                                             static_cast<uint8_t>(point.y))
                            : WriteXlSInt16Xy(target.sink, static_cast<int16_t>(point.x),
                                              static_cast<int16_t>(point.y));
    if (value != 0 || WriteXlAttrId(target.sink, attr) != 0 || WriteXlByte(target.sink, op) != 0)
        return -1;
    return UndoXlObjectTransform(target, transform);
}

int WriteBoxOperator(const XlGraphicsTarget& target, int32_t left, int32_t top, int32_t right,
                     int32_t bottom, uint8_t op)
{
    XlPoint corners[2] = {{left, top}, {right, bottom}};
    XlObjectTransform transform;
    // Both corners go through one transform, which keeps the box's proportions. The box (0,
    // 0)-(40000, 100) gets the origin (20000, 50) and the corners (-20000, -50) and (20000, 50).
    ComputeXlObjectTransform(2, corners, &transform);
    if (ApplyXlObjectTransform(target, transform) != 0 ||
        WriteXlBox(target.sink, corners[0].x, corners[0].y, corners[1].x, corners[1].y) != 0 ||
        WriteXlAttrId(target.sink, XlAttr::BoundingBox) != 0 || WriteXlByte(target.sink, op) != 0)
        return -1;
    return UndoXlObjectTransform(target, transform);
}

// One packed run: NumberOfPoints, PointType, the operator and the points as embedded data.
int WriteRun(const XlGraphicsTarget& target, const XlPointRun& run, const uint8_t* packed,
             const XlObjectTransform& transform, uint8_t absoluteOp, uint8_t relativeOp)
{
    // The order matters: PCL XL attributes precede their operator, and the embedded data follows
    // it. The transform is applied and undone around this one run, so the next run starts from the
    // page's own coordinates again.
    if (ApplyXlObjectTransform(target, transform) != 0 ||
        WriteXlUInt16Attr(target.sink, static_cast<uint16_t>(run.count), XlAttr::NumberOfPoints) !=
            0 ||
        WriteXlUByteAttr(target.sink, run.pointType, XlAttr::PointType) != 0 ||
        WriteXlByte(target.sink, run.relative ? relativeOp : absoluteOp) != 0 ||
        WriteXlEmbeddedData(target.sink, run.byteCount, packed) != 0)
        return -1;
    return UndoXlObjectTransform(target, transform);
}

int WritePointRuns(const XlGraphicsTarget& target, uint32_t count, const XlPoint* points,
                   XlPoint* current, bool bezier)
{
    // `current` is both input and output: relative points are measured from it, and it moves on
    // after a run is written. With no points to write, a null `points` is accepted and the result
    // is 0.
    if (current == nullptr || (count != 0 && points == nullptr))
        return -1;
    const uint8_t absoluteOp = bezier ? XlOp::BezierPath : XlOp::LinePath;
    const uint8_t relativeOp = bezier ? XlOp::BezierRelPath : XlOp::LineRelPath;
    if (bezier)
        count -= count % 3;
    // One run at most: the longest run there can be, or all the points when fewer.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min(count, kMaxRunPoints)) * 4);
    uint8_t* packed = buffer.data();
    // Starts as the identity and, once moved, stays in force for the following runs until another
    // point fits no type.
    XlObjectTransform transform;
    bool retried = false;
    uint32_t done = 0;
    while (done < count) {
        const uint32_t chunk = std::min(count - done, kMaxRunPoints);
        XlPointRun run = PackXlPoints(chunk, points + done, transform, *current, bezier, packed);
        if (bezier && run.count % 3 != 0) {
            // Whole curves only; the points left over start the next run.
            const uint32_t whole = run.count - run.count % 3;
            // Packed again rather than cut short, because the dropped points may have forced a
            // wider type or the other mode. A run of 7 points is packed again as 6; a run of 2
            // holds no whole curve and counts as empty.
            run = whole != 0
                      ? PackXlPoints(whole, points + done, transform, *current, bezier, packed)
                      : XlPointRun{};
        }
        if (run.count == 0) {
            // The next point fits no type from here: move the origin to it.
            if (bezier) {
                // A curve that still does not pack right after the origin was moved for it ends
                // the call; without this test the loop would repeat forever.
                if (retried)
                    return -1;
                retried = true;
                // A copy, because ComputeXlObjectTransform changes the points in place and only
                // its transform is wanted here; PackXlPoints maps the device points itself.
                XlPoint next[3] = {points[done], points[done + 1], points[done + 2]};
                ComputeXlObjectTransform(3, next, &transform);
            } else {
                // The point becomes (0, 0) under this transform, which fits the absolute types, so
                // the next pass takes at least one point and the loop advances.
                transform = XlObjectTransform{points[done].x, points[done].y, 0, 1.0f, 1.0f};
            }
            continue;
        }
        if (WriteRun(target, run, packed, transform, absoluteOp, relativeOp) != 0)
            return -1;
        // `current` is kept in device coordinates, since PackXlPoints maps it through whichever
        // transform is in force for the next run. After a failure it holds the end of the last run
        // that was written completely.
        done += run.count;
        *current = points[done - 1];
        // The single retry is allowed again for the next curve that does not fit.
        retried = false;
    }
    return 0;
}

} // namespace

uint8_t PointTypeMask(int64_t v)
{
    return MaskOf(v);
}

void ComputeXlObjectTransform(uint32_t count, XlPoint* points, XlObjectTransform* transform)
{
    // Without a transform to fill, the points must stay as they are, since the caller could not
    // tell how they were moved.
    if (transform == nullptr)
        return;
    *transform = XlObjectTransform{};
    if (points == nullptr || count == 0)
        return;
    bool fits = true;
    // The extremes are held in 64 bits so that the width and height below cannot overflow, even
    // for points at both ends of the 32-bit range.
    int64_t minX = std::numeric_limits<int32_t>::max(), maxX = std::numeric_limits<int32_t>::min();
    int64_t minY = minX, maxY = maxX;
    for (uint32_t i = 0; i < count; ++i) {
        fits = fits && FitsSInt16(points[i].x) && FitsSInt16(points[i].y);
        minX = std::min<int64_t>(minX, points[i].x);
        maxX = std::max<int64_t>(maxX, points[i].x);
        minY = std::min<int64_t>(minY, points[i].y);
        maxY = std::max<int64_t>(maxY, points[i].y);
    }
    // A single coordinate outside sint16 is enough to move all the points; otherwise they keep
    // their values under the identity.
    if (fits)
        return;
    const int64_t width = maxX - minX;
    const int64_t height = maxY - minY;
    transform->originX = static_cast<int32_t>(minX + width / 2);
    transform->originY = static_cast<int32_t>(minY + height / 2);
    // The larger side decides the divisor, and both axes share it so the shape is not distorted.
    // For x from 0 to 200000 and no height, 200000 / 65536 + 1 is 4; the origin is 100000 and the
    // ends become -25000 and 25000.
    int64_t m = 1;
    if (width > kBoxSpan || height > kBoxSpan)
        m = std::max(height / 65536 + 1, width / 65536 + 1);
    transform->scaleX = static_cast<float>(m);
    transform->scaleY = static_cast<float>(m);
    for (uint32_t i = 0; i < count; ++i) {
        points[i].x = static_cast<int32_t>((points[i].x - int64_t{transform->originX}) / m);
        points[i].y = static_cast<int32_t>((points[i].y - int64_t{transform->originY}) / m);
    }
}

XlPoint MapPointToObject(XlPoint point, const XlObjectTransform& t)
{
    return MapToObject(point, t);
}

namespace {

XlPoint Difference(XlPoint a, XlPoint b)
{
    // Clamping keeps a huge distance huge. It then fits no point type, where a wrapped one could
    // pass for a small offset.
    return {static_cast<int32_t>(std::clamp<int64_t>(int64_t{a.x} - b.x, INT32_MIN, INT32_MAX)),
            static_cast<int32_t>(std::clamp<int64_t>(int64_t{a.y} - b.y, INT32_MIN, INT32_MAX))};
}

} // namespace

XlPoint MapPointRelative(XlPoint point, XlPoint reference, const XlObjectTransform& t)
{
    // Both points are mapped before the subtraction, so the result joins the truncated positions
    // exactly. With scale 2 and origin 0, going from 1 to 2 maps to 0 and 1 and gives 1, while
    // halving the distance would give 0.
    return Difference(MapToObject(point, t), MapToObject(reference, t));
}

// Works in two passes: the first finds how many leading points share one type, as absolute or as
// relative points, and the second writes them in the cheaper form. A count of 0 means that even
// the first point fits neither form, or that a pointer is null.
XlPointRun PackXlPoints(uint32_t count, const XlPoint* points, const XlObjectTransform& transform,
                        XlPoint current, bool bezier, uint8_t* out)
{
    XlPointRun run;
    if (points == nullptr || out == nullptr)
        return run;
    count = std::min(count, kMaxRunPoints);
    // Each mask keeps the types that hold all coordinates so far. All bits set is only the
    // starting value; the first point reduces it to real type bits.
    uint8_t absoluteMask = 0xFF;
    uint8_t relativeMask = 0xFF;
    XlPoint reference = MapToObject(current, transform);
    uint32_t n = 0;
    for (; n < count; ++n) {
        const XlPoint a = MapToObject(points[n], transform);
        const XlPoint r = Difference(a, reference);
        const uint8_t am = absoluteMask & MaskOf(a.x) & MaskOf(a.y);
        const uint8_t rm = relativeMask & MaskOf(r.x) & MaskOf(r.y);
        // One form may drop out while the other carries on; the run ends only when neither can
        // take the point. The masks are updated after this test, so they still describe the points
        // accepted before it.
        if (am == 0 && rm == 0)
            break;
        absoluteMask = am;
        relativeMask = rm;
        // The control points and the end point of a curve are all measured from the curve's start,
        // so the reference moves only at index 2, 5, 8 and so on.
        if (!bezier || n % 3 == 2)
            reference = a;
    }
    // The masks still have all bits set here, so going on would choose a type for a run without
    // points.
    if (n == 0)
        return run;
    uint8_t absoluteType = 0, relativeType = 0;
    const uint32_t absoluteBytes = PointBytes(absoluteMask, absoluteType);
    const uint32_t relativeBytes = PointBytes(relativeMask, relativeType);
    // Absolute points only when strictly smaller; a tie goes to relative points.
    run.relative = relativeBytes != 0 && (absoluteBytes == 0 || absoluteBytes >= relativeBytes);
    run.pointType = run.relative ? relativeType : absoluteType;
    const uint32_t bytes = (run.relative ? relativeBytes : absoluteBytes) / 2;
    run.count = n;
    run.byteCount = n * bytes * 2;
    // The first pass moved the reference to the end of the run. The second must start from the
    // same place and advance by the same rule, or the differences would not match the chosen type.
    reference = MapToObject(current, transform);
    uint8_t* cursor = out;
    for (uint32_t i = 0; i < n; ++i) {
        const XlPoint a = MapToObject(points[i], transform);
        const XlPoint p = run.relative ? Difference(a, reference) : a;
        PutCoordinate(cursor, p.x, bytes);
        PutCoordinate(cursor, p.y, bytes);
        if (!bezier || i % 3 == 2)
            reference = a;
    }
    return run;
}

int WriteXlSetCursor(const XlGraphicsTarget& target, int32_t x, int32_t y)
{
    return WritePointOperator(target, x, y, XlAttr::Point, XlOp::SetCursor);
}

int WriteXlLinePath(const XlGraphicsTarget& target, int32_t x, int32_t y)
{
    return WritePointOperator(target, x, y, XlAttr::EndPoint, XlOp::LinePath);
}

int WriteXlRectangle(const XlGraphicsTarget& target, int32_t left, int32_t top, int32_t right,
                     int32_t bottom)
{
    return WriteBoxOperator(target, left, top, right, bottom, XlOp::Rectangle);
}

int WriteXlEllipse(const XlGraphicsTarget& target, int32_t left, int32_t top, int32_t right,
                   int32_t bottom)
{
    return WriteBoxOperator(target, left, top, right, bottom, XlOp::Ellipse);
}

int WriteXlLinePoints(const XlGraphicsTarget& target, uint32_t count, const XlPoint* points,
                      XlPoint* current)
{
    return WritePointRuns(target, count, points, current, false);
}

int WriteXlBezierPoints(const XlGraphicsTarget& target, uint32_t count, const XlPoint* points,
                        XlPoint* current)
{
    return WritePointRuns(target, count, points, current, true);
}

int WriteXlSetCursor(RmPdev* pdev, int32_t x, int32_t y)
{
    return WriteXlSetCursor(RecordTarget(pdev), x, y);
}

int WriteXlLinePath(RmPdev* pdev, int32_t x, int32_t y)
{
    return WriteXlLinePath(RecordTarget(pdev), x, y);
}

int WriteXlRectangle(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return WriteXlRectangle(RecordTarget(pdev), left, top, right, bottom);
}

int WriteXlEllipse(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    return WriteXlEllipse(RecordTarget(pdev), left, top, right, bottom);
}

int WriteXlLinePoints(RmPdev* pdev, uint32_t count, const XlPoint* points, XlPoint* current)
{
    // The record is tested here because a call with no points writes nothing, and an empty target
    // would then report success.
    return pdev != nullptr ? WriteXlLinePoints(RecordTarget(pdev), count, points, current) : -1;
}

int WriteXlBezierPoints(RmPdev* pdev, uint32_t count, const XlPoint* points, XlPoint* current)
{
    return pdev != nullptr ? WriteXlBezierPoints(RecordTarget(pdev), count, points, current) : -1;
}

// Unlike the other writers, this one returns 1 for success and 0 for failure. When both are given,
// the records are used and the path object is not enumerated.
int WriteXlPathFromPathobj(const XlGraphicsTarget& target, PATHOBJ* path,
                           const PathRecordList* records)
{
    if (path == nullptr && records == nullptr)
        return 0;
    if (WriteXlByte(target.sink, XlOp::NewPath) != 0)
        return 0;
    std::vector<XlPoint> points;
    // Shared by all records, so a record that does not begin a sub-path continues from the last
    // point of the one before it.
    XlPoint current;
    const auto writeRecord = [&](const PATHDATA& record) {
        uint32_t n = record.count;
        const POINTFIX* p = record.pptfx;
        if (n != 0 && p == nullptr)
            return false;
        // The first point of such a record is the start position, not a line or curve point. A
        // Bézier record with 4 points thus sets the cursor and leaves one curve of 3.
        if ((record.flags & PD_BEGINSUBPATH) != 0 && n != 0) {
            current = {FixPixels(p->x), FixPixels(p->y)};
            if (WriteXlSetCursor(target, current.x, current.y) != 0)
                return false;
            ++p;
            --n;
        }
        const bool bezier = (record.flags & PD_BEZIERS) != 0;
        // This test follows the cursor move, so NewPath and a SetCursor may already be in the sink
        // when the record is refused.
        if (bezier && n % 3 != 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
        }
        points.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            points[i] = {FixPixels(p[i].x), FixPixels(p[i].y)};
        if (n != 0 && (bezier ? WriteXlBezierPoints(target, n, points.data(), &current)
                              : WriteXlLinePoints(target, n, points.data(), &current)) != 0)
            return false;
        // Both flags must be set: a sub-path that ends without PD_CLOSEFIGURE stays open.
        constexpr FLONG kClosedEnd = PD_ENDSUBPATH | PD_CLOSEFIGURE;
        return (record.flags & kClosedEnd) != kClosedEnd ||
               WriteXlByte(target.sink, XlOp::CloseSubPath) == 0;
    };
    if (records != nullptr) {
        // A list without an array or with a count of 0 succeeds with just the NewPath.
        for (uint32_t i = 0; records->records != nullptr && i < records->count; ++i)
            if (!writeRecord(records->records[i]))
                return 0;
        return 1;
    }
    PATHOBJ_vEnumStart(path);
    PATHDATA record{};
    for (BOOL more = TRUE; more;) {
        // A FALSE result can still come with a last batch of points, so the record is written
        // before the loop ends. Only an empty final record is dropped.
        more = PATHOBJ_bEnum(path, &record);
        if (record.count == 0 && !more)
            break;
        if (!writeRecord(record))
            return 0;
    }
    return 1;
}

int WriteXlPathFromPathobj(RmPdev* pdev, PATHOBJ* path, const PathRecordList* records)
{
    return pdev != nullptr ? WriteXlPathFromPathobj(RecordTarget(pdev), path, records) : 0;
}

int WriteXlPaintPath(RmPdev* pdev, int kind)
{
    // PaintPath strokes with the current pen and fills with the current brush, so the unwanted
    // half is switched off before the operator. Other kinds leave both as they are.
    if (kind == kXlStroke && WriteXlNullBrush(pdev) != 0)
        return -1;
    if (kind == kXlFill && WriteXlNullPen(pdev) != 0)
        return -1;
    return WriteXlByte(pdev, XlOp::PaintPath);
}

float PatternScaleFactor(RmPdev* pdev, bool flag)
{
    float divisor = 0;
    if (GetRmSettingValue(pdev, kRmSettingPatternByResolution, kRmTypeUInt16) == 1) {
        // Read as a signed 16-bit number, so a value that turns negative also yields 1. At 600 the
        // factor is 2, and `flag` has no effect in this branch.
        divisor = static_cast<float>(
            static_cast<int16_t>(GetRmSettingValue(pdev, kRmSettingResolution, kRmTypeInt16)));
        return divisor > 0 ? 1200.0f / divisor : 1.0f;
    }
    divisor =
        static_cast<float>(GetRmSettingValue(pdev, kRmSettingPatternResolution, kRmTypeUInt16));
    if (divisor <= 0)
        return 1.0f;
    const float factor = 1200.0f / divisor;
    // At 600 the result is 2 with `flag` set and 1 without it.
    return flag ? factor : factor / 2;
}

int CALLBACK CollectTrueTypeFaceNames(const LOGFONTW* font, const TEXTMETRICW* metrics,
                                      DWORD fontType, LPARAM collector)
{
    (void)metrics;
    auto* names = reinterpret_cast<FaceNameCollector*>(collector);
    // Returning 1 lets the enumeration go on; 0 would end it, so skipped fonts return 1 too.
    if (font == nullptr || names == nullptr || (fontType & TRUETYPE_FONTTYPE) == 0)
        return 1;
    uint32_t length = 0;
    // Bounded by the array's size, so a name that fills it without a terminator is still measured
    // correctly.
    while (length < LF_FACESIZE && font->lfFaceName[length] != 0)
        ++length;
    if (names->buffer != nullptr && names->total + length + 1 <= names->capacity) {
        std::copy(font->lfFaceName, font->lfFaceName + length, names->buffer + names->total);
        names->buffer[names->total + length] = 0;
    }
    // Counted even when the name was not copied, so a call without a buffer yields the size
    // needed. With room for 10, names of 5 and 6 characters bring the total to 13 with only the
    // first stored. Once the total passes the capacity no later name is copied, so the stored
    // names have no gap between them.
    names->total += length + 1;
    return 1;
}

} // namespace Qvpf
