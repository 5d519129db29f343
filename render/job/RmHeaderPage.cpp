// The header page's row tables, its text layout and its records.
#include "render/job/RmHeaderPage.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <span>

#include "core/util/TextConvert.h"
#include "render/base/RmPdev.h"
#include "render/job/RmJobStream.h"
#include "render/settings/RmSettings.h"
#include "platform/WinNls.h"

namespace Qvpf {

namespace {

// kind, string ids, font kind, centred, y mode, size, x, y, characters per line, lines, step.
constexpr HeaderRow kTable1[] = {
    {1, {1774, 1775}, 1, 1, 0, 100, {1750, 1750}, 518, 0, 1, 0, false},
    {0, {0, 0}, 1, 1, 0, 100, {1397, 1715}, 518, 0, 1, 0, false},
};
// The closing flag marks rows that are skipped in the second variant, here kinds 3 and 5. Kinds 2
// to 8 take their text from the sender or the entry, and a row without text simply leaves its
// place blank.
constexpr HeaderRow kTable2[] = {
    {1, {1776, 1777}, 1, 0, 0, 110, {350, 350}, 680, 0, 1, 0, false},
    {2, {0, 0}, 1, 0, 0, 145, {680, 680}, 669, 40, 1, 0, false},
    {3, {0, 0}, 1, 0, 0, 120, {1708, 1708}, 676, 0, 1, 0, true},
    {4, {0, 0}, 1, 0, 0, 90, {680, 680}, 762, 40, 2, 40, false},
    {5, {0, 0}, 1, 1, 0, 90, {1750, 1750}, 762, 0, 1, 0, true},
    {7, {1778, 1779}, 1, 0, 0, 90, {350, 350}, 870, 0, 1, 0, false},
    {8, {0, 0}, 1, 0, 0, 120, {680, 680}, 864, 100, 1, 0, false},
};
// The even kinds mean something else here than in the second table: RowText maps 2, 4, 6 and 8 to
// the four cover texts. Kind 8 still gets the smaller size for long text, since LayoutHeaderRow
// looks at the kind alone.
constexpr HeaderRow kTable3[] = {
    {1, {1780, 1781}, 1, 0, 0, 110, {350, 350}, 1021, 0, 1, 0, false},
    {2, {0, 0}, 1, 0, 0, 145, {680, 680}, 1010, 40, 1, 0, false},
    {4, {0, 0}, 1, 0, 0, 90, {680, 680}, 1101, 40, 5, 40, false},
    {1, {1782, 1783}, 1, 0, 0, 90, {350, 350}, 1335, 0, 1, 0, false},
    {6, {0, 0}, 1, 0, 0, 140, {680, 680}, 1323, 30, 1, 0, false},
    {1, {1784, 1785}, 1, 0, 0, 90, {350, 350}, 1418, 0, 1, 0, false},
    {8, {0, 0}, 1, 0, 0, 140, {680, 680}, 1406, 30, 1, 0, false},
};
// The last row can fill 16 lines, 49 apart, so its lowest line sits at 1744 + 15 * 49 = 2479. With
// every row present and full, the four tables give 2 + 8 + 11 + 19 = 40 items.
constexpr HeaderRow kTable4[] = {
    {1, {1786, 1787}, 1, 0, 0, 100, {350, 350}, 1650, 0, 1, 0, false},
    {9, {0, 0}, 1, 0, 0, 130, {680, 680}, 1640, 40, 1, 0, false},
    {1, {1788, 1789}, 1, 0, 0, 90, {350, 350}, 1744, 0, 1, 0, false},
    {10, {0, 0}, 1, 0, 0, 110, {680, 680}, 1744, 40, 16, 49, false},
};

constexpr uint16_t kRmSettingHeaderGraphic = 1830;
// Row positions are in tenths of a millimetre and sizes in tenths of a point, so the layout needs
// this factor to turn a size into a distance.
constexpr double kMmPerPoint = 25.4 / 72;
// A kind-8 text this long is set smaller, to fit its line.
constexpr size_t kLongEntryBytes = 52;

std::string Ansi(const std::u16string& text)
{
    return WideToAnsi(text);
}

// Gives the text of one row, empty when the row is to be left out. The table number, counted from
// 1, matters because the same kind has different sources in different tables.
std::u16string RowText(const HeaderRow& row, int table, const HeaderPageTexts& t,
                       const HeaderStringLoader& strings)
{
    const UINT rowString = static_cast<UINT>(row.stringId[t.secondVariant ? 1 : 0]);
    // Must come before the switch, where kinds 2, 4 and 8 would give the entry's texts instead.
    // Kind 4, for example, takes coverTexts[1]; kind 1 falls through to its string resource.
    if (table == 3 && row.kind >= 2 && row.kind <= 8 && row.kind % 2 == 0)
        return t.coverTexts[row.kind / 2 - 1];
    if (table == 4 && (row.kind == 9 || row.kind == 10))
        return t.listTexts[row.kind - 9];
    switch (row.kind) {
    case 1:
        return strings(rowString);
    case 0:
        return t.senderTitle;
    case 2:
        return t.ownSender ? t.senderName : t.entryName;
    case 3:
        // The string depends on a choice of exactly 1 or 2; any other value, or a page for the own
        // sender, drops the row.
        if (t.ownSender || (t.firstChoice != 1 && t.firstChoice != 2))
            return {};
        return strings(t.firstChoice == 1 ? 1770 : 1771);
    case 4:
        return t.ownSender ? std::u16string() : t.entryNumber;
    case 5:
        if (t.ownSender || (t.secondChoice != 1 && t.secondChoice != 2))
            return {};
        return strings(t.secondChoice == 1 ? 1772 : 1773);
    case 7:
        // Kept under the same condition as kind 8 below, so that the label and its text appear or
        // vanish together.
        return t.entryKind == 1 || t.ownSender ? std::u16string() : strings(rowString);
    case 8: {
        if (t.entryKind == 1 || t.ownSender)
            return {};
        std::u16string prefix;
        // The selector runs against the array order: 2 takes prefixes[0] and 1 takes prefixes[1].
        // At most 7 UTF-16 units of it are used, and the prefix stands even when the entry text is
        // empty.
        if (t.prefixOn && (t.prefixSelector == 1 || t.prefixSelector == 2))
            prefix = t.prefixes[t.prefixSelector == 2 ? 0 : 1].substr(0, 7);
        return prefix + t.entryText;
    }
    default:
        return {};
    }
}

void PutBe16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// Writes the float's bit pattern with the high byte first: 1.0 becomes 3F 80 00 00.
void PutBeFloat(std::vector<uint8_t>& out, float f)
{
    const auto v = std::bit_cast<uint32_t>(f);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// The ANSI text's characters: a lead byte and its trail byte as one code.
std::vector<uint16_t> AnsiCodes(const std::string& text)
{
    std::vector<uint16_t> codes;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<uint8_t>(text[i]);
        // A lead byte that ends the text has no trail byte and is kept as a code of its own, so
        // the read never passes the end.
        if (IsDBCSLeadByte(lead) && i + 1 < text.size()) {
            codes.push_back(static_cast<uint16_t>(lead << 8 | static_cast<uint8_t>(text[++i])));
        } else {
            codes.push_back(lead);
        }
    }
    return codes;
}

// UTF-16 text (little-endian) of the record's bytes [at, end), up to its zero.
std::u16string RecordText(std::span<const uint8_t> record, size_t at, size_t end)
{
    std::u16string text;
    // A record shorter than the field's end gives a shorter or empty text instead of a read past
    // it; an odd last byte is ignored.
    end = std::min(end, record.size());
    for (; at + 1 < end; at += 2) {
        const auto unit = static_cast<char16_t>(record[at] | record[at + 1] << 8);
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// Little-endian, unlike the output records. A field that lies past the record's end reads as 0.
uint16_t RecordU16(std::span<const uint8_t> record, size_t at)
{
    return at + 1 < record.size() ? static_cast<uint16_t>(record[at] | record[at + 1] << 8) : 0;
}

} // namespace

// Copies entry `n`, counted from 0, out of the list; the 16-bit count at offset 16 bounds it.
// Returns 1, or 0 with `entryOut` untouched when a buffer is too small or the entry does not
// exist.
int CopySubJobEntry(std::span<const uint8_t> list, uint16_t n, std::span<uint8_t> entryOut)
{
    if (list.size() < kSubJobListHeaderBytes || entryOut.size() < kSubJobEntryBytes ||
        n >= RecordU16(list, 16))
        return 0;
    const size_t at = kSubJobListHeaderBytes + size_t{n} * kSubJobEntryBytes;
    // The count is the list's own claim, so the entry's end is also checked against the bytes
    // really there.
    if (at + kSubJobEntryBytes > list.size())
        return 0;
    std::copy_n(list.begin() + static_cast<std::ptrdiff_t>(at), kSubJobEntryBytes, entryOut.begin());
    return 1;
}

// Offsets are in bytes and each text ends at its zero or its field's end: 2 to 260 holds up to 129
// units. The last list text runs to the end of the record, whatever its length.
void ReadSubJobTexts(std::span<const uint8_t> pageRecord, HeaderPageTexts& texts)
{
    texts.entryKind = RecordU16(pageRecord, 0);
    texts.entryText = RecordText(pageRecord, 2, 260);
    texts.prefixSelector = RecordU16(pageRecord, 260);
    texts.entryName = RecordText(pageRecord, 262, 344);
    texts.entryNumber = RecordText(pageRecord, 344, kSubJobEntryBytes);
    texts.listTexts[0] = RecordText(pageRecord, 742, 824);
    texts.listTexts[1] = RecordText(pageRecord, 824, pageRecord.size());
}

// Cuts the text into at most `maxLines` lines, dropping the rest. `charsPerLine` counts ANSI
// bytes, so a double-byte character takes two places: 45 single-byte characters at 40 per line
// give lines of 40 and 5.
std::vector<std::string> SplitHeaderText(const std::u16string& text, int charsPerLine, int maxLines)
{
    std::vector<std::string> lines;
    const std::string ansi = Ansi(text);
    if (charsPerLine <= 0 || maxLines <= 0)
        return lines;
    std::string line;
    size_t i = 0;
    while (i < ansi.size() && static_cast<int>(lines.size()) < maxLines) {
        // Tested before the width, so a line that is exactly full and then broken by CR LF gives
        // no extra blank line. Two breaks in a row do give an empty line, which keeps its vertical
        // step.
        if (ansi[i] == '\r' && i + 1 < ansi.size() && ansi[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            i += 2;
            continue;
        }
        const bool wide = IsDBCSLeadByte(static_cast<uint8_t>(ansi[i])) && i + 1 < ansi.size();
        const size_t width = wide ? 2 : 1;
        if (line.size() + width > static_cast<size_t>(charsPerLine)) {
            lines.push_back(line);
            line.clear();
            if (width > static_cast<size_t>(charsPerLine))
                break; // a character wider than a line never fits
            // The character is not consumed: the next pass puts it at the start of the new line,
            // which keeps a double-byte pair whole.
            continue;
        }
        line.append(ansi, i, width);
        i += width;
    }
    if (!line.empty() && static_cast<int>(lines.size()) < maxLines)
        lines.push_back(line);
    return lines;
}

void LayoutHeaderRow(const HeaderRow& row, bool secondVariant, const std::u16string& text,
                     std::vector<HeaderTextItem>& items)
{
    const std::string whole = Ansi(text);
    // Rows with a single line bypass the split, so their characters-per-line value has no effect
    // and line breaks stay in the text.
    const std::vector<std::string> lines =
        row.maxLines < 2 ? std::vector<std::string>{whole}
                         : SplitHeaderText(text, row.charsPerLine, row.maxLines);
    const double size = row.fontSize;
    uint16_t fontSize = static_cast<uint16_t>(row.fontSize);
    // Spreads the text over 107 mm, taking each byte as half the font size wide. 52 bytes give 107
    // / 52 * 2 / 0.3528 * 10, cut to 116; 100 bytes give 60. Shorter texts keep the row's size.
    if (row.kind == 8 && whole.size() >= kLongEntryBytes)
        fontSize = static_cast<uint16_t>(
            std::trunc(107.0 / static_cast<double>(whole.size()) * 2 / 0.35277777777777775 * 10));
    int step = 0;
    for (const std::string& line : lines) {
        HeaderTextItem item;
        int x = row.x[secondVariant ? 1 : 0];
        // Moves the start left by half the font size for each ANSI byte: at size 100, ten bytes
        // give 176, so x 1750 becomes 1574.
        if (row.centred == 1)
            x -= static_cast<int>(
                std::trunc(size / 10 * kMmPerPoint * (static_cast<double>(line.size()) * 0.5) * 10));
        int y = row.y + step;
        if (row.yMode == 2)
            y -= static_cast<int>(std::trunc(size / 10 * kMmPerPoint * 860 / 1000 * 10));
        item.x = static_cast<uint16_t>(x);
        item.y = static_cast<uint16_t>(y);
        item.fontSize = fontSize;
        item.fontKind = row.fontKind;
        item.text = AnsiToWide(line).substr(0, kHeaderTextUnits - 1);
        items.push_back(std::move(item));
        step += row.lineStep;
    }
}

// Fills `items` in table order, which is also the order of the records. Rows have fixed positions,
// so a skipped one does not move the others. Too many items leave the list empty and return false,
// never a partial page.
bool BuildHeaderTextItems(const HeaderPageTexts& texts, const HeaderStringLoader& strings,
                          std::vector<HeaderTextItem>& items)
{
    items.clear();
    const std::span<const HeaderRow> tables[] = {kTable1, kTable2, kTable3, kTable4};
    for (int table = 1; table <= 4; ++table) {
        for (const HeaderRow& row : tables[table - 1]) {
            if (row.firstVariantOnly && texts.secondVariant)
                continue;
            const std::u16string text = RowText(row, table, texts, strings);
            if (text.empty())
                continue;
            LayoutHeaderRow(row, texts.secondVariant, text, items);
        }
    }
    if (items.size() > kHeaderTextItemsMax) {
        items.clear();
        return false;
    }
    return true;
}

// Mirrors BuildHeaderTextRecords and must change with it: 4 bytes for a font change, 26 for a size
// change, 15 fixed per text, and 5 per byte (a 4-byte width and the byte itself). A double-byte
// character has one width for two bytes, so it is counted too high.
int64_t EstimateHeaderTextSize(const std::vector<HeaderTextItem>& items)
{
    int64_t bytes = kHeaderBlockBytes;
    for (size_t i = 0; i < items.size(); ++i) {
        const HeaderTextItem& item = items[i];
        if (i == 0 || item.fontKind != items[i - 1].fontKind)
            bytes += 4;
        if (i == 0 ? item.fontSize != 0 : item.fontSize != items[i - 1].fontSize)
            bytes += 26;
        bytes += 15 + 5 * static_cast<int64_t>(Ansi(item.text).size());
    }
    return bytes;
}

// Turns the items into one block of big-endian records, in device dots. A font that cannot be
// found or a character without a width empties `out` and returns false, so no half-built block
// gets out.
bool BuildHeaderTextRecords(const std::vector<HeaderTextItem>& items, const HeaderFontLookup& fonts,
                            uint16_t resolutionX, uint16_t resolutionY, std::vector<uint8_t>& out)
{
    out = {0x41, 0x52, 0x41, 0x4B, 0x02, 0x41, 0x4C, 0x01, 0x00, 0x00,
           0x00, 0x0D, 0x41, 0x4D, 0x02, 0x04, 0x00, 0x00, 0x00};
    out.reserve(static_cast<size_t>(EstimateHeaderTextSize(items)));
    for (size_t i = 0; i < items.size(); ++i) {
        const HeaderTextItem& item = items[i];
        HeaderFont font;
        if (!fonts || !fonts(item.fontKind, font) || !font.width) {
            out.clear();
            return false;
        }
        // Font and size are written only when they differ from the previous item's, so the items'
        // order matters: each text relies on the state left by those before it.
        if (i == 0 || item.fontKind != items[i - 1].fontKind) {
            out.insert(out.end(), {0x44, 0x41});
            PutBe16(out, static_cast<uint16_t>(font.id | 0x2));
        }
        if (i == 0 ? item.fontSize != 0 : item.fontSize != items[i - 1].fontSize) {
            out.insert(out.end(), {0x44, 0x62});
            const float size = item.fontSize;
            // Tenths of a point to dots, 720 to the inch: size 100 at 600 dpi gives 83.33. The
            // vertical factor is negated.
            for (const float v : {size * resolutionX / 720, 0.0f, 0.0f, -size * resolutionY / 720,
                                  0.0f, 0.0f})
                PutBeFloat(out, v);
        }
        const std::string text = Ansi(item.text);
        const std::vector<uint16_t> codes = AnsiCodes(text);
        out.insert(out.end(), {0x44, 0x64});
        // 254 tenths of a millimetre make an inch: x 350 at 600 dpi lands at 826.77 dots.
        PutBeFloat(out, static_cast<float>(item.x) * resolutionX / 254);
        PutBeFloat(out, static_cast<float>(item.y) * resolutionY / 254);
        out.push_back(0x02);
        // This count is of characters, one per width that follows; the count before the text is of
        // bytes. The two differ as soon as the text holds a double-byte character.
        PutBe16(out, static_cast<uint16_t>(codes.size()));
        for (const uint16_t code : codes) {
            const int v = font.width(code);
            if (v < 0) {
                out.clear();
                return false;
            }
            // Widths are in thousandths of the font size: 500 at size 100 and 600 dpi gives 41.67
            // dots.
            PutBeFloat(out, static_cast<float>(v) * item.fontSize / 1000 * resolutionX / 72 / 10);
        }
        PutBe16(out, static_cast<uint16_t>(text.size()));
        out.insert(out.end(), text.begin(), text.end());
    }
    return true;
}

std::vector<uint8_t> BuildHeaderGraphicName(const std::u16string& path)
{
    // Without a separator, find_last_of gives npos and adding 1 wraps to 0, so the whole path is
    // the name. Only the last extension goes: "a\logo.x.y" becomes "logo.x".
    std::u16string name = path.substr(path.find_last_of(u"\\/") + 1);
    name = name.substr(0, name.rfind(u'.'));
    std::string ansi = Ansi(name);
    // A path that is empty, ends in a separator or has nothing before its only dot gives no
    // record.
    if (ansi.empty())
        return {};
    if (ansi.size() > 255)
        ansi.resize(255);
    std::vector<uint8_t> out = {0x45, 0x67};
    PutBe16(out, static_cast<uint16_t>(ansi.size()));
    out.insert(out.end(), ansi.begin(), ansi.end());
    for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        PutBeFloat(out, v);
    out.push_back(0);
    return out;
}

// Needs an open job page. The block is built completely before the single write, so a font failure
// returns -1 with nothing sent.
int WriteHeaderPageText(RmPdev* pdev, const std::vector<HeaderTextItem>& items,
                        const HeaderFontLookup& fonts)
{
    if (pdev == nullptr || (pdev->pageFlags & kPageJobOpen) == 0)
        return -1;
    std::vector<uint8_t> bytes;
    if (!BuildHeaderTextRecords(items, fonts, static_cast<uint16_t>(pdev->layout.resolutionX),
                                static_cast<uint16_t>(pdev->layout.resolutionY), bytes))
        return -1;
    return WriteSinkData(pdev, static_cast<uint32_t>(bytes.size()), bytes.data());
}

int WriteHeaderGraphicName(RmPdev* pdev)
{
    if (pdev == nullptr)
        return -1;
    // The setting's value is an integer that carries the string's address; a null one is treated
    // as an empty path.
    const auto* path = reinterpret_cast<const char16_t*>(
        static_cast<uintptr_t>(GetRmSettingValue(pdev, kRmSettingHeaderGraphic, kRmTypeString)));
    const std::vector<uint8_t> record = BuildHeaderGraphicName(path != nullptr ? path : u"");
    // No graphic name is not an error: 0 is returned and nothing is written.
    if (record.empty())
        return 0;
    return WriteSinkData(pdev, static_cast<uint32_t>(record.size()), record.data());
}

} // namespace Qvpf
