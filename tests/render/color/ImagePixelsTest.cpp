// Image pixels through the colour engine: which blits continue the image before, the conversion
// of rows and palettes, and palette bands expanded to red-green-blue.
#include "render/color/ImagePixels.h"

#include <gtest/gtest.h>

#include <vector>

#include "render/color/ColorEngine.h"

namespace {

using namespace Qvpf;

// The expected numbers show three outcomes: 6 starts an image anew, 7 continues the one before, 8
// is a blit that is not followed. In the second case 100 x 20 gives 6 and 100 x 7 gives 7 by its
// width; 50 x 7 then gives 6 although the height matches, since the width was already chosen.
TEST(ImagePixelsTest, BlitsContinueTheImageBySharedWidthOrHeight)
{
    struct Blit
    {
        uint32_t a, b, bits = 24;
        uint8_t rop = 0xCC;
        uint32_t kind = kContinuationSourceKind;
        int expected;
    };
    const struct
    {
        const char* name;
        std::vector<Blit> blits;
    } cases[] = {
        {"bands of one width continue", {{100, 20, 24, 0xCC, 2, 6}, {100, 20, 24, 0xCC, 2, 7},
                                         {100, 7, 24, 0xCC, 2, 7}, {100, 9, 24, 0xCC, 2, 7}}},
        {"then only the width is followed",
         {{100, 20, 24, 0xCC, 2, 6}, {100, 7, 24, 0xCC, 2, 7}, {50, 7, 24, 0xCC, 2, 6}}},
        {"bands of one height continue and the width is let go",
         {{100, 20, 24, 0xCC, 2, 6}, {60, 20, 24, 0xCC, 2, 7}, {30, 20, 24, 0xCC, 2, 7}}},
        {"a different size starts anew", {{100, 20, 24, 0xCC, 2, 6}, {90, 30, 24, 0xCC, 2, 6}}},
        {"another ROP is not followed", {{100, 20, 24, 0xCC, 2, 6}, {100, 20, 24, 0x66, 2, 8},
                                         {100, 20, 24, 0xCC, 2, 6}}},
        {"nor another depth or source kind",
         {{100, 20, 2, 0xCC, 2, 8}, {100, 20, 24, 0xCC, 1, 8}, {100, 20, 8, 0xCC, 2, 6}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each case, since an answer depends on the blits seen before. After
        // the blit with ROP 0x66 gives 8, the same 100 x 20 as at first gives 6 and not 7, so an
        // unfollowed blit also ends the image before it.
        ImageContinuation record;
        for (size_t i = 0; i < c.blits.size(); ++i) {
            const Blit& b = c.blits[i];
            // The source kind goes before the ROP here, while the rows list the ROP first.
            EXPECT_EQ(TrackImageContinuation(&record, b.a, b.b, b.bits, b.kind, b.rop), b.expected)
                << "blit " << i;
        }
    }
    EXPECT_EQ(TrackImageContinuation(nullptr, 1, 1, 24, 2, 0xCC), -1);
}

TEST(ImagePixelsTest, GreyOutputWeighsBlueGreenRed)
{
    RmColorEngine engine;
    engine.bandFlags = kBandGrey;
    const uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    uint8_t grey[4] = {};
    // Two rows of two pixels, six bytes each with no padding between them: the third pixel is read
    // from byte 6. The output is one byte per pixel. The weights 28, 151 and 77 add up to 256, and
    // the division drops the remainder: 255 x 28 / 256 is 27.9 and gives 27.
    EXPECT_EQ(ConvertImagePixels(nullptr, &engine, pixels, grey, 2, 2, nullptr, nullptr, 0,
                                 kPixelsDirect, 24, true),
              2);
    EXPECT_EQ(grey[0], 27);  // blue 255 x 28 / 256
    EXPECT_EQ(grey[1], 150); // green 255 x 151 / 256
    EXPECT_EQ(grey[2], 76);  // red 255 x 77 / 256
    EXPECT_EQ(grey[3], (10 * 28 + 20 * 151 + 30 * 77) / 256);

    // Without a step the pixels are copied.
    engine.bandFlags = 0;
    uint8_t copy[12] = {};
    // The return value tells the two ways apart: 1 for copied pixels, 2 for converted ones.
    EXPECT_EQ(ConvertImagePixels(nullptr, &engine, pixels, copy, 4, 1, nullptr, nullptr, 0,
                                 kPixelsDirect, 24, false),
              1);
    EXPECT_EQ(std::vector<uint8_t>(copy, copy + 12), std::vector<uint8_t>(pixels, pixels + 12));
}

TEST(ImagePixelsTest, PalettesConvertInsteadOfTheirPixelsAndMonochromeStays)
{
    RmColorEngine engine;
    const uint8_t palette[] = {0, 0, 0, 255, 255, 255};
    uint8_t out[6] = {};
    // The pixel pointers are null, so the call has to work on the palette alone. Its two entries
    // become one grey byte each: out[1] is 255, where three bytes an entry would leave 0 there.
    EXPECT_EQ(ConvertImagePixels(nullptr, &engine, nullptr, nullptr, 8, 1, palette, out, 2,
                                 kPixelsPalette, 1, true),
              2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_NE(engine.bandFlags & kBandGrey, 0) << "the monochrome bit stays for the next image";
}

TEST(ImagePixelsTest, ConversionRefusesWhatItCannotTake)
{
    RmColorEngine engine;
    uint8_t buffer[3] = {};
    const struct
    {
        uint32_t width, rows, type, bits;
        bool buffers;
        int expected;
    } cases[] = {
        {65536, 1, kPixelsDirect, 24, true, -5},
        {1, 65536, kPixelsDirect, 24, true, -5},
        {1, 1, kPixelsDirect, 32, true, -1},
        {1, 1, kPixelsPalette, 24, true, -1},
        {1, 1, 5, 24, true, -1},
        {1, 1, kPixelsDirect, 24, false, -1},
    };
    // The buffer holds one 24-bit pixel, enough for the 1 x 1 cases. For 65536 pixels it is far
    // too short, so that size must be refused before a pixel is touched. Sizes give -5, the other
    // refusals -1.
    for (const auto& c : cases)
        EXPECT_EQ(ConvertImagePixels(nullptr, &engine, c.buffers ? buffer : nullptr,
                                     c.buffers ? buffer : nullptr, c.width, c.rows, nullptr,
                                     nullptr, 0, c.type, c.bits, false),
                  c.expected)
            << c.width << " x " << c.rows << ", type " << c.type << ", " << c.bits << " bits";
}

TEST(ImagePixelsTest, PaletteBandsExpandHighBitsFirst)
{
    // Entry i is {i, 10 + i, 20 + i}.
    std::vector<uint8_t> palette;
    for (uint8_t i = 0; i < 16; ++i)
        palette.insert(palette.end(), {i, static_cast<uint8_t>(10 + i), static_cast<uint8_t>(20 + i)});
    // 0x3A splits into 3 and 10; 0x50 gives 5, and its low half is unused as the row has three
    // pixels. With one bit, 0xA0 is 1, 0, 1 and five zeros, and the last two pixels are the top
    // bits of 0x40, 0 and 1.
    const struct
    {
        uint32_t bits, width;
        std::vector<uint8_t> pixels;
        std::vector<uint8_t> indices;
    } cases[] = {
        {4, 3, {0x3A, 0x50}, {3, 10, 5}},
        {1, 10, {0xA0, 0x40}, {1, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {8, 2, {7, 15}, {7, 15}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        BandPixels header;
        header.bitsPerPixel = c.bits;
        header.width = c.width;
        header.rows = 1;
        header.byteCount = static_cast<uint32_t>(c.pixels.size());
        header.paletteEntries = 16;
        header.palette = palette.data();
        std::vector<uint8_t> rgb(c.width * 3);
        BandPixels out;
        ASSERT_EQ(ExpandPaletteBand(header, c.pixels.data(), &out,
                                    static_cast<uint32_t>(rgb.size()), rgb.data()),
                  0);
        std::vector<uint8_t> expected;
        for (uint8_t i : c.indices)
            expected.insert(expected.end(), palette.begin() + 3 * i, palette.begin() + 3 * i + 3);
        EXPECT_EQ(rgb, expected);
        EXPECT_EQ(out.pixelType, kPixelsDirect);
        EXPECT_EQ(out.bitsPerPixel, 24u);
        EXPECT_EQ(out.byteCount, rgb.size());
        EXPECT_EQ(out.palette, nullptr);
        EXPECT_EQ(out.paletteEntries, 0u);

        // An output of another size is left alone.
        std::vector<uint8_t> small(rgb.size() - 3, 0xEE);
        EXPECT_EQ(ExpandPaletteBand(header, c.pixels.data(), &out,
                                    static_cast<uint32_t>(small.size()), small.data()),
                  -1);
        EXPECT_EQ(small, std::vector<uint8_t>(rgb.size() - 3, 0xEE));
    }
    BandPixels twoBits;
    twoBits.bitsPerPixel = 2;
    twoBits.width = 4;
    twoBits.rows = 1;
    // Four pixels of two bits fill one byte and would expand to twelve, so the sizes given here
    // agree with each other.
    twoBits.byteCount = 1;
    twoBits.palette = palette.data();
    uint8_t pixels[1] = {}, rgb[12] = {};
    BandPixels out;
    EXPECT_EQ(ExpandPaletteBand(twoBits, pixels, &out, 12, rgb), -1);
}

} // namespace
