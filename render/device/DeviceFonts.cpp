// The device fonts of the render device.
#include "render/device/DeviceFonts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "render/devicedata/DdObject.h"
#include "render/base/RmGeometry.h"
#include "render/settings/RmSettingReaders.h"
#include "render/settings/RmSettings.h"
#include "render/base/RenderBridge.h"
#include "render/base/RmResourceModule.h"
#include "render/device/GlyphSets.h"
#include "platform/WinEng.h"
#include "platform/WinGdi.h"
#include "platform/WinSync.h"
#include "platform/WinMemory.h"
#include "platform/WinNls.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// The header of a font data block ends with the code-table offset at 0x53.
constexpr uint32_t kBlockHeaderBytes = 0x55;
constexpr uint32_t kStoredBase = 6; // stored offsets count from here
constexpr uint32_t kDescriptorBytes = 52;
// Used when a block stores no descriptor offset. Like stored offsets it counts from kStoredBase,
// so the descriptor then starts at byte 87 of the block.
constexpr uint32_t kDefaultDescriptor = 81;
// Bounds on what a device may list.
constexpr uint16_t kMaxFontElements = 1024;
// A block that states more pairs is refused as a whole, not cut short.
constexpr uint32_t kMaxKerningPairs = 4096;

// The font keys of the device fonts; the display and family names are the keys.
constexpr const char16_t* kFaceKeys[] = {u"Albertus Extra Bold",
                                         u"Albertus Medium",
                                         u"Antique Olive",
                                         u"Antique Olive Bd",
                                         u"Antique Olive It",
                                         u"Arial",
                                         u"Arial Bd",
                                         u"Arial Bd It",
                                         u"Arial It",
                                         u"AvantGarde Bk",
                                         u"AvantGarde Bk Obl",
                                         u"AvantGarde Demi",
                                         u"AvantGarde Demi Obl",
                                         u"Bookman Demi",
                                         u"Bookman Demi It",
                                         u"Bookman Light",
                                         u"Bookman Light It",
                                         u"CG Omega",
                                         u"CG Omega Bd",
                                         u"CG Omega Bd It",
                                         u"CG Omega It",
                                         u"CG Times",
                                         u"CG Times Bd",
                                         u"CG Times Bd It",
                                         u"CG Times It",
                                         u"Clarendon Condensed",
                                         u"Coronet",
                                         u"Courier",
                                         u"Courier Bd",
                                         u"Courier Bd It",
                                         u"Courier It",
                                         u"CourierPS",
                                         u"CourierPS Bd",
                                         u"CourierPS Bd Obl",
                                         u"CourierPS Obl",
                                         u"Garamond Antiqua",
                                         u"Garamond Halbfett",
                                         u"Garamond Kursiv",
                                         u"Garamond Kurs Halb",
                                         u"Helvetica",
                                         u"Helvetica Bd",
                                         u"Helvetica Bd Obl",
                                         u"Helvetica-Narrow",
                                         u"Helvetica-Narrow Bd",
                                         u"Helvetica-Narrow Bd Obl",
                                         u"Helvetica-Narrow Obl",
                                         u"Helvetica Obl",
                                         u"Letter Gothic",
                                         u"Letter Gothic Bd",
                                         u"Letter Gothic It",
                                         u"Marigold",
                                         u"NewCenturySchlbk Bd",
                                         u"NewCenturySchlbk Bd It",
                                         u"NewCenturySchlbk It",
                                         u"NewCenturySchlbk Rm",
                                         u"Palatino",
                                         u"Palatino Bd",
                                         u"Palatino Bd It",
                                         u"Palatino It",
                                         u"Symbol",
                                         u"SymbolPS",
                                         u"Times Bd",
                                         u"Times Bd It",
                                         u"Times It",
                                         u"Times New Roman",
                                         u"Times New Roman Bd",
                                         u"Times New Roman Bd It",
                                         u"Times New Roman It",
                                         u"Times Rm",
                                         u"Univers Bd",
                                         u"Univers Bd It",
                                         u"Univers Condensed Bd",
                                         u"Univers Condensed Bd It",
                                         u"Univers Condensed Md",
                                         u"Univers Condensed Md It",
                                         u"Univers Md",
                                         u"Univers Md It",
                                         u"Wingdings",
                                         u"ZapfChancery",
                                         u"ZapfDingbats"};
// Catches a lost comma in the list, which would silently join two names into one key.
static_assert(std::size(kFaceKeys) == 80);

// The table of rows {display name, family name, key}, 32 characters each, ended by an empty row.
const std::vector<BYTE>& FaceNameTable()
{
    // Built on the first call and shared afterwards. Initialisation of a local static is
    // thread-safe, and callers get it as const.
    static const std::vector<BYTE> table = [] {
        // The buffer starts zeroed. That ends each name and leaves the extra last row empty as the
        // end mark.
        std::vector<BYTE> rows((std::size(kFaceKeys) + 1) * kFontNameRecordBytes, 0);
        for (size_t i = 0; i < std::size(kFaceKeys); ++i) {
            const std::u16string_view key(kFaceKeys[i]);
            // A column is 64 bytes, 32 characters. The copy has no bound of its own, so a key must
            // stay within 31 characters to keep its ending zero.
            for (size_t column = 0; column < 3; ++column)
                std::memcpy(rows.data() + i * kFontNameRecordBytes + column * 64, key.data(),
                            key.size() * 2);
        }
        return rows;
    }();
    return table;
}

// Bounded little-endian reads of a block.
struct CBlock
{
    std::span<const uint8_t> bytes;
    // Cleared by a read outside the block and not set again by any method here. A caller can
    // therefore read a series of fields and test the flag once at the end.
    bool ok = true;

    // Reads up to 4 bytes, lowest first, so 0x34 0x12 gives 0x1234. Outside the block it returns
    // 0, which can also be a real value, so only ok tells the two apart.
    uint32_t Read(size_t at, size_t width)
    {
        // The subtraction is made only once at is known to lie inside the block, so neither side
        // of the test can wrap.
        if (at > bytes.size() || width > bytes.size() - at) {
            ok = false;
            return 0;
        }
        uint32_t value = 0;
        for (size_t i = 0; i < width; ++i)
            value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        return value;
    }
    uint8_t U8(size_t at) { return static_cast<uint8_t>(Read(at, 1)); }
    uint16_t U16(size_t at) { return static_cast<uint16_t>(Read(at, 2)); }
    int16_t I16(size_t at) { return static_cast<int16_t>(Read(at, 2)); }
    uint32_t U32(size_t at) { return Read(at, 4); }
    // Tests a range without clearing ok, for callers that want to refuse a table before reading
    // it.
    [[nodiscard]] bool Holds(size_t at, size_t count) const
    {
        return at <= bytes.size() && count <= bytes.size() - at;
    }
    // A NUL-ended text inside the block.
    bool Text(size_t at, std::string& out)
    {
        out.clear();
        // Reaching the end of the block without a NUL is a failure, as is a start beyond the
        // block. out then holds what was collected so far.
        for (size_t i = at; i < bytes.size(); ++i) {
            if (bytes[i] == 0)
                return true;
            out += static_cast<char>(bytes[i]);
        }
        ok = false;
        return false;
    }
};

// A cursor with no limit gets the largest span, so its offsets must already be right.
// ParseDeviceFontHeader sets the limit from the size it is given.
CBlock CursorBlock(const FontHeaderCursor* cursor)
{
    return {{cursor->block, cursor->limit != 0 ? cursor->limit : UINT32_MAX}};
}

// The widths of codes 0 to 255: the default character's width, then each code's own.
void BuildWidthTable(const FontHeaderCursor& cursor, uint8_t defaultCode, int16_t maxInc,
                     uint8_t charSet, uint16_t widths[256])
{
    // The top bit marks a width that cannot be used. LookupCharWidth's 0xFFFF for an unknown code
    // has it too, so both become 0.
    auto usable = [](uint16_t w) { return (w & 0x8000) != 0 ? uint16_t{0} : w; };
    // Without a width table the codes share the largest increment. In the four double-byte
    // character sets a single-byte code takes half of it, so 1000 gives 500.
    if (cursor.widthTable == 0) {
        const bool doubleByte =
            charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136;
        std::fill(widths, widths + 256,
                  static_cast<uint16_t>(doubleByte ? maxInc / 2 : std::max<int16_t>(maxInc, 0)));
        return;
    }
    // Codes outside the font's range are drawn as the default character, so its width fills the
    // table before the font's own codes overwrite theirs.
    std::fill(widths, widths + 256, usable(LookupCharWidth(&cursor, defaultCode)));
    // The counter is wider than a byte so that the loop can end when lastCode is 255.
    for (uint32_t code = cursor.firstCode; code <= cursor.lastCode; ++code)
        widths[code] = usable(LookupCharWidth(&cursor, code));
}

// Converts one byte on its own. If that does not give exactly one character, the code itself is
// taken as the wide value.
WCHAR WideOf(uint8_t code, UINT codePage)
{
    const char c = static_cast<char>(code);
    WCHAR wide = 0;
    return MultiByteToWideChar(codePage, 0, &c, 1, &wide, 1) == 1 ? wide : WCHAR{code};
}

// The lowest and highest wide character of the 256 codes of code page 1252. The code page is
// fixed for the process, so its range is read once, all codes in one conversion; a conversion
// that does not give one character per code falls back to a call per code.
struct WideRange
{
    // The limits start crossed over, so the first character compared replaces both.
    WCHAR lowest = 0xFFFF;
    WCHAR highest = 0;
};

WideRange Western1252Range()
{
    static const WideRange range = [] {
        char codes[256];
        for (size_t code = 0; code < 256; ++code)
            codes[code] = static_cast<char>(code);
        WCHAR wide[256] = {};
        // Only a count of exactly 256 shows that wide[code] belongs to code; with another count
        // the positions could have shifted.
        const bool whole = MultiByteToWideChar(1252, 0, codes, 256, wide, 256) == 256;
        WideRange found;
        for (uint32_t code = 0; code < 256; ++code) {
            const WCHAR c = whole ? wide[code] : WideOf(static_cast<uint8_t>(code), 1252);
            found.lowest = std::min(found.lowest, c);
            found.highest = std::max(found.highest, c);
        }
        return found;
    }();
    return range;
}

UINT CodePageOfCharSet(uint8_t charSet)
{
    // Character sets 1, 2 and 255 are looked up as 0. The remaining values go to the system as
    // they are.
    DWORD source = (charSet == 0 || (charSet >= 3 && charSet <= 254)) ? charSet : 0;
    CHARSETINFO info{};
    // With TCI_SRCCHARSET the function takes the character set in the pointer argument itself, not
    // an address, hence the cast. An unknown set falls back to 1252.
    if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<uintptr_t>(source)), &info,
                              TCI_SRCCHARSET))
        return 1252;
    return info.ciACP;
}

// ReadElement fills this by position, so a field moved here must be moved there as well or the
// values change places.
struct ElementValues
{
    uint16_t aspectY, aspectX;
    int16_t ascender, valueD, valueL;
    uint8_t underline, strikeout;
    uint16_t weight;
    uint8_t charSet, pitchAndFamily;
    int16_t averageWidth, maxIncrement;
    uint8_t firstCode, lastCode, defaultOffset, breakOffset;
};

// The offsets count from the start of the block, not from kStoredBase as in ParseDeviceFontHeader.
// A field outside the block reads as 0 and clears b.ok, which the caller must test before using
// the values.
ElementValues ReadElement(CBlock& b)
{
    return {b.U16(0x0A), b.U16(0x0C), b.I16(0x0E), b.I16(0x10), b.I16(0x12), b.U8(0x15),
            b.U8(0x16),  b.U16(0x17), b.U8(0x19),  b.U8(0x1E),  b.I16(0x1F), b.I16(0x21),
            b.U8(0x23),  b.U8(0x24),  b.U8(0x25),  b.U8(0x26)};
}

// Copies at most 31 characters and writes no terminator. The 32-character slot must already be
// zeroed.
void CopyName(BYTE* at, std::u16string_view name)
{
    name = name.substr(0, 31);
    std::memcpy(at, name.data(), name.size() * 2);
}

// The metrics block: IFIMETRICS, then face and family names, an empty name, FONTSIM and its
// three FONTDIFFs.
uint32_t BuildFontMetrics(BYTE* block, const uint16_t widths[256], const ElementValues& e,
                          CBlock& descriptor, std::u16string_view face, std::u16string_view family,
                          uint32_t kerningPairs)
{
    // The block must be zeroed and hold kDevFontMetricsBytes: the names rely on the zeros for
    // their ends and the empty name is never written.
    auto* m = reinterpret_cast<IFIMETRICS*>(block);
    *m = IFIMETRICS{};
    constexpr uint32_t kFaceAt = sizeof(IFIMETRICS);
    constexpr uint32_t kFamilyAt = kFaceAt + 64;
    constexpr uint32_t kEmptyAt = kFamilyAt + 64;
    constexpr uint32_t kSimAt = kEmptyAt + 8;
    constexpr uint32_t kDiffAt = kSimAt + sizeof(FONTSIM);
    // The size of the metrics block is a fixed constant, so a structure that grows past it stops
    // the build here.
    static_assert(kDiffAt + 3 * sizeof(FONTDIFF) <= kDevFontMetricsBytes);
    CopyName(block + kFaceAt, face);
    CopyName(block + kFamilyAt, family);
    m->cjThis = kDevFontMetricsBytes;
    m->dpwszFaceName = kFaceAt;
    m->dpwszFamilyName = kFamilyAt;
    // Style and unique name share one empty string, the zero bytes between the family name and the
    // FONTSIM.
    m->dpwszStyleName = m->dpwszUniqueName = kEmptyAt;
    m->dpFontSim = kSimAt;

    // A low nibble of 0 means fixed pitch here. Below it is rewritten to 1 for fixed and 2 for
    // variable, with the family nibble kept: 0x30 becomes 0x31.
    const bool fixed = (e.pitchAndFamily & 0x0F) == 0;
    const bool doubleByte =
        e.charSet == 128 || e.charSet == 129 || e.charSet == 134 || e.charSet == 136;
    m->jWinCharSet = e.charSet;
    m->jWinPitchAndFamily = static_cast<BYTE>((e.pitchAndFamily & 0xF0) | (fixed ? 1 : 2));
    // A weight that is missing or over 1000 is taken as 400.
    m->usWinWeight = (e.weight == 0 || e.weight > 1000) ? 400 : e.weight;
    m->flInfo = 0x82010;
    if (fixed)
        m->flInfo |= 0x401000;
    // Must follow the fixed-pitch step, since it clears a bit which that step sets. The bit
    // 0x10000000 added here is the one FillDeviceMetrics tests as kInfoDbcsFixedPitch.
    if (doubleByte)
        m->flInfo = (m->flInfo & ~0x1000u) | 0x10400000;
    m->fsSelection =
        static_cast<USHORT>((e.strikeout != 0 ? 0x10 : 0) | (e.underline != 0 ? 0x2 : 0));
    m->fsType = 2;
    // Heights and widths are in thousandths of the em. The descender below and the 1000-unit
    // vectors in FillDeviceMetrics depend on this value.
    m->fwdUnitsPerEm = 1000;
    m->fwdLowestPPEm = descriptor.I16(0x08);
    const int32_t ascender = e.ascender;
    // With an ascender of 800 and valueD of 50 the descender is 50 - 800 + 1000 = 250. A valueL of
    // 150 then leaves a line gap of 100.
    const int32_t descender = e.valueD - e.ascender + 1000;
    const int32_t gap = std::max(e.valueL - e.valueD, 0);
    m->fwdWinAscender = m->fwdMacAscender = m->fwdTypoAscender = static_cast<FWORD>(ascender);
    m->fwdWinDescender = static_cast<FWORD>(descender);
    // The Windows descender is positive, while the Mac and typographic ones are negative: 250
    // becomes -250.
    m->fwdMacDescender = m->fwdTypoDescender = static_cast<FWORD>(-descender);
    m->fwdMacLineGap = m->fwdTypoLineGap = static_cast<FWORD>(gap);
    int32_t average = e.averageWidth;
    // When the font states no average, the mean of its own codes is used, rounded to nearest:
    // widths 500 and 501 give (1001 + 1) / 2 = 501. The range test keeps the count from being
    // zero.
    if (average == 0 && e.lastCode >= e.firstCode) {
        int64_t sum = 0;
        for (uint32_t code = e.firstCode; code <= e.lastCode; ++code)
            sum += widths[code];
        const int64_t count = e.lastCode - e.firstCode + 1;
        average = static_cast<int32_t>((sum + count / 2) / count);
    }
    m->fwdAveCharWidth = static_cast<FWORD>(average);
    // The largest increment is never reported below the average, even if the font states a smaller
    // one.
    m->fwdMaxCharInc = static_cast<FWORD>(std::max<int32_t>(e.maxIncrement, average));
    m->fwdCapHeight = descriptor.I16(0x0E);
    m->fwdXHeight = descriptor.I16(0x10);
    m->fwdSuperscriptYOffset = descriptor.I16(0x18);
    m->fwdSubscriptYOffset = descriptor.I16(0x1A);
    m->fwdSuperscriptYSize = descriptor.I16(0x1C);
    m->fwdSubscriptYSize = descriptor.I16(0x1E);
    const int16_t underscore = descriptor.I16(0x22);
    m->fwdUnderscoreSize = underscore;
    m->fwdUnderscorePosition = static_cast<FWORD>(-underscore / 2);
    m->fwdStrikeoutSize = descriptor.I16(0x2E);
    const int16_t height = descriptor.I16(0x12);
    // The line sits at half the height, or at a quarter when the height is over 880: 700 gives 350
    // and 900 gives 225.
    m->fwdStrikeoutPosition = static_cast<FWORD>(height > 880 ? height / 4 : height / 2);
    m->chFirstChar = e.firstCode;
    m->chLastChar = e.lastCode;
    // The default and break characters are stored as distances from the first code.
    // CreateDeviceFontInfo forms its default code the same way, so the widths and the metrics name
    // the same character.
    m->chDefaultChar = static_cast<BYTE>(e.firstCode + e.defaultOffset);
    m->chBreakChar = static_cast<BYTE>(e.firstCode + e.breakOffset);
    // Character set 128 gets fixed values, because the limits of a double-byte font cannot be
    // found by converting single bytes.
    if (e.charSet == 128) {
        m->chDefaultChar = 0xA5;
        m->wcDefaultChar = 0xFF65;
        m->chBreakChar = 0x20;
        m->wcBreakChar = 0x20;
        m->wcFirstChar = 0;
        m->wcLastChar = 0xFFE5;
    } else {
        m->wcDefaultChar = WideOf(m->chDefaultChar, 1252);
        m->wcBreakChar = WideOf(m->chBreakChar, 1252);
        // Other character sets take the range of code page 1252, which is read once for the
        // process.
        const WideRange range = Western1252Range();
        m->wcFirstChar = range.lowest;
        m->wcLastChar = range.highest;
    }
    m->ptlBaseline = {1, 0};
    m->ptlAspect = {e.aspectX, e.aspectY};
    const int16_t angle = descriptor.I16(0x16);
    m->lItalicAngle = angle;
    // The caret leans whenever the angle is not zero, whatever its size. The italic simulations
    // below replace it with a lean of 1 to 3.
    m->ptlCaret = angle != 0 ? POINTL{1, 2} : POINTL{0, 1};
    // The top is the ascender and the bottom the negated descender. FillGlyphData and
    // FillDeviceMetrics take their heights from this box, not from the separate fields.
    m->rclFontBox = {0, ascender, m->fwdMaxCharInc, -descender};
    std::memcpy(m->achVendId, "Unkn", 4);
    m->cKerningPairs = kerningPairs;
    PANOSE& p = m->panose;
    p.bWeight = static_cast<BYTE>(m->usWinWeight / 100 + 1);
    if (fixed)
        p.bProportion = 9;
    // Runs after the fixed-pitch step, so family 0x30 replaces the proportion 9 set there by 3.
    const uint8_t familyBits = e.pitchAndFamily & 0xF0;
    if (familyBits == 0x20)
        p.bSerifStyle = 11;
    else if (familyBits == 0x30)
        p.bProportion = 3;
    else if (familyBits == 0x40)
        p.bFamilyType = 3;
    else if (familyBits == 0x50)
        p.bFamilyType = 4;
    else if (familyBits > 0x50)
        p.bFamilyType = p.bSerifStyle = 1;

    // Bold, italic and bold italic simulations.
    auto* sim = reinterpret_cast<FONTSIM*>(block + kSimAt);
    auto* diffs = reinterpret_cast<FONTDIFF*>(block + kDiffAt);
    // The font as it is. Each simulation starts from this copy and changes only what it alters, so
    // fields filled above must be final by now.
    const FONTDIFF plain{0,
                         0,
                         0,
                         p.bWeight,
                         m->usWinWeight,
                         m->fsSelection,
                         m->fwdAveCharWidth,
                         m->fwdMaxCharInc,
                         m->ptlCaret};
    FONTDIFF bold = plain;
    bold.bWeight = static_cast<BYTE>(plain.bWeight + 1);
    // A simulated bold is 300 heavier, so 400 becomes 700, and each width grows by one unit.
    bold.usWinWeight = static_cast<USHORT>(plain.usWinWeight + 300);
    bold.fsSelection |= FM_SEL_BOLD;
    bold.fwdAveCharWidth = static_cast<FWORD>(plain.fwdAveCharWidth + 1);
    bold.fwdMaxCharInc = static_cast<FWORD>(plain.fwdMaxCharInc + 1);
    FONTDIFF italic = plain;
    italic.fsSelection |= FM_SEL_ITALIC;
    italic.ptlCaret = {1, 3};
    // Starts from the bold record and so inherits its weight and widths; only the slant is added.
    FONTDIFF boldItalic = bold;
    boldItalic.fsSelection |= FM_SEL_ITALIC;
    boldItalic.ptlCaret = {1, 3};
    diffs[0] = bold;
    diffs[1] = italic;
    diffs[2] = boldItalic;
    // These offsets count from the FONTSIM, not from the start of the metrics block.
    sim->dpBold = kDiffAt - kSimAt;
    sim->dpItalic = sim->dpBold + sizeof(FONTDIFF);
    sim->dpBoldItalic = sim->dpItalic + sizeof(FONTDIFF);
    return kDevFontMetricsBytes;
}

struct FontElement
{
    // Owns the object read from the device data. LoadDeviceFonts keeps references into it, so the
    // list must outlive its loops.
    std::unique_ptr<DdObject> object;
    std::string key;  // the font key of its data block
    std::string name; // the element name compared between neighbours
};

// The two names at the block's name offset; false when the block does not hold them.
bool ElementNames(std::span<const uint8_t> data, std::string& key, std::string& name)
{
    CBlock b{data};
    const uint32_t at = b.U32(0x2D);
    // The two texts lie back to back, the second right after the first one's NUL. With a stored
    // offset of 0x60 and the key "Arial", the key is at 0x66 and the name at 0x6C.
    return b.ok && b.Text(kStoredBase + static_cast<size_t>(at), key) &&
           b.Text(kStoredBase + static_cast<size_t>(at) + key.size() + 1, name);
}

// Called once for each font found. The list arrives through the LPARAM, and the return of 1 asks
// for the next font.
int CALLBACK CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list)
{
    reinterpret_cast<std::vector<std::u16string>*>(list)->push_back(font->lfFaceName);
    return 1;
}

// Asks for the families on a desktop device context: a null name enumerates one font of each.
// False means no device context could be had, which is not the same as an empty list.
bool InstalledFamilies(std::vector<std::u16string>& families)
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    if (dc == nullptr)
        return false;
    (void)EnumFontFamiliesW(dc, nullptr, CollectFamily, reinterpret_cast<LPARAM>(&families));
    ReleaseDC(desktop, dc);
    return true;
}

// The index counts from 0, while the engine's faces count from 1, so callers with a face subtract
// 1 first. An index past the list gives null.
const DevFontRecord* RecordOf(const RmPdev* pdev, uint32_t index)
{
    return pdev != nullptr && index < pdev->deviceFontCount && pdev->deviceFonts
               ? pdev->deviceFonts[index]
               : nullptr;
}

} // namespace

// Fills a cursor for LookupCharWidth. block points 6 bytes into the font data and size counts from
// there, so stored offsets can be used unchanged. Returns 0 with valid set, or -1 with valid left
// unset, though other fields may then be filled already.
int ParseDeviceFontHeader(const uint8_t* block, FontHeaderCursor* cursor, uint32_t size)
{
    if (block == nullptr || cursor == nullptr)
        return -1;
    *cursor = FontHeaderCursor{};
    cursor->block = block;
    cursor->limit = size;
    // Block offsets less the 6 bytes before the cursor's start.
    CBlock b{{block, size}};
    // Field offsets are written as they count from the start of the font data, and this takes off
    // the 6 bytes: 0x23 is read at 0x1D.
    auto at = [](uint32_t blockOffset) { return blockOffset - kStoredBase; };
    // 79 bytes, just enough for the last fixed field, the 2-byte offset at 0x53.
    if (size < kBlockHeaderBytes - kStoredBase)
        return -1;
    cursor->firstCode = b.U8(at(0x23));
    cursor->lastCode = b.U8(at(0x24));
    const uint32_t widths = b.U32(at(0x3F));
    if (widths != 0) {
        // The order of the codes is checked first, or the size would be negative. A range of 32 to
        // 255 needs 224 * 2 = 448 bytes.
        if (cursor->lastCode < cursor->firstCode ||
            !b.Holds(widths, (cursor->lastCode - cursor->firstCode + 1) * 2u))
            return -1;
        cursor->widthTable = widths;
    }
    const uint32_t descriptor = b.U32(at(0x3B));
    cursor->descriptor = descriptor != 0 ? descriptor : kDefaultDescriptor;
    // The descriptor offset must be settled first, default included, since the stored value is
    // reduced by it. The result keeps the low 16 bits.
    cursor->baseValue = static_cast<uint16_t>(b.U16(at(0x29)) - cursor->descriptor);
    if (const uint32_t number = b.U32(at(0x4F)); number != 0) {
        std::string text;
        if (!b.Text(number, text))
            return -1;
        uint32_t value = 0;
        // Eight hexadecimal digits at most, so the value fits 32 bits: "1F4" gives 500. An empty,
        // longer or malformed text gives -1 without refusing the font.
        bool digits = !text.empty() && text.size() <= 8;
        for (char c : text) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            // One bad digit spoils the whole number. It still adds 0 to the value, which is thrown
            // away afterwards.
            digits = digits && digit >= 0;
            value = value * 16 + static_cast<uint32_t>(std::max(digit, 0));
        }
        cursor->symbolValue = digits ? static_cast<int32_t>(value) : -1;
    }
    if (const uint16_t tables = b.U16(at(0x53)); tables != 0) {
        cursor->codeTables = tables;
        cursor->codeTablesValue = b.U32(tables);
        const uint32_t ranges = b.U32(tables + 6u);
        const uint32_t fallbacks = b.U32(tables + 10u);
        const uint32_t pairs = b.U32(tables + 14u);
        // The three table offsets come from reads that return 0 on failure, and 0 also means that
        // a table is absent. The flag is tested before they are trusted as offsets.
        if (!b.ok)
            return -1;
        // Each table's entries lie inside the block.
        if (ranges != 0 && !b.Holds(ranges + 2u, b.U16(ranges) * 6u))
            return -1;
        // This table has its count 4 bytes in and its 8-byte entries from byte 6, unlike the other
        // two, which begin with the count.
        if (fallbacks != 0 && !b.Holds(fallbacks + 6u, b.U16(fallbacks + 4u) * 8u))
            return -1;
        if (pairs != 0 && !b.Holds(pairs + 2u, b.U16(pairs) * 4u))
            return -1;
        cursor->rangeTable = ranges;
        cursor->fallbackTable = fallbacks;
        cursor->pairTable = pairs;
    }
    if (!b.ok)
        return -1;
    // Set last, so that a valid cursor means that all the checks above were passed.
    cursor->valid = 1;
    return 0;
}

// Returns the width of a code, or 0xFFFF when there is none. Codes from firstCode to lastCode are
// answered by the width table alone. Others go through the pair table, the ranges and the
// fallbacks, in that order, and the first usable answer wins.
uint16_t LookupCharWidth(const FontHeaderCursor* cursor, uint32_t code)
{
    if (cursor == nullptr || cursor->block == nullptr)
        return 0xFFFF;
    CBlock b = CursorBlock(cursor);
    if (code >= cursor->firstCode && code <= cursor->lastCode) {
        if (cursor->widthTable == 0)
            return 0xFFFF;
        const uint16_t width = b.U16(cursor->widthTable + (code - cursor->firstCode) * 2);
        return b.ok ? width : 0xFFFF;
    }
    if (cursor->codeTables == 0)
        return 0xFFFF;
    if (cursor->pairTable != 0) {
        size_t low = 0;
        // A binary search over 4-byte entries of code and width, so the table has to be sorted by
        // code. Testing b.ok ends the search at the first read outside the block.
        size_t high = b.U16(cursor->pairTable);
        while (low < high && b.ok) {
            const size_t mid = (low + high) / 2;
            const size_t entry = cursor->pairTable + 2 + mid * 4;
            const uint16_t key = b.U16(entry);
            if (key == code) {
                const uint16_t value = b.U16(entry + 2);
                // An entry with the top bit set holds no usable width, so the code is looked for
                // in the ranges instead.
                if ((value & 0x8000) == 0 && b.ok)
                    return value;
                break;
            }
            if (key < code)
                low = mid + 1;
            else
                high = mid;
        }
    }
    if (cursor->rangeTable != 0) {
        const uint16_t count = b.U16(cursor->rangeTable);
        // A 6-byte entry gives one width to all codes from its first to its last. The first range
        // that holds the code decides.
        for (uint16_t i = 0; i < count && b.ok; ++i) {
            const size_t entry = cursor->rangeTable + 2 + i * 6u;
            if (code >= b.U16(entry) && code <= b.U16(entry + 2))
                return b.ok ? b.U16(entry + 4) : 0xFFFF;
        }
    }
    if (cursor->fallbackTable != 0) {
        const uint16_t count = b.U16(cursor->fallbackTable + 4);
        for (uint16_t i = 0; i < count && b.ok; ++i) {
            // An 8-byte entry holds the first code, the last code and the offset of an array with
            // one width per code.
            const size_t entry = cursor->fallbackTable + 6 + i * 8u;
            const uint16_t low = b.U16(entry);
            if (code >= low && code <= b.U16(entry + 2)) {
                // For a range from 0x100, code 0x102 lies 4 bytes into the array. The header check
                // covers the entries but not these arrays, so the read's own bounds test decides.
                const uint16_t value = b.U16(b.U32(entry + 4) + (code - low) * 2u);
                return b.ok ? value : 0xFFFF;
            }
        }
    }
    return 0xFFFF;
}

// Builds one font's record in a single block from pdev->heap: header, metrics, widths, kerning
// pairs and a copy of the font data. Null means that the data was refused or the heap is
// exhausted. On success the caller owns the block.
DevFontRecord* CreateDeviceFontInfo(RmPdev* pdev, std::span<const uint8_t> data)
{
    // Half of the 32-bit range as the upper limit leaves room for the header and the pairs, so the
    // total below cannot wrap.
    if (pdev == nullptr || data.size() < kBlockHeaderBytes || data.size() > UINT32_MAX / 2)
        return nullptr;
    FontHeaderCursor cursor;
    if (ParseDeviceFontHeader(data.data() + kStoredBase, &cursor,
                              static_cast<uint32_t>(data.size() - kStoredBase)) != 0)
        return nullptr;
    CBlock b{data};
    const ElementValues e = ReadElement(b);
    std::string key;
    std::string name;
    if (!b.ok || !ElementNames(data, key, name))
        return nullptr;
    const size_t descriptorAt = kStoredBase + static_cast<size_t>(cursor.descriptor);
    if (!b.Holds(descriptorAt, kDescriptorBytes))
        return nullptr;
    // The descriptor gets a reader of its own 52 bytes, so its fields cannot reach into what
    // follows. Its ok flag is separate from b's and is tested after the metrics are built.
    CBlock descriptor{data.subspan(descriptorAt, kDescriptorBytes)};

    uint16_t widths[256] = {};
    const uint8_t defaultCode = static_cast<uint8_t>(e.firstCode + e.defaultOffset);
    BuildWidthTable(cursor, defaultCode, e.maxIncrement, e.charSet, widths);

    // The kerning pairs, in the wide characters of the element's character set.
    std::vector<DevFontKerningPair> pairs;
    if (const uint32_t kerning = b.U32(0x47); kerning != 0) {
        const size_t at = kStoredBase + static_cast<size_t>(kerning);
        // The table is a 2-byte count followed by 4-byte entries: two single-byte codes and a
        // signed amount. One that does not fit the block refuses the whole font.
        const uint16_t count = b.U16(at);
        if (!b.ok || count > kMaxKerningPairs || !b.Holds(at + 2, count * 4u))
            return nullptr;
        const UINT codePage = CodePageOfCharSet(e.charSet);
        for (uint16_t i = 0; i < count; ++i) {
            const size_t pair = at + 2 + i * 4u;
            pairs.push_back(
                {WideOf(b.U8(pair), codePage), WideOf(b.U8(pair + 1), codePage), b.I16(pair + 2)});
        }
    }

    // The display names of the font key's row.
    std::u16string face = Utf8ToWide(key);
    std::u16string family = face;
    const auto& table = FaceNameTable();
    // A key without a row in the table keeps itself as both the face and the family name.
    if (const BYTE* row =
            FindFontNameRecord(table.data(), table.size() / kFontNameRecordBytes, key.c_str())) {
        // Takes the whole 32-character column and cuts it at the first zero, so it does not depend
        // on a terminator.
        face.assign(reinterpret_cast<const char16_t*>(row), 32);
        face = face.substr(0, face.find(u'\0'));
        family.assign(reinterpret_cast<const char16_t*>(row + 64), 32);
        family = family.substr(0, family.find(u'\0'));
    }

    // Room for one pair more than there are. It stays zero and ends the list, so 3 pairs take 4
    // entries; a font without pairs takes no space at all.
    const uint32_t kerningBytes =
        pairs.empty() ? 0 : static_cast<uint32_t>((pairs.size() + 1) * sizeof(DevFontKerningPair));
    const uint32_t dataAt = kDevFontKerningAt + kerningBytes;
    const uint32_t total = dataAt + static_cast<uint32_t>(data.size());
    auto* bytes = static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, total));
    if (bytes == nullptr)
        return nullptr;
    // The header is filled by position. Its places are offsets from the start of the record, not
    // pointers, so the metrics and the data are found by adding them to the record's address.
    auto* record = reinterpret_cast<DevFontRecord*>(bytes);
    *record = {kDevFontVersion,
               total,
               kDevFontMetricsAt,
               static_cast<uint32_t>(pairs.size()),
               pairs.empty() ? 0 : kDevFontKerningAt,
               static_cast<uint32_t>(data.size()),
               dataAt};
    std::memcpy(bytes + kDevFontWidthsAt, widths, sizeof(widths));
    (void)BuildFontMetrics(bytes + kDevFontMetricsAt, widths, e, descriptor, face, family,
                           static_cast<uint32_t>(pairs.size()));
    if (!descriptor.ok) {
        // Nobody else knows the block yet, so it must be released before the refusal.
        HeapFree(pdev->heap, 0, bytes);
        return nullptr;
    }
    if (!pairs.empty())
        std::memcpy(bytes + kDevFontKerningAt, pairs.data(), pairs.size() * sizeof(pairs[0]));
    std::memcpy(bytes + dataAt, data.data(), data.size());
    return record;
}

// Reads the device's font elements and fills two lists: records for the fonts that are offered,
// and name items for all elements, offered or not. Returns 1 only if at least one record was
// built; the names may be filled even when it returns 0.
int LoadDeviceFonts(RmPdev* pdev)
{
    if (pdev == nullptr || !pdev->deviceData)
        return 0;
    // The counts are cleared first, so after an early return readers that go by them see empty
    // lists.
    pdev->deviceFontCount = 0;
    pdev->fontNameCount = 0;
    std::vector<FontElement> elements;
    // Elements are numbered from 1 without gaps, so the first one that cannot be read, or is no
    // font, ends the list.
    for (uint16_t index = 1; index <= kMaxFontElements; ++index) {
        FontElement element;
        if (ReadDdObject(true, &pdev->deviceData->ddd, &pdev->deviceData->cdd, kDdKindFont, index,
                         element.object) != kDdOk)
            break;
        const auto* font = std::get_if<DdFontObject>(&element.object->body);
        if (font == nullptr)
            break;
        if (!ElementNames(font->data, element.key, element.name))
            element.name.clear();
        elements.push_back(std::move(element));
    }
    if (elements.empty())
        return 0;

    // Offered: the first of neighbours of one name, unless the system has its family.
    std::vector<std::u16string> installed;
    const bool haveFamilies = InstalledFamilies(installed);
    std::vector<size_t> offered;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (!haveFamilies || elements[i].key.empty())
            continue;
        // Only the element just before is compared: names A, A, B, A offer the first, third and
        // fourth.
        if (i > 0 && elements[i].name == elements[i - 1].name)
            continue;
        // The key is compared with the installed family names exactly, letter case included.
        const std::u16string display = Utf8ToWide(elements[i].key);
        if (std::find(installed.begin(), installed.end(), display) != installed.end())
            continue;
        offered.push_back(i);
    }
    // At least one slot is asked for, so an empty list still gets a pointer and null can only mean
    // a failed allocation.
    auto allocate = [&](size_t count) {
        return static_cast<void**>(
            HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, std::max<size_t>(count, 1) * sizeof(void*)));
    };
    auto** fonts = reinterpret_cast<DevFontRecord**>(allocate(offered.size()));
    auto** names = reinterpret_cast<FontNameItem**>(allocate(elements.size()));
    auto* numbers = static_cast<uint16_t*>(
        HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, std::max<size_t>(offered.size(), 1) * 2));
    if (fonts == nullptr || names == nullptr || numbers == nullptr)
        return 0;
    uint32_t fontCount = 0;
    for (size_t i : offered) {
        const auto& font = std::get<DdFontObject>(elements[i].object->body);
        // A font whose block lies is not offered; the others stay.
        if (DevFontRecord* record = CreateDeviceFontInfo(pdev, font.data)) {
            // The count advances only for a record that was built, so fonts and numbers stay in
            // step without holes. The number is the element's index in the device data, counted
            // from 1.
            fonts[fontCount] = record;
            numbers[fontCount++] = static_cast<uint16_t>(i + 1);
        }
    }

    // The names, with the resource name and number carried from one element to the next.
    char ansiName[16];
    // The name is padded with blanks to 16 bytes and has no NUL. Until an element states its own,
    // "Courier" and 590 apply, and an element without a name takes over those of the one before
    // it.
    std::memset(ansiName, ' ', sizeof(ansiName));
    std::memcpy(ansiName, "Courier", 7);
    int16_t number = 590;
    uint32_t nameCount = 0;
    for (const FontElement& element : elements) {
        const auto& font = std::get<DdFontObject>(element.object->body);
        // The name and the number are items of their types wherever the list holds them: the
        // printer knows its fonts only by that name.
        if (font.values.size() > 1) {
            auto ofType = [&](uint16_t type) {
                return std::find_if(font.values.begin(), font.values.end(),
                                    [&](const DdTypedValue& v) { return v.type == type; });
            };
            if (const auto name = ofType(6); name != font.values.end()) {
                const std::string text = WideToAnsi(name->text);
                // Padded afresh for each name, so that a shorter one does not keep the tail of the
                // one before.
                std::memset(ansiName, ' ', sizeof(ansiName));
                std::memcpy(ansiName, text.data(), std::min(text.size(), sizeof(ansiName)));
                uint16_t value = 0;
                // The number is taken only together with a name. If it is missing or 0 it becomes
                // 590 again, not the previous element's number.
                if (const auto set = ofType(3); set != font.values.end())
                    std::memcpy(&value, set->inlineValue, sizeof(value));
                number = value != 0 ? static_cast<int16_t>(value) : int16_t{590};
            }
        }
        auto* item = static_cast<FontNameItem*>(
            HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(FontNameItem)));
        if (item == nullptr)
            return 0;
        const std::u16string display = Utf8ToWide(element.key).substr(0, 32);
        // copy writes no terminator. A shorter name is ended by the zeroed item, but one of 32
        // characters fills its room, so readers must bound it themselves.
        display.copy(item->displayName, display.size());
        std::memcpy(item->ansiName, ansiName, sizeof(ansiName));
        item->number = number;
        CBlock b{font.data};
        // If the header cannot be read, the item stays in the list with the font number 0 from the
        // zeroed memory.
        FontHeaderCursor cursor;
        if (font.data.size() > kStoredBase &&
            ParseDeviceFontHeader(font.data.data() + kStoredBase, &cursor,
                                  static_cast<uint32_t>(font.data.size() - kStoredBase)) == 0)
            item->fontNumber = static_cast<uint32_t>(cursor.symbolValue);
        // The reader returns 0 for fields outside the data, so a short block gives zeros here
        // rather than a failure.
        item->pitchAndFamily = b.U8(0x1E);
        item->charSet = b.U8(0x19);
        item->weight = b.I16(0x17);
        item->value = font.valueD;
        names[nameCount++] = item;
    }
    // The device takes ownership of the arrays only now that they are complete, and the counts
    // published with them are the numbers of filled slots.
    pdev->deviceFonts = CHeapBlock<DevFontRecord*>(pdev->heap, fonts);
    pdev->deviceFontCount = fontCount;
    pdev->fontElements = CHeapBlock<uint16_t>(pdev->heap, numbers);
    pdev->fontNames = CHeapBlock<FontNameItem*>(pdev->heap, names);
    pdev->fontNameCount = nameCount;
    return fontCount > 0 ? 1 : 0;
}

// Chooses a default from the names, which include fonts that are not offered. Returns 0 and leaves
// devInfo as it was if there are no names or the wanted number is not among them.
int FillDefaultDeviceFont(RmPdev* pdev, DEVINFO* devInfo)
{
    if (pdev == nullptr || devInfo == nullptr || pdev->fontNameCount == 0)
        return 0;
    const FontNameItem* chosen = nullptr;
    uint16_t type = kRmTypeUInt16;
    uint32_t width = 2;
    uint64_t wanted = 0;
    // Only an unreadable setting selects the first name. A setting that names an unknown font does
    // not fall back to it.
    if (GetRmSetting(kRmSettingDefaultFont, pdev, &type, &width, &wanted) != kRmSettingOk)
        chosen = pdev->fontNames[0];
    // The setting is cut to 16 bits but the item's number is not, so an item whose number text was
    // malformed cannot match.
    for (uint32_t i = 0; i < pdev->fontNameCount && chosen == nullptr; ++i)
        if (pdev->fontNames[i]->fontNumber == (wanted & 0xFFFF))
            chosen = pdev->fontNames[i];
    if (chosen == nullptr)
        return 0;
    LOGFONTW& font = devInfo->lfDefaultFont;
    font = LOGFONTW{};
    std::memcpy(font.lfFaceName, chosen->displayName,
                std::min(sizeof(font.lfFaceName), sizeof(chosen->displayName)));
    // The copied name may fill the whole field, so its last character is forced to zero.
    font.lfFaceName[LF_FACESIZE - 1] = 0;
    font.lfCharSet = chosen->charSet;
    font.lfPitchAndFamily = chosen->pitchAndFamily;
    font.lfWeight = 400;
    // A negative height asks for the em height instead of the cell height. The divisor 720 is 72 *
    // 10, so the size is in tenths of a point: 120 at a resolution of 600 gives -100.
    font.lfHeight = -(GetSettingShort(pdev, kRmSettingResolution) *
                      GetSettingShort(pdev, kRmSettingDefaultFontSize) / 720);
    return 1;
}

// Returns a pointer into the font's record, so it lasts only as long as the record and must not be
// freed. The index counts from 0.
const IFIMETRICS* DeviceFontMetrics(const RmPdev* pdev, uint32_t index)
{
    const DevFontRecord* record = RecordOf(pdev, index);
    return record != nullptr ? reinterpret_cast<const IFIMETRICS*>(
                                   reinterpret_cast<const BYTE*>(record) + record->metricsOffset)
                             : nullptr;
}

// The record's table has an entry for all 256 codes, so code needs no check. A font that is not
// there gives 0.
uint16_t DeviceFontWidth(const RmPdev* pdev, uint32_t index, uint8_t code)
{
    const DevFontRecord* record = RecordOf(pdev, index);
    if (record == nullptr)
        return 0;
    uint16_t width = 0;
    std::memcpy(&width, reinterpret_cast<const BYTE*>(record) + kDevFontWidthsAt + code * 2, 2);
    return width;
}

// Converts a glyph set stored with offsets into one with pointers. The resource has the flags at
// byte 4, the run count at 12, 8-byte runs from 16, and after them a 4-byte handle for each
// character. The caller owns the GlobalAlloc block.
FD_GLYPHSET* MakeGlyphSetFromResource(std::span<const uint8_t> bytes)
{
    CBlock b{bytes};
    const uint32_t runs = b.U32(12);
    // A run describes at most 65535 characters; the handles must all be in the resource.
    if (!b.ok || runs == 0 || runs > 0x10000 || !b.Holds(16, runs * 8u))
        return nullptr;
    // Summed in 64 bits: 65,536 runs of 65,535 characters are 4,294,901,760 handles, and four
    // times that does not fit 32 bits.
    uint64_t handles = 0;
    for (uint32_t i = 0; i < runs; ++i)
        handles += b.U16(16 + i * 8u + 2);
    const size_t handlesAt = 16 + runs * 8u;
    if (!b.Holds(handlesAt, handles * 4))
        return nullptr;
    const size_t runsBytes = sizeof(WCRUN) * runs;
    // Header, runs and handles share one block, so a single free releases them all. offsetof is
    // used because FD_GLYPHSET already counts one run in its own size.
    const size_t size = offsetof(FD_GLYPHSET, awcrun) + runsBytes + handles * sizeof(HGLYPH);
    auto* set = static_cast<FD_GLYPHSET*>(GlobalAlloc(GPTR, size));
    if (set == nullptr)
        return nullptr;
    set->cjThis = static_cast<ULONG>(size);
    set->flAccel = b.U32(4);
    set->cGlyphsSupported = static_cast<ULONG>(handles);
    set->cRuns = runs;
    auto* out = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set->awcrun) + runsBytes);
    size_t next = 0;
    for (uint32_t i = 0; i < runs; ++i) {
        WCRUN& run = set->awcrun[i];
        run.wcLow = b.U16(16 + i * 8u);
        run.cGlyphs = b.U16(16 + i * 8u + 2);
        // Each run points at its part of the common handle array inside this same block, so the
        // set cannot be copied elsewhere byte by byte. Runs of 3 and 2 characters start at handles
        // 0 and 3.
        run.phg = out + next;
        for (uint32_t g = 0; g < run.cGlyphs; ++g, ++next)
            out[next] = b.U32(handlesAt + next * 4);
    }
    return set;
}

// Hands out one of two glyph sets shared by all device fonts, chosen by the character set. The set
// stays in its shared slot, so callers must not free it. face counts from 1; face 0 or an unknown
// one gives null.
FD_GLYPHSET* GetFontGlyphSet(const RmPdev* pdev, uint32_t face)
{
    const IFIMETRICS* metrics = face > 0 ? DeviceFontMetrics(pdev, face - 1) : nullptr;
    if (metrics == nullptr)
        return nullptr;
    // The lock covers both the test and the building, so two threads cannot build the same set
    // twice. No path between here and the release returns early.
    EnterCriticalSection(&GlyphSetLock());
    FD_GLYPHSET* set = nullptr;
    if (metrics->jWinCharSet == 128) {
        void*& shiftJis = ShiftJisGlyphSet();
        if (shiftJis == nullptr) {
            ULONG size = 0;
            const auto* bytes =
                static_cast<const uint8_t*>(EngFindResource(GetResourceModule(), 6, 260, &size));
            // If the resource is missing or refused the slot stays null, this call returns null,
            // and the next one tries again.
            if (bytes != nullptr)
                shiftJis = MakeGlyphSetFromResource({bytes, size});
        }
        set = static_cast<FD_GLYPHSET*>(shiftJis);
    } else {
        void*& shared = SharedGlyphSet();
        if (shared == nullptr)
            shared = EngComputeGlyphSet(0, 0, 256);
        set = static_cast<FD_GLYPHSET*>(shared);
    }
    LeaveCriticalSection(&GlyphSetLock());
    return set;
}

namespace {

constexpr LONG kFontDataError = -1;
// Set by BuildFontMetrics for double-byte character sets, which FillDeviceMetrics then treats as
// fixed pitch whatever the pitch bits say.
constexpr FLONG kInfoDbcsFixedPitch = 0x10000000;

// The font's notional-to-device transform applied to one vector: in 28.4 units, or in pixels.
struct CFontXform
{
    // Borrowed from the FONTOBJ for the length of one query, not owned.
    XFORMOBJ* xform;

    [[nodiscard]] POINTL Apply(LONG x, LONG y, ULONG mode) const
    {
        POINTL in{x, y};
        POINTL out{0, 0};
        // A failed transform gives the zero vector, so the measures built on it come out as 0 and
        // not as leftover data.
        if (!XFORMOBJ_bApplyXform(xform, mode, 1, &in, &out))
            return {0, 0};
        return out;
    }
    [[nodiscard]] POINTL Fix(LONG x, LONG y) const { return Apply(x, y, XF_LTOFX); }
    [[nodiscard]] POINTL Pixels(LONG x, LONG y) const { return Apply(x, y, XF_LTOL); }
    [[nodiscard]] static int64_t Length(POINTL v) { return IntVectorLength(v.x, v.y); }
};

// A 28.4 value rounded to whole pixels.
LONG RoundFix(int64_t fix)
{
    // The result stays in 28.4: adding half a pixel and dropping the fraction turns 24, which is
    // 1.5 pixels, into 32, and 23 into 16.
    return static_cast<LONG>((fix + 8) & ~int64_t{15});
}

POINTE UnitVector(POINTL v)
{
    // The length is held at 1 or more, so a zero vector gives (0, 0) instead of a division by
    // zero.
    const auto length = static_cast<FLOATL>(std::max<int64_t>(CFontXform::Length(v), 1));
    return {static_cast<FLOATL>(v.x) / length, static_cast<FLOATL>(v.y) / length};
}

// Fills the measures of one glyph from the font-wide box and the glyph's own width. The ink
// heights are thus those of the font, the same for each glyph.
void FillGlyphData(const IFIMETRICS& m, const CFontXform& t, HGLYPH glyph, uint16_t width,
                   GLYPHDATA& data)
{
    data = GLYPHDATA{};
    data.hg = glyph;
    const LONG top = m.rclFontBox.top;
    const LONG bottom = m.rclFontBox.bottom;
    // The length of the transformed vector holds for rotated text too, but it loses the sign,
    // which is put back from the untransformed value.
    data.fxInkTop = RoundFix((top < 0 ? -1 : 1) * CFontXform::Length(t.Fix(0, top)));
    data.fxInkBottom = RoundFix((bottom < 0 ? -1 : 1) * CFontXform::Length(t.Fix(0, bottom)));
    // A long vector of 4096 units is transformed and scaled down, so its rounding to 1/16 pixel
    // hardly counts. At a tenth of a pixel per unit it gives 6554, and a width of 500 becomes 6554
    // * 500 / 4096 = 800, or 50 pixels.
    const POINTL unit = t.Fix(4096, 0);
    const LONG advanceX = RoundFix(int64_t{unit.x} * width / 4096);
    const LONG advanceY = RoundFix(int64_t{unit.y} * width / 4096);
    // Moves a 28.4 value to 32 fractional bits. A multiplication is used because the advance can
    // be negative.
    data.ptqD.x.QuadPart = static_cast<LONGLONG>(advanceX) * (LONGLONG{1} << 28);
    data.ptqD.y.QuadPart = static_cast<LONGLONG>(advanceY) * (LONGLONG{1} << 28);
    data.fxD = data.fxAB = RoundFix(CFontXform::Length(unit) * width / 4096);
}

void FillDeviceMetrics(RmPdev* pdev, const IFIMETRICS& m, const CFontXform& t,
                       FD_DEVICEMETRICS& out)
{
    out = FD_DEVICEMETRICS{};
    const POINTL base = t.Fix(1000, 0);
    // The y axis of the device points down, so the upward side of the em is the negative
    // direction.
    const POINTL side = t.Fix(0, -1000);
    out.pteBase = UnitVector(base);
    out.pteSide = UnitVector(side);
    // The em height in whole pixels, the point size at the vertical resolution.
    const int64_t em = (CFontXform::Length(side) + 8) >> 4;
    const int64_t dpi = GetSettingShort(pdev, kRmSettingVerticalResolution);
    // An em of 100 pixels at 600 dots per inch is 100 * 72 / 600 = 12 points. Without a usable
    // resolution both the size and the leading are 0.
    const int64_t points = dpi > 0 ? em * 72 / dpi : 0;
    const BYTE family = m.jWinPitchAndFamily;
    // The default leading is 19.6 percent of the point size, cut to whole points: 20 points give
    // 3. The family tests go by single bits, so family 0x30 also takes the first branch and gets
    // 2.
    int64_t leadingPoints = points * 196 / 1000;
    if ((family & 0x10) != 0)
        leadingPoints = 2;
    else if ((family & 0x20) != 0)
        leadingPoints = points < 13 ? 2 : points == 13 ? 3 : 4;
    const int64_t leadingPixels = dpi > 0 ? leadingPoints * dpi / 72 : 0;
    const LONG top = m.rclFontBox.top;
    const LONG bottom = m.rclFontBox.bottom;
    // What the font box exceeds the em by, in pixels. A top of 800 and a bottom of -250 make 50
    // units, which is 5 pixels for an em of 100. A smaller box gives 0.
    const int64_t external = std::max<int64_t>(0, (top - 1000 - bottom) * em / 1000);
    const bool fixed = (family & 0x3) == FIXED_PITCH || (m.flInfo & kInfoDbcsFixedPitch) != 0;
    // Fixed-pitch fonts keep the zeros set at the start. For the others the pixels are multiplied
    // by 16 to make 28.4 values, and the external part is taken off the internal one.
    if (!fixed) {
        out.lNonLinearIntLeading =
            static_cast<LONG>(std::max<int64_t>(0, leadingPixels * 16 - external * 16));
        out.lNonLinearExtLeading = static_cast<LONG>(external * 16);
    }
    const auto widest = static_cast<ULONG>(CFontXform::Length(t.Pixels(m.fwdMaxCharInc, 0)));
    out.cxMax = widest;
    if ((m.flInfo & FM_INFO_CONSTANT_WIDTH) != 0)
        out.lD = static_cast<LONG>(widest);
    out.fxMaxAscender = RoundFix(CFontXform::Length(t.Fix(0, top)));
    out.fxMaxDescender = RoundFix(CFontXform::Length(t.Fix(0, bottom)));
    // Positions in the metrics count upwards from the baseline, so their signs are turned for the
    // downward y axis.
    out.ptlUnderline1 = t.Pixels(0, -m.fwdUnderscorePosition);
    out.ptlStrikeOut = t.Pixels(0, -m.fwdStrikeoutPosition);
    // Underline and strikeout share one thickness, the underscore size.
    out.ptlULThickness = out.ptlSOThickness = t.Pixels(0, m.fwdUnderscoreSize);
}

} // namespace

// Gives the width from the copy of the font data in the record, which also covers codes above 255.
// The average width stands in if the header cannot be read or the code has no width; 0 means that
// there is no such font.
uint16_t DeviceGlyphWidth(const RmPdev* pdev, uint32_t face, HGLYPH glyph)
{
    const DevFontRecord* record = face > 0 ? RecordOf(pdev, face - 1) : nullptr;
    if (record == nullptr)
        return 0;
    const auto* metrics = reinterpret_cast<const IFIMETRICS*>(
        reinterpret_cast<const BYTE*>(record) + record->metricsOffset);
    const auto average = static_cast<uint16_t>(metrics->fwdAveCharWidth);
    // The record's copy of the font data answers for codes its header can be read for.
    FontHeaderCursor cursor;
    // The header is parsed anew on each call, since the record keeps the raw data but no cursor.
    // The size test comes before the subtraction of the 6 bytes, which would otherwise wrap.
    if (record->dataOffset == 0 || record->dataSize <= kStoredBase ||
        ParseDeviceFontHeader(reinterpret_cast<const uint8_t*>(record) + record->dataOffset +
                                  kStoredBase,
                              &cursor, record->dataSize - kStoredBase) != 0)
        return average;
    // The low 16 bits of the glyph handle are used as the character code.
    const uint16_t width = LookupCharWidth(&cursor, glyph & 0xFFFF);
    return width != 0xFFFF ? width : average;
}

// Answers the engine's questions about a device font: a glyph's measures or the extents of the
// whole font. The return value is a byte count, or kFontDataError on failure. Faces count from 1,
// so 0 is refused and the lookups use iFace - 1.
LONG QueryDeviceFontData(RmPdev* pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                         PVOID buffer, ULONG size)
{
    if (!IsValidRmPdev(pdev) || font == nullptr || font->iFace == 0 ||
        font->iFace > pdev->deviceFontCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return kFontDataError;
    }
    const IFIMETRICS* metrics = DeviceFontMetrics(pdev, font->iFace - 1);
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
    if (metrics == nullptr || xform == nullptr)
        return kFontDataError;
    const CFontXform t{xform};
    switch (mode) {
    case QFD_GLYPHANDBITMAP:
        // Only measures are given, and the return of 0 says that no bitmap bytes follow. Without a
        // data block there is nothing to fill, and that is no error.
        if (data != nullptr)
            FillGlyphData(*metrics, t, glyph, DeviceGlyphWidth(pdev, font->iFace, glyph), *data);
        return 0;
    case QFD_MAXEXTENTS:
        // A call without a buffer asks how large it must be.
        if (buffer == nullptr)
            return sizeof(FD_DEVICEMETRICS);
        // The caller's block must hold the whole answer.
        if (size < sizeof(FD_DEVICEMETRICS)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return kFontDataError;
        }
        FillDeviceMetrics(pdev, *metrics, t, *static_cast<FD_DEVICEMETRICS*>(buffer));
        return sizeof(FD_DEVICEMETRICS);
    default:
        return kFontDataError;
    }
}

// Makes one line of text about a font, or an empty string if the index, counted from 0, has no
// record.
std::string DescribeDeviceFont(const RmPdev* pdev, uint32_t index)
{
    const IFIMETRICS* m = DeviceFontMetrics(pdev, index);
    if (m == nullptr)
        return {};
    // The name's offset counts from the metrics, not from the record.
    const auto* face =
        reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFaceName);
    char line[160];
    // snprintf cuts at the size of the buffer and still ends the text. The temporary string from
    // WideToUtf8 lives until the call is over, so its c_str() stays valid.
    std::snprintf(line, sizeof(line),
                  "\"%s\" charset %u, %s pitch, weight %u, codes %u-%u, average width %d, %u "
                  "kerning pairs",
                  WideToUtf8(face).c_str(), m->jWinCharSet,
                  (m->jWinPitchAndFamily & 0x3) == 1 ? "fixed" : "variable", m->usWinWeight,
                  m->chFirstChar, m->chLastChar, m->fwdAveCharWidth,
                  static_cast<unsigned>(m->cKerningPairs));
    return line;
}

} // namespace Qvpf
