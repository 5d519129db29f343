// The page writers of the PCL XL stream: comments, BeginPage and EndPage, the page CTM and its
// operators, the object transforms and line segments.
#include "render/xl/XlPageWriter.h"

#include <cstring>

#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/layout/RmPageCtm.h"
#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlGraphicsTarget.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"

namespace Qvpf {

namespace {

// Appends the page-level operators of the PCL XL stream to a sink, with the attribute values first
// and the operator byte that consumes them last. The logic sits in the overloads that take a sink
// or a graphics target. The overloads that take an RmPdev forward to them through RecordSink or
// RecordTarget, apart from EndPage, which first looks at the spool flags. Origin, rotation and
// scale are the building blocks of both the page CTM and the object transforms, and each marks the
// clip unknown once it is written. SetPageCtm sits on top and skips a matrix that the page state
// already holds.
constexpr uint8_t kUnitsMillimetre = 1;

// SetPageOrigin takes 16-bit coordinates, so a 32-bit offset goes out as the series of steps that
// OriginSteps yields. A failure stops the series, and the steps already written stay in the
// stream.
int WriteOriginSteps(const XlGraphicsTarget& target, int32_t x, int32_t y, bool atLeastOnce)
{
    for (const auto& [dx, dy] : OriginSteps(x, y, atLeastOnce))
        if (WriteXlSetPageOrigin(target, dx, dy) != 0)
            return -1;
    return 0;
}

} // namespace

int WriteXlCommentBytes(XlOutputSink* sink, const uint8_t* bytes, uint32_t count)
{
    if (bytes == nullptr)
        return -1;
    // The search is bounded by count, so the bytes need no terminator. The bytes A, B, 0, C with a
    // count of 4 give a length of 2; without a zero byte all 4 are written.
    const auto* end = static_cast<const uint8_t*>(std::memchr(bytes, 0, count));
    const auto length = end != nullptr ? static_cast<uint32_t>(end - bytes) : count;
    return StepResult(WriteXlUByteArray(sink, length, bytes) == 0 &&
                      WriteXlAttrId(sink, XlAttr::CommentData) == 0 &&
                      WriteXlByte(sink, XlOp::Comment) == 0);
}

int WriteXlComment(XlOutputSink* sink, const char* text)
{
    if (text == nullptr)
        return -1;
    return WriteXlCommentBytes(sink, reinterpret_cast<const uint8_t*>(text),
                               static_cast<uint32_t>(std::strlen(text)));
}

int WriteXlBeginPage(XlOutputSink* sink, int16_t mediaSource, int mediaSize, float customWidth,
                     float customHeight)
{
    // The direction travels in the QVDD comment and the page CTM.
    if (WriteXlUByteAttr(sink, 0, XlAttr::Orientation) != 0)
        return -1;
    if (mediaSource >= 0 &&
        WriteXlUByteAttr(sink, static_cast<uint8_t>(mediaSource), XlAttr::MediaSource) != 0)
        return -1;
    // A negative mediaSize selects the custom size. Width and height then go out as one pair of
    // reals in millimetres, and the units attribute has to go with them.
    if (mediaSize >= 0) {
        if (WriteXlUByteAttr(sink, static_cast<uint8_t>(mediaSize), XlAttr::MediaSize) != 0)
            return -1;
    } else if (WriteXlReal32Xy(sink, customWidth, customHeight) != 0 ||
               WriteXlAttrId(sink, XlAttr::CustomMediaSize) != 0 ||
               WriteXlUByteAttr(sink, kUnitsMillimetre, XlAttr::CustomMediaSizeUnits) != 0) {
        return -1;
    }
    return WriteXlByte(sink, XlOp::BeginPage);
}

int WriteXlEndPage(XlOutputSink* sink)
{
    return WriteXlByte(sink, XlOp::EndPage);
}

int WriteXlCommentBytes(RmPdev* pdev, const uint8_t* bytes, uint32_t count)
{
    return WriteXlCommentBytes(RecordSink(pdev), bytes, count);
}

int WriteXlComment(RmPdev* pdev, const char* text)
{
    return WriteXlComment(RecordSink(pdev), text);
}

int WriteXlBeginPage(RmPdev* pdev, int16_t mediaSource, int mediaSize, float customWidth,
                     float customHeight)
{
    return WriteXlBeginPage(RecordSink(pdev), mediaSource, mediaSize, customWidth, customHeight);
}

int WriteXlEndPage(RmPdev* pdev)
{
    // A spooled page that the replay wraps ends with its graphics state and a record in place
    // of EndPage, so the replay decides whether the page ends there.
    constexpr uint32_t kWrapped = kSpoolActive | kSpoolWrapPages | kSpoolPageOpen;
    // All three flags must be set together, so a spooled page that is not wrapped or not open
    // still gets a plain EndPage. A null pdev skips the flag test and goes on to RecordSink.
    if (pdev != nullptr && (pdev->spoolFlags & kWrapped) == kWrapped)
        return StepResult(
            WriteXlByte(pdev, XlOp::PopGS) == 0 &&
            WriteSpoolRecord(pdev->outputSink.get(), kSpoolRecordEndPage, 0, nullptr) == 0);
    return WriteXlEndPage(RecordSink(pdev));
}

int WriteXlSetPageOrigin(const XlGraphicsTarget& target, int16_t x, int16_t y)
{
    if (WriteXlSInt16Xy(target.sink, x, y) != 0 ||
        WriteXlAttrId(target.sink, XlAttr::PageOrigin) != 0 ||
        WriteXlByte(target.sink, XlOp::SetPageOrigin) != 0)
        return -1;
    // A clip is cached in the coordinates it was given in, and these mean another place once the
    // origin has moved. Marking it unknown makes the next clip writer send it again.
    MarkXlClipUnknown(target);
    return 0;
}

int WriteXlSetPageRotation(const XlGraphicsTarget& target, int32_t angle)
{
    // The attribute is a signed 16-bit value, so the angle is reduced by whole turns before it is
    // narrowed. The sign is kept, which lets UndoXlObjectTransform pass the negated angle.
    if (WriteXlSInt16Attr(target.sink, NormalizeRotation(angle), XlAttr::PageAngle) != 0 ||
        WriteXlByte(target.sink, XlOp::SetPageRotation) != 0)
        return -1;
    MarkXlClipUnknown(target);
    return 0;
}

int WriteXlSetPageScale(const XlGraphicsTarget& target, float x, float y)
{
    if (WriteXlReal32Xy(target.sink, x, y) != 0 ||
        WriteXlAttrId(target.sink, XlAttr::PageScale) != 0 ||
        WriteXlByte(target.sink, XlOp::SetPageScale) != 0)
        return -1;
    MarkXlClipUnknown(target);
    return 0;
}

int WriteXlPageCtm(const XlGraphicsTarget& target, const RmMatrix& m)
{
    const RmPageCtmPlan plan = DecomposePageCtm(m);
    // A mirrored or skewed matrix is not refused. It leaves a comment in the stream, and the
    // plan's origin, scale and angle are written all the same.
    if (plan.mirrored && WriteXlComment(target.sink, "MIRROR!!!") != 0)
        return -1;
    if (plan.notOrthogonal && WriteXlComment(target.sink, "CTM!!!") != 0)
        return -1;
    if (WriteXlSetPageRotation(target, DirectionAngle(target.pageDirection)) != 0 ||
        WriteXlByte(target.sink, XlOp::SetPageDefaultCTM) != 0)
        return -1;
    // SetPageDefaultCTM is written as a bare byte, not through one of the transform writers, so
    // the clip has to be marked here.
    MarkXlClipUnknown(target);
    // The operators build on one another, so this order counts: the origin moves before the plan's
    // scale and angle are in force. Scaling first would also scale the offset.
    return StepResult(WriteOriginSteps(target, plan.originX, plan.originY, true) == 0 &&
                      WriteXlSetPageScale(target, plan.scaleX, plan.scaleY) == 0 &&
                      WriteXlSetPageRotation(target, plan.angle) == 0);
}

// Writes origin, angle and scale in that order and leaves out the neutral parts: an angle of 0 and
// a scale of 1 by 1 send nothing.
int ApplyXlObjectTransform(const XlGraphicsTarget& target, const XlObjectTransform& t)
{
    if (WriteOriginSteps(target, t.originX, t.originY, false) != 0)
        return -1;
    if (t.angle != 0 && WriteXlSetPageRotation(target, t.angle) != 0)
        return -1;
    if ((t.scaleX != 1.0f || t.scaleY != 1.0f) &&
        WriteXlSetPageScale(target, t.scaleX, t.scaleY) != 0)
        return -1;
    return 0;
}

// Takes the transform back in the reverse order of ApplyXlObjectTransform, each part by its
// inverse: a scale of 2 by 0.5, an angle of 90 by -90, an origin of 300 by -300. It needs the same
// transform that was applied, with neither scale 0, since the reciprocals are taken.
int UndoXlObjectTransform(const XlGraphicsTarget& target, const XlObjectTransform& t)
{
    if ((t.scaleX != 1.0f || t.scaleY != 1.0f) &&
        WriteXlSetPageScale(target, 1.0f / t.scaleX, 1.0f / t.scaleY) != 0)
        return -1;
    if (t.angle != 0 && WriteXlSetPageRotation(target, -t.angle) != 0)
        return -1;
    return WriteOriginSteps(target, -t.originX, -t.originY, false);
}

int WriteXlSetPageOrigin(RmPdev* pdev, int16_t x, int16_t y)
{
    return WriteXlSetPageOrigin(RecordTarget(pdev), x, y);
}

int WriteXlSetPageRotation(RmPdev* pdev, int32_t angle)
{
    return WriteXlSetPageRotation(RecordTarget(pdev), angle);
}

int WriteXlSetPageScale(RmPdev* pdev, float x, float y)
{
    return WriteXlSetPageScale(RecordTarget(pdev), x, y);
}

int WriteXlPageCtm(RmPdev* pdev, const RmMatrix& m)
{
    return WriteXlPageCtm(RecordTarget(pdev), m);
}

int ApplyXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform)
{
    return ApplyXlObjectTransform(RecordTarget(pdev), transform);
}

int UndoXlObjectTransform(RmPdev* pdev, const XlObjectTransform& transform)
{
    return UndoXlObjectTransform(RecordTarget(pdev), transform);
}

int SetPageCtm(RmPageState* state, const RmMatrix& m)
{
    if (state == nullptr)
        return -1;
    // The matrices are compared byte by byte, so 0.0 and -0.0 count as different, which costs no
    // more than a repeated write. The stored matrix counts only while valid is set; this function
    // reads that flag but does not change it.
    if (state->ctm.valid != 0 && std::memcmp(&state->ctm.m, &m, sizeof(m)) == 0)
        return 0;
    if (WriteXlPageCtm(state->pdev, m) != 0)
        return -1;
    // Stored after the write has succeeded, so that a matrix that failed is not taken for the
    // current one.
    state->ctm.m = m;
    return 0;
}

int ResetPageCtm(RmPageState* state)
{
    if (state == nullptr)
        return -1;
    if (state->cacheResetMode == 1)
        (void)ResetXlStateCache(state->pdev);
    (void)ResetXlStateCache(state->pdev);
    // No usable page matrix is all zeros, so the next SetPageCtm finds a difference and writes its
    // matrix even while valid is still set.
    state->ctm.m = RmMatrix{0, 0, 0, 0, 0, 0};
    return 0;
}

int WriteXlLine(const XlGraphicsTarget& target, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // PaintPath uses whatever pen and brush are current, so the caller sets both beforehand, as
    // DrawPosterMarks does through SetMarkPen.
    return StepResult(
        WriteXlByte(target.sink, XlOp::NewPath) == 0 && WriteXlSetCursor(target, x1, y1) == 0 &&
        WriteXlLinePath(target, x2, y2) == 0 && WriteXlByte(target.sink, XlOp::PaintPath) == 0);
}

int WriteXlLine(RmPdev* pdev, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return WriteXlLine(RecordTarget(pdev), x1, y1, x2, y2);
}

} // namespace Qvpf
