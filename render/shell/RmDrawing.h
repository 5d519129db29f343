// The render module's drawing entries the graphics hooks forward to. Until the graphics writers
// join, each entry starts the page it would draw on and answers that, drawing nothing.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"
#include "platform/WinGdi.h"

namespace Qvpf {

// How a blit reached the render module.
enum class EBltKind : uint32_t
{
    CopyBits = 0,
    StretchBlt = 1,
    BitBlt = 2,
    StretchBltRop = 3,
};

// How a path is drawn.
enum class EPathKind : uint32_t
{
    Stroke = 1,
    Fill = 2,
    StrokeAndFill = 3,
};

// TRUE when drawn; FALSE (ERROR_INVALID_PARAMETER without a valid render device) when not.
// The page is started before anything is written.
BOOL RmBitBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
              RECTL* destRect, RECTL* sourceRect, POINTL* sourcePoint, POINTL* maskPoint,
              BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, EBltKind kind,
              COLORADJUSTMENT* colorAdjust, ULONG mode);
// `copy` is the source's bits with its transparent pixels whitened where `whiteIndex` says so,
// `mask` the 1-bit mask of the source's size (clear bits are not drawn), `monoXlate` the
// two-entry colour table of the mask. Non-zero when drawn.
int RmMaskedBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* copy, SURFOBJ* mask, CLIPOBJ* clip,
                XLATEOBJ* xlate, XLATEOBJ* monoXlate, RECTL* destRect, RECTL* sourceRect,
                bool whiteIndex);
// The path hooks' body, drawn by the path writer (render/graphics/RmPath.h).
BOOL RmStrokeFillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                      BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                      POINTL* brushOrigin, MIX mix, FLONG fillOptions, EPathKind kind);
BOOL RmTextOut(SURFOBJ* so, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
               BRUSHOBJ* foreBrush, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix);
// The ROP4 a constant-alpha blend is drawn with, from `rop4` as given (kConstantAlphaRop); non-zero
// when one could be derived.
inline constexpr ROP4 kConstantAlphaRop = 0xCACA;
int PrepareConstantAlphaBlend(SURFOBJ* dest, BLENDOBJ* blend, ROP4* rop4);

} // namespace Qvpf
