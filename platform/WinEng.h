// The graphics engine's services to a printer driver: surfaces and palettes, the engine's own
// drawing (the fall-backs of calls a driver does not handle itself), and the services that read
// the objects of a call (clip, brush, colour translation, transform, path, string, font).
//
// Emulation notes:
// - Engine bitmaps are drawn with pixman, paths and glyphs with cairo on the same pixels; 1-, 4-
//   and 8-bit bitmaps go through their palette (PAL_INDEXED; none: the standard grey ramp).
//   GDI draws without anti-aliasing, and so does the engine.
// - On a device surface (STYPE_DEVICE) the drawing services work as GDI does: the band the call
//   covers is read back from the driver (its DrvCopyBits from the device surface into an engine
//   bitmap), drawn there and sent back (DrvCopyBits into the device surface, with the call's
//   clip). They fail when the driver hooks no DrvCopyBits.
// - Every service call and the band it drew, every surface, palette, path, clip and realized
//   brush made and freed, is recorded (platform/emu/EmuRender.h).
#pragma once

#include "platform/WinDdi.h"

extern "C" {

// Surfaces. EngCreateBitmap: width and height above 0, a BMF_ format of 1 to 32 bits; lWidth is
// the row step in bytes (0: the least multiple of 4 that holds a row; with pvBits given the
// caller's bits are used and must hold lWidth x height bytes). Rows are bottom up unless
// BMF_TOPDOWN. New bits are zero unless BMF_NOZEROINIT.
HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// A device surface of the driver: dhsurf is the driver's own value, iFormatCompat the format the
// engine reads it back in.
HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Binds a surface to the device hdev; flHooks names the calls the driver takes (HOOK_ flags).
BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL APIENTRY EngDeleteSurface(HSURF hsurf);
// Each lock wants its unlock; a locked surface is not deleted until it is unlocked.
SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf);
VOID APIENTRY EngUnlockSurface(SURFOBJ* pso);
// Fills the rectangle (cut to the surface) with the colour in the surface's format.
BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes: PAL_INDEXED (cColors colours 0x00BBGGRR), PAL_BITFIELDS (the three masks), PAL_RGB
// or PAL_BGR (no colours).
HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed,
                                   FLONG flGreen, FLONG flBlue);
BOOL APIENTRY EngDeletePalette(HPALETTE hpal);

// The engine's drawing: the same arguments as the driver calls of platform/WinDdi.h.
BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDest, POINTL* pptlSrc);
BOOL APIENTRY EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                               BRUSHOBJ* pbo, ROP4 rop4);
BOOL APIENTRY EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx,
                        RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL APIENTRY EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
BOOL APIENTRY EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor,
                                ULONG ulReserved);
BOOL APIENTRY EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode);
BOOL APIENTRY EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix);
BOOL APIENTRY EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                            POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL APIENTRY EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                   POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
// Draws the glyphs of a TrueType font; device-font glyphs are asked of the driver
// (DrvQueryFontData QFD_GLYPHANDBITMAP) and drawn when it gives bitmaps.
BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix);

// Clip objects a driver makes for its own calls, trivial until it sets rclBounds and
// iDComplexity DC_RECT.
CLIPOBJ* APIENTRY EngCreateClip();
VOID APIENTRY EngDeleteClip(CLIPOBJ* pco);
// Starts an enumeration of the clip's rectangles (iType CT_RECTANGLES; iDirection CD_ANY or
// CD_RIGHTDOWN, the order given). With bAll false, or a limit of 0, the count is not computed
// and the result is 0xFFFFFFFF.
ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection,
                                  ULONG cLimit);
// Fills an ENUMRECTS of cj bytes; TRUE while more rectangles follow.
BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
// The clip's region as a path of closed rectangles (freed with EngDeletePath); null for a
// trivial clip.
PATHOBJ* APIENTRY CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
VOID APIENTRY EngDeletePath(PATHOBJ* ppo);

// Paths.
VOID APIENTRY PATHOBJ_vEnumStart(PATHOBJ* ppo);
// Gives the next record; TRUE while more follow (FALSE with the last one, or with count 0
// when the path is empty).
BOOL APIENTRY PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
VOID APIENTRY PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);

// Brushes. The realization is memory the engine keeps with the brush and frees with it.
PVOID APIENTRY BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
// The driver's realization, made by its DrvRealizeBrush on first use; null for a solid brush
// or when the driver cannot realize it.
PVOID APIENTRY BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
// iSolidColor, or the colour asked of the application (0x00BBGGRR) with BR_ORIGCOLOR.
ULONG APIENTRY BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Colour translation: a source index or colour to the destination's; null translates nothing.
ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
// Copies up to cPal entries of the source or destination palette (XO_SRCPALETTE,
// XO_DESTPALETTE) and answers how many; with a null buffer, how many there are.
ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);
ULONG* APIENTRY XLATEOBJ_piVector(XLATEOBJ* pxlo);

// Transforms: the matrix with its complexity (GX_), and points through it.
ULONG APIENTRY XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
BOOL APIENTRY XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn,
                                   PVOID pvOut);

// Strings. STROBJ_bEnum gives the next run of positions; TRUE while more runs follow.
VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro);
BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);

// Fonts. FONTOBJ_pifi: the font's metrics (device fonts: the driver's). FONTOBJ_cGetGlyphs:
// for FO_GLYPHBITS, one glyph's GLYPHDATA with its 1-bit bitmap (rasterised at the font's size,
// with its simulations), valid until the next call for the font; answers 1, or 0.
IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo);
PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile);
ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                  PVOID* ppvGlyph);
// Notional (font design units) to device.
XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo);
FD_GLYPHSET* APIENTRY FONTOBJ_pfdg(FONTOBJ* pfo);
// The number of glyph handles; with a buffer, the handles.
ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);

// A glyph set of cChars characters from nFirstChar in the code page (0: the ANSI code page),
// each character's glyph handle its code; global memory the caller frees with GlobalFree.
FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
// A resource of the module (iName and iType integer ids): its bytes and size; null when absent.
PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

// Code pages: the ANSI code page of the machine.
VOID APIENTRY EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                     PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                     ULONG BytesInUnicodeString);
VOID APIENTRY EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                     PULONG BytesInUnicodeString, LPSTR MultiByteString,
                                     ULONG BytesInMultiByteString);
INT APIENTRY EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                    LPSTR MultiByteString, INT BytesInMultiByteString);
INT APIENTRY EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                    LPSTR MultiByteString, INT BytesInMultiByteString);
VOID APIENTRY EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);

} // extern "C"
