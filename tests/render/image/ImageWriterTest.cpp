// Blits as PCL XL images: rows of every depth mirrored and flipped as the target asks, palettes
// in red-green-blue order, the compression of each kind, the finishing turn at its size
// boundary, black-and-white blits as 1-bit images, and images queued as bands.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "render/color/ColorEngine.h"
#include "render/image/ImageBands.h"
#include "render/image/ImageRowOps.h"
#include "render/image/ImageWriter.h"
#include "render/job/RmDocument.h"
#include "render/xl/XlBitmapRotation.h"
#include "tests/render/image/ImageTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CTestSurface;
using QvTest::CXlTestFrame;
using Bytes = std::vector<uint8_t>;

uint32_t GetPixel(const uint8_t* row, uint32_t x, uint32_t bits)
{
    if (bits == 24)
        return row[3 * x] | row[3 * x + 1] << 8 | row[3 * x + 2] << 16;
    // Pixels are packed from the high bit down. Pixel 3 at 4 bits starts at bit 12, so it is in
    // byte 1 with a shift of 8 - 4 - 4 = 0; at 1 bit it is in byte 0 with a shift of 4.
    const uint32_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void SetPixel(uint8_t* row, uint32_t x, uint32_t bits, uint32_t value)
{
    if (bits == 24) {
        row[3 * x] = static_cast<uint8_t>(value);
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
        return;
    }
    const uint32_t bit = x * bits, shift = 8 - bits - bit % 8;
    // Clears the pixel's bits before setting them, so its neighbours in the byte survive. The
    // value is not masked and must fit the depth.
    row[bit / 8] =
        static_cast<uint8_t>((row[bit / 8] & ~(((1u << bits) - 1) << shift)) | (value << shift));
}

ULONG FormatOf(uint32_t bits)
{
    return bits == 1 ? BMF_1BPP : bits == 4 ? BMF_4BPP : bits == 8 ? BMF_8BPP : BMF_24BPP;
}

// A translation table of distinct colours (0x00RRGGBB).
struct CTestXlate
{
    explicit CTestXlate(uint32_t entries) : table(entries)
    {
        // Green is 255 - i and so differs for each index up to 255, which makes a palette entry
        // sent in the wrong place visible.
        for (uint32_t i = 0; i < entries; ++i)
            table[i] = (i * 0x3B) << 16 | (255 - i) << 8 | (i * 7 & 0xFF);
        xlate.flXlate = XO_TABLE;
        xlate.cEntries = entries;
        // Points into this object's own table, so the object has to stay where it was built while
        // the translation is in use.
        xlate.pulXlate = table.data();
    }
    std::vector<ULONG> table;
    XLATEOBJ xlate{};
};

QvTest::XlStream Stream(CXlTestFrame& frame)
{
    QvTest::XlStream stream = QvTest::ReadXlStream(frame.Output());
    // Reports a stream that does not parse but still returns it, so the caller can check what was
    // read up to there.
    EXPECT_TRUE(stream.error.empty()) << stream.error;
    return stream;
}

TEST(ImageWriterTest, RowsOfEveryDepthAreMirroredFlippedAndPadded)
{
    std::mt19937 random(7);
    for (uint32_t bits : {1u, 4u, 8u, 24u}) {
        for (int flips = 0; flips < 4; ++flips) {
            // The two low bits of the counter give the four combinations: 0 neither, 1 mirrored, 2
            // flipped, 3 both.
            const bool mirror = (flips & 1) != 0, flip = (flips & 2) != 0;
            SCOPED_TRACE(testing::Message()
                         << bits << " bits, mirror " << mirror << ", flip " << flip);
            // 13 pixels of a 20-pixel surface from x = 3: rows whose first pixel starts inside a
            // byte at 1 and 4 bits.
            constexpr uint32_t kWidth = 13, kHeight = 5, kX = 3, kY = 2;
            CTestSurface source(FormatOf(bits), 20, 9, bits);
            for (uint8_t& b : source.bits)
                b = static_cast<uint8_t>(random());
            CTestXlate table(bits <= 8 ? 1u << bits : 0);
            CXlTestFrame frame;
            QvTest::GiveImageSpool(frame.Pdev(), 0);
            // The direction is carried by the order of the edges: left 113 with right 100 asks for
            // mirroring, top 205 with bottom 200 for flipping. The spans stay 13 and 5, the size
            // of the source, so no scaling is involved.
            const RECTL target = {mirror ? 113 : 100, flip ? 205 : 200, mirror ? 100 : 113,
                                  flip ? 200 : 205};
            ASSERT_TRUE(WriteBltImage(frame.Pdev(), &source.surface, SIZEL{kWidth, kHeight},
                                      POINTL{kX, kY}, target, bits <= 8 ? &table.xlate : nullptr,
                                      nullptr, nullptr, nullptr, FALSE));
            // The images found below point into the operators of this stream, so it has to be kept
            // in a variable for as long as they are used.
            const QvTest::XlStream stream = Stream(frame);
            const auto images = QvTest::SentImages(stream);
            ASSERT_EQ(images.size(), 1u);
            EXPECT_EQ(images[0].begin->Number(108), kWidth);
            EXPECT_EQ(images[0].begin->Number(100), bits <= 8 ? 1 : 0) << "ColorMapping";
            // The depth codes are 0, 1 and 2 for 1, 4 and 8 bits. A 24-bit image also gets 2, as
            // the depth counts one colour channel.
            EXPECT_EQ(images[0].begin->Number(98), bits == 1 ? 0 : bits == 4 ? 1 : 2);
            // Thirteen pixels take 2, 7, 13 or 39 bytes at the four depths, padded to 4, 8, 16 and
            // 40, so every depth has padding to check.
            const uint32_t rowBytes = (kWidth * bits + 7) / 8;
            const auto rows = QvTest::DecodeImageRows(images[0], rowBytes);
            ASSERT_TRUE(rows);
            const uint32_t padded = (rowBytes + 3) / 4 * 4;
            ASSERT_EQ(rows->size(), padded * kHeight);
            for (uint32_t y = 0; y < kHeight; ++y) {
                const uint8_t* sent = rows->data() + padded * y;
                // Flipped, row 0 of the image comes from source row 2 + 4 = 6.
                const uint8_t* from =
                    source.Row(static_cast<int32_t>(kY + (flip ? kHeight - 1 - y : y)));
                for (uint32_t x = 0; x < kWidth; ++x) {
                    // Mirrored, pixel 0 comes from source column 3 + 12 = 15. The expected value
                    // is read from the surface itself, which thus has to be left unchanged by the
                    // blit.
                    uint32_t expected = GetPixel(from, kX + (mirror ? kWidth - 1 - x : x), bits);
                    // Exchanges the outer bytes, 0x123456 becoming 0x563412, because the surface
                    // holds blue first.
                    if (bits == 24) // sent red first
                        expected = (expected & 0xFF) << 16 | (expected & 0xFF00) | expected >> 16;
                    ASSERT_EQ(GetPixel(sent, x, bits), expected) << "pixel " << x << ", row " << y;
                }
                for (uint32_t i = rowBytes; i < padded; ++i)
                    EXPECT_EQ(sent[i], 0) << "padding";
                // One row of 13 pixels ends inside a byte at two depths: 13 bits leave the low 3
                // bits over, 52 bits the low 4. They must be zero and not hold remains of the
                // neighbouring source pixels.
                if ((kWidth * bits) % 8 != 0) {
                    EXPECT_EQ(sent[rowBytes - 1] & ((1 << (8 - (kWidth * bits) % 8)) - 1), 0)
                        << "bits past the last pixel";
                }
            }
            // The palette in red, green, blue order.
            const auto palette = std::find_if(stream.operators.begin(), stream.operators.end(),
                                              [](const auto& op) { return op.Find(6) != nullptr; });
            // An operator with palette data must be present for indexed images and absent for
            // 24-bit ones.
            ASSERT_EQ(palette != stream.operators.end(), bits <= 8);
            if (bits <= 8) {
                const auto& data = palette->Find(6)->numbers;
                ASSERT_GE(data.size(), 3u * table.table.size());
                for (size_t i = 0; i < table.table.size(); ++i) {
                    // Red and blue are enough to prove the order, since green sits in the middle
                    // either way.
                    EXPECT_EQ(data[3 * i], (table.table[i] >> 16) & 0xFF);
                    EXPECT_EQ(data[3 * i + 2], table.table[i] & 0xFF);
                }
            }
        }
    }
}

TEST(ImageWriterTest, RunLengthModeChoosesByKindAndOnlyWhenSmaller)
{
    // The modes are those the decoder knows: 0 raw, 1 PackBits, 3 delta row. Flat 1-bit data goes
    // as PackBits and flat data of the deeper kinds as delta rows, while noise gains nothing from
    // either and stays raw.
    const struct
    {
        uint32_t bits;
        bool flat;
        int mode;
    } cases[] = {
        {1, true, 1}, {4, true, 3}, {8, true, 3}, {24, true, 3}, {24, false, 0}, {8, false, 0},
    };
    std::mt19937 random(8);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, flat " << c.flat);
        CTestSurface source(FormatOf(c.bits), 64, 32, c.bits);
        for (uint8_t& b : source.bits)
            b = c.flat ? 0x11 : static_cast<uint8_t>(random());
        CTestXlate table(c.bits <= 8 ? 1u << c.bits : 0);
        CXlTestFrame frame;
        QvTest::GiveImageSpool(frame.Pdev(), 1);
        ASSERT_TRUE(WriteBltImage(frame.Pdev(), &source.surface, SIZEL{64, 32}, POINTL{0, 0},
                                  RECTL{0, 0, 64, 32}, c.bits <= 8 ? &table.xlate : nullptr,
                                  nullptr, nullptr, nullptr, FALSE));
        const QvTest::XlStream stream = Stream(frame);
        const auto images = QvTest::SentImages(stream);
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].blocks[0]->Number(101), c.mode);
        // Decoding succeeds only if each block expands to exactly its padded rows, so a wrong mode
        // number would fail here too.
        EXPECT_TRUE(QvTest::DecodeImageRows(images[0], (64 * c.bits + 7) / 8));
    }
}

TEST(ImageWriterTest, TheFinishingTurnStartsAt65PixelsEachWay)
{
    // With 64 in one direction even 1000 in the other does not turn the image; both must reach 65.
    // The 65 x 70 case is needed as well because a square one cannot show that width and height
    // were exchanged.
    const struct
    {
        int32_t width, height;
        bool turned;
    } cases[] = {{64, 1000, false}, {1000, 64, false}, {65, 65, true}, {65, 70, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        CTestSurface source(BMF_24BPP, c.width, c.height, 24);
        CXlTestFrame frame;
        RmPdev* pdev = frame.Pdev();
        QvTest::GiveImageSpool(pdev, 0);
        pdev->finishingRotation = 1;
        // The turn works through this buffer, so the device is given one along with the rotation
        // setting.
        pdev->rotationBuffer.reset(CreateRotationBuffer());
        ASSERT_TRUE(WriteBltImage(pdev, &source.surface, SIZEL{c.width, c.height}, POINTL{0, 0},
                                  RECTL{10, 20, 10 + c.width, 20 + c.height}, nullptr, nullptr,
                                  nullptr, nullptr, FALSE));
        const QvTest::XlStream stream = Stream(frame);
        std::vector<double> angles;
        for (const auto& op : stream.operators)
            if (op.op == 0x76)
                angles.push_back(op.Number(41));
        // Two turns are expected around the image, 90 and then 270. Together they make a full
        // circle, so later drawing has its old orientation again.
        const std::vector<double> expected =
            c.turned ? std::vector<double>{90, 270} : std::vector<double>{};
        EXPECT_EQ(angles, expected);
        const auto images = QvTest::SentImages(stream);
        ASSERT_EQ(images.size(), 1u);
        // The turned image swaps its sides: 65 x 70 is announced as 70 wide and 65 high.
        EXPECT_EQ(images[0].begin->Number(108), c.turned ? c.height : c.width);
        EXPECT_EQ(images[0].begin->Number(107), c.turned ? c.width : c.height);
    }
}

TEST(ImageWriterTest, BlackAndWhiteBlitsGoAsOneBitImages)
{
    CTestSurface source(BMF_24BPP, 16, 4, 24);
    for (int32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            SetPixel(source.Row(y), x, 24, (x + y) % 3 == 0 ? 0 : 0xFFFFFF);
    // A solid colour of 0xFFFFFFFF is how the engine marks a brush that is not solid, so the
    // second brush stands for a pattern.
    BRUSHOBJ solid{0, nullptr, 0}, pattern{0xFFFFFFFF, nullptr, 0};
    // The same pixels are accepted with raster operations 0xB8 and 0xE2 but refused with the plain
    // copy 0xCC or a pattern brush, so the pixels alone do not decide.
    EXPECT_EQ(IsBlackWhiteImage(&source.surface, POINTL{0, 0}, nullptr, &solid, 0xB8, 16, 4), 1);
    EXPECT_EQ(IsBlackWhiteImage(&source.surface, POINTL{0, 0}, nullptr, &solid, 0xE2, 16, 4), 1);
    EXPECT_EQ(IsBlackWhiteImage(&source.surface, POINTL{0, 0}, nullptr, &solid, 0xCC, 16, 4), 0);
    EXPECT_EQ(IsBlackWhiteImage(&source.surface, POINTL{0, 0}, nullptr, &pattern, 0xB8, 16, 4), 0);
    // A single grey pixel in the last corner is enough to refuse the whole blit, so the scan has
    // to reach the end. It lies in column 15, and a width of 15 leaves it out again.
    SetPixel(source.Row(3), 15, 24, 0x808080);
    EXPECT_EQ(IsBlackWhiteImage(&source.surface, POINTL{0, 0}, nullptr, &solid, 0xB8, 16, 4), 0);
    EXPECT_EQ(IsBlackWhiteImage(&source.surface, POINTL{0, 0}, nullptr, &solid, 0xB8, 15, 4), 1)
        << "the grey pixel lies outside";

    CXlTestFrame frame;
    QvTest::GiveImageSpool(frame.Pdev(), 0);
    ASSERT_TRUE(WriteMonoImage(frame.Pdev(), &source.surface, SIZEL{16, 4}, POINTL{0, 0},
                               RECTL{0, 0, 16, 4}, nullptr));
    const QvTest::XlStream stream = Stream(frame);
    const auto images = QvTest::SentImages(stream);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].begin->Number(98), 0) << "1 bit";
    EXPECT_EQ(images[0].begin->Number(100), 1) << "indexed";
    const auto palette = std::find_if(stream.operators.begin(), stream.operators.end(),
                                      [](const auto& op) { return op.Find(6) != nullptr; });
    ASSERT_NE(palette, stream.operators.end());
    // Index 0 is black and index 1 white, which fixes the meaning of the bits compared below.
    EXPECT_EQ(palette->Find(6)->numbers, (std::vector<double>{0, 0, 0, 255, 255, 255}));
    const auto rows = QvTest::DecodeImageRows(images[0], 2);
    ASSERT_TRUE(rows);
    // The writer is called directly, with the grey pixel still in place, and that pixel must come
    // out as 0, black. Rows are 4 bytes apart because the 2 bytes of 16 pixels are padded.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            EXPECT_EQ(GetPixel(rows->data() + 4 * y, x, 1), y == 3 && x == 15  ? 0u
                                                            : (x + y) % 3 == 0 ? 0u
                                                                               : 1u);
}

// An engine that converts in batches, so that blits are queued.
struct CBatchingEngine
{
    explicit CBatchingEngine(RmPdev* pdev) : m_pdev(pdev)
    {
        auto engine = std::make_unique<RmColorEngine>();
        engine->oskContext = 1;
        engine->bandFlags = 0x100;
        // A library that takes every band and leaves its pixels as they are.
        OskEntryPoints& osk = engine->osk;
        // Lambdas without captures convert to the plain function pointers this table holds.
        osk.createParamBegin = [](intptr_t, int) { return 0; };
        osk.createParam = [](intptr_t, const BYTE*, int, int) { return 0; };
        osk.createParamEnd = [](intptr_t) { return 0; };
        osk.colorConvert = [](intptr_t, const BYTE*, BYTE*, int, int) { return 0; };
        osk.deleteParam = [](intptr_t) {};
        pdev->colorEngine.reset(engine.release());
    }
    ~CBatchingEngine()
    {
        // The context of 1 was made up in the constructor, not handed out by a library, so it is
        // cleared before the engine is destroyed.
        m_pdev->colorEngine->oskContext = 0;
        m_pdev->colorEngine.reset();
    }
    RmPdev* m_pdev;
};

TEST(ImageWriterTest, BandsWaitWithTheirClipAndAreWrittenInOrder)
{
    CTestSurface source(BMF_24BPP, 8, 8, 24);
    std::fill(source.bits.begin(), source.bits.end(), 0x40);
    CXlTestFrame frame;
    RmPdev* pdev = frame.Pdev();
    QvTest::GiveImageSpool(pdev, 1);
    // Declared after the frame and therefore destroyed before it, while the device its destructor
    // uses still exists.
    const CBatchingEngine batching(pdev);
    const size_t start = frame.Mark();
    CLIPOBJ rectangle{};
    rectangle.iDComplexity = DC_TRIVIAL;
    // The blits differ only in their left edge, 0, 10 and 20, and that edge later identifies each
    // band in the stream.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(WriteBltImage(pdev, &source.surface, SIZEL{8, 8}, POINTL{0, 0},
                                  RECTL{10 * i, 0, 10 * i + 8, 8}, nullptr, nullptr, &rectangle,
                                  nullptr, TRUE));
    EXPECT_EQ(frame.Since(start), "") << "queued, nothing written";
    ASSERT_EQ(pdev->imageBands->count, 3u);
    RmImageBand* middle = pdev->imageBands->first->next;
    // The refused call must leave the list as it was: the band is read right afterwards, and the
    // flush still has to write three images.
    EXPECT_EQ(FreeImageBand(pdev->imageBands.get(), middle), -1) << "only the first or the last";
    EXPECT_EQ(BandImage(middle)->destinationX, 10);

    ASSERT_EQ(FlushPendingBands(pdev, 0), 0);
    EXPECT_EQ(pdev->imageBands->count, 0u);
    const QvTest::XlStream stream = QvTest::ReadXlStream(frame.Since(start));
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    const auto images = QvTest::SentImages(stream);
    ASSERT_EQ(images.size(), 3u);
    // Collects the x position of each cursor move, which stands in for the order of the images, as
    // their pixels are all alike.
    std::vector<double> cursors;
    for (const auto& op : stream.operators)
        if (op.op == 0x6B)
            cursors.push_back(op.Find(76)->numbers[0]);
    EXPECT_EQ(cursors, (std::vector<double>{0, 10, 20})) << "in the order queued";
    EXPECT_EQ(stream.operators[0].op, 0x7B) << "SetROP 0xCC first";
    EXPECT_EQ(FlushPendingBands(pdev, 0), 0) << "nothing waits";

    // A band whose clip cannot be set fails the flush, and every band waiting goes with it.
    const BandClipWriter before =
        SetBandClipWriter([](RmPdev*, const BandClip& clip) { return clip.hasClip != 0 ? 0 : 1; });
    // The writer installed above returns 0, a failure, for any band with a clip. A rectangle clip
    // of 4 x 4 over the 8 x 8 image gives these bands one, unlike the trivial clip used before.
    CLIPOBJ complex{};
    complex.iDComplexity = DC_RECT;
    complex.rclBounds = {0, 0, 4, 4};
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(WriteBltImage(pdev, &source.surface, SIZEL{8, 8}, POINTL{0, 0},
                                  RECTL{0, 0, 8, 8}, nullptr, nullptr, &complex, nullptr, FALSE));
    EXPECT_EQ(FlushPendingBands(pdev, 0), -1);
    // Two bands were queued and the first already fails, so the empty list shows that the second
    // was discarded and cannot turn up in a later flush.
    EXPECT_EQ(pdev->imageBands->count, 0u);
    (void)SetBandClipWriter(before);
}

TEST(ImageWriterTest, EveryDocumentHasAnImageStoreUntilItsResourcesGo)
{
    CXlTestFrame frame;
    RmPdev* pdev = frame.Pdev();
    (void)RmStartDocOutput(pdev, u"images");
    // The test gives the device no spool itself, so the store can only come from starting the
    // document. Both pointers are asserted because the checks after them look inside.
    ASSERT_NE(pdev->imageSpool, nullptr);
    ASSERT_NE(pdev->imageBands, nullptr);
    EXPECT_EQ(pdev->imageSpool->accessMode, kImageAccessRaw) << "no image setting: uncompressed";
    EXPECT_EQ(pdev->imageSpool->file.handle, INVALID_HANDLE_VALUE) << "the file comes on first use";
    EXPECT_EQ(ReleaseJobResources(pdev), 0);
    // Releasing has to clear the pointers as well as free the objects, or the device would go on
    // to use a store that is gone.
    EXPECT_EQ(pdev->imageSpool, nullptr);
    EXPECT_EQ(pdev->imageBands, nullptr);
}

} // namespace
