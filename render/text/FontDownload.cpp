// The downloaded-font list and the downloads of a run's font and its new glyphs.
#include "render/text/FontDownload.h"

#include <algorithm>
#include <cstring>

#include "render/base/RmPdev.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

// Keeps the list of downloaded fonts, most recently used first, and writes their headers,
// characters and removals. A run calls EnsureFontDownloaded, which brings its font to the front of
// the list, and then DownloadNewGlyphs, which works on the front entry without looking at the
// name, so no other font may be added or looked up between the two. MapGlyphToCharCode hands out
// the codes and records each in two places: the glyph under its code, and the code under its
// glyph.
constexpr uint32_t kMaxCodes = 0xFFFF; // code 0xFFFF is the components'

HANDLE HeapOf(const RmPdev* pdev)
{
    return pdev->heap != nullptr ? pdev->heap : GetProcessHeap();
}

HANDLE BlockHeap(const XlFontEntry* entry)
{
    return entry->heap != nullptr ? entry->heap : GetProcessHeap();
}

// The entry must be unlinked already or never linked. Entries start zeroed, so a half-built one
// can be freed here too.
void FreeEntry(RmPdev* pdev, XlFontEntry* entry)
{
    for (uint16_t* block : entry->codeBlocks)
        if (block != nullptr)
            (void)HeapFree(BlockHeap(entry), 0, block);
    if (entry->largeGlyphs != nullptr)
        (void)HeapFree(HeapOf(pdev), 0, entry->largeGlyphs);
    (void)HeapFree(HeapOf(pdev), 0, entry);
}

std::string_view NameOf(const XlFontEntry* entry)
{
    // The view points into the entry and ends with it; the bound stops the scan at the buffer's
    // end.
    return {entry->name, strnlen(entry->name, sizeof(entry->name))};
}

uint16_t* TableOf(XlFontEntry* entry)
{
    return entry->isLarge != 0 ? entry->largeGlyphs : entry->glyphs;
}

} // namespace

void ResetFontState(RmPdev* pdev)
{
    if (pdev != nullptr)
        pdev->xlState.font = XlFontState{};
}

int AddDownloadedFont(RmPdev* pdev, int kind, bool large, uint32_t capacity,
                      std::string_view name, bool* existed)
{
    if (pdev == nullptr || existed == nullptr || name.size() >= kXlFontNameBytes)
        return -1;
    *existed = false;
    XlFontEntry* previous = nullptr;
    for (XlFontEntry* e = pdev->downloadedFonts; e != nullptr; previous = e, e = e->next) {
        if (NameOf(e) != name)
            continue;
        // A hit behind the front moves to the front; without a previous entry it is there already.
        if (previous != nullptr) {
            previous->next = e->next;
            e->next = pdev->downloadedFonts;
            pdev->downloadedFonts = e;
        }
        *existed = true;
        return 0;
    }
    // Zeroed memory gives the name its terminator, the code blocks their null pointers and the
    // glyph count its 0.
    auto* entry =
        static_cast<XlFontEntry*>(HeapAlloc(HeapOf(pdev), HEAP_ZERO_MEMORY, sizeof(XlFontEntry)));
    if (entry == nullptr)
        return -1;
    std::memcpy(entry->name, name.data(), name.size());
    entry->kind = static_cast<uint8_t>(kind);
    entry->capacity = kInlineGlyphs;
    entry->heap = HeapOf(pdev);
    if (large) {
        entry->largeGlyphs = static_cast<uint16_t*>(
            HeapAlloc(HeapOf(pdev), HEAP_ZERO_MEMORY, std::max<size_t>(capacity, 1) * 2));
        if (entry->largeGlyphs == nullptr) {
            // The entry is not linked or counted yet, so freeing it undoes everything.
            FreeEntry(pdev, entry);
            return -1;
        }
        entry->isLarge = 1;
        entry->capacity = capacity;
    }
    entry->next = pdev->downloadedFonts;
    pdev->downloadedFonts = entry;
    ++pdev->downloadedFontCount;
    return 0;
}

int RemoveDownloadedFont(RmPdev* pdev, std::string_view name)
{
    if (pdev == nullptr)
        return -1;
    XlFontEntry* previous = nullptr;
    for (XlFontEntry* e = pdev->downloadedFonts; e != nullptr; previous = e, e = e->next) {
        if (NameOf(e) != name)
            continue;
        (previous != nullptr ? previous->next : pdev->downloadedFonts) = e->next;
        --pdev->downloadedFontCount;
        // The name is read from the entry, so the write comes before the free. The font leaves the
        // list even when the write fails.
        const int written = WriteXlRemoveFont(pdev, NameOf(e));
        FreeEntry(pdev, e);
        return written;
    }
    return -1;
}

int RemoveDownloadedFonts(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    while (pdev->downloadedFontCount != 0 && pdev->downloadedFonts != nullptr) {
        XlFontEntry* previous = nullptr;
        XlFontEntry* last = pdev->downloadedFonts;
        // The links run only forward, so each pass walks from the front to find the oldest font
        // and its predecessor.
        while (last->next != nullptr) {
            previous = last;
            last = last->next;
        }
        (previous != nullptr ? previous->next : pdev->downloadedFonts) = nullptr;
        --pdev->downloadedFontCount;
        const int written = WriteXlRemoveFont(pdev, NameOf(last));
        FreeEntry(pdev, last);
        if (written != 0)
            return -1;
        if (pdev->downloadedFontCount == 0)
            ResetFontState(pdev);
    }
    return 0;
}

void DiscardDownloadedFonts(RmPdev* pdev)
{
    if (pdev == nullptr)
        return;
    while (XlFontEntry* e = pdev->downloadedFonts) {
        pdev->downloadedFonts = e->next;
        FreeEntry(pdev, e);
    }
    pdev->downloadedFontCount = 0;
    ResetFontState(pdev);
    // The next job finds its fonts' substitutes again.
    pdev->fontSubstitutes.reset();
}

int MapGlyphToCharCode(uint16_t glyph, uint16_t* code, bool* found, XlFontEntry* font)
{
    if (code == nullptr || found == nullptr || font == nullptr)
        return -1;
    uint16_t*& block = font->codeBlocks[glyph >> 8];
    const uint8_t low = glyph & 0xFF;
    // Slots hold the code plus 1: a slot of 5 means code 4, and 0 means not downloaded. Glyph
    // 0x1234 is slot 0x34 of block 0x12.
    if (block != nullptr && block[low] != 0) {
        *code = static_cast<uint16_t>(block[low] - 1);
        *found = true;
        return 0;
    }
    // The table is never written past its capacity.
    if (font->glyphCount >= font->capacity || font->glyphCount >= kMaxCodes)
        return -1;
    if (block == nullptr) {
        // The block is made before anything is recorded, so a failed allocation leaves the font's
        // tables and count as they were.
        block = static_cast<uint16_t*>(
            HeapAlloc(BlockHeap(font), HEAP_ZERO_MEMORY, 256 * sizeof(uint16_t)));
        if (block == nullptr)
            return -1;
    }
    TableOf(font)[font->glyphCount] = glyph;
    *code = font->glyphCount++;
    // The last code given is 0xFFFE, so adding 1 reaches at most 0xFFFF and cannot wrap to the 0
    // that means absent.
    block[low] = static_cast<uint16_t>(*code + 1);
    *found = false;
    return 0;
}

int EnsureFontDownloaded(RmPdev* pdev, FONTOBJ* font, uint32_t glyphCount, int kind,
                         const TextRunAttributes& attributes, const TrueTypeTableSet* tables)
{
    (void)font;
    if (pdev == nullptr || (kind != kRunTrueType && kind != kRunBitmap) ||
        (kind == kRunTrueType && tables == nullptr))
        return -1;
    const std::string_view name(attributes.fontName);
    for (XlFontEntry* e = pdev->downloadedFonts; e != nullptr; e = e->next) {
        if (NameOf(e) != name)
            continue;
        // A font whose table cannot take the run is made again, its codes from 0.
        const uint64_t wanted = static_cast<uint64_t>(e->glyphCount) + glyphCount;
        // Every glyph of the run is counted as new, repeats included. With 1000 codes used, a run
        // of 24 makes 1024 and remakes a small font, while a large one is remade only beyond its
        // capacity.
        const bool full = e->isLarge == 0 ? wanted >= kInlineGlyphs : wanted > e->capacity;
        if (full) {
            // This frees the entry being visited, so the loop must not step on from it. The name
            // lies in the attributes and outlives the entry.
            if (RemoveDownloadedFont(pdev, name) != 0)
                return -1;
            ResetFontState(pdev);
        }
        break;
    }
    const bool large = glyphCount >= kInlineGlyphs;
    uint32_t capacity = kInlineGlyphs;
    if (large) {
        // A TrueType font can never need more codes than it has glyphs, so a run of 1500 from a
        // font of 20000 reserves 20000. A bitmap font reserves just the run's count.
        capacity = kind == kRunTrueType ? tables->fontGlyphCount : glyphCount;
        capacity = std::min<uint32_t>(std::max<uint32_t>(capacity, glyphCount), kMaxCodes);
    }
    bool existed = false;
    if (AddDownloadedFont(pdev, kind, large, capacity, name, &existed) != 0)
        return -1;
    // A font already in the list had its header written when it was added.
    if (existed)
        return 0;
    const auto count = static_cast<uint16_t>(std::min<uint32_t>(capacity, kMaxCodes));
    return kind == kRunBitmap ? WriteXlBitmapFontHeader(pdev, count, attributes)
                              : WriteXlFontHeader(pdev, count, attributes, *tables);
}

int DownloadNewGlyphs(RmPdev* pdev, FONTOBJ* font, uint32_t glyphCount, const GLYPHPOS* positions,
                      int kind, const TextRunAttributes& attributes, const TrueTypeTableSet* tables,
                      uint16_t* codes)
{
    if (pdev == nullptr || pdev->downloadedFonts == nullptr || positions == nullptr ||
        codes == nullptr || (kind == kRunTrueType && tables == nullptr))
        return -1;
    XlFontEntry* entry = pdev->downloadedFonts;
    bool began = false;
    for (uint32_t i = 0; i < glyphCount; ++i) {
        uint16_t code = 0;
        bool found = false;
        if (MapGlyphToCharCode(codes[i], &code, &found, entry) != 0)
            return -1;
        if (!found) {
            // The character block opens at the first missing glyph, so a run whose glyphs are all
            // present writes neither its begin nor its end.
            if (!began && WriteXlBeginChar(pdev, NameOf(entry)) != 0)
                return -1;
            began = true;
            const int written =
                kind == kRunTrueType
                    ? WriteXlTrueTypeChar(pdev, codes[i], code, attributes, *tables)
                    : WriteXlBitmapChar(pdev, font, positions[i], code, attributes);
            if (written != 0)
                return -1;
        }
        // The glyph identifier is replaced only after the writers have used it. Glyphs 7, 9, 7 in
        // an empty font become codes 0, 1, 0 with two downloads.
        codes[i] = code;
    }
    return began ? WriteXlEndChar(pdev) : 0;
}

} // namespace Qvpf
