// The engine's text objects: fonts (TrueType faces of the machine or a driver's device fonts)
// and strings of positioned glyphs.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinDdi.h"
#include "platform/engine/internal/EngObjects.h"
#include "platform/engine/internal/FontStore.h"

namespace QvPlatform {

class CDdiDevice;

class CEngFont
{
public:
    FONTOBJ fo{};
    std::shared_ptr<CFontFace> face;     // a TrueType font; null for a device font
    CDdiDevice* device = nullptr;        // a device font's driver
    IFIMETRICS* deviceMetrics = nullptr; // its DrvQueryFont answer
    std::vector<BYTE> ownMetrics;        // a TrueType face's metrics under another name ("@")
    CEngXform xform;                     // notional to device
    std::map<HGLYPH, CGlyphImage> glyphs;
    std::vector<BYTE> deviceGlyph; // the last device glyph's GLYPHBITS
    GLYPHDATA deviceData{};

    CEngFont();
    ~CEngFont();
    CEngFont(const CEngFont&) = delete;
    CEngFont& operator=(const CEngFont&) = delete;

    [[nodiscard]] FD_XFORM Matrix() const
    {
        return {xform.m.eM11, xform.m.eM12, xform.m.eM21, xform.m.eM22};
    }
    // The glyph's image for FO_GLYPHBITS; null when there is none.
    const GLYPHDATA* Glyph(HGLYPH hg);
};
CEngFont* FontOf(const FONTOBJ* pfo);

class CEngString
{
public:
    STROBJ so{};
    std::vector<GLYPHPOS> positions;
    std::u16string text;
    size_t next = 0;
    size_t batch = 0; // glyphs per run of STROBJ_bEnum when pgp is null

    CEngString();
    ~CEngString();
    CEngString(const CEngString&) = delete;
    CEngString& operator=(const CEngString&) = delete;

    // Sets the STROBJ fields from the positions and the text; pgp is given when the run is at
    // most directLimit glyphs long.
    void Finish(size_t directLimit);
};
CEngString* StringOf(const STROBJ* pstro);

// The cosine and sine of a baseline's angle (radians), exact at quarter turns as the engine's own
// escapements 900, 1800 and 2700 are.
void TurnOf(double angle, double& c, double& s);
// A string's alignment flags for its baseline's device direction (y downward): SO_HORIZONTAL or
// SO_VERTICAL when it runs along an axis, with SO_REVERSED right to left or bottom to top.
[[nodiscard]] FLONG BaselineAccel(double dirX, double dirY);

} // namespace QvPlatform
