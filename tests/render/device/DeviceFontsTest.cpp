// The device fonts of the render device: records, metrics, widths, kerning pairs and code tables
// from font data blocks, which fonts are offered, the default font, and the font data the core
// asks for through the hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "render/job/DdiTrace.h"
#include "render/devicedata/DeviceData.h"
#include "render/base/RmPdev.h"
#include "render/device/DeviceFonts.h"
#include "core/util/PrinterData.h"
#include "render/base/COemPDEV.h"
#include "render/shell/RmModule.h"
#include "platform/WinEng.h"
#include "platform/WinIni.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuRender.h"
#include "platform/emu/EmuSpooler.h"
#include "platform/emu/EmuResources.h"
#include "tests/render/FontBlock.h"
#include "tests/render/RendplugHarness.h"
#include "tests/support/TestFiles.h"
#include "tools/ddwriter/DdWriter.h"
#include "platform/WinMemory.h"

namespace {

using namespace Qvpf;

using QvTest::FontBlock;
using QvTest::FontBlockSpec;
using QvTest::Put16;
using QvTest::Put32;

// Parses the part of the block after its first six bytes; offsets stored in the header count from
// there as well. A refused block is reported with EXPECT, because ASSERT needs a function that
// returns void.
FontHeaderCursor Cursor(const std::vector<uint8_t>& block)
{
    FontHeaderCursor cursor;
    EXPECT_EQ(
        ParseDeviceFontHeader(block.data() + 6, &cursor, static_cast<uint32_t>(block.size() - 6)),
        0);
    return cursor;
}

TEST(DeviceFontsTest, CharacterWidthsComeFromEachKindOfCodeTable)
{
    // Pairs hold a code and its width, ranges a first and last code with one width, and fallbacks
    // a first and last code with a width for each code between. 0x501 is one past 0x500, so it
    // takes the second width, 702.
    FontBlockSpec spec;
    spec.pairs = {{0x100, 500}, {0x200, 0x8001}, {0x300, 610}};
    spec.ranges = {{0x200, 0x2FF, 420}, {0x400, 0x40F, 430}};
    spec.fallbacks = {{{0x500, 0x502}, {701, 702, 703}}};
    const std::vector<uint8_t> block = FontBlock(spec);
    const FontHeaderCursor cursor = Cursor(block);
    const struct
    {
        uint32_t code;
        uint16_t width;
    } cases[] = {
        {'A', 556},   {0x100, 500},    {0x300, 610}, // the width table, then both pairs
        {0x200, 420}, {0x40F, 430},                  // a pair marked absent falls to the ranges
        {0x501, 702}, {0x600, 0xFFFF}, {31, 0xFFFF},
    };
    // 0xFFFF is the answer for a code without a width: 0x600 is in none of the tables, and 31 has
    // no entry either. A null cursor gives the same.
    for (const auto& c : cases)
        EXPECT_EQ(LookupCharWidth(&cursor, c.code), c.width) << std::hex << c.code;
    EXPECT_EQ(LookupCharWidth(nullptr, 'A'), 0xFFFF);
    EXPECT_EQ(cursor.symbolValue, 0x4148);
    // A number text that cannot be turned into a symbol value gives -1 there, yet the block stays
    // accepted, as Cursor expects 0 from the parser.
    spec.number = "41G8";
    EXPECT_EQ(Cursor(FontBlock(spec)).symbolValue, -1);
}

// Blocks that point past themselves are refused; nothing is read outside them.
TEST(DeviceFontsTest, ABlockThatLiesIsRefused)
{
    const std::vector<uint8_t> good = FontBlock({});
    FontHeaderCursor cursor;
    // Field offsets count from the start of the block, six more than in the header the parser
    // gets: 0x3F is header offset 0x39. The last column picks a 32-bit or a 16-bit write.
    const struct
    {
        const char* name;
        size_t field;
        uint32_t value;
        bool four;
    } lies[] = {
        {"width table past the end", 0x3F, 0xFFFF0, true},
        {"codes backwards", 0x23, 0x207E, false},
        {"code tables past the end", 0x53, 0xFFF0, false},
        {"number text past the end", 0x4F, 0x7FFFFFFF, true},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.name);
        std::vector<uint8_t> block = good;
        if (lie.four)
            Put32(block, lie.field, lie.value);
        else
            Put16(block, lie.field, lie.value);
        EXPECT_EQ(ParseDeviceFontHeader(block.data() + 6, &cursor,
                                        static_cast<uint32_t>(block.size() - 6)),
                  -1);
    }
    EXPECT_EQ(ParseDeviceFontHeader(good.data() + 6, &cursor, 40), -1) << "shorter than a header";
    // A kerning count past the block and names without their end make no record.
    RmPdev pdev;
    // Records made with this pdev are not freed one by one; HeapDestroy at the end takes back what
    // came from the heap. A maximum size of 0 lets the heap grow.
    pdev.heap = HeapCreate(0, 8192, 0);
    FontBlockSpec kerned;
    kerned.kerning = {{'A', 'V', -70}};
    std::vector<uint8_t> block = FontBlock(kerned);
    EXPECT_NE(CreateDeviceFontInfo(&pdev, block), nullptr);
    // The offset counts from byte 6, so size - 6 - 2 leads to the last two bytes. The count can
    // still be read there, but the 4000 pairs it announces would lie past the end.
    Put32(block, 0x47, static_cast<uint32_t>(block.size() - 6 - 2));
    Put16(block, block.size() - 2, 4000);
    EXPECT_EQ(CreateDeviceFontInfo(&pdev, block), nullptr);
    std::vector<uint8_t> unended = good;
    // A name offset three bytes before the end, with a last byte that is not zero: the search for
    // the terminator must stop at the end of the block.
    Put32(unended, 0x2D, static_cast<uint32_t>(unended.size() - 6 - 3));
    unended.back() = 'x';
    EXPECT_EQ(CreateDeviceFontInfo(&pdev, unended), nullptr);
    HeapDestroy(pdev.heap);
}

TEST(DeviceFontsTest, MetricsFollowTheElement)
{
    RmPdev pdev;
    pdev.heap = HeapCreate(0, 8192, 0);
    // Weight 0 is taken as 400, and weight 700 raises the panose weight from 5 to 8. A pitch and
    // family of 0x30 comes out as 0x31, with FIXED_PITCH in the low bits. The flags of the
    // double-byte font come to 0x10482010: those of the fixed font without 0x1000, plus
    // 0x10000000.
    const struct
    {
        const char* name;
        FontBlockSpec spec;
        BYTE pitchAndFamily;
        USHORT weight;
        FLONG info;
        BYTE panoseWeight;
        FWORD average;
    } cases[] = {
        {"variable", {}, 0x22, 400, 0x82010, 5, 556},
        {"fixed",
         {.pitchAndFamily = 0x30, .widths = std::vector<uint16_t>(95, 600)},
         0x31,
         400,
         0x482010 | 0x1000,
         5,
         600},
        {"weight 0", {.weight = 0}, 0x22, 400, 0x82010, 5, 556},
        {"bold", {.weight = 700}, 0x22, 700, 0x82010, 8, 556},
        {"double-byte fixed",
         {.pitchAndFamily = 0x30, .charSet = 128},
         0x31,
         400,
         (0x482010 | 0x1000 | 0x10400000) & ~0x1000u,
         5,
         556},
    };
    // A single-byte font's wide range is that of code page 1252, code by code.
    WCHAR lowest = 0xFFFF;
    WCHAR highest = 0;
    // All 256 codes are walked because the wide values do not rise with the codes: 0x80 is U+20AC,
    // 0x99 is U+2122, yet 0xFF is U+00FF. The bounds start reversed so that the first character
    // sets both.
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        WCHAR wide = 0;
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &c, 1, &wide, 1), 1);
        lowest = std::min(lowest, wide);
        highest = std::max(highest, wide);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DevFontRecord* record = CreateDeviceFontInfo(&pdev, FontBlock(c.spec));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->version, kDevFontVersion);
        // The offsets have different bases: metricsOffset counts from the record, dpwszFaceName
        // and dpFontSim from the metrics, and dpBold from the FONTSIM.
        const auto* m = reinterpret_cast<const IFIMETRICS*>(reinterpret_cast<BYTE*>(record) +
                                                            record->metricsOffset);
        EXPECT_EQ(m->jWinPitchAndFamily, c.pitchAndFamily);
        EXPECT_EQ(m->usWinWeight, c.weight);
        EXPECT_EQ(m->flInfo, c.info);
        EXPECT_EQ(m->panose.bWeight, c.panoseWeight);
        EXPECT_EQ(m->fwdAveCharWidth, c.average);
        EXPECT_EQ(m->fwdUnitsPerEm, 1000);
        EXPECT_EQ(m->fwdWinAscender, 750);
        EXPECT_EQ(m->fwdWinDescender, 950);
        EXPECT_EQ(m->fwdMacLineGap, 100);
        EXPECT_EQ(m->fwdStrikeoutPosition, 350);
        EXPECT_EQ(m->fwdUnderscorePosition, -25);
        EXPECT_EQ(m->wcFirstChar, c.spec.charSet == 128 ? 0 : lowest);
        EXPECT_EQ(m->wcLastChar, c.spec.charSet == 128 ? 0xFFE5 : highest);
        EXPECT_EQ(std::memcmp(m->achVendId, "Unkn", 4), 0);
        const auto* face =
            reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(m) + m->dpwszFaceName);
        EXPECT_EQ(std::u16string(face), u"Helvetica");
        const auto* sim =
            reinterpret_cast<const FONTSIM*>(reinterpret_cast<const BYTE*>(m) + m->dpFontSim);
        const auto* bold =
            reinterpret_cast<const FONTDIFF*>(reinterpret_cast<const BYTE*>(sim) + sim->dpBold);
        // The simulated bold is 300 heavier than the font itself, even for a font that is already
        // bold: 700 gives 1000.
        EXPECT_EQ(bold->usWinWeight, c.weight + 300);
        EXPECT_EQ(bold->fsSelection & FM_SEL_BOLD, FM_SEL_BOLD);
        // There are no kerning pairs here, so the total is the fixed part and the font data; pairs
        // would add their bytes to the same sum.
        EXPECT_EQ(record->totalSize, kDevFontKerningAt + record->dataSize);
    }
    HeapDestroy(pdev.heap);
}

// Kerning pairs become wide characters of the element's character set.
TEST(DeviceFontsTest, KerningPairsTakeTheCharacterSetsCodePage)
{
    RmPdev pdev;
    pdev.heap = HeapCreate(0, 8192, 0);
    // Byte 0x80 tells the code pages apart: U+20AC in 1252 for character set 0, U+0402 in 1251 for
    // character set 204.
    for (const auto& [charSet, wide] : {std::pair<uint8_t, uint16_t>{0, 0x20AC}, {204, 0x0402}}) {
        SCOPED_TRACE(int(charSet));
        FontBlockSpec spec;
        spec.charSet = charSet;
        spec.kerning = {{0x80, 'A', -40}, {'A', 'V', -70}};
        DevFontRecord* record = CreateDeviceFontInfo(&pdev, FontBlock(spec));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->kerningPairs, 2u);
        ASSERT_EQ(record->kerningOffset, kDevFontKerningAt);
        // One element more than kerningPairs: the count leaves out the zero pair that ends the
        // list, though its bytes are part of the record. Three pairs of six bytes make the 18 in
        // the total below.
        DevFontKerningPair pairs[3];
        std::memcpy(pairs, reinterpret_cast<BYTE*>(record) + record->kerningOffset, sizeof(pairs));
        EXPECT_EQ(pairs[0].first, wide);
        EXPECT_EQ(pairs[0].adjustment, -40);
        EXPECT_EQ(pairs[1].second, 'V');
        EXPECT_EQ(pairs[2].first, 0) << "ended by a zero pair";
        EXPECT_EQ(record->totalSize, kDevFontKerningAt + 18 + record->dataSize);
    }
    HeapDestroy(pdev.heap);
}

// The fonts a device offers: neighbours of one name give one font and two names; a family the
// system has is not offered; the default font is the one of setting 384.
TEST(DeviceFontsTest, OfferedFontsAndNamesFromTheDeviceData)
{
    QvTest::CRendplug plugin(QvTest::EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);

    QvTools::CDdWriter writer;
    writer.Header(QvTools::EDdFile::Ddd).identification = "fonts";
    writer.Header(QvTools::EDdFile::Cdd).identification = "fonts";
    FontBlockSpec courier{.key = "Courier", .name = "Courier", .pitchAndFamily = 0x30};
    courier.number = "1003";
    FontBlockSpec courierBold = courier;
    courierBold.weight = 700;
    FontBlockSpec dejavu{.key = "DejaVu Sans", .name = "DejaVu Sans"};
    // The order matters: the two Courier entries share a name and stand side by side, so they give
    // one font. The default spec in front is Helvetica.
    const std::vector<FontBlockSpec> fonts = {FontBlockSpec{}, courier, courierBold, dejavu};
    for (size_t i = 0; i < fonts.size(); ++i) {
        QvTools::DdFontSpec font;
        font.name.text = fonts[i].key;
        font.data = FontBlock(fonts[i]);
        writer.AddFont(QvTools::kDdFileCdd, static_cast<uint16_t>(i + 1), font);
    }
    auto bytes = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
    QvTest::WriteHostFile(u"C:\\Plugin\\fonts.DDD", bytes(writer.Build(QvTools::EDdFile::Ddd)));
    QvTest::WriteHostFile(u"C:\\Plugin\\fonts.cdd", bytes(writer.Build(QvTools::EDdFile::Cdd)));

    RmPdev pdev;
    pdev.magic = pdev.closingMagic = kRmPdevMagic;
    pdev.heap = HeapCreate(0, 8192, 0);
    pdev.deviceData = std::make_unique<DeviceData>();
    ASSERT_EQ(
        OpenDeviceDataFiles(u"C:\\Plugin\\fonts.DDD", &pdev.deviceData->ddd, &pdev.deviceData->cdd),
        kDdOk);
    ASSERT_EQ(LoadDeviceFonts(&pdev), 1);
    ASSERT_EQ(pdev.deviceFontCount, 2u) << "Courier once, DejaVu Sans is installed";
    // The lengths cover the name with its two quotes, 9 + 2 and 7 + 2; the rest of the description
    // is left open.
    EXPECT_EQ(DescribeDeviceFont(&pdev, 0).substr(0, 11), "\"Helvetica\"");
    EXPECT_EQ(DescribeDeviceFont(&pdev, 1).substr(0, 9), "\"Courier\"");
    EXPECT_EQ(DeviceFontWidth(&pdev, 0, 'A'), 556);
    // LookupCharWidth answers 0xFFFF for a code without a width; this call puts a usable width in
    // its place.
    EXPECT_EQ(DeviceFontWidth(&pdev, 0, 10), 556) << "outside the codes: the default's width";
    // The names keep an entry for each of the four elements, also for the installed family, so
    // index 2 is the bold Courier that gave no font of its own.
    EXPECT_EQ(pdev.fontNameCount, 4u);
    EXPECT_EQ(pdev.fontNames[2]->weight, 700);
    DEVINFO dev{};
    EXPECT_EQ(FillDefaultDeviceFont(&pdev, &dev), 0) << "the built-in 0 names none of them";
    (void)FreeDeviceData(pdev.deviceData);
    HeapDestroy(pdev.heap);
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

// The sample's enable: its two fonts, Helvetica the default, none when setting 292 says so.
TEST(DeviceFontsTest, TheSampleOffersItsFontsUnlessSwitchedOff)
{
    QvTest::CRendplug plugin;
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    EXPECT_EQ(device->dev.cFonts, 2u);
    EXPECT_EQ(std::u16string(device->dev.lfDefaultFont.lfFaceName), u"Helvetica");
    // 600 dots per inch times 100 tenths of a point, over 720 tenths per inch, is 83.3 and is cut
    // to 83. The minus sign makes lfHeight the height of the characters rather than of the cell.
    EXPECT_EQ(device->dev.lfDefaultFont.lfHeight, -(600 * 100 / 720));
    EXPECT_EQ(std::u16string(device->dev.lfAnsiFixFont.lfFaceName), u"Courier");
    EXPECT_EQ(device->dev.lfAnsiFixFont.lfPitchAndFamily, 0x31);
    EXPECT_EQ(std::u16string(device->dev.lfAnsiVarFont.lfFaceName), u"Helvetica");
    EXPECT_EQ(plugin.Disable(*device), S_OK);
}

// The glyph sets: the shared one for every face, the Shift-JIS one of the resource DLL for
// character set 128; a resource short of its handles gives none.
TEST(DeviceFontsTest, GlyphSetsByCharacterSet)
{
    // The head is 16 bytes, with the glyph count at 8 and the run count at 12; two runs of eight
    // bytes follow at 16 and 24, then the handles from 32. Writing at the end of the vector makes
    // it longer, and the resize fills up the second run.
    std::vector<uint8_t> resource(16, 0);
    Put32(resource, 4, GS_16BIT_HANDLES);
    Put32(resource, 8, 3);
    Put32(resource, 12, 2);
    Put16(resource, 16, 0x41);
    Put16(resource, 18, 2);
    Put16(resource, 24, 0xFF61);
    Put16(resource, 26, 1);
    resource.resize(32, 0);
    // The handles of both runs lie one after another: the first run takes two, so the second
    // begins with the third handle, 0xA1.
    for (uint32_t handle : {0x41u, 0x42u, 0xA1u})
        Put32(resource, resource.size(), handle);
    FD_GLYPHSET* set = MakeGlyphSetFromResource(resource);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->cRuns, 2u);
    EXPECT_EQ(set->cGlyphsSupported, 3u);
    EXPECT_EQ(set->awcrun[1].wcLow, 0xFF61);
    EXPECT_EQ(set->awcrun[1].phg[0], 0xA1u);
    EXPECT_EQ(set->awcrun[0].phg[1], 0x42u);
    GlobalFree(set);
    std::vector<uint8_t> shortOfHandles(resource.begin(), resource.end() - 2);
    EXPECT_EQ(MakeGlyphSetFromResource(shortOfHandles), nullptr);
    // At eight bytes a run this count asks for 0x3FFFFFFF8 bytes, which does not fit in 32 bits,
    // and it must still be refused. The true count is put back afterwards because the same bytes
    // go into the resource DLL.
    Put32(resource, 12, 0x7FFFFFFF);
    EXPECT_EQ(MakeGlyphSetFromResource(resource), nullptr) << "runs past the resource";

    Put32(resource, 12, 2);
    ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    QvTest::CRendplug plugin(QvTest::EPluginSource::InProcess);
    ASSERT_TRUE(plugin.Loaded());
    auto device = plugin.NewDevice();
    ASSERT_EQ(plugin.Enable(*device), S_OK);
    RmPdev pdev;
    pdev.heap = HeapCreate(0, 8192, 0);
    DevFontRecord* fonts[2] = {CreateDeviceFontInfo(&pdev, FontBlock({})),
                               CreateDeviceFontInfo(&pdev, FontBlock({.charSet = 128}))};
    pdev.deviceFonts = CHeapBlock<DevFontRecord*>(nullptr, fonts); // borrowed: no heap frees it
    pdev.deviceFontCount = 2;
    // Faces count from 1: face 1 is fonts[0] and face 2 is fonts[1], so 0 and 3 give no set below.
    FD_GLYPHSET* shared = GetFontGlyphSet(&pdev, 1);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(GetFontGlyphSet(&pdev, 1), shared) << "made once";
    EXPECT_EQ(shared->cGlyphsSupported, 256u);
    // The Shift-JIS set from the resource DLL the render devices hold.
    QvEmu::CResourceModuleBuilder strings;
    ASSERT_TRUE(strings.AddResource(u"#260", u"#6", 0x0409,
                                    std::as_bytes(std::span(resource.data(), resource.size()))));
    ASSERT_TRUE(strings.Save(u"C:\\Plugin\\QVRmStr.dll"));
    // This value names the DLL for AcquireResourceModule, so the file and the printer setting have
    // to be in place before that call.
    ASSERT_TRUE(SetPrinterDataString(plugin.Printer(), u"", u"ResourseStringdll", u"QVRmStr.dll"));
    ASSERT_TRUE(
        AcquireResourceModule(static_cast<COemPDEVUni*>(QvTest::CRendplug::OemPdev(*device))));
    FD_GLYPHSET* shiftJis = GetFontGlyphSet(&pdev, 2);
    ReleaseResourceModule();
    // The set is read after the module was released, so it must not depend on the module's memory.
    ASSERT_NE(shiftJis, nullptr);
    EXPECT_NE(shiftJis, shared);
    EXPECT_EQ(shiftJis->cRuns, 2u);
    EXPECT_EQ(GetFontGlyphSet(&pdev, 3), nullptr);
    EXPECT_EQ(GetFontGlyphSet(&pdev, 0), nullptr);
    HeapDestroy(pdev.heap);
    EXPECT_EQ(plugin.Disable(*device), S_OK);
    RmProcessDetach();
}

} // namespace

namespace {

// The core's font-data query, through the hook table the core takes, for the sample's two fonts
// at 100 pixels per em: 28.4 values rounded to whole pixels.
class FontDataTest : public testing::Test
{
protected:
    // A fatal failure here skips the test body, so each test can rely on the hook and on two
    // fonts. The hook is found by its index, not by its place in the table.
    void SetUp() override
    {
        ASSERT_TRUE(m_plugin.Loaded());
        DRVENABLEDATA table{};
        ASSERT_EQ(m_plugin.Oem().EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table),
                  S_OK);
        for (ULONG i = 0; i < table.c; ++i)
            if (table.pdrvfn[i].iFunc == INDEX_DrvQueryFontData)
                m_hook = reinterpret_cast<PFN_DrvQueryFontData>(table.pdrvfn[i].pfn);
        ASSERT_NE(m_hook, nullptr);
        m_device = m_plugin.NewDevice();
        ASSERT_EQ(m_plugin.Enable(*m_device), S_OK);
        ASSERT_EQ(m_device->dev.cFonts, 2u);
    }
    void TearDown() override
    {
        // TearDown also runs after SetUp has failed, when there may be no device yet.
        if (m_device) {
            EXPECT_EQ(m_plugin.Disable(*m_device), S_OK);
        }
    }

    // Goes through the table's function pointer, with the device's DEVOBJ as the DHPDEV. The
    // defaults pass no buffer and size 0, which for QFD_MAXEXTENTS asks for the size needed.
    LONG Query(FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer = nullptr,
               ULONG size = 0)
    {
        return m_hook(reinterpret_cast<DHPDEV>(&m_device->devobj), font, mode, glyph, data, buffer,
                      size);
    }
    RmPdev* Render() { return QvTest::CRendplug::OemPdev(*m_device)->RenderPdev(); }

    // Declared before the device, so that the device is destroyed first, while the plug-in is
    // still there.
    QvTest::CRendplug m_plugin;
    std::unique_ptr<QvTest::CTestDevice> m_device;
    PFN_DrvQueryFontData m_hook = nullptr;
};

TEST_F(FontDataTest, GlyphDataOfEachFaceAndTurn)
{
    constexpr double kQuarterTurn = 1.5707963267948966;
    // Advances are rounded to whole pixels before they become 28.4: 66.7 gives 67 x 16 = 1072, not
    // 1067. The missing code takes 527 units, 52.7 pixels, so 53 x 16 = 848. The quarter turn
    // changes the direction to {0, -1}, upward as y grows downward, while advance and ink extents
    // stay as they were.
    const struct
    {
        const char* name;
        ULONG face;
        double angle;
        HGLYPH glyph;
        FIX advance; // 28.4
        POINTL direction;
        FIX inkTop, inkBottom;
    } cases[] = {
        // Helvetica: 667 units of 1000 at 100 pixels are 66.7 pixels, 67 whole; ascender 750,
        // descender 950.
        {"a letter", 1, 0, 'A', 67 * 16, {1, 0}, 75 * 16, -95 * 16},
        {"the space", 1, 0, ' ', 28 * 16, {1, 0}, 75 * 16, -95 * 16},
        {"a code it has no width for: the average 527",
         1,
         0,
         0x2000,
         53 * 16,
         {1, 0},
         75 * 16,
         -95 * 16},
        {"turned a quarter", 1, kQuarterTurn, 'A', 67 * 16, {0, -1}, 75 * 16, -95 * 16},
        // Courier: 600 units, ascender 800, descender 1000.
        {"fixed pitch", 2, 0, 'i', 60 * 16, {1, 0}, 80 * 16, -100 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = QvEmu::MakeDeviceFontObject(c.face, 100, 100, c.angle);
        GLYPHDATA data;
        std::memset(&data, 0xCD, sizeof(data));
        EXPECT_EQ(Query(font.get(), QFD_GLYPHANDBITMAP, c.glyph, &data), 0);
        EXPECT_EQ(data.hg, c.glyph);
        EXPECT_EQ(data.gdf.pgb, nullptr) << "the printer draws the glyph";
        EXPECT_EQ(data.fxD, c.advance);
        EXPECT_EQ(data.fxAB, c.advance);
        EXPECT_EQ(data.fxA, 0);
        EXPECT_EQ(data.fxInkTop, c.inkTop);
        EXPECT_EQ(data.fxInkBottom, c.inkBottom);
        // Moving 28.4 up by 28 gives 32 fraction bits: 1072 << 28 is 67 x 2^32. The factor is a
        // LONGLONG so that the shift is done in 64 bits.
        EXPECT_EQ(data.ptqD.x.QuadPart, LONGLONG{c.direction.x} * c.advance << 28);
        EXPECT_EQ(data.ptqD.y.QuadPart, LONGLONG{c.direction.y} * c.advance << 28);
    }
    const auto font = QvEmu::MakeDeviceFontObject(1, 100, 100);
    EXPECT_EQ(Query(font.get(), QFD_GLYPHANDBITMAP, 'A', nullptr), 0) << "nothing to fill";
}

TEST_F(FontDataTest, MaximumExtentsOfEachFace)
{
    const struct
    {
        const char* name;
        ULONG face;
        LONG fixedWidth;
        LONG externalLeading, internalLeading; // 28.4
        FIX ascender, descender;
    } cases[] = {
        // Helvetica at 12 points (600 dpi): a leading of 2 points (16 pixels) less the external
        // leading of (750 + 950 - 1000) / 1000 em = 70 pixels, so none.
        {"variable pitch", 1, 0, 70 * 16, 0, 75 * 16, 95 * 16},
        // Courier: fixed pitch has no leadings, its widest character is its width.
        {"fixed pitch", 2, 60, 0, 0, 80 * 16, 100 * 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto font = QvEmu::MakeDeviceFontObject(c.face, 100, 100);
        FD_DEVICEMETRICS m;
        std::memset(&m, 0xCD, sizeof(m));
        EXPECT_EQ(Query(font.get(), QFD_MAXEXTENTS, 0, nullptr, &m, sizeof(m)), 124);
        EXPECT_EQ(m.flRealizedType, 0u);
        EXPECT_FLOAT_EQ(m.pteBase.x, 1);
        EXPECT_FLOAT_EQ(m.pteBase.y, 0);
        EXPECT_FLOAT_EQ(m.pteSide.x, 0);
        EXPECT_FLOAT_EQ(m.pteSide.y, -1);
        // lD is 60 for Courier, where one width serves all glyphs, and 0 for Helvetica, whose
        // glyphs are measured one by one.
        EXPECT_EQ(m.lD, c.fixedWidth);
        EXPECT_EQ(m.cxMax, c.face == 1 ? 100u : 60u);
        EXPECT_EQ(m.fxMaxAscender, c.ascender);
        // The descender is positive here, while the glyph data gives the ink bottom as a negative
        // number.
        EXPECT_EQ(m.fxMaxDescender, c.descender);
        EXPECT_EQ(m.lNonLinearExtLeading, c.externalLeading);
        EXPECT_EQ(m.lNonLinearIntLeading, c.internalLeading);
        // Underline 2.5 pixels below the baseline, strikeout 35 above, both 5 pixels thick.
        EXPECT_EQ(m.ptlUnderline1.x, 0);
        // Device y grows downward, so the underline is positive and the strikeout negative; 2.5 is
        // rounded to 3.
        EXPECT_EQ(m.ptlUnderline1.y, 3);
        EXPECT_EQ(m.ptlStrikeOut.y, -35);
        EXPECT_EQ(m.ptlULThickness.y, 5);
        EXPECT_EQ(m.ptlSOThickness.y, 5);
    }
    const auto font = QvEmu::MakeDeviceFontObject(1, 100, 100);
    // A missing buffer is no error but a question for the size. A buffer that is there and one
    // byte short fails, as the next test shows.
    EXPECT_EQ(Query(font.get(), QFD_MAXEXTENTS, 0, nullptr), 124) << "the size it needs";
}

// Bad faces, records and buffers fail with ERROR_INVALID_PARAMETER; a device without its font
// table, a font without a transform and other modes fail without an error code.
TEST_F(FontDataTest, QueriesThatFail)
{
    const auto helvetica = QvEmu::MakeDeviceFontObject(1, 100, 100);
    const auto face0 = QvEmu::MakeDeviceFontObject(0, 100, 100);
    const auto face3 = QvEmu::MakeDeviceFontObject(3, 100, 100);
    // Face 1 is a valid face, so it is the missing transform that makes this query fail.
    FONTOBJ untransformed{};
    untransformed.iFace = 1;
    GLYPHDATA data{};
    FD_DEVICEMETRICS metrics{};
    DEVOBJ disabled{};
    // A null pdev stands for the fixture's device. 123 is one byte below the 124 the metrics need.
    const struct
    {
        const char* name;
        DHPDEV pdev;
        FONTOBJ* font;
        ULONG mode;
        ULONG size;
        DWORD error;
    } cases[] = {
        {"face 0", nullptr, face0.get(), QFD_GLYPHANDBITMAP, 0, ERROR_INVALID_PARAMETER},
        {"one above the font count", nullptr, face3.get(), QFD_MAXEXTENTS, 124,
         ERROR_INVALID_PARAMETER},
        {"no font object", nullptr, nullptr, QFD_GLYPHANDBITMAP, 0, ERROR_INVALID_PARAMETER},
        {"a device without a render record", reinterpret_cast<DHPDEV>(&disabled), helvetica.get(),
         QFD_GLYPHANDBITMAP, 0, ERROR_INVALID_PARAMETER},
        {"a block short of the metrics", nullptr, helvetica.get(), QFD_MAXEXTENTS, 123,
         ERROR_INVALID_PARAMETER},
        {"outlines", nullptr, helvetica.get(), QFD_GLYPHANDOUTLINE, 0, 0},
        {"a font the engine did not make", nullptr, &untransformed, QFD_MAXEXTENTS, 124, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each time, or a code left by the case before could pass for this one and hide
        // that a failure sets none.
        SetLastError(0);
        const DHPDEV pdev =
            c.pdev != nullptr ? c.pdev : reinterpret_cast<DHPDEV>(&m_device->devobj);
        PVOID buffer = c.mode == QFD_MAXEXTENTS ? static_cast<PVOID>(&metrics) : nullptr;
        EXPECT_EQ(static_cast<ULONG>(m_hook(pdev, c.font, c.mode, 'A', &data, buffer, c.size)),
                  0xFFFFFFFFu);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // The font table gone, the count left: no answer, no error code.
    RmPdev* pdev = Render();
    // Moved out with the count still 2, so the face number passes and the missing table is what
    // stops the query. Up to the move back there are only EXPECTs: an ASSERT would return early
    // and destroy the table while the device is still enabled.
    CHeapBlock<DevFontRecord*> table = std::move(pdev->deviceFonts);
    SetLastError(0);
    EXPECT_EQ(static_cast<ULONG>(Query(helvetica.get(), QFD_GLYPHANDBITMAP, 'A', &data)),
              0xFFFFFFFFu);
    EXPECT_EQ(GetLastError(), 0u);
    pdev->deviceFonts = std::move(table);
}

// The hook traces the face it was asked about and its answer.
TEST(FontDataTraceTest, TheHookTracesTheFaceAndTheAnswer)
{
    constexpr char16_t kLog[] = u"C:\\DEBUG_LOG\\WIN2000\\DDI_UM_TRACE_LOG.txt";
    ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
    {
        // The inner scope ends the plug-in before RmProcessDetach, and the log is read after that.
        QvTest::CRendplug plugin(QvTest::EPluginSource::InProcess);
        ASSERT_TRUE(plugin.Loaded());
        auto device = plugin.NewDevice();
        ASSERT_EQ(plugin.Enable(*device), S_OK);
        const std::u16string cfg = QvEmu::DriverFolder() + u"\\QVVantorC7.cfg";
        // The zero written in the literal and the literal's own closing zero make the double end
        // that the list of keys needs.
        ASSERT_TRUE(WritePrivateProfileSectionW(u"LOG", u"Log=3\0", cfg.c_str()));
        // The file is written first, then the old trace state is dropped and the setting read, all
        // before the hook runs.
        ResetTraceState();
        ASSERT_EQ(LoadTraceConfig(plugin.Printer()), 1);
        DRVENABLEDATA table{};
        ASSERT_EQ(plugin.Oem().EnableDriver(DDI_DRIVER_VERSION_NT5_01, sizeof(table), &table),
                  S_OK);
        for (ULONG i = 0; i < table.c; ++i)
            if (table.pdrvfn[i].iFunc == INDEX_DrvQueryFontData) {
                const auto hook = reinterpret_cast<PFN_DrvQueryFontData>(table.pdrvfn[i].pfn);
                const auto font = QvEmu::MakeDeviceFontObject(2, 100, 100);
                EXPECT_EQ(hook(reinterpret_cast<DHPDEV>(&device->devobj), font.get(),
                               QFD_MAXEXTENTS, 0, nullptr, nullptr, 0),
                          124);
            }
        EXPECT_EQ(plugin.Disable(*device), S_OK);
    }
    RmProcessDetach();
    const std::string log = QvTest::ReadHostFile(kLog);
    // These lines have to follow one another without a gap. The search text stops before the time,
    // which differs from run to run.
    EXPECT_NE(log.find("IN <<DrvQueryFontData\nIN <<Font Face = 2\n"
                       "OUT>>DrvQueryFontData RetValue = 124\n"
                       "OUT>>DrvQueryFontData -> Calling Time"),
              std::string::npos)
        << log;
}

} // namespace
