// The hook tables. Each hook finds its render PDEV through the device object of the surface (or
// the DHPDEV) and its OEM PDEV; a device without a valid render PDEV fails the call with
// ERROR_INVALID_PARAMETER, as every render entry point does. The drawing and document work of
// each hook joins the table with the render module's graphics and job stream.
#include "render/shell/DdiHooks.h"

#include "core/util/BoundaryGuard.h"
#include "render/job/DdiTrace.h"
#include "render/job/RmDocument.h"
#include "render/base/RmPdev.h"
#include "render/base/COemPDEV.h"
#include "render/shell/CEscapeBase.h"
#include "render/shell/DeviceFonts.h"
#include "render/shell/DocumentEntry.h"
#include "render/shell/RmEscape.h"
#include "platform/WinOemUni.h"

namespace Qvpf {

namespace {

RmPdev* RenderPdevOf(DHPDEV dhpdev)
{
    auto* devobj = reinterpret_cast<PDEVOBJ>(dhpdev);
    if (devobj == nullptr || devobj->pdevOEM == nullptr)
        return nullptr;
    return static_cast<COemPDEVUni*>(devobj->pdevOEM)->RenderPdev();
}

COemPDEVUni* OemPdevOf(SURFOBJ* so)
{
    auto* devobj = so != nullptr ? reinterpret_cast<PDEVOBJ>(so->dhpdev) : nullptr;
    return devobj != nullptr ? static_cast<COemPDEVUni*>(devobj->pdevOEM) : nullptr;
}

RmPdev* RenderPdevOf(SURFOBJ* so)
{
    return so != nullptr ? RenderPdevOf(so->dhpdev) : nullptr;
}

void TraceResult(const char* name, int result)
{
    TraceOut("%s RetValue = %d", name, result);
}
void TraceResult(const char* name, ULONG result)
{
    TraceOut("%s RetValue = %lu", name, static_cast<unsigned long>(result));
}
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
        const R result = work();
        TraceResult(name, result);
        TraceCallTime(name);
        return result;
    });
}

// The answer of a hook whose device has no valid render PDEV.
template <class R>
R Refuse(RmPdev* pdev, R failed)
{
    if (!IsValidRmPdev(pdev))
        SetLastError(ERROR_INVALID_PARAMETER);
    return failed;
}

BOOL APIENTRY HookAlphaBlend(SURFOBJ* dest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                             BLENDOBJ*)
{
    return Traced("DrvAlphaBlend", FALSE, [&] { return Refuse(RenderPdevOf(dest), FALSE); });
}
BOOL APIENTRY HookBitBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*,
                         POINTL*, BRUSHOBJ*, POINTL*, ROP4)
{
    return Traced("DrvBitBlt", FALSE, [&] { return Refuse(RenderPdevOf(target), FALSE); });
}
BOOL APIENTRY HookCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*)
{
    return Traced("DrvCopyBits", FALSE, [&] {
        return Refuse(dest != nullptr && dest->dhpdev != nullptr ? RenderPdevOf(dest)
                                                                 : RenderPdevOf(source),
                      FALSE);
    });
}
// A solid colour for every brush colour.
ULONG APIENTRY HookDitherColor(DHPDEV, ULONG, ULONG, ULONG*)
{
    return Traced("DrvDitherColor", 0, [&] { return 0; });
}
BOOL APIENTRY HookFillPath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG)
{
    return Traced("DrvFillPath", FALSE, [&] { return Refuse(RenderPdevOf(so), FALSE); });
}
ULONG APIENTRY HookGetGlyphMode(DHPDEV dhpdev, FONTOBJ*)
{
    return Traced("DrvGetGlyphMode", static_cast<ULONG>(FO_GLYPHBITS),
                  [&] { return Refuse(RenderPdevOf(dhpdev), static_cast<ULONG>(FO_GLYPHBITS)); });
}
BOOL APIENTRY HookGradientFill(SURFOBJ* dest, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG,
                               RECTL*, POINTL*, ULONG)
{
    return Traced("DrvGradientFill", FALSE, [&] { return Refuse(RenderPdevOf(dest), FALSE); });
}
BOOL APIENTRY HookLineTo(SURFOBJ* so, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX)
{
    return Traced("DrvLineTo", FALSE, [&] { return Refuse(RenderPdevOf(so), FALSE); });
}
BOOL APIENTRY HookPlgBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                         POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG)
{
    return Traced("DrvPlgBlt", FALSE, [&] { return Refuse(RenderPdevOf(target), FALSE); });
}
BOOL APIENTRY HookQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG)
{
    return Traced("DrvQueryAdvanceWidths", FALSE,
                  [&] { return Refuse(RenderPdevOf(dhpdev), FALSE); });
}
IFIMETRICS* APIENTRY HookQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG_PTR* id)
{
    if (id != nullptr)
        *id = 0;
    return Traced("DrvQueryFont", static_cast<IFIMETRICS*>(nullptr),
                  [&] { return Refuse(RenderPdevOf(dhpdev), static_cast<IFIMETRICS*>(nullptr)); });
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
PVOID APIENTRY HookQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG, ULONG, ULONG_PTR* id)
{
    if (id != nullptr)
        *id = 0;
    return Traced("DrvQueryFontTree", static_cast<PVOID>(nullptr),
                  [&] { return Refuse(RenderPdevOf(dhpdev), static_cast<PVOID>(nullptr)); });
}
BOOL APIENTRY HookRealizeBrush(BRUSHOBJ*, SURFOBJ* target, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG)
{
    return Traced("DrvRealizeBrush", FALSE, [&] { return Refuse(RenderPdevOf(target), FALSE); });
}
BOOL APIENTRY HookStretchBlt(SURFOBJ* dest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                             COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG)
{
    return Traced("DrvStretchBlt", FALSE, [&] { return Refuse(RenderPdevOf(dest), FALSE); });
}
BOOL APIENTRY HookStretchBltROP(SURFOBJ* dest, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*, POINTL*, ULONG,
                                BRUSHOBJ*, ROP4)
{
    return Traced("DrvStretchBltROP", FALSE, [&] { return Refuse(RenderPdevOf(dest), FALSE); });
}
BOOL APIENTRY HookStrokeAndFillPath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                                    LINEATTRS*, BRUSHOBJ*, POINTL*, MIX, FLONG)
{
    return Traced("DrvStrokeAndFillPath", FALSE, [&] { return Refuse(RenderPdevOf(so), FALSE); });
}
BOOL APIENTRY HookStrokePath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                             LINEATTRS*, MIX)
{
    return Traced("DrvStrokePath", FALSE, [&] { return Refuse(RenderPdevOf(so), FALSE); });
}
BOOL APIENTRY HookTextOut(SURFOBJ* so, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                          BRUSHOBJ*, POINTL*, MIX)
{
    return Traced("DrvTextOut", FALSE, [&] { return Refuse(RenderPdevOf(so), FALSE); });
}
BOOL APIENTRY HookTransparentBlt(SURFOBJ* dest, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                                 ULONG, ULONG)
{
    return Traced("DrvTransparentBlt", FALSE, [&] { return Refuse(RenderPdevOf(dest), FALSE); });
}
BOOL APIENTRY HookStartDoc(SURFOBJ* so, LPWSTR documentName, DWORD jobId)
{
    return Traced("DrvStartDoc", FALSE, [&] {
        RmPdev* pdev = RenderPdevOf(so);
        if (IsValidRmPdev(pdev))
            TraceSettingsDump(kTraceDumpStartDoc, "<INPUT  DEVMODE>", pdev);
        return DocumentStartDoc(OemPdevOf(so), documentName, jobId, so);
    });
}
BOOL APIENTRY HookEndDoc(SURFOBJ* so, FLONG flags)
{
    return Traced("DrvEndDoc", FALSE, [&] { return DocumentEndDoc(OemPdevOf(so), flags); });
}
BOOL APIENTRY HookStartPage(SURFOBJ* so)
{
    COemPDEVUni* oem = OemPdevOf(so);
    if (oem != nullptr && oem->CreateJobMode() == 1)
        return TRUE;
    return Traced("DrvStartPage", FALSE, [&] {
        RmPdev* pdev = RenderPdevOf(so);
        if (IsValidRmPdev(pdev))
            TraceSettingsDump(kTraceDumpStartPage, "<INPUT  DEVMODE>", pdev);
        return DocumentStartPage(oem, pdev);
    });
}
BOOL APIENTRY HookSendPage(SURFOBJ* so)
{
    COemPDEVUni* oem = OemPdevOf(so);
    if (oem != nullptr && oem->CreateJobMode() == 1)
        return TRUE;
    return Traced("DrvSendPage", FALSE, [&] { return RmSendPage(RenderPdevOf(so)); });
}
ULONG APIENTRY HookEscape(SURFOBJ* so, ULONG code, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                          PVOID pvOut)
{
    // The plug-ins' private escapes are answered first, untraced.
    const ULONG privateAnswer = GuardResult(static_cast<ULONG>(0), [&] {
        return CEscapeBase().Dispatch(so, code, cjIn, pvIn, cjOut, pvOut);
    });
    if (privateAnswer != 0)
        return privateAnswer;
    return Traced("DrvEscape", static_cast<ULONG>(0xFFFFFFFF),
                  [&] { return RmDrvEscape(so, code, cjIn, pvIn, cjOut, pvOut); });
}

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
    static const CHookTables tables;
    return full ? std::span<const DRVFN>(tables.full) : std::span<const DRVFN>(tables.reduced);
}

} // namespace Qvpf
