// The downloaded-font list, the TrueType and bitmap font headers and their characters.
#include "render/text/FontDownload.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "render/base/RenderBridge.h"
#include "render/base/RmLocks.h"
#include "render/base/RmPdev.h"
#include "render/base/RmUtil.h"
#include "render/settings/RmSettingReaders.h"
#include "render/text/XlFontOperators.h"
#include "platform/WinEng.h"
#include "platform/WinMemory.h"

namespace Qvpf {

namespace {

constexpr uint16_t kResolutionX = 20;
constexpr uint16_t kResolutionY = 21;
constexpr uint32_t kMaxCodes = 0xFFFF; // code 0xFFFF is the components'
constexpr int kOsTestLock = 7;
constexpr uint32_t kHeaderPiece = 0xFFFF;

HANDLE HeapOf(const RmPdev* pdev)
{
    return pdev->heap != nullptr ? pdev->heap : GetProcessHeap();
}

HANDLE BlockHeap(const XlFontEntry* entry)
{
    return entry->heap != nullptr ? entry->heap : GetProcessHeap();
}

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
    return {entry->name, strnlen(entry->name, sizeof(entry->name))};
}

uint16_t* TableOf(XlFontEntry* entry)
{
    return entry->isLarge != 0 ? entry->largeGlyphs : entry->glyphs;
}

bool HeaderWithoutMetrics(RmPdev* pdev)
{
    char value[16] = {};
    return GetDescriptionKeywordA(pdev->oemPdev, "*CapSupport_FONTHDR_WO_METRICS:", sizeof(value),
                                  value) != 0 &&
           std::strcmp(value, "True") == 0;
}

// Asked once per process: the system does not change under a running spooler.
bool WindowsXpOrLater()
{
    static int answer = -1;
    EnterRmLock(kOsTestLock);
    if (answer < 0)
        answer = IsWindowsXpOrLater() != 0 ? 1 : 0;
    const int result = answer;
    LeaveRmLock(kOsTestLock);
    return result != 0;
}

void Put16(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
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
        if (previous != nullptr) {
            previous->next = e->next;
            e->next = pdev->downloadedFonts;
            pdev->downloadedFonts = e;
        }
        *existed = true;
        return 0;
    }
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
    if (block != nullptr && block[low] != 0) {
        *code = static_cast<uint16_t>(block[low] - 1);
        *found = true;
        return 0;
    }
    // The table is never written past its capacity.
    if (font->glyphCount >= font->capacity || font->glyphCount >= kMaxCodes)
        return -1;
    if (block == nullptr) {
        block = static_cast<uint16_t*>(
            HeapAlloc(BlockHeap(font), HEAP_ZERO_MEMORY, 256 * sizeof(uint16_t)));
        if (block == nullptr)
            return -1;
    }
    TableOf(font)[font->glyphCount] = glyph;
    *code = font->glyphCount++;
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
        const bool full = e->isLarge == 0 ? wanted >= kInlineGlyphs : wanted > e->capacity;
        if (full) {
            if (RemoveDownloadedFont(pdev, name) != 0)
                return -1;
            ResetFontState(pdev);
        }
        break;
    }
    const bool large = glyphCount >= kInlineGlyphs;
    uint32_t capacity = kInlineGlyphs;
    if (large) {
        capacity = kind == kRunTrueType ? tables->fontGlyphCount : glyphCount;
        capacity = std::min<uint32_t>(std::max<uint32_t>(capacity, glyphCount), kMaxCodes);
    }
    bool existed = false;
    if (AddDownloadedFont(pdev, kind, large, capacity, name, &existed) != 0)
        return -1;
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
        codes[i] = code;
    }
    return began ? WriteXlEndChar(pdev) : 0;
}

int WriteXlFontHeader(RmPdev* pdev, uint16_t capacity, const TextRunAttributes& attributes,
                      const TrueTypeTableSet& tables)
{
    std::vector<uint8_t> header;
    if (!BuildTrueTypeFontHeader(tables, capacity, HeaderWithoutMetrics(pdev), header) ||
        WriteXlBeginFontHeader(pdev, attributes.fontName) != 0)
        return -1;
    // ReadFontHeader carries a 16-bit length: larger headers go in pieces.
    for (size_t at = 0; at < header.size(); at += kHeaderPiece) {
        const auto piece = static_cast<uint16_t>(std::min<size_t>(kHeaderPiece, header.size() - at));
        if (WriteXlReadFontHeader(pdev, piece, header.data() + at) != 0)
            return -1;
    }
    return WriteXlEndFontHeader(pdev);
}

int WriteXlBitmapFontHeader(RmPdev* pdev, uint16_t capacity, const TextRunAttributes& attributes)
{
    std::vector<uint8_t> header(24, 0);
    Put16(header, 2, kBitmapSymbolSet);
    header[4] = 254;
    Put16(header, 6, capacity);
    header[8] = 'B';
    header[9] = 'R';
    header[13] = 4;
    Put16(header, 14, GetSettingWord(pdev, kResolutionX));
    Put16(header, 16, GetSettingWord(pdev, kResolutionY));
    Put16(header, 18, 0xFFFF);
    if (WriteXlBeginFontHeader(pdev, attributes.fontName) != 0 ||
        WriteXlReadFontHeader(pdev, static_cast<uint16_t>(header.size()), header.data()) != 0)
        return -1;
    return WriteXlEndFontHeader(pdev);
}

namespace {

int WriteTrueTypeCharData(RmPdev* pdev, uint16_t glyph, uint16_t code,
                          const TrueTypeTableSet& tables, bool classOne)
{
    std::vector<uint8_t> data;
    if (!BuildTrueTypeChar(tables, glyph, classOne, data))
        return -1;
    return WriteXlReadChar(pdev, code, static_cast<uint32_t>(data.size()), data.data());
}

} // namespace

int WriteXlTrueTypeChar(RmPdev* pdev, uint16_t glyph, uint16_t code,
                        const TextRunAttributes& attributes, const TrueTypeTableSet& tables)
{
    (void)attributes;
    // Cycles, deep nests and too many components are refused before any byte of the glyph is
    // written.
    std::vector<uint16_t> components;
    if (!CollectGlyphComponents(tables, glyph, components))
        return -1;
    const bool classOne = HeaderWithoutMetrics(pdev);
    if (WriteTrueTypeCharData(pdev, glyph, code, tables, classOne) != 0)
        return -1;
    // The components go again with each composite, each once however often it is referred to:
    // the printer keeps only the last under 0xFFFF.
    for (uint16_t component : components)
        if (WriteTrueTypeCharData(pdev, component, kComponentCode, tables, classOne) != 0)
            return -1;
    return 0;
}

BoldMargins BoldMarginsOf(int64_t p)
{
    if (p < 650)
        return {};
    if (p < 1500)
        return {0, 1, 1, 0};
    if (p < 2100)
        return {1, 1, 1, 1};
    if (p < 2500)
        return {1, 2, 2, 1};
    if (p < 2900)
        return {2, 2, 2, 2};
    const auto n = static_cast<int32_t>(std::min<int64_t>((p - 2900) / 600 + 5, 1024));
    return {n / 2, n - n / 2, n - n / 2, n / 2};
}

bool BuildBitmapChar(const GLYPHBITS& glyph, const BoldMargins& m, bool embolden,
                     std::vector<uint8_t>& data)
{
    const int64_t width = glyph.sizlBitmap.cx, height = glyph.sizlBitmap.cy;
    if (width < 0 || height < 0)
        return false;
    const int64_t outWidth = width + m.left + m.right, outHeight = height + m.top + m.bottom;
    const int64_t left = static_cast<int64_t>(glyph.ptlOrigin.x) - m.left;
    const int64_t top = m.top - static_cast<int64_t>(glyph.ptlOrigin.y);
    if (outWidth > 0xFFFF || outHeight > 0xFFFF || left < -32768 || left > 32767 || top < -32768 ||
        top > 32767)
        return false;
    const size_t inRow = static_cast<size_t>((width + 7) / 8);
    const size_t outRow = static_cast<size_t>((outWidth + 7) / 8);
    data.assign(10 + outRow * static_cast<size_t>(outHeight), 0);
    Put16(data, 2, static_cast<uint32_t>(static_cast<uint16_t>(left)));
    Put16(data, 4, static_cast<uint32_t>(static_cast<uint16_t>(top)));
    Put16(data, 6, static_cast<uint32_t>(outWidth));
    Put16(data, 8, static_cast<uint32_t>(outHeight));
    uint8_t* rows = data.data() + 10;
    auto place = [&](int64_t dx, int64_t dy) {
        for (int64_t y = 0; y < height; ++y) {
            const int64_t ty = m.top + dy + y;
            if (ty < 0 || ty >= outHeight)
                continue;
            for (int64_t x = 0; x < width; ++x) {
                if ((glyph.aj[static_cast<size_t>(y) * inRow + static_cast<size_t>(x / 8)] &
                     (0x80 >> (x % 8))) == 0)
                    continue;
                const int64_t tx = m.left + dx + x;
                if (tx >= 0 && tx < outWidth)
                    rows[static_cast<size_t>(ty) * outRow + static_cast<size_t>(tx / 8)] |=
                        static_cast<uint8_t>(0x80 >> (tx % 8));
            }
        }
    };
    if (embolden) {
        for (int64_t x = -m.left; x <= m.right - 1; ++x)
            place(x, -m.top);
        for (int64_t y = -m.top; y <= m.bottom - 1; ++y)
            place(-m.left, y);
        for (int64_t x = m.right; x >= -m.left + 1; --x)
            place(x, m.bottom);
        for (int64_t y = m.bottom; y >= -m.top + 1; --y)
            place(m.right, y);
    }
    place(0, 0);
    return true;
}

int WriteXlBitmapChar(RmPdev* pdev, FONTOBJ* font, const GLYPHPOS& position, uint16_t code,
                      const TextRunAttributes& attributes)
{
    const GLYPHBITS* bits =
        position.pgdf != nullptr ? position.pgdf->pgb : nullptr;
    if (bits == nullptr) {
        HGLYPH handle = position.hg;
        PVOID glyph = nullptr;
        if (FONTOBJ_cGetGlyphs(font, FO_GLYPHBITS, 1, &handle, &glyph) != 1 || glyph == nullptr)
            return -1;
        bits = static_cast<GLYPHDATA*>(glyph)->gdf.pgb;
    }
    if (bits == nullptr || font == nullptr)
        return -1;
    BoldMargins margins;
    if ((font->flFontType & FO_SIM_BOLD) != 0 && !WindowsXpOrLater()) {
        int32_t resolution = GetSettingWord(pdev, kResolutionX);
        if (resolution == 0)
            resolution = 72;
        margins = BoldMarginsOf(static_cast<int64_t>(attributes.charSize) * 7200 / resolution);
    }
    const bool embolden = margins.left + margins.top + margins.right + margins.bottom != 0;
    std::vector<uint8_t> data;
    if (!BuildBitmapChar(*bits, margins, embolden, data))
        return -1;
    return WriteXlReadChar(pdev, code, static_cast<uint32_t>(data.size()), data.data());
}

} // namespace Qvpf
