// The drawing entries as far as the page goes: each finds its render device and starts the page.
#include "render/shell/RmDrawing.h"

#include "render/graphics/RmPath.h"
#include "render/job/RmDocument.h"
#include "render/shell/SurfacePdev.h"
#include "render/shell/TextFonts.h"

namespace Qvpf {

namespace {

// The page a drawing entry writes on, started; false (with the error set for a surface of no
// render device) when there is none.
bool PageReady(SURFOBJ* so)
{
    RmPdev* pdev = RenderPdevOf(so);
    if (!IsValidRmPdev(pdev)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return EnsurePageStarted(pdev) == 0;
}

} // namespace

BOOL RmBitBlt(SURFOBJ* dest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, POINTL*,
              POINTL*, BRUSHOBJ*, POINTL*, ROP4, EBltKind, COLORADJUSTMENT*, ULONG)
{
    return PageReady(dest) ? TRUE : FALSE;
}

int RmMaskedBlt(SURFOBJ* dest, SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, XLATEOBJ*, RECTL*,
                RECTL*, bool)
{
    return PageReady(dest) ? 1 : 0;
}

BOOL RmStrokeFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                      BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                      POINTL* brushOrigin, MIX mix, FLONG fillOptions, EPathKind kind)
{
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
    return IsValidRmPdev(RenderPdevOf(dest)) && blend != nullptr && rop4 != nullptr ? 1 : 0;
}

} // namespace Qvpf
