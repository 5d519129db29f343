// The fax header page: rows laid out from the tables, texts cut into lines, and the device's
// records byte for byte.
#include "render/job/RmHeaderPage.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "core/ddm/CDeviceModelMgrDdm.h"
#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "tests/render/xl/XlTestFrame.h"
#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<uint8_t>;

// The machine's ANSI code page for one test.
class CCodePage
{
public:
    // The destructor sets 1252 outright instead of putting back the page that was in force, so
    // these objects can't be nested.
    explicit CCodePage(UINT codePage) { EXPECT_TRUE(QvEmu::SetAnsiCodePage(codePage)); }
    ~CCodePage() { (void)QvEmu::SetAnsiCodePage(1252); }
};

// High byte first, whatever the host's byte order: 0x4441 becomes 0x44, 0x41.
void Be16(Bytes& b, uint16_t v)
{
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}

// The float's 32 bits go out high byte first. The records are compared byte for byte, so an
// expected value must match to the last bit, and the order of its multiplications and divisions
// matters.
void BeF(Bytes& b, float f)
{
    const auto v = std::bit_cast<uint32_t>(f);
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

// These 19 bytes stand before the first item's records. They are also the first term of the size
// estimate checked further down.
const Bytes kBlock = {0x41, 0x52, 0x41, 0x4B, 0x02, 0x41, 0x4C, 0x01, 0x00, 0x00,
                      0x00, 0x0D, 0x41, 0x4D, 0x02, 0x04, 0x00, 0x00, 0x00};

// Each case runs one row through LayoutHeaderRow and compares position, size and font kind. The
// texts of the items are not compared here.
TEST(RmHeaderPageLayoutTest, RowsPlaceTheirLinesAndSizeLongEntries)
{
    // This row shrinks its font once the text passes 51 bytes. Size times length then stays nearly
    // level: 60 x 101 = 6060 and 52 x 116 = 6032, while 51 bytes still get the full 120.
    const HeaderRow kind8 = {8, {0, 0}, 1, 0, 0, 120, {680, 680}, 864, 100, 1, 0, false};
    // Positions are in tenths of a millimetre and sizes in tenths of a point. Size 100 is
    // therefore 35.28 units high, and 0.86 of that gives the 30 taken off y. An empty text has no
    // width to centre, so its x stays at 1600, yet it still yields an item.
    const HeaderRow centred = {1, {1, 1}, 2, 1, 2, 100, {1750, 1600}, 518, 0, 1, 0, false};
    // Ten bytes to a line and three lines at most. The thirteen letters fill two lines, "ccc" is
    // the third, and "ddd" and "eee" are dropped. Each line lies 40 below the one before: 762,
    // 802, 842.
    const HeaderRow lines = {4, {0, 0}, 1, 0, 0, 90, {680, 680}, 762, 10, 3, 40, false};
    const struct
    {
        const char* name;
        HeaderRow row;
        bool second;
        std::u16string text;
        std::vector<std::vector<int>> items; // x, y, size, font kind
    } cases[] = {
        {"60 bytes set smaller", kind8, false, std::u16string(60, u'a'), {{680, 864, 101, 1}}},
        {"52 bytes", kind8, false, std::u16string(52, u'a'), {{680, 864, 116, 1}}},
        {"51 bytes keep the row's size", kind8, false, std::u16string(51, u'a'), {{680, 864, 120, 1}}},
        // 10 pt x 25.4/72 x 20 x 0.5: 352 to the left; 0.86 of the size off y.
        {"centred, y mode 2", centred, false, std::u16string(20, u'c'), {{1750 - 352, 518 - 30, 100, 2}}},
        {"second variant's x", centred, true, u"", {{1600, 488, 100, 2}}},
        {"lines a step apart", lines, false, u"aaaaaaaaaabbb\r\nccc\r\nddd\r\neee",
         {{680, 762, 90, 1}, {680, 802, 90, 1}, {680, 842, 90, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HeaderTextItem> items;
        LayoutHeaderRow(c.row, c.second, c.text, items);
        std::vector<std::vector<int>> got;
        // Plain vectors of numbers let gtest print both sides when a case fails.
        for (const HeaderTextItem& i : items)
            got.push_back({i.x, i.y, i.fontSize, i.fontKind});
        EXPECT_EQ(got, c.items);
    }
}

// The width counts bytes of the ANSI code page, not characters. With four bytes to a line, one
// letter and one kana take three, and the next kana would make five, so it moves down. Empty lines
// count towards the limit too, which is why the text after two line breaks is lost when only two
// lines are allowed.
TEST(RmHeaderPageLayoutTest, LinesEndAtCrLfTheirWidthOrTheLastLine)
{
    // Set before the table is built, because the expected strings are converted by WideToAnsi
    // during its initialization.
    CCodePage japanese(932);
    const struct
    {
        std::u16string text;
        int chars, lines;
        std::vector<std::string> expected;
    } cases[] = {
        {u"abcdefg", 3, 5, {"abc", "def", "g"}},
        {u"abcdefg", 3, 2, {"abc", "def"}},
        {u"ab\r\ncd", 10, 5, {"ab", "cd"}},
        {u"\r\n\r\nab", 10, 2, {"", ""}},
        // A double-byte character that does not fit starts the next line.
        {u"aあいう", 4, 5, {WideToAnsi(u"aあ"), WideToAnsi(u"いう")}},
        {u"aaaあ", 4, 5, {"aaa", WideToAnsi(u"あ")}},
    };
    for (const auto& c : cases) {
        // The trace narrows each UTF-16 unit to one byte, so the kana show up garbled in a failure
        // message; the comparison is not affected.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(SplitHeaderText(c.text, c.chars, c.lines), c.expected);
    }
}

TEST(RmHeaderPageLayoutTest, TheTablesChooseTextsByKindAndSettings)
{
    // The loader answers with the id itself, so the expected lists show which string each row
    // asked for.
    const HeaderStringLoader strings = [](UINT id) { return u"S" + AnsiToWide(std::to_string(id)); };
    HeaderPageTexts t;
    t.entryText = u"Entry";
    t.entryName = u"Name";
    t.entryNumber = u"0123";
    t.senderTitle = u"Title";
    t.firstChoice = 2;
    t.prefixOn = true;
    t.prefixSelector = 2;
    // Selector 2 picks this first prefix, and only seven of its characters are used: "PrefixT"
    // goes straight in front of "Entry".
    t.prefixes[0] = u"PrefixTooLong";
    t.coverTexts[3] = u"Cover8";
    t.listTexts[1] = u"Note";
    // The lambda holds the texts by reference, so each later call sees the fields changed in
    // between. It also checks the upper limit on items every time.
    auto texts = [&] {
        std::vector<HeaderTextItem> items;
        EXPECT_TRUE(BuildHeaderTextItems(t, strings, items));
        EXPECT_LE(items.size(), kHeaderTextItemsMax);
        std::vector<std::u16string> out;
        for (const HeaderTextItem& i : items)
            out.push_back(i.text);
        return out;
    };
    using V = std::vector<std::u16string>;
    EXPECT_EQ(texts(), (V{u"S1774", u"Title", u"S1776", u"Name", u"S1771", u"0123", u"S1778",
                          u"PrefixTEntry", u"S1780", u"S1782", u"S1784", u"Cover8", u"S1786",
                          u"S1788", u"Note"}));
    // An entry of kind 1 and the second variant: no rows 7 and 8, the first-variant rows dropped.
    t.entryKind = 1;
    // The labels of the second variant have the odd ids, one above their partners: 1774 becomes
    // 1775 and 1788 becomes 1789.
    t.secondVariant = true;
    EXPECT_EQ(texts(), (V{u"S1775", u"Title", u"S1777", u"Name", u"0123", u"S1781", u"S1783",
                          u"S1785", u"Cover8", u"S1787", u"S1789", u"Note"}));
    // The own sender's name in place of the entry's, and no choices or numbers.
    t.ownSender = true;
    t.senderName = u"Me";
    EXPECT_EQ(texts()[3], u"Me");
    // One fewer than the twelve texts of the call before.
    EXPECT_EQ(texts().size(), 11u);
}

// Writes UTF-16 with the low byte first and adds no terminator; the zeros already in the record
// end the text. The caller must leave two bytes of room per character from the given offset.
void PutText(Bytes& record, size_t at, const std::u16string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        record[at + 2 * i] = static_cast<uint8_t>(text[i]);
        record[at + 2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
    }
}

TEST(RmHeaderPageLayoutTest, SubJobEntriesAndTheirTextsComeFromTheList)
{
    Bytes list(kSubJobListHeaderBytes + 2 * kSubJobEntryBytes, 0);
    // Byte 16 of the list's header holds the number of entries.
    list[16] = 2;
    PutText(list, 18, u"Sender");
    for (uint8_t n = 0; n < 2; ++n) {
        const size_t at = kSubJobListHeaderBytes + n * kSubJobEntryBytes;
        list[at] = static_cast<uint8_t>(n + 1);
        PutText(list, at + 262, n == 0 ? u"First" : u"Second");
    }
    Bytes entry(kSubJobEntryBytes + 200, 0);
    // Indexes start at zero, so index 1 gives the entry whose first byte is 2. The return value is
    // 1 for a copy and 0 for a refusal.
    ASSERT_EQ(CopySubJobEntry(list, 1, entry), 1);
    EXPECT_EQ(entry[0], 2);
    EXPECT_EQ(CopySubJobEntry(list, 2, entry), 0) << "past the count";
    // The count now claims a third entry, but the list has bytes for two, so the count alone must
    // not be believed.
    list[16] = 3;
    EXPECT_EQ(CopySubJobEntry(list, 2, entry), 0) << "a count past the list's bytes";

    // The page record: the entry, then the list header's texts behind it.
    PutText(entry, 2, u"Entry");
    entry[260] = 2;
    // 199 characters take 398 bytes, from 344 up to 742 where the next text begins. The reader has
    // to stop at the field's width, or "Sender" would run into the number.
    PutText(entry, 344, std::u16string(199, u'9')); // fills its field, no zero
    PutText(entry, 742, u"Sender");
    PutText(entry, 824, u"Note");
    HeaderPageTexts t;
    ReadSubJobTexts(entry, t);
    EXPECT_EQ(t.entryKind, 2);
    EXPECT_EQ(t.entryText, u"Entry");
    EXPECT_EQ(t.prefixSelector, 2);
    EXPECT_EQ(t.entryName, u"Second");
    EXPECT_EQ(t.entryNumber, std::u16string(199, u'9'));
    EXPECT_EQ(t.listTexts[0], u"Sender");
    EXPECT_EQ(t.listTexts[1], u"Note");
    // The name starts at 262, so 266 bytes leave room for two characters of it. The same object is
    // used again on purpose: fields beyond the record's end must come back empty, not keep the
    // values just read.
    ReadSubJobTexts(std::span<const uint8_t>(entry.data(), 266), t); // a short record
    EXPECT_EQ(t.entryName, u"Se");
    EXPECT_TRUE(t.entryNumber.empty());
    EXPECT_TRUE(t.listTexts[1].empty());
}

// A device font whose widths are 500 for single bytes and 1000 for double-byte codes.
const HeaderFontLookup kFonts = [](int16_t kind, HeaderFont& font) {
    font.id = kind == 2 ? 0x20 : 0x10;
    // A negative width means the font has no such character. Codes above 0xFF are double-byte
    // characters.
    font.width = [](uint16_t code) { return code == '~' ? -1 : code > 0xFF ? 1000 : 500; };
    return true;
};

// The two resolutions differ so that a mix-up of the axes shows. A position is divided by 254 to
// the inch: y 508 at 300 dpi and x 254 at 600 dpi both come to 600.
TEST(RmHeaderPageRecordTest, RecordsAreBigEndianAndOnlyChangesAddFontAndSize)
{
    CCodePage japanese(932);
    const std::vector<HeaderTextItem> items = {
        {254, 508, 100, 1, u"ab"},
        {254, 254, 100, 1, u"c"},    // same font and size: a text record alone
        {0, 0, 120, 2, u"あ"},       // both change; two bytes, one width
    };
    Bytes expected = kBlock;
    Be16(expected, 0x4441);
    Be16(expected, 0x12);
    Be16(expected, 0x4462);
    // Sizes count 720 to the inch, so size 100 scales to 83.3 dots across and 41.7 down, the
    // latter negative.
    for (const float v : {100.0f * 600 / 720, 0.0f, 0.0f, -100.0f * 300 / 720, 0.0f, 0.0f})
        BeF(expected, v);
    // Builds one text record: position, a fixed byte, the widths with their count, then the text
    // bytes with theirs. The two counts are separate because a double-byte character has one width
    // but two bytes.
    auto text = [&](float x, float y, std::vector<float> widths, const std::string& bytes) {
        Be16(expected, 0x4464);
        BeF(expected, x);
        BeF(expected, y);
        expected.push_back(0x02);
        Be16(expected, static_cast<uint16_t>(widths.size()));
        for (const float w : widths)
            BeF(expected, w);
        Be16(expected, static_cast<uint16_t>(bytes.size()));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    };
    // Half of ten points is five points, or 41.7 dots at 600 dpi.
    const float w100 = 500.0f * 100 / 1000 * 600 / 72 / 10;
    text(600, 600, {w100, w100}, "ab");
    text(600, 300, {w100}, "c");
    Be16(expected, 0x4441);
    Be16(expected, 0x22);
    Be16(expected, 0x4462);
    for (const float v : {120.0f * 600 / 720, 0.0f, 0.0f, -120.0f * 300 / 720, 0.0f, 0.0f})
        BeF(expected, v);
    text(0, 0, {1000.0f * 120 / 1000 * 600 / 72 / 10}, WideToAnsi(u"あ"));

    Bytes built;
    ASSERT_TRUE(BuildHeaderTextRecords(items, kFonts, 600, 300, built));
    EXPECT_EQ(built, expected);
    EXPECT_GE(EstimateHeaderTextSize(items), static_cast<int64_t>(built.size()));
    // The estimate allows five bytes for every text byte, one for itself and four for a width. The
    // kana needs only one width, so the estimate is 149 where 145 bytes are built; it may run over
    // but must not fall short.
    EXPECT_EQ(EstimateHeaderTextSize(items), 19 + (4 + 26 + 25) + 20 + (4 + 26 + 25));

    // A character without a width, or no font, builds nothing.
    EXPECT_FALSE(BuildHeaderTextRecords({{0, 0, 100, 1, u"a~"}}, kFonts, 600, 600, built));
    // The buffer still held the block built above, so a failure has to clear it.
    EXPECT_TRUE(built.empty());
    const HeaderFontLookup none = [](int16_t, HeaderFont&) { return false; };
    EXPECT_FALSE(BuildHeaderTextRecords(items, none, 600, 600, built));
}

// Folder and extension are both stripped, and a path with nothing left between them gives no
// record. A name is cut at 255 characters; the other 29 bytes are the tag, the length, six floats
// and the closing zero.
TEST(RmHeaderPageRecordTest, TheGraphicNameIsTheFilesNameAlone)
{
    Bytes expected = {0x45, 0x67, 0x00, 0x04, 'L', 'o', 'g', 'o'};
    for (const float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f})
        BeF(expected, v);
    expected.push_back(0);
    EXPECT_EQ(BuildHeaderGraphicName(u"C:\\Graphics\\Logo.bmp"), expected);
    EXPECT_EQ(BuildHeaderGraphicName(u"Logo"), expected);
    EXPECT_TRUE(BuildHeaderGraphicName(u"C:\\Graphics\\.bmp").empty());
    EXPECT_EQ(BuildHeaderGraphicName(u"C:\\" + std::u16string(300, u'n')).size(), 255u + 29u);
}

// A core that answers the header graphic's path.
class CGraphicCore final : public CDeviceModelMgrDdm
{
public:
    std::u16string path;
    // The pointer handed out belongs to the path member and holds only until that string is
    // changed. Every item but 1830 fails.
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, DdmItemId item, const WCHAR** text) override
    {
        if (item != 1830)
            return E_FAIL;
        *text = path.c_str();
        return S_OK;
    }
};

TEST(RmHeaderPageRecordTest, TheGraphicNameRecordComesFromItsSetting)
{
    QvTest::CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    CGraphicCore core;
    p->deviceModel = &core;
    CacheRmSettings(p, false);
    p->pageFlags |= kPageJobOpen;
    // An empty name counts as success, not as an error.
    EXPECT_EQ(WriteHeaderGraphicName(p), 0);
    EXPECT_TRUE(frame.Output().empty()) << "no name, nothing written";
    // Changed after the settings were cached and still found in the output, so the name is read at
    // the time of writing.
    core.path = u"C:\\Graphics\\Logo.bmp";
    ASSERT_EQ(WriteHeaderGraphicName(p), 0);
    const Bytes record = BuildHeaderGraphicName(core.path);
    EXPECT_EQ(frame.Output(), std::string(record.begin(), record.end()));
}

TEST(RmHeaderPageRecordTest, TheBlockWrittenIsExactlyTheBytesBuilt)
{
    QvTest::CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    // Must equal the resolutions given to BuildHeaderTextRecords below, since both sets of bytes
    // depend on them.
    p->layout.resolutionX = 600;
    p->layout.resolutionY = 600;
    const std::vector<HeaderTextItem> items = {{100, 100, 100, 1, u"Fax"}};
    EXPECT_EQ(WriteHeaderPageText(p, items, kFonts), -1) << "no job stream";
    EXPECT_TRUE(frame.Output().empty());
    p->pageFlags |= kPageJobOpen;
    ASSERT_EQ(WriteHeaderPageText(p, items, kFonts), 0);
    Bytes built;
    ASSERT_TRUE(BuildHeaderTextRecords(items, kFonts, 600, 600, built));
    EXPECT_EQ(frame.Output(), std::string(built.begin(), built.end()));
    EXPECT_EQ(WriteHeaderPageText(p, {{0, 0, 100, 1, u"~"}}, kFonts), -1);
    // Output accumulates over the calls, so an unchanged size shows that the failed call added
    // nothing.
    EXPECT_EQ(frame.Output().size(), built.size()) << "a failed build writes nothing";
}

} // namespace
