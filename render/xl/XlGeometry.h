// Geometry of the PCL XL writers: fitting device coordinates into 16 bits through a temporary
// object transform, packing point runs into the smallest point type, and the shape and path
// writers built on them. Writers return 0, or -1 when a byte could not be written.
#pragma once

#include <cstdint>

#include "render/xl/XlGraphicsTarget.h"
#include "platform/WinDdi.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"

namespace Qvpf {

struct RmPdev;

// Path records given instead of a path object (each record's points in 28.4).
struct PathRecordList
{
    const PATHDATA* records = nullptr;
    uint32_t count = 0;
};

struct XlPoint
{
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const XlPoint&) const = default;
};

// A temporary page origin, rotation and scale around one object.
struct XlObjectTransform
{
    int32_t originX = 0;
    int32_t originY = 0;
    int16_t angle = 0; // degrees
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

// Point-type mask bits of a coordinate.
inline constexpr uint8_t kXlFitsUByte = 1;
inline constexpr uint8_t kXlFitsSByte = 2;
inline constexpr uint8_t kXlFitsUInt16 = 4;
inline constexpr uint8_t kXlFitsSInt16 = 8;

// PointType values.
inline constexpr uint8_t kXlPointUByte = 0;
inline constexpr uint8_t kXlPointSByte = 1;
inline constexpr uint8_t kXlPointUInt16 = 2;
inline constexpr uint8_t kXlPointSInt16 = 3;

// PaintPath kinds.
inline constexpr int kXlStroke = 1;
inline constexpr int kXlFill = 2;
inline constexpr int kXlStrokeAndFill = 3;

// Identity when every coordinate fits sint16; else the points move around their box's centre
// and, for a box over 65,535 wide or tall, are divided by a common scale. Points change in
// place.
void ComputeXlObjectTransform(uint32_t count, XlPoint* points, XlObjectTransform* transform);
[[nodiscard]] XlPoint MapPointToObject(XlPoint point, const XlObjectTransform& transform);
[[nodiscard]] XlPoint MapPointRelative(XlPoint point, XlPoint reference,
                                       const XlObjectTransform& transform);
[[nodiscard]] uint8_t PointTypeMask(int64_t coordinate);

// One packed run of points.
struct XlPointRun
{
    uint32_t count = 0;
    bool relative = false;
    uint8_t pointType = kXlPointSInt16;
    uint32_t byteCount = 0;
};
// Packs at most 65,535 points from `points` into `out` (4 bytes a point at most), relative to
// `current` (Béziers advance the reference only at each curve's end point).
XlPointRun PackXlPoints(uint32_t count, const XlPoint* points, const XlObjectTransform& transform,
                        XlPoint current, bool bezier, uint8_t* out);

// The point and box operators, each point or box fitted by a temporary object transform.
int WriteXlSetCursor(const XlGraphicsTarget& target, int32_t x, int32_t y);
int WriteXlLinePath(const XlGraphicsTarget& target, int32_t x, int32_t y);
int WriteXlRectangle(const XlGraphicsTarget& target, int32_t left, int32_t top, int32_t right,
                     int32_t bottom);
int WriteXlEllipse(const XlGraphicsTarget& target, int32_t left, int32_t top, int32_t right,
                   int32_t bottom);
// Runs of lines from the current point, which moves to the last point written.
int WriteXlLinePoints(const XlGraphicsTarget& target, uint32_t count, const XlPoint* points,
                      XlPoint* current);
// `count` is cut down to a multiple of 3.
int WriteXlBezierPoints(const XlGraphicsTarget& target, uint32_t count, const XlPoint* points,
                        XlPoint* current);
// NewPath and every sub-path of the path (or of the records): SetCursor to each sub-path's
// start, runs of lines or Béziers, CloseSubPath after a closed figure. 1 on success; 0 for a
// failed write or a Bézier record whose points after its start are no multiple of 3
// (ERROR_INVALID_PARAMETER).
[[nodiscard]] int WriteXlPathFromPathobj(const XlGraphicsTarget& target, PATHOBJ* path,
                                         const PathRecordList* records);

// The same, through the record's sink, clip state and page direction; -1 without a record.
int WriteXlSetCursor(RmPdev* pdev, int32_t x, int32_t y);
int WriteXlLinePath(RmPdev* pdev, int32_t x, int32_t y);
int WriteXlRectangle(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom);
int WriteXlEllipse(RmPdev* pdev, int32_t left, int32_t top, int32_t right, int32_t bottom);
int WriteXlLinePoints(RmPdev* pdev, uint32_t count, const XlPoint* points, XlPoint* current);
int WriteXlBezierPoints(RmPdev* pdev, uint32_t count, const XlPoint* points, XlPoint* current);
// 0 without a record.
[[nodiscard]] int WriteXlPathFromPathobj(RmPdev* pdev, PATHOBJ* path,
                                         const PathRecordList* records);
// Kind 1 stroke only (null brush first), 2 fill only (null pen first), 3 both.
int WriteXlPaintPath(RmPdev* pdev, int kind);

// The scale of raster patterns: 1200 / horizontal resolution when setting 386 is 1, else
// 1200 / setting 348, halved again when `flag` is clear; 1 where the divisor is 0.
[[nodiscard]] float PatternScaleFactor(RmPdev* pdev, bool flag);

// What the face-name callback gathers: the names one after another, each with its zero, when a
// buffer is given, and their total length in characters with the zeros.
struct FaceNameCollector
{
    WCHAR* buffer = nullptr;
    uint32_t capacity = 0; // characters
    uint32_t total = 0;
};
// The EnumFontFamiliesW callback: appends each TrueType family's face name; always goes on.
int CALLBACK CollectTrueTypeFaceNames(const LOGFONTW* font, const TEXTMETRICW* metrics,
                                      DWORD fontType, LPARAM collector);

} // namespace Qvpf
