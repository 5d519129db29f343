// A driver's device: recorded calls into its table, and the drawing calls as GDI routes them.
#include "platform/engine/internal/DdiDevice.h"

#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <type_traits>

#include "platform/WinEng.h"
#include "platform/base/NoDestructor.h"
#include "platform/engine/internal/DdiDescribe.h"
#include "platform/engine/internal/EngDraw.h"
#include "platform/engine/internal/RenderRecord.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

// Wraps a driver's function table in a device object and routes drawing calls either to the driver
// or to the engine. The constructor indexes the table and enters the device in a locked set of
// live devices, which FindDevice uses to check a handle before it is used as a device. A drawing
// function in Ddi asks whether the target surface hooks the operation and the device has the
// function. If so, CallDriver makes the call inside a recording scope. Otherwise the engine draws,
// or the work is split into simpler calls routed the same way.
struct CDevices
{
    std::mutex lock;
    std::set<const CDdiDevice*> live;
};

CDevices& Devices()
{
    // A local static is built on first use, with thread-safe initialisation, so a device
    // constructed during program start already finds the set ready.
    static QvPlatform::NoDestructor<CDevices> devices;
    return *devices;
}

// BOOL and LONG are one type here: the numeric answers say so.
template <bool Numeric, class R>
std::string ResultText(R value)
{
    // A returned pointer is recorded only as present or absent, since its address would say
    // nothing to a reader of the record.
    if constexpr (std::is_pointer_v<R>)
        return value != nullptr ? "object" : "null";
    else if constexpr (Numeric)
        return std::to_string(value);
    else
        return BoolText(value);
}

// Calls the driver's function with the call recorded around it. `describe` writes the arguments
// at the call, or, answering a CDescribe, keeps what it needs of them for the record to write
// when it is read.
template <class F, bool Numeric = false, class D, class... A>
auto CallDriver(const CDdiDevice& device, ULONG index, const char* name, const D& describe,
                A... args)
{
    // The pointer is not tested here, so callers must first make sure that the device has the
    // function. F must be the type that belongs to the index, because the cast cannot check it.
    const F function = FromPfn<F>(device.Function(index));
    // The return type of describe picks the form at compile time: a CDescribe to be run later, or
    // a finished string. Either way describe runs only while recording is on, so calls cost no
    // formatting otherwise.
    auto begin = [&] {
        if constexpr (std::is_same_v<std::invoke_result_t<const D&>, CDescribe>)
            return CPluginCallScope(device.Number(), name,
                                    RecordingOn() ? describe() : CDescribe());
        else
            return CPluginCallScope(device.Number(), name,
                                    RecordingOn() ? describe() : std::string());
    };
    // The scope opens before the driver runs, so the arguments are described as they were before
    // the driver could change them.
    CPluginCallScope scope = begin();
    auto result = function(args...);
    // The result has to be set while the scope is still open; it closes when this function
    // returns.
    scope.SetResult(ResultText<Numeric>(result));
    return result;
}

std::string Join(std::initializer_list<std::string> parts)
{
    std::string text;
    for (const std::string& part : parts) {
        // Empty parts leave no double space, which lets callers pass an empty string for an
        // argument that is absent.
        if (part.empty())
            continue;
        if (!text.empty())
            text += ' ';
        text += part;
    }
    return text;
}

} // namespace

CDdiDevice::CDdiDevice(uint32_t number, const DRVENABLEDATA& table, DHPDEV dhpdev)
    : m_number(number), m_dhpdev(dhpdev)
{
    // A null table pointer gives a device without functions, and null entries are skipped so that
    // they look the same as missing ones. If an index appears twice, the later entry replaces the
    // earlier.
    for (ULONG i = 0; i < table.c && table.pdrvfn != nullptr; ++i)
        if (table.pdrvfn[i].pfn != nullptr)
            m_functions[table.pdrvfn[i].iFunc] = table.pdrvfn[i].pfn;
    // Registration comes last, after the functions are indexed, so another thread cannot find the
    // device half filled.
    CDevices& d = Devices();
    std::lock_guard guard(d.lock);
    d.live.insert(this);
}

// The device leaves the set before its members are destroyed, so later lookups no longer find it.
CDdiDevice::~CDdiDevice()
{
    CDevices& d = Devices();
    std::lock_guard guard(d.lock);
    d.live.erase(this);
}

PFN CDdiDevice::Function(ULONG index) const
{
    const auto it = m_functions.find(index);
    return it == m_functions.end() ? nullptr : it->second;
}

CDdiDevice* FindDevice(HDEV hdev)
{
    // The handle is the device's address, but it is only compared with the set here and not
    // dereferenced. A stale or foreign handle therefore gives null instead of a bad read.
    auto* device = reinterpret_cast<CDdiDevice*>(hdev);
    CDevices& d = Devices();
    std::lock_guard guard(d.lock);
    // The lock covers the lookup alone. The caller has to keep the device alive while using the
    // returned pointer.
    return d.live.count(device) != 0 ? device : nullptr;
}

CDdiDevice* HookingDevice(const SURFOBJ* pso, FLONG hook)
{
    // Surfaces that the engine does not know, or that do not have the asked hook bit set, count as
    // not hooked.
    const CEngSurface* surface = SurfaceOf(pso);
    if (surface == nullptr || (surface->hooks & hook) == 0)
        return nullptr;
    return FindDevice(surface->so.hdev);
}

// The document and page functions are optional: a driver without one gets TRUE, so printing goes
// on as if the step had succeeded.
BOOL CDdiDevice::StartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId)
{
    if (!Has(INDEX_DrvStartDoc))
        return TRUE;
    return CallDriver<PFN_DrvStartDoc>(
        *this, INDEX_DrvStartDoc, "DrvStartDoc",
        [&]() -> CDescribe {
            // The inner function may run after the call has ended, so it owns a copy of the name
            // instead of the caller's pointer. A null name is recorded as an empty one. Captures
            // here must be by value, as in the other deferred descriptions.
            return [doc = std::u16string(docName != nullptr ? docName : u""), jobId] {
                return "doc=\"" + Utf16ToUtf8(doc) + "\" job=" + std::to_string(jobId);
            };
        },
        pso, docName, jobId);
}

BOOL CDdiDevice::EndDoc(SURFOBJ* pso, FLONG fl)
{
    if (!Has(INDEX_DrvEndDoc))
        return TRUE;
    return CallDriver<PFN_DrvEndDoc>(
        *this, INDEX_DrvEndDoc, "DrvEndDoc",
        [&]() -> CDescribe { return [fl] { return "flags=" + Hex(fl); }; }, pso, fl);
}

BOOL CDdiDevice::StartPage(SURFOBJ* pso)
{
    if (!Has(INDEX_DrvStartPage))
        return TRUE;
    // There is nothing to tell besides the surface, so the call is recorded with an empty argument
    // text.
    return CallDriver<PFN_DrvStartPage>(
        *this, INDEX_DrvStartPage, "DrvStartPage", [] { return std::string(); }, pso);
}

BOOL CDdiDevice::SendPage(SURFOBJ* pso)
{
    if (!Has(INDEX_DrvSendPage))
        return TRUE;
    return CallDriver<PFN_DrvSendPage>(
        *this, INDEX_DrvSendPage, "DrvSendPage", [] { return std::string(); }, pso);
}

// Without the function the answer is 0, which for an escape means that it is not supported.
ULONG CDdiDevice::Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut)
{
    if (!Has(INDEX_DrvEscape))
        return 0;
    // The numeric flag makes the record show the returned number instead of a boolean. Only the
    // buffer sizes are described, not the contents.
    return CallDriver<PFN_DrvEscape, true>(
        *this, INDEX_DrvEscape, "DrvEscape",
        [&]() -> CDescribe {
            return [iEsc, cjIn, cjOut] {
                return "escape=" + Hex(iEsc) + " in=" + std::to_string(cjIn) +
                       " out=" + std::to_string(cjOut);
            };
        },
        pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}

IFIMETRICS* CDdiDevice::QueryFont(ULONG iFace, ULONG_PTR* id)
{
    if (!Has(INDEX_DrvQueryFont))
        return nullptr;
    // The file argument is 0 because the fonts asked about are the device's own and come from no
    // font file. The driver writes its identifier through id.
    return CallDriver<PFN_DrvQueryFont>(
        *this, INDEX_DrvQueryFont, "DrvQueryFont",
        [&]() -> CDescribe { return [iFace] { return "face=" + std::to_string(iFace); }; },
        m_dhpdev, ULONG_PTR{0}, iFace, id);
}

PVOID CDdiDevice::QueryFontTree(ULONG iFace, ULONG iMode, ULONG_PTR* id)
{
    if (!Has(INDEX_DrvQueryFontTree))
        return nullptr;
    // The tree is recorded only as "object" or "null"; its content stays between the driver and
    // the caller.
    return CallDriver<PFN_DrvQueryFontTree>(
        *this, INDEX_DrvQueryFontTree, "DrvQueryFontTree",
        [&]() -> CDescribe {
            return [iFace, iMode] {
                return "face=" + std::to_string(iFace) + " mode=" + std::to_string(iMode);
            };
        },
        m_dhpdev, ULONG_PTR{0}, iFace, iMode, id);
}

// A missing function answers -1, the same value that the driver interface uses for a failed query.
LONG CDdiDevice::QueryFontData(FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                               ULONG cjSize)
{
    if (!Has(INDEX_DrvQueryFontData))
        return -1;
    return CallDriver<PFN_DrvQueryFontData, true>(
        *this, INDEX_DrvQueryFontData, "DrvQueryFontData",
        [&]() -> CDescribe {
            // The face is read now and kept as a number, since the font object may be gone when
            // the text is written. A null font is recorded as face 0.
            return [face = pfo != nullptr ? pfo->iFace : 0, iMode, hg, cjSize] {
                return "face=" + std::to_string(face) + " mode=" + std::to_string(iMode) +
                       " glyph=" + std::to_string(hg) + " size=" + std::to_string(cjSize);
            };
        },
        m_dhpdev, pfo, iMode, hg, pgd, pv, cjSize);
}

BOOL CDdiDevice::QueryAdvanceWidths(FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                                    ULONG cGlyphs)
{
    // FALSE tells the caller that no widths were written, so the buffer must not be read.
    if (!Has(INDEX_DrvQueryAdvanceWidths))
        return FALSE;
    return CallDriver<PFN_DrvQueryAdvanceWidths>(
        *this, INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths",
        [&]() -> CDescribe {
            return [face = pfo != nullptr ? pfo->iFace : 0, iMode, cGlyphs] {
                return "face=" + std::to_string(face) + " mode=" + std::to_string(iMode) +
                       " glyphs=" + std::to_string(cGlyphs);
            };
        },
        m_dhpdev, pfo, iMode, phg, pvWidths, cGlyphs);
}

// A driver that does not state a preference is taken to want glyph bitmaps.
ULONG CDdiDevice::GetGlyphMode(FONTOBJ* pfo)
{
    if (!Has(INDEX_DrvGetGlyphMode))
        return FO_GLYPHBITS;
    // The font is captured at the call and formatted when the record is read, which keeps the cost
    // during drawing to a copy.
    return CallDriver<PFN_DrvGetGlyphMode, true>(
        *this, INDEX_DrvGetGlyphMode, "DrvGetGlyphMode",
        [&]() -> CDescribe { return [font = CaptureFont(pfo)] { return DescribeFont(font); }; },
        m_dhpdev, pfo);
}

bool CDdiDevice::RealizeBrush(CEngBrush& brush, SURFOBJ* target)
{
    if (!Has(INDEX_DrvRealizeBrush))
        return false;
    // The pattern has to stay locked through both the description and the driver's call, and is
    // released only after the call returns.
    SURFOBJ* pattern = brush.pattern != nullptr ? EngLockSurface(brush.pattern) : nullptr;
    // A value below HS_DDI_MAX names a hatch, so HS_DDI_MAX itself tells the driver that the brush
    // is not one.
    const ULONG hatch = brush.kind == CEngBrush::EKind::Hatch ? brush.hatch : HS_DDI_MAX;
    XLATEOBJ* xlate = brush.patternXlate ? &brush.patternXlate->xo : nullptr;
    // The description is written at once, because it reads the locked pattern and the brush, which
    // a deferred text could not rely on. A hatch brush without a pattern shows "pattern=null".
    const BOOL result = CallDriver<PFN_DrvRealizeBrush>(
        *this, INDEX_DrvRealizeBrush, "DrvRealizeBrush",
        [&] {
            return Join({DescribeBrush(&brush.bo), "hatch=" + std::to_string(hatch),
                         "pattern=" + DescribeSurface(pattern), DescribeXlate(xlate)});
        },
        &brush.bo, target, pattern, static_cast<SURFOBJ*>(nullptr), xlate, hatch);
    // Unlocks only what was locked above; brushes without a pattern have nothing to release.
    if (pattern != nullptr)
        EngUnlockSurface(pattern);
    return result != FALSE;
}

BOOL CDdiDevice::CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDest, POINTL* pptlSrc)
{
    // There is no fallback to the engine at this level: FALSE means the driver has no such
    // function. The hook bit is not tested either; Ddi::CopyBits does both.
    if (!Has(INDEX_DrvCopyBits))
        return FALSE;
    // The colour translation is passed to the driver but left out of the text.
    return CallDriver<PFN_DrvCopyBits>(
        *this, INDEX_DrvCopyBits, "DrvCopyBits",
        [&] {
            return Join({DescribeSurface(psoDest) + "<-" + DescribeSurface(psoSrc),
                         DescribeRect(prclDest), "from" + DescribePoint(pptlSrc),
                         DescribeClip(pco)});
        },
        psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

namespace Ddi {

namespace {

CDdiDevice* Hooked(const SURFOBJ* pso, FLONG hook, ULONG index)
{
    CDdiDevice* device = HookingDevice(pso, hook);
    // Both conditions are needed: a surface may set the hook bit while the driver's table lacks
    // the function, and then CallDriver would call a null pointer.
    return device != nullptr && device->Has(index) ? device : nullptr;
}

// A call the engine draws on the surface in the driver's stead.
class CEngineCall
{
public:
    // Raises the flag on the surface for the lifetime of the object. Surfaces unknown to the
    // engine have no flag and are left alone.
    explicit CEngineCall(SURFOBJ* pso) : m_surface(SurfaceOf(pso))
    {
        if (m_surface != nullptr)
            m_surface->engineCall = true;
    }
    // A copy would clear the flag when destroyed, while the first object still stands for a
    // running call, so copying is ruled out.
    CEngineCall(const CEngineCall&) = delete;
    CEngineCall& operator=(const CEngineCall&) = delete;
    // Clearing in the destructor covers each way out of the drawing function, including an
    // exception.
    ~CEngineCall()
    {
        if (m_surface != nullptr)
            m_surface->engineCall = false;
    }

private:
    CEngSurface* m_surface;
};

} // namespace

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix)
{
    // The path, clip and brush are described before the driver runs, as they belong to the caller
    // and are not copied for later.
    if (CDdiDevice* d = Hooked(pso, HOOK_STROKEPATH, INDEX_DrvStrokePath))
        return CallDriver<PFN_DrvStrokePath>(
            *d, INDEX_DrvStrokePath, "DrvStrokePath",
            [&] {
                return Join({DescribePath(ppo), DescribeClip(pco), DescribeBrush(pbo),
                             DescribeLine(plineattrs), DescribeMix(mix)});
            },
            pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    // The engine gets the same arguments, so the caller cannot tell from the interface which side
    // drew.
    return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
              MIX mix, FLONG flOptions)
{
    if (CDdiDevice* d = Hooked(pso, HOOK_FILLPATH, INDEX_DrvFillPath))
        return CallDriver<PFN_DrvFillPath>(
            *d, INDEX_DrvFillPath, "DrvFillPath",
            [&] {
                // "fill=" holds the raw fill options as a decimal number.
                return Join({DescribePath(ppo), DescribeClip(pco), DescribeBrush(pbo),
                             DescribeMix(mix), "fill=" + std::to_string(flOptions)});
            },
            pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                       LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                       FLONG flOptions)
{
    // The stroke and fill brushes are prefixed in the text, since both would otherwise read
    // "brush=..." with nothing to tell them apart.
    if (CDdiDevice* d = Hooked(pso, HOOK_STROKEANDFILLPATH, INDEX_DrvStrokeAndFillPath))
        return CallDriver<PFN_DrvStrokeAndFillPath>(
            *d, INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath",
            [&] {
                return Join({DescribePath(ppo), DescribeClip(pco),
                             "stroke:" + DescribeBrush(pboStroke), DescribeLine(plineattrs),
                             "fill:" + DescribeBrush(pboFill), DescribeMix(mixFill),
                             "fill=" + std::to_string(flOptions)});
            },
            pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill, flOptions);
    // GDI fills, then strokes the outline, each as the driver takes it.
    if (!FillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mixFill, flOptions))
        return FALSE;
    return StrokePath(pso, ppo, pco, pxo, pboStroke, pptlBrushOrg, plineattrs, mixFill);
}

BOOL LineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2,
            RECTL* prclBounds, MIX mix)
{
    if (CDdiDevice* d = Hooked(pso, HOOK_LINETO, INDEX_DrvLineTo))
        return CallDriver<PFN_DrvLineTo>(
            *d, INDEX_DrvLineTo, "DrvLineTo",
            [&] {
                char text[96];
                // Four numbers of at most 11 characters and 7 signs make 51 characters, well
                // within the buffer.
                std::snprintf(text, sizeof(text), "(%d,%d)-(%d,%d)", x1, y1, x2, y2);
                return Join({text, DescribeClip(pco), DescribeBrush(pbo), DescribeMix(mix)});
            },
            pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
    // A line the driver does not take as such goes as a path of one segment.
    CEngPath path;
    // The path, line attributes and transform live on this stack frame, so they are valid only
    // during the StrokePath call below.
    SetLinePath(path, x1, y1, x2, y2);
    LINEATTRS line{};
    // The cleared flags make this a cosmetic line, whose width is read from the integer member:
    // one pixel, solid, without a style.
    line.elWidth.l = 1;
    CEngXform identity;
    // Going through the routed StrokePath gives a driver that hooks paths but not lines the chance
    // to draw it. The bounds rectangle has no place in that call and is dropped.
    return StrokePath(pso, &path.po, pco, &identity.xo, pbo, nullptr, &line, mix);
}

BOOL BitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
            RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
            ROP4 rop4)
{
    // The target surface decides the route; the source's hooks are not looked at.
    if (CDdiDevice* d = Hooked(psoTrg, HOOK_BITBLT, INDEX_DrvBitBlt))
        return CallDriver<PFN_DrvBitBlt>(
            *d, INDEX_DrvBitBlt, "DrvBitBlt",
            [&] {
                // Source, mask and translation appear only when present. A plain pattern fill has
                // no source, so its text goes from the rectangle straight to the clip, brush and
                // "rop4=0xF0F0".
                return Join(
                    {DescribeRect(prclTrg),
                     psoSrc != nullptr ? "src=" + DescribeSurface(psoSrc) + DescribePoint(pptlSrc)
                                       : std::string(),
                     psoMask != nullptr ? "mask=" + DescribeSurface(psoMask) : std::string(),
                     DescribeClip(pco), DescribeBrush(pbo), "rop4=" + Hex(rop4),
                     pxlo != nullptr ? DescribeXlate(pxlo) : std::string()});
            },
            psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                     rop4);
}

BOOL CopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
              POINTL* pptlSrc)
{
    if (CDdiDevice* d = Hooked(psoDest, HOOK_COPYBITS, INDEX_DrvCopyBits))
        return d->CopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

BOOL StretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                POINTL* pptlMask, ULONG iMode)
{
    // The mask and the colour adjustment reach the driver but are not part of the text.
    if (CDdiDevice* d = Hooked(psoDest, HOOK_STRETCHBLT, INDEX_DrvStretchBlt))
        return CallDriver<PFN_DrvStretchBlt>(
            *d, INDEX_DrvStretchBlt, "DrvStretchBlt",
            [&] {
                return Join({DescribeRect(prclDest),
                             "src=" + DescribeSurface(psoSrc) + DescribeRect(prclSrc),
                             DescribeClip(pco), "mode=" + std::to_string(iMode),
                             DescribeXlate(pxlo)});
            },
            psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
            iMode);
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                         pptlMask, iMode);
}

BOOL StretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                   XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest,
                   RECTL* prclSrc, POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4)
{
    // This has its own hook bit and index: a driver that hooks only StretchBlt is not asked, and
    // the engine draws.
    if (CDdiDevice* d = Hooked(psoDest, HOOK_STRETCHBLTROP, INDEX_DrvStretchBltROP))
        return CallDriver<PFN_DrvStretchBltROP>(
            *d, INDEX_DrvStretchBltROP, "DrvStretchBltROP",
            [&] {
                return Join({DescribeRect(prclDest),
                             "src=" + DescribeSurface(psoSrc) + DescribeRect(prclSrc),
                             DescribeClip(pco), DescribeBrush(pbo), "rop4=" + Hex(rop4),
                             "mode=" + std::to_string(iMode), DescribeXlate(pxlo)});
            },
            psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
            pbo, rop4);
    return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                            pptlMask, iMode, pbo, rop4);
}

BOOL PlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
            COLORADJUSTMENT* pca, POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
            ULONG iMode)
{
    if (CDdiDevice* d = Hooked(psoTrg, HOOK_PLGBLT, INDEX_DrvPlgBlt))
        return CallDriver<PFN_DrvPlgBlt>(
            *d, INDEX_DrvPlgBlt, "DrvPlgBlt",
            [&] {
                char text[128];
                // Only three corners of the parallelogram are given; the fourth follows from them.
                // Six numbers of at most 11 characters and 9 signs make 75 characters, which fit.
                std::snprintf(text, sizeof(text), "(%d,%d)(%d,%d)(%d,%d)", pptfx[0].x, pptfx[0].y,
                              pptfx[1].x, pptfx[1].y, pptfx[2].x, pptfx[2].y);
                return Join({text, "src=" + DescribeSurface(psoSrc) + DescribeRect(prcl),
                             DescribeClip(pco)});
            },
            psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl, iMode);
    // The flag stays up until the engine's result has been computed, because the object is
    // destroyed only after the return expression.
    const CEngineCall call(psoTrg);
    return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                     iMode);
}

BOOL AlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                RECTL* prclSrc, BLENDOBJ* pBlendObj)
{
    if (CDdiDevice* d = Hooked(psoDest, HOOK_ALPHABLEND, INDEX_DrvAlphaBlend))
        return CallDriver<PFN_DrvAlphaBlend>(
            *d, INDEX_DrvAlphaBlend, "DrvAlphaBlend",
            [&] {
                // The blend object is read whenever the call is recorded, so it must not be null.
                const BLENDFUNCTION& b = pBlendObj->BlendFunction;
                return Join({DescribeRect(prclDest),
                             "src=" + DescribeSurface(psoSrc) + DescribeRect(prclSrc),
                             "alpha=" + std::to_string(b.SourceConstantAlpha) +
                                 " format=" + std::to_string(b.AlphaFormat),
                             DescribeClip(pco)});
            },
            psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
    // Marks the target as drawn on by the engine for the length of the next call, and only on this
    // path, since the driver's branch has returned.
    const CEngineCall call(psoDest);
    return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
}

BOOL TransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst,
                    RECTL* prclSrc, ULONG iTransColor, ULONG ulReserved)
{
    if (CDdiDevice* d = Hooked(psoDst, HOOK_TRANSPARENTBLT, INDEX_DrvTransparentBlt))
        return CallDriver<PFN_DrvTransparentBlt>(
            *d, INDEX_DrvTransparentBlt, "DrvTransparentBlt",
            [&] {
                // The transparent colour is written as the raw value passed in, before any
                // translation.
                return Join({DescribeRect(prclDst),
                             "src=" + DescribeSurface(psoSrc) + DescribeRect(prclSrc),
                             "transparent=" + Hex(iTransColor), DescribeClip(pco)});
            },
            psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
    const CEngineCall call(psoDst);
    return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL GradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex,
                  PVOID pMesh, ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode)
{
    if (CDdiDevice* d = Hooked(psoDest, HOOK_GRADIENTFILL, INDEX_DrvGradientFill))
        return CallDriver<PFN_DrvGradientFill>(
            *d, INDEX_DrvGradientFill, "DrvGradientFill",
            [&] {
                // Only the numbers of vertices and meshes are recorded, so the text stays short
                // for large gradients.
                return Join({"mode=" + std::to_string(ulMode),
                             "vertices=" + std::to_string(nVertex),
                             "meshes=" + std::to_string(nMesh), DescribeRect(prclExtents),
                             DescribeClip(pco)});
            },
            psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents, pptlDitherOrg, ulMode);
    const CEngineCall call(psoDest);
    return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                           pptlDitherOrg, ulMode);
}

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
             RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix)
{
    if (CDdiDevice* d = Hooked(pso, HOOK_TEXTOUT, INDEX_DrvTextOut))
        return CallDriver<PFN_DrvTextOut>(
            *d, INDEX_DrvTextOut, "DrvTextOut",
            [&]() -> CDescribe {
                // The run's glyphs, font and clip are kept; brushes and rectangles are few
                // words, written now.
                std::string extra;
                // The extra rectangles are a list ended by one with four zero edges. OR-ing the
                // edges gives zero only for that one: (0,0,5,1) gives 5 and goes on, (0,0,0,0)
                // stops. A null pointer means no list.
                for (const RECTL* r = prclExtra;
                     r != nullptr && (r->left | r->top | r->right | r->bottom); ++r)
                    extra += (extra.empty() ? "extra=" : "") + DescribeRect(r);
                std::string rest =
                    Join({"fore:" + DescribeBrush(pboFore),
                          prclOpaque != nullptr ? "opaque=" + DescribeRect(prclOpaque) + ":" +
                                                      DescribeBrush(pboOpaque)
                                                : std::string(),
                          extra, DescribeMix(mix)});
                // The captures are copies or moved values, so the deferred text does not touch the
                // string, font or clip objects, which end with the call. CaptureString also
                // rewinds the string, so the driver enumerates it from the first glyph.
                return [string = CaptureString(pstro), font = CaptureFont(pfo),
                        clip = CaptureClip(pco), rest = std::move(rest)] {
                    return Join(
                        {DescribeString(string), DescribeFont(font), DescribeClip(clip), rest});
                };
            },
            pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
    return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg,
                      mix);
}

} // namespace Ddi

} // namespace QvPlatform
