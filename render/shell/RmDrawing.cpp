// The drawing entries as far as the page goes: each finds its render device and starts the page.
#include "render/shell/RmDrawing.h"

#include "render/graphics/RmBlit.h"
#include "render/graphics/RmPath.h"
#include "render/job/RmDocument.h"
#include "render/device/SurfacePdev.h"
#include "render/device/TextFonts.h"

namespace Qvpf {

// Passes the graphics hooks' drawing calls on to the blit, path and text routines and returns
// their results unchanged. The blit, path and blend entries look up the render device from the
// target surface with RenderPdevOf and hand it on unchecked, while text hands on the surface
// itself. Enumerations go down as plain numbers, so their values must stay in step with what those
// routines expect.
BOOL RmBitBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destRect, RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint,
              BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, EBltKind kind,
              COLORADJUSTMENT* colorAdjust, ULONG mode)
{
    return DrawBlit(RenderPdevOf(dest), dest, source, mask, clip, xlate, destRect, sourceRect,
                    sourcePoint, maskPoint, brush, brushOrigin, rop4, static_cast<uint32_t>(kind),
                    colorAdjust, mode);
}

int RmMaskedBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* copy, SURFOBJ* mask, CLIPOBJ* clip,
                XLATEOBJ* xlate, XLATEOBJ* monoXlate, RECTL* destRect, RECTL* sourceRect,
                bool whiteIndex)
{
    // The device comes from the destination alone; source, copy and mask are passed as they are.
    return DrawMaskedBlit(RenderPdevOf(dest), dest, source, copy, mask, clip, xlate, monoXlate,
                          destRect, sourceRect, whiteIndex);
}

BOOL RmStrokeFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                      BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                      POINTL* brushOrigin, MIX mix, FLONG fillOptions, EPathKind kind)
{
    // The surface itself is not passed on, so the path routine has just the device to work from.
    // The kind arrives as 1 for stroke, 2 for fill and 3 for both.
    return StrokeFillPath(RenderPdevOf(so), path, clip, xform, strokeBrush, line, fillBrush,
                          brushOrigin, mix, fillOptions, static_cast<int>(kind));
}

BOOL RmTextOut(SURFOBJ* so, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
               RECTL* opaque, BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin,
               MIX mix)
{
    return TextOutOnSurface(so, text, font, clip, extra, opaque, foreBrush, opaqueBrush,
                            brushOrigin, mix);
}

int PrepareConstantAlphaBlend(SURFOBJ* dest, BLENDOBJ* blend, ROP4* rop4)
{
    // The blend routine gets the caller's own rop4 pointer, not a copy.
    return PrepareConstantAlpha(RenderPdevOf(dest), blend, rop4);
}

} // namespace Qvpf
