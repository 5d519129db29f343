// The font lists a test or host sets (platform/emu/EmuFonts.h), as the GDI calls consult them.
#pragma once

#include <memory>

#include "platform/WinGdi.h"

namespace QvPlatform {

class CDc;

// Answers EnumFontFamiliesW from the set lists; false (nothing called) when no list applies to
// the DC, which then enumerates the machine's fonts.
bool EnumListedFonts(HDC hdc, const std::shared_ptr<CDc>& dc, LPCWSTR family, FONTENUMPROCW proc,
                     LPARAM lParam, int& answer);
// The printer has a list set.
[[nodiscard]] bool HasListedPrinterFonts(LPCWSTR printer);
// Remembers which printer a printer DC was made for.
void NoteListedPrinterDc(HDC hdc, const std::shared_ptr<CDc>& dc, LPCWSTR printer);

} // namespace QvPlatform
