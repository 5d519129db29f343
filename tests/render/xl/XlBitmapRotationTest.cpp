// The finishing rotation: small bitmaps of every depth turned by hand, the buffer kept between
// turns, and bitmaps that stay unturned.
#include <gtest/gtest.h>

#include <vector>

#include "render/xl/XlBitmapRotation.h"

namespace {

using namespace Qvpf;

// A bitmap whose pixel (column i, row j) is p bytes of the value 16 * j + i + 1, rows `stride`
// bytes apart.
std::vector<uint8_t> Numbered(uint32_t width, uint32_t height, uint32_t p, uint32_t stride)
{
    std::vector<uint8_t> bits(size_t{stride} * height, 0xEE);
    for (uint32_t j = 0; j < height; ++j)
        for (uint32_t i = 0; i < width; ++i)
            for (uint32_t k = 0; k < p; ++k)
                bits[j * stride + i * p + k] = static_cast<uint8_t>(16 * j + i + 1);
    return bits;
}

TEST(XlBitmapRotationTest, TurnsClockwiseWithRowsDown)
{
    RotationBuffer buffer;
    for (uint32_t depth : {8u, 16u, 24u, 32u}) {
        SCOPED_TRACE(depth);
        const uint32_t p = depth / 8;
        // 3 x 2 with padded rows: the result is 2 wide and 3 high, packed. Source (0, 0) lands at
        // column 1 of row 0.
        const std::vector<uint8_t> source = Numbered(3, 2, p, 3 * p + 2);
        const uint8_t* result = nullptr;
        ASSERT_EQ(
            RotateBitmap90(3, 2, 3 * p + 2, depth, source.data(), source.size(), &result, &buffer),
            0);
        ASSERT_EQ(result, buffer.block);
        const uint8_t want[3][2] = {{17, 1}, {18, 2}, {19, 3}};
        for (uint32_t row = 0; row < 3; ++row)
            for (uint32_t column = 0; column < 2; ++column)
                for (uint32_t k = 0; k < p; ++k)
                    EXPECT_EQ(result[(row * 2 + column) * p + k], want[row][column])
                        << row << " " << column;
    }
    EXPECT_EQ(buffer.size, 24u) << "the largest turn's size is kept";
    // A smaller turn reuses the block, cleared.
    uint8_t* const block = buffer.block;
    const uint8_t one[] = {9};
    const uint8_t* result = nullptr;
    ASSERT_EQ(RotateBitmap90(1, 1, 1, 8, one, 1, &result, &buffer), 0);
    EXPECT_EQ(buffer.block, block);
    EXPECT_EQ(result[0], 9);
    EXPECT_EQ(result[1], 0);
    FreeRotationBuffer(&buffer);
    EXPECT_EQ(buffer.block, nullptr);
    EXPECT_EQ(buffer.size, 0u);
}

TEST(XlBitmapRotationTest, UnturnableBitmapsStayAsTheyAre)
{
    const std::vector<uint8_t> source = Numbered(3, 2, 3, 9);
    RotationBuffer buffer;
    const uint8_t* result = nullptr;
    const struct
    {
        const char* what;
        uint32_t width, height, stride, depth;
        size_t bytes;
    } cases[] = {
        {"4 bits a pixel", 3, 2, 9, 4, 18},
        {"1 bit a pixel", 3, 2, 9, 1, 18},
        {"rows past the bytes given", 3, 3, 9, 24, 18},
        {"a stride shorter than a row", 3, 2, 8, 24, 18},
        // 65536 x 65536 x 3 bytes: 12 GiB, past what 32 bits can size.
        {"too large to size", 65536, 65536, 196608, 24, 18},
        {"large enough to wrap 32 bits exactly", 65536, 65536, 65536, 8, 18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RotateBitmap90(c.width, c.height, c.stride, c.depth, source.data(), c.bytes,
                                 &result, &buffer),
                  1);
        EXPECT_EQ(result, nullptr);
        EXPECT_EQ(buffer.block, nullptr) << "nothing allocated";
    }
    EXPECT_EQ(RotateBitmap90(3, 2, 9, 24, source.data(), 18, &result, nullptr), 1);
    EXPECT_EQ(RotateBitmap90(3, 2, 9, 24, nullptr, 18, &result, &buffer), 1);
}

} // namespace
