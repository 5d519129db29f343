// The PCL XL interpreter as the render tests use it: its pages against reference pictures drawn
// by the engine, and what it says of a broken job.
#include "tests/support/PclInterpreter.h"

#include <gtest/gtest.h>

#include "platform/WinGdi.h"
#include "platform/emu/EmuPicture.h"
#include "tests/support/TestFiles.h"

namespace {

// The interpreter's probe job: one landscape A4 page, at 300 units an inch a rectangle from
// (300, 300) to (1200, 900) in grey 128; on the portrait sheet, 1 to 3 inches across and 1 to 4
// inches up from the bottom edge.
QvEmu::CPicture ProbeReference(int dpi, int shift)
{
    // An A4 sheet drawn by the engine on a memory DC, as a reference page is.
    const int w = static_cast<int>(210 / 25.4 * dpi + 0.5), h = static_cast<int>(297 / 25.4 * dpi);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    RECT box{dpi + shift, h - 4 * dpi, 3 * dpi + shift, h - dpi};
    FillRect(dc, &box, grey);
    QvEmu::CPicture picture = QvEmu::BlankPicture(w, h, dpi);
    for (int i = 0; i < w * h; ++i)
        picture.pixels[static_cast<size_t>(i)] = static_cast<uint32_t*>(bits)[i] & 0xFFFFFF;
    SelectObject(dc, old);
    DeleteObject(grey);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return picture;
}

} // namespace

TEST(PclInterpreterTest, APageMatchesItsReferenceAndAShiftedOneIsFoundWhereItDiffers)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    std::string reason;
    const auto folder = QvTest::FindPclInterpreter(reason);
    const QvTest::CPclRendering rendering = QvTest::RenderPclPages(*folder / "probe.pxl", 75);
    ASSERT_TRUE(rendering.ok) << rendering.report;
    ASSERT_EQ(rendering.pages.size(), 1u);
    const QvEmu::CPicture& page = rendering.pages[0];
    EXPECT_EQ(page.dpi, 75);
    // The reference at another resolution is resampled to the page's.
    const auto same = QvTest::ComparePages(page, ProbeReference(150, 0));
    EXPECT_TRUE(same.matches) << same.report;
    const auto shifted = QvTest::ComparePages(page, ProbeReference(150, 40));
    EXPECT_FALSE(shifted.matches) << shifted.report;
    // 20 pixels at 75 dpi on each side of the rectangle, give or take the interpreter's edge.
    EXPECT_NEAR(shifted.where.left, 75, 1);
    EXPECT_NEAR(shifted.where.right, 245, 1);
    EXPECT_NEAR(shifted.where.top, 577, 1);
    EXPECT_NEAR(shifted.where.bottom, 802, 1);
    EXPECT_GE(shifted.largest, 127);
    EXPECT_NE(shifted.report.find("at 75 dpi"), std::string::npos);
    // Pages of another size do not compare.
    QvEmu::CPicture letter = QvEmu::BlankPicture(638, 825, 75);
    EXPECT_FALSE(QvTest::ComparePages(page, letter).matches);
}

TEST(PclInterpreterTest, ABrokenJobIsAnErrorWithTheInterpretersReport)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    QvTest::WriteHostFile(u"C:\\Jobs\\broken.prn",
                          std::string("\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;0\r\n"
                                      "\xc0\x00\xf8\x86\x41\x42\x43",
                                      61));
    const auto rendering = QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\broken.prn"), 75);
    EXPECT_FALSE(rendering.ok);
    EXPECT_FALSE(rendering.report.empty());
}
