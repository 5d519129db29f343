// Pens and brushes as PCL XL sources: each kind of brush to its operators, the meshes, failures,
// and fills of each kind as the PCL XL interpreter prints them.
#include "render/graphics/RmBrush.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/base/RmStampLayer.h"
#include "render/color/ColorEngine.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlStateCache.h"
#include "tools/testkit/XlReader.h"
#include "platform/emu/EmuPicture.h"

namespace {

using namespace Qvpf;

// A render device writing PCL XL with a colour engine that changes no colour and the settings
// the brushes read: 600 dpi, patterns at 300 dpi.
struct CBrushDevice
{
    // Collects the PCL XL stream and owns the render device that Pdev() hands out, so a test must
    // keep this object alive while it uses that pointer.
    QvTest::CXlTestFrame frame;
    QvTest::CCoreAnswers core;
    // The answers and the device model must be in place before CacheRmSettings reads them. A test
    // that changes core.ints afterwards has to call CacheRmSettings again, as the grey output test
    // does.
    explicit CBrushDevice(int32_t resolution = 600, int32_t byResolution = 0)
    {
        RmPdev* p = frame.Pdev();
        p->deviceModel = &core;
        core.ints = {{20, resolution},    {270, 0}, {348, 300},
                     {386, byResolution}, {454, 0}, {455, 0}};
        CacheRmSettings(p, false);
        p->colorEngine.reset(new RmColorEngine);
    }
    [[nodiscard]] RmPdev* Pdev() { return frame.Pdev(); }
    // The operators written since the mark, one formatted line each.
    [[nodiscard]] std::vector<std::string> Since(size_t mark)
    {
        return QvTest::FormatXlLines(frame.Since(mark));
    }
};

// A realized brush record in 4-byte words: header, rows, colour table.
struct CBrushRecord
{
    // Held as 32-bit words rather than bytes so that the header at the front is aligned for its
    // 4-byte fields.
    std::vector<uint32_t> words;
    BRUSHOBJ brush{kBrushNotSolid, nullptr, 0};

    CBrushRecord(uint32_t hatch, uint32_t format, int32_t width, int32_t height,
                 std::vector<uint8_t> rows, std::vector<uint32_t> table)
    {
        // Rounds the row bytes up to whole words, so the colour table behind them starts on a
        // 4-byte boundary: 6 bytes of rows would take 2 words.
        const size_t rowWords = (rows.size() + 3) / 4;
        words.assign(sizeof(RmRealizedBrush) / 4 + rowWords + table.size(), 0);
        RmRealizedBrush header{};
        header.width = width;
        header.height = height;
        header.format = format;
        header.colorCount = static_cast<uint32_t>(table.size());
        // A byte offset from the start of the record, not an index into words; the copy of the
        // table below divides it by 4 again.
        header.colorTableOffset = static_cast<uint32_t>(sizeof(RmRealizedBrush) + rowWords * 4);
        // The pattern records in these tests pass 6 here and bring their own rows; the hatches
        // pass 0 to 4 and bring none.
        header.hatch = hatch;
        std::memcpy(words.data(), &header, sizeof(header));
        // The data pointer of an empty vector may be null, and memcpy must not be given a null
        // pointer even for zero bytes. Hatches have no rows, and direct colour patterns have no
        // table.
        if (!rows.empty())
            std::memcpy(words.data() + sizeof(header) / 4, rows.data(), rows.size());
        if (!table.empty())
            std::memcpy(words.data() + header.colorTableOffset / 4, table.data(), table.size() * 4);
        // Points into this object's own words. Moving a record keeps that buffer, so the pointer
        // stays good, but the brush of a copied record would still point into the source's words.
        brush.pvRbrush = words.data();
    }
};

// A hatch record has no size and no rows; its shape comes from the style alone. entry0 is the
// colour between the lines and entry1 the colour of the lines, so white then black gives black
// lines on white.
CBrushRecord Hatch(uint32_t style, uint32_t entry0, uint32_t entry1)
{
    return CBrushRecord(style, 0, 0, 0, {}, {entry0, entry1});
}

// One-bit rows of an 8 x 8 pattern, each padded to 4 bytes.
std::vector<uint8_t> MonoRows8(std::initializer_list<uint8_t> rows)
{
    std::vector<uint8_t> out;
    for (uint8_t row : rows)
        out.insert(out.end(), {row, 0, 0, 0});
    return out;
}

// Packs two ROP3 codes, the foreground in the low byte and the background in the next: Rop(0xF0,
// 0xAA) is 0xAAF0. 0xF0 copies the brush and 0xAA keeps the destination, which makes the
// background transparent.
uint32_t Rop(uint8_t foreground, uint8_t background)
{
    return foreground | (static_cast<uint32_t>(background) << 8);
}

} // namespace

// Runs SetupBrush on a fresh device for each row of the table and compares the whole list of
// operators, so an extra, missing or reordered operator fails as well as a wrong value.
TEST(RmBrushTest, BrushKindsToTheirOperators)
{
    const std::vector<uint8_t> checker =
        MonoRows8({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    struct Case
    {
        // Also picks the brush: the text "no brush" makes the loop pass a null brush, so renaming
        // that case changes what it tests.
        const char* name;
        int role;
        uint32_t rop;
        std::function<CBrushRecord()> record; // null: the solid colour below
        ULONG solid;
        int txMode; // of the ROP and transfer modes that open each case
        // What follows the three mode operators that the loop puts in front; empty when only the
        // modes are written.
        std::vector<std::string> expected;
    };
    // Patterns are scaled from 300 to 600 dpi, so 8 pixels get a destination of 16, while the
    // hatches' 16 pixels stay 16. A hatch palette holds the line colour first and the background
    // second, the reverse of the record's table.
    const std::vector<Case> cases = {
        {"no brush", kBrushRoleBrush, Rop(0xF0, 0xF0), nullptr, 0, 0, {}},
        {"pen ROP 0x66 is cut to 0xF0",
         kBrushRolePen,
         Rop(0x66, 0x66),
         nullptr,
         0x0000FF,
         0,
         {"SetColorSpace ColorSpace=2", "SetPenSource RGBColor=[0 0 255]"}},
        {"solid red brush",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         nullptr,
         0xFF0000,
         0,
         {"SetColorSpace ColorSpace=2", "SetBrushSource RGBColor=[255 0 0]"}},
        {"hatch of two equal colours",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] { return Hatch(0, 0x808080, 0x808080); },
         0,
         0,
         {"SetColorSpace ColorSpace=2", "SetBrushSource RGBColor=[128 128 128]"}},
        {"horizontal hatch, black lines on white",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] { return Hatch(0, 0xFFFFFF, 0x000000); },
         0,
         0,
         {"SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[0 0 0 255 255 255]",
          "BeginRastPattern ColorMapping=1 ColorDepth=0 SourceWidth=16 SourceHeight=16 "
          "DestinationSize=[16 16] PatternDefineID=0 PatternPersistence=0",
          "ReadRastPattern StartLine=0 BlockHeight=16 CompressMode=0 <64 bytes>", "EndRastPattern",
          "SetBrushSource PatternSelectID=0"}},
        {"white hatch on a transparent background",
         kBrushRoleBrush,
         Rop(0xF0, 0xAA),
         [] { return Hatch(4, 0x000000, 0xFFFFFF); },
         0,
         1,
         {"SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[254 254 254 255 255 255]",
          "BeginRastPattern ColorMapping=1 ColorDepth=0 SourceWidth=16 SourceHeight=16 "
          "DestinationSize=[16 16] PatternDefineID=0 PatternPersistence=0",
          "ReadRastPattern StartLine=0 BlockHeight=16 CompressMode=0 <64 bytes>", "EndRastPattern",
          "SetBrushSource PatternSelectID=0"}},
        {"one-bit pattern: 0 bits entry 0",
         kBrushRolePen,
         Rop(0xF0, 0xF0),
         [&] {
             // Unlike a hatch, a one-bit pattern keeps its table order in the palette: 0x0000FF
             // gives 0 0 255 first, then 0x00FF00 gives 0 255 0.
             return CBrushRecord(6, BMF_1BPP, 8, 8, checker, {0x0000FF, 0x00FF00});
         },
         0,
         0,
         {"SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[0 0 255 0 255 0]",
          "BeginRastPattern ColorMapping=1 ColorDepth=0 SourceWidth=8 SourceHeight=8 "
          "DestinationSize=[16 16] PatternDefineID=0 PatternPersistence=0",
          "ReadRastPattern StartLine=0 BlockHeight=8 CompressMode=0 <32 bytes>", "EndRastPattern",
          "SetPenSource PatternSelectID=0"}},
        {"all-ones one-bit pattern, transparent",
         kBrushRoleBrush,
         Rop(0xF0, 0xAA),
         [] {
             // Each bit is 1 and so selects the background, which 0xAA leaves as it is. Nothing
             // remains to be drawn, so a null brush is expected without a palette, and the
             // transparency modes stay 0.
             return CBrushRecord(6, BMF_1BPP, 8, 8,
                                 MonoRows8({255, 255, 255, 255, 255, 255, 255, 255}),
                                 {0, 0xFFFFFF});
         },
         0,
         0,
         {"SetBrushSource NullBrush=0"}},
        {"uniform 24-bit pattern",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] {
             // The same pixel four times, stored blue, green, red: 0x10 0x20 0x30 becomes red 48,
             // green 32, blue 16. Each row ends in two padding bytes, which must not count as
             // another colour.
             std::vector<uint8_t> rows;
             for (int y = 0; y < 2; ++y)
                 rows.insert(rows.end(), {0x10, 0x20, 0x30, 0x10, 0x20, 0x30, 0, 0});
             return CBrushRecord(6, BMF_24BPP, 2, 2, rows, {});
         },
         0,
         0,
         {"SetColorSpace ColorSpace=2", "SetBrushSource RGBColor=[48 32 16]"}},
        {"24-bit pattern",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] {
             // Two different pixels, so the pattern cannot collapse to a solid colour. The 8
             // stored bytes become 6, as the row padding is dropped, which PadBytesMultiple=1
             // announces.
             return CBrushRecord(6, BMF_24BPP, 2, 1, {0x10, 0x20, 0x30, 0x00, 0x00, 0xFF, 0, 0},
                                 {});
         },
         0,
         0,
         {"SetColorSpace ColorSpace=2",
          "BeginRastPattern ColorMapping=0 ColorDepth=2 SourceWidth=2 SourceHeight=1 "
          "DestinationSize=[4 2] PatternDefineID=0 PatternPersistence=0",
          "ReadRastPattern StartLine=0 BlockHeight=1 CompressMode=0 PadBytesMultiple=1 <6 bytes>",
          "EndRastPattern", "SetBrushSource PatternSelectID=0"}},
        {"4-bit pattern with one colour",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] {
             // The byte 0x01 holds index 0 in its high half and index 1 in its low half. The
             // indexes differ but both entries are 0x404040, so the colours and not the indexes
             // decide that this is solid.
             return CBrushRecord(6, BMF_4BPP, 2, 1, {0x01, 0, 0, 0}, {0x404040, 0x404040});
         },
         0,
         0,
         {"SetColorSpace ColorSpace=2", "SetBrushSource RGBColor=[64 64 64]"}},
        {"4-bit pattern",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] {
             // The palette is filled up to the 16 entries a 4-bit index can reach, 48 bytes in
             // all; those beyond the two given are zero.
             return CBrushRecord(6, BMF_4BPP, 2, 1, {0x01, 0, 0, 0}, {0x000000, 0xFF8000});
         },
         0,
         0,
         {"SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[0 0 0 255 128 0 0 0 0 0 0 0 0 0 "
          "0 0 ... (48)]",
          "BeginRastPattern ColorMapping=1 ColorDepth=1 SourceWidth=2 SourceHeight=1 "
          "DestinationSize=[4 2] PatternDefineID=0 PatternPersistence=0",
          "ReadRastPattern StartLine=0 BlockHeight=1 CompressMode=0 <4 bytes>", "EndRastPattern",
          "SetBrushSource PatternSelectID=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case keeps the expected operators independent of what earlier
        // cases have written or defined.
        CBrushDevice d;
        const size_t mark = d.frame.Mark();
        // Declared outside the branch because brush points into it and SetupBrush reads it further
        // down.
        std::optional<CBrushRecord> record;
        BRUSHOBJ solid{c.solid, nullptr, 0};
        BRUSHOBJ* brush = nullptr;
        if (c.record) {
            record.emplace(c.record());
            brush = &record->brush;
        } else if (std::string_view(c.name) != "no brush") {
            brush = &solid;
        }
        // A null brush also counts as success: it answers 1 and writes just the modes.
        ASSERT_EQ(SetupBrush(d.Pdev(), c.role, nullptr, brush, &c.rop), 1);
        // 240 is 0xF0. It is expected for the pen that asks for 0x66 too, and for brushes whose
        // background ROP is 0xAA, where the background shows up in the transparency modes instead.
        std::vector<std::string> expected = {"SetROP ROP3=240",
                                             "SetPaintTxMode TxMode=" + std::to_string(c.txMode),
                                             "SetSourceTxMode TxMode=" + std::to_string(c.txMode)};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(d.Since(mark), expected);
    }
}

namespace {

// The embedded data of the stream's raster pattern, or nothing.
std::vector<uint8_t> PatternData(const std::string& bytes)
{
    // Stops at the first ReadRastPattern, so with several patterns in the stream the later ones
    // are not looked at.
    for (const QvTest::XlOperator& op : QvTest::ReadXlStream(bytes).operators)
        if (QvTest::XlOperatorName(op.op) == "ReadRastPattern")
            return op.data;
    return {};
}

// Keeps the lines that contain the word, in stream order and with case respected: "ROP" finds
// SetROP but not SetPaintTxMode.
std::vector<std::string> Grep(const std::vector<std::string>& lines, std::string_view word)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.find(word) != std::string::npos)
            out.push_back(line);
    return out;
}

} // namespace

TEST(RmBrushTest, PatternRowsGoAsStoredAndDirectPixelsAsRedGreenBlue)
{
    // One device at a time: each writes the frame's file.
    const auto dataOf = [](CBrushRecord record) {
        CBrushDevice d;
        const uint32_t rop = Rop(0xF0, 0xF0);
        const size_t mark = d.frame.Mark();
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return the data.
        EXPECT_EQ(SetupBrush(d.Pdev(), kBrushRoleBrush, nullptr, &record.brush, &rop), 1);
        return PatternData(d.frame.Since(mark));
    };
    // The forward diagonal's first and last rows, and the backward one's: its rows reversed.
    const std::vector<uint8_t> rows = dataOf(Hatch(2, 0xFFFFFF, 0));
    // 16 rows of 2 data bytes and 2 padding bytes. The test stops here on another size, since the
    // ranges below would otherwise reach outside the vector.
    ASSERT_EQ(rows.size(), 64u);
    // A 0 bit is a line pixel. 0x3F clears pixels 0 and 1 of the first row and 0x9F pixels 1 and 2
    // of the second, so the line is two pixels wide and moves right by one per row.
    EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.begin() + 8),
              (std::vector<uint8_t>{0x3F, 0xFF, 0, 0, 0x9F, 0xFF, 0, 0}));
    // In row 15 the line covers pixels 15 and 0: it wraps round the edge, so neighbouring tiles
    // join without a gap.
    EXPECT_EQ(std::vector<uint8_t>(rows.end() - 4, rows.end()),
              (std::vector<uint8_t>{0x7F, 0xFE, 0, 0}));
    const std::vector<uint8_t> reversed = dataOf(Hatch(3, 0xFFFFFF, 0));
    ASSERT_EQ(reversed.size(), 64u);
    // Row y of the backward diagonal must equal row 15 - y of the forward one, so its first row is
    // 7F FE.
    for (int y = 0; y < 16; ++y)
        EXPECT_TRUE(std::equal(reversed.begin() + y * 4, reversed.begin() + y * 4 + 4,
                               rows.begin() + (15 - y) * 4))
            << "row " << y;

    // Two 24-bit pixels stored blue, green, red go red, green, blue without the row padding.
    EXPECT_EQ(
        dataOf(CBrushRecord(6, BMF_24BPP, 2, 1, {0x10, 0x20, 0x30, 0x00, 0x00, 0xFF, 0, 0}, {})),
        (std::vector<uint8_t>{0x30, 0x20, 0x10, 0xFF, 0x00, 0x00}));
}

TEST(RmBrushTest, GreyOutputKeepsTheDrawnWhiteOffTheTransparentOne)
{
    // Grey allowed for patterns and solid colours: grey colours go as grey.
    CBrushDevice d;
    d.core.ints[455] = 3;
    // The constructor has already cached the settings with 455 at 0, so the new value takes effect
    // only through this second call.
    CacheRmSettings(d.Pdev(), false);
    // The lines are white and the background is transparent. White is what the transparent mode
    // leaves out, so the lines are written as 254 and the background as 255, whatever its own
    // colour, here black.
    CBrushRecord hatch = Hatch(0, 0x000000, 0xFFFFFF);
    const uint32_t transparent = Rop(0xF0, 0xAA);
    size_t mark = d.frame.Mark();
    ASSERT_EQ(SetupBrush(d.Pdev(), kBrushRoleBrush, nullptr, &hatch.brush, &transparent), 1);
    EXPECT_EQ(Grep(d.Since(mark), "ColorSpace"),
              (std::vector<std::string>{"SetColorSpace ColorSpace=1 PaletteDepth=2 "
                                        "PaletteData=[254 255]"}));
    BRUSHOBJ grey{0x404040, nullptr, 0};
    const uint32_t copy = Rop(0xF0, 0xF0);
    // A new mark leaves the hatch's operators out of the next comparison.
    mark = d.frame.Mark();
    ASSERT_EQ(SetupBrush(d.Pdev(), kBrushRolePen, nullptr, &grey, &copy), 1);
    EXPECT_EQ(Grep(d.Since(mark), "Pen"), (std::vector<std::string>{"SetPenSource GrayLevel=64"}));
}

// The first pass ANDs black into the mesh pixels and the second ORs the colour into them, so a
// quarter of the pixels take the colour and the others keep the page. The two passes are separate
// SetupBrush calls that differ only in the role.
TEST(RmBrushTest, StampsDrawAQuarterMeshInTwoPasses)
{
    CBrushDevice d;
    RmPdev* p = d.Pdev();
    p->stampSwitch = 1;
    p->jobOptions.StampPerPage = 1;
    p->jobOptions.stampValue = 1;
    // Without stamp mode SetupBrush would take the ordinary path for a solid colour, so the test
    // first makes sure that the three settings above have turned it on.
    ASSERT_NE(GetStampModeValue(p), 0);
    BRUSHOBJ red{0xFF0000, nullptr, 0};
    const uint32_t rop = Rop(0xF0, 0xF0);
    size_t mark = d.frame.Mark();
    ASSERT_EQ(SetupBrush(p, kBrushRoleBrush, nullptr, &red, &rop), 1);
    std::string first = d.frame.Since(mark);
    // 160 is 0xA0, brush AND destination. With the palette below, black at the 0 bits clears a
    // pixel and white at the 1 bits keeps it.
    EXPECT_EQ(Grep(d.Since(mark), "ROP"),
              (std::vector<std::string>{"SetROP ROP3=240", "SetROP ROP3=160"}));
    EXPECT_EQ(Grep(d.Since(mark), "Palette"),
              (std::vector<std::string>{
                  "SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[0 0 0 255 255 255]"}));
    // 0xBB has its 0 bits at pixels 1 and 5 and 0xEE at pixels 3 and 7: two pixels in eight, a
    // quarter, shifted by two after each pair of rows.
    EXPECT_EQ(PatternData(first),
              (std::vector<uint8_t>{0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0,
                                    0xBB, 0, 0, 0, 0xBB, 0, 0, 0, 0xEE, 0, 0, 0, 0xEE, 0, 0, 0}));
    mark = d.frame.Mark();
    ASSERT_EQ(SetupBrush(p, kBrushRoleStampBrush, nullptr, &red, &rop), 1);
    // 250 is 0xFA, brush OR destination. Black at the 1 bits now changes nothing, and red at the 0
    // bits fills what the first pass made black.
    EXPECT_EQ(Grep(d.Since(mark), "ROP"),
              (std::vector<std::string>{"SetROP ROP3=240", "SetROP ROP3=250"}));
    EXPECT_EQ(Grep(d.Since(mark), "Palette"),
              (std::vector<std::string>{
                  "SetColorSpace ColorSpace=2 PaletteDepth=2 PaletteData=[255 0 0 0 0 0]"}));
}

// The cases sit on both sides of the limits: 31 is still solid and 32 a mesh, 223 still a mesh and
// 224 solid. As the ROP is an AND, solid black blackens the page and solid white leaves it alone.
TEST(RmBrushTest, AlphaMeshesFollowTheAlpha)
{
    const struct
    {
        int alpha;
        // One row byte, repeated for all eight rows. The 1 bits grow with alpha: 0x11 has two of
        // eight, 0x55 four and 0x77 six.
        uint8_t row;        // 0: a solid colour instead
        // The value that SetAlphaMeshBrush stores in the device model. For alpha 100 it is
        // expected to be stored even though the device already answers 300.
        int32_t resolution; // setting 348 written, 0 none
        const char* solid;
    } cases[] = {
        {0, 0, 0, "SetBrushSource RGBColor=[0 0 0]"},
        {31, 0, 0, "SetBrushSource RGBColor=[0 0 0]"},
        {32, 0x11, 600, nullptr},
        {100, 0x55, 300, nullptr},
        {223, 0x77, 600, nullptr},
        {224, 0, 0, "SetBrushSource RGBColor=[255 255 255]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        CBrushDevice d;
        const size_t mark = d.frame.Mark();
        // Success is 0 here, whereas SetupBrush answers 1.
        ASSERT_EQ(SetAlphaMeshBrush(d.Pdev(), c.alpha), 0);
        const std::vector<std::string> lines = d.Since(mark);
        EXPECT_EQ(Grep(lines, "ROP"), (std::vector<std::string>{"SetROP ROP3=160"}));
        // The solid ends must leave setting 348 untouched, not merely store the old value again.
        if (c.resolution != 0)
            EXPECT_EQ(d.core.written[348], c.resolution);
        else
            EXPECT_FALSE(d.core.written.contains(348));
        if (c.solid != nullptr) {
            EXPECT_EQ(Grep(lines, "BrushSource"), (std::vector<std::string>{c.solid}));
            continue;
        }
        std::vector<uint8_t> rows;
        for (int y = 0; y < 8; ++y)
            rows.insert(rows.end(), {c.row, 0, 0, 0});
        EXPECT_EQ(PatternData(d.frame.Since(mark)), rows);
    }
}

// Each brush has a single defect and is otherwise complete, so the 0 can be traced to that defect.
TEST(RmBrushTest, AFailedConversionOrAnUnreadableBrushAnswersZero)
{
    const uint32_t rop = Rop(0xF0, 0xF0);
    BRUSHOBJ solid{0x123456, nullptr, 0};
    // A sound hatch: it fails only because the device in the block below has lost its colour
    // engine.
    CBrushRecord hatch = Hatch(1, 0, 0xFFFFFF);
    CBrushRecord oneEntry(1, 0, 0, 0, {}, {0});
    CBrushRecord noTable(6, BMF_8BPP, 2, 1, {1, 2, 0, 0}, {});
    // 70000 pixels exceed 65535. At one bit each they need 8750 bytes, padded to 8752, so the rows
    // are complete and only the width is at fault.
    CBrushRecord tooWide(6, BMF_1BPP, 70000, 1, std::vector<uint8_t>(8752), {0, 0xFFFFFF});
    BRUSHOBJ unrealized{kBrushNotSolid, nullptr, 0};
    {
        SCOPED_TRACE("no colour engine: the previous colour would paint");
        CBrushDevice d;
        d.Pdev()->colorEngine.reset();
        EXPECT_EQ(SetupBrush(d.Pdev(), kBrushRoleBrush, nullptr, &solid, &rop), 0);
        EXPECT_EQ(SetupBrush(d.Pdev(), kBrushRoleBrush, nullptr, &hatch.brush, &rop), 0);
    }
    const struct
    {
        const char* what;
        BRUSHOBJ* brush;
        int role;
    } cases[] = {
        {"a brush the engine cannot realize", &unrealized, kBrushRoleBrush},
        {"a hatch with one colour", &oneEntry.brush, kBrushRoleBrush},
        {"an indexed pattern without colours", &noTable.brush, kBrushRoleBrush},
        {"a pattern past 16 bits", &tooWide.brush, kBrushRolePen},
        {"another role", &solid, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBrushDevice d;
        EXPECT_EQ(SetupBrush(d.Pdev(), c.role, nullptr, c.brush, &rop), 0);
    }
}

namespace {

// Serves as device, page, reference and rendering resolution alike, so one device unit is one page
// pixel and the boxes need no scaling.
constexpr int kPageDpi = 150;

// A box without outline and what it shows at each page pixel.
struct FillCase
{
    const char* name;
    // In page pixels; right and bottom lie just outside the box.
    RECT box;
    std::function<std::optional<CBrushRecord>()> record; // nothing: the solid colour
    ULONG solid;
    uint8_t background;                    // the background ROP3
    // Takes page coordinates, not offsets in the box, because the patterns are anchored to the
    // page.
    std::function<int(int x, int y)> grey; // what the box shows at a page pixel
};

} // namespace

// Draws all the boxes on one page and paints the same boxes into a reference picture from each
// case's grey function, then lets the interpreter render the page and compares the two.
TEST(RmBrushTest, FillsOfEachKindPrintAsTheyShould)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    // Keeps the result in 0 to 15 for negative values too, where % alone would give a negative
    // one: -1 becomes 15.
    const auto mod16 = [](int v) { return ((v % 16) + 16) % 16; };
    // Lines are two pixels thick, on pixels 7 and 8 of each 16: row 103 is 6 * 16 + 7 and so
    // black, row 105 is not.
    const auto hatchLine = [](int v) { return v == 7 || v == 8; };
    const auto black = [](bool line, int other) { return line ? 0 : other; };
    // The order matters for the two cases that share a box: the grey must be drawn before the
    // transparent hatch, which expects 200 between its lines.
    const std::vector<FillCase> cases = {
        {"solid grey",
         {100, 100, 300, 200},
         [] { return std::nullopt; },
         0x808080,
         0xF0,
         [](int, int) { return 128; }},
        {"horizontal hatch",
         {400, 100, 600, 200},
         [] { return Hatch(0, 0xFFFFFF, 0); },
         0,
         0xF0,
         [&](int, int y) { return black(hatchLine(mod16(y)), 255); }},
        {"vertical hatch",
         {700, 100, 900, 200},
         [] { return Hatch(1, 0xFFFFFF, 0); },
         0,
         0xF0,
         [&](int x, int) { return black(hatchLine(mod16(x)), 255); }},
        {"cross hatch",
         {100, 300, 300, 400},
         [] { return Hatch(4, 0xFFFFFF, 0); },
         0,
         0xF0,
         [&](int x, int y) { return black(hatchLine(mod16(x)) || hatchLine(mod16(y)), 255); }},
        {"forward diagonal hatch",
         {400, 300, 600, 400},
         [] { return Hatch(2, 0xFFFFFF, 0); },
         0,
         0xF0,
         [&](int x, int y) { return black(mod16(x - y) <= 1, 255); }},
        {"grey under the next box",
         {700, 300, 900, 400},
         [] { return std::nullopt; },
         0xC8C8C8,
         0xF0,
         [](int, int) { return 200; }},
        {"transparent horizontal hatch over it",
         {700, 300, 900, 400},
         [] { return Hatch(0, 0xFFFFFF, 0); },
         0,
         0xAA,
         [&](int, int y) { return black(hatchLine(mod16(y)), 200); }},
        {"one-bit checker",
         {100, 500, 300, 600},
         [] {
             // 0xAA starts with a 1 bit, which selects entry 1, white, so pixels with an even x +
             // y are white.
             return CBrushRecord(6, BMF_1BPP, 8, 8,
                                 MonoRows8({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}),
                                 {0x000000, 0xFFFFFF});
         },
         0,
         0xF0,
         [](int x, int y) { return (x + y) % 2 == 0 ? 255 : 0; }},
        {"24-bit checker",
         {400, 500, 600, 600},
         [] {
             // Each pixel has three equal bytes, so this case checks position and padding, not the
             // order of the colour bytes.
             return CBrushRecord(6, BMF_24BPP, 2, 2,
                                 {64, 64, 64, 192, 192, 192, 0, 0, 192, 192, 192, 64, 64, 64, 0, 0},
                                 {});
         },
         0,
         0xF0,
         [](int x, int y) { return (x + y) % 2 == 0 ? 64 : 192; }},
        {"8-bit stripes",
         {700, 500, 900, 600},
         [] {
             return CBrushRecord(6, BMF_8BPP, 2, 1, {0, 1, 0, 0}, {0x000000, 0x808080});
         },
         0,
         0xF0,
         [](int x, int) { return x % 2 == 0 ? 0 : 128; }},
    };

    // Patterns drawn one to one at the page's resolution.
    CBrushDevice d(kPageDpi, 1);
    RmPdev* p = d.Pdev();
    ASSERT_EQ(d.frame.BeginPage(kPageDpi), 0);
    CacheRmSettings(p, false);
    // Starts blank, so anything printed outside the boxes shows up as a difference.
    QvEmu::CPicture reference = QvEmu::BlankPicture(1240, 1753, kPageDpi);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<CBrushRecord> record = c.record();
        BRUSHOBJ solid{c.solid, nullptr, 0};
        const uint32_t rop = Rop(0xF0, c.background);
        ASSERT_EQ(SetupBrush(p, kBrushRoleBrush, nullptr, record ? &record->brush : &solid, &rop),
                  1);
        // Without a null pen the rectangle would get an outline that the reference does not have.
        ASSERT_EQ(WriteXlNullPen(p), 0);
        ASSERT_EQ(WriteXlRectangle(p, c.box.left, c.box.top, c.box.right, c.box.bottom), 0);
        // The interpreter's pixel rule fills the row above the top edge too.
        for (int y = c.box.top - 1; y < c.box.bottom; ++y)
            for (int x = c.box.left; x < c.box.right; ++x) {
                // One grey level goes into all three colour bytes: 128 becomes 0x808080.
                const auto g = static_cast<uint32_t>(c.grey(x, y));
                reference.pixels[static_cast<size_t>(y) * reference.width + x] =
                    g | (g << 8) | (g << 16);
            }
    }
    // The page has to be closed before the job is taken, so that the interpreter gets a complete
    // one.
    ASSERT_EQ(d.frame.EndPage(), 0);
    const std::string job = d.frame.Output();
    QvTest::WriteHostFile(u"C:\\Jobs\\brush-fills.pxl", job);
    const QvTest::CPclRendering pages =
        QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\brush-fills.pxl"), kPageDpi);
    // Both checks stop the test before pages[0] is read, as a failed rendering may have no page.
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 1u);
    const QvTest::CPageDifference diff =
        QvTest::ComparePages(pages.pages[0], reference, {8, 0, 0.0});
    EXPECT_TRUE(diff.matches) << diff.report;
}
