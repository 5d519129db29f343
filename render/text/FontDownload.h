// The fonts downloaded to the printer during the current page: their headers written on first
// use, their glyphs on first use under character codes in order of first use, and all of them
// removed at every page end and at the document's end.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "render/xl/TextRunAttributes.h"
#include "render/xl/TrueTypeTables.h"
#include "render/xl/XlFontWriters.h"
#include "platform/WinDdi.h"

namespace Qvpf {

struct RmPdev;

inline constexpr uint32_t kInlineGlyphs = 1024;

// One downloaded font, in the render device's heap (the process heap without one).
struct XlFontEntry
{
    XlFontEntry* next; // less recently used
    char name[kXlFontNameBytes];
    uint8_t kind; // kRunTrueType or kRunBitmap
    uint16_t glyphCount;
    uint16_t glyphs[kInlineGlyphs]; // entry i: the glyph downloaded under code i
    int32_t isLarge;
    uint32_t capacity;
    uint16_t* largeGlyphs; // null unless isLarge
    // Each downloaded glyph's code + 1 (0: not downloaded), by the glyph's high byte, then its
    // low one: a look-up costs the same however full the table. A block is made, in `heap`, with
    // the first glyph of its 256.
    HANDLE heap;
    uint16_t* codeBlocks[256];
};

// The font state as after a page start: every font operator is sent again.
void ResetFontState(RmPdev* pdev);

// Makes the run's font the front entry, writing its header when it is new. A small font that
// would pass its 1024 codes, or a large one its capacity, is removed and made again. 0 or -1.
int EnsureFontDownloaded(RmPdev* pdev, FONTOBJ* font, uint32_t glyphCount, int kind,
                         const TextRunAttributes& attributes, const TrueTypeTableSet* tables);
// Downloads the run's glyphs that the front font lacks. On entry `codes` hold glyph
// identifiers, on return character codes. 0 or -1.
int DownloadNewGlyphs(RmPdev* pdev, FONTOBJ* font, uint32_t glyphCount, const GLYPHPOS* positions,
                      int kind, const TextRunAttributes& attributes, const TrueTypeTableSet* tables,
                      uint16_t* codes);

// 0 with `existed` telling whether the font was already in the list; -1 without memory.
int AddDownloadedFont(RmPdev* pdev, int kind, bool large, uint32_t capacity,
                      std::string_view name, bool* existed);
// Unlinks the font, writes RemoveFont, frees it: 0; -1 for an unknown name or a failed write.
int RemoveDownloadedFont(RmPdev* pdev, std::string_view name);
// Removes every font, oldest first, and resets the font state after the last: 0; -1 when a
// RemoveFont could not be written (the rest stay listed).
int RemoveDownloadedFonts(RmPdev* pdev);
// Frees the listed fonts without writing anything (the job is over or its output is gone).
void DiscardDownloadedFonts(RmPdev* pdev);
// The code of the glyph in the font, appending it when new: 0, -1 when the table is full.
int MapGlyphToCharCode(uint16_t glyph, uint16_t* code, bool* found, XlFontEntry* font);

} // namespace Qvpf
