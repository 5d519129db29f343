// Alpha blends and transparent blits drawn as masked blits: a copy of the source, a 1-bit mask of
// the pixels that show and its two-entry colour table, handed to the render module; the engine
// draws what cannot go that way.
#pragma once

#include <cstdint>

#include "core/util/CHandleOwner.h"
#include "platform/WinDdi.h"

namespace Qvpf {

inline constexpr ULONG kNoWhiteIndex = 0xFFFFFFFF;

// The pixel value of source format `format` (BMF_1BPP .. BMF_32BPP) that `xlate` turns into white
// (0xFFFFFF): for indexed formats the index of white in the source palette, for the others the
// first of their whites that translates; kNoWhiteIndex when none does.
[[nodiscard]] ULONG FindWhiteIndex(ULONG format, XLATEOBJ* xlate);

// The temporary surfaces of one masked blit, freed with it: the source's descriptor with bits of
// its own (global memory), an all-ones top-down 1-bit mask of the source's size with rows of
// (width + 7) / 8 bytes, and the mask's colour table {0, 0xFFFFFF}.
class CMaskedBlitSurfaces
{
public:
    // False for a source whose rows do not lie in its bits, or without memory.
    [[nodiscard]] bool Make(const SURFOBJ& source);

    SURFOBJ* Copy() { return &m_copy; }
    SURFOBJ* Mask() { return &m_mask; }
    XLATEOBJ* MonoXlate() { return &m_mono; }

    // Clears the mask bit of every pixel of the (32-bit) copy whose alpha is below 0x80, and
    // writes `white` into the pixel unless it is kNoWhiteIndex.
    void BuildAlphaMask(ULONG white);
    // The same for every pixel equal to `transparent`.
    void BuildTransparencyMask(ULONG transparent, ULONG white);

    [[nodiscard]] ULONG CopyPixel(LONG x, LONG y) const;
    [[nodiscard]] bool MaskBit(LONG x, LONG y) const;

private:
    // The source's descriptor over a copy of its bits.
    [[nodiscard]] bool CopySurfaceBits(const SURFOBJ& source);
    // The all-ones mask of the size.
    [[nodiscard]] bool MakeOpaqueMask(SIZEL size);
    // The mask's black-and-white colour table.
    void MakeMonoXlate();
    void SetCopyPixel(LONG x, LONG y, ULONG value);
    void ClearMaskBit(LONG x, LONG y);
    template <class Hidden>
    void Hide(Hidden hidden, ULONG white);

    SURFOBJ m_copy{};
    CGlobalMemory<BYTE> m_copyBits;
    SURFOBJ m_mask{};
    CGlobalMemory<BYTE> m_maskBits;
    ULONG m_monoTable[2] = {0, 0xFFFFFF};
    XLATEOBJ m_mono{};
};

// DrvAlphaBlend's work. 0 with nothing drawn when the job's transparency method has no alpha
// blending (or there is no valid render device, or no source rectangle: ERROR_INVALID_PARAMETER).
// Per-pixel alpha of a 32-bit source goes as a masked blit of the pixels at least half opaque,
// other per-pixel sources to EngAlphaBlend; constant alpha goes as a blit with the blend's ROP.
// What the render module does not draw, EngAlphaBlend does. Else the result drawn.
int AlphaBlendAsMaskedBlit(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                           RECTL* destRect, RECTL* sourceRect, BLENDOBJ* blend);
// DrvTransparentBlt's work, the same way: a masked blit of the pixels that are not the
// transparent colour, for 1- to 32-bit sources; EngTransparentBlt otherwise.
int TransparentBltAsMaskedBlit(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                               RECTL* destRect, RECTL* sourceRect, ULONG transparent,
                               ULONG reserved);

} // namespace Qvpf
