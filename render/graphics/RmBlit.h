// Bit-block transfers sorted by their four-byte ROP: black and white fills, pattern fills, source
// images with their ROP3 and brush, and everything else handed back to the graphics engine;
// masked blits as plain passes and constant alpha as a copy, nothing or a dither mesh.
#pragma once

#include <cstdint>

#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

// How a blit reached the blit writer: stretch calls go back to the engine as stretches.
inline constexpr uint32_t kBlitStretch = 1;
inline constexpr uint32_t kBlitStretchRop = 3;
inline constexpr uint32_t kBlitMaskedPass = 4;

// How the last blit was handled, for the run command's report.
enum class EBlitHandling
{
    Fill,
    Pattern,
    Image,
    Engine,
    Nothing
};
struct BlitReportEntry
{
    ROP4 rop4 = 0;
    EBlitHandling handling = EBlitHandling::Nothing;
    SIZEL source{};
    SIZEL reduced{}; // the source's size when not reduced
};
using BlitReportSink = void (*)(const BlitReportEntry& entry, void* context);
// Tells `sink` of every blit from now on (null: nobody).
void SetBlitReportSink(BlitReportSink sink, void* context);

// The blit hooks' common body on the render device of the target. TRUE or FALSE.
BOOL DrawBlit(RmPdev* pdev, SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
              XLATEOBJ* xlate, RECTL* destRect, RECTL* sourceRect, POINTL* sourcePoint,
              POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4, uint32_t kind,
              COLORADJUSTMENT* colorAdjust, ULONG mode);

// A source image of `size` pixels at `sourcePoint` drawn into `target` with `rop3`. TRUE or
// FALSE.
BOOL RmBltImage(RmPdev* pdev, CLIPOBJ* clip, SURFOBJ* source, SIZEL size, POINTL sourcePoint,
                const RECTL& target, XLATEOBJ* xlate, BRUSHOBJ* brush, POINTL* brushOrigin,
                uint8_t rop3);

// Transparency as plain blits: with `whiteIndex` the mask ORed in and the prepared copy ANDed
// over it, else the source XORed, the mask cleared and the source XORed again. The AND of the
// passes.
int DrawMaskedBlit(RmPdev* pdev, SURFOBJ* dest, SURFOBJ* source, SURFOBJ* copy, SURFOBJ* mask,
                   CLIPOBJ* clip, XLATEOBJ* xlate, XLATEOBJ* monoXlate, RECTL* destRect,
                   RECTL* sourceRect, bool whiteIndex);

// A constant-alpha source-over blend: 255 a source copy (ROP 0xCCCC), 0 nothing (0xAAAA), else
// the alpha's dither mesh as the brush for the ROP the caller holds. 1 when the caller may blit
// with `*rop4`, 0 when it must fall back.
int PrepareConstantAlpha(RmPdev* pdev, const BLENDOBJ* blend, ROP4* rop4);

} // namespace Qvpf
