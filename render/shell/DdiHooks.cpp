// The hook tables. Each hook traces its entry, checks its arguments, forwards to the render
// module (which finds its render PDEV through the surface's device object and OEM PDEV, and
// fails a device without a valid one with ERROR_INVALID_PARAMETER) or to the engine, and traces
// its answer and time. Font queries are answered from the device-font table.
#include "render/shell/DdiHooks.h"

#include <cstring>

#include "platform/base/BoundaryGuard.h"
#include "render/job/DdiTrace.h"
#include "render/job/RmDocument.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/base/RmGeometry.h"
#include "render/image/ImageBands.h"
#include "render/shell/BrushRealize.h"
#include "render/escape/CEscapeBase.h"
#include "render/device/DeviceFonts.h"
#include "render/shell/DocumentEntry.h"
#include "render/shell/MaskedBlits.h"
#include "render/shell/RmDrawing.h"
#include "render/escape/RmEscape.h"
#include "render/device/SurfacePdev.h"
#include "render/device/TextFonts.h"
#include "platform/WinEng.h"
#include "platform/WinOemUni.h"

namespace Qvpf {

namespace {

// Answers the graphics engine's DDI calls and lists the answers in two tables, both built from
// kHooks when HookTable is first called. Traced and GuardResult turn an exception into a value the
// engine can be given, so a hook's work belongs inside one of them. The bit-block, copy and
// stretch hooks meet in RmBitBlt and the path hooks in RmStrokeFillPath, each call marked with its
// kind. A document passes through HookStartDoc, HookStartPage, HookSendPage and HookEndDoc; the
// hooks keep no state here and find the device from the surface or DHPDEV they are given.
constexpr ROP4 kSourceCopy = 0xCCCC;
// EngEraseSurface takes a colour in the target's own format. On an RGB surface, all bits set is
// white at any depth, for example 0xFFFFFF at 24 bits.
constexpr ULONG kEraseToWhite = 0xFFFFFFFF;

// The overload is picked by the type of the hook's failure value, not by what its lambda returns:
// a plain FALSE or 0 lands here, a ULONG or a pointer in the ones below.
void TraceResult(const char* name, int result)
{
    TraceOut("%s RetValue = %d", name, result);
}
void TraceResult(const char* name, ULONG result)
{
    TraceOut("%s RetValue = %lu", name, static_cast<unsigned long>(result));
}
// The cast keeps the low 32 bits, so a 64-bit pointer 0x0000000212345678 is traced as 0x12345678.
// The traced value identifies a result but is not always the whole address.
void TraceResult(const char* name, const void* result)
{
    TraceOut("%s RetValue = 0x%08X", name,
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(result)));
}

// Every hook traces its entry, its result and its time around its work, all inside the boundary
// guard: an exception answers `failed` with the last error set.
template <class R, class F>
R Traced(const char* name, R failed, F&& work)
{
    return GuardResult(failed, [&] {
        TraceIn("%s", name);
        // If work throws, the lines below are skipped: the trace then shows the entry without a
        // result or a time, and the guard supplies the answer.
        const R result = work();
        TraceResult(name, result);
        TraceCallTime(name);
        return result;
    });
}

// A failed argument check.
template <class R>
R Invalid(R failed)
{
    // Sets the error and hands the failure value back in one expression, so a hook can write its
    // check as a single return for BOOL and pointer results alike.
    SetLastError(ERROR_INVALID_PARAMETER);
    return failed;
}

// The device fonts a font query may ask about: null without a valid render device (with the
// error set) or without its font table (without one).
RmPdev* FontDevice(DHPDEV dhpdev)
{
    // Validity is tested before deviceFonts is read. Callers return their failure value on null
    // without calling Invalid, so that the two cases stay distinguishable by the last error.
    RmPdev* pdev = RenderPdevOf(dhpdev);
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return pdev->deviceFonts ? pdev : nullptr;
}

bool IsOfferedFace(const RmPdev* pdev, ULONG face)
{
    // Faces count from 1: with three device fonts, 1 to 3 pass and 0 and 4 fail. The test must
    // come before face - 1 is used as an index, since 0 would wrap round to the largest ULONG.
    return face >= 1 && face <= pdev->deviceFontCount;
}

BOOL APIENTRY HookAlphaBlend(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                             RECTL* destRect, RECTL* sourceRect, BLENDOBJ* blend)
{
    // The core is told it was drawn whatever came of it.
    Traced("DrvAlphaBlend", 0, [&] {
        // The result goes to the trace and is then dropped; the TRUE below also covers an
        // exception caught by the guard.
        return AlphaBlendAsMaskedBlit(dest, source, clip, xlate, destRect, sourceRect, blend);
    });
    return TRUE;
}
BOOL APIENTRY HookBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                         XLATEOBJ* xlate, RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint,
                         BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4)
{
    return Traced("DrvBitBlt", FALSE, [&]() -> BOOL {
        if (target == nullptr || targetRect == nullptr)
            return Invalid(FALSE);
        // A BitBlt does not scale, so the source rectangle has the target's size and the real
        // source position travels in sourcePoint. A null source is let through, as a fill with a
        // brush alone has none.
        RECTL sourceRect = *targetRect;
        return RmBitBlt(target, source, mask, clip, xlate, targetRect, &sourceRect, sourcePoint,
                        maskPoint, brush, brushOrigin, rop4, EBltKind::BitBlt, nullptr, 0);
    });
}
BOOL APIENTRY HookCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                           RECTL* destRect, POINTL* sourcePoint)
{
    return Traced("DrvCopyBits", FALSE, [&]() -> BOOL {
        if (dest == nullptr || source == nullptr || destRect == nullptr)
            return Invalid(FALSE);
        // The device keeps no bits to copy from: what is read back from it is white.
        if (source->iType != STYPE_BITMAP)
            return EngEraseSurface(dest, destRect, kEraseToWhite);
        // This check follows the white erase on purpose of order: reading back from a device
        // surface may target a bitmap, while a real copy through RmBitBlt must end on the device.
        if (dest->iType != STYPE_DEVICE)
            return Invalid(FALSE);
        RECTL sourceRect = *destRect;
        return RmBitBlt(dest, source, nullptr, clip, xlate, destRect, &sourceRect, sourcePoint,
                        nullptr, nullptr, nullptr, kSourceCopy, EBltKind::CopyBits, nullptr, 0);
    });
}
// A solid colour for every brush colour.
ULONG APIENTRY HookDitherColor(DHPDEV, ULONG, ULONG, ULONG*)
{
    // 0 is both the solid-colour answer and the failure value, so an exception leads the engine to
    // the same result. No colour array is filled in.
    return Traced("DrvDitherColor", 0, [&] { return 0; });
}
BOOL APIENTRY HookFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                           POINTL* brushOrigin, MIX mix, FLONG options)
{
    return Traced("DrvFillPath", FALSE, [&]() -> BOOL {
        if (so == nullptr || path == nullptr)
            return Invalid(FALSE);
        return RmStrokeFillPath(so, path, clip, nullptr, nullptr, nullptr, brush, brushOrigin, mix,
                                options, EPathKind::Fill);
    });
}
ULONG APIENTRY HookGetGlyphMode(DHPDEV, FONTOBJ*)
{
    // The answer is the same for every font and device: glyphs are wanted as bitmaps. The guard's
    // failure value is that same mode, so the engine gets a usable answer either way.
    return GuardResult(static_cast<ULONG>(FO_GLYPHBITS), [&] {
        TraceIn("DrvGetGlyphMode");
        constexpr ULONG kMode = FO_GLYPHBITS;
        TraceOut("DrvGetGlyphMode RetValue = %ld", static_cast<long>(kMode));
        TraceCallTime("DrvGetGlyphMode");
        return kMode;
    });
}
// The engine draws gradients, parallelograms and lines; the core is told they were drawn.
BOOL APIENTRY HookGradientFill(SURFOBJ* dest, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices,
                               ULONG vertexCount, PVOID mesh, ULONG meshCount, RECTL* extents,
                               POINTL* ditherOrigin, ULONG mode)
{
    // The engine's return value is dropped and TRUE is also the guard's failure value, so neither
    // a failed call nor an exception reaches the core. HookLineTo and HookPlgBlt work the same
    // way, and none of the three writes a trace.
    return GuardResult(TRUE, [&] {
        EngGradientFill(dest, clip, xlate, vertices, vertexCount, mesh, meshCount, extents,
                        ditherOrigin, mode);
        return TRUE;
    });
}
BOOL APIENTRY HookLineTo(SURFOBJ* so, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2,
                         LONG y2, RECTL* bounds, MIX mix)
{
    return GuardResult(TRUE, [&] {
        EngLineTo(so, clip, brush, x1, y1, x2, y2, bounds, mix);
        return TRUE;
    });
}
BOOL APIENTRY HookPlgBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                         XLATEOBJ* xlate, COLORADJUSTMENT* colorAdjust, POINTL* brushOrigin,
                         POINTFIX* points, RECTL* sourceRect, POINTL* maskPoint, ULONG mode)
{
    return GuardResult(TRUE, [&] {
        EngPlgBlt(target, source, mask, clip, xlate, colorAdjust, brushOrigin, points, sourceRect,
                  maskPoint, mode);
        return TRUE;
    });
}
BOOL APIENTRY HookQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                                     PVOID widths, ULONG count)
{
    return Traced("DrvQueryAdvanceWidths", FALSE, [&]() -> BOOL {
        TraceIn("Font Face = %ld", font != nullptr ? static_cast<long>(font->iFace) : 0L);
        if (font == nullptr || glyphs == nullptr || widths == nullptr ||
            !IsValidRmPdev(RenderPdevOf(dhpdev)) ||
            (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS))
            return Invalid(FALSE);
        // An empty request succeeds once its arguments are valid, even on a device without a font
        // table, because FontDevice is asked only afterwards.
        if (count == 0)
            return TRUE;
        RmPdev* pdev = FontDevice(dhpdev);
        if (pdev == nullptr)
            return FALSE;
        if (!IsOfferedFace(pdev, font->iFace))
            return Invalid(FALSE);
        XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
        // Sending a vector of length 4096 through the font's transform measures its scale in
        // integers: 4096 stands for 1.0 and 6144 for 1.5.
        POINTL unit{4096, 0};
        POINTL scaled{0, 0};
        if (xform == nullptr || !XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &unit, &scaled))
            return FALSE;
        // Both components are used because rotated text moves the length out of x: after a quarter
        // turn scaled.x is 0 and scaled.y carries all of it.
        const int64_t scale = IntVectorLength(scaled.x, scaled.y);
        // The engine reads 28.4 advances: the width in pixels times 16, rounded to whole pixels.
        auto* out = static_cast<BYTE*>(widths);
        for (ULONG i = 0; i < count; ++i) {
            const int64_t width = DeviceGlyphWidth(pdev, font->iFace, glyphs[i]);
            // The shift by 8 divides by 4096 and multiplies by 16 in one step; adding 8 and
            // clearing the low four bits rounds to a whole pixel. A width of 5 at scale 6144 gives
            // 30720 >> 8 = 120, which is 7.5 pixels, then 128, which is 8. The product is 64-bit,
            // but the stored advance has 16 bits and so holds at most 4095 whole pixels.
            const auto advance = static_cast<uint16_t>((((width * scale) >> 8) + 8) & ~int64_t{15});
            // Advances are packed two bytes apart, and the copy makes no assumption about the
            // alignment of the caller's buffer.
            std::memcpy(out + i * sizeof(uint16_t), &advance, sizeof(advance));
        }
        return TRUE;
    });
}
IFIMETRICS* APIENTRY HookQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id)
{
    // Cleared before the guarded work, so the caller finds a defined id on every path, failures
    // included.
    if (id != nullptr)
        *id = 0;
    return Traced("DrvQueryFont", static_cast<IFIMETRICS*>(nullptr), [&]() -> IFIMETRICS* {
        TraceIn("Font Face = %ld", static_cast<long>(face));
        RmPdev* pdev = FontDevice(dhpdev);
        if (pdev == nullptr)
            return nullptr;
        if (!IsOfferedFace(pdev, face))
            return Invalid(static_cast<IFIMETRICS*>(nullptr));
        // DeviceFontMetrics takes an index from 0, while DeviceGlyphWidth and GetFontGlyphSet are
        // passed the face number from 1. The cast only satisfies the DDI's return type; the
        // metrics are const on the driver's side.
        return const_cast<IFIMETRICS*>(DeviceFontMetrics(pdev, face - 1));
    });
}
LONG APIENTRY HookQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                                GLYPHDATA* data, PVOID buffer, ULONG size)
{
    // -1 (0xFFFFFFFF) is the font-data error.
    return GuardResult(static_cast<LONG>(-1), [&] {
        TraceIn("DrvQueryFontData");
        TraceIn("Font Face = %ld", font != nullptr ? static_cast<long>(font->iFace) : 0L);
        const LONG result =
            QueryDeviceFontData(RenderPdevOf(dhpdev), font, mode, glyph, data, buffer, size);
        TraceOut("DrvQueryFontData RetValue = %ld", static_cast<long>(result));
        TraceCallTime("DrvQueryFontData");
        return result;
    });
}
PVOID APIENTRY HookQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id)
{
    if (id != nullptr)
        *id = 0;
    return Traced("DrvQueryFontTree", static_cast<PVOID>(nullptr), [&]() -> PVOID {
        TraceIn("Font Face = %ld", static_cast<long>(face));
        RmPdev* pdev = FontDevice(dhpdev);
        if (pdev == nullptr)
            return nullptr;
        if (!IsOfferedFace(pdev, face))
            return Invalid(static_cast<PVOID>(nullptr));
        switch (mode) {
        case QFT_KERNPAIRS: {
            TraceIn("Mode = QFT_KERNPAIRS");
            DevFontRecord* record = pdev->deviceFonts[face - 1];
            // A font without kerning is an ordinary case, so null is returned without setting an
            // error, unlike an unknown mode below.
            if (record == nullptr || record->kerningPairs == 0 || record->kerningOffset == 0)
                return nullptr;
            // The offset counts bytes from the start of the record, hence the cast to BYTE*: an
            // offset of 512 means 512 bytes on, not 512 records. The result points into the record
            // itself and is not a copy.
            return reinterpret_cast<BYTE*>(record) + record->kerningOffset;
        }
        case QFT_GLYPHSET:
            TraceIn("Mode = QFT_GLYPHSET");
            return GetFontGlyphSet(pdev, face);
        default:
            TraceIn("Invalid iMode: %d", static_cast<int>(mode));
            return Invalid(static_cast<PVOID>(nullptr));
        }
    });
}
BOOL APIENTRY HookRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                               XLATEOBJ* xlate, ULONG hatch)
{
    return Traced("DrvRealizeBrush", FALSE,
                  [&] { return RealizeDeviceBrush(brush, target, pattern, mask, xlate, hatch); });
}
BOOL APIENTRY HookStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                             XLATEOBJ* xlate, COLORADJUSTMENT* colorAdjust, POINTL*,
                             RECTL* destRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode)
{
    return Traced("DrvStretchBlt", FALSE, [&]() -> BOOL {
        if (dest == nullptr || destRect == nullptr || sourceRect == nullptr)
            return Invalid(FALSE);
        // RmBitBlt takes the source's corner as well as its rectangle, so the point is derived
        // from the rectangle to keep the two in agreement. This call supplies no brush and no
        // brush origin.
        POINTL sourcePoint{sourceRect->left, sourceRect->top};
        return RmBitBlt(dest, source, mask, clip, xlate, destRect, sourceRect, &sourcePoint,
                        maskPoint, nullptr, nullptr, kSourceCopy, EBltKind::StretchBlt, colorAdjust,
                        mode);
    });
}
BOOL APIENTRY HookStretchBltROP(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                XLATEOBJ* xlate, COLORADJUSTMENT* colorAdjust,
                                POINTL* halftoneOrigin, RECTL* destRect, RECTL* sourceRect,
                                POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4)
{
    return Traced("DrvStretchBltROP", FALSE, [&]() -> BOOL {
        if (dest == nullptr || destRect == nullptr || sourceRect == nullptr)
            return Invalid(FALSE);
        POINTL sourcePoint{sourceRect->left, sourceRect->top};
        // Unlike HookStretchBlt, this passes on the caller's brush and rop4, with the halftone
        // origin taking the place of the brush origin.
        return RmBitBlt(dest, source, mask, clip, xlate, destRect, sourceRect, &sourcePoint,
                        maskPoint, brush, halftoneOrigin, rop4, EBltKind::StretchBltRop,
                        colorAdjust, mode);
    });
}
// A geometric line is measured in world units: it needs the transform.
bool IsStrokable(SURFOBJ* so, PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* line)
{
    // The order matters: line is known to be non-null before its flags are read. A cosmetic line
    // passes without a transform, a geometric one does not.
    return so != nullptr && path != nullptr && line != nullptr &&
           ((line->fl & LA_GEOMETRIC) == 0 || xform != nullptr);
}
BOOL APIENTRY HookStrokeAndFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                    BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                                    POINTL* brushOrigin, MIX mix, FLONG options)
{
    return Traced("DrvStrokeAndFillPath", FALSE, [&]() -> BOOL {
        if (!IsStrokable(so, path, xform, line))
            return Invalid(FALSE);
        return RmStrokeFillPath(so, path, clip, xform, strokeBrush, line, fillBrush, brushOrigin,
                                mix, options, EPathKind::StrokeAndFill);
    });
}
BOOL APIENTRY HookStrokePath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                             BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix)
{
    return Traced("DrvStrokePath", FALSE, [&]() -> BOOL {
        if (!IsStrokable(so, path, xform, line))
            return Invalid(FALSE);
        // Nothing is filled here, so the fill brush is null and the fill options are 0;
        // EPathKind::Stroke tells RmStrokeFillPath which parts to use.
        return RmStrokeFillPath(so, path, clip, xform, brush, line, nullptr, brushOrigin, mix, 0,
                                EPathKind::Stroke);
    });
}
BOOL APIENTRY HookTextOut(SURFOBJ* so, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                          RECTL* opaque, BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush,
                          POINTL* brushOrigin, MIX mix)
{
    return Traced("DrvTextOut", FALSE, [&] {
        // No argument is checked at this level, so RmTextOut receives nulls exactly as the engine
        // passed them.
        return RmTextOut(so, text, font, clip, extra, opaque, foreBrush, opaqueBrush, brushOrigin,
                         mix);
    });
}
BOOL APIENTRY HookTransparentBlt(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* destRect, RECTL* sourceRect, ULONG transparent,
                                 ULONG reserved)
{
    Traced("DrvTransparentBlt", 0, [&] {
        return TransparentBltAsMaskedBlit(dest, source, clip, xlate, destRect, sourceRect,
                                          transparent, reserved);
    });
    return TRUE;
}
BOOL APIENTRY HookStartDoc(SURFOBJ* so, LPWSTR documentName, DWORD jobId)
{
    return Traced("DrvStartDoc", FALSE, [&] {
        RmPdev* pdev = RenderPdevOf(so);
        // Validity only decides whether the settings are dumped; DocumentStartDoc is called either
        // way and gives the hook its answer.
        if (IsValidRmPdev(pdev))
            TraceSettingsDump(kTraceDumpStartDoc, "<INPUT  DEVMODE>", pdev);
        return DocumentStartDoc(OemPdevOf(so), documentName, jobId, so);
    });
}
BOOL APIENTRY HookEndDoc(SURFOBJ* so, FLONG flags)
{
    return Traced("DrvEndDoc", FALSE, [&] {
        // Page fonts are removed while the document is still open. The flag is true here and false
        // in HookSendPage, which ends only a page.
        RemovePageFonts(so, true);
        return DocumentEndDoc(OemPdevOf(so), flags);
    });
}
BOOL APIENTRY HookStartPage(SURFOBJ* so)
{
    COemPDEVUni* oem = OemPdevOf(so);
    // In this job mode the page is reported as started with no trace and no call to the render
    // module. HookSendPage makes the same test, and the two must stay alike, or a page could be
    // ended that was never started.
    if (oem != nullptr && oem->CreateJobMode() == 1)
        return TRUE;
    return Traced("DrvStartPage", FALSE, [&] {
        RmPdev* pdev = RenderPdevOf(so);
        if (IsValidRmPdev(pdev))
            TraceSettingsDump(kTraceDumpStartPage, "<INPUT  DEVMODE>", pdev);
        return DocumentStartPage(oem, pdev);
    });
}
// The bands the page's last images left pending belong to this page: they go out before it
// ends. An aborted job or one whose stream is not open has nothing to send.
BOOL FlushPageBands(RmPdev* pdev)
{
    if (!IsValidRmPdev(pdev) || (pdev->pageFlags & kPageJobAborted) != 0 ||
        (pdev->pageFlags & kPageJobOpen) == 0)
        return TRUE;
    // FlushPendingBands reports success as 0, so its result is turned round into a BOOL here.
    // Having nothing to send counts as success above.
    return FlushPendingBands(pdev, 1) == 0 ? TRUE : FALSE;
}
BOOL APIENTRY HookSendPage(SURFOBJ* so)
{
    COemPDEVUni* oem = OemPdevOf(so);
    if (oem != nullptr && oem->CreateJobMode() == 1)
        return TRUE;
    return Traced("DrvSendPage", FALSE, [&] {
        // The order is fixed: pending bands first, then the page's fonts, then the page end. A
        // failed flush does not stop the other two steps, so the page is still closed, but the
        // hook answers TRUE only if both the flush and the page end succeeded.
        const BOOL flushed = FlushPageBands(RenderPdevOf(so));
        RemovePageFonts(so, false);
        const BOOL ended = RmSendPage(RenderPdevOf(so));
        return flushed && ended ? TRUE : FALSE;
    });
}
ULONG APIENTRY HookEscape(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    // The plug-ins' private escapes are answered first, untraced.
    const ULONG privateAnswer = GuardResult(static_cast<ULONG>(0), [&] {
        // 0 means that no private escape took the call. An exception gives 0 as well, so in both
        // cases the code goes on to RmDrvEscape.
        return CEscapeBase().Dispatch(so, code, cjIn, pvIn, cjOut, pvOut);
    });
    if (privateAnswer != 0)
        return privateAnswer;
    // The failure value is 0xFFFFFFFF, which is -1 when read as signed, because 0 tells a caller
    // that an escape is not supported rather than that it failed.
    return Traced("DrvEscape", static_cast<ULONG>(0xFFFFFFFF),
                  [&] { return RmDrvEscape(so, code, cjIn, pvIn, cjOut, pvOut); });
}

// Pairs a table entry with its scope: a row marked fullOnly is left out of the reduced table, and
// the others go into both.
struct CHookRow
{
    DRVFN fn;
    bool fullOnly;
};

// The order of both tables.
const CHookRow kHooks[] = {
    {{INDEX_DrvAlphaBlend, ToPfn(HookAlphaBlend)}, false},
    {{INDEX_DrvBitBlt, ToPfn(HookBitBlt)}, false},
    {{INDEX_DrvCopyBits, ToPfn(HookCopyBits)}, false},
    {{INDEX_DrvDitherColor, ToPfn(HookDitherColor)}, true},
    {{INDEX_DrvFillPath, ToPfn(HookFillPath)}, false},
    {{INDEX_DrvGetGlyphMode, ToPfn(HookGetGlyphMode)}, false},
    {{INDEX_DrvGradientFill, ToPfn(HookGradientFill)}, true},
    {{INDEX_DrvLineTo, ToPfn(HookLineTo)}, true},
    {{INDEX_DrvPlgBlt, ToPfn(HookPlgBlt)}, true},
    {{INDEX_DrvQueryAdvanceWidths, ToPfn(HookQueryAdvanceWidths)}, false},
    {{INDEX_DrvQueryFont, ToPfn(HookQueryFont)}, false},
    {{INDEX_DrvQueryFontData, ToPfn(HookQueryFontData)}, false},
    {{INDEX_DrvQueryFontTree, ToPfn(HookQueryFontTree)}, false},
    {{INDEX_DrvRealizeBrush, ToPfn(HookRealizeBrush)}, false},
    {{INDEX_DrvStretchBlt, ToPfn(HookStretchBlt)}, false},
    {{INDEX_DrvStretchBltROP, ToPfn(HookStretchBltROP)}, false},
    {{INDEX_DrvStrokeAndFillPath, ToPfn(HookStrokeAndFillPath)}, false},
    {{INDEX_DrvStrokePath, ToPfn(HookStrokePath)}, false},
    {{INDEX_DrvTextOut, ToPfn(HookTextOut)}, false},
    {{INDEX_DrvTransparentBlt, ToPfn(HookTransparentBlt)}, false},
    {{INDEX_DrvStartDoc, ToPfn(HookStartDoc)}, false},
    {{INDEX_DrvEndDoc, ToPfn(HookEndDoc)}, false},
    {{INDEX_DrvStartPage, ToPfn(HookStartPage)}, false},
    {{INDEX_DrvSendPage, ToPfn(HookSendPage)}, false},
    {{INDEX_DrvEscape, ToPfn(HookEscape)}, false},
};

// Splits kHooks into two contiguous arrays, since the engine expects a plain DRVFN array. The 25
// rows include 4 marked fullOnly, so the full table takes 25 entries and the reduced one 21. The
// two count constants must change together with the rows, because the constructor writes without a
// bounds check.
struct CHookTables
{
    DRVFN full[kFullHookCount];
    DRVFN reduced[kReducedHookCount];
    CHookTables()
    {
        size_t f = 0, r = 0;
        for (const CHookRow& row : kHooks) {
            full[f++] = row.fn;
            if (!row.fullOnly)
                reduced[r++] = row.fn;
        }
    }
};

} // namespace

std::span<const DRVFN> HookTable(bool full)
{
    // Built once, on the first call, with initialization that is thread-safe by the language. The
    // returned spans point into this static object, so they stay valid after the function returns
    // and the caller must not free them.
    static const CHookTables tables;
    return full ? std::span<const DRVFN>(tables.full) : std::span<const DRVFN>(tables.reduced);
}

} // namespace Qvpf
