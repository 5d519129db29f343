// The block writer of image rows: blocks within the byte bound, rows padded to 4, the first block
// deciding the compression of the whole image, the PackBits padding and the delta seed row.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/image/ImageRows.h"
#include "tests/render/image/ImageTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;
using Bytes = std::vector<uint8_t>;

Bytes Noise(size_t n, uint32_t seed)
{
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(random());
    return out;
}

struct CWritten
{
    QvTest::XlStream stream;
    std::vector<QvTest::SentImage> images;
};

// The rows written as one image (a BeginImage of `width` gray pixels a row around them).
CWritten WriteRows(uint32_t rowBytes, uint32_t rowCount, uint8_t compression, const Bytes& rows,
                   ImageRowsResult* result = nullptr)
{
    CXlTestFrame frame;
    EXPECT_EQ(WriteXlBeginImage(frame.Pdev(), 0, kXlDepth8, static_cast<uint16_t>(rowBytes),
                                static_cast<uint16_t>(rowCount), 10, 10),
              0);
    EXPECT_EQ(WriteImageRows(frame.Pdev(), rowBytes, rowCount, compression, rows.data(), result),
              0);
    CWritten w;
    w.stream = QvTest::ReadXlStream(frame.Output());
    EXPECT_TRUE(w.stream.error.empty()) << w.stream.error;
    w.images = QvTest::SentImages(w.stream);
    return w;
}

TEST(ImageRowsTest, BlocksStayWithinTheByteBound)
{
    // 1,000 x 500 pixels of 24 bits: 3,000-byte rows, 116 rows a block, 36 in the last.
    const Bytes rows = Noise(3000u * 500, 1);
    ImageRowsResult result;
    const CWritten w = WriteRows(3000, 500, kXlCompressNone, rows, &result);
    ASSERT_EQ(w.images.size(), 1u);
    const auto& blocks = w.images[0].blocks;
    ASSERT_EQ(blocks.size(), 5u);
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(blocks[i]->Number(109), 116.0 * i) << "StartLine";
        EXPECT_EQ(blocks[i]->Number(99), i < 4 ? 116 : 36) << "BlockHeight";
        EXPECT_EQ(blocks[i]->data.size(), (i < 4 ? 116u : 36u) * 3000);
        EXPECT_EQ(blocks[i]->Find(110), nullptr) << "PadBytesMultiple stays 4";
    }
    EXPECT_EQ(QvTest::DecodeImageRows(w.images[0], 3000), rows);
    EXPECT_EQ(result.blocks, 5u);
    EXPECT_EQ(result.bytesOut, rows.size());
}

TEST(ImageRowsTest, RowsArePaddedToFourBytes)
{
    const Bytes rows = Noise(10 * 3, 2);
    for (uint8_t compression : {kXlCompressNone, kXlCompressPackBits, kXlCompressDeltaRow}) {
        SCOPED_TRACE(int(compression));
        const CWritten w = WriteRows(10, 3, compression, rows);
        ASSERT_EQ(w.images.size(), 1u);
        const auto decoded = QvTest::DecodeImageRows(w.images[0], 10);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, QvTest::PadRows(rows, 10)) << "10 bytes become 12";
    }
}

TEST(ImageRowsTest, TheFirstBlockDecidesForTheWholeImage)
{
    // Rows of 3,500 bytes: 100 rows a block. A noisy first block sends everything raw, however
    // well the later blocks would pack; a flat first block keeps PackBits for a noisy rest.
    Bytes noisyFirst = Noise(3500u * 100, 3);
    noisyFirst.resize(3500u * 300, 0);
    Bytes flatFirst(3500u * 100, 0x11);
    const Bytes rest = Noise(3500u * 200, 4);
    flatFirst.insert(flatFirst.end(), rest.begin(), rest.end());
    const struct
    {
        const Bytes& rows;
        uint8_t asked, sent;
    } cases[] = {
        {noisyFirst, kXlCompressPackBits, kXlCompressNone},
        {noisyFirst, kXlCompressDeltaRow, kXlCompressNone},
        {flatFirst, kXlCompressPackBits, kXlCompressPackBits},
        {flatFirst, kXlCompressDeltaRow, kXlCompressDeltaRow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.asked) << " asked");
        ImageRowsResult result;
        const CWritten w = WriteRows(3500, 300, c.asked, c.rows, &result);
        ASSERT_EQ(w.images.size(), 1u);
        ASSERT_EQ(w.images[0].blocks.size(), 3u);
        for (const auto* block : w.images[0].blocks)
            EXPECT_EQ(block->Number(101), c.sent);
        EXPECT_EQ(result.compression, c.sent);
        EXPECT_EQ(QvTest::DecodeImageRows(w.images[0], 3500), c.rows);
    }
}

TEST(ImageRowsTest, PackBitsPaddingIsEncodedOnceAndAppendedToEveryRow)
{
    // Rows of 6 equal bytes and 2 of padding: each row is a run of 6 and the padding's run of 2.
    const Bytes rows(6 * 4, 0x42);
    const CWritten w = WriteRows(6, 4, kXlCompressPackBits, rows);
    ASSERT_EQ(w.images.size(), 1u);
    ASSERT_EQ(w.images[0].blocks.size(), 1u);
    Bytes expected;
    for (int r = 0; r < 4; ++r)
        expected.insert(expected.end(), {0xFB, 0x42, 0xFF, 0x00});
    EXPECT_EQ(w.images[0].blocks[0]->data, expected);
}

TEST(ImageRowsTest, TheDeltaSeedRowRunsAcrossBlocks)
{
    // Rows of 35,000 bytes: 10 a block. Every row equals the one before but for one byte, so the
    // first row of the second block is 5 bytes only if it is encoded against the block before.
    Bytes rows = Noise(35000, 5);
    for (int r = 1; r < 20; ++r) {
        Bytes next(rows.end() - 35000, rows.end());
        next[static_cast<size_t>(r) * 100] ^= 0xFF;
        rows.insert(rows.end(), next.begin(), next.end());
    }
    const CWritten w = WriteRows(35000, 20, kXlCompressDeltaRow, rows);
    ASSERT_EQ(w.images.size(), 1u);
    ASSERT_EQ(w.images[0].blocks.size(), 2u);
    EXPECT_EQ(w.images[0].blocks[1]->Number(101), kXlCompressDeltaRow);
    EXPECT_LT(w.images[0].blocks[1]->data.size(), 200u) << "no row of the block starts over";
    EXPECT_EQ(QvTest::DecodeImageRows(w.images[0], 35000), rows);
}

TEST(ImageRowsTest, OperatorBytes)
{
    CXlTestFrame frame;
    ASSERT_EQ(WriteXlBeginImage(frame.Pdev(), 1, kXlDepth4, 300, 2, 600, 4), 0);
    ASSERT_EQ(WriteXlReadImage(frame.Pdev(), 0, 2, kXlCompressJpeg, 3, 300), 0);
    EXPECT_EQ(frame.Output(), QvTest::XlBytes({
                                  0xC0, 1,    0xF8, 100, // ColorMapping indexed
                                  0xC0, 1,    0xF8, 98,  // ColorDepth 4 bits
                                  0xC1, 0x2C, 0x01, 0xF8, 108,  0xC1, 2,    0,   0xF8, 107, // size
                                  0xD1, 0x58, 0x02, 0x04, 0x00, 0xF8, 103, // DestinationSize
                                  0xB0,                                    // BeginImage
                                  0xC1, 0,    0,    0xF8, 109,  0xC1, 2,    0,   0xF8, 99, // lines
                                  0xC0, 2,    0xF8, 101,  0xC0, 3,    0xF8, 110, // JPEG, pad 3
                                  0xB1, 0xFA, 0x2C, 0x01, 0,    0, // ReadImage, 300 bytes follow
                              }));
}

} // namespace
