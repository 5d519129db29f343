// A rendering plug-in that reports what it receives: every call of the core and every DDI call
// becomes a line of the print job, written as the plug-in reads the call's objects through the
// engine's services. The sample driver's tests and host programs load it by name from an OEM
// .ini file, as the core loads rendplug.dll.
//
// Printer data of the printer (key "PrinterDriverData") sets what it offers:
// - "ProbeHooks" (DWORD): the HOOK_ flags DriverDMS answers (default: all 13 of 0x3A5EF);
// - "ProbeGraphicsCaps" (DWORD): DEVINFO's flGraphicsCaps (default 0x11F);
// - "ProbeResolution" (DWORD): the device's dots per inch (default 300);
// - "ProbeFonts" (DWORD): the number of device fonts, 0 to 2 (default 2).
#include <atomic>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/base/ComObject.h"
#include "platform/WinCom.h"
#include "platform/WinDdi.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/WinOemUni.h"
#include "platform/WinSpool.h"

namespace {

// Acts as a print driver's rendering plug-in whose output is a readable log of the calls it gets.
// The class factory hands out the plug-in object; the core gives it its interfaces, takes the hook
// table from EnableDriver and lets EnablePDEV build the per-device state the hooks find again
// through the surface. Document and page events are written straight to the spooler, drawing calls
// through the core's spool buffer, and both stay silent unless a job is running. Publishing the
// core's interface must come before EnablePDEV, which copies the pointer that drawing output
// needs.
constexpr DWORD kSignature = 0x51505242; // 'QPRB'
constexpr DWORD kVersion = 0x00010000;
constexpr ULONG kEscapeEcho = 0x5150; // the probe's own escape: its input comes back
// Counts live plug-in objects; DllCanUnloadNow allows unloading only at zero.
std::atomic<LONG> g_objects{0};
// Shared by both device fonts and by all devices, so no single device may free it.
FD_GLYPHSET* g_glyphSet = nullptr; // made on first use, freed at unload

// A missing value, one of another type, or one larger than four bytes gives the fallback. A stored
// 0 is a real answer: "ProbeFonts" set to 0 means no device fonts, not the default two.
DWORD PrinterDword(HANDLE printer, const char16_t* name, DWORD fallback)
{
    DWORD type = 0, value = 0, needed = 0;
    if (GetPrinterDataW(printer, const_cast<LPWSTR>(name), &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof(value), &needed) != ERROR_SUCCESS ||
        type != REG_DWORD)
        return fallback;
    return value;
}

// Takes a count and not a terminated string, because the glyph text of a STROBJ is described by
// its count. A failed size query gives an empty string.
std::string Utf8(const WCHAR* text, size_t count)
{
    if (text == nullptr || count == 0)
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), nullptr, 0,
                                      nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(count), out.data(), n, nullptr, nullptr);
    return out;
}

// The attribute lets the compiler check the arguments against the format string, which the
// variadic signature alone would not do.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // One call yields at most 511 characters; vsnprintf cuts the rest and still terminates the
    // text. Long or unbounded parts are therefore better joined with + outside the call, as the
    // TextOut hook does with its text run.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

// A device font: its IFIMETRICS block with the names after it.
struct CDeviceFont
{
    // The bytes live on the heap, so a pointer into the block survives moving the CDeviceFont, for
    // example when the fonts vector grows.
    std::vector<BYTE> block;
    bool fixed = false;
};

// Builds one contiguous block, since IFIMETRICS refers to its names by byte offsets from its own
// start and not by pointers. Apart from pitch, width and family flags, the two fonts share the
// same made-up metrics on a 1000-unit em.
CDeviceFont MakeDeviceFont(const char16_t* name, bool fixed)
{
    CDeviceFont font;
    font.fixed = fixed;
    const size_t length = std::char_traits<char16_t>::length(name);
    // Room for the family name and the face name, each with a terminator of two bytes. For
    // "Courier" that is (7 + 1) * 2 * 2 = 32 bytes after the structure. Filling with zeros
    // supplies both terminators, so the copies below move only the letters.
    font.block.assign(sizeof(IFIMETRICS) + (length + 1) * 2 * 2, 0);
    auto* m = reinterpret_cast<IFIMETRICS*>(font.block.data());
    m->cjThis = static_cast<ULONG>(font.block.size());
    m->dpwszFamilyName = sizeof(IFIMETRICS);
    // The face name starts after the family name and its terminator: 16 bytes further on for
    // "Courier".
    m->dpwszFaceName = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + (length + 1) * 2);
    std::memcpy(font.block.data() + m->dpwszFamilyName, name, length * 2);
    std::memcpy(font.block.data() + m->dpwszFaceName, name, length * 2);
    m->jWinCharSet = 0;
    m->jWinPitchAndFamily = fixed ? (FIXED_PITCH | FF_MODERN) : (VARIABLE_PITCH | FF_SWISS);
    m->usWinWeight = 400;
    m->flInfo = FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED | FM_INFO_ARB_XFORMS |
                (fixed ? FM_INFO_CONSTANT_WIDTH | FM_INFO_OPTICALLY_FIXED_PITCH : 0);
    m->fsSelection = FM_SEL_REGULAR;
    m->fwdUnitsPerEm = 1000;
    m->fwdWinAscender = 800;
    m->fwdWinDescender = 200;
    m->fwdMacAscender = 800;
    m->fwdMacDescender = -200;
    m->fwdTypoAscender = 800;
    m->fwdTypoDescender = -200;
    // These widths should stay in step with CharWidth, which supplies the real advances: 600 for
    // the fixed font, 400 to 800 for the other.
    m->fwdAveCharWidth = fixed ? 600 : 500;
    m->fwdMaxCharInc = fixed ? 600 : 900;
    m->fwdUnderscoreSize = 50;
    m->fwdUnderscorePosition = -100;
    m->fwdStrikeoutSize = 50;
    m->fwdStrikeoutPosition = 250;
    // The range 0x20 to 0x7E is the same one ProbeQueryFontTree builds its glyph set for; change
    // both together. The default character is '?' and the break character the space.
    m->chFirstChar = 0x20;
    m->chLastChar = 0x7E;
    m->chDefaultChar = 0x3F;
    m->chBreakChar = 0x20;
    m->wcFirstChar = 0x20;
    m->wcLastChar = 0x7E;
    m->wcDefaultChar = 0x3F;
    m->wcBreakChar = 0x20;
    m->ptlBaseline = {1, 0};
    m->ptlAspect = {300, 300};
    m->ptlCaret = {0, 1};
    m->rclFontBox = {0, 800, fixed ? 600 : 900, -200};
    std::memcpy(m->achVendId, "QPRB", 4);
    return font;
}

// The width of a character of a device font, font units of a 1000-unit em.
int CharWidth(bool fixed, WCHAR c)
{
    return fixed ? 600 : 400 + (c % 5) * 100;
}

// The state of one device, made in EnablePDEV and deleted in DisablePDEV. It owns the palette and
// the font blocks; the printer handle belongs to the core, and the helper is borrowed from the
// plug-in object without a reference of its own.
struct CProbePdev
{
    HANDLE printer = nullptr;
    IPrintOemDriverUni* helper = nullptr;
    DWORD hooks = 0x3A5EF;
    HPALETTE palette = nullptr;
    std::vector<CDeviceFont> fonts;
    // 0 means no job is running, and both writers then drop their lines. Set by StartDoc, moved by
    // ResetPDEV and cleared by EndDoc.
    DWORD jobId = 0;
};

// The handle the hooks receive is the core's PDEVOBJ, whose pdevOEM field holds what EnablePDEV
// returned.
CProbePdev* PdevOf(DHPDEV dhpdev)
{
    auto* devobj = reinterpret_cast<PDEVOBJ>(dhpdev);
    return devobj != nullptr ? static_cast<CProbePdev*>(devobj->pdevOEM) : nullptr;
}

// Gives null for a surface without a device, such as an engine bitmap; the writers accept that and
// write nothing.
CProbePdev* PdevOf(SURFOBJ* pso)
{
    return pso != nullptr ? PdevOf(pso->dhpdev) : nullptr;
}

// Document lines go straight to the spooler, on the core's printer handle.
void WriteLine(CProbePdev* pdev, const std::string& line)
{
    if (pdev == nullptr || pdev->jobId == 0)
        return;
    std::string text = line + "\n";
    DWORD written = 0;
    WritePrinter(pdev->printer, text.data(), static_cast<DWORD>(text.size()), &written);
}

// Drawing lines go through the core's spool buffer.
void WriteDrawing(SURFOBJ* pso, const std::string& line)
{
    CProbePdev* pdev = PdevOf(pso);
    // The helper is null when the core had not published its driver interface before EnablePDEV;
    // drawing lines are then dropped while document lines still work.
    if (pdev == nullptr || pdev->jobId == 0 || pdev->helper == nullptr)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    pdev->helper->DrvWriteSpoolBuf(reinterpret_cast<PDEVOBJ>(pso->dhpdev),
                                   const_cast<char*>(text.data()), static_cast<DWORD>(text.size()),
                                   &written);
}

std::string Rect(const RECTL* r)
{
    return r != nullptr ? Format("(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom) : "null";
}

std::string Clip(CLIPOBJ* pco)
{
    // A missing clip object and a trivial one mean the same thing here: no clipping applies.
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL)
        return "trivial";
    if (pco->iDComplexity == DC_RECT)
        return "rect" + Rect(&pco->rclBounds);
    // A complex region comes in batches of up to 8 rectangles, and only their number is reported.
    // A region of 10 gives a batch of 8 and one of 2, printed as "complex:10".
    CLIPOBJ_cEnumStart(pco, TRUE, CT_RECTANGLES, CD_ANY, 0);
    struct
    {
        ULONG c;
        RECTL r[8];
    } batch{};
    ULONG total = 0;
    for (bool more = true; more;) {
        more = CLIPOBJ_bEnum(pco, sizeof(batch), reinterpret_cast<ULONG*>(&batch)) != FALSE;
        total += batch.c;
        // Ends the loop on an empty batch even if the engine says more is to come, so the loop
        // cannot spin without progress.
        if (batch.c == 0)
            break;
    }
    return Format("complex:%u", total);
}

std::string Path(PATHOBJ* ppo)
{
    if (ppo == nullptr)
        return "path=null";
    // Restarts the enumeration, so the result does not depend on what was read from the path
    // earlier.
    PATHOBJ_vEnumStart(ppo);
    ULONG records = 0, points = 0;
    bool beziers = false;
    POINTFIX first{};
    for (bool more = true; more;) {
        PATHDATA data{};
        more = PATHOBJ_bEnum(ppo, &data) != FALSE;
        // Must come before the first point is read, as an empty record has no points to read.
        if (data.count == 0)
            break;
        if (records == 0)
            first = data.pptfx[0];
        ++records;
        points += data.count;
        beziers = beziers || (data.flags & PD_BEZIERS);
    }
    return Format("records=%u points=%u beziers=%d first=(%d,%d)", records, points, beziers ? 1 : 0,
                  first.x, first.y);
}

std::string Brush(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return "brush=none";
    // 0xFFFFFFFF marks a brush that is not a solid colour and has to be realized by the driver.
    if (pbo->iSolidColor != 0xFFFFFFFF)
        return Format("brush=0x%06X", pbo->iSolidColor);
    // If the brush is not yet realized, the engine calls ProbeRealizeBrush from inside this call.
    // Its "RealizeBrush" line thus comes out before the line of the drawing call that is still
    // being put together.
    const auto* realized = static_cast<const ULONG*>(BRUSHOBJ_pvGetRbrush(pbo));
    if (realized == nullptr)
        return "brush=unrealized";
    // The four values are the record ProbeRealizeBrush stores; the order there and here must
    // agree.
    return Format("brush=realized(hatch=%u %ux%u format=%u)", realized[0], realized[1], realized[2],
                  realized[3]);
}

// Non-white pixels of a 24-bit engine bitmap's rectangle (what an unhooked call drew).
ULONG Ink(SURFOBJ* pso, const RECTL& r)
{
    // Other bitmap formats count as 0, so an ink of 0 proves an empty area only for 24-bit
    // bitmaps.
    if (pso == nullptr || pso->pvScan0 == nullptr || pso->iBitmapFormat != BMF_24BPP)
        return 0;
    ULONG ink = 0;
    // The rectangle is cut to the bitmap on all four sides, since a caller's rectangle may reach
    // past it.
    for (LONG y = std::max(0L, static_cast<long>(r.top)); y < r.bottom && y < pso->sizlBitmap.cy;
         ++y) {
        // lDelta is signed: in a bottom-up bitmap it is negative, and pvScan0 still points to the
        // top row.
        const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + y * pso->lDelta;
        for (LONG x = std::max(0L, static_cast<long>(r.left));
             x < r.right && x < pso->sizlBitmap.cx; ++x)
            if ((row[3 * x] & row[3 * x + 1] & row[3 * x + 2]) != 0xFF)
                ++ink;
    }
    return ink;
}

// DDI hooks.

BOOL APIENTRY ProbeStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId)
{
    CProbePdev* pdev = PdevOf(pso);
    if (pdev == nullptr)
        return FALSE;
    // Must be set before the line is written, because WriteLine drops everything while the job id
    // is 0.
    pdev->jobId = jobId;
    const size_t length = docName != nullptr ? std::char_traits<char16_t>::length(docName) : 0;
    WriteLine(pdev, Format("StartDoc job=%u doc=%s", jobId, Utf8(docName, length).c_str()));
    return TRUE;
}

BOOL APIENTRY ProbeEndDoc(SURFOBJ* pso, FLONG fl)
{
    CProbePdev* pdev = PdevOf(pso);
    if (pdev == nullptr)
        return FALSE;
    WriteLine(pdev, Format("EndDoc flags=%u", fl));
    // Cleared after the last line for the same reason; later calls on this device then leave no
    // trace in the output.
    pdev->jobId = 0;
    return TRUE;
}

BOOL APIENTRY ProbeStartPage(SURFOBJ* pso)
{
    WriteLine(PdevOf(pso), "StartPage");
    return TRUE;
}

BOOL APIENTRY ProbeSendPage(SURFOBJ* pso)
{
    WriteLine(PdevOf(pso), "SendPage");
    return TRUE;
}

// Like most drawing hooks here, it only reports and returns TRUE, which tells the engine the call
// is done, so no marks are made. The arguments are built before WriteDrawing looks at the job, so
// the path is enumerated and the brush realized even when the line is dropped.
BOOL APIENTRY ProbeStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ* pbo,
                              POINTL*, LINEATTRS* la, MIX mix)
{
    WriteDrawing(
        pso, "StrokePath " + Path(ppo) + " clip=" + Clip(pco) + " " + Brush(pbo) +
                 Format(" geometric=%d mix=0x%X", la != nullptr && (la->fl & LA_GEOMETRIC), mix));
    return TRUE;
}

BOOL APIENTRY ProbeFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*,
                            MIX mix, FLONG fill)
{
    WriteDrawing(pso, "FillPath " + Path(ppo) + " clip=" + Clip(pco) + " " + Brush(pbo) +
                          Format(" mix=0x%X fill=%u", mix, fill));
    return TRUE;
}

BOOL APIENTRY ProbeStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*,
                                     BRUSHOBJ* pboStroke, LINEATTRS*, BRUSHOBJ* pboFill, POINTL*,
                                     MIX mix, FLONG fill)
{
    WriteDrawing(pso, "StrokeAndFillPath " + Path(ppo) + " clip=" + Clip(pco) +
                          " stroke:" + Brush(pboStroke) + " fill:" + Brush(pboFill) +
                          Format(" mix=0x%X fill=%u", mix, fill));
    return TRUE;
}

BOOL APIENTRY ProbeLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                          LONG y2, RECTL* prclBounds, MIX mix)
{
    WriteDrawing(pso, Format("LineTo (%d,%d)-(%d,%d) clip=", x1, y1, x2, y2) + Clip(pco) + " " +
                          Brush(pbo));
    // The engine draws the line, as GDI would without the hook.
    return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

// Serves two directions. From a device surface to a bitmap the engine is reading the page back;
// from a bitmap to the device it delivers finished pixels, which is how the result of a call the
// probe did not hook shows up.
BOOL APIENTRY ProbeCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ*,
                            RECTL* prclDest, POINTL* pptlSrc)
{
    if (psoDest == nullptr || psoSrc == nullptr || prclDest == nullptr)
        return FALSE;
    // The report goes to the source surface here, as that is the one belonging to the device. The
    // target is filled with white so the engine goes on with defined pixels.
    if (psoSrc->iType != STYPE_BITMAP) {
        // Read back from the device: the page holds nothing the engine could see.
        WriteDrawing(psoSrc, "CopyBits readback " + Rect(prclDest));
        return EngEraseSurface(psoDest, prclDest, 0xFFFFFFFF);
    }
    // The source area has the size of the target, moved to the source point. Target
    // (100,50,300,150) with source point (10,20) gives (10,20,210,120); without a point it starts
    // at (0,0).
    const RECTL source{pptlSrc != nullptr ? pptlSrc->x : 0, pptlSrc != nullptr ? pptlSrc->y : 0,
                       (pptlSrc != nullptr ? pptlSrc->x : 0) + prclDest->right - prclDest->left,
                       (pptlSrc != nullptr ? pptlSrc->y : 0) + prclDest->bottom - prclDest->top};
    WriteDrawing(psoDest, "CopyBits " + Rect(prclDest) + " clip=" + Clip(pco) +
                              Format(" ink=%u", Ink(psoSrc, source)));
    return TRUE;
}

BOOL APIENTRY ProbeBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclTrg, POINTL*, POINTL*, BRUSHOBJ* pbo, POINTL*, ROP4 rop4)
{
    // Operations without a source, such as plain pattern fills, report "none".
    std::string source = "none";
    // xlate0 is what the colour translation makes of source value 0, which shows how the source's
    // colours or palette map to the device.
    if (psoSrc != nullptr)
        source = Format("%dx%d format=%u xlate0=0x%X", psoSrc->sizlBitmap.cx, psoSrc->sizlBitmap.cy,
                        psoSrc->iBitmapFormat, XLATEOBJ_iXlate(pxlo, 0));
    WriteDrawing(psoTrg, "BitBlt " + Rect(prclTrg) + Format(" rop4=0x%X src=", rop4) + source +
                             " clip=" + Clip(pco) + " " + Brush(pbo));
    return TRUE;
}

// Source and target rectangles are both printed, so the scaling can be read from the line. A
// missing source surface is reported as format 0.
BOOL APIENTRY ProbeStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*,
                              COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc, POINTL*,
                              ULONG iMode)
{
    WriteDrawing(psoDest, "StretchBlt " + Rect(prclDest) + " from " + Rect(prclSrc) +
                              Format(" format=%u mode=%u",
                                     psoSrc != nullptr ? psoSrc->iBitmapFormat : 0, iMode) +
                              " clip=" + Clip(pco));
    return TRUE;
}

BOOL APIENTRY ProbeStretchBltROP(SURFOBJ* psoDest, SURFOBJ*, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*,
                                 COLORADJUSTMENT*, POINTL*, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL*, ULONG, BRUSHOBJ* pbo, ROP4 rop4)
{
    WriteDrawing(psoDest, "StretchBltROP " + Rect(prclDest) + " from " + Rect(prclSrc) +
                              Format(" rop4=0x%X ", rop4) + Brush(pbo) + " clip=" + Clip(pco));
    return TRUE;
}

// Only logs the call, then leaves the work to the engine with all arguments unchanged. What the
// engine draws may come back through other hooks, so further lines can follow this one.
BOOL APIENTRY ProbePlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                          XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                          POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode)
{
    WriteDrawing(psoTrg, "PlgBlt " + Rect(prcl));
    return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                     iMode);
}

BOOL APIENTRY ProbeAlphaBlend(SURFOBJ* psoDest, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*, RECTL* prclDest,
                              RECTL*, BLENDOBJ* pBlendObj)
{
    WriteDrawing(psoDest,
                 "AlphaBlend " + Rect(prclDest) +
                     Format(" alpha=%u format=%u", pBlendObj->BlendFunction.SourceConstantAlpha,
                            pBlendObj->BlendFunction.AlphaFormat) +
                     " clip=" + Clip(pco));
    return TRUE;
}

BOOL APIENTRY ProbeTransparentBlt(SURFOBJ* psoDst, SURFOBJ*, CLIPOBJ* pco, XLATEOBJ*,
                                  RECTL* prclDst, RECTL*, ULONG iTransColor, ULONG)
{
    WriteDrawing(psoDst, "TransparentBlt " + Rect(prclDst) +
                             Format(" transparent=0x%X", iTransColor) + " clip=" + Clip(pco));
    return TRUE;
}

// Logged before the engine is called, so this line comes ahead of any lines the engine's own
// drawing causes.
BOOL APIENTRY ProbeGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                                ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                                POINTL* pptlDitherOrg, ULONG ulMode)
{
    WriteDrawing(psoDest, Format("GradientFill mode=%u vertices=%u", ulMode, nVertex));
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                           pptlDitherOrg, ulMode);
}

BOOL APIENTRY ProbeTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL*,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ*, POINTL*, MIX)
{
    if (pstro == nullptr || pfo == nullptr)
        return FALSE;
    // The glyphs as a driver enumerates them, and the first one's bitmap.
    ULONG count = 0;
    GLYPHPOS* positions = nullptr;
    STROBJ_vEnumStart(pstro);
    // One batch is fetched, not the whole string. If more remain, the run count in the output gets
    // a "+", while "glyphs=" still shows the full number from the STROBJ.
    const bool more = STROBJ_bEnum(pstro, &count, &positions) != FALSE;
    std::string first = "none";
    std::string bits;
    if (count > 0) {
        first = Format("(%d,%d)", positions[0].ptl.x, positions[0].ptl.y);
        PVOID glyph = nullptr;
        HGLYPH hg = positions[0].hg;
        // Bitmaps are requested for TrueType fonts only; this plug-in's ProbeQueryFontData
        // supplies none for device fonts.
        if ((pfo->flFontType & FO_TYPE_TRUETYPE) &&
            FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &glyph) == 1 && glyph != nullptr) {
            const GLYPHBITS* gb = static_cast<GLYPHDATA*>(glyph)->gdf.pgb;
            bits = Format(" bitmap=%dx%d", gb->sizlBitmap.cx, gb->sizlBitmap.cy);
        }
    }
    ULONG fileSize = 0;
    // Called for the size it stores; the mapped file itself is not read. The size stays 0 when the
    // font has no file to offer.
    FONTOBJ_pvTrueTypeFontFile(pfo, &fileSize);
    const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
    std::string face = "?";
    if (ifi != nullptr && ifi->dpwszFaceName > 0) {
        // The name is found by adding its byte offset to the start of the structure, the same
        // layout MakeDeviceFont writes.
        const auto* name =
            reinterpret_cast<const WCHAR*>(reinterpret_cast<const BYTE*>(ifi) + ifi->dpwszFaceName);
        face = Utf8(name, std::char_traits<char16_t>::length(name));
    }
    WriteDrawing(pso,
                 Format("TextOut glyphs=%u run=%u%s font=%s:%s text=", pstro->cGlyphs, count,
                        more ? "+" : "", (pfo->flFontType & FO_TYPE_DEVICE) ? "device" : "truetype",
                        face.c_str()) +
                     Utf8(pstro->pwszOrg, pstro->cGlyphs) + " first=" + first + bits +
                     Format(" file=%u", fileSize) + " clip=" + Clip(pco) + " " + Brush(pboFore) +
                     (prclOpaque != nullptr ? " opaque" : ""));
    return TRUE;
}

// Called by the engine when Brush asks for a brush that is not yet realized. Instead of device
// data it stores a description of the pattern, which Brush prints later.
BOOL APIENTRY ProbeRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ*,
                                XLATEOBJ* pxlo, ULONG iHatch)
{
    if (pbo == nullptr || psoPattern == nullptr)
        return FALSE;
    // The memory belongs to the engine and lives with the brush, so the plug-in must not free it.
    // It holds exactly the four ULONGs that Brush reads back.
    auto* record = static_cast<ULONG*>(BRUSHOBJ_pvAllocRbrush(pbo, 4 * sizeof(ULONG)));
    if (record == nullptr)
        return FALSE;
    record[0] = iHatch;
    record[1] = static_cast<ULONG>(psoPattern->sizlBitmap.cx);
    record[2] = static_cast<ULONG>(psoPattern->sizlBitmap.cy);
    record[3] = psoPattern->iBitmapFormat;
    // The colour count is taken only if the translation is a table; otherwise 0 is printed.
    WriteDrawing(psoTarget,
                 Format("RealizeBrush hatch=%u pattern=%dx%d format=%u colors=%u", iHatch,
                        psoPattern->sizlBitmap.cx, psoPattern->sizlBitmap.cy,
                        psoPattern->iBitmapFormat,
                        pxlo != nullptr && (pxlo->flXlate & XO_TABLE) ? pxlo->cEntries : 0));
    return TRUE;
}

// The return value carries the answer: 1 or 0 for a support query, the number of bytes for the
// echo, and 0 for an escape the probe does not know. The query names itself and the echo as
// supported.
ULONG APIENTRY ProbeEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                           PVOID pvOut)
{
    WriteDrawing(pso, Format("Escape 0x%X in=%u out=%u", iEsc, cjIn, cjOut));
    if (iEsc == QUERYESCSUPPORT) {
        if (cjIn < sizeof(DWORD) || pvIn == nullptr)
            return 0;
        DWORD asked = 0;
        // Copied instead of read through a cast pointer, because the caller's buffer need not be
        // aligned for a DWORD.
        std::memcpy(&asked, pvIn, sizeof(asked));
        return asked == kEscapeEcho || asked == QUERYESCSUPPORT ? 1 : 0;
    }
    if (iEsc == kEscapeEcho) {
        // The shorter buffer sets the limit: 10 bytes in with room for 4 out returns 4.
        const ULONG n = std::min(cjIn, cjOut);
        if (n > 0 && pvIn != nullptr && pvOut != nullptr)
            std::memcpy(pvOut, pvIn, n);
        return n;
    }
    return 0;
}

// Faces count from 1, so face 1 is the first entry of the vector. The returned block remains the
// property of the device state and is valid until DisablePDEV; the caller gets no copy.
IFIMETRICS* APIENTRY ProbeQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG_PTR* pid)
{
    if (pid != nullptr)
        *pid = 0;
    CProbePdev* pdev = PdevOf(dhpdev);
    if (pdev == nullptr || iFace == 0 || iFace > pdev->fonts.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return reinterpret_cast<IFIMETRICS*>(pdev->fonts[iFace - 1].block.data());
}

PVOID APIENTRY ProbeQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG iFace, ULONG iMode,
                                  ULONG_PTR* pid)
{
    if (pid != nullptr)
        *pid = 0;
    CProbePdev* pdev = PdevOf(dhpdev);
    // Only the glyph set is offered; other modes, such as kerning pairs, are refused with an
    // error.
    if (pdev == nullptr || iFace == 0 || iFace > pdev->fonts.size() || iMode != QFT_GLYPHSET) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (g_glyphSet == nullptr)
        g_glyphSet = EngComputeGlyphSet(0, 0x20, 0x5F);
    return g_glyphSet;
}

LONG APIENTRY ProbeQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG)
{
    // The printer draws its fonts itself: no glyph bitmaps.
    return 0;
}

// Gives advance widths that fit the font's current size, from the font units of CharWidth and the
// scale in the font's transform. iMode can be 0 or 1, and both get the same widths.
BOOL APIENTRY ProbeQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg,
                                      PVOID pvWidths, ULONG cGlyphs)
{
    CProbePdev* pdev = PdevOf(dhpdev);
    if (pdev == nullptr || pfo == nullptr || phg == nullptr || pvWidths == nullptr || iMode > 1 ||
        pfo->iFace == 0 || pfo->iFace > pdev->fonts.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The font's scale: its transform applied to (4096, 0).
    POINTL unit{4096, 0};
    POINTL scaled{};
    if (!XFORMOBJ_bApplyXform(FONTOBJ_pxoGetXform(pfo), XF_LTOL, 1, &unit, &scaled))
        return FALSE;
    // The length of the transformed vector, not just its x part, so that rotated text keeps its
    // widths. 4096 is used as the unit to keep precision in integer coordinates.
    const double s = std::hypot(scaled.x, scaled.y);
    auto* widths = static_cast<USHORT*>(pvWidths);
    for (ULONG i = 0; i < cGlyphs; ++i) {
        const int w = CharWidth(pdev->fonts[pfo->iFace - 1].fixed, static_cast<WCHAR>(phg[i]));
        // The shift by 12 removes the factor 4096 and leaves whole pixels, and times 16 turns them
        // into sixteenths of a pixel. With s = 205 and w = 600, 123000 >> 12 is 30, stored as 480.
        widths[i] = static_cast<USHORT>(((static_cast<LONG>(w * s) >> 12) * 16 + 8) & ~15);
    }
    return TRUE;
}

ULONG APIENTRY ProbeGetGlyphMode(DHPDEV, FONTOBJ*)
{
    return FO_GLYPHBITS;
}

ULONG APIENTRY ProbeDitherColor(DHPDEV, ULONG, ULONG, ULONG*)
{
    // 0 is DCR_SOLID: the engine uses the nearest solid colour instead of a dithered brush.
    return 0;
}

// The core sees a hook only through its entry here, so a new Probe function has no effect until it
// is added. For drawing calls the HOOK_ flags from DriverDMS must be set as well. The table is
// static because EnableDriver hands out its address, not a copy.
const DRVFN kHooks[] = {
    {INDEX_DrvAlphaBlend, ToPfn(&ProbeAlphaBlend)},
    {INDEX_DrvBitBlt, ToPfn(&ProbeBitBlt)},
    {INDEX_DrvCopyBits, ToPfn(&ProbeCopyBits)},
    {INDEX_DrvDitherColor, ToPfn(&ProbeDitherColor)},
    {INDEX_DrvFillPath, ToPfn(&ProbeFillPath)},
    {INDEX_DrvGetGlyphMode, ToPfn(&ProbeGetGlyphMode)},
    {INDEX_DrvGradientFill, ToPfn(&ProbeGradientFill)},
    {INDEX_DrvLineTo, ToPfn(&ProbeLineTo)},
    {INDEX_DrvPlgBlt, ToPfn(&ProbePlgBlt)},
    {INDEX_DrvQueryAdvanceWidths, ToPfn(&ProbeQueryAdvanceWidths)},
    {INDEX_DrvQueryFont, ToPfn(&ProbeQueryFont)},
    {INDEX_DrvQueryFontData, ToPfn(&ProbeQueryFontData)},
    {INDEX_DrvQueryFontTree, ToPfn(&ProbeQueryFontTree)},
    {INDEX_DrvRealizeBrush, ToPfn(&ProbeRealizeBrush)},
    {INDEX_DrvStretchBlt, ToPfn(&ProbeStretchBlt)},
    {INDEX_DrvStretchBltROP, ToPfn(&ProbeStretchBltROP)},
    {INDEX_DrvStrokeAndFillPath, ToPfn(&ProbeStrokeAndFillPath)},
    {INDEX_DrvStrokePath, ToPfn(&ProbeStrokePath)},
    {INDEX_DrvTextOut, ToPfn(&ProbeTextOut)},
    {INDEX_DrvTransparentBlt, ToPfn(&ProbeTransparentBlt)},
    {INDEX_DrvStartDoc, ToPfn(&ProbeStartDoc)},
    {INDEX_DrvEndDoc, ToPfn(&ProbeEndDoc)},
    {INDEX_DrvStartPage, ToPfn(&ProbeStartPage)},
    {INDEX_DrvSendPage, ToPfn(&ProbeSendPage)},
    {INDEX_DrvEscape, ToPfn(&ProbeEscape)},
};

// The plug-in object.
class CProbeOem final : public Qvpf::CUnknownImpl<IPrintOemUni3, IID_IPrintOemUni3>
{
public:
    // The count lets DllCanUnloadNow keep the module loaded while an object still exists.
    CProbeOem() { ++g_objects; }
    ~CProbeOem() override { --g_objects; }

    HRESULT STDMETHODCALLTYPE GetInfo(DWORD mode, PVOID buffer, DWORD size, PDWORD needed) override
    {
        if (needed == nullptr || (mode != OEMGI_GETSIGNATURE && mode != OEMGI_GETVERSION &&
                                  mode != OEMGI_GETREQUESTEDHELPERINTERFACES)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        *needed = sizeof(DWORD);
        // The size needed is already stored at this point, so a first call without a buffer fails
        // but tells the caller how much to supply.
        if (buffer == nullptr || size < sizeof(DWORD)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return E_FAIL;
        }
        // Signature and version identify this plug-in. The third answer asks the core for its
        // helper interfaces, which it then passes to PublishDriverInterface.
        const DWORD value = mode == OEMGI_GETSIGNATURE ? kSignature
                            : mode == OEMGI_GETVERSION ? kVersion
                                                       : OEMPUBLISH_IPRINTCOREHELPER;
        std::memcpy(buffer, &value, sizeof(value));
        return S_OK;
    }

    // Manages the plug-in's private part of the DEVMODE: 24 bytes, a header of size, signature and
    // version followed by zeros. It holds no settings; those come from the printer data.
    HRESULT STDMETHODCALLTYPE DevMode(DWORD mode, POEMDMPARAM param) override
    {
        if (param == nullptr)
            return E_FAIL;
        constexpr DWORD kSize = 24;
        auto* out = static_cast<OEM_DMEXTRAHEADER*>(param->pOEMDMOut);
        const auto* in = static_cast<const OEM_DMEXTRAHEADER*>(param->pOEMDMIn);
        switch (mode) {
        case OEMDM_SIZE:
            param->cbBufSize = kSize;
            return S_OK;
        case OEMDM_DEFAULT:
        // Conversion ignores the old part and writes a fresh default, since there is nothing in it
        // to carry over.
        case OEMDM_CONVERT:
            if (out == nullptr || param->cbBufSize < kSize)
                return E_FAIL;
            // Clears the bytes behind the 12-byte header as well, so the part has the same content
            // each time.
            std::memset(out, 0, kSize);
            *out = {kSize, kSignature, kVersion};
            return S_OK;
        case OEMDM_MERGE:
            if (out == nullptr || param->cbBufSize < kSize)
                return E_FAIL;
            // Only a part this probe wrote is taken.
            if (in != nullptr && in->dwSize == kSize && in->dwSignature == kSignature)
                std::memcpy(out, in, kSize);
            return S_OK;
        default:
            return S_OK;
        }
    }

    // A structure that is too small is refused, as three fields are about to be written into it.
    HRESULT STDMETHODCALLTYPE EnableDriver(DWORD, DWORD size, PDRVENABLEDATA pded) override
    {
        if (pded == nullptr || size < sizeof(DRVENABLEDATA))
            return E_FAIL;
        pded->iDriverVersion = PRINTER_OEMINTF_VERSION;
        pded->c = static_cast<ULONG>(std::size(kHooks));
        pded->pdrvfn = const_cast<DRVFN*>(kHooks);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DisableDriver() override
    {
        // Releases the interface that device states point to without a reference, so devices must
        // not draw after this.
        m_core.reset();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE EnablePDEV(PDEVOBJ pdevobj, PWSTR, ULONG, HSURF*, ULONG, GDIINFO* gdi,
                                         ULONG, DEVINFO* dev, DRVENABLEDATA*,
                                         PDEVOEM* pDevOem) override
    {
        if (pdevobj == nullptr || gdi == nullptr || dev == nullptr || pDevOem == nullptr)
            return E_FAIL;
        auto* pdev = new CProbePdev;
        pdev->printer = pdevobj->hPrinter;
        // Borrowed, so it is null if the interface has not been published yet, and valid only
        // while m_core is held.
        pdev->helper = m_core.get();
        pdev->hooks = PrinterDword(pdev->printer, u"ProbeHooks", 0x3A5EF);
        // The core's page at the probe's resolution.
        const DWORD dpi = PrinterDword(pdev->printer, u"ProbeResolution", 300);
        // Skipped when the value is 0, when the core gave no resolution, or when the two already
        // agree.
        if (dpi > 0 && gdi->ulLogPixelsX > 0 && dpi != gdi->ulLogPixelsX) {
            // One factor, from the horizontal resolution, applies to both axes. Going from 600 to
            // 300 dpi gives 0.5, so a page 4960 dots wide becomes 2480 and keeps its physical
            // size.
            const double k = static_cast<double>(dpi) / gdi->ulLogPixelsX;
            // Generic because the fields have different integer types; each result is rounded and
            // cast back to the type of its own field.
            auto scale = [&](auto& v) {
                v = static_cast<std::remove_reference_t<decltype(v)>>(std::lround(v * k));
            };
            scale(gdi->ulHorzRes);
            scale(gdi->ulVertRes);
            scale(gdi->ptlPhysOffset.x);
            scale(gdi->ptlPhysOffset.y);
            scale(gdi->szlPhysSize.cx);
            scale(gdi->szlPhysSize.cy);
            // Must come after the factor is computed, since it overwrites the old resolution.
            gdi->ulLogPixelsX = gdi->ulLogPixelsY = dpi;
            gdi->ulAspectX = gdi->ulAspectY = dpi;
            // Follows the resolution, 12 at 300 dpi; the lower bound keeps it from becoming 0
            // below 25 dpi.
            gdi->denStyleStep = static_cast<LONG>(std::max<DWORD>(1, dpi / 25));
        }
        // The value from the printer data is capped at 2, so cFonts never promises a font that
        // does not exist.
        const DWORD fonts = std::min<DWORD>(PrinterDword(pdev->printer, u"ProbeFonts", 2), 2);
        if (fonts >= 1)
            pdev->fonts.push_back(MakeDeviceFont(u"Courier", true));
        if (fonts >= 2)
            pdev->fonts.push_back(MakeDeviceFont(u"Helvetica", false));
        dev->flGraphicsCaps = PrinterDword(pdev->printer, u"ProbeGraphicsCaps", 0x11F);
        // Taken from the vector, because this number sets which face indexes the font hooks will
        // be asked for.
        dev->cFonts = static_cast<ULONG>(pdev->fonts.size());
        dev->iDitherFormat = BMF_24BPP;
        dev->lfDefaultFont = LOGFONTW{};
        // Eight units of two bytes: the seven letters of the name and the terminator. Without
        // device fonts the default font stays blank.
        if (!pdev->fonts.empty())
            std::memcpy(dev->lfDefaultFont.lfFaceName, u"Courier", 8 * 2);
        // Owned by the device state and deleted in DisablePDEV; the DEVINFO only carries the
        // handle.
        pdev->palette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        dev->hpalDefault = pdev->palette;
        *pDevOem = pdev;
        return pdev->palette != nullptr ? S_OK : E_FAIL;
    }

    // Calling it again, or for a device whose state was never made, does nothing and succeeds,
    // because the pointer is cleared after the delete.
    HRESULT STDMETHODCALLTYPE DisablePDEV(PDEVOBJ pdevobj) override
    {
        auto* pdev = pdevobj != nullptr ? static_cast<CProbePdev*>(pdevobj->pdevOEM) : nullptr;
        if (pdev == nullptr)
            return S_OK;
        if (pdev->palette != nullptr)
            EngDeletePalette(pdev->palette);
        delete pdev;
        pdevobj->pdevOEM = nullptr;
        return S_OK;
    }

    // Called when the settings change in the middle of a document, with the old and the new device
    // both alive. StartDoc does not run again, so the job id has to be handed over here.
    HRESULT STDMETHODCALLTYPE ResetPDEV(PDEVOBJ oldPdev, PDEVOBJ newPdev) override
    {
        auto* from = oldPdev != nullptr ? static_cast<CProbePdev*>(oldPdev->pdevOEM) : nullptr;
        auto* to = newPdev != nullptr ? static_cast<CProbePdev*>(newPdev->pdevOEM) : nullptr;
        if (from == nullptr || to == nullptr)
            return E_FAIL;
        // The running job moves to the new device.
        to->jobId = from->jobId;
        // Needs the job id set just before, or the writer would drop this line.
        WriteLine(to,
                  Format("ResetPDEV orientation=%d",
                         newPdev->pPublicDM != nullptr ? newPdev->pPublicDM->dmOrientation : 0));
        // Prevents the old device from adding lines to a job that now belongs to the new one.
        from->jobId = 0;
        return S_OK;
    }

    // May be called more than once with different interfaces. Whatever is offered is kept the
    // first time, and a helper interface is stored even if the driver interface is missing and the
    // call returns that error. Once the driver interface is held, later calls succeed at once.
    HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* core) override
    {
        if (core == nullptr)
            return E_FAIL;
        void* helper = nullptr;
        if (!m_helper && SUCCEEDED(core->QueryInterface(IID_IPrintCoreHelperUni, &helper)))
            m_helper.reset(static_cast<IPrintCoreHelperUni*>(helper));
        if (m_core)
            return S_OK;
        void* driver = nullptr;
        const HRESULT hr = core->QueryInterface(IID_IPrintOemDriverUni, &driver);
        // QueryInterface has already added the reference, so the owner takes it over and releases
        // it in the end.
        if (SUCCEEDED(hr))
            m_core.reset(static_cast<IPrintOemDriverUni*>(driver));
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetImplementedMethod(PSTR) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE DriverDMS(PVOID pDevObj, PVOID buffer, DWORD size,
                                        PDWORD needed) override
    {
        // Without room for the DWORD, only the size needed is reported.
        if (buffer == nullptr || size < sizeof(DWORD)) {
            if (needed != nullptr)
                *needed = sizeof(DWORD);
            return E_NOTIMPL;
        }
        auto* devobj = static_cast<PDEVOBJ>(pDevObj);
        auto* pdev = devobj != nullptr ? static_cast<CProbePdev*>(devobj->pdevOEM) : nullptr;
        // A call without device state gets the same default that EnablePDEV uses when the printer
        // data has no value.
        const DWORD hooks = pdev != nullptr ? pdev->hooks : 0x3A5EF;
        std::memcpy(buffer, &hooks, sizeof(hooks));
        return S_OK;
    }
    // Emits nothing for the command and reports a result of 0.
    HRESULT STDMETHODCALLTYPE CommandCallback(PDEVOBJ, DWORD, DWORD, PDWORD, INT* result) override
    {
        if (result != nullptr)
            *result = 0;
        return S_OK;
    }
    // E_NOTIMPL here and in the methods below tells the core that the plug-in does not take over
    // this step, so the core uses its own handling.
    HRESULT STDMETHODCALLTYPE ImageProcessing(PDEVOBJ, PBYTE, PBITMAPINFOHEADER, PBYTE, DWORD,
                                              PIPPARAMS, PBYTE*) override
    {
        return E_NOTIMPL;
    }
    // Passes the data on unchanged through the spool buffer. S_FALSE is the answer when the core's
    // interface is absent or the write does not return S_OK.
    HRESULT STDMETHODCALLTYPE FilterGraphics(PDEVOBJ pdevobj, PBYTE buffer, DWORD length) override
    {
        DWORD written = 0;
        return m_core && m_core->DrvWriteSpoolBuf(pdevobj, buffer, length, &written) == S_OK
                   ? S_OK
                   : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Compression(PDEVOBJ, PBYTE, PBYTE, DWORD, DWORD, INT*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE HalftonePattern(PDEVOBJ, PBYTE, DWORD, DWORD, DWORD, DWORD, PBYTE,
                                              DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MemoryUsage(PDEVOBJ, POEMMEMORYUSAGE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DownloadFontHeader(PDEVOBJ, PUNIFONTOBJ, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DownloadCharGlyph(PDEVOBJ, PUNIFONTOBJ, HGLYPH, PDWORD,
                                                DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TTDownloadMethod(PDEVOBJ, PUNIFONTOBJ, DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OutputCharStr(PDEVOBJ, PUNIFONTOBJ, DWORD, DWORD, PVOID) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SendFontCmd(PDEVOBJ, PUNIFONTOBJ, PFINVOCATION) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                              BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE WritePrinter(PDEVOBJ, PVOID, DWORD, PDWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE DownloadPattern(PDEVOBJ, SURFOBJ*, BRUSHOBJ*, XLATEOBJ*, DWORD,
                                              DWORD*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetPDEVAdjustment(PDEVOBJ pdevobj, DWORD type, PVOID buffer, DWORD,
                                                BOOL* done) override
    {
        if (pdevobj == nullptr || buffer == nullptr || done == nullptr ||
            (type != PDEV_ADJUST_IMAGEABLE_AREA_TYPE && type != PDEV_ADJUST_PAPER_SIZE_TYPE))
            return S_FALSE;
        return S_OK;
    }

private:
    // The reference that keeps the helper pointer in each CProbePdev valid.
    Qvpf::CComOwner<IPrintOemDriverUni> m_core;
    Qvpf::CComOwner<IPrintCoreHelperUni> m_helper;
};

// The probe counts its objects itself and keeps no server locks.
struct CProbeServer
{
    struct CObjectToken
    {
    };
    static HRESULT CreateInstance(REFIID riid, void** object)
    {
        return Qvpf::CreateAndQuery<CProbeOem>(riid, object);
    }
    static void LockServer(bool) {}
};

} // namespace

extern "C" HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    // The factory is for the rendering class alone; *object was cleared first, so a refused caller
    // is left with null.
    if (!IsEqualCLSID(clsid, CLSID_OEMRENDER))
        return CLASS_E_CLASSNOTAVAILABLE;
    return Qvpf::CClassFactory<CProbeServer>::Serve(riid, object);
}

extern "C" HRESULT STDMETHODCALLTYPE DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    // No device owns the shared glyph set, so it is released when the process lets go of the
    // module.
    if (reason == DLL_PROCESS_DETACH && g_glyphSet != nullptr) {
        GlobalFree(g_glyphSet);
        g_glyphSet = nullptr;
    }
    return TRUE;
}
