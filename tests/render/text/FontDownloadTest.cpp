// TrueType font files read back into download headers and glyphs, hostile files refused, the
// bitmap characters against the engine's glyphs, and the downloaded-font list's cases.
#include "render/text/FontDownload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/text/TextRun.h"
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlOperators.h"
#include "tests/render/text/CraftedFont.h"
#include "tests/render/text/TextTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CTextDevice;

// Font files and download headers both store numbers high byte first. The first three bytes are
// widened before shifting, so a top byte of 0x80 or more doesn't reach the sign bit of an int.
// There is no bounds check, so at + 3 must lie inside the vector.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
// Overwrites four bytes in place, shifting by 24, 16, 8 and 0. The vector must already reach past
// at + 3, as nothing is grown here.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The directory entry of `tag` in a plain font: its offset in the file, or 0.
size_t EntryOf(const std::vector<uint8_t>& font, const char (&tag)[5], size_t directory = 0)
{
    const uint32_t want = TrueTypeTag(tag);
    // The directory has a 12-byte head with the table count at byte 4, then 16-byte entries: tag,
    // checksum at +4, offset at +8, length at +12. The first entry can't start below 12, which
    // leaves 0 free to mean that the tag is absent.
    for (size_t i = 0; i < U16(font, directory + 4); ++i)
        if (U32(font, directory + 12 + 16 * i) == want)
            return directory + 12 + 16 * i;
    return 0;
}

class TrueTypeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so the tests below can index
        // into the font without checking for an empty vector.
        sans = QvTest::FaceBytes(u"DejaVu Sans");
        ASSERT_FALSE(sans.empty()) << "the DejaVu fonts are installed";
    }
    std::vector<uint8_t> sans;
};

TEST_F(TrueTypeFileTest, HeaderCarriesTheFixedTableSetWithTheFontsBytes)
{
    // The set refers to the font's bytes rather than owning a copy, so the vector it was read from
    // has to outlive it and must not be resized meanwhile.
    TrueTypeTableSet set;
    ASSERT_EQ(ReadTrueTypeFile(sans, u"DejaVu Sans", &set), 0);
    EXPECT_EQ(set.version, 0x00010000u);
    EXPECT_GT(set.fontGlyphCount, 5000);
    std::vector<uint8_t> header;
    ASSERT_TRUE(BuildTrueTypeFontHeader(set, 1024, false, header));
    EXPECT_EQ(U16(header, 2), 590);
    EXPECT_EQ(header[4], 1);
    EXPECT_EQ(U16(header, 6), 1024);
    EXPECT_EQ(header[8], 'G');
    EXPECT_EQ(header[9], 'T');
    // The segment's length sits at byte 10 and its data starts at 14, so 8 + segment is the first
    // byte after the data. The closing null segment there takes 6 bytes, a 0xFFFF type and a zero
    // length, which gives the total of segment + 14.
    const uint32_t segment = U32(header, 10) + 6;
    EXPECT_EQ(header.size(), segment + 14);
    EXPECT_EQ(U16(header, 18), 8);
    // The search fields follow from the table count: 8 tables give 8 * 16 = 128, log2(8) = 3 and 8
    // * 16 - 128 = 0.
    EXPECT_EQ(U16(header, 20), 128);
    EXPECT_EQ(U16(header, 22), 3);
    EXPECT_EQ(U16(header, 24), 0);
    EXPECT_EQ(U16(header, 8 + segment), 0xFFFF);
    EXPECT_EQ(U32(header, 10 + segment), 0u);

    const char* order[] = {"cvt ", "fpgm", "gdir", "head", "hhea", "hmtx", "maxp", "prep"};
    // Table offsets count from byte 14 of the header, where the embedded font begins. Past its
    // 12-byte head and eight entries the first table lies at 140, which is byte 154 of the header.
    uint32_t next = 12 + 16 * 8;
    for (int i = 0; i < 8; ++i) {
        const size_t entry = 26 + 16 * i;
        char tag[5] = {};
        std::memcpy(tag, &header[entry], 4);
        EXPECT_STREQ(tag, order[i]);
        // The "gdir" entry has a tag but no checksum, offset or length. It takes no space in the
        // data, so next stays where it was.
        if (std::string(tag) == "gdir") {
            EXPECT_EQ(U32(header, entry + 4) | U32(header, entry + 8) | U32(header, entry + 12),
                      0u) << "an empty entry";
            continue;
        }
        // The cast restores the array type that EntryOf wants. It holds because each literal in
        // order is four characters and a terminator, five bytes in all.
        const size_t inFont = EntryOf(sans, *reinterpret_cast<const char(*)[5]>(order[i]));
        ASSERT_NE(inFont, 0u) << tag;
        const uint32_t length = U32(sans, inFont + 12);
        EXPECT_EQ(U32(header, entry + 8), next) << tag;
        EXPECT_EQ(U32(header, entry + 12), length) << tag;
        // The font's own checksums, but for "head" whose stored one skips its adjustment.
        if (std::string(tag) != "head") {
            EXPECT_EQ(U32(header, entry + 4), U32(sans, inFont + 4)) << tag;
        }
        EXPECT_EQ(0, std::memcmp(&header[14 + next], &sans[U32(sans, inFont + 8)], length)) << tag;
        // Tables are padded to a multiple of four: a length of 54 moves next by 56, a length of 56
        // by exactly 56.
        next += (length + 3) & ~3u;
    }
    EXPECT_EQ(next + 14, segment + 8 - 0u) << "the data ends where the null segment starts";

    // Without metrics in the header: six tables.
    ASSERT_TRUE(BuildTrueTypeFontHeader(set, 1024, true, header));
    // The builder replaces what the vector held instead of appending. With 6 tables the largest
    // power of two is 4, so the search range is 4 * 16 = 64 and the remainder 6 * 16 - 64 = 32.
    EXPECT_EQ(U16(header, 18), 6);
    EXPECT_EQ(U16(header, 20), 64);
    EXPECT_EQ(U16(header, 24), 32);
}

TEST_F(TrueTypeFileTest, AMissingTableLeavesZerosAtTheDirectorysEnd)
{
    std::vector<uint8_t> font = sans;
    const size_t prep = EntryOf(font, "prep");
    ASSERT_NE(prep, 0u);
    // Changing the tag in a copy hides the table without moving any other offset. Unlike a lost
    // "maxp", which HostileFilesAreRefused expects to fail, a lost "prep" leaves the font
    // readable.
    font[prep + 3] = 'x'; // "prex": not taken
    TrueTypeTableSet set;
    ASSERT_EQ(ReadTrueTypeFile(font, u"DejaVu Sans", &set), 0);
    std::vector<uint8_t> header;
    ASSERT_TRUE(BuildTrueTypeFontHeader(set, 1024, false, header));
    EXPECT_EQ(U16(header, 18), 8) << "the set still counts whole";
    // Bytes 138 to 153 are the eighth entry. The tables that were found fill the entries from the
    // front, so "maxp" stays seventh and the unused entry is zero throughout.
    for (size_t i = 26 + 16 * 7; i < 26 + 16 * 8; ++i)
        EXPECT_EQ(header[i], 0) << i;
    EXPECT_EQ(U32(header, 26 + 16 * 6), TrueTypeTag("maxp"));
}

// Two fonts joined in one collection, each directory's offsets moved by its place.
std::vector<uint8_t> Collection(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // Twenty bytes hold the tag, the version, the member count and two directory offsets, at 12
    // and 16.
    std::vector<uint8_t> file(20, 0);
    Put32(file, 0, kCollectionTag);
    Put32(file, 4, 0x00010000);
    Put32(file, 8, 2);
    for (const auto* font : {&a, &b}) {
        // Members start on a multiple of four. The first one lands at 20, directly after the
        // collection's head, and the name test relies on that number.
        const size_t base = (file.size() + 3) & ~size_t{3};
        file.resize(base, 0);
        // The slot is picked by comparing addresses, so a and b have to be two different vectors.
        Put32(file, font == &a ? 12 : 16, static_cast<uint32_t>(base));
        file.insert(file.end(), font->begin(), font->end());
        for (size_t i = 0; i < U16(*font, 4); ++i) {
            const size_t entry = base + 12 + 16 * i;
            // Table offsets in a collection count from the start of the file, not from the
            // member's directory, so each one is raised by the member's base.
            Put32(file, entry + 8, U32(file, entry + 8) + static_cast<uint32_t>(base));
        }
    }
    return file;
}

TEST_F(TrueTypeFileTest, CollectionMembersAreFoundByTheirWholeName)
{
    const std::vector<uint8_t> bold = QvTest::FaceBytes(u"DejaVu Sans", true);
    ASSERT_FALSE(bold.empty());
    // The bold font goes first on purpose: its name begins with "DejaVu Sans", so a search that
    // compared only the beginning would stop at the wrong member.
    const std::vector<uint8_t> file = Collection(bold, sans);
    TrueTypeTableSet set;
    ASSERT_EQ(ReadTrueTypeFile(file, u"DejaVu Sans", &set), 0)
        << "not the bold member, whose name only begins so";
    EXPECT_EQ(set.version, kCollectionTag);
    // The second member starts after the 20-byte head and the whole bold font, so its directory
    // must lie beyond bold.size(), whatever the padding.
    EXPECT_GT(set.directory, bold.size());
    ASSERT_EQ(ReadTrueTypeFile(file, u"@DejaVu Sans Bold", &set), 0) << "a vertical face's too";
    EXPECT_EQ(set.directory, 20u);
    // Neither a shorter name that both members begin with nor a longer one that extends the bold
    // member's name may match.
    EXPECT_EQ(ReadTrueTypeFile(file, u"DejaVu", &set), -1);
    EXPECT_EQ(ReadTrueTypeFile(file, u"DejaVu Sans Bold Oblique", &set), -1);
}

TEST_F(TrueTypeFileTest, HostileFilesAreRefused)
{
    // Each case damages one thing in a good font. Some numbers are picked for 32-bit wrap: an
    // offset of 0xFFFFFFF0 plus a length over 16 comes round to a small number, and 0x40000000
    // members of 4 bytes make 2^32, which becomes 0. Bounds checks have to hold against both.
    struct Case
    {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> harm;
    } cases[] = {
        {"cut short", [](std::vector<uint8_t>& f) { f.resize(f.size() / 2); }},
        {"a table past the file",
         [](std::vector<uint8_t>& f) { Put32(f, EntryOf(f, "glyf") + 12, 0x7FFFFFFF); }},
        {"an offset past the file",
         [](std::vector<uint8_t>& f) { Put32(f, EntryOf(f, "cmap") + 8, 0xFFFFFFF0); }},
        {"no maxp", [](std::vector<uint8_t>& f) { f[EntryOf(f, "maxp")] = 'X'; }},
        {"a short head", [](std::vector<uint8_t>& f) { Put32(f, EntryOf(f, "head") + 12, 20); }},
        {"a directory longer than the file",
         [](std::vector<uint8_t>& f) { f[4] = 0xFF; f[5] = 0xFF; }},
        {"a collection of too many members",
         [](std::vector<uint8_t>& f) { Put32(f, 0, kCollectionTag); Put32(f, 8, 0x40000000); }},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case keeps one case's damage out of the next and leaves the
        // fixture's font whole.
        std::vector<uint8_t> font = sans;
        c.harm(font);
        TrueTypeTableSet set;
        EXPECT_EQ(ReadTrueTypeFile(font, u"DejaVu Sans", &set), -1) << c.what;
    }
}

// The glyph's index of a character in DejaVu Sans.
uint16_t GlyphOf(char16_t c)
{
    return static_cast<uint16_t>(QvEmu::FaceGlyphOf(u"DejaVu Sans", c).index);
}

TEST_F(TrueTypeFileTest, GlyphsAndComponentsAreCheckedAgainstTheirTables)
{
    TrueTypeTableSet set;
    ASSERT_EQ(ReadTrueTypeFile(sans, u"DejaVu Sans", &set), 0);
    // A simple glyph and a composite one.
    std::span<const uint8_t> outline;
    std::vector<uint16_t> components;
    ASSERT_TRUE(LocateGlyph(set, GlyphOf(u'A'), outline));
    ASSERT_TRUE(GlyphComponents(outline, components));
    EXPECT_TRUE(components.empty());
    uint16_t ring = 0;
    // Scans the accented letters from U+00C0 to U+024F until one is composite. A glyph's first two
    // bytes are its signed contour count, negative for a composite, so the top bit of byte 0
    // decides. The emptiness test must come before outline[0] is read, since a blank glyph has no
    // outline bytes.
    for (char16_t c = 0xC0; c < 0x250 && ring == 0; ++c)
        if (LocateGlyph(set, GlyphOf(c), outline) && !outline.empty() && (outline[0] & 0x80) != 0)
            ring = GlyphOf(c);
    ASSERT_NE(ring, 0) << "a composite accented letter";
    ASSERT_TRUE(LocateGlyph(set, ring, outline));
    ASSERT_TRUE(GlyphComponents(outline, components));
    ASSERT_GE(components.size(), 1u);
    EXPECT_TRUE(IsUsableGlyph(set, ring));
    // Glyph numbers run from 0 to fontGlyphCount - 1, so the count itself is the first one
    // refused.
    EXPECT_FALSE(IsUsableGlyph(set, set.fontGlyphCount)) << "past the font's glyphs";

    // A composite goes with its components under code 0xFFFF, each time.
    for (int time = 0; time < 2; ++time) {
        // The second round uses a new device with the same table set, so it shows that writing a
        // glyph leaves nothing behind in the set.
        CTextDevice device;
        const size_t mark = device.frame.Mark();
        ASSERT_EQ(WriteXlTrueTypeChar(device.Pdev(), ring, 5, TextRunAttributes{}, set), 0);
        const QvTest::XlStream s = device.Since(mark);
        // The letter itself comes first under its own code. GlyphComponents lists direct
        // components, so the sum fits a letter whose components are distinct and have none of
        // their own.
        ASSERT_EQ(s.operators.size(), 1 + components.size());
        EXPECT_EQ(s.operators[0].Number(XlAttr::CharCode), 5);
        for (size_t i = 1; i < s.operators.size(); ++i)
            EXPECT_EQ(s.operators[i].Number(XlAttr::CharCode), 0xFFFF);
    }

    // A composite made its own component, and one whose record runs past its data.
    std::vector<uint8_t> font = sans;
    TrueTypeTableSet harmed;
    ASSERT_EQ(ReadTrueTypeFile(font, u"DejaVu Sans", &harmed), 0);
    ASSERT_TRUE(LocateGlyph(harmed, ring, outline));
    // The first component record follows the 10-byte glyph header, with its flags in bytes 0 and 1
    // and its glyph number in bytes 2 and 3. The span points into the font copy, so writing
    // through it changes what the harmed set reads, while set still reads the fixture's font.
    auto* record = const_cast<uint8_t*>(outline.data()) + 10;
    record[2] = static_cast<uint8_t>(ring >> 8);
    record[3] = static_cast<uint8_t>(ring);
    EXPECT_FALSE(IsUsableGlyph(harmed, ring)) << "a cycle";
    // Twelve bytes are the glyph header and the record's flags; the component's number is missing.
    EXPECT_FALSE(GlyphComponents(outline.first(12), components)) << "a record cut short";

    // The class-1 metrics are the font's own advance and side bearing.
    std::vector<uint8_t> data;
    const uint16_t a = GlyphOf(u'a');
    ASSERT_TRUE(BuildTrueTypeChar(set, a, true, data));
    ASSERT_TRUE(LocateGlyph(set, a, outline));
    // Class 1 puts 10 bytes before the outline: format, class, length, side bearing, advance and
    // glyph number. The length counts itself and all that follows, hence size - 2. Class 0 below
    // leaves out the two metrics, so its prefix is 6 bytes and the glyph number moves from 8 to 4.
    EXPECT_EQ(data.size(), 10 + outline.size());
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[1], 1);
    EXPECT_EQ(U16(data, 2), data.size() - 2);
    EXPECT_EQ(static_cast<int16_t>(U16(data, 4)), static_cast<int16_t>(U16(
                                                      std::vector<uint8_t>(outline.begin(),
                                                                           outline.end()),
                                                      2)))
        << "the left side bearing is the outline's xMin in DejaVu";
    EXPECT_EQ(U16(data, 6), QvEmu::FaceGlyphOf(u"DejaVu Sans", u'a').advance);
    EXPECT_EQ(U16(data, 8), a);
    ASSERT_TRUE(BuildTrueTypeChar(set, a, false, data));
    EXPECT_EQ(data.size(), 6 + outline.size());
    EXPECT_EQ(U16(data, 4), a);
}

// Components shared along many paths are read once and sent once per download: glyph 0 of a nest
// of 16 references a level is sent with glyphs 1 to 8 alone. The nesting limit holds along every
// path however the walk first met a glyph, and a glyph of more components than the bound is
// refused.
TEST(CraftedFontTest, SharedComponentsAreCheckedAndSentOnce)
{
    TrueTypeTableSet set;
    // Sixteen references on each of eight levels make 16^8, or about 4.3 billion, paths from glyph
    // 0. A walk that followed them all wouldn't finish in useful time, so this test also depends
    // on visited glyphs being remembered.
    const std::vector<uint8_t> nest = QvTest::NestedCompositeFont(16);
    ASSERT_EQ(ReadTrueTypeFile(nest, u"", &set), 0);
    std::vector<uint16_t> components;
    ASSERT_TRUE(CollectGlyphComponents(set, 0, components));
    EXPECT_EQ(components, (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    {
        CTextDevice device;
        const size_t mark = device.frame.Mark();
        ASSERT_EQ(WriteXlTrueTypeChar(device.Pdev(), 0, 5, TextRunAttributes{}, set), 0);
        const QvTest::XlStream s = device.Since(mark);
        ASSERT_EQ(s.operators.size(), 9u);
        for (size_t i = 0; i < s.operators.size(); ++i) {
            EXPECT_EQ(s.operators[i].Number(XlAttr::CharCode), i == 0 ? 5 : 0xFFFF);
            ASSERT_GE(s.operators[i].data.size(), 6u);
            // Byte 4 holds the glyph number in the form with the 6-byte prefix. Comparing it with
            // i shows that glyph 0 is followed by 1 to 8 in the order CollectGlyphComponents gave.
            EXPECT_EQ(U16(s.operators[i].data, 4), i) << "the glyph in the character data";
        }
    }

    // Glyph 0 refers to glyphs 1 to 257, which is 257 components. Dropping the last one for
    // bounded leaves 256, the highest number accepted.
    std::vector<std::vector<uint16_t>> wide(258);
    for (uint16_t g = 1; g < 258; ++g)
        wide[0].push_back(g);
    std::vector<std::vector<uint16_t>> bounded = wide;
    bounded[0].pop_back();
    // Glyph 0 refers to 8 directly and through 1 to 7: met first shallow, 8 is still 9 deep.
    const std::vector<std::vector<uint16_t>> shortcut = {{8, 1}, {2}, {3}, {4}, {5},
                                                         {6},    {7}, {8}, {9}, {}};
    // In the shortcut font the long way 0, 1, 2 up to 9 takes nine steps, but the direct way 0, 8,
    // 9 takes two. A walk that ticked off glyph 8 at its first, shallow meeting would wrongly
    // accept the font.
    const struct
    {
        const char* name;
        std::vector<uint8_t> font;
        bool usable;
    } cases[] = {
        {"nesting 8 deep", QvTest::NestedCompositeFont(1, 8), true},
        {"nesting 9 deep", QvTest::NestedCompositeFont(1, 9), false},
        {"a component met first by a shortcut", QvTest::MakeCompositeFont(shortcut), false},
        {"as many components as the bound", QvTest::MakeCompositeFont(bounded), true},
        {"one component more", QvTest::MakeCompositeFont(wide), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(ReadTrueTypeFile(c.font, u"", &set), 0);
        EXPECT_EQ(IsUsableGlyph(set, 0), c.usable);
        // Glyph 1 starts one step lower, so even the nest of 9 leaves it 8 levels, just inside the
        // limit.
        EXPECT_TRUE(IsUsableGlyph(set, 1)) << "below the top, within every bound";
        CTextDevice device;
        const size_t mark = device.frame.Mark();
        EXPECT_EQ(WriteXlTrueTypeChar(device.Pdev(), 0, 5, TextRunAttributes{}, set),
                  c.usable ? 0 : -1);
        // The whole component tree has to be checked before the first byte goes out, or a refusal
        // found halfway would leave part of a character in the stream.
        if (!c.usable)
            EXPECT_EQ(device.frame.Since(mark), "") << "nothing of a refused glyph is written";
    }
}

// Glyphs past the font's long metrics take the last advance and a side bearing of their own.
TEST_F(TrueTypeFileTest, ClassOneMetricsPastTheLongMetrics)
{
    std::vector<uint8_t> font = sans;
    TrueTypeTableSet set;
    ASSERT_EQ(ReadTrueTypeFile(font, u"DejaVu Sans", &set), 0);
    bool found = false;
    const std::span<const uint8_t> hhea = FindTrueTypeTable(set, TrueTypeTag("hhea"), &found);
    ASSERT_TRUE(found);
    const std::span<const uint8_t> hmtx = FindTrueTypeTable(set, TrueTypeTag("hmtx"), &found);
    ASSERT_TRUE(found);
    const std::vector<uint8_t> metrics(hmtx.begin(), hmtx.end());
    // Bytes 34 and 35 of "hhea" hold the number of advance and bearing pairs in "hmtx". The span
    // points into the local font copy, so the edit doesn't touch the fixture.
    auto* count = const_cast<uint8_t*>(hhea.data()) + 34;
    count[0] = 0;
    count[1] = 10;
    // The pair count is stored in the set when the file is read, so the edited font has to be read
    // again for the 10 to take effect.
    ASSERT_EQ(ReadTrueTypeFile(font, u"DejaVu Sans", &set), 0);
    ASSERT_EQ(set.hMetricCount, 10);
    std::vector<uint8_t> data;
    ASSERT_TRUE(BuildTrueTypeChar(set, 4, true, data));
    EXPECT_EQ(U16(data, 4), U16(metrics, 4 * 4 + 2)) << "below the count: its own pair";
    EXPECT_EQ(U16(data, 6), U16(metrics, 4 * 4));
    ASSERT_TRUE(BuildTrueTypeChar(set, 20, true, data));
    // Ten pairs of 4 bytes fill bytes 0 to 39, then bare 2-byte bearings follow. Glyph 20 finds
    // its bearing at 40 + 2 * 10 = 60 and shares the advance of pair 9, at byte 36.
    EXPECT_EQ(U16(data, 4), U16(metrics, 4 * 10 + 2 * (20 - 10)));
    EXPECT_EQ(U16(data, 6), U16(metrics, 4 * 9)) << "the last pair's advance";
    EXPECT_EQ(U16(data, 8), 20);
}

TEST(BitmapCharTest, GlyphsAreTheEnginesAndBoldWidensThem)
{
    QvEmu::CTrueTypeText call;
    call.text = u"g";
    call.ppem = 40;
    const QvEmu::CTextCall made = QvEmu::MakeTrueTypeText(call);
    ASSERT_TRUE(made.font);
    HGLYPH hg = made.text->pgp[0].hg;
    PVOID glyph = nullptr;
    ASSERT_EQ(FONTOBJ_cGetGlyphs(made.font.get(), FO_GLYPHBITS, 1, &hg, &glyph), 1u);
    const GLYPHBITS& bits = *static_cast<GLYPHDATA*>(glyph)->gdf.pgb;
    std::vector<uint8_t> data;
    ASSERT_TRUE(BuildBitmapChar(bits, {}, false, data));
    // Rows are packed to whole bytes: 8 pixels take one byte, 9 take two.
    const size_t row = (bits.sizlBitmap.cx + 7) / 8;
    ASSERT_EQ(data.size(), 10 + row * bits.sizlBitmap.cy);
    EXPECT_EQ(static_cast<int16_t>(data[2] << 8 | data[3]), bits.ptlOrigin.x);
    // The engine's y grows downwards and the character's top offset grows upwards, so the sign
    // turns. An origin of -1 becomes a top offset of 1.
    EXPECT_EQ(static_cast<int16_t>(data[4] << 8 | data[5]), -bits.ptlOrigin.y);
    EXPECT_EQ(data[6] << 8 | data[7], bits.sizlBitmap.cx);
    EXPECT_EQ(data[8] << 8 | data[9], bits.sizlBitmap.cy);
    EXPECT_EQ(0, std::memcmp(&data[10], bits.aj, row * bits.sizlBitmap.cy));

    // Values on both sides of a step pin down the thresholds, such as 649 against 650 and 1499
    // against 1500. Left equals bottom and top equals right; when the growth is odd, the extra
    // pixel goes to the top and the right.
    struct Margins
    {
        int64_t p;
        BoldMargins m;
    } table[] = {{649, {0, 0, 0, 0}},  {650, {0, 1, 1, 0}},  {1499, {0, 1, 1, 0}},
                 {1500, {1, 1, 1, 1}}, {2100, {1, 2, 2, 1}}, {2500, {2, 2, 2, 2}},
                 {2900, {2, 3, 3, 2}}, {4100, {3, 4, 4, 3}}};
    for (const Margins& t : table) {
        const BoldMargins m = BoldMarginsOf(t.p);
        EXPECT_EQ(m.left, t.m.left) << t.p;
        EXPECT_EQ(m.top, t.m.top) << t.p;
        EXPECT_EQ(m.right, t.m.right) << t.p;
        EXPECT_EQ(m.bottom, t.m.bottom) << t.p;
    }
    // One pixel grows into the margins' box; 10 point at 600 dpi gives p = 1200 before XP.
    GLYPHBITS* dot = static_cast<GLYPHBITS*>(std::calloc(1, sizeof(GLYPHBITS) + 8));
    dot->sizlBitmap = {1, 1};
    dot->ptlOrigin = {0, -1};
    dot->aj[0] = 0x80;
    // The expression works out as 83 * 7200 / 600 = 996, between 650 and 1499, so the margins are
    // 0, 1, 1, 0. The box becomes 0 + 1 + 1 = 2 pixels wide and 1 + 1 + 0 = 2 high.
    ASSERT_TRUE(BuildBitmapChar(*dot, BoldMarginsOf(int64_t{83} * 7200 / 600), true, data));
    EXPECT_EQ(data[6] << 8 | data[7], 2);
    EXPECT_EQ(data[8] << 8 | data[9], 2);
    EXPECT_EQ(static_cast<int16_t>(data[4] << 8 | data[5]), 2) << "top offset grows by one";
    EXPECT_EQ(data[10], 0x80) << "the copy one row up";
    EXPECT_EQ(data[11], 0xC0) << "the glyph and its copy to the right";
    std::free(dot);
}

// A downloaded font of `name` and `kind` given `count` glyphs starting at `first`.
int Download(CTextDevice& device, const char* name, int kind, uint16_t first, uint32_t count,
             std::vector<uint16_t>& codes)
{
    TextRunAttributes a;
    std::strcpy(a.fontName, name);
    std::vector<GLYPHPOS> positions(count);
    codes.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        codes[i] = static_cast<uint16_t>(first + i);
    // Bitmap characters of one empty glyph each.
    static GLYPHBITS empty{};
    // The positions keep pointers to these objects, so they are static and outlive the call.
    static GLYPHDEF def{&empty};
    for (GLYPHPOS& p : positions)
        p.pgdf = &def;
    // One font object serves all names, so the tests using this helper tell downloaded fonts apart
    // by the name in the attributes.
    static FONTOBJ font{};
    // The font has to be in the download list before its glyphs can be given codes, so this call
    // comes first. DownloadNewGlyphs then overwrites codes, turning glyph numbers into character
    // codes in place.
    if (EnsureFontDownloaded(device.Pdev(), &font, count, kind, a, nullptr) != 0)
        return -1;
    return DownloadNewGlyphs(device.Pdev(), &font, count, positions.data(), kind, a, nullptr,
                             codes.data());
}

std::vector<uint8_t> Ops(const QvTest::XlStream& stream)
{
    std::vector<uint8_t> ops;
    for (const auto& op : stream.operators)
        ops.push_back(op.op);
    return ops;
}

TEST(DownloadListTest, GlyphsGoOnceUnderCodesInOrderOfFirstUse)
{
    CTextDevice device;
    std::vector<uint16_t> codes;
    size_t mark = device.frame.Mark();
    TextRunAttributes a;
    std::strcpy(a.fontName, "F:BM");
    std::vector<GLYPHPOS> positions(4);
    static GLYPHBITS empty{};
    GLYPHDEF def{&empty};
    for (GLYPHPOS& p : positions)
        p.pgdf = &def;
    codes = {40, 41, 40, 7};
    FONTOBJ font{};
    ASSERT_EQ(EnsureFontDownloaded(device.Pdev(), &font, 4, kRunBitmap, a, nullptr), 0);
    ASSERT_EQ(DownloadNewGlyphs(device.Pdev(), &font, 4, positions.data(), kRunBitmap, a, nullptr,
                                codes.data()),
              0);
    // Glyph 40 gets 0, 41 gets 1, the repeated 40 finds its 0 again and 7 gets 2. The operators
    // below therefore carry three ReadChar (0x53) for four positions, inside a single BeginChar
    // and EndChar pair.
    EXPECT_EQ(codes, (std::vector<uint16_t>{0, 1, 0, 2}));
    const std::vector<uint8_t> first = {0x4F, 0x50, 0x51, 0x52, 0x53, 0x53, 0x53, 0x54};
    EXPECT_EQ(Ops(device.Since(mark)), first);
    // The same glyphs again: nothing.
    mark = device.frame.Mark();
    // The glyphs come back in another order and still get the codes of their first use, not new
    // ones counted from 0.
    codes = {7, 40};
    ASSERT_EQ(EnsureFontDownloaded(device.Pdev(), &font, 2, kRunBitmap, a, nullptr), 0);
    ASSERT_EQ(DownloadNewGlyphs(device.Pdev(), &font, 2, positions.data(), kRunBitmap, a, nullptr,
                                codes.data()),
              0);
    EXPECT_EQ(codes, (std::vector<uint16_t>{2, 0}));
    EXPECT_EQ(device.frame.Since(mark), "");
}

TEST(DownloadListTest, FullFontsAreRemovedAndMadeAgainFromCodeZero)
{
    CTextDevice device;
    RmPdev* p = device.Pdev();
    std::vector<uint16_t> codes;
    ASSERT_EQ(Download(device, "Small", kRunBitmap, 0, 1000, codes), 0);
    // Cleared by hand so that the check below can show that removing the font sets it again.
    p->xlState.font.fontStateReset = 0;
    size_t mark = device.frame.Mark();
    // The first 1000 glyphs fit, but 30 more would make 1030, over what the small font holds. The
    // font is dropped and made again under the same name, so the new glyphs start at code 0 and
    // the list still has one entry.
    ASSERT_EQ(Download(device, "Small", kRunBitmap, 2000, 30, codes), 0);
    std::vector<uint8_t> ops = Ops(device.Since(mark));
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[0], 0x55) << "RemoveFont first";
    EXPECT_EQ(ops[1], 0x4F) << "then the header again";
    EXPECT_EQ(codes.front(), 0);
    EXPECT_EQ(codes.back(), 29);
    EXPECT_EQ(p->xlState.font.fontStateReset, 1u);
    EXPECT_EQ(p->downloadedFontCount, 1u);

    // A run of 1024 makes a large bitmap font of the run's size; more glyphs than it holds
    // make it again rather than write past its table.
    ASSERT_EQ(Download(device, "Large", kRunBitmap, 0, 1100, codes), 0);
    ASSERT_NE(p->downloadedFonts, nullptr);
    EXPECT_EQ(p->downloadedFonts->isLarge, 1);
    EXPECT_EQ(p->downloadedFonts->capacity, 1100u);
    mark = device.frame.Mark();
    // The large font was made for exactly 1100 glyphs and is full. Ten new ones force a new font,
    // and its kind follows from this short run, not from the font it replaces.
    ASSERT_EQ(Download(device, "Large", kRunBitmap, 5000, 10, codes), 0);
    ops = Ops(device.Since(mark));
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0], 0x55);
    EXPECT_EQ(codes.front(), 0);
    EXPECT_EQ(p->downloadedFonts->isLarge, 0) << "a small font now";

    // Page end: oldest first, then the font state is unknown.
    mark = device.frame.Mark();
    ASSERT_EQ(RemoveDownloadedFonts(p), 0);
    const QvTest::XlStream removed = device.Since(mark);
    ASSERT_EQ(removed.operators.size(), 2u);
    const QvTest::XlValue* name = removed.operators[0].Find(XlAttr::FontName);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->numbers.size(), 5u) << "Small goes first";
    EXPECT_EQ(p->downloadedFontCount, 0u);
    // After the page end the list is empty and the state holds a placeholder name, so a later run
    // starts with a new download.
    EXPECT_EQ(p->downloadedFonts, nullptr);
    EXPECT_STREQ(p->xlState.font.fontName, "No Font");
}

// A full large font answers every glyph's code from its index, the glyphs spread over every block
// of 256 identifiers (glyph 0 first); a new glyph past its capacity is refused.
TEST(DownloadListTest, AFullFontFindsEachGlyphsCode)
{
    CTextDevice device;
    RmPdev* p = device.Pdev();
    bool existed = true;
    constexpr uint32_t kGlyphs = 3000;
    ASSERT_EQ(AddDownloadedFont(p, kRunTrueType, true, kGlyphs, "Full", &existed), 0);
    XlFontEntry* font = p->downloadedFonts;
    // The multiplier is odd, so i * 40503 modulo 65536 gives no glyph number twice for i below
    // 65536. It starts 0, 40503, 15470, which fall in blocks 0, 158 and 60.
    auto glyphAt = [](uint32_t i) { return static_cast<uint16_t>(i * 40503u % 65536u); };
    uint16_t code = 0;
    bool found = true;
    for (uint32_t i = 0; i < kGlyphs; ++i) {
        // A glyph that isn't known yet is added by the lookup itself: found comes back false and
        // code is the next free one, so codes count up with i.
        ASSERT_EQ(MapGlyphToCharCode(glyphAt(i), &code, &found, font), 0);
        ASSERT_FALSE(found);
        ASSERT_EQ(code, i);
    }
    EXPECT_EQ(MapGlyphToCharCode(glyphAt(kGlyphs), &code, &found, font), -1) << "full";
    // Runs from 2999 down to 0; testing before the decrement keeps the unsigned counter from
    // wrapping. Coming after the refused glyph, it also shows that the refusal disturbed no
    // earlier entry.
    for (uint32_t i = kGlyphs; i-- > 0;) {
        ASSERT_EQ(MapGlyphToCharCode(glyphAt(i), &code, &found, font), 0);
        EXPECT_TRUE(found);
        EXPECT_EQ(code, i);
    }
}

TEST(DownloadListTest, ListMovesTheUsedFontToTheFront)
{
    CTextDevice device;
    RmPdev* p = device.Pdev();
    // Starts as true so that the false expected after the loop must have been written by the
    // calls.
    bool existed = true;
    for (const char* name : {"A", "B", "C"})
        ASSERT_EQ(AddDownloadedFont(p, kRunBitmap, false, 1024, name, &existed), 0);
    EXPECT_FALSE(existed);
    // New fonts go to the front, so the list is C, B, A here. Using A again makes it A, C, B
    // without a new entry, and removing C from the middle then leaves A, B.
    ASSERT_EQ(AddDownloadedFont(p, kRunBitmap, false, 1024, "A", &existed), 0);
    EXPECT_TRUE(existed);
    EXPECT_STREQ(p->downloadedFonts->name, "A");
    EXPECT_STREQ(p->downloadedFonts->next->name, "C");
    EXPECT_EQ(RemoveDownloadedFont(p, "missing"), -1);
    EXPECT_EQ(RemoveDownloadedFont(p, "C"), 0);
    EXPECT_EQ(p->downloadedFontCount, 2u);
    EXPECT_STREQ(p->downloadedFonts->next->name, "B");
}

} // namespace
