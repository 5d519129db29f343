// Text forms of the DDI objects of a call, as the record keeps them: what a driver would find
// enumerating them with the engine's services.
#pragma once

#include <string>

#include "platform/WinDdi.h"

namespace QvPlatform {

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
