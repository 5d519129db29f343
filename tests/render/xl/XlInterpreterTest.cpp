// The writers' operators printed by the PCL XL interpreter: each page is compared with the same
// shapes drawn by the platform's engine on a memory device context, exactly (up to a pixel of
// edge placement) for rectangles, frames and clips, within a tolerance for curves.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "render/xl/XlEncoders.h"
#include "render/xl/XlGeometry.h"
#include "render/xl/XlOperators.h"
#include "render/xl/XlPageFrames.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/PrintedPages.h"
#include "tests/render/xl/XlTestFrame.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"

namespace {

using namespace Qvpf;
using QvTest::CXlTestFrame;

constexpr uint16_t kDpi = 150;
constexpr int kWidth = 1240;  // A4 at 150 dpi
constexpr int kHeight = 1753; // as the interpreter makes it

// The reference page: the platform's engine on a 32-bit DIB, white at first.
class CReferencePage
{
public:
    CReferencePage()
    {
        const BITMAPINFO info = QvTest::TopDownRgb32(kWidth, kHeight);
        m_dc = CreateCompatibleDC(nullptr);
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_bitmap);
        PatBlt(m_dc, 0, 0, kWidth, kHeight, WHITENESS);
    }
    ~CReferencePage()
    {
        SelectObject(m_dc, m_old);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }

    // A filled rectangle without outline: GDI leaves out the right and bottom edge, as the
    // interpreter's pixel rule does for a box on whole pixels.
    void Fill(int l, int t, int r, int b, COLORREF colour)
    {
        HBRUSH brush = CreateSolidBrush(colour);
        RECT rect{l, t, r, b};
        FillRect(m_dc, &rect, brush);
        DeleteObject(brush);
    }
    // Strokes with a round pen of the width (0: one pixel).
    void Stroke(int width, const std::function<void(HDC)>& draw)
    {
        LOGBRUSH lb{BS_SOLID, 0, 0};
        HPEN pen = width <= 1
                       ? CreatePen(PS_SOLID, width, 0)
                       : ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                                      static_cast<DWORD>(width), &lb, 0, nullptr);
        HGDIOBJ oldPen = SelectObject(m_dc, pen);
        HGDIOBJ oldBrush = SelectObject(m_dc, GetStockObject(NULL_BRUSH));
        draw(m_dc);
        SelectObject(m_dc, oldBrush);
        SelectObject(m_dc, oldPen);
        DeleteObject(pen);
    }

    [[nodiscard]] QvEmu::CPicture Picture() const
    {
        QvEmu::CPicture picture = QvEmu::BlankPicture(kWidth, kHeight, kDpi);
        std::memcpy(picture.pixels.data(), m_bits, picture.pixels.size() * 4);
        for (uint32_t& p : picture.pixels)
            p &= 0x00FFFFFF;
        return picture;
    }

private:
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
};

// Renders the frame's page and compares it with the reference.
void ExpectPageMatches(CXlTestFrame& frame, const CReferencePage& reference,
                       const QvTest::CPageTolerance& tolerance)
{
    ASSERT_EQ(frame.EndPage(), 0);
    const std::string job = frame.Output();
    const QvTest::XlStream stream = QvTest::ReadXlStream(job);
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    QvTest::WriteHostFile(u"C:\\Jobs\\xl-page.pxl", job);
    const QvTest::CPclRendering pages =
        QvTest::RenderPclPages(QvTest::HostPath(u"C:\\Jobs\\xl-page.pxl"), kDpi);
    ASSERT_TRUE(pages.ok) << pages.report;
    ASSERT_EQ(pages.pages.size(), 1u);
    const QvTest::CPageDifference d =
        QvTest::ComparePages(pages.pages[0], reference.Picture(), tolerance);
    EXPECT_TRUE(d.matches) << d.report;
}

// Rectangle paints at once with the current brush and pen: a box without outline.
void FillBox(RmPdev* p, int32_t l, int32_t t, int32_t r, int32_t b, uint8_t grey)
{
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
    ASSERT_EQ(WriteXlNullPen(p), 0);
    ASSERT_EQ(WriteXlBrushRgb(p, grey, grey, grey), 0);
    ASSERT_EQ(WriteXlRectangle(p, l, t, r, b), 0);
}

TEST(XlInterpreterTest, RectanglesFramesAndClipsMatchTheEngine)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    ASSERT_EQ(frame.BeginPage(kDpi), 0);
    p->layout = QvTest::FrameLayout(kDpi, 4);
    CReferencePage reference;

    ASSERT_EQ(DrawNupFrames(p, 4), 0);
    // The frames: one-pixel lines 1 pixel inside each cell of the 2 x 2 grid.
    reference.Stroke(0, [](HDC dc) {
        for (int cell = 0; cell < 4; ++cell) {
            const int l = (cell % 2) * kWidth / 2 + 1, r = (cell % 2 + 1) * kWidth / 2 - 1;
            const int t = (cell / 2) * kHeight / 2 + 1, b = (cell / 2 + 1) * kHeight / 2 - 1;
            const POINT edges[5] = {{l, t}, {l, b}, {r, b}, {r, t}, {l, t}};
            Polyline(dc, edges, 5);
        }
    });
    FillBox(p, 100, 100, 400, 300, 0);
    reference.Fill(100, 100, 400, 300, RGB(0, 0, 0));
    FillBox(p, 200, 350, 500, 420, 128);
    reference.Fill(200, 350, 500, 420, RGB(128, 128, 128));
    // A clip keeps the middle of a larger box.
    ASSERT_EQ(WriteXlSetClipRectangle(p, 700, 200, 900, 400), 0);
    FillBox(p, 650, 150, 1000, 600, 0);
    reference.Fill(700, 200, 900, 400, RGB(0, 0, 0));
    ASSERT_EQ(WriteXlSetClipToPage(p), 0);
    // A box given past 16 bits reaches the page through a temporary origin.
    FillBox(p, 100, 1000, 70100, 1050, 0);
    reference.Fill(100, 1000, kWidth, 1050, RGB(0, 0, 0));

    ExpectPageMatches(frame, reference, {64, 1, 0.0});
}

TEST(XlInterpreterTest, CurvesAndLinesMatchWithinATolerance)
{
    QVPF_SKIP_WITHOUT_PCL_INTERPRETER();
    CXlTestFrame frame;
    RmPdev* p = frame.Pdev();
    ASSERT_EQ(frame.BeginPage(kDpi), 0);
    CReferencePage reference;
    ASSERT_EQ(WriteXlSetColorSpace(p, kXlRgb), 0);
    ASSERT_EQ(WriteXlPenRgb(p, 0, 0, 0), 0);
    ASSERT_EQ(WriteXlSetPenWidth(p, 5), 0);
    ASSERT_EQ(WriteXlSetLineCap(p, 1), 0);
    ASSERT_EQ(WriteXlSetLineJoin(p, 1), 0);

    // A grey ellipse with its outline (Ellipse paints at once), then curves and lines stroked
    // only.
    ASSERT_EQ(WriteXlBrushRgb(p, 200, 200, 200), 0);
    ASSERT_EQ(WriteXlEllipse(p, 100, 100, 500, 400), 0);
    reference.Stroke(5, [](HDC dc) {
        HBRUSH grey = CreateSolidBrush(RGB(200, 200, 200));
        HGDIOBJ old = SelectObject(dc, grey);
        Ellipse(dc, 100, 100, 500, 400);
        SelectObject(dc, old);
        DeleteObject(grey);
    });

    const XlPoint curve[6] = {{700, 100},  {1100, 100}, {700, 500},
                              {1100, 500}, {1150, 700}, {900, 700}};
    XlPoint current{700, 300};
    ASSERT_EQ(WriteXlByte(p, XlOp::NewPath), 0);
    ASSERT_EQ(WriteXlSetCursor(p, current.x, current.y), 0);
    ASSERT_EQ(WriteXlBezierPoints(p, 6, curve, &current), 0);
    ASSERT_EQ(WriteXlPaintPath(p, kXlStroke), 0);
    reference.Stroke(5, [&](HDC dc) {
        const POINT points[7] = {{700, 300},  {700, 100},  {1100, 100}, {700, 500},
                                 {1100, 500}, {1150, 700}, {900, 700}};
        PolyBezier(dc, points, 7);
    });

    // A polyline of near and far points: relative and absolute runs together.
    std::vector<XlPoint> zigzag;
    for (int i = 0; i <= 20; ++i)
        zigzag.push_back({100 + i * 50, i % 2 == 0 ? 900 : (i % 4 == 1 ? 1000 : 1300)});
    current = {100, 900};
    ASSERT_EQ(WriteXlByte(p, XlOp::NewPath), 0);
    ASSERT_EQ(WriteXlSetCursor(p, current.x, current.y), 0);
    ASSERT_EQ(
        WriteXlLinePoints(p, static_cast<uint32_t>(zigzag.size() - 1), zigzag.data() + 1, &current),
        0);
    ASSERT_EQ(WriteXlPaintPath(p, kXlStroke), 0);
    reference.Stroke(5, [&](HDC dc) {
        std::vector<POINT> points;
        for (const XlPoint& z : zigzag)
            points.push_back({z.x, z.y});
        Polyline(dc, points.data(), static_cast<int>(points.size()));
    });

    ExpectPageMatches(frame, reference, {64, 2, 0.002});
}

} // namespace
