// Pages of images printed by the PCL XL interpreter: raw and run-length images of every kind,
// mirrored, flipped and turned for finishing, must show exactly the pixels drawn; JPEG
// photographs within a tolerance.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/image/ImageWriter.h"
#include "render/xl/XlBitmapRotation.h"
#include "tests/render/image/ImageTestSupport.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "platform/emu/EmuPicture.h"

namespace {

using namespace Qvpf;
using QvTest::CTestSurface;
using QvTest::CXlTestFrame;

constexpr uint16_t kDpi = 150;
constexpr int kWidth = 1240;  // A4 at 150 dpi
constexpr int kHeight = 1753; // as the interpreter makes it

// The page as it must look, white at first; pixels 0x00RRGGBB.
struct CReference
{
    CReference() : picture(QvEmu::BlankPicture(kWidth, kHeight, kDpi)) {}
    // The interpreter's pixel rule paints a row one row higher, as it does a rectangle's rows,
    // except on a page turned half round, where it lands where it is sent.
    void Set(int x, int y, uint32_t rgb, bool turned = false)
    {
        picture.pixels[size_t(turned ? y : y - 1) * kWidth + x] = rgb;
    }
    QvEmu::CPicture picture;
};

void ExpectPage(CXlTestFrame& frame, const CReference& reference,
                const QvTest::CPageTolerance& tolerance)
{
    ASSERT_EQ(frame.EndPage(), 0);
    const std::string job = frame.Output();
    const QvTest::XlStream stream = QvTest::ReadXlStream(job);
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    QvTest::WriteHostFile(u"C:\\Jobs\\image-page.pxl", job);
    const QvTest::CPclRendering pages =
        QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\image-page.pxl"), kDpi);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 1u);
    const QvTest::CPageDifference d =
        QvTest::ComparePages(pages.pages[0], reference.picture, tolerance);
    EXPECT_TRUE(d.matches) << d.report;
}

uint32_t Grey(int v)
{
    const auto g = static_cast<uint32_t>(v & 0xFF);
    return g << 16 | g << 8 | g;
}

// A 24-bit source of greys (blue, green, red equal) with a pattern no flip leaves alone.
CTestSurface GreySurface(int w, int h)
{
    CTestSurface s(BMF_24BPP, w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(s.Row(y) + 3 * x, (x * 5 + y * 3) % 200 + (x < 8 && y < 8 ? 55 : 0), 3);
    return s;
}

// A fresh frame and the page it must print.
class ImageInterpreterTest : public ::testing::Test
{
protected:
    // Begins the page with the image spool of the given kind.
    void BeginPage(int spool)
    {
        ASSERT_EQ(frame.BeginPage(kDpi), 0);
        QvTest::GiveImageSpool(frame.Pdev(), spool);
    }

    CXlTestFrame frame;
    CReference reference;
};

TEST_F(ImageInterpreterTest, RawAndRunLengthImagesPrintExactly)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    ASSERT_NO_FATAL_FAILURE(BeginPage(0));
    RmPdev* p = frame.Pdev();

    // 24 bits, raw, at 1:1; then mirrored and flipped, run-length.
    CTestSurface grey = GreySurface(120, 80);
    ASSERT_TRUE(WriteBltImage(p, &grey.surface, SIZEL{120, 80}, POINTL{0, 0},
                              RECTL{100, 100, 220, 180}, nullptr, nullptr, nullptr, nullptr, TRUE));
    p->imageSpool->accessMode = kImageAccessRunLength;
    ASSERT_TRUE(WriteBltImage(p, &grey.surface, SIZEL{120, 80}, POINTL{0, 0},
                              RECTL{420, 280, 300, 200}, nullptr, nullptr, nullptr, nullptr, TRUE));
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const uint32_t v = grey.Row(y)[3 * x];
            reference.Set(100 + x, 100 + y, Grey(static_cast<int>(v)));
            reference.Set(300 + 119 - x, 200 + 79 - y, Grey(static_cast<int>(v)));
        }

    // 8- and 4-bit indexed greys, run-length, the 4-bit one from an odd source column.
    std::vector<ULONG> table(256);
    for (uint32_t i = 0; i < 256; ++i)
        table[i] = Grey(static_cast<int>(i));
    XLATEOBJ xlate{};
    xlate.flXlate = XO_TABLE;
    xlate.cEntries = 256;
    xlate.pulXlate = table.data();
    CTestSurface eight(BMF_8BPP, 90, 60, 8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            eight.Row(y)[x] = static_cast<uint8_t>(x < 45 ? 40 : 200 - y);
    ASSERT_TRUE(WriteBltImage(p, &eight.surface, SIZEL{90, 60}, POINTL{0, 0},
                              RECTL{600, 100, 690, 160}, &xlate, nullptr, nullptr, nullptr, FALSE));
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 90; ++x)
            reference.Set(600 + x, 100 + y, Grey(eight.Row(y)[x]));
    std::vector<ULONG> sixteen(16);
    for (uint32_t i = 0; i < 16; ++i)
        sixteen[i] = Grey(static_cast<int>(i * 17));
    xlate.cEntries = 16;
    xlate.pulXlate = sixteen.data();
    CTestSurface four(BMF_4BPP, 64, 40, 4);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; x += 2)
            four.Row(y)[x / 2] = static_cast<uint8_t>(((x + y) % 16) << 4 | ((x * 3) % 16));
    ASSERT_TRUE(WriteBltImage(p, &four.surface, SIZEL{51, 40}, POINTL{3, 0},
                              RECTL{851, 100, 800, 140}, &xlate, nullptr, nullptr, nullptr, FALSE));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 51; ++x) {
            const int sx = 3 + x;
            const int nibble = (four.Row(y)[sx / 2] >> (sx % 2 == 0 ? 4 : 0)) & 15;
            reference.Set(800 + 50 - x, 100 + y, Grey(nibble * 17));
        }

    // A black-and-white blit as a 1-bit image, 13 pixels wide.
    CTestSurface mono(BMF_24BPP, 13, 30, 24);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 13; ++x)
            std::memset(mono.Row(y) + 3 * x, (x + y) % 4 == 0 ? 0 : 0xFF, 3);
    ASSERT_TRUE(WriteMonoImage(p, &mono.surface, SIZEL{13, 30}, POINTL{0, 0},
                               RECTL{100, 400, 113, 430}, nullptr));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 13; ++x)
            reference.Set(100 + x, 400 + y, (x + y) % 4 == 0 ? 0 : 0xFFFFFF);

    // An image of a page turned for finishing lands where the unturned one would.
    p->finishingRotation = 1;
    p->rotationBuffer.reset(CreateRotationBuffer());
    CTestSurface turned = GreySurface(100, 70);
    ASSERT_TRUE(WriteBltImage(p, &turned.surface, SIZEL{100, 70}, POINTL{0, 0},
                              RECTL{300, 500, 400, 570}, nullptr, nullptr, nullptr, nullptr,
                              FALSE));
    p->finishingRotation = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 100; ++x)
            reference.Set(300 + x, 500 + y, Grey(turned.Row(y)[3 * x]), true);

    ExpectPage(frame, reference, {2, 0, 0.0});
}

TEST_F(ImageInterpreterTest, JpegPhotographsPrintWithinATolerance)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    ASSERT_NO_FATAL_FAILURE(BeginPage(2));
    RmPdev* p = frame.Pdev();
    // Strong red and blue fields: red and blue swapped would change their grey by far more than
    // the tolerance.
    constexpr int kW = 300, kH = 200;
    CTestSurface photo(BMF_24BPP, kW, kH, 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* px = photo.Row(y) + 3 * x;
            const bool red = (x / 60 + y / 50) % 2 == 0;
            px[0] = static_cast<uint8_t>(red ? 30 : 220 - y / 4); // blue
            px[1] = static_cast<uint8_t>(60 + x / 6);             // green
            px[2] = static_cast<uint8_t>(red ? 230 - x / 8 : 20); // red
            reference.Set(200 + x, 300 + y, uint32_t{px[2]} << 16 | uint32_t{px[1]} << 8 | px[0]);
        }
    const size_t before = frame.Mark();
    ASSERT_TRUE(WriteBltImage(p, &photo.surface, SIZEL{kW, kH}, POINTL{0, 0},
                              RECTL{200, 300, 200 + kW, 300 + kH}, nullptr, nullptr, nullptr,
                              nullptr, TRUE));
    const QvTest::XlStream stream = QvTest::ReadXlStream(frame.Since(before));
    const auto images = QvTest::SentImages(stream);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(images[0].blocks.size(), 1u);
    EXPECT_EQ(images[0].blocks[0]->Number(101), 2) << "sent as JPEG";
    ExpectPage(frame, reference, {20, 1, 0.002});
}

} // namespace
