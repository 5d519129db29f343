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
#include "render/color/ColorEngine.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"
#include "tests/render/XlReader.h"
#include "tests/render/xl/XlTestFrame.h"

namespace {

using namespace Qvpf;

// A render device writing PCL XL with a colour engine that changes no colour and the settings
// the brushes read: 600 dpi, patterns at 300 dpi.
struct CBrushDevice
{
    QvTest::CXlTestFrame frame;
    QvTest::CCoreAnswers core;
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
        const QvTest::XlStream stream = QvTest::ReadXlStream(frame.Since(mark));
        std::vector<std::string> lines;
        for (const QvTest::XlOperator& op : stream.operators)
            lines.push_back(QvTest::FormatXlOperator(op));
        if (!stream.error.empty())
            lines.push_back("error: " + stream.error);
        return lines;
    }
};

// A realized brush record in 4-byte words: header, rows, colour table.
struct CBrushRecord
{
    std::vector<uint32_t> words;
    BRUSHOBJ brush{kBrushNotSolid, nullptr, 0};

    CBrushRecord(uint32_t hatch, uint32_t format, int32_t width, int32_t height,
                 std::vector<uint8_t> rows, std::vector<uint32_t> table)
    {
        const size_t rowWords = (rows.size() + 3) / 4;
        words.assign(sizeof(DeviceBrushRecord) / 4 + rowWords + table.size(), 0);
        DeviceBrushRecord header{};
        header.width = width;
        header.height = height;
        header.format = format;
        header.colorCount = static_cast<uint32_t>(table.size());
        header.colorTableOffset = static_cast<uint32_t>(sizeof(DeviceBrushRecord) + rowWords * 4);
        header.hatch = hatch;
        std::memcpy(words.data(), &header, sizeof(header));
        if (!rows.empty())
            std::memcpy(words.data() + sizeof(header) / 4, rows.data(), rows.size());
        if (!table.empty())
            std::memcpy(words.data() + header.colorTableOffset / 4, table.data(), table.size() * 4);
        brush.pvRbrush = words.data();
    }
};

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

uint32_t Rop(uint8_t foreground, uint8_t background)
{
    return foreground | (static_cast<uint32_t>(background) << 8);
}

} // namespace

TEST(RmBrushTest, BrushKindsToTheirOperators)
{
    const std::vector<uint8_t> checker =
        MonoRows8({0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    struct Case
    {
        const char* name;
        int role;
        uint32_t rop;
        std::function<CBrushRecord()> record; // null: the solid colour below
        ULONG solid;
        int txMode; // of the ROP and transfer modes that open each case
        std::vector<std::string> expected;
    };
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
             return CBrushRecord(6, BMF_4BPP, 2, 1, {0x01, 0, 0, 0}, {0x404040, 0x404040});
         },
         0,
         0,
         {"SetColorSpace ColorSpace=2", "SetBrushSource RGBColor=[64 64 64]"}},
        {"4-bit pattern",
         kBrushRoleBrush,
         Rop(0xF0, 0xF0),
         [] {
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
        CBrushDevice d;
        const size_t mark = d.frame.Mark();
        std::optional<CBrushRecord> record;
        BRUSHOBJ solid{c.solid, nullptr, 0};
        BRUSHOBJ* brush = nullptr;
        if (c.record) {
            record.emplace(c.record());
            brush = &record->brush;
        } else if (std::string_view(c.name) != "no brush") {
            brush = &solid;
        }
        ASSERT_EQ(SetupBrush(d.Pdev(), c.role, nullptr, brush, &c.rop), 1);
        std::vector<std::string> expected = {"SetROP ROP3=240",
                                             "SetPaintTxMode TxMode=" + std::to_string(c.txMode),
                                             "SetSourceTxMode TxMode=" + std::to_string(c.txMode)};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(d.Since(mark), expected);
    }
}
