// Pages of blits printed through rendplug.dll and read back by the PCL XL interpreter against
// the engine's own pictures: sources of every bitmap format at 1:1 and a destination inversion
// exactly, stretched blits within a tolerance, and applications' JPEGs sent by the direct-blit
// escape against the decoded pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "render/escape/PescEscapes.h"
#include "tests/render/PrintedPages.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/graphics/DirectBltRequest.h"
#include "platform/WinGdi.h"

namespace {

using QvTest::OnSheetOf;

constexpr int kSide = 240; // a source's width and height in pixels

// A DIB section of the format, its pixels a pattern of greys no flip or shift leaves alone.
HBITMAP PatternBitmap(HDC dc, int bits)
{
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = kSide;
    info.header.biHeight = -kSide;
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(bits);
    info.header.biCompression = BI_RGB;
    const int entries = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < entries; ++i) {
        const auto g = static_cast<BYTE>(i * 255 / (entries - 1));
        info.colours[i] = {g, g, g, 0};
    }
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&info),
                                      DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap == nullptr || pixels == nullptr)
        return nullptr;
    const int stride = (kSide * bits + 31) / 32 * 4;
    auto* rows = static_cast<uint8_t*>(pixels);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Bands of four levels across, a dark corner mark at the top left.
            const int level = x < 30 && y < 30 ? 0 : ((x / 40 + y / 60) % 4);
            uint8_t* row = rows + static_cast<size_t>(stride) * y;
            const auto grey = static_cast<uint8_t>(level * 85);
            switch (bits) {
            case 1:
                if (level >= 2)
                    row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                break;
            case 4:
                row[x / 2] |= static_cast<uint8_t>((level * 5) << (x % 2 == 0 ? 4 : 0));
                break;
            case 8:
                row[x] = grey;
                break;
            case 16: {
                const auto v = static_cast<uint16_t>((grey >> 3) * 0x0421);
                std::memcpy(row + 2 * x, &v, 2);
                break;
            }
            default:
                std::memset(row + (bits / 8) * x, grey, 3);
                break;
            }
        }
    return bitmap;
}

// Draws `use(memory DC)` with a pattern bitmap of the format selected.
template <typename Use>
void WithPattern(HDC dc, int bits, Use use)
{
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = PatternBitmap(dc, bits);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(bitmap, nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    use(memory);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// One source of each format at 1:1, and a destination inversion the engine draws itself.
void FormatsPage(HDC dc)
{
    const int formats[] = {1, 4, 8, 16, 24, 32};
    for (int i = 0; i < 6; ++i)
        WithPattern(dc, formats[i], [&](HDC memory) {
            EXPECT_TRUE(BitBlt(dc, 300 + (i % 3) * 400, 300 + (i / 3) * 400, kSide, kSide,
                               memory, 0, 0, SRCCOPY))
                << formats[i];
        });
    SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ old = SelectObject(dc, CreateSolidBrush(RGB(96, 96, 96)));
    Rectangle(dc, 300, 1200, 900, 1500);
    DeleteObject(SelectObject(dc, old));
    EXPECT_TRUE(PatBlt(dc, 500, 1100, 600, 500, DSTINVERT));
}

// Sources stretched to twice and to half their size.
void StretchedPage(HDC dc)
{
    WithPattern(dc, 24, [&](HDC memory) {
        EXPECT_TRUE(StretchBlt(dc, 300, 300, 2 * kSide, 2 * kSide, memory, 0, 0, kSide, kSide,
                               SRCCOPY));
        EXPECT_TRUE(StretchBlt(dc, 1000, 300, kSide / 2, kSide / 2, memory, 0, 0, kSide, kSide,
                               SRCCOPY));
    });
}

// Over a grey field: a colour-keyed blit, a blend whose pixels are wholly opaque or wholly
// transparent, and a constant blend at full strength, each showing the field where it is clear.
void TransparentPage(HDC dc)
{
    SelectObject(dc, GetStockObject(NULL_PEN));
    HGDIOBJ old = SelectObject(dc, CreateSolidBrush(RGB(96, 96, 96)));
    Rectangle(dc, 200, 200, 2000, 900);
    DeleteObject(SelectObject(dc, old));
    // A 32-bit source: a red cross, its alpha 255, on black whose alpha is 0 (premultiplied, and
    // the key of the colour-keyed blit).
    constexpr int kTile = 16;
    BITMAPINFO bmi{};
    bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), kTile, -kTile, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC memory = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(memory, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(picture, nullptr);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            const bool cross = (x >= 6 && x < 10) || (y >= 6 && y < 10);
            pixels[y * kTile + x] = cross ? 0xFFFF0000u : 0x00000000u;
        }
    HGDIOBJ oldPicture = SelectObject(memory, picture);
    EXPECT_TRUE(
        GdiTransparentBlt(dc, 300, 300, 480, 480, memory, 0, 0, kTile, kTile, RGB(0, 0, 0)));
    EXPECT_TRUE(GdiAlphaBlend(dc, 900, 300, 480, 480, memory, 0, 0, kTile, kTile,
                              {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_TRUE(GdiAlphaBlend(dc, 1500, 300, 480, 480, memory, 0, 0, kTile, kTile,
                              {AC_SRC_OVER, 0, 255, 0}));
    SelectObject(memory, oldPicture);
    DeleteObject(picture);
    DeleteDC(memory);
}

// The decoded pixels of a JPEG as 0xRRGGBB.
std::vector<uint32_t> DecodeJpeg(const std::vector<uint8_t>& jpeg, int& width, int& height)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr error{};
    d.err = jpeg_std_error(&error);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    (void)jpeg_read_header(&d, TRUE);
    d.out_color_space = JCS_RGB;
    (void)jpeg_start_decompress(&d);
    width = static_cast<int>(d.output_width);
    height = static_cast<int>(d.output_height);
    std::vector<uint32_t> pixels;
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW rows[] = {row.data()};
        (void)jpeg_read_scanlines(&d, rows, 1);
        for (int x = 0; x < width; ++x)
            pixels.push_back(uint32_t{row[3 * x]} << 16 | uint32_t{row[3 * x + 1]} << 8 |
                             row[3 * x + 2]);
    }
    (void)jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return pixels;
}

struct CDirectJpeg
{
    std::vector<uint8_t> jpeg;
    int x, y;
};

// The escape's request for a whole JPEG drawn 1:1 at (x, y).
std::vector<uint8_t> DirectRequest(const CDirectJpeg& j, int width, int height)
{
    QvTest::CDirectBltRequest r(j.jpeg, static_cast<uint32_t>(j.jpeg.size()), 0);
    using QvTest::PutLe16;
    using QvTest::PutLe32;
    const size_t image = QvTest::CDirectBltRequest::kImage;
    const size_t format = QvTest::CDirectBltRequest::kFormat;
    PutLe16(r.bytes, image + 4, static_cast<uint32_t>(j.x));
    PutLe16(r.bytes, image + 6, static_cast<uint32_t>(j.y));
    PutLe16(r.bytes, image + 8, static_cast<uint32_t>(width));
    PutLe16(r.bytes, image + 10, static_cast<uint32_t>(height));
    PutLe16(r.bytes, image + 16, static_cast<uint32_t>(width));
    PutLe16(r.bytes, image + 18, static_cast<uint32_t>(height));
    PutLe32(r.bytes, format + 4, static_cast<uint32_t>(width));
    PutLe32(r.bytes, format + 8, static_cast<uint32_t>(height));
    return r.bytes;
}

TEST(BlitInterpreterTest, BlitsOfEveryKindPrintAsTheEngineDrawsThem)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const QvTest::CPrintedPages pages = QvTest::PrintPages({FormatsPage, StretchedPage},
                                                           u"Blits", u"C:\\Jobs\\blits.pxl");
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    ASSERT_EQ(pages.printed.pages.size(), 2u);
    ASSERT_EQ(pages.reference.size(), 2u);
    const QvTest::CPageDifference formats = QvTest::ComparePages(
        pages.printed.pages[0], OnSheetOf(pages.reference[0], pages.printed.pages[0]), {8, 0, 0.0});
    EXPECT_TRUE(formats.matches) << formats.report;
    const QvTest::CPageDifference scaled = QvTest::ComparePages(
        pages.printed.pages[1], OnSheetOf(pages.reference[1], pages.printed.pages[1]),
        {16, 1, 0.0005});
    EXPECT_TRUE(scaled.matches) << scaled.report;
}

// With the plug-in taking over both kinds of transparency, the blits print as masked passes
// that leave the field where the source is clear; compared in colour, so that the red and the
// field are not judged by two engines' grey.
TEST(BlitInterpreterTest, TransparentBlitsPrintAsTheEngineDrawsThem)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const std::filesystem::path samples = QvTest::SampleVariant(
        {{"*DefaultOption: None\n    *Option: None\n    {\n        *Value: 1",
          "*DefaultOption: Type2\n    *Option: None\n    {\n        *Value: 1"}});
    const QvTest::CPrintedPages pages = QvTest::PrintPages(
        {TransparentPage}, u"Transparent", u"C:\\Jobs\\transparent.pxl", samples, true);
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    ASSERT_EQ(pages.printed.pages.size(), 1u);
    ASSERT_EQ(pages.reference.size(), 1u);
    const QvTest::CPageDifference d = QvTest::ComparePages(
        pages.printed.pages[0], OnSheetOf(pages.reference[0], pages.printed.pages[0]),
        {16, 1, 0.0005});
    EXPECT_TRUE(d.matches) << d.report;
}

TEST(BlitInterpreterTest, DirectJpegsPrintAsTheirDecodedPictures)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    const CDirectJpeg jpegs[] = {{QvTest::MakeTestJpeg(3, 320, 200), 400, 400},
                                 {QvTest::MakeTestJpeg(1, 200, 160), 1200, 400}};
    POINT offset{0, 0}; // of the printable area on the sheet
    const auto page = [&](HDC dc) {
        offset = {GetDeviceCaps(dc, PHYSICALOFFSETX), GetDeviceCaps(dc, PHYSICALOFFSETY)};
        std::vector<uint8_t> open(8, 0);
        QvTest::PutLe32(open, 0, 8);
        QvTest::PutLe16(open, 4, 1);
        ASSERT_EQ(ExtEscape(dc, static_cast<int>(Qvpf::kPescPrivateGate), 8,
                            reinterpret_cast<LPCSTR>(open.data()), 0, nullptr),
                  1);
        for (const CDirectJpeg& j : jpegs) {
            int w = 0, h = 0;
            (void)DecodeJpeg(j.jpeg, w, h);
            const std::vector<uint8_t> request = DirectRequest(j, w, h);
            EXPECT_GT(ExtEscape(dc, static_cast<int>(Qvpf::kPescDirectBlt),
                                static_cast<int>(request.size()),
                                reinterpret_cast<LPCSTR>(request.data()), 0, nullptr),
                      0);
        }
    };
    const QvTest::CPrintedPages pages =
        QvTest::PrintPages({page}, u"Direct JPEGs", u"C:\\Jobs\\direct-jpegs.pxl");
    ASSERT_TRUE(pages.printed.ok) << pages.printed.report;
    ASSERT_EQ(pages.printed.pages.size(), 1u);
    ASSERT_EQ(pages.reference.size(), 1u);
    // The engine never sees the escape's pictures: they go into the reference by hand.
    QvEmu::CPicture reference = OnSheetOf(pages.reference[0], pages.printed.pages[0]);
    for (const CDirectJpeg& j : jpegs) {
        int w = 0, h = 0;
        const std::vector<uint32_t> pixels = DecodeJpeg(j.jpeg, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reference.pixels[static_cast<size_t>(offset.y + j.y + y) * reference.width +
                                 offset.x + j.x + x] =
                    pixels[static_cast<size_t>(y) * w + x];
    }
    const QvTest::CPageDifference d =
        QvTest::ComparePages(pages.printed.pages[0], reference, {20, 1, 0.002});
    EXPECT_TRUE(d.matches) << d.report;
}

} // namespace
