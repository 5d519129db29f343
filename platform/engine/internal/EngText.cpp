// Text through the engine: the font and string services, the engine's own text drawing, glyph
// sets of code pages, resources and code-page conversions for drivers.
#include "platform/engine/internal/EngText.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/WinEng.h"
#include "platform/WinMemory.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"
#include "platform/engine/internal/DdiDescribe.h"
#include "platform/engine/internal/DdiDevice.h"
#include "platform/engine/internal/EngDraw.h"

namespace QvPlatform {

// The number comes from one counter for the whole process, so two fonts alive together differ in
// iUniq. Registering the address is what lets FontOf recognise the object when a driver hands its
// FONTOBJ back.
CEngFont::CEngFont()
{
    static std::atomic<ULONG> unique{1};
    fo.iUniq = unique++;
    RegisterObject(EEngObject::Font, this);
}

// Once unregistered, FontOf answers null for this address, so a FONTOBJ pointer kept past the
// font's life is turned away by the services below.
CEngFont::~CEngFont()
{
    UnregisterObject(EEngObject::Font, this);
}

// A TrueType glyph is rasterised on first request and kept in the map, whose nodes do not move, so
// its pointer holds until the font dies. A device glyph goes into the single deviceGlyph buffer
// and deviceData, so its pointer holds only until the next device glyph is asked for; EngTextOut
// copies such glyphs for that reason.
const GLYPHDATA* CEngFont::Glyph(HGLYPH hg)
{
    if (face) {
        // The handle alone is the key. The matrix and the bold and italic simulation flags are
        // baked into the image, so they must be set before the first glyph is asked for; a later
        // change would leave the images already made as they are.
        auto it = glyphs.find(hg);
        if (it == glyphs.end()) {
            CGlyphImage image =
                RasterizeGlyph(*face, hg, Matrix(), (fo.flFontType & FO_SIM_BOLD) != 0,
                               (fo.flFontType & FO_SIM_ITALIC) != 0);
            it = glyphs.emplace(hg, std::move(image)).first;
        }
        // RasterizeGlyph leaves pgb unset, because the bits belong to the image's own vector. The
        // pointer is set here, once the image has reached its final place in the map.
        it->second.data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(it->second.bits.data());
        return &it->second.data;
    }
    if (device == nullptr)
        return nullptr;
    // A device font: the driver rasterises its own glyphs, when it can.
    GLYPHDATA data{};
    // The driver is asked twice: with no buffer for the size, then with one of that size. An
    // answer of zero or less, or one above 16 MiB (1 << 24), counts as no glyph.
    const LONG size = device->QueryFontData(&fo, QFD_GLYPHANDBITMAP, hg, &data, nullptr, 0);
    if (size <= 0 || size > (1 << 24))
        return nullptr;
    deviceGlyph.assign(static_cast<size_t>(size), 0);
    if (device->QueryFontData(&fo, QFD_GLYPHANDBITMAP, hg, &data, deviceGlyph.data(),
                              static_cast<ULONG>(size)) <= 0)
        return nullptr;
    // The metrics are the driver's, but pgb is pointed at the engine's own buffer, whatever the
    // driver left in it.
    deviceData = data;
    deviceData.gdf.pgb = reinterpret_cast<GLYPHBITS*>(deviceGlyph.data());
    return &deviceData;
}

// The cast pointer is only looked up in the registry and not read, so any address can be asked
// about; one that is no live engine font gives null.
CEngFont* FontOf(const FONTOBJ* pfo)
{
    auto* font = reinterpret_cast<CEngFont*>(const_cast<FONTOBJ*>(pfo));
    return IsObject(EEngObject::Font, font) ? font : nullptr;
}

CEngString::CEngString()
{
    RegisterObject(EEngObject::String, this);
}

CEngString::~CEngString()
{
    UnregisterObject(EEngObject::String, this);
}

// Call this after the last change to positions and text, as the STROBJ then points into both and
// growth would leave it dangling. With 10 glyphs and a directLimit of 4, pgp is null and
// STROBJ_bEnum hands out runs of 4, 4 and 2. A limit of 0 still gives a batch of 1, since a batch
// of 0 would never advance.
void CEngString::Finish(size_t directLimit)
{
    so.cGlyphs = static_cast<ULONG>(positions.size());
    so.pgp = positions.size() <= directLimit ? positions.data() : nullptr;
    so.pwszOrg = text.empty() ? nullptr : text.data();
    batch = directLimit == 0 ? 1 : directLimit;
    next = 0;
}

CEngString* StringOf(const STROBJ* pstro)
{
    auto* string = reinterpret_cast<CEngString*>(const_cast<STROBJ*>(pstro));
    return IsObject(EEngObject::String, string) ? string : nullptr;
}

// An angle within 1e-9 of a whole number of quarter turns takes its values from a table, because
// std::cos of a rounded pi/2 is a tiny number and not 0. BaselineAccel relies on such clean
// directions.
void TurnOf(double angle, double& c, double& s)
{
    const double quarters = angle / (std::acos(-1.0) / 2);
    const double nearest = std::round(quarters);
    if (std::abs(quarters - nearest) > 1e-9) {
        c = std::cos(angle);
        s = std::sin(angle);
        return;
    }
    // The double fmod brings negative turns into 0 to 3. For -pi/2, nearest is -1, which becomes
    // -1 + 4 = 3 and gives cosine 0 and sine -1.
    const int q = static_cast<int>(std::fmod(std::fmod(nearest, 4) + 4, 4));
    constexpr double kCos[4] = {1, 0, -1, 0}, kSin[4] = {0, 1, 0, -1};
    c = kCos[q];
    s = kSin[q];
}

// The direction (0, -1) runs up the page and gives SO_VERTICAL with SO_REVERSED; (1, 0) gives
// plain SO_HORIZONTAL. A zero vector passes neither test and gives 0, as a slanted baseline does.
FLONG BaselineAccel(double dirX, double dirY)
{
    // Directions come from products of exact turns; anything off an axis by more than rounding
    // is neither.
    constexpr double kOffAxis = 1e-9;
    if (std::abs(dirY) <= kOffAxis && std::abs(dirX) > kOffAxis)
        return SO_HORIZONTAL | (dirX < 0 ? SO_REVERSED : 0);
    if (std::abs(dirX) <= kOffAxis && std::abs(dirY) > kOffAxis)
        return SO_VERTICAL | (dirY < 0 ? SO_REVERSED : 0);
    return 0;
}

} // namespace QvPlatform

using namespace QvPlatform;

extern "C" {

// The order matters: a face listed under another name carries its own block, which must win over
// the metrics the shared face holds. A device font answers what its driver gave, which may be
// null.
IFIMETRICS* APIENTRY FONTOBJ_pifi(FONTOBJ* pfo)
{
    CEngFont* font = FontOf(pfo);
    if (font == nullptr)
        return nullptr;
    if (!font->ownMetrics.empty())
        return reinterpret_cast<IFIMETRICS*>(font->ownMetrics.data());
    if (font->face)
        return const_cast<IFIMETRICS*>(font->face->Metrics());
    return font->deviceMetrics;
}

// The size is cleared before any check, so a failing call leaves 0 there. The pointer leads into
// the bytes the face keeps, so the caller must not free it or use it after the face is gone.
PVOID APIENTRY FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile)
{
    CEngFont* font = FontOf(pfo);
    if (pcjFile != nullptr)
        *pcjFile = 0;
    if (font == nullptr || !font->face)
        return nullptr;
    if (pcjFile != nullptr)
        *pcjFile = static_cast<ULONG>(font->face->Bytes().size());
    return const_cast<BYTE*>(font->face->Bytes().data());
}

// One glyph is answered a call, the first handle's, however many are asked for, and only
// FO_GLYPHBITS is served. The return value is the number of glyphs given, so 0 also stands for a
// glyph without an image.
ULONG APIENTRY FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg,
                                  PVOID* ppvGlyph)
{
    CEngFont* font = FontOf(pfo);
    if (font == nullptr || iMode != FO_GLYPHBITS || cGlyph == 0 || phg == nullptr ||
        ppvGlyph == nullptr)
        return 0;
    const GLYPHDATA* data = font->Glyph(phg[0]);
    *ppvGlyph = const_cast<GLYPHDATA*>(data);
    return data != nullptr ? 1 : 0;
}

XFORMOBJ* APIENTRY FONTOBJ_pxoGetXform(FONTOBJ* pfo)
{
    CEngFont* font = FontOf(pfo);
    return font != nullptr ? &font->xform.xo : nullptr;
}

// For a TrueType font the handles in the set are FreeType glyph indices, the same numbers
// CEngFont::Glyph passes to RasterizeGlyph. A device font's set comes from its driver.
FD_GLYPHSET* APIENTRY FONTOBJ_pfdg(FONTOBJ* pfo)
{
    CEngFont* font = FontOf(pfo);
    if (font == nullptr)
        return nullptr;
    if (font->face)
        return const_cast<FD_GLYPHSET*>(font->face->GlyphSet());
    if (font->device == nullptr)
        return nullptr;
    ULONG_PTR id = 0;
    return static_cast<FD_GLYPHSET*>(font->device->QueryFontTree(pfo->iFace, QFT_GLYPHSET, &id));
}

// With a null phg this only counts, so a caller asks once for the size and again with a buffer of
// that many handles. A run without a handle array uses the character codes themselves: wcLow 0x20
// with 3 glyphs gives 0x20, 0x21 and 0x22.
ULONG APIENTRY FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg)
{
    const FD_GLYPHSET* set = FONTOBJ_pfdg(pfo);
    if (set == nullptr)
        return 0;
    ULONG n = 0;
    for (ULONG r = 0; r < set->cRuns; ++r)
        for (USHORT i = 0; i < set->awcrun[r].cGlyphs; ++i, ++n)
            if (phg != nullptr)
                phg[n] = set->awcrun[r].phg != nullptr
                             ? set->awcrun[r].phg[i]
                             : static_cast<HGLYPH>(set->awcrun[r].wcLow + i);
    return n;
}

VOID APIENTRY STROBJ_vEnumStart(STROBJ* pstro)
{
    if (CEngString* string = StringOf(pstro))
        string->next = 0;
}

// TRUE means that more glyphs follow, so the last run arrives together with FALSE and callers must
// use the count before they look at the answer. Ten glyphs in batches of 4 give 4 with TRUE, 4
// with TRUE, 2 with FALSE, and then 0 with FALSE.
BOOL APIENTRY STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos)
{
    CEngString* string = StringOf(pstro);
    if (pc != nullptr)
        *pc = 0;
    if (ppgpos != nullptr)
        *ppgpos = nullptr;
    if (string == nullptr || pc == nullptr || ppgpos == nullptr)
        return FALSE;
    if (string->next >= string->positions.size())
        return FALSE;
    // When the driver already has all positions through pgp, the enumeration gives them in one run
    // as well.
    const size_t run = pstro->pgp != nullptr ? string->positions.size() : string->batch;
    const size_t n = std::min(run, string->positions.size() - string->next);
    *pc = static_cast<ULONG>(n);
    *ppgpos = string->positions.data() + string->next;
    string->next += n;
    return string->next < string->positions.size() ? TRUE : FALSE;
}

BOOL APIENTRY STROBJ_bEnumPositionsOnly(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos)
{
    return STROBJ_bEnum(pstro, pc, ppgpos);
}

// Works in two passes. The first fetches every glyph and gathers the bounds of all that may be
// touched, which OnSurface needs before it can prepare a target. The second, inside the callback,
// paints the opaque rectangle, then the glyphs, then the extra rectangles.
BOOL APIENTRY EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                         RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                         MIX mix)
{
    if (pstro == nullptr || pfo == nullptr || pboFore == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Every glyph with its bitmap, to know what the call touches.
    struct CPlaced
    {
        POINTL at;
        const GLYPHBITS* bits;
    };
    std::vector<CPlaced> placed;
    std::vector<std::vector<BYTE>> copies; // device glyphs are overwritten by the next one
    RECTL bounds{};
    STROBJ_vEnumStart(pstro);
    // The answer is kept in more and tested only after the run is handled, because the last run
    // comes with FALSE.
    for (bool more = true; more;) {
        ULONG count = 0;
        GLYPHPOS* positions = nullptr;
        more = STROBJ_bEnum(pstro, &count, &positions) != FALSE;
        for (ULONG i = 0; i < count; ++i) {
            PVOID glyph = nullptr;
            HGLYPH hg = positions[i].hg;
            if (FONTOBJ_cGetGlyphs(pfo, FO_GLYPHBITS, 1, &hg, &glyph) != 1 || glyph == nullptr)
                continue;
            const GLYPHBITS* bits = static_cast<GLYPHDATA*>(glyph)->gdf.pgb;
            if (bits == nullptr)
                continue;
            // FontOf cannot be null here, as FONTOBJ_cGetGlyphs has just answered 1 for the same
            // pointer.
            if (!FontOf(pfo)->face) {
                // Rows are whole bytes: a glyph 10 pixels wide and 12 high takes 2 * 12 = 24 bytes
                // after the header.
                const size_t size =
                    offsetof(GLYPHBITS, aj) + static_cast<size_t>((bits->sizlBitmap.cx + 7) / 8) *
                                                  std::max<LONG>(bits->sizlBitmap.cy, 0);
                copies.emplace_back(reinterpret_cast<const BYTE*>(bits),
                                    reinterpret_cast<const BYTE*>(bits) + size);
                // The pointer survives growth of the outer vector, as that moves the inner vectors
                // and their buffers stay where they are.
                bits = reinterpret_cast<const GLYPHBITS*>(copies.back().data());
            }
            placed.push_back({positions[i].ptl, bits});
            const LONG x = positions[i].ptl.x + bits->ptlOrigin.x;
            const LONG y = positions[i].ptl.y + bits->ptlOrigin.y;
            bounds = Union(bounds, {x, y, x + bits->sizlBitmap.cx, y + bits->sizlBitmap.cy});
        }
        if (count == 0)
            break;
    }
    STROBJ_vEnumStart(pstro);
    if (prclOpaque != nullptr)
        bounds = Union(bounds, Ordered(*prclOpaque));
    // The list of extra rectangles has no count; one with four zero coordinates ends it.
    for (const RECTL* r = prclExtra; r != nullptr && (r->left | r->top | r->right | r->bottom); ++r)
        bounds = Union(bounds, Ordered(*r));
    auto describe = [&] {
        return DescribeString(pstro) + " " + DescribeFont(pfo) + " " + DescribeClip(pco) + " " +
               DescribeBrush(pboFore);
    };
    return OnSurface("EngTextOut", pso, pco, bounds, describe,
                     [&](CDrawTarget& t, const CArea& area) {
                         // Painted before the glyphs so that they lie on top. 0xF0 is the ROP3
                         // that copies the pattern; having it in both halves of the ROP4 makes the
                         // result the same with or without a mask.
                         if (prclOpaque != nullptr && pboOpaque != nullptr) {
                             CPattern opaque;
                             if (PatternOf(pboOpaque, pptlOrg, t, opaque)) {
                                 const RECTL r = Ordered(*prclOpaque);
                                 CArea box{Intersect(area.rect, {r.left + t.dx, r.top + t.dy,
                                                                 r.right + t.dx, r.bottom + t.dy})};
                                 if (!box.Empty())
                                     PaintArea(t, box, nullptr, nullptr, opaque, 0xF0F0);
                             }
                         }
                         // Without a foreground pattern neither glyphs nor extra rectangles are
                         // drawn, yet the call succeeds with the opaque rectangle already painted.
                         CPattern fore;
                         if (!PatternOf(pboFore, pptlOrg, t, fore))
                             return TRUE;
                         const BYTE rop3 = Rop3OfMix(mix);
                         // All glyphs are gathered into one coverage mask and painted once. With a
                         // mix that reads the destination, such as an exclusive or, painting glyph
                         // by glyph would undo pixels where two glyphs overlap.
                         std::vector<uint8_t> coverage(area.Size(), 0);
                         for (const CPlaced& p : placed) {
                             // The glyph's position plus its bitmap's origin is the top left
                             // corner on the surface; dx and dy carry it over to the target's
                             // coordinates.
                             const LONG ox = p.at.x + p.bits->ptlOrigin.x + t.dx;
                             const LONG oy = p.at.y + p.bits->ptlOrigin.y + t.dy;
                             const LONG rowBytes = (p.bits->sizlBitmap.cx + 7) / 8;
                             for (LONG y = 0; y < p.bits->sizlBitmap.cy; ++y) {
                                 const LONG ty = oy + y;
                                 // These tests on row and column also keep area.Index inside the
                                 // mask.
                                 if (ty < area.rect.top || ty >= area.rect.bottom)
                                     continue;
                                 for (LONG x = 0; x < p.bits->sizlBitmap.cx; ++x) {
                                     const LONG tx = ox + x;
                                     if (tx < area.rect.left || tx >= area.rect.right)
                                         continue;
                                     // Bits run from the most significant down: pixel x = 10 is
                                     // bit 0x20 of the row's second byte.
                                     if (p.bits->aj[y * rowBytes + x / 8] & (0x80 >> (x % 8)))
                                         coverage[area.Index(tx, ty)] = 255;
                                 }
                             }
                         }
                         // The same ROP3 fills both halves of the ROP4, so 0xF0 becomes 0xF0F0.
                         PaintArea(t, area, coverage.data(), nullptr, fore, rop3 | (rop3 << 8));
                         for (const RECTL* r = prclExtra;
                              r != nullptr && (r->left | r->top | r->right | r->bottom); ++r) {
                             const RECTL o = Ordered(*r);
                             CArea box{Intersect(area.rect, {o.left + t.dx, o.top + t.dy,
                                                             o.right + t.dx, o.bottom + t.dy})};
                             if (!box.Empty())
                                 PaintArea(t, box, nullptr, nullptr, fore, rop3 | (rop3 << 8));
                         }
                         return TRUE;
                     });
}

// Answers one GlobalAlloc block holding the header, the runs and then the handles. Nothing here
// keeps it, so it is the caller's. The codes must lie within 0 to 255: first 32 with 224
// characters just fits.
FD_GLYPHSET* APIENTRY EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars)
{
    if (cChars <= 0 || nFirstChar < 0 || nFirstChar + cChars > 256)
        return nullptr;
    // Each code's character in the code page; the glyph handle of a character is its code.
    std::vector<std::pair<WCHAR, HGLYPH>> map;
    for (INT c = nFirstChar; c < nFirstChar + cChars; ++c) {
        const CHAR byte = static_cast<CHAR>(c);
        WCHAR wide = 0;
        // A code that does not make exactly one character by itself gets no entry.
        if (MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, &byte, 1, &wide, 1) != 1)
            continue;
        map.emplace_back(wide, static_cast<HGLYPH>(c));
    }
    // Pairs sort by character and then by code, so when several codes give the same character, the
    // lowest code is first and is the one std::unique keeps.
    std::sort(map.begin(), map.end());
    map.erase(std::unique(map.begin(), map.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              map.end());
    // Runs are counted first because the handles lie behind them in the block. The characters A,
    // B, C and E make two runs, A to C and E alone.
    ULONG runs = 0;
    for (size_t i = 0; i < map.size(); ++i)
        if (i == 0 || map[i].first != map[i - 1].first + 1)
            ++runs;
    const size_t header = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
    const size_t size = header + map.size() * sizeof(HGLYPH);
    // GPTR memory is fixed and zeroed, so the returned handle is itself the pointer.
    auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, size));
    if (set == nullptr)
        return nullptr;
    set->cjThis = static_cast<ULONG>(size);
    set->flAccel = GS_8BIT_HANDLES;
    set->cGlyphsSupported = static_cast<ULONG>(map.size());
    set->cRuns = runs;
    auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
    WCRUN* run = nullptr;
    for (size_t i = 0; i < map.size(); ++i) {
        if (i == 0 || map[i].first != map[i - 1].first + 1) {
            run = run == nullptr ? set->awcrun : run + 1;
            run->wcLow = map[i].first;
            run->cGlyphs = 0;
            // Each run's handles start at the same index as its first character, since the handle
            // array follows the sorted map one to one.
            run->phg = handles + i;
        }
        ++run->cGlyphs;
        handles[i] = map[i].second;
    }
    return set;
}

// Name and type are integer identifiers. The size is cleared first, so a failure leaves 0, and the
// returned data belongs to the module and is not for the caller to free.
PVOID APIENTRY EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize)
{
    if (pulSize != nullptr)
        *pulSize = 0;
    auto module = static_cast<HMODULE>(h);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(static_cast<ULONG_PTR>(iName)),
                                   MAKEINTRESOURCEW(static_cast<ULONG_PTR>(iType)));
    if (resource == nullptr)
        return nullptr;
    HGLOBAL data = LoadResource(module, resource);
    if (data == nullptr)
        return nullptr;
    if (pulSize != nullptr)
        *pulSize = SizeofResource(module, resource);
    return LockResource(data);
}

// The input length is in bytes and is halved to UTF-16 units, so an odd last byte is dropped: 7
// bytes are 3 units. A failed conversion reports 0 bytes.
VOID APIENTRY EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString,
                                     PULONG BytesInMultiByteString, PWSTR UnicodeString,
                                     ULONG BytesInUnicodeString)
{
    const int n = WideCharToMultiByte(
        CP_ACP, 0, UnicodeString, static_cast<int>(BytesInUnicodeString / 2), MultiByteString,
        static_cast<int>(MaxBytesInMultiByteString), nullptr, nullptr);
    if (BytesInMultiByteString != nullptr)
        *BytesInMultiByteString = n > 0 ? static_cast<ULONG>(n) : 0;
}

// Both sizes on the Unicode side are bytes: a 10-byte buffer takes 5 units, and 3 units written
// are reported as 6.
VOID APIENTRY EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString,
                                     PULONG BytesInUnicodeString, LPSTR MultiByteString,
                                     ULONG BytesInMultiByteString)
{
    const int n =
        MultiByteToWideChar(CP_ACP, 0, MultiByteString, static_cast<int>(BytesInMultiByteString),
                            UnicodeString, static_cast<int>(MaxBytesInUnicodeString / 2));
    if (BytesInUnicodeString != nullptr)
        *BytesInUnicodeString = n > 0 ? static_cast<ULONG>(n) * 2 : 0;
}

// Unlike the two N routines, this one returns its size, in bytes, and tells failure as -1. A
// conversion that writes nothing also gives -1.
INT APIENTRY EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                    LPSTR MultiByteString, INT BytesInMultiByteString)
{
    const int n = MultiByteToWideChar(CodePage, 0, MultiByteString, BytesInMultiByteString,
                                      WideCharString, BytesInWideCharString / 2);
    return n > 0 ? n * 2 : -1;
}

// Only the wide length is halved; the result is already in bytes. As above, nothing written means
// -1.
INT APIENTRY EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                    LPSTR MultiByteString, INT BytesInMultiByteString)
{
    const int n = WideCharToMultiByte(CodePage, 0, WideCharString, BytesInWideCharString / 2,
                                      MultiByteString, BytesInMultiByteString, nullptr, nullptr);
    return n > 0 ? n : -1;
}

// Either pointer may be null when the caller wants only one of the two code pages.
VOID APIENTRY EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage)
{
    if (OemCodePage != nullptr)
        *OemCodePage = static_cast<USHORT>(GetOEMCP());
    if (AnsiCodePage != nullptr)
        *AnsiCodePage = static_cast<USHORT>(GetACP());
}

} // extern "C"
