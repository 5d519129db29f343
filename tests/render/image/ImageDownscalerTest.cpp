// Photographs reduced by area averaging: the reduced sizes, the area tables and every output
// pixel against a box filter over the source.
#include "render/image/ImageDownscaler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "render/base/RmPdev.h"
#include "render/settings/RmSettings.h"
#include "tests/render/CoreAnswers.h"

namespace {

using namespace Qvpf;

TEST(ImageDownscalerTest, ReducedSizesFollowTheTargetResolutionWithinTheRatio)
{
    const struct
    {
        uint32_t sw, sh, tw, th, rx, ry, target;
        LONG w, h;
    } cases[] = {
        // A 4000 x 3000 photo 1 inch wide at 600 dpi, sent at 300.
        {4000, 3000, 600, 450, 600, 600, 300, 300, 225},
        // 20 times its target at the target resolution: only source / 14 + 1.
        {2000, 2000, 200, 200, 600, 600, 300, 143, 143},
        // Uneven resolutions reduce each way by its own.
        {1000, 1000, 600, 300, 600, 300, 150, 150, 150},
        // Never below one pixel, never above the source.
        {10, 10, 1, 1, 600, 600, 1, 1, 1},
        {100, 80, 1200, 1200, 600, 600, 300, 100, 80},
    };
    for (const auto& c : cases) {
        const SIZEL s = ComputeDownscaledSize(c.sw, c.sh, c.tw, c.th, c.rx, c.ry, c.target);
        EXPECT_EQ(s.cx, c.w) << c.sw << " x " << c.sh;
        EXPECT_EQ(s.cy, c.h) << c.sw << " x " << c.sh;
    }
}

TEST(ImageDownscalerTest, ReductionAppliesOnlyToDeepSourcesWithItsSettingsOn)
{
    RmPdev pdev;
    QvTest::CCoreAnswers core;
    pdev.deviceModel = &core;
    const auto prepare = [&](int32_t on, int32_t target, uint32_t bits, SIZEL source) {
        core.ints = {{20, 600}, {21, 600}, {350, target}, {1302, on}};
        CacheRmSettings(&pdev, false);
        SIZEL reduced{};
        const bool applies = PrepareImageDownscale(&pdev, bits, source, SIZEL{600, 450}, &reduced);
        return applies ? reduced : SIZEL{0, 0};
    };
    EXPECT_EQ(prepare(1, 300, 24, {4000, 3000}).cx, 300);
    EXPECT_EQ(prepare(1, 300, 32, {4000, 3000}).cy, 225);
    EXPECT_EQ(prepare(1, 300, 16, {4000, 3000}).cx, 300);
    EXPECT_EQ(prepare(1, 300, 8, {4000, 3000}).cx, 0) << "palette sources are not reduced";
    EXPECT_EQ(prepare(0, 300, 24, {4000, 3000}).cx, 0) << "switched off";
    EXPECT_EQ(prepare(1, 0, 24, {4000, 3000}).cx, 0) << "no target resolution";
    EXPECT_EQ(prepare(1, 300, 24, {200, 100}).cx, 0) << "already below the target";
}

TEST(ImageDownscalerTest, AreaTablesSplitSourcePixelsAtTheirEdges)
{
    // 5 into 2: source pixel 2 is shared half and half.
    EXPECT_EQ(BuildAreaTable(5, 2),
              (std::vector<AreaEntry>{{0, 256, 2, 128}, {2, 128, 4, 256}}));
    // 6 into 3: whole pixels, the next start not shared.
    EXPECT_EQ(BuildAreaTable(6, 3),
              (std::vector<AreaEntry>{{0, 256, 1, 256}, {2, 256, 3, 256}, {4, 256, 5, 256}}));
    // 4 into 3: a third of a pixel on each side.
    EXPECT_EQ(BuildAreaTable(4, 3),
              (std::vector<AreaEntry>{{0, 256, 1, 85}, {1, 171, 2, 170}, {2, 86, 3, 256}}));
    EXPECT_TRUE(BuildAreaTable(2, 3).empty()) << "no growth";
}

TEST(ImageDownscalerTest, RatiosPast14AreRefused)
{
    ImageDownscaler scaler;
    EXPECT_EQ(InitDownscaler(&scaler, 141, 10, 10, 10), -1);
    EXPECT_EQ(InitDownscaler(&scaler, 10, 141, 10, 10), -1);
    EXPECT_EQ(InitDownscaler(&scaler, 140, 140, 10, 10), 0);
    EXPECT_EQ(scaler.state, 1);
    FreeDownscaler(&scaler);
    EXPECT_EQ(scaler.state, 0);
}

// The exact area average of the source over each output pixel, per channel.
std::vector<double> BoxFilter(const std::vector<uint8_t>& source, uint32_t sw, uint32_t sh,
                              uint32_t w, uint32_t h)
{
    const auto cover = [](uint32_t i, uint32_t n, uint32_t m, uint32_t k) {
        const double from = double(i) * n / m, to = double(i + 1) * n / m;
        return std::max(0.0, std::min(to, double(k + 1)) - std::max(from, double(k)));
    };
    std::vector<double> out(size_t{w} * h * 3);
    for (uint32_t oy = 0; oy < h; ++oy)
        for (uint32_t ox = 0; ox < w; ++ox)
            for (int c = 0; c < 3; ++c) {
                double sum = 0, weights = 0;
                for (uint32_t y = 0; y < sh; ++y)
                    for (uint32_t x = 0; x < sw; ++x) {
                        const double wgt = cover(ox, sw, w, x) * cover(oy, sh, h, y);
                        sum += wgt * source[(size_t{y} * sw + x) * 3 + c];
                        weights += wgt;
                    }
                out[(size_t{oy} * w + ox) * 3 + c] = sum / weights;
            }
    return out;
}

TEST(ImageDownscalerTest, OutputPixelsAreTheAreaAverageOfTheirSource)
{
    const struct
    {
        uint32_t sw, sh, w, h;
    } sizes[] = {{5, 5, 2, 2}, {7, 9, 3, 4}, {30, 17, 7, 5}, {28, 28, 2, 2},
                 {12, 6, 12, 4} /* only the height */, {13, 4, 5, 4} /* only the width */};
    std::mt19937 random(11);
    for (const auto& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " to " << s.w << "x" << s.h);
        std::vector<uint8_t> source(size_t{s.sw} * s.sh * 3);
        for (uint8_t& b : source)
            b = static_cast<uint8_t>(random());
        ImageDownscaler scaler;
        ASSERT_EQ(InitDownscaler(&scaler, s.sw, s.sh, s.w, s.h), 0);
        std::vector<uint8_t> out;
        for (uint32_t y = 0; y < s.sh; ++y) {
            const uint8_t* row = nullptr;
            const uint32_t n = DownscaleRow(&scaler, source.data() + size_t{y} * s.sw * 3, &row);
            if (n != 0) {
                ASSERT_EQ(n, s.w * 3);
                out.insert(out.end(), row, row + n);
            }
        }
        ASSERT_EQ(out.size(), size_t{s.w} * s.h * 3) << "one output row per row of the table";
        const std::vector<double> expected = BoxFilter(source, s.sw, s.sh, s.w, s.h);
        for (size_t i = 0; i < out.size(); ++i)
            // Weights are whole 256ths of a pixel and each pass rounds.
            ASSERT_NEAR(out[i], expected[i], 1.5) << "byte " << i;
        FreeDownscaler(&scaler);
    }
}

TEST(ImageDownscalerTest, ARowSharedByTwoOutputRowsCountsInBoth)
{
    // 3 rows into 2: the middle row is half of each output row.
    ImageDownscaler scaler;
    ASSERT_EQ(InitDownscaler(&scaler, 1, 3, 1, 2), 0);
    const uint8_t rows[3][3] = {{0, 0, 0}, {200, 200, 200}, {100, 100, 100}};
    const uint8_t* out = nullptr;
    EXPECT_EQ(DownscaleRow(&scaler, rows[0], &out), 0u);
    ASSERT_EQ(DownscaleRow(&scaler, rows[1], &out), 3u);
    EXPECT_EQ(out[0], 67); // (0 x 256 + 200 x 128) / 384
    ASSERT_EQ(DownscaleRow(&scaler, rows[2], &out), 3u);
    EXPECT_EQ(out[0], 133); // (200 x 128 + 100 x 256) / 384
}

} // namespace
