// Blits by their ROP.
#include "render/graphics/RmBlit.h"

#include <algorithm>
#include <optional>

#include "render/base/RmDrawingAnswer.h"
#include "render/base/RmPdev.h"
#include "render/base/RmStampLayer.h"
#include "render/graphics/RmBrush.h"
#include "render/graphics/RmClip.h"
#include "render/image/ImageBandPasses.h"
#include "render/image/ImageBands.h"
#include "render/image/ImageDownscaler.h"
#include "render/image/ImageRowOps.h"
#include "render/image/ImageWriter.h"
#include "render/job/RmDocument.h"
#include "render/settings/RmSettingNames.h"
#include "render/settings/RmSettings.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlStateCache.h"
#include "platform/WinEng.h"

namespace Qvpf {

namespace {

// Sorts each blit by its ROP4 and writes it to the page as PCL XL, or hands it to the graphics
// engine. DrawBlit checks the device, starts the page, then tries solid fill, pattern fill,
// nothing to draw and single-ROP3 image in that order; what is left goes to EngineBlit.
// DrawMaskedBlit runs several passes through DrawBlit, while PrepareConstantAlpha just sets up ROP
// and brush and leaves the blit to its caller. Image bands still pending from an earlier blit are
// flushed before a fill or an engine call, so the page keeps its drawing order.
constexpr uint8_t kTxOpaque = 0;
constexpr uint8_t kTxTransparent = 1;
constexpr uint8_t kFillMode = 1;
// Pattern copy: the page takes the brush as it is, so a black or white fill becomes a plain
// rectangle in that colour.
constexpr uint8_t kRopFill = 0xF0;

// Shared by the whole process and set as a pair; a null sink turns reporting off.
BlitReportSink g_reportSink = nullptr;
void* g_reportContext = nullptr;

// The sizes stay zero except for images, which RmBltImage reports itself because the reduced size
// is known there.
void Report(ROP4 rop4, EBlitHandling handling, SIZEL source = {}, SIZEL reduced = {})
{
    if (g_reportSink != nullptr)
        g_reportSink(BlitReportEntry{rop4, handling, source, reduced}, g_reportContext);
}

// True for ROPs that need a brush but no source. A ROP3 ignores the source when both its hex
// digits are 0, 5, A or F; of those sixteen values 0x00, 0xFF and 0xAA are missing here because
// DrawBlit treats them as fills or as nothing.
bool IsPatternRop(ROP4 rop4, const SURFOBJ* mask)
{
    switch (rop4) {
    case 0x0505:
    case 0x0A0A:
    case 0x0F0F:
    case 0x5050:
    case 0x5555:
    case 0x5A5A:
    case 0x5F5F:
    case 0xA0A0:
    case 0xA5A5:
    case 0xAFAF:
    case 0xF0F0:
    case 0xF5F5:
    case 0xFAFA:
        return true;
    // The upper half keeps the page and the lower half paints. Without a mask the brush's own
    // background bits choose between them, which SetupBrush can express as a transparent pattern;
    // with a mask the blit has to go to the engine.
    case 0xAAA0:
    case 0xAAF0:
        return mask == nullptr;
    default:
        return false;
    }
}

// ROP3s whose result does not depend on the pattern.
bool IgnoresPattern(uint8_t rop3)
{
    // The pattern picks the upper or lower hex digit of a ROP3, so the result ignores it when both
    // digits match. 0x00, 0x55, 0xAA and 0xFF match too, but they need no source either and
    // DrawBlit handles them before it gets to images.
    switch (rop3) {
    case 0x11:
    case 0x22:
    case 0x33:
    case 0x44:
    case 0x66:
    case 0x77:
    case 0x88:
    case 0x99:
    case 0xBB:
    case 0xCC:
    case 0xDD:
    case 0xEE:
        return true;
    default:
        return false;
    }
}

// Sets the paint and source modes to the same value. True means both writes succeeded; if the
// first fails the second is not tried.
bool WriteModes(RmPdev* pdev, uint8_t mode)
{
    return WriteXlSetPaintTxMode(pdev, mode) == 0 && WriteXlSetSourceTxMode(pdev, mode) == 0;
}

// Shared edges count as inside, so a fill exactly as large as the clip needs no cutting.
bool Inside(const RECTL& r, const RECTL& clip)
{
    return r.left >= clip.left && r.top >= clip.top && r.right <= clip.right &&
           r.bottom <= clip.bottom;
}

// The fill's rectangle, its corners in order, with the clip set or cut into it by hand; false
// when a write failed. `empty` when nothing of it shows.
bool PrepareFill(RmPdev* pdev, CLIPOBJ* clip, const RECTL* destRect, const RECTL* sourceRect,
                 RECTL& rect, bool& empty)
{
    empty = false;
    // Bands of an earlier image must reach the page first, or they would be drawn over this fill.
    if (FlushPendingBands(pdev, 0) != 0)
        return false;
    // Callers may pass mirrored rectangles; the comparisons and the cut below need left <= right
    // and top <= bottom.
    rect = {std::min(destRect->left, destRect->right), std::min(destRect->top, destRect->bottom),
            std::max(destRect->left, destRect->right), std::max(destRect->top, destRect->bottom)};
    // An unscaled blit has a source rectangle as large as its destination, mirrored or not. The
    // source sides are subtracted in 64 bits so that extreme coordinates cannot overflow.
    const bool sameSize =
        sourceRect != nullptr &&
        std::abs(int64_t{sourceRect->right} - sourceRect->left) == rect.right - rect.left &&
        std::abs(int64_t{sourceRect->bottom} - sourceRect->top) == rect.bottom - rect.top;
    // Cutting by hand is limited to a single clip rectangle that the fill sticks out of; the
    // rectangle can then be reduced without setting that clip in the page.
    if (sameSize && clip != nullptr && clip->iDComplexity == DC_RECT &&
        !Inside(rect, clip->rclBounds)) {
        // No clip object is passed, because the rectangle below already carries the cut. The call
        // reports success with 1, unlike the XL writers, which use 0.
        if (SetClipForObject(pdev, nullptr, nullptr, nullptr) != 1)
            return false;
        const RECTL& c = clip->rclBounds;
        // The intersection of fill and clip: columns 0 to 100 against a clip from 20 to 50 leave
        // 20 to 50.
        rect = {std::max(rect.left, c.left), std::max(rect.top, c.top),
                std::min(rect.right, c.right), std::min(rect.bottom, c.bottom)};
        // Rectangles that do not meet come out reversed: 0 to 10 against 20 to 30 gives left 20
        // and right 10. That is still a success, so callers must test `empty` before they draw.
        empty = rect.left >= rect.right || rect.top >= rect.bottom;
        return true;
    }
    return SetClipForObject(pdev, clip, &rect, nullptr) == 1;
}

// The fill is the grey level itself; the job's conversion only says in which colour space the
// page goes on.
bool WriteSolidFillColor(RmPdev* pdev, BrushColor color)
{
    // Red can stand for the grey level because the colours passed in are black and white, whose
    // components are equal. The colour space has to be set before the brush level that is read in
    // it.
    if (WriteXlSetColorSpace(pdev, kXlGray) != 0 || WriteXlBrushGray(pdev, color.red) != 0 ||
        WriteXlNullPen(pdev) != 0)
        return false;
    // The converted bytes are dropped. What counts is the result: 0 is a failure, 2 selects gray
    // and 1 selects RGB.
    uint8_t converted[3] = {};
    const int output = ConvertColorsForOutput(pdev, &color.blue, 1, 1, 0, converted);
    return output != 0 && WriteXlSetColorSpace(pdev, output == 2 ? kXlGray : kXlRgb) == 0;
}

BOOL SolidFill(RmPdev* pdev, CLIPOBJ* clip, const RECTL* destRect, const RECTL* sourceRect,
               bool white)
{
    RECTL rect{};
    bool empty = false;
    if (!PrepareFill(pdev, clip, destRect, sourceRect, rect, empty))
        return FALSE;
    // A fill that is clipped away completely is finished, not failed.
    if (empty)
        return TRUE;
    // The chain stops at the first failed write, and the rectangle comes last so that it is not
    // drawn with half of its state. The null pen keeps an outline off the fill.
    const bool ok = WriteSolidFillColor(pdev, white ? kBrushWhite : kBrushBlack) &&
                    WriteXlSetFillMode(pdev, kFillMode) == 0 && WriteXlNullPen(pdev) == 0 &&
                    WriteXlSetRop(pdev, kRopFill) == 0 && WriteModes(pdev, kTxOpaque) &&
                    WriteXlRectangle(pdev, rect.left, rect.top, rect.right, rect.bottom) == 0;
    return ok ? TRUE : FALSE;
}

// Success is 1 from SetupBrush but 0 from the XL writers, hence the mixed comparisons. SetupBrush
// also writes the ROP and the transparency modes.
bool PatternRectangle(RmPdev* pdev, int role, const POINTL* origin, BRUSHOBJ* brush,
                      const uint32_t* rop, const RECTL& rect)
{
    return SetupBrush(pdev, role, origin, brush, rop) == 1 && WriteXlNullPen(pdev) == 0 &&
           WriteXlSetFillMode(pdev, kFillMode) == 0 &&
           WriteXlRectangle(pdev, rect.left, rect.top, rect.right, rect.bottom) == 0;
}

BOOL PatternFill(RmPdev* pdev, CLIPOBJ* clip, const RECTL* destRect, const RECTL* sourceRect,
                 BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4)
{
    RECTL rect{};
    bool empty = false;
    if (!PrepareFill(pdev, clip, destRect, sourceRect, rect, empty))
        return FALSE;
    if (empty)
        return TRUE;
    const POINTL origin = brushOrigin != nullptr ? *brushOrigin : POINTL{0, 0};
    // SetupBrush needs both halves: from 0xAAF0 it takes 0xF0 as the ROP to draw with and 0xAA as
    // the sign of a transparent background.
    const uint32_t rop = rop4;
    if (!PatternRectangle(pdev, kBrushRoleBrush, &origin, brush, &rop, rect))
        return FALSE;
    // One pass is enough unless both stamp values are nonzero.
    if (IsStampOrHeaderMode(pdev) == 0 || GetStampModeValue(pdev) == 0)
        return TRUE;
    // The same rectangle goes out again in the stamp role. For a solid brush the first pass
    // blackens the mesh pixels and this one puts the brush's colour into them.
    return PatternRectangle(pdev, kBrushRoleStampBrush, &origin, brush, &rop, rect) ? TRUE
                                                                                     : FALSE;
}

BOOL EngineBlit(RmPdev* pdev, SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                XLATEOBJ* xlate, RECTL* destRect, RECTL* sourceRect, POINTL* sourcePoint,
                POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, uint32_t kind,
                COLORADJUSTMENT* colorAdjust, ULONG mode)
{
    // The engine may draw straight away, so the bands waiting from an earlier image have to come
    // out before it.
    if (FlushPendingBands(pdev, 0) != 0)
        return FALSE;
    Report(rop4, EBlitHandling::Engine);
    // A stretch needs the source rectangle, the colour adjustment and the stretch mode; the plain
    // call below has room for just a source point and takes its size from the destination.
    if (kind == kBlitStretch || kind == kBlitStretchRop)
        return EngStretchBltROP(dest, source, mask, clip, xlate, colorAdjust, brushOrigin, destRect,
                                sourceRect, maskPoint, mode, brush, rop4);
    return EngBitBlt(dest, source, mask, clip, xlate, destRect, sourcePoint, maskPoint, brush,
                     brushOrigin, rop4);
}

} // namespace

void SetBlitReportSink(BlitReportSink sink, void* context)
{
    g_reportSink = sink;
    g_reportContext = context;
}

// Trims the area to the source, then writes ROP, brush or modes and clip before the pixels.
// `target` may be mirrored, as its sides are measured without sign. The result is TRUE when
// nothing is left to draw; DrawBlit calls PrepareBandProcessing before this.
BOOL RmBltImage(RmPdev* pdev, CLIPOBJ* clip, SURFOBJ* source, SIZEL size, POINTL sourcePoint,
                const RECTL& target, XLATEOBJ* xlate, BRUSHOBJ* brush, POINTL* brushOrigin,
                uint8_t rop3)
{
    if (source == nullptr)
        return FALSE;
    const uint32_t bits = BitsPerPixelOfFormat(source->iBitmapFormat);
    // An unknown format reports 0 bits. Depths other than 24 need the translation object to turn
    // pixels into colours.
    if (bits == 0 || (bits != 24 && xlate == nullptr))
        return FALSE;
    // The area starts inside the source and ends at its edges.
    if (sourcePoint.x < 0) {
        // A start at -10 with a width of 100 becomes a start at 0 with a width of 90.
        size.cx += sourcePoint.x;
        sourcePoint.x = 0;
    }
    if (sourcePoint.y < 0) {
        size.cy += sourcePoint.y;
        sourcePoint.y = 0;
    }
    // The far edge is trimmed in 64 bits: 100 columns from column 150 of a 200-column bitmap
    // become 50.
    size.cx = static_cast<LONG>(
        std::min<int64_t>(size.cx, int64_t{source->sizlBitmap.cx} - sourcePoint.x));
    size.cy = static_cast<LONG>(
        std::min<int64_t>(size.cy, int64_t{source->sizlBitmap.cy} - sourcePoint.y));
    if (size.cx <= 0 || size.cy <= 0)
        return TRUE;
    const int64_t targetWidth = std::abs(int64_t{target.right} - target.left);
    const int64_t targetHeight = std::abs(int64_t{target.bottom} - target.top);
    // This also protects the divisions that compute `scale` further down.
    if (targetWidth == 0 || targetHeight == 0)
        return TRUE;

    // Decided on the trimmed area and before any output. A result other than 1 sends the image
    // down the colour path.
    const bool mono =
        IsBlackWhiteImage(source, sourcePoint, xlate, brush, rop3, static_cast<uint32_t>(size.cx),
                          static_cast<uint32_t>(size.cy)) == 1;
    if (WriteXlSetRop(pdev, rop3) != 0)
        return FALSE;
    // A ROP that needs a pattern but comes without a brush is drawn with the opaque modes as well.
    if (IgnoresPattern(rop3) || brush == nullptr) {
        if (!WriteModes(pdev, kTxOpaque))
            return FALSE;
    } else {
        // SetupBrush expects a foreground and a background half, so the ROP3 fills both: 0xB8
        // becomes 0xB8B8. Its background then does not read as transparent, because that takes
        // 0xAA.
        const uint32_t rop = rop3 | uint32_t{rop3} << 8;
        if (SetupBrush(pdev, kBrushRoleBrush, brushOrigin, brush, &rop) != 1)
            return FALSE;
    }
    const bool batches =
        pdev->colorEngine != nullptr && ColorEngineBatchesBands(pdev->colorEngine.get());
    // With a colour engine that batches bands the clip is not set here; WriteBltImage receives the
    // clip object in either case.
    if (!batches) {
        const RECTL ordered{std::min(target.left, target.right), std::min(target.top, target.bottom),
                            std::max(target.left, target.right),
                            std::max(target.top, target.bottom)};
        if (SetClipForObject(pdev, clip, &ordered, nullptr) != 1)
            return FALSE;
    }

    ImageDownscaler scaler;
    SIZEL reduced = size;
    // Other ROPs keep the full source size. If the scaler cannot be set up, `reduced` returns to
    // the source size, so the scale below matches the pixels that are really sent.
    if (rop3 == kRopSourceCopy &&
        PrepareImageDownscale(pdev, bits, size, SIZEL{static_cast<LONG>(targetWidth),
                                                      static_cast<LONG>(targetHeight)},
                              &reduced) &&
        InitDownscaler(&scaler, static_cast<uint32_t>(size.cx), static_cast<uint32_t>(size.cy),
                       static_cast<uint32_t>(reduced.cx), static_cast<uint32_t>(reduced.cy)) != 0)
        reduced = size;
    // Image pixels per target unit, across and down: 300 pixels over 600 units give 0.5.
    const float scale[6] = {static_cast<float>(reduced.cx) / static_cast<float>(targetWidth), 0, 0,
                            static_cast<float>(reduced.cy) / static_cast<float>(targetHeight), 0,
                            0};
    Report(static_cast<ROP4>(rop3 | rop3 << 8), EBlitHandling::Image, size, reduced);
    // The black and white writer takes neither scale nor scaler. The colour writer gets the scaler
    // if its setup left it in state 1, and null otherwise.
    const BOOL written =
        mono ? WriteMonoImage(pdev, source, size, sourcePoint, target, xlate)
             : WriteBltImage(pdev, source, size, sourcePoint, target, xlate, scale, clip,
                             scaler.state == 1 ? &scaler : nullptr,
                             rop3 == kRopSourceCopy ? TRUE : FALSE);
    // Runs after success and failure alike, also when the scaler was not set up.
    FreeDownscaler(&scaler);
    return written;
}

BOOL DrawBlit(RmPdev* pdev, SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
              XLATEOBJ* xlate, RECTL* destRect, RECTL* sourceRect, POINTL* sourcePoint,
              POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, uint32_t kind,
              COLORADJUSTMENT* colorAdjust, ULONG mode)
{
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A device in a state without output supplies the answer itself, and no page is started for
    // it.
    if (const std::optional<BOOL> answer = DrawingAnswerWithoutOutput(*pdev))
        return *answer;
    if (EnsurePageStarted(pdev) != 0)
        return FALSE;
    if (destRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Just the two ROP3 halves count; stray upper bits would defeat the comparisons below.
    rop4 &= 0xFFFF;
    if (rop4 == 0x0000 || rop4 == 0xFFFF) {
        Report(rop4, EBlitHandling::Fill);
        return SolidFill(pdev, clip, destRect, sourceRect, rop4 == 0xFFFF);
    }
    // Must come before the test for equal halves, or 0xF0F0 would be taken for an image and miss
    // its source.
    if (IsPatternRop(rop4, mask)) {
        Report(rop4, EBlitHandling::Pattern);
        return PatternFill(pdev, clip, destRect, sourceRect, brush, brushOrigin, rop4);
    }
    // The page keeps its pixels, yet the pending bands still go out.
    if (rop4 == 0xAAAA) {
        Report(rop4, EBlitHandling::Nothing);
        return FlushPendingBands(pdev, 0) == 0 ? TRUE : FALSE;
    }
    // Answered as done without output, and the pending bands stay where they are. With a mask or
    // without a brush the unequal halves lead to the engine below.
    if (rop4 == 0xCCAA && mask == nullptr && brush != nullptr) {
        Report(rop4, EBlitHandling::Nothing);
        return TRUE;
    }
    const auto rop3 = static_cast<uint8_t>(rop4);
    // Equal halves mean the mask makes no difference, so 0xCCCC can be drawn with the single ROP3
    // 0xCC.
    if ((rop4 >> 8) == rop3) {
        if (source == nullptr || sourceRect == nullptr)
            return EngineBlit(pdev, dest, source, mask, clip, xlate, destRect, sourceRect,
                              sourcePoint, maskPoint, brush, brushOrigin, rop4, kind, colorAdjust,
                              mode);
        const SIZEL size{static_cast<LONG>(std::abs(int64_t{sourceRect->right} - sourceRect->left)),
                         static_cast<LONG>(std::abs(int64_t{sourceRect->bottom} - sourceRect->top))};
        // Without a source point the upper left corner of the source rectangle is used, whichever
        // way round that rectangle is given.
        const POINTL point = sourcePoint != nullptr
                                 ? *sourcePoint
                                 : POINTL{std::min(sourceRect->left, sourceRect->right),
                                          std::min(sourceRect->top, sourceRect->bottom)};
        const SIZEL destination{destRect->right - destRect->left, destRect->bottom - destRect->top};
        // Must succeed before RmBltImage, which does not prepare the band processing itself.
        if (PrepareBandProcessing(pdev, destination, BitsPerPixelOfFormat(source->iBitmapFormat),
                                  kImageFromSurface, rop3) != 0)
            return FALSE;
        return RmBltImage(pdev, clip, source, size, point, *destRect, xlate, brush, brushOrigin,
                          rop3);
    }
    // Unequal halves such as 0xAACC choose between two ROPs by the mask, which the engine has to
    // resolve.
    return EngineBlit(pdev, dest, source, mask, clip, xlate, destRect, sourceRect, sourcePoint,
                      maskPoint, brush, brushOrigin, rop4, kind, colorAdjust, mode);
}

int DrawMaskedBlit(RmPdev* pdev, SURFOBJ* dest, SURFOBJ* source, SURFOBJ* copy, SURFOBJ* mask,
                   CLIPOBJ* clip, XLATEOBJ* xlate, XLATEOBJ* monoXlate, RECTL* destRect,
                   RECTL* sourceRect, bool whiteIndex)
{
    if (sourceRect == nullptr || destRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Each pass works on its own copy of the area and point, as DrawBlit takes them by non-const
    // pointer. The mask surface is passed as the source, so each pass has equal ROP halves.
    const auto pass = [&](SURFOBJ* surface, XLATEOBJ* translation, ROP4 rop4) {
        RECTL area = *sourceRect;
        POINTL point{sourceRect->left, sourceRect->top};
        return DrawBlit(pdev, dest, surface, nullptr, clip, translation, destRect, &area, &point,
                        nullptr, nullptr, nullptr, rop4, kBlitMaskedPass, nullptr, 0) != FALSE;
    };
    // Every pass runs, as the result is their AND.
    bool ok = true;
    // ORing turns the page white where the mask is 1, and ANDing then leaves the copy there. Where
    // the mask is 0 the page survives if the copy is white at that place.
    if (whiteIndex) {
        ok = pass(mask, monoXlate, 0xEEEE) && ok;
        ok = pass(copy, xlate, 0x8888) && ok;
    } else {
        // With source 0x3C and page 0xF0 the first XOR gives 0xCC. Where the mask is 0 the last
        // XOR restores 0xF0; where it is 1 the middle pass clears to 0 and the last leaves 0x3C.
        ok = pass(source, xlate, 0x6666) && ok;
        ok = pass(mask, monoXlate, 0x2222) && ok;
        ok = pass(source, xlate, 0x6666) && ok;
    }
    return ok ? 1 : 0;
}

int PrepareConstantAlpha(RmPdev* pdev, const BLENDOBJ* blend, ROP4* rop4)
{
    if (blend == nullptr || rop4 == nullptr)
        return 0;
    const BLENDFUNCTION& f = blend->BlendFunction;
    // Unsupported blends are refused before anything is written, so the caller falls back with the
    // page untouched.
    if (f.BlendOp != AC_SRC_OVER || f.BlendFlags != 0 || f.AlphaFormat >= 2)
        return 0;
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The answer is turned into this function's own 1 or 0; `*rop4` keeps the caller's value.
    if (const std::optional<BOOL> answer = DrawingAnswerWithoutOutput(*pdev))
        return *answer != FALSE ? 1 : 0;
    // The blend's ROP and mesh belong to the page it draws on, after the image bands before it.
    if (EnsurePageStarted(pdev) != 0 || FlushPendingBands(pdev, 0) != 0)
        return 0;
    // Fully opaque is a plain copy and fully clear draws nothing, so both do without a mesh and
    // replace the caller's ROP.
    if (f.SourceConstantAlpha == 255) {
        *rop4 = 0xCCCC;
        return WriteXlSetRop(pdev, 0xCC) == 0 ? 1 : 0;
    }
    if (f.SourceConstantAlpha == 0) {
        *rop4 = 0xAAAA;
        return WriteXlSetRop(pdev, 0xAA) == 0 ? 1 : 0;
    }
    // Takes the upper half of the caller's ROP. `*rop4` is not changed on this path, and the mesh
    // brush below writes a ROP of its own.
    if (WriteXlSetRop(pdev, static_cast<uint8_t>(*rop4 >> 8)) != 0)
        return 0;
    // The mesh sets the pattern resolution it needs; the job's comes back after it.
    const auto saved =
        static_cast<uint32_t>(GetRmSettingValue(pdev, kRmSettingPatternResolution, kRmTypeUInt16));
    const bool ok =
        WriteModes(pdev, kTxTransparent) && SetAlphaMeshBrush(pdev, f.SourceConstantAlpha) == 0;
    (void)SetRmSetting(kRmSettingPatternResolution, pdev, saved);
    // The resolution has been put back by now even if the mesh failed, so later patterns keep the
    // job's scale.
    return ok ? 1 : 0;
}

} // namespace Qvpf
