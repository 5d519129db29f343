// Text forms of the DDI objects of a call, as the record keeps them: what a driver would find
// enumerating them with the engine's services.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/WinDdi.h"

namespace QvPlatform {

// What a call's objects say, copied at the call so that their text can be written when the
// record is read; the objects themselves go with the call.
struct CStringCapture
{
    bool null = true;
    ULONG glyphs = 0;
    FLONG flags = 0;
    ULONG increment = 0;
    bool hasText = false;
    std::u16string text;
    std::vector<std::pair<HGLYPH, POINTL>> positions;
};
struct CFontCapture
{
    bool null = true;
    FLONG type = 0;
    ULONG face = 0;
    std::u16string name;
    bool hasName = false;
    bool hasXform = false;
    XFORML xform{};
};
struct CClipCapture
{
    BYTE complexity = DC_TRIVIAL;
    RECTL bounds{};
    std::vector<RECTL> rects; // DC_COMPLEX
};
CStringCapture CaptureString(STROBJ* pstro);
CFontCapture CaptureFont(FONTOBJ* pfo);
CClipCapture CaptureClip(CLIPOBJ* pco);
std::string DescribeString(const CStringCapture& s);
std::string DescribeFont(const CFontCapture& f);
std::string DescribeClip(const CClipCapture& c);

std::string DescribeRect(const RECTL* r);
std::string DescribePoint(const POINTL* p);
// "path[beziers ellipse]{B(x,y) L(x,y) C(x,y)(x,y)(x,y) Z E}": records with their flags, points
// in 28.4 units.
std::string DescribePath(PATHOBJ* ppo);
// "clip=trivial", "clip=rect(l,t,r,b)", "clip=complex{(l,t,r,b)...}".
std::string DescribeClip(CLIPOBJ* pco);
// "brush=solid(0xRRGGBB)", "brush=pattern", "brush=null".
std::string DescribeBrush(BRUSHOBJ* pbo);
std::string DescribeLine(const LINEATTRS* la);
std::string DescribeXlate(XLATEOBJ* pxlo);
std::string DescribeSurface(const SURFOBJ* pso);
// Glyph count, flags, the text and the positions of the glyphs.
std::string DescribeString(STROBJ* pstro);
std::string DescribeFont(FONTOBJ* pfo);
std::string DescribeMix(MIX mix);
std::string Hex(ULONG value);

} // namespace QvPlatform
