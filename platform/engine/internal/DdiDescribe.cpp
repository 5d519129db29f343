// Text forms of the DDI objects for the render record.
#include "platform/engine/internal/DdiDescribe.h"

#include <cstdio>

#include "platform/WinEng.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/kernel/internal/Machine.h"

namespace QvPlatform {
namespace {

// Turns the graphics objects handed to a driver into short texts such as "clip=rect(0,0,10,10)".
// Strings, fonts and clips go in two steps: a Capture function copies what the text needs into a
// plain struct while the object is there, and a Describe overload formats that copy later without
// touching the object. The overloads that take the object itself chain the two. Paths, brushes,
// lines, colour translations and surfaces are formatted directly, so they must be described while
// the objects live. Null object pointers get a fixed text instead of being followed.
std::string Point(const POINTFIX& p)
{
    return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
}

} // namespace

std::string Hex(ULONG value)
{
    // The longest text is "0xFFFFFFFF", ten characters and the terminator, so it fits.
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}

std::string DescribeRect(const RECTL* r)
{
    if (r == nullptr)
        return "null";
    return "(" + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
           std::to_string(r->right) + "," + std::to_string(r->bottom) + ")";
}

std::string DescribePoint(const POINTL* p)
{
    if (p == nullptr)
        return "null";
    return "(" + std::to_string(p->x) + "," + std::to_string(p->y) + ")";
}

std::string DescribePath(PATHOBJ* ppo)
{
    const CEngPath* path = PathOf(ppo);
    // A path that PathOf does not recognise still gets a text, distinct from the one for a null
    // pointer, because its records cannot be read here.
    if (path == nullptr)
        return ppo == nullptr ? "path=null" : "path=foreign";
    std::string text = "path";
    if (ppo->fl & PO_BEZIERS)
        text += "[beziers]";
    if (ppo->fl & PO_ELLIPSE)
        text += "[ellipse]";
    text += "{";
    bool first = true;
    for (const auto& record : path->records) {
        size_t i = 0;
        // Puts a space before each item but the first. The flag is shared by all records, so items
        // of different records are separated too.
        auto add = [&](const std::string& item) {
            if (!first)
                text += ' ';
            text += item;
            first = false;
        };
        // The first point of a new subpath is its start. A record without this flag continues the
        // previous one, so its points are read from index 0.
        if ((record.flags & PD_BEGINSUBPATH) && !record.points.empty()) {
            add("M" + Point(record.points[0]));
            i = 1;
        }
        if (record.flags & PD_BEZIERS) {
            // Curves take three points each. With four points and a start, M uses point 0, C uses
            // 1 to 3, and i becomes 4, which ends the loop.
            for (; i + 2 < record.points.size(); i += 3)
                add("C" + Point(record.points[i]) + Point(record.points[i + 1]) +
                    Point(record.points[i + 2]));
        } else {
            for (; i < record.points.size(); ++i)
                add("L" + Point(record.points[i]));
        }
        if ((record.flags & PD_ENDSUBPATH) && (record.flags & PD_CLOSEFIGURE))
            add("Z");
    }
    return text + "}";
}

CClipCapture CaptureClip(CLIPOBJ* pco)
{
    CClipCapture c;
    // No clip object and a trivial one give the same default capture.
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL)
        return c;
    c.complexity = pco->iDComplexity;
    c.bounds = pco->rclBounds;
    // A rectangular clip is fully told by its bounds, so the rectangles are enumerated only for
    // the other kinds.
    if (c.complexity != DC_RECT)
        c.rects = ClipRects(pco, pco->rclBounds);
    return c;
}

std::string DescribeClip(const CClipCapture& c)
{
    if (c.complexity == DC_TRIVIAL)
        return "clip=trivial";
    if (c.complexity == DC_RECT)
        return "clip=rect" + DescribeRect(&c.bounds);
    std::string text = "clip=complex{";
    for (size_t i = 0; i < c.rects.size(); ++i)
        text += (i ? " " : "") + DescribeRect(&c.rects[i]);
    return text + "}";
}

std::string DescribeClip(CLIPOBJ* pco)
{
    return DescribeClip(CaptureClip(pco));
}

std::string DescribeBrush(BRUSHOBJ* pbo)
{
    if (pbo == nullptr)
        return "brush=none";
    const CEngBrush* brush = BrushOf(pbo);
    // Without an engine brush behind the object, only its colour field is left to tell.
    if (brush == nullptr)
        return "brush=" + Hex(pbo->iSolidColor);
    switch (brush->kind) {
    case CEngBrush::EKind::Solid:
        return "brush=solid(" + Hex(pbo->iSolidColor) + ")";
    case CEngBrush::EKind::Null:
        return "brush=null";
    case CEngBrush::EKind::Hatch:
        return "brush=hatch(" + std::to_string(brush->hatch) + ")";
    case CEngBrush::EKind::Pattern:
        break;
    }
    // The pattern is held by handle, so it is locked just long enough to read its size and format.
    // If the lock fails, the text stays "brush=pattern".
    SURFOBJ* pattern = EngLockSurface(brush->pattern);
    std::string text = "brush=pattern";
    if (pattern != nullptr) {
        text += "(" + std::to_string(pattern->sizlBitmap.cx) + "x" +
                std::to_string(pattern->sizlBitmap.cy) +
                " format=" + std::to_string(pattern->iBitmapFormat) + ")";
        EngUnlockSurface(pattern);
    }
    return text;
}

std::string DescribeLine(const LINEATTRS* la)
{
    if (la == nullptr)
        return "line=null";
    std::string text;
    char number[64];
    // The width is a union: geometric lines hold a float in it, cosmetic ones an integer. Reading
    // the wrong member would print the bits of the other type.
    if (la->fl & LA_GEOMETRIC) {
        std::snprintf(number, sizeof(number), "line=geometric w=%.2f join=%u cap=%u miter=%.2f",
                      la->elWidth.e, la->iJoin, la->iEndCap, la->eMiterLimit);
    } else {
        std::snprintf(number, sizeof(number), "line=cosmetic w=%d", la->elWidth.l);
    }
    text = number;
    if (la->fl & LA_ALTERNATE)
        text += " alternate";
    if (la->fl & LA_STARTGAP)
        text += " startgap";
    if (la->cstyle > 0 && la->pstyle != nullptr) {
        text += " style=[";
        for (ULONG i = 0; i < la->cstyle; ++i) {
            // Style lengths follow the same split as the width, so 1.5 in a geometric line prints
            // as "1.50".
            if (la->fl & LA_GEOMETRIC)
                std::snprintf(number, sizeof(number), "%s%.2f", i ? " " : "", la->pstyle[i].e);
            else
                std::snprintf(number, sizeof(number), "%s%d", i ? " " : "", la->pstyle[i].l);
            text += number;
        }
        text += "]";
    }
    return text;
}

std::string DescribeXlate(XLATEOBJ* pxlo)
{
    if (pxlo == nullptr)
        return "xlate=null";
    std::string text = "xlate=" + Hex(pxlo->flXlate);
    if ((pxlo->flXlate & XO_TABLE) && pxlo->pulXlate != nullptr) {
        text += "[";
        // At most 16 entries are written, so a table of 256 shows the first 16 and then " ...".
        for (ULONG i = 0; i < pxlo->cEntries && i < 16; ++i)
            text += (i ? " " : "") + Hex(pxlo->pulXlate[i]);
        if (pxlo->cEntries > 16)
            text += " ...";
        text += "]";
    }
    return text;
}

std::string DescribeSurface(const SURFOBJ* pso)
{
    if (pso == nullptr)
        return "null";
    if (pso->iType == STYPE_DEVICE)
        return "device(" + std::to_string(pso->sizlBitmap.cx) + "x" +
               std::to_string(pso->sizlBitmap.cy) + ")";
    return "bitmap(" + std::to_string(pso->sizlBitmap.cx) + "x" +
           std::to_string(pso->sizlBitmap.cy) + " format=" + std::to_string(pso->iBitmapFormat) +
           ")";
}

CStringCapture CaptureString(STROBJ* pstro)
{
    CStringCapture s;
    if (pstro == nullptr)
        return s;
    s.null = false;
    s.glyphs = pstro->cGlyphs;
    s.flags = pstro->flAccel;
    s.increment = pstro->ulCharInc;
    s.hasText = pstro->pwszOrg != nullptr;
    // The text is taken by length, one character per glyph, and not up to a terminator.
    if (s.hasText)
        s.text.assign(pstro->pwszOrg, pstro->cGlyphs);
    // Glyph positions come in batches. Each batch is copied before the next is asked for, since
    // the engine may reuse its buffer.
    STROBJ_vEnumStart(pstro);
    bool more = true;
    while (more) {
        ULONG count = 0;
        GLYPHPOS* positions = nullptr;
        more = STROBJ_bEnum(pstro, &count, &positions) != FALSE;
        for (ULONG i = 0; i < count; ++i)
            s.positions.emplace_back(positions[i].hg, positions[i].ptl);
        // An empty batch ends the loop even when more is promised, so it cannot spin forever.
        if (count == 0)
            break;
    }
    // Rewinds the enumeration so that a driver given the same string afterwards starts at its
    // first glyph.
    STROBJ_vEnumStart(pstro);
    return s;
}

std::string DescribeString(const CStringCapture& s)
{
    if (s.null)
        return "string=null";
    std::string text = "glyphs=" + std::to_string(s.glyphs) + " flags=" + Hex(s.flags);
    if (s.increment != 0)
        text += " inc=" + std::to_string(s.increment);
    if (s.hasText)
        text += " text=\"" + Utf16ToUtf8(s.text) + "\"";
    text += " pos=[";
    // Each glyph is written as handle@position, for instance "36@(100,200)".
    for (size_t i = 0; i < s.positions.size(); ++i)
        text += (i ? " " : "") + std::to_string(s.positions[i].first) + "@" +
                DescribePoint(&s.positions[i].second);
    return text + "]";
}

std::string DescribeString(STROBJ* pstro)
{
    return DescribeString(CaptureString(pstro));
}

CFontCapture CaptureFont(FONTOBJ* pfo)
{
    CFontCapture f;
    if (pfo == nullptr)
        return f;
    f.null = false;
    f.type = pfo->flFontType;
    f.face = pfo->iFace;
    // The face name is stored as a byte offset from the start of the metrics, hence the step
    // through a BYTE pointer. An offset of zero or less counts as no name.
    if (const IFIMETRICS* ifi = FONTOBJ_pifi(pfo); ifi != nullptr && ifi->dpwszFaceName > 0) {
        f.name = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(ifi) +
                                                   ifi->dpwszFaceName);
        f.hasName = true;
    }
    f.hasXform = XFORMOBJ_iGetXform(FONTOBJ_pxoGetXform(pfo), &f.xform) != DDI_ERROR;
    return f;
}

std::string DescribeFont(const CFontCapture& f)
{
    if (f.null)
        return "font=null";
    std::string text = "font=";
    // The device flag is tested first and wins over TrueType. A font with neither is shown by its
    // raw flags.
    if (f.type & FO_TYPE_DEVICE)
        text += "device:" + std::to_string(f.face);
    else if (f.type & FO_TYPE_TRUETYPE)
        text += "truetype";
    else
        text += Hex(f.type);
    if (f.hasName)
        text += " \"" + Utf16ToUtf8(f.name) + "\"";
    if (f.type & FO_SIM_BOLD)
        text += " bold";
    if (f.type & FO_SIM_ITALIC)
        text += " italic";
    if (f.hasXform) {
        const XFORML& m = f.xform;
        char xform[96];
        std::snprintf(xform, sizeof(xform), " xform=(%.4f %.4f %.4f %.4f)", m.eM11, m.eM12, m.eM21,
                      m.eM22);
        text += xform;
    }
    return text;
}

std::string DescribeFont(FONTOBJ* pfo)
{
    return DescribeFont(CaptureFont(pfo));
}

std::string DescribeMix(MIX mix)
{
    return "mix=" + Hex(mix);
}

} // namespace QvPlatform
