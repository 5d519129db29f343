// Source rows translated a row at a time (palettes as tables, byte moves for the common RGB
// orders) agree with every pixel sent through the translation on its own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "render/image/ImageRowOps.h"
#include "tests/render/image/ImageTestSupport.h"
#include "platform/WinEng.h"
#include "platform/emu/EmuColors.h"

namespace {

using namespace Qvpf;

// A palette as EngCreatePalette takes it: indexed colours (0x00BBGGRR) or the masks of fields.
struct CPalette
{
    ULONG mode = PAL_BGR;
    std::vector<ULONG> colors;
    FLONG red = 0, green = 0, blue = 0;
};

CPalette Bgr()
{
    // The member defaults already describe this palette: PAL_BGR, no colours and zero masks.
    return {};
}

CPalette Rgb()
{
    CPalette p;
    p.mode = PAL_RGB;
    return p;
}

CPalette Indexed(std::vector<ULONG> colors)
{
    // The masks keep their default of 0, as an indexed palette is described by its colours alone.
    return {PAL_INDEXED, std::move(colors)};
}

CPalette Fields(FLONG red, FLONG green, FLONG blue)
{
    return {PAL_BITFIELDS, {}, red, green, blue};
}

HPALETTE Create(CPalette p)
{
    // The palette is taken by value, so the engine gets a pointer to colours this call owns. For
    // the modes without a colour list the count is 0.
    return EngCreatePalette(p.mode, static_cast<ULONG>(p.colors.size()), p.colors.data(), p.red,
                            p.green, p.blue);
}

std::vector<ULONG> RandomColors(size_t n, std::mt19937& random)
{
    std::vector<ULONG> colors(n);
    // Clears the top byte, so each value has the 0x00BBGGRR form of an indexed colour.
    for (ULONG& c : colors)
        c = random() & 0xFFFFFF;
    return colors;
}

ULONG FormatOf(uint32_t bits)
{
    switch (bits) {
    case 1:
        return BMF_1BPP;
    case 4:
        return BMF_4BPP;
    case 8:
        return BMF_8BPP;
    case 16:
        return BMF_16BPP;
    case 24:
        return BMF_24BPP;
    default:
        return BMF_32BPP;
    }
}

// A translation of a case: the engine's between two formats, a driver's own, or none.
struct CCaseXlate
{
    std::shared_ptr<XLATEOBJ> engine;
    // The driver's own object points into this vector. A copied case would still point at the
    // table of the one it was copied from, so each case is built in place and handed on by
    // reference.
    std::vector<ULONG> table;
    XLATEOBJ own{};
    bool none = false;

    // A null result stands for a blit without translation; otherwise the engine's object wins over
    // the driver's whenever one was made.
    XLATEOBJ* Get() { return none ? nullptr : engine ? engine.get() : &own; }
};

TEST(ImageRowOpsTest, RowsOfEverySourceFormatAgreeWithEachPixelTranslated)
{
    // A fixed seed, with a generator whose output the C++ standard defines, gives the same colours
    // and pixels on every run.
    std::mt19937 random(89);
    const std::vector<ULONG> palette16 = RandomColors(16, random);
    const std::vector<ULONG> palette256 = RandomColors(256, random);
    const auto engine = [](CPalette from, CPalette to) {
        // Both palettes are captured by value because the parameters of the outer lambda are gone
        // by the time a case is run.
        return [from, to](CCaseXlate& x) {
            HPALETTE source = Create(from), target = Create(to);
            x.engine = QvEmu::MakeColorTranslation(source, target);
            // The palettes are deleted as soon as the translation exists, so the rest of the case
            // also shows that it works without them.
            EngDeletePalette(source);
            EngDeletePalette(target);
        };
    };
    // A driver's table of 3 entries: the indices past it translate to 0.
    const auto driverTable = [](CCaseXlate& x) {
        x.table = {0x102030, 0x405060, 0x708090};
        // The table has to be filled first, since the object stores the address of its data.
        x.own = XLATEOBJ{0, XO_TABLE, PAL_INDEXED, PAL_BGR, 3, x.table.data()};
    };
    const auto driverPlain = [](CCaseXlate& x) {
        // The types name RGB and BGR, yet the table below expects a plain copy: with no flags and
        // no entries the source value is the result.
        x.own = XLATEOBJ{0, 0, PAL_RGB, PAL_BGR, 0, nullptr};
    };
    const auto none = [](CCaseXlate& x) { x.none = true; };
    // Each row pairs a translation with the class expected for it. The byte-move classes appear
    // only at 24 and 32 bits; a driver table or an indexed target stays PerPixel there too. So do
    // the masks that start at bit 8, because their colour bytes are not the low three.
    const struct
    {
        const char* name;
        uint32_t bits;
        std::function<void(CCaseXlate&)> make;
        ETranslation how;
    } cases[] = {
        {"1-bit palette", 1, engine(Indexed({0x000000, 0xFFFFFF}), Bgr()), ETranslation::PerPixel},
        {"1-bit driver table", 1, driverTable, ETranslation::PerPixel},
        {"4-bit palette", 4, engine(Indexed(palette16), Bgr()), ETranslation::PerPixel},
        {"4-bit short palette", 4, engine(Indexed({0xFF0000, 0x00FF00, 0x0000FF}), Rgb()),
         ETranslation::PerPixel},
        {"4-bit driver table", 4, driverTable, ETranslation::PerPixel},
        {"4-bit none", 4, none, ETranslation::PerPixel},
        {"8-bit palette", 8, engine(Indexed(palette256), Bgr()), ETranslation::PerPixel},
        {"8-bit palette to itself", 8, engine(Indexed(palette256), Indexed(palette256)),
         ETranslation::PerPixel},
        {"8-bit palette to another", 8, engine(Indexed(palette256), Indexed(palette16)),
         ETranslation::PerPixel},
        {"8-bit driver table", 8, driverTable, ETranslation::PerPixel},
        {"16-bit 5-5-5", 16, engine(Fields(0x7C00, 0x03E0, 0x001F), Bgr()), ETranslation::PerPixel},
        {"16-bit 5-6-5", 16, engine(Fields(0xF800, 0x07E0, 0x001F), Rgb()), ETranslation::PerPixel},
        {"16-bit none", 16, none, ETranslation::PerPixel},
        {"24-bit none", 24, none, ETranslation::Copy},
        {"24-bit BGR to BGR", 24, engine(Bgr(), Bgr()), ETranslation::Copy},
        {"24-bit BGR to RGB", 24, engine(Bgr(), Rgb()), ETranslation::SwapRedBlue},
        {"24-bit RGB to BGR", 24, engine(Rgb(), Bgr()), ETranslation::SwapRedBlue},
        {"24-bit RGB to RGB", 24, engine(Rgb(), Rgb()), ETranslation::Copy},
        {"24-bit to a palette", 24, engine(Bgr(), Indexed(palette16)), ETranslation::PerPixel},
        {"24-bit driver table", 24, driverTable, ETranslation::PerPixel},
        {"24-bit driver identity", 24, driverPlain, ETranslation::Copy},
        {"32-bit none", 32, none, ETranslation::DropFourth},
        {"32-bit BGR to BGR", 32, engine(Bgr(), Bgr()), ETranslation::DropFourth},
        {"32-bit BGR to RGB", 32, engine(Bgr(), Rgb()), ETranslation::SwapRedBlue},
        {"32-bit fields to BGR", 32, engine(Fields(0xFF0000, 0xFF00, 0xFF), Bgr()),
         ETranslation::DropFourth},
        {"32-bit fields reversed to BGR", 32, engine(Fields(0xFF, 0xFF00, 0xFF0000), Bgr()),
         ETranslation::SwapRedBlue},
        {"32-bit high fields to BGR", 32, engine(Fields(0xFF000000, 0xFF0000, 0xFF00), Bgr()),
         ETranslation::PerPixel},
        {"32-bit to a palette", 32, engine(Bgr(), Indexed(palette256)), ETranslation::PerPixel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCaseXlate x;
        c.make(x);
        XLATEOBJ* xlate = x.Get();
        ASSERT_TRUE(xlate != nullptr || x.none);
        EXPECT_EQ(ClassifyTranslation(xlate, c.bits), c.how);
        if (c.bits <= 8) {
            // The palette sent: each index through the translation.
            uint8_t entries[3 * 256];
            const uint32_t count = TranslationPalette(xlate, c.bits, entries);
            // The palette covers every index the depth can hold, whatever the size of the table
            // behind it: the 3-entry driver table still gives 16 entries at 4 bits.
            ASSERT_EQ(count, 1u << c.bits);
            for (uint32_t i = 0; i < count; ++i) {
                const ULONG expected = XLATEOBJ_iXlate(xlate, i);
                ASSERT_EQ(entries[3 * i] | entries[3 * i + 1] << 8 | entries[3 * i + 2] << 16,
                          expected & 0xFFFFFF)
                    << "index " << i;
            }
            // At these depths the pixels go out as indices, so only the palette is compared and
            // the row check below is left to 16, 24 and 32 bits.
            continue;
        }
        // Runs of one colour among noise, from x = 3 of a 40-pixel surface.
        constexpr uint32_t kWidth = 33, kHeight = 4, kX = 3;
        QvTest::CTestSurface source(FormatOf(c.bits), 40, kHeight, c.bits);
        // Stretches of 16 bytes alternate between noise and 0x5A. At 32 bits that is four equal
        // pixels after four random ones, so a result reused for equal neighbours must be dropped
        // when the colour changes. The noise also fills the fourth byte of 32-bit pixels.
        for (size_t i = 0; i < source.bits.size(); ++i)
            source.bits[i] = (i / 16) % 2 == 0 ? static_cast<uint8_t>(random()) : 0x5A;
        // The output has no row padding: 33 pixels take 99 bytes, and the next row starts at byte
        // 99.
        std::vector<uint8_t> out(3 * kWidth * kHeight);
        ASSERT_TRUE(GetSourceBits(&source.surface, POINTL{kX, 0}, kWidth, kHeight, xlate, false,
                                  false, out.data()));
        const uint32_t step = c.bits / 8;
        for (uint32_t y = 0; y < kHeight; ++y) {
            for (uint32_t x = 0; x < kWidth; ++x) {
                const uint8_t* p = source.Row(static_cast<int32_t>(y)) + (kX + x) * step;
                // Puts the pixel together low byte first, as the surface stores it: bytes 10 20 30
                // become 0x302010. At 32 bits the fourth byte is included, because a translation
                // with high masks needs it.
                ULONG value = 0;
                for (uint32_t i = 0; i < step; ++i)
                    value |= static_cast<ULONG>(p[i]) << (8 * i);
                const uint8_t* o = out.data() + 3 * (kWidth * y + x);
                // Only the low 24 bits are compared, since three bytes a pixel are written and an
                // untranslated 32-bit value still carries its fourth byte.
                ASSERT_EQ(o[0] | o[1] << 8 | o[2] << 16, XLATEOBJ_iXlate(xlate, value) & 0xFFFFFF)
                    << "pixel " << x << ", row " << y;
            }
        }
    }
}

} // namespace
