// Blends as masked blits, and the temporary surfaces they are drawn through.
#include "render/shell/MaskedBlits.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "render/shell/RmDrawing.h"
#include "render/shell/SurfaceBits.h"
#include "render/device/SurfacePdev.h"
#include "platform/DdiFormats.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Draws a blend by turning see-through pixels into cleared bits of a mask and handing source, copy
// and mask to RmMaskedBlt. The two entry points first check the device and the job's transparency
// method, then build a CMaskedBlitSurfaces on the stack: Make must succeed before a Build method
// runs, because those edit the copy and the mask in place. FindWhiteIndex supplies the value
// written into hidden pixels. A zero result from the render path leads to the matching engine
// call, so a failed allocation or a refused blit still gets drawn. Constant alpha needs no
// temporary surfaces and goes through RmBitBlt.
uint32_t BitsPerPixel(ULONG format)
{
    return static_cast<uint32_t>(QvPlatform::BitsOfFormat(format));
}


// Without a translation a colour stays as it is.
ULONG Translate(XLATEOBJ* xlate, ULONG color)
{
    return xlate != nullptr ? XLATEOBJ_iXlate(xlate, color) : color;
}

// Pixels are packed from the high end of a byte: at 1 bit, x = 10 is byte 1 shifted right by 5; at
// 4 bits, an even x is the high nibble. Wider pixels are read low byte first, so bytes 0x34 0x12
// give 0x1234.
ULONG ReadPixel(const BYTE* row, LONG x, uint32_t bits)
{
    switch (bits) {
    case 1:
        return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
        return (x & 1) != 0 ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    case 8:
        return row[x];
    case 16:
        return row[x * 2] | (row[x * 2 + 1] << 8);
    case 24:
        return row[x * 3] | (row[x * 3 + 1] << 8) | (row[x * 3 + 2] << 16);
    default: {
        ULONG value = 0;
        // Copying the bytes avoids an aligned 32-bit read, which the row address need not allow.
        std::memcpy(&value, row + static_cast<size_t>(x) * 4, 4);
        return value;
    }
    }
}

// Mirrors ReadPixel's packing. Below 8 bits the byte is read, merged and written back, since it
// also holds neighbouring pixels; at 1 bit, x = 10 changes only bit 0x20 of byte 1.
void WritePixel(BYTE* row, LONG x, uint32_t bits, ULONG value)
{
    switch (bits) {
    case 1: {
        const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
        row[x >> 3] = static_cast<BYTE>((value & 1) != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        break;
    }
    case 4:
        row[x >> 1] = static_cast<BYTE>((x & 1) != 0 ? (row[x >> 1] & 0xF0) | (value & 0xF)
                                                     : (row[x >> 1] & 0x0F) | ((value & 0xF) << 4));
        break;
    case 8:
        row[x] = static_cast<BYTE>(value);
        break;
    case 16:
        row[x * 2] = static_cast<BYTE>(value);
        row[x * 2 + 1] = static_cast<BYTE>(value >> 8);
        break;
    case 24:
        row[x * 3] = static_cast<BYTE>(value);
        row[x * 3 + 1] = static_cast<BYTE>(value >> 8);
        row[x * 3 + 2] = static_cast<BYTE>(value >> 16);
        break;
    default:
        std::memcpy(row + static_cast<size_t>(x) * 4, &value, 4);
        break;
    }
}

// lDelta is signed: in a bottom-up surface pvScan0 is the top row at the highest address and each
// next row lies lower. The offset is therefore computed in ptrdiff_t.
const BYTE* RowOf(const SURFOBJ& so, LONG y)
{
    return static_cast<const BYTE*>(so.pvScan0) + static_cast<ptrdiff_t>(y) * so.lDelta;
}

// Sets the last error only for an invalid device. A caller that returns 0 because the job's method
// is switched off leaves the last error alone.
RmPdev* BlendDevice(SURFOBJ* dest)
{
    RmPdev* pdev = RenderPdevOf(dest);
    if (IsValidRmPdev(pdev))
        return pdev;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
}

} // namespace

// The result must both look white and print white, so a candidate counts only if its translation
// is 0xFFFFFF. Without a translation the candidate is compared as it is: 24 and 32 bits yield
// 0xFFFFFF, while 16 bits yields kNoWhiteIndex because 0xFFFF is not 0xFFFFFF.
ULONG FindWhiteIndex(ULONG format, XLATEOBJ* xlate)
{
    const auto white = [&](ULONG candidate) { return Translate(xlate, candidate) == 0xFFFFFF; };
    switch (format) {
    case BMF_1BPP:
    case BMF_4BPP:
    case BMF_8BPP: {
        if (xlate == nullptr)
            return kNoWhiteIndex;
        ULONG palette[256] = {};
        const ULONG colors = ULONG{1} << BitsPerPixel(format);
        const ULONG count = XLATEOBJ_cGetPalette(xlate, XO_SRCPALETTE, colors, palette);
        // Both bounds matter: count is what the palette call reported, colors what the format can
        // index, for example 16 at 4 bits. The top byte of an entry is masked off before the
        // comparison.
        for (ULONG i = 0; i < count && i < colors; ++i)
            if ((palette[i] & 0xFFFFFF) == 0xFFFFFF && white(i))
                return i;
        return kNoWhiteIndex;
    }
    case BMF_16BPP:
        for (ULONG candidate : {0xFFFFu, 0x7FFFu, 0xFFFEu})
            if (white(candidate))
                return candidate;
        return kNoWhiteIndex;
    case BMF_24BPP:
        return white(0xFFFFFF) ? 0xFFFFFF : kNoWhiteIndex;
    case BMF_32BPP:
        for (ULONG candidate : {0xFFFFFFu, 0xFFFFFF00u})
            if (white(candidate))
                return candidate;
        return kNoWhiteIndex;
    default:
        return kNoWhiteIndex;
    }
}

// The copy comes first because it rejects a source without width or bits, so the mask is sized
// only from a source that passed.
bool CMaskedBlitSurfaces::Make(const SURFOBJ& source)
{
    if (!CopySurfaceBits(source) || !MakeOpaqueMask(source.sizlBitmap))
        return false;
    MakeMonoXlate();
    return true;
}

bool CMaskedBlitSurfaces::CopySurfaceBits(const SURFOBJ& source)
{
    const uint32_t bits = BitsPerPixel(source.iBitmapFormat);
    const LONG width = source.sizlBitmap.cx;
    // Rounds up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes. The clamp keeps a
    // negative width from becoming a huge unsigned number before the check below rejects it.
    const uint64_t rowBytes = (static_cast<uint64_t>(std::max(width, LONG{0})) * bits + 7) / 8;
    // The copy takes the source's bits whole: every row must lie inside them.
    if (bits == 0 || width <= 0 || source.pvBits == nullptr || !RowsLieInBits(source, rowBytes))
        return false;
    const auto* base = static_cast<const BYTE*>(source.pvBits);
    // The distance of the first row from the start of the bits is kept, so the copied lDelta still
    // fits. With 4 rows and lDelta -8, first is 24 and row 3 lands at offset 0 of the copy.
    const int64_t first = static_cast<const BYTE*>(source.pvScan0) - base;
    m_copyBits.Reset(static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, source.cjBits)));
    if (!m_copyBits)
        return false;
    std::memcpy(m_copyBits.Get(), base, source.cjBits);
    m_copy = source;
    m_copy.pvBits = m_copyBits.Get();
    m_copy.pvScan0 = m_copyBits.Get() + first;
    return true;
}

// Rows are packed to bytes without further alignment: a 10 by 3 mask has 2-byte rows and 6 bytes
// in all, and lDelta says so. Every bit starts as shown; Hide then clears the hidden ones.
bool CMaskedBlitSurfaces::MakeOpaqueMask(SIZEL size)
{
    const uint64_t maskRow = (static_cast<uint64_t>(std::max(size.cx, LONG{0})) + 7) / 8;
    const uint64_t maskBytes = maskRow * static_cast<uint64_t>(std::max(size.cy, LONG{0}));
    m_maskBits.Reset(static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, maskBytes)));
    if (!m_maskBits)
        return false;
    std::memset(m_maskBits.Get(), 0xFF, maskBytes);
    m_mask = SURFOBJ{};
    m_mask.sizlBitmap = size;
    m_mask.cjBits = static_cast<ULONG>(maskBytes);
    m_mask.pvBits = m_mask.pvScan0 = m_maskBits.Get();
    m_mask.lDelta = static_cast<LONG>(maskRow);
    m_mask.iBitmapFormat = BMF_1BPP;
    m_mask.iType = STYPE_BITMAP;
    m_mask.fjBitmap = BMF_TOPDOWN;
    return true;
}

// Mask bit 0 maps to black and bit 1 to white. pulXlate points into this object, so the object
// must stay in place and alive until the blit has returned.
void CMaskedBlitSurfaces::MakeMonoXlate()
{
    m_mono = XLATEOBJ{};
    m_mono.flXlate = XO_TABLE;
    m_mono.iSrcType = PAL_INDEXED;
    m_mono.iDstType = PAL_RGB;
    m_mono.cEntries = 2;
    m_mono.pulXlate = m_monoTable;
}

ULONG CMaskedBlitSurfaces::CopyPixel(LONG x, LONG y) const
{
    return ReadPixel(RowOf(m_copy, y), x, BitsPerPixel(m_copy.iBitmapFormat));
}

bool CMaskedBlitSurfaces::MaskBit(LONG x, LONG y) const
{
    return ReadPixel(RowOf(m_mask, y), x, 1) != 0;
}

void CMaskedBlitSurfaces::SetCopyPixel(LONG x, LONG y, ULONG value)
{
    WritePixel(const_cast<BYTE*>(RowOf(m_copy, y)), x, BitsPerPixel(m_copy.iBitmapFormat), value);
}

void CMaskedBlitSurfaces::ClearMaskBit(LONG x, LONG y)
{
    WritePixel(const_cast<BYTE*>(RowOf(m_mask, y)), x, 1, 0);
}

// The predicate sees a pixel before it is overwritten, and each pixel is visited once, so the
// white written here cannot affect a later test. With kNoWhiteIndex only the mask changes and the
// copy keeps its colours.
template <class Hidden>
void CMaskedBlitSurfaces::Hide(Hidden hidden, ULONG white)
{
    for (LONG y = 0; y < m_copy.sizlBitmap.cy; ++y)
        for (LONG x = 0; x < m_copy.sizlBitmap.cx; ++x) {
            if (!hidden(CopyPixel(x, y)))
                continue;
            ClearMaskBit(x, y);
            if (white != kNoWhiteIndex)
                SetCopyPixel(x, y, white);
        }
}

void CMaskedBlitSurfaces::BuildAlphaMask(ULONG white)
{
    // Alpha is the top byte, so its highest bit alone decides: 0x7FFFFFFF is hidden, 0x80000000
    // shows. This holds only for 32-bit pixels, which the caller checks first.
    Hide([](ULONG pixel) { return (pixel & 0x80000000u) == 0; }, white);
}

void CMaskedBlitSurfaces::BuildTransparencyMask(ULONG transparent, ULONG white)
{
    // Compares raw pixel values of the source format, before any colour translation, and the whole
    // value must match.
    Hide([&](ULONG pixel) { return pixel == transparent; }, white);
}

int AlphaBlendAsMaskedBlit(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                           RECTL* destRect, RECTL* sourceRect, BLENDOBJ* blend)
{
    RmPdev* pdev = BlendDevice(dest);
    if (pdev == nullptr || (pdev->jobOptions.transparencyMethod & kTransparencyAlphaBlend) == 0)
        return 0;
    if (source == nullptr || sourceRect == nullptr || blend == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int result = 0;
    if ((blend->BlendFunction.AlphaFormat & AC_SRC_ALPHA) != 0) {
        // Without a 32-bit source there is no alpha byte for BuildAlphaMask to test, so the engine
        // gets the blend directly.
        if (source->iBitmapFormat != BMF_32BPP)
            return EngAlphaBlend(dest, source, clip, xlate, destRect, sourceRect, blend);
        CMaskedBlitSurfaces temps;
        if (temps.Make(*source)) {
            const ULONG white = FindWhiteIndex(source->iBitmapFormat, xlate);
            temps.BuildAlphaMask(white);
            // The last argument is true exactly when hidden pixels of the copy were overwritten
            // with white. The untouched source is passed beside the copy.
            result = RmMaskedBlt(dest, source, temps.Copy(), temps.Mask(), clip, xlate,
                                 temps.MonoXlate(), destRect, sourceRect, white != kNoWhiteIndex);
        }
    } else {
        ROP4 rop4 = kConstantAlphaRop;
        // RmBitBlt gets a local copy of the rectangle, so the caller's sourceRect reaches the
        // engine unchanged if the fallback below runs.
        RECTL sourceCopy = *sourceRect;
        POINTL sourcePoint{sourceRect->left, sourceRect->top};
        // The blit runs only if PrepareConstantAlphaBlend succeeds, as that call may replace the
        // ROP through its pointer.
        result = PrepareConstantAlphaBlend(dest, blend, &rop4) != 0 &&
                 RmBitBlt(dest, source, nullptr, clip, xlate, destRect, &sourceCopy, &sourcePoint,
                          nullptr, nullptr, nullptr, rop4, EBltKind::StretchBltRop, nullptr,
                          HALFTONE) != FALSE;
    }
    // Reached with 0 when Make failed, the preparation failed or the render module did not draw.
    // The engine then gets the original arguments, never the temporary surfaces.
    if (result == 0)
        result = EngAlphaBlend(dest, source, clip, xlate, destRect, sourceRect, blend);
    return result;
}

int TransparentBltAsMaskedBlit(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                               RECTL* destRect, RECTL* sourceRect, ULONG transparent,
                               ULONG reserved)
{
    RmPdev* pdev = BlendDevice(dest);
    if (pdev == nullptr || (pdev->jobOptions.transparencyMethod & kTransparencyTransparentBlt) == 0)
        return 0;
    // The engine is not handed a blit without its source either.
    if (source == nullptr || sourceRect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int result = 0;
    // A format without a pixel size cannot be read by ReadPixel, so no surfaces are made for it.
    if (BitsPerPixel(source->iBitmapFormat) == 0)
        return EngTransparentBlt(dest, source, clip, xlate, destRect, sourceRect, transparent,
                                 reserved);
    CMaskedBlitSurfaces temps;
    if (temps.Make(*source)) {
        const ULONG white = FindWhiteIndex(source->iBitmapFormat, xlate);
        temps.BuildTransparencyMask(transparent, white);
        result = RmMaskedBlt(dest, source, temps.Copy(), temps.Mask(), clip, xlate,
                             temps.MonoXlate(), destRect, sourceRect, white != kNoWhiteIndex);
    }
    if (result == 0)
        result = EngTransparentBlt(dest, source, clip, xlate, destRect, sourceRect, transparent,
                                   reserved);
    return result;
}

} // namespace Qvpf
