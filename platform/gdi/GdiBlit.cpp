// GDI's bitmaps on a DC: blits and stretches from memory DCs and DIBs, parallelogram blits,
// blends, transparent blits and gradient fills, each as the DDI call GDI makes of it.
#include "platform/WinGdi.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/WinEng.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/EngDraw.h"
#include "platform/gdi/internal/GdiContext.h"

using namespace QvPlatform;

namespace {

// Moves a device rectangle into the target surface's coordinates by adding the target's offset to
// both corners. The edges are not sorted, so a reversed rectangle stays reversed and still mirrors
// later.
RECTL Shift(const RECTL& r, const CDcTarget& t)
{
    return {r.left + t.offset.x, r.top + t.offset.y, r.right + t.offset.x, r.bottom + t.offset.y};
}

// The device rectangle of a logical one, keeping its direction (a reversed one mirrors).
RECTL DeviceRect(const CDc& dc, int x, int y, int width, int height)
{
    // Both corners are transformed on their own, so a negative width survives as right below left:
    // with no scaling, x 10 and width -4 give edges 10 and 6. Two corners can't describe a turned
    // rectangle, so destinations take the parallelogram path when the DC is turned.
    const POINTL a = dc.ToDevice({x, y});
    const POINTL b = dc.ToDevice({x + width, y + height});
    return {a.x, a.y, b.x, b.y};
}

// The bitmap of a source DC, and where its rectangle lies in it.
SURFOBJ* SourceOf(HDC source, int x, int y, int width, int height, RECTL& rect)
{
    // The returned surface is borrowed from the source DC and is not the caller's to free. The
    // rectangle is written when a surface is returned and left alone on a null return.
    auto dc = FindDc(source);
    // A window's DC reads its surface where the window lies on it.
    if (dc && dc->kind == CDc::EKind::Screen && dc->windowSurface &&
        dc->windowSurface->so != nullptr) {
        const RECTL r = DeviceRect(*dc, x, y, width, height);
        rect = {r.left + dc->windowOrigin.x, r.top + dc->windowOrigin.y,
                r.right + dc->windowOrigin.x, r.bottom + dc->windowOrigin.y};
        return dc->windowSurface->so;
    }
    // Apart from a window's DC with a surface, a source has to be a memory DC holding a bitmap. A
    // null result sets no error here; callers decide how to report it.
    if (!dc || dc->kind != CDc::EKind::Memory || !dc->bitmap || dc->bitmap->so == nullptr)
        return nullptr;
    rect = DeviceRect(*dc, x, y, width, height);
    return dc->bitmap->so;
}

// HALFTONE on the screen side: the source rectangle resampled to the destination's size, each
// pixel the mean of what it covers, in a 32-bit bitmap; null when no resampling is needed.
std::shared_ptr<CGdiBitmap> Averaged(SURFOBJ* src, const RECTL& from, const RECTL& to)
{
    const RECTL s = Ordered(from), d = Ordered(to);
    const LONG sw = s.right - s.left, sh = s.bottom - s.top;
    const LONG dw = d.right - d.left, dh = d.bottom - d.top;
    // Null leaves the blit to the ordinary stretch. That covers equal sizes, empty rectangles, a
    // mirroring blit (one side reversed and the other not), a source rectangle reaching outside
    // its bitmap, which the row reads below must not do, and a destination over 0x4000 (16384)
    // pixels either way.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || (sw == dw && sh == dh) ||
        (from.right < from.left) != (to.right < to.left) ||
        (from.bottom < from.top) != (to.bottom < to.top) || s.left < 0 || s.top < 0 ||
        s.right > src->sizlBitmap.cx || s.bottom > src->sizlBitmap.cy || dw > 0x4000 || dh > 0x4000)
        return nullptr;
    QvEmu::CPicture picture;
    picture.width = sw;
    picture.height = sh;
    picture.pixels.resize(static_cast<size_t>(sw) * static_cast<size_t>(sh));
    const CColorFormat format = FormatOf(src);
    std::vector<uint32_t> row(static_cast<size_t>(sw));
    for (LONG y = 0; y < sh; ++y) {
        ReadRow(src, s.top + y, s.left, sw, row.data());
        // Pixels become plain RGB before averaging, since palette indexes or packed fields can't
        // be averaged as numbers. The mask drops the top byte, so source alpha is lost here.
        for (LONG x = 0; x < sw; ++x)
            picture.pixels[static_cast<size_t>(y) * sw + x] = format.ToRgb(row[x]) & 0xFFFFFF;
    }
    const QvEmu::CPicture scaled = QvEmu::Resample(picture, dw, dh);
    auto out = NewGdiBitmap(dw, dh, 32);
    if (!out || out->so == nullptr)
        return nullptr;
    for (LONG y = 0; y < dh; ++y)
        WriteRow(out->so, y, 0, dw, scaled.pixels.data() + static_cast<size_t>(y) * dw);
    return out;
}

// A rop3 byte is a truth table whose bit index is pattern*4 + source*2 + destination. Shifting by
// two lines up the source-on entries with the source-off ones, and any difference means the source
// matters. 0xCC gives 0x33 against 0x00, so it needs a source; 0xF0 gives 0x30 against 0x30, so it
// doesn't.
bool UsesSource(BYTE rop3)
{
    return ((rop3 >> 2) & 0x33) != (rop3 & 0x33);
}

// The same test for the pattern, whose on and off halves are the high and low four bits: 0xF0
// compares 0xF with 0x0 and needs a brush, 0xCC compares 0xC with 0xC and doesn't.
bool UsesPattern(BYTE rop3)
{
    return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
}

// within: device pixels the blit is held to besides the DC's clip (a turned destination).
BOOL BlitFrom(CDc& dc, const RECTL& dst, SURFOBJ* src, const RECTL& srcRect, BYTE rop3,
              const std::vector<RECTL>* within = nullptr)
{
    auto targets = dc.Targets();
    if (targets.empty())
        return FALSE;
    // A null source is fine for an operation that ignores it, such as a pattern fill; otherwise
    // the blit is refused before anything is drawn.
    if (UsesSource(rop3) && src == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const RECTL d = Ordered(dst), s = Ordered(srcRect);
    // Equal sizes with opposite directions count as a stretch too: a destination running 100 to 50
    // from a source running 0 to 50 has to mirror, and the plain blit below takes just an ordered
    // rectangle and a start point.
    const bool stretch =
        src != nullptr &&
        (d.right - d.left != s.right - s.left || d.bottom - d.top != s.bottom - s.top ||
         (dst.right < dst.left) != (srcRect.right < srcRect.left) ||
         (dst.bottom < dst.top) != (srcRect.bottom < srcRect.top));
    // The rop3 goes into both bytes, so 0xCC becomes 0xCCCC. With no mask, foreground and
    // background operations have to be the same.
    const ROP4 rop4 = rop3 | (static_cast<ROP4>(rop3) << 8);
    // Clip, colour translation and brush are built anew for each target because they depend on its
    // offset and format. They are locals of the callback, so the raw pointers handed to the DDI
    // stay valid until the call returns.
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        RECTL target = Shift(dst, t);
        RECTL ordered = Ordered(target);
        auto clip = ClipFor(dc, t, ordered, within);
        auto xlate = src != nullptr ? XlateFor(dc, t, src) : nullptr;
        std::unique_ptr<CEngBrush> brush;
        if (UsesPattern(rop3) && dc.brush)
            brush = BrushFor(dc, t, *dc.brush);
        BRUSHOBJ* pbo = brush ? &brush->bo : nullptr;
        // The brush origin takes the same offset as the rectangle, so the pattern keeps its
        // alignment to the DC on whichever target is drawn.
        POINTL origin = dc.ToDevice(dc.brushOrg);
        origin = {origin.x + t.offset.x, origin.y + t.offset.y};
        XLATEOBJ* pxlo = xlate ? &xlate->xo : nullptr;
        BOOL r = FALSE;
        if (!stretch) {
            POINTL from{s.left, s.top};
            r = Ddi::BitBlt(t.so, src, nullptr, &clip->co, pxlo, &ordered,
                            src != nullptr ? &from : nullptr, nullptr, pbo, &origin, rop4);
        } else {
            // Neutral colour adjustment: gamma of 10000 is 1.0 for each channel, the reference
            // white is at full scale, and contrast, brightness, colourfulness and tint are zero.
            COLORADJUSTMENT ca{
                sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
            POINTL halftone{0, 0};
            // The source and target rectangles go to the stretch calls unsorted, because their
            // edge order is what tells the engine to mirror. Passing the ordered one here would
            // lose the flip.
            RECTL from = srcRect;
            // A plain source copy needs neither brush nor raster operation, so it takes the
            // simpler stretch entry; the other codes take the one that accepts both.
            if (rop3 == 0xCC)
                r = Ddi::StretchBlt(t.so, src, nullptr, &clip->co, pxlo, &ca, &halftone, &target,
                                    &from, nullptr, static_cast<ULONG>(dc.stretchMode));
            else
                r = Ddi::StretchBltROP(t.so, src, nullptr, &clip->co, pxlo, &ca, &halftone, &target,
                                       &from, nullptr, static_cast<ULONG>(dc.stretchMode), pbo,
                                       rop4);
        }
        return r;
    });
}

// A blit's destination under a turning world transform. Its logical corners make a
// parallelogram on the device: the source is laid onto it (the engine's parallelogram blit,
// through pixman) in a 32-bit bitmap of its bounds, and the blit that follows is held to the
// parallelogram's pixels. A key colour fills the rest of that bitmap and comes through unmixed.
struct CTurnedDestination
{
    // Rectangles in surface coordinates that together cover the visible part of the parallelogram.
    // They serve later as the extra clip of the blit.
    std::vector<RECTL> inside; // none: nothing of it is on the surface
    RECTL bounds{};
    std::shared_ptr<CGdiBitmap> laid; // the source laid out; null without a source
};

// False means a failure. True with an empty region means there is nothing to draw, so callers have
// to test that before using the bounds or the laid bitmap, neither of which is set then.
bool TurnedDestination(CDc& dc, int x, int y, int width, int height, SURFOBJ* src,
                       const RECTL& srcRect, std::optional<COLORREF> key, CTurnedDestination& out)
{
    CFigures figures;
    const POINTFIX p0 = dc.ToFixExact(x, y), p1 = dc.ToFixExact(x + width, y);
    const POINTFIX p2 = dc.ToFixExact(x, y + height);
    // A world transform keeps parallel lines parallel, so the fourth corner follows from the other
    // three: (0,0), (10,0) and (0,10) give (10,10).
    const POINTFIX p3{p1.x + p2.x - p0.x, p1.y + p2.y - p0.y};
    // The outline runs p0, p1, p3, p2 and closes. Going from p1 straight to p2 would cross the
    // shape and yield two triangles instead of the parallelogram.
    figures.figures.push_back({p0, {{false, {p1, p3, p2}}}, true});
    const SIZEL size = dc.SurfaceSize();
    // Limiting the region to the surface also limits the bitmap allocated from its bounds, however
    // far the transform enlarges the destination.
    out.inside = FiguresRegion(figures, FP_ALTERNATEMODE, {0, 0, size.cx, size.cy});
    if (out.inside.empty())
        return true;
    out.bounds = out.inside.front();
    for (const RECTL& r : out.inside)
        out.bounds = Union(out.bounds, r);
    if (src == nullptr)
        return true;
    const LONG w = out.bounds.right - out.bounds.left, h = out.bounds.bottom - out.bounds.top;
    out.laid = NewGdiBitmap(w, h, 32);
    if (!out.laid || out.laid->so == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    // The key colour has to be in place before the source is laid, since the parallelogram blit
    // leaves the pixels around the shape as they are. The keyed blit afterwards skips those
    // pixels.
    if (key)
        std::fill_n(static_cast<ULONG*>(out.laid->so->pvBits), out.laid->so->cjBits / 4,
                    FormatOf(out.laid->so).FromRgb(RgbOfColorref(*key)));
    // The laid bitmap acts as a target of its own with no offset, so source colours are translated
    // to its 32-bit format here and to the real target's format in the blit that follows.
    CDcTarget onto;
    onto.so = out.laid->so;
    onto.format = FormatOf(out.laid->so);
    auto xlate = XlateFor(dc, onto, src);
    auto clip = CEngClip::Of(nullptr, {0, 0, w, h});
    POINTFIX corners[3];
    const POINTFIX given[3] = {p0, p1, p2};
    // Corners are in sixteenths of a pixel, so the whole-pixel bounds are scaled by 16 before
    // subtracting. With bounds starting at 30, a corner at 488 (30.5) becomes 8, half a pixel in.
    // Corners cut off by the surface edge may fall outside the bitmap; the clip handles them.
    for (int i = 0; i < 3; ++i)
        corners[i] = {given[i].x - out.bounds.left * 16, given[i].y - out.bounds.top * 16};
    COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
    POINTL origin{0, 0};
    RECTL from = Ordered(srcRect);
    // With a key, pixels are picked and not averaged: mixing the key with its neighbours would
    // make new colours that no longer match it and would show up as a fringe.
    const ULONG mode = static_cast<ULONG>(key ? COLORONCOLOR : dc.stretchMode);
    return EngPlgBlt(out.laid->so, src, nullptr, &clip->co, &xlate->xo, &ca, &origin, corners,
                     &from, nullptr, mode) != FALSE;
}

// Lays the source out first, then blits the result at its own size onto the bounds. The turning is
// already done by then, so BlitFrom sees equal sizes and directions and takes its plain path, with
// the raster operation applied inside the parallelogram.
BOOL TurnedBlit(CDc& dc, int x, int y, int width, int height, SURFOBJ* src, const RECTL& srcRect,
                BYTE rop3)
{
    CTurnedDestination turned;
    if (!TurnedDestination(dc, x, y, width, height, src, srcRect, std::nullopt, turned))
        return FALSE;
    // A destination wholly off the surface is a success with nothing drawn.
    if (turned.inside.empty())
        return TRUE;
    // Without a source nothing was laid, so the operation runs over the bounds and the region
    // alone gives it its shape.
    if (src == nullptr)
        return BlitFrom(dc, turned.bounds, nullptr, {}, rop3, &turned.inside);
    const SIZEL laid = turned.laid->so->sizlBitmap;
    return BlitFrom(dc, turned.bounds, turned.laid->so, {0, 0, laid.cx, laid.cy}, rop3,
                    &turned.inside);
}

} // namespace

extern "C" {

// Equal logical sizes don't rule out a stretch: the two DCs may scale differently, and BlitFrom
// decides from the device rectangles.
BOOL WINAPI BitBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xSource,
                   int ySource, DWORD rop)
{
    return StretchBlt(hdc, x, y, width, height, source, xSource, ySource, width, height, rop);
}

// A colour source onto a monochrome bitmap: 1 exactly where the source has its DC's background
// colour, 0 elsewhere (not the nearer of black and white), as a 1-bit copy of the rectangle;
// null when the blit is not one of those.
std::shared_ptr<CGdiBitmap> MonochromeOf(const CDc& dc, HDC source, SURFOBJ* src, RECTL& rect)
{
    // The null source test comes first because StretchBlt also asks when the operation uses no
    // source. On each null return the rectangle is untouched, so the caller can go on with the
    // original source.
    if (src == nullptr || src->iBitmapFormat == BMF_1BPP || dc.kind != CDc::EKind::Memory ||
        !dc.bitmap || dc.bitmap->bitsPerPixel != 1)
        return nullptr;
    // The background colour comes from the source DC, not from the monochrome one being drawn on.
    const auto sourceDc = FindDc(source);
    const RECTL s = Ordered(rect);
    const LONG w = s.right - s.left, h = s.bottom - s.top;
    if (!sourceDc || w <= 0 || h <= 0 || s.left < 0 || s.top < 0 || s.right > src->sizlBitmap.cx ||
        s.bottom > src->sizlBitmap.cy)
        return nullptr;
    auto out = NewGdiBitmap(w, h, 1);
    if (!out || out->so == nullptr)
        return nullptr;
    const CColorFormat format = FormatOf(src);
    const uint32_t background = RgbOfColorref(sourceDc->bkColor) & 0xFFFFFF;
    std::vector<uint32_t> row(static_cast<size_t>(w));
    for (LONG y = 0; y < h; ++y) {
        ReadRow(src, s.top + y, s.left, w, row.data());
        if (format.mode == PAL_BGR) // the values are the colours
            for (uint32_t& value : row)
                value = (value & 0xFFFFFF) == background ? 1 : 0;
        else
            for (uint32_t& value : row)
                value = (format.ToRgb(value) & 0xFFFFFF) == background ? 1 : 0;
        WriteRow(out->so, y, 0, w, row.data());
    }
    // The copy keeps the rectangle's directions.
    rect = {rect.left - s.left, rect.top - s.top, rect.right - s.left, rect.bottom - s.top};
    return out;
}

BOOL WINAPI StretchBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xSource,
                       int ySource, int widthSource, int heightSource, DWORD rop)
{
    auto dc = Dc(hdc);
    if (!dc)
        return FALSE;
    // The raster operation index sits in bits 16 to 23: SRCCOPY, 0x00CC0020, gives 0xCC.
    const BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
    RECTL srcRect{};
    SURFOBJ* src = nullptr;
    // The source handle is looked up just when the operation reads it, so a pattern fill may pass
    // a null one.
    if (UsesSource(rop3)) {
        src = SourceOf(source, xSource, ySource, widthSource, heightSource, srcRect);
        if (src == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // The one-bit copy replaces the source before any turning or resampling, as the exact match
    // with the background needs unmixed source colours. This pointer has to stay in scope until
    // the blit is done, because src then points into it.
    const auto monochrome = MonochromeOf(*dc, source, src, srcRect);
    if (monochrome)
        src = monochrome->so;
    if (dc->Turned())
        return TurnedBlit(*dc, x, y, width, height, src, srcRect, rop3);
    const RECTL dst = DeviceRect(*dc, x, y, width, height);
    // Averaging is skipped for printers, which get the halftone mode passed through in the stretch
    // call. The destination can be ordered here because Averaged refuses mirroring: if both
    // rectangles are reversed, the flips cancel. A null result falls through to the ordinary blit.
    if (src != nullptr && dc->stretchMode == HALFTONE && dc->kind != CDc::EKind::Printer)
        if (auto averaged = Averaged(src, srcRect, dst))
            return BlitFrom(*dc, Ordered(dst), averaged->so,
                            {0, 0, averaged->so->sizlBitmap.cx, averaged->so->sizlBitmap.cy}, rop3);
    return BlitFrom(*dc, dst, src, srcRect, rop3);
}

int WINAPI StretchDIBits(HDC hdc, int x, int y, int width, int height, int xSource, int ySource,
                         int widthSource, int heightSource, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop)
{
    auto dc = Dc(hdc);
    // Colour tables of palette indexes are not accepted, just RGB ones. Failures return 0, the
    // count of rows copied.
    if (!dc || info == nullptr || bits == nullptr || usage != DIB_RGB_COLORS)
        return 0;
    // The size of the bits is worked out from the header, as the caller passes none; a size of 0
    // makes the call fail.
    const size_t size = DibBitsSize(info->bmiHeader);
    auto bitmap = size != 0 ? NewGdiBitmap(info, bits, size) : nullptr;
    if (!bitmap) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A bottom-up DIB counts its source rows from the bottom.
    const LONG rows = bitmap->so->sizlBitmap.cy;
    // The bitmap's rows are addressed from the top, so a bottom-up start is turned over. With 100
    // rows, ySource 10 and a height of 20, top is 70 and rows 70 to 89 are read.
    const LONG top = info->bmiHeader.biHeight > 0 ? rows - (ySource + heightSource) : ySource;
    const RECTL srcRect{xSource, top, xSource + widthSource, top + heightSource};
    const BYTE rop3 = static_cast<BYTE>((rop >> 16) & 0xFF);
    if (!(dc->Turned()
              ? TurnedBlit(*dc, x, y, width, height, bitmap->so, srcRect, rop3)
              : BlitFrom(*dc, DeviceRect(*dc, x, y, width, height), bitmap->so, srcRect, rop3)))
        return 0;
    // The result counts source rows, not destination ones, and a negative height that mirrors
    // still gives a positive count.
    return std::abs(heightSource);
}

BOOL WINAPI PlgBlt(HDC hdc, const POINT* points, HDC source, int xSource, int ySource, int width,
                   int height, HBITMAP mask, int, int)
{
    auto dc = Dc(hdc);
    // Masks are not supported: a call with one fails, and the mask offsets are therefore ignored.
    if (!dc || points == nullptr || mask != nullptr)
        return FALSE;
    RECTL srcRect{};
    SURFOBJ* src = SourceOf(source, xSource, ySource, width, height, srcRect);
    auto targets = dc->Targets();
    if (src == nullptr || targets.empty())
        return FALSE;
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        POINTFIX corners[3];
        RECTL bounds{};
        for (int i = 0; i < 3; ++i) {
            const POINTL p = dc->ToDevice(points[i]);
            // Corners are rounded to whole device pixels before the factor of 16 puts them in the
            // engine's fixed-point units.
            corners[i] = {(p.x + t.offset.x) * 16, (p.y + t.offset.y) * 16};
            // Right and bottom edges are exclusive, so each corner adds a one-pixel rectangle;
            // without the + 1 the pixel at the far corner would fall outside the bounds used for
            // clipping.
            bounds = Union(bounds, {p.x + t.offset.x, p.y + t.offset.y, p.x + t.offset.x + 1,
                                    p.y + t.offset.y + 1});
        }
        // The DDI call takes three corners and derives the last itself. It is worked out here for
        // the clip bounds, which would otherwise miss that part of the shape.
        const POINTL fourth = dc->ToDevice(
            {points[1].x + points[2].x - points[0].x, points[1].y + points[2].y - points[0].y});
        bounds = Union(bounds, {fourth.x + t.offset.x, fourth.y + t.offset.y,
                                fourth.x + t.offset.x + 1, fourth.y + t.offset.y + 1});
        auto clip = ClipFor(*dc, t, bounds);
        auto xlate = XlateFor(*dc, t, src);
        COLORADJUSTMENT ca{
            sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
        POINTL origin{0, 0};
        RECTL from = Ordered(srcRect);
        return Ddi::PlgBlt(t.so, src, nullptr, &clip->co, &xlate->xo, &ca, &origin, corners, &from,
                           nullptr, static_cast<ULONG>(dc->stretchMode));
    });
}

BOOL WINAPI GdiAlphaBlend(HDC hdc, int x, int y, int width, int height, HDC source, int xSource,
                          int ySource, int widthSource, int heightSource, BLENDFUNCTION blend)
{
    auto dc = Dc(hdc);
    // Zero and negative sizes are refused, so this call does not mirror, and source-over is the
    // one blend operation accepted.
    if (!dc || width <= 0 || height <= 0 || widthSource <= 0 || heightSource <= 0 ||
        blend.BlendOp != AC_SRC_OVER || blend.BlendFlags != 0 ||
        (blend.AlphaFormat & ~AC_SRC_ALPHA) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL srcRect{};
    SURFOBJ* src = SourceOf(source, xSource, ySource, widthSource, heightSource, srcRect);
    auto targets = dc->Targets();
    // Per-pixel alpha lives in the top byte of a 32-bit pixel, so that flag is refused for other
    // source formats.
    if (src == nullptr || targets.empty() ||
        ((blend.AlphaFormat & AC_SRC_ALPHA) && src->iBitmapFormat != BMF_32BPP)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL dst = Ordered(DeviceRect(*dc, x, y, width, height));
    // Declared outside the branch because src may come to point into its laid bitmap, which has to
    // last until the drawing below is finished.
    CTurnedDestination turned;
    if (dc->Turned()) {
        if (!TurnedDestination(*dc, x, y, width, height, src, srcRect, std::nullopt, turned))
            return FALSE;
        if (turned.inside.empty())
            return TRUE;
        if (blend.AlphaFormat & AC_SRC_ALPHA) {
            // The parallelogram blit carries colours only: the source's alpha is laid the same
            // way as a grey picture and put back into the laid pixels.
            const SIZEL size = src->sizlBitmap;
            auto grey = NewGdiBitmap(size.cx, size.cy, 32);
            if (!grey || grey->so == nullptr) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return FALSE;
            }
            for (LONG row = 0; row < size.cy; ++row) {
                const auto* from =
                    reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(src->pvScan0) +
                                                      static_cast<ptrdiff_t>(row) * src->lDelta);
                auto* to =
                    reinterpret_cast<uint32_t*>(static_cast<BYTE*>(grey->so->pvScan0) +
                                                static_cast<ptrdiff_t>(row) * grey->so->lDelta);
                // The alpha is copied into all three colour bytes, 0x80 becoming 0x808080, so it
                // passes through the colour-only blit and can be read back from the low byte. Rows
                // are stepped by lDelta, which may be negative.
                for (LONG col = 0; col < size.cx; ++col)
                    to[col] = (from[col] >> 24) * 0x010101u;
            }
            CTurnedDestination alpha;
            // The same destination and source rectangle as for the colours give the same bounds
            // and size, which is what lets the two bitmaps be joined pixel by pixel.
            if (!TurnedDestination(*dc, x, y, width, height, grey->so, srcRect, std::nullopt,
                                   alpha) ||
                !alpha.laid)
                return FALSE;
            auto* laid = static_cast<uint32_t*>(turned.laid->so->pvBits);
            const auto* a = static_cast<const uint32_t*>(alpha.laid->so->pvBits);
            // Colour and alpha are rejoined by index: 0x112233 with a grey of 0x808080 becomes
            // 0x80112233.
            for (size_t i = 0; i < turned.laid->so->cjBits / 4; ++i)
                laid[i] = (laid[i] & 0xFFFFFF) | (a[i] & 0xFF) << 24;
        }
        src = turned.laid->so;
        srcRect = {0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
        dst = turned.bounds;
    }
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        RECTL target = Shift(dst, t);
        RECTL from = Ordered(srcRect);
        // The region is passed when a source was laid out; an unturned blend is held to the DC's
        // clip alone.
        auto clip = ClipFor(*dc, t, target, turned.laid ? &turned.inside : nullptr);
        auto xlate = XlateFor(*dc, t, src);
        BLENDOBJ object{blend};
        return Ddi::AlphaBlend(t.so, src, &clip->co, &xlate->xo, &target, &from, &object);
    });
}

BOOL WINAPI GdiTransparentBlt(HDC hdc, int x, int y, int width, int height, HDC source, int xSource,
                              int ySource, int widthSource, int heightSource, UINT transparent)
{
    auto dc = Dc(hdc);
    if (!dc || width <= 0 || height <= 0 || widthSource <= 0 || heightSource <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    RECTL srcRect{};
    SURFOBJ* src = SourceOf(source, xSource, ySource, widthSource, heightSource, srcRect);
    auto targets = dc->Targets();
    if (src == nullptr || targets.empty())
        return FALSE;
    RECTL dst = Ordered(DeviceRect(*dc, x, y, width, height));
    // Turned, the source laid onto its parallelogram is the source, keyed around it as well.
    CTurnedDestination turned;
    if (dc->Turned()) {
        // The key is handed on so the corners of the laid bitmap hold it and drop out like the
        // source's own transparent pixels.
        if (!TurnedDestination(*dc, x, y, width, height, src, srcRect, transparent, turned))
            return FALSE;
        if (turned.inside.empty())
            return TRUE;
        // From here on the laid bitmap is the source, so the key's pixel value below is worked out
        // in its format and not in the original bitmap's.
        src = turned.laid->so;
        srcRect = {0, 0, src->sizlBitmap.cx, src->sizlBitmap.cy};
        dst = turned.bounds;
    }
    // The transparent colour as the source's pixel value.
    const ULONG value = FormatOf(src).FromRgb(RgbOfColorref(transparent));
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        RECTL target = Shift(dst, t);
        RECTL from = Ordered(srcRect);
        auto clip = ClipFor(*dc, t, target, turned.laid ? &turned.inside : nullptr);
        auto xlate = XlateFor(*dc, t, src);
        return Ddi::TransparentBlt(t.so, src, &clip->co, &xlate->xo, &target, &from, value, 0);
    });
}

BOOL WINAPI GdiGradientFill(HDC hdc, TRIVERTEX* vertices, ULONG vertexCount, PVOID mesh,
                            ULONG meshCount, ULONG mode)
{
    auto dc = Dc(hdc);
    // The caps of 0x10000 also keep the byte count below small: 65536 triangles of 12 bytes are
    // 786432 bytes.
    if (!dc || vertices == nullptr || mesh == nullptr || vertexCount == 0 || meshCount == 0 ||
        vertexCount > 0x10000 || meshCount > 0x10000 || mode > GRADIENT_FILL_TRIANGLE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The mode decides the element type behind the untyped mesh pointer: three vertex indexes for
    // a triangle, two for a rectangle.
    const size_t meshBytes = meshCount * (mode == GRADIENT_FILL_TRIANGLE ? sizeof(GRADIENT_TRIANGLE)
                                                                         : sizeof(GRADIENT_RECT));
    std::vector<BYTE> meshCopy(static_cast<BYTE*>(mesh), static_cast<BYTE*>(mesh) + meshBytes);
    auto targets = dc->Targets();
    if (targets.empty())
        return FALSE;
    return DrawOnTargets(targets, [&](const CDcTarget& t) {
        // Each target gets a fresh copy of the vertices, as the positions are rewritten with that
        // target's offset; changing the caller's array would add the offsets up from one target to
        // the next.
        std::vector<TRIVERTEX> device(vertices, vertices + vertexCount);
        RECTL extents{};
        for (TRIVERTEX& v : device) {
            const POINTL p = dc->ToDevice({v.x, v.y});
            v.x = p.x + t.offset.x;
            v.y = p.y + t.offset.y;
            extents = Union(extents, {v.x, v.y, v.x + 1, v.y + 1});
        }
        auto clip = ClipFor(*dc, t, extents);
        CColorFormat rgb;
        rgb.mode = PAL_RGB;
        // Vertex colours are RGB whatever the surface holds, so the translation runs from a plain
        // RGB format to the target's.
        CEngXlate xlate(rgb, t.format);
        POINTL dither{0, 0};
        return Ddi::GradientFill(t.so, &clip->co, &xlate.xo, device.data(), vertexCount,
                                 meshCopy.data(), meshCount, &extents, &dither, mode);
    });
}

} // extern "C"
