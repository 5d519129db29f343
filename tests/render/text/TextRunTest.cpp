// Text calls as PCL XL: the font operators each run sends or skips, the spacing arrays, the
// kind a run takes (device font by table or score, TrueType, bitmap), and the red-text marks.
#include "render/text/TextRun.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "render/text/DeviceFontChoice.h"
#include "render/text/TextEmphasis.h"
#include "render/xl/XlFontWriters.h"
#include "render/xl/XlOperators.h"
#include "tests/render/text/TextTestSupport.h"
#include "platform/emu/EmuRender.h"

namespace {

using namespace Qvpf;
using QvTest::CTextDevice;

// The low byte of a mix is the foreground operation and the high byte the background one. Both are
// set here, so the text is plainly painted over the page.
constexpr MIX kCopyPen = R2_COPYPEN | (R2_COPYPEN << 8);
// The operators whose sending the text code may skip or repeat, plus the cursor and the text
// itself. Font downloads (0x4F) and brushes (0x63) are left out, so FontOps gives the same list
// whether or not a run downloads its font.
const std::set<uint8_t> kFontOps = {0x64, 0x65, 0x66, 0x6F, 0x7D, 0x81, 0x56, 0x6B, 0xA8};

// Keeps stream order and repeats, so comparing the result with a list checks which operators went,
// in what order and how many times.
std::vector<uint8_t> FontOps(const QvTest::XlStream& stream)
{
    std::vector<uint8_t> ops;
    for (const auto& op : stream.operators)
        if (kFontOps.contains(op.op))
            ops.push_back(op.op);
    return ops;
}

// Searches from the end and returns null when the operator is absent. The pointer points into the
// stream's own list, so callers must hold the stream in a local variable; passing the result of
// Since() directly would leave it dangling.
const QvTest::XlOperator* Last(const QvTest::XlStream& stream, uint8_t op)
{
    for (auto it = stream.operators.rbegin(); it != stream.operators.rend(); ++it)
        if (it->op == op)
            return &*it;
    return nullptr;
}

// Sends one run through WriteTextOut with no clip object and no opaque rectangle. A null brush
// means the device's black, and null fonts means there is no device font to substitute, so a
// TrueType face has to be downloaded.
BOOL Print(CTextDevice& device, const QvEmu::CTextCall& call, BRUSHOBJ* brush = nullptr,
           const TextDeviceFonts* fonts = nullptr, RECTL* extra = nullptr)
{
    return WriteTextOut(device.Pdev(), call.text.get(), call.font.get(), nullptr, extra, nullptr,
                        brush != nullptr ? brush : &device.black, nullptr, nullptr, kCopyPen,
                        fonts);
}

// Five characters with four different glyphs: the doubled "l" lets the tests see that a repeated
// glyph reuses its code.
QvEmu::CTrueTypeText Hello()
{
    QvEmu::CTrueTypeText call;
    call.text = u"Hello";
    call.ppem = 50;
    return call;
}

TEST(TextRunTest, FontOperatorsGoWhenTheyChangeAndAfterAReset)
{
    CTextDevice device;
    QvEmu::CTrueTypeText wanted = Hello();
    // The mark is taken before each call so that Since() returns what that call alone wrote.
    size_t mark = device.frame.Mark();
    ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(wanted)));
    QvTest::XlStream s = device.Since(mark);
    ASSERT_TRUE(s.error.empty()) << s.error;
    // The exact order matters as well as the set. The angle 0x64 comes after the cursor 0x6B here,
    // but before it when only the scale changes further down.
    EXPECT_EQ(FontOps(s),
              (std::vector<uint8_t>{0x7D, 0x66, 0x65, 0x81, 0x56, 0x6F, 0x6B, 0x64, 0xA8}))
        << "every operator once, no extra angle after shear and scale";
    // The first header is wanted, so this walks forward instead of using Last().
    const QvTest::XlOperator* header = nullptr;
    for (const auto& op : s.operators)
        if (op.op == 0x4F && header == nullptr)
            header = &op;
    ASSERT_NE(header, nullptr) << "the font header";
    const QvTest::XlOperator* text = Last(s, 0xA8);
    ASSERT_NE(text, nullptr);
    // H, e, l, l, o become 0, 1, 2, 2, 3: the second "l" takes the code its first use was given.
    EXPECT_EQ(text->Find(XlAttr::TextData)->numbers, (std::vector<double>{0, 1, 2, 2, 3}))
        << "codes in order of first use";
    ASSERT_NE(text->Find(XlAttr::XSpacingData), nullptr);
    // No glyph follows the last one, so its advance is sent as 0.
    EXPECT_EQ(text->Find(XlAttr::XSpacingData)->numbers.back(), 0);
    EXPECT_EQ(text->Find(XlAttr::YSpacingData), nullptr) << "one baseline";

    // The same run again: the cursor and the text only.
    mark = device.frame.Mark();
    ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(wanted)));
    s = device.Since(mark);
    // Every operator is collected here, not just those in kFontOps, so a repeated font header,
    // glyph download or brush would fail the comparison too.
    std::vector<uint8_t> all;
    for (const auto& op : s.operators)
        all.push_back(op.op);
    EXPECT_EQ(all, (std::vector<uint8_t>{0x6B, 0xA8}));

    // Only the width changes: the scale, then the angle in force again.
    wanted.scaleX = 1.5;
    // The new mark leaves out the earlier runs; the font state they set is still in force on the
    // device, and the scale is compared against it.
    mark = device.frame.Mark();
    ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(wanted)));
    EXPECT_EQ(FontOps(device.Since(mark)), (std::vector<uint8_t>{0x65, 0x64, 0x6B, 0xA8}));

    // After a reset everything goes again.
    ResetFontState(device.Pdev());
    // The request is the same as the last one, so without the reset this run would need just the
    // cursor and the text.
    mark = device.frame.Mark();
    ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(wanted)));
    // Nine is the full set of the first run, now including the scale that was already 1.5 before
    // the reset.
    EXPECT_EQ(FontOps(device.Since(mark)).size(), 9u);
}

TEST(TextRunTest, SpacingArraysFollowTheGlyphsLine)
{
    struct Case
    {
        const char* what;
        std::u16string text;
        double angle;
        // The advance given to every glyph, or 0 for the face's own advances.
        int fixed;
        // Which of the two spacing arrays the text operator must carry. An axis along which the
        // glyphs do not move gets no array at all.
        bool x, y;
        // The sign follows page coordinates, where y grows downwards: at a quarter turn the text
        // climbs, so an advance of 30 is sent as -30 in y.
        int step = 0; // the fixed increment as sent
    } cases[] = {
        {"one glyph", u"A", 0, 0, true, false},
        {"a line", u"AVA", 0, 0, true, false},
        {"a column", u"AVA", M_PI / 2, 0, false, true},
        {"a slope", u"AVA", M_PI / 6, 0, true, true},
        {"a fixed increment", u"AVA", 0, 30, true, false, 30},
        {"a fixed increment right to left", u"AVA", M_PI, 30, true, false, -30},
        {"a fixed increment turned up", u"AVA", M_PI / 2, 30, false, true, -30},
        {"a fixed increment turned down", u"AVA", M_PI * 3 / 2, 30, false, true, 30},
    };
    for (const Case& c : cases) {
        // Each case gets a new device, so no font, angle or spacing from the case before can
        // change what is sent.
        CTextDevice device;
        QvEmu::CTrueTypeText wanted = Hello();
        wanted.text = c.text;
        wanted.angle = c.angle;
        wanted.fixedAdvance = c.fixed;
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(wanted))) << c.what;
        const QvTest::XlStream s = device.Since(mark);
        const QvTest::XlOperator* text = Last(s, 0xA8);
        ASSERT_NE(text, nullptr) << c.what;
        const QvTest::XlValue* xs = text->Find(XlAttr::XSpacingData);
        const QvTest::XlValue* ys = text->Find(XlAttr::YSpacingData);
        EXPECT_EQ(xs != nullptr, c.x) << c.what;
        EXPECT_EQ(ys != nullptr, c.y) << c.what;
        // A single glyph has nowhere to advance to, yet the x array is still sent, holding one 0.
        if (c.text.size() == 1 && xs != nullptr) {
            EXPECT_EQ(xs->numbers, std::vector<double>{0});
        }
        if (c.fixed != 0) {
            const QvTest::XlValue* list = xs != nullptr ? xs : ys;
            // Three glyphs have two gaps, so "AVA" with an increment of 30 gives 30, 30 and the
            // closing 0.
            EXPECT_EQ(list->numbers, (std::vector<double>{double(c.step), double(c.step), 0}))
                << c.what;
        }
    }
}

TEST(TextRunTest, RunsTakeTheirKindFromSettingsFaceAndFile)
{
    // Setting 1335 sends TrueType faces as bitmaps.
    {
        CTextDevice device(QvTest::TextSettings{{1335, 1}});
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(Hello())));
        const QvTest::XlStream written = device.Since(mark);
        const QvTest::XlOperator* font = Last(written, 0x6F);
        ASSERT_NE(font, nullptr);
        // A symbol set of 309 is how these checks recognise a run sent as bitmaps; a substituted
        // device font shows its own, 590, in a later test.
        EXPECT_EQ(font->Number(XlAttr::SymbolSet), 309);
    }
    // Enumerated runs of two glyphs each reach the same font with the text's slices.
    {
        CTextDevice device;
        QvEmu::CTrueTypeText wanted = Hello();
        // The engine then hands the text over in pieces: "He", "ll" and "o".
        wanted.runLength = 2;
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(wanted)));
        const QvTest::XlStream s = device.Since(mark);
        std::vector<double> codes;
        for (const auto& op : s.operators)
            if (op.op == 0xA8)
                for (double c : op.Find(XlAttr::TextData)->numbers)
                    codes.push_back(c);
        // Codes are joined over all text operators because the pieces may go separately. They must
        // read 0, 1, 2, 2, 3 as for the unbroken run; restarting the numbering at each piece would
        // give 0 again for the "l".
        EXPECT_EQ(codes, (std::vector<double>{0, 1, 2, 2, 3}));
    }
    // A glyph whose outline lies outside its table sends the run as bitmaps.
    {
        CTextDevice device;
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(Hello());
        ULONG size = 0;
        // This is the font file in memory, which the run reads too, so a change made through the
        // pointer reaches the call printed below.
        auto* bytes = static_cast<uint8_t*>(FONTOBJ_pvTrueTypeFontFile(call.font.get(), &size));
        TrueTypeTableSet set;
        ASSERT_EQ(ReadTrueTypeFile({bytes, size}, u"DejaVu Sans", &set), 0);
        bool found = false;
        auto loca = FindTrueTypeTable(set, TrueTypeTag("loca"), &found);
        ASSERT_TRUE(found);
        const auto glyph = static_cast<uint16_t>(call.text->pgp[0].hg);
        // The entry after a glyph's own marks where its outline ends. Entries are 4 bytes in the
        // long format and 2 in the short one, so for glyph 10 the end is at byte 44 or 22.
        auto* entry = const_cast<uint8_t*>(loca.data()) + (set.locFormat ? 4 : 2) * (glyph + 1);
        uint8_t saved[4];
        // Four bytes are saved for either format. With 2-byte entries the spare two are put back
        // unchanged.
        std::memcpy(saved, entry, 4);
        std::memset(entry, 0xFF, set.locFormat ? 4 : 2); // past glyf
        const size_t mark = device.frame.Mark();
        // The result is kept and the font restored before it is asserted: a failing ASSERT leaves
        // the test at once, and the damaged table would stay behind for later tests that use this
        // face.
        const BOOL printed = Print(device, call);
        std::memcpy(entry, saved, 4);
        ASSERT_TRUE(printed);
        const QvTest::XlStream written = device.Since(mark);
        const QvTest::XlOperator* font = Last(written, 0x6F);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->Number(XlAttr::SymbolSet), 309);
    }
    // White as the engine's "no colour" prints as colour 0.
    {
        CTextDevice device;
        BRUSHOBJ none{0xFFFFFFFF, nullptr, 0};
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(Hello()), &none));
        const QvTest::XlStream written = device.Since(mark);
        const QvTest::XlOperator* brush = Last(written, 0x63);
        ASSERT_NE(brush, nullptr);
        const QvTest::XlValue* grey = brush->Find(9);
        const QvTest::XlValue* rgb = brush->Find(11);
        // The colour may go as grey or as RGB depending on the device, so either attribute is
        // accepted and each of its components must be 0.
        ASSERT_TRUE(grey != nullptr || rgb != nullptr);
        for (double v : (grey != nullptr ? grey : rgb)->numbers)
            EXPECT_EQ(v, 0);
    }
}

// Device fonts of a printer and a substitution table naming "Helvetica" for DejaVu Sans.
struct CSubstitution
{
    // The mode becomes setting 292: in these tests 2 uses the table alone, 0 the table and then
    // the score, and 7 substitutes nothing. The table is pairs of zero-ended names closed by an
    // empty one, and tableChars must cover those zeros: 11 + 1 + 9 + 1 + 1 is 23, and the
    // literal's own end makes 24.
    explicit CSubstitution(int16_t mode, const char16_t* table = u"DejaVu Sans\0Helvetica\0\0",
                           size_t tableChars = 24)
        : device(QvTest::TextSettings{{17, 3}, {292, mode}})
    {
        auto* block = static_cast<WCHAR*>(GlobalAlloc(GPTR, tableChars * 2));
        std::memcpy(block, table, tableChars * 2);
        device.Pdev()->fontSubstitutionTable.Reset(block);
        // Choose() returns positions in this list, so its order is part of the tests: 0 Courier, 1
        // Helvetica, 2 its bold, 3 Mincho. Mincho alone has character set 128, which makes it the
        // mismatch for a Latin face. The second name is padded to the 16 characters sent to the
        // printer.
        fonts.entries = {
            {u"Courier", "Courier         ", 590, 1, 0x30, 0, 400, false},
            {u"Helvetica", "Helvetica       ", 590, 2, 0x21, 0, 400, false},
            {u"Helvetica", "Helvetica-Bd    ", 590, 3, 0x21, 0, 700, false},
            {u"Mincho", "Mincho          ", 590, 4, 0x11, 128, 400, false},
        };
        // One descriptor for each entry, in the same order.
        fonts.descriptors = {1, 2, 3, 4};
    }
    // The device-font index the face goes to, or kNoDeviceFont; the call's result in `result`.
    uint16_t Choose(const QvEmu::CTrueTypeText& wanted, int* result = nullptr)
    {
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(wanted);
        // Starts at a valid position, so "no font" is seen only if the search itself stores
        // kNoDeviceFont.
        uint16_t index = 0;
        const int r = FindSubstituteDeviceFont(device.Pdev(), call.font.get(), fonts, &index);
        if (result != nullptr)
            *result = r;
        return index;
    }
    CTextDevice device;
    TextDeviceFonts fonts;
};

TEST(DeviceFontChoiceTest, TableThenScoreChooseTheDeviceFont)
{
    QvEmu::CTrueTypeText sans = Hello();
    {
        CSubstitution s(2);
        EXPECT_EQ(s.Choose(sans), 1) << "the table's font, upright and of the same weight";
        sans.bold = true;
        EXPECT_EQ(s.Choose(sans), 2) << "the bold one for the bold face";
        sans.bold = false;
        sans.family = u"DejaVu Serif";
        // The same two Helveticas are present, but mode 2 does not go on to the score when the
        // table has no match.
        EXPECT_EQ(s.Choose(sans), kNoDeviceFont) << "not in the table: no substitution";
    }
    {
        // Table and score: a face the table lacks is matched by name, family, pitch and weight.
        CSubstitution s(0);
        sans.family = u"DejaVu Sans Mono";
        EXPECT_EQ(s.Choose(sans), 0) << "fixed pitch, modern";
    }
    {
        // Another mode means no substitution, not a failed run.
        CSubstitution s(7);
        // A value the search is not expected to return, so the 0 checked below must have come from
        // the call.
        int result = -2;
        sans.family = u"DejaVu Sans";
        EXPECT_EQ(s.Choose(sans, &result), kNoDeviceFont);
        EXPECT_EQ(result, 0);
    }
    {
        // The table names a font of another character-set class: the score decides.
        CSubstitution s(0, u"DejaVu Sans\0Mincho\0\0", 21);
        // The face is still DejaVu Sans. Which entry wins the score is left open; it must just not
        // be the Mincho that the table names.
        EXPECT_NE(s.Choose(sans), 3);
        CSubstitution only(2, u"DejaVu Sans\0Mincho\0\0", 21);
        // With the table alone there is no score to fall back on, so the rejected entry leaves the
        // face without a device font.
        EXPECT_EQ(only.Choose(sans), kNoDeviceFont);
    }
}

TEST(DeviceFontChoiceTest, RunsOfASubstitutedFaceUseTheDeviceFontsName)
{
    CSubstitution s(2);
    const size_t mark = s.device.frame.Mark();
    ASSERT_TRUE(Print(s.device, QvEmu::MakeTrueTypeText(Hello()), nullptr, &s.fonts));
    const QvTest::XlStream stream = s.device.Since(mark);
    const QvTest::XlOperator* font = Last(stream, 0x6F);
    ASSERT_NE(font, nullptr);
    // The name goes with its padding, so "Helvetica" still counts 16 characters.
    EXPECT_EQ(font->Find(XlAttr::FontName)->numbers.size(), 16u);
    EXPECT_EQ(font->Number(XlAttr::SymbolSet), 590);
    EXPECT_EQ(Last(stream, 0x4F), nullptr) << "nothing downloaded";
    // A device font is addressed by character codes, unlike a download, where the same text goes
    // as 0, 1, 2, 2, 3.
    EXPECT_EQ(Last(stream, 0xA8)->Find(XlAttr::TextData)->numbers,
              (std::vector<double>{'H', 'e', 'l', 'l', 'o'}));

    // A character the code page lacks sends the run as a download.
    QvEmu::CTrueTypeText wanted = Hello();
    // The "H" could be printed by Helvetica, but a run uses one font, so the single Cyrillic
    // letter moves the whole run to a download.
    wanted.text = u"H\u0416";
    const size_t next = s.device.frame.Mark();
    ASSERT_TRUE(Print(s.device, QvEmu::MakeTrueTypeText(wanted), nullptr, &s.fonts));
    const QvTest::XlStream downloaded = s.device.Since(next);
    EXPECT_NE(Last(downloaded, 0x4F), nullptr);
}

TEST(DeviceFontChoiceTest, AliasGroupsAndTies)
{
    // With 1 as its first argument the call returns the number of groups and needs no string. The
    // groups count from 1, so group 16 below is past the end and gives 0.
    EXPECT_EQ(GetFontAliasEntry(1, 0, 0, nullptr), 15);
    std::u16string name;
    ASSERT_EQ(GetFontAliasEntry(2, 9, 3, &name), 1);
    EXPECT_EQ(name, u"Helvetica");
    EXPECT_EQ(GetFontAliasEntry(2, 9, 5, &name), 0) << "the group's end";
    EXPECT_EQ(GetFontAliasEntry(2, 16, 0, &name), 0);
    ASSERT_EQ(GetFontAliasEntry(2, 1, 0, &name), 1);
    EXPECT_EQ(name, u"QV リョービ 本明朝-L");

    // Ties go to the first entry; "@" faces never score by name against horizontal fonts.
    CSubstitution s(0, u"None\0None\0\0", 11);
    // The two entries differ in name and descriptor but not in pitch, character set or weight, so
    // they score alike until one is renamed.
    s.fonts.entries = {
        {u"Alpha", "Alpha           ", 590, 1, 0x21, 0, 400, false},
        {u"Beta", "Beta            ", 590, 2, 0x21, 0, 400, false},
    };
    EXPECT_EQ(s.Choose(Hello()), 0);
    s.fonts.entries[1].displayName = u"DejaVu Sans";
    EXPECT_EQ(s.Choose(Hello()), 1) << "the same name";
    QvEmu::CTrueTypeText vertical = Hello();
    vertical.vertical = true;
    // The second entry still has the matching name. Without a name score the two are level again
    // and the first one wins.
    EXPECT_EQ(s.Choose(vertical), 0) << "no name score for a vertical face";
}

TEST(TextEmphasisTest, SaturatedRedOnALineIsMarked)
{
    struct Case
    {
        // Packed as 0xRRGGBB, unlike a COLORREF.
        uint32_t color;
        // All three run from 0 to 255, so a third of the colour circle is 85. Lightness lies
        // halfway between the largest and smallest component: for 0xFF0A0A that is (255 + 10) / 2
        // = 132.5, rounded to 133.
        int hue, lightness, saturation;
        // Red lies at both ends of the hue scale, so 253 counts as red as well as 0. Dark red
        // 0x800000 has the hue and saturation of pure red and is refused for its lightness of 64.
        bool red;
    } colors[] = {
        {0xFF0000, 0, 128, 255, true},  {0x800000, 0, 64, 255, false},
        {0xFF0A0A, 0, 133, 255, true},  {0x00FF00, 85, 128, 255, false},
        {0xFF00FF, 213, 128, 255, false}, {0xFF000A, 253, 128, 255, true},
    };
    for (const Case& c : colors) {
        TextHls hls;
        ASSERT_TRUE(ColorToHls(c.color, &hls)) << std::hex << c.color;
        EXPECT_EQ(hls.hue, c.hue) << std::hex << c.color;
        EXPECT_EQ(hls.lightness, c.lightness) << std::hex << c.color;
        EXPECT_EQ(hls.saturation, c.saturation) << std::hex << c.color;
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(Hello());
        EXPECT_EQ(IsEmphasisRedText(c.color, call.text.get()) == 1, c.red) << std::hex << c.color;
    }
    TextHls grey;
    // Grey has no hue, so the conversion reports failure instead of returning one.
    EXPECT_FALSE(ColorToHls(0x808080, &grey));
    QvEmu::CTrueTypeText blank = Hello();
    // An ordinary space and an ideographic one: text without ink gets no mark, whatever its
    // colour.
    blank.text = u" \u3000 ";
    EXPECT_EQ(IsEmphasisRedText(0xFF0000, QvEmu::MakeTrueTypeText(blank).text.get()), 0);
}

TEST(TextEmphasisTest, RedTextGetsItsBarAndPrintsBlackInMonochrome)
{
    for (int mono : {1, 0}) {
        CTextDevice device(QvTest::TextSettings{{270, mono}});
        device.Pdev()->jobOptions.redTextEmphasis = kEmphasisBar;
        BRUSHOBJ red{0xFF0000, nullptr, 0};
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(Hello());
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, call, &red));
        const QvTest::XlStream s = device.Since(mark);
        // The first brush is the one set for the text. Later ones may belong to the bar, so Last()
        // would not do here.
        const QvTest::XlOperator* brush = nullptr;
        for (const auto& op : s.operators)
            if (op.op == 0x63 && brush == nullptr)
                brush = &op;
        ASSERT_NE(brush, nullptr);
        const QvTest::XlValue* rgb = brush->Find(11);
        const QvTest::XlValue* grey = brush->Find(9);
        const double first = rgb != nullptr ? rgb->numbers[0] : grey->numbers[0];
        // In monochrome the red text goes as black, so its first component is 0 instead of 255;
        // the bar is expected either way.
        EXPECT_EQ(first, mono ? 0 : 255) << "mono " << mono;
        const QvTest::XlOperator* bar = Last(s, 0xA0);
        ASSERT_NE(bar, nullptr) << "mono " << mono;
        const RECTL& r = call.text->rclBkGround;
        // A twentieth of the text's height, rounded: 58 gives 580 / 20 = 29, then (29 + 5) / 10 =
        // 3.
        const int32_t w = ((std::abs(r.bottom - r.top) * 10 / 20) + 5) / 10;
        // An odd width puts its extra pixel above the edge: a width of 3 runs from bottom - 2 to
        // bottom + 1, a width of 2 from bottom - 1 to bottom + 1.
        const std::vector<double> box = {double(r.left), double(r.bottom - w / 2 - w % 2),
                                         double(r.right), double(r.bottom + w / 2)};
        EXPECT_EQ(bar->Find(66)->numbers, box) << "centred on the bottom edge";
    }
    // Rotated text gets no mark; neither does emphasis mode 0.
    CTextDevice device(QvTest::TextSettings{{270, 1}});
    device.Pdev()->jobOptions.redTextEmphasis = kEmphasisBar;
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    QvEmu::CTrueTypeText turned = Hello();
    // 36 degrees is no quarter turn, so the background box does not follow the line of the text
    // and an edge of it could not serve as an underline.
    turned.angle = M_PI / 5;
    const size_t mark = device.frame.Mark();
    ASSERT_TRUE(Print(device, QvEmu::MakeTrueTypeText(turned), &red));
    const QvTest::XlStream unmarked = device.Since(mark);
    EXPECT_EQ(Last(unmarked, 0xA0), nullptr);
}

// A quarter turn keeps the text on a line of its own: the mark goes beside it, at the right
// edge of its background, whichever way it runs.
TEST(TextEmphasisTest, TextTurnedAQuarterGetsItsBarBeside)
{
    for (double angle : {M_PI / 2, M_PI * 3 / 2}) {
        CTextDevice device(QvTest::TextSettings{{270, 0}});
        device.Pdev()->jobOptions.redTextEmphasis = kEmphasisBar;
        BRUSHOBJ red{0xFF0000, nullptr, 0};
        QvEmu::CTrueTypeText turned = Hello();
        turned.angle = angle;
        turned.origin = {400, 600};
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(turned);
        EXPECT_EQ(IsEmphasisRedText(red.iSolidColor, call.text.get()), 1) << angle;
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, call, &red));
        const QvTest::XlStream s = device.Since(mark);
        const QvTest::XlOperator* bar = Last(s, 0xA0);
        ASSERT_NE(bar, nullptr) << angle;
        const RECTL& r = call.text->rclBkGround;
        // The thickness now comes from the width of the box, since that is the height of the
        // letters once the text is turned.
        const int32_t w = ((std::abs(r.right - r.left) * 10 / 20) + 5) / 10;
        // The extra pixel of an odd width falls on the left, towards the text: a width of 3 runs
        // from right - 2 to right + 1.
        const std::vector<double> box = {double(r.right - w / 2 - w % 2), double(r.top),
                                         double(r.right + w / 2), double(r.bottom)};
        EXPECT_EQ(bar->Find(66)->numbers, box) << angle;
    }
}

TEST(TextEmphasisTest, HatchesCoverTheBackground)
{
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    // Modes 1 and 2: the mode's pattern in the text's colour over the whole background, the
    // pattern resolution put back afterwards.
    const uint8_t firstRows[2][2] = {{0x77, 0xFF}, {0x55, 0xFF}};
    for (uint32_t mode : {1u, 2u}) {
        // Setting 348 starts at 600 so that the value put back at the end has something definite
        // to match.
        CTextDevice device(QvTest::TextSettings{{270, 0}, {348, 600}});
        device.Pdev()->jobOptions.redTextEmphasis = mode;
        const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(Hello());
        const size_t mark = device.frame.Mark();
        ASSERT_TRUE(Print(device, call, &red));
        const QvTest::XlStream s = device.Since(mark);
        const QvTest::XlOperator* pattern = Last(s, 0xB4);
        ASSERT_NE(pattern, nullptr) << "mode " << mode;
        // Bytes 0 and 4 are read next, so a pattern that is too short has to stop the test here.
        ASSERT_GE(pattern->data.size(), 8u);
        EXPECT_EQ(pattern->data[0], firstRows[mode - 1][0]) << "mode " << mode;
        EXPECT_EQ(pattern->data[4], firstRows[mode - 1][1]) << "mode " << mode;
        const QvTest::XlOperator* box = Last(s, 0xA0);
        ASSERT_NE(box, nullptr);
        const RECTL& r = call.text->rclBkGround;
        EXPECT_EQ(box->Find(66)->numbers, (std::vector<double>{double(r.left), double(r.top),
                                                               double(r.right), double(r.bottom)}));
        // Leaving the pattern's own resolution in the setting would affect whatever is drawn after
        // the text.
        EXPECT_EQ(device.core.written[348], 600) << "the resolution is put back";
    }
}

TEST(TextRunTest, BadCallsFail)
{
    CTextDevice device;
    const QvEmu::CTextCall call = QvEmu::MakeTrueTypeText(Hello());
    // Clears the thread's last error, so the code checked below can only come from the failed
    // call.
    SetLastError(0);
    EXPECT_FALSE(WriteTextOut(device.Pdev(), nullptr, call.font.get(), nullptr, nullptr, nullptr,
                              &device.black, nullptr, nullptr, kCopyPen, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_FALSE(WriteTextOut(nullptr, call.text.get(), call.font.get(), nullptr, nullptr, nullptr,
                              &device.black, nullptr, nullptr, kCopyPen, nullptr));
    // A device font whose face the device does not have fails its run.
    const std::shared_ptr<FONTOBJ> device7 = QvEmu::MakeDeviceFontObject(7, 50, 50);
    EXPECT_FALSE(WriteTextOut(device.Pdev(), call.text.get(), device7.get(), nullptr, nullptr,
                              nullptr, &device.black, nullptr, nullptr, kCopyPen, nullptr));
    // Underline and strike-out bars in the foreground, the list ended by an empty one.
    RECTL bars[3] = {{100, 210, 200, 205}, {100, 180, 200, 184}, {0, 0, 0, 0}};
    // Marking here keeps anything written by the failed calls out of the count.
    const size_t mark = device.frame.Mark();
    ASSERT_TRUE(Print(device, call, nullptr, nullptr, bars));
    int rectangles = 0;
    for (const auto& op : device.Since(mark).operators)
        if (op.op == 0xA0) {
            ++rectangles;
            EXPECT_LT(op.Find(66)->numbers[1], op.Find(66)->numbers[3]) << "corners ordered";
        }
    // The text is black and so gets no emphasis bar; both rectangles come from the list, and the
    // empty entry that ends it draws nothing.
    EXPECT_EQ(rectangles, 2);
}

} // namespace
