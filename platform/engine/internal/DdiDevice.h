// A driver's device as the engine sees it: its function table and device object, the engine's
// handle for it, and the recorded calls into it. The drawing calls go to the driver when the
// surface hooks them and to the engine's own services otherwise, as GDI sends them.
#pragma once

#include <cstdint>
#include <map>

#include "platform/WinDdi.h"
#include "platform/engine/internal/EngObjects.h"

namespace QvPlatform {

class CDdiDevice
{
public:
    // table: the driver's functions (copied); dhpdev: what the driver's calls receive.
    CDdiDevice(uint32_t number, const DRVENABLEDATA& table, DHPDEV dhpdev);
    ~CDdiDevice();
    CDdiDevice(const CDdiDevice&) = delete;
    CDdiDevice& operator=(const CDdiDevice&) = delete;

    [[nodiscard]] HDEV Handle() const
    {
        return reinterpret_cast<HDEV>(const_cast<CDdiDevice*>(this));
    }
    [[nodiscard]] DHPDEV Pdev() const { return m_dhpdev; }
    [[nodiscard]] uint32_t Number() const { return m_number; }
    [[nodiscard]] bool Has(ULONG index) const { return m_functions.count(index) != 0; }
    // The colours of the device's surfaces (DEVINFO.hpalDefault).
    void SetPalette(const CColorFormat& format) { m_palette = format; }
    [[nodiscard]] const CColorFormat& Palette() const { return m_palette; }

    // Document and page calls; a function missing from the table answers TRUE (ULONG 0 for the
    // escape) without a call.
    BOOL StartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId);
    BOOL EndDoc(SURFOBJ* pso, FLONG fl);
    BOOL StartPage(SURFOBJ* pso);
    BOOL SendPage(SURFOBJ* pso);
    ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

    // Font queries; null, FALSE or GDI_ERROR (-1) when the table has no such function.
    IFIMETRICS* QueryFont(ULONG iFace, ULONG_PTR* id);
    PVOID QueryFontTree(ULONG iFace, ULONG iMode, ULONG_PTR* id);
    LONG QueryFontData(FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                       ULONG cjSize);
    BOOL QueryAdvanceWidths(FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths, ULONG cGlyphs);
    ULONG GetGlyphMode(FONTOBJ* pfo);

    // The brush's realization through DrvRealizeBrush; false when the driver has none or fails.
    bool RealizeBrush(CEngBrush& brush, SURFOBJ* target);

    // The copy that moves a band between a device surface and an engine bitmap.
    BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                  POINTL* pptlSrc);

    // The driver's function at the index, null when its table has none.
    [[nodiscard]] PFN Function(ULONG index) const;

private:
    uint32_t m_number;
    std::map<ULONG, PFN> m_functions;
    DHPDEV m_dhpdev;
    CColorFormat m_palette;
};

// The device behind an engine handle, or null.
CDdiDevice* FindDevice(HDEV hdev);
// The device whose surface this is and whether the surface hooks the flag.
CDdiDevice* HookingDevice(const SURFOBJ* pso, FLONG hook);

// The drawing calls as GDI makes them on a surface: to the driver when it hooks them, else to
// the engine.
namespace Ddi {
BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
              MIX mix, FLONG flOptions);
BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                       LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                       FLONG flOptions);
BOOL LineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
            RECTL* prclBounds, MIX mix);
BOOL BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
            RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
            ROP4 rop4);
BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
              POINTL* pptlSrc);
BOOL StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                POINTL* pptlMask, ULONG iMode);
BOOL StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);
BOOL PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
            COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
            ULONG iMode);
BOOL AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                    RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved);
BOOL GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                  PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg,
                  ULONG ulMode);
BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
             RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
} // namespace Ddi

} // namespace QvPlatform
