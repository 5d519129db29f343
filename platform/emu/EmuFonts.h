// Control of the fonts GDI enumerates, for tests and host programs: a list that stands in for the
// machine's installed TrueType fonts on screen DCs, and for the fonts of a printer's DCs and
// information contexts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/WinGdi.h"

namespace QvEmu {

// One face as EnumFontFamiliesW offers it.
struct CListedFont
{
    std::u16string family;              // lfFaceName
    std::u16string fullName;            // elfFullName; the family when empty
    std::u16string style;               // elfStyle
    DWORD fontType = TRUETYPE_FONTTYPE; // TRUETYPE_FONTTYPE or DEVICE_FONTTYPE
    DWORD ntmFlags = 0;                 // NTM_PS_OPENTYPE for a PostScript OpenType font
};

// The installed faces, families in list order with their faces after each other. A screen DC
// offers these in place of the machine's fonts: one call per family without a family name, one
// per face of the named family. nullopt restores the machine's fonts. Reset with the machine.
void SetInstalledFonts(std::optional<std::vector<CListedFont>> fonts);

// A printer's fonts (matched by the printer's name without regard to case): its DCs and
// information contexts offer these first, then the installed TrueType families. An information
// context of a printer with a list can be made even where no renderer of the printer loads.
// Reset with the machine.
void SetPrinterFonts(const std::u16string& printer, std::vector<CListedFont> fonts);

} // namespace QvEmu
