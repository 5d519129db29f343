// The page writers of the PCL XL stream: comments, BeginPage and EndPage, the page CTM and its
// operators, the object transforms and line segments; and the page state that keeps the last
// CTM.
#pragma once

#include <cstdint>

#include "render/layout/RmPlacement.h"
#include "render/base/RmPageStateTypes.h"
#include "render/xl/XlGraphicsTarget.h"

namespace Qvpf {

struct XlObjectTransform;
struct XlOutputSink;

// Every writer returns 0, or -1 at the first byte that could not be written.

// A comment of the text's bytes up to its first zero byte.
int WriteXlComment(XlOutputSink* sink, const char* text);
int WriteXlCommentBytes(XlOutputSink* sink, const uint8_t* bytes, uint32_t count);

// Orientation 0 always, MediaSource unless negative, MediaSize or the custom size, BeginPage.
int WriteXlBeginPage(XlOutputSink* sink, int16_t mediaSource, int mediaSize, float customWidth,
                     float customHeight);
int WriteXlEndPage(XlOutputSink* sink);

// The same, into the record's output sink.
int WriteXlComment(RmPdev* pdev, const char* text);
int WriteXlCommentBytes(RmPdev* pdev, const uint8_t* bytes, uint32_t count);
int WriteXlBeginPage(RmPdev* pdev, int16_t mediaSource, int mediaSize, float customWidth,
                     float customHeight);
// EndPage; on a spooled page whose pages are wrapped, PopGS and an EndPage record instead.
int WriteXlEndPage(RmPdev* pdev);

// The page transform writers; each leaves an active clip unknown.
int WriteXlSetPageOrigin(const XlGraphicsTarget& target, int16_t x, int16_t y);
// The angle brought into -360..360 by whole turns first.
int WriteXlSetPageRotation(const XlGraphicsTarget& target, int32_t angle);
int WriteXlSetPageScale(const XlGraphicsTarget& target, float x, float y);
// The direction's rotation, the page default CTM, origin steps, scale and the matrix's angle.
int WriteXlPageCtm(const XlGraphicsTarget& target, const RmMatrix& m);
int ApplyXlObjectTransform(const XlGraphicsTarget& target, const XlObjectTransform& transform);
int UndoXlObjectTransform(const XlGraphicsTarget& target, const XlObjectTransform& transform);

// The same, through the record's sink, clip state and page direction.
int WriteXlSetPageOrigin(RmPdev* pdev, int16_t x, int16_t y);
int WriteXlSetPageRotation(RmPdev* pdev, int32_t angle);
int WriteXlSetPageScale(RmPdev* pdev, float x, float y);
int WriteXlPageCtm(RmPdev* pdev, const RmMatrix& m);
int ApplyXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform);
int UndoXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform);

int SetPageCtm(RmPageState* state, const RmMatrix& m);
// Resets the graphics-state cache (twice in cache-reset mode 1) and zeroes the stored CTM: 0.
int ResetPageCtm(RmPageState* state);
// One line segment: NewPath, SetCursor, LinePath, PaintPath.
int WriteXlLine(const XlGraphicsTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int WriteXlLine(RmPdev* pdev, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

} // namespace Qvpf
