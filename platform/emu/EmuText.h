// Text calls as the engine hands them to a driver, over the machine's TrueType faces: the font
// object (its file's bytes, IFIMETRICS, transform and glyph bitmaps from FreeType) and the string
// of positioned glyphs, for the render tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WinDdi.h"

namespace QvEmu {

struct CTrueTypeText
{
    std::u16string family = u"DejaVu Sans";
    bool bold = false; // the face asked for
    bool italic = false;
    FLONG simulations = 0; // FO_SIM_BOLD, FO_SIM_ITALIC
    bool vertical = false; // the face's name begins with "@"
    double ppem = 42;      // device pixels per em
    double scaleX = 1;     // the width's share of ppem
    double angle = 0;      // the baseline turned counter-clockwise, radians
    POINTL origin{100, 200};
    std::u16string text;
    // Glyphs per run of STROBJ_bEnum; 0: all at once in pgp.
    size_t runLength = 0;
    // Positions along the baseline this far apart (device pixels); 0: the glyphs' advances.
    int fixedAdvance = 0;
};

struct CTextCall
{
    std::shared_ptr<FONTOBJ> font; // null when the family is not installed
    std::shared_ptr<STROBJ> text;
};

// The objects live as long as their pointers.
CTextCall MakeTrueTypeText(const CTrueTypeText& call);

// An installed face's glyph of a character and that glyph's advance in font units, as FreeType
// reads the face's file; both 0 when the family (regular, upright) is not installed.
struct CFaceGlyph
{
    uint32_t index = 0;
    int advance = 0;
};
CFaceGlyph FaceGlyphOf(std::u16string_view family, char32_t c);

} // namespace QvEmu
