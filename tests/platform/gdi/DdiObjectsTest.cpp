// The DDI objects GDI hands the probe plug-in, against the drawing that made them: an
// application drawing in 0.1 mm on a 300 dpi page.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/WinGdi.h"
#include "platform/emu/EmuRender.h"
#include "tests/platform/printcore/RenderTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

using QvTest::CallsNamed;
using QvTest::ProbeJobLines;

class DdiObjectsTest : public testing::Test
{
protected:
    // A printer DC in a page, mapping 0.1 mm onto the device's 300 dpi.
    void Open(const QvTest::CProbeSettings& settings = {})
    {
        QvTest::InstallProbePrinter(settings);
        m_dc = QvTest::CreateProbeDc();
        ASSERT_NE(m_dc, nullptr);
        SetMapMode(m_dc, MM_ANISOTROPIC);
        SetWindowExtEx(m_dc, 254, 254, nullptr);
        SetViewportExtEx(m_dc, 300, 300, nullptr);
        DOCINFOW info{sizeof(DOCINFOW), u"objects", nullptr, nullptr, 0};
        ASSERT_GT(StartDocW(m_dc, &info), 0);
        ASSERT_GT(StartPage(m_dc), 0);
        QvEmu::ClearRenderRecord();
    }
    void TearDown() override
    {
        if (m_dc != nullptr)
            DeleteDC(m_dc);
    }
    // The arguments of the only call of the name the drawing made.
    std::string Only(const std::string& name, const std::function<void()>& draw)
    {
        QvEmu::ClearRenderRecord();
        draw();
        const auto calls = CallsNamed(name);
        EXPECT_EQ(calls.size(), 1u) << name;
        return calls.empty() ? std::string() : calls.front().arguments;
    }
    // The probe's last line of the job so far.
    std::string LastProbeLine()
    {
        EndPage(m_dc);
        const auto lines = ProbeJobLines();
        return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
    }
    HDC m_dc = nullptr;
};

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(DdiObjectsTest, PathsCarryTheDeviceCoordinatesOfTheDrawing)
{
    Open();
    // 25.4 mm is one inch: 300 pixels, 4800 in 28.4.
    const POINT line[] = {{254, 254}, {508, 254}, {508, 508}};
    EXPECT_EQ(Only("DrvStrokePath", [&] { Polyline(m_dc, line, 3); }),
              "path{M(4800,4800) L(9600,4800) L(9600,9600)} clip=trivial brush=solid(0x0) "
              "line=cosmetic w=1 mix=0xD0D");
    // A rectangle is one closed sub-path traced horizontally first.
    EXPECT_TRUE(Has(Only("DrvStrokeAndFillPath", [&] { Rectangle(m_dc, 0, 0, 254, 127); }),
                    "path{M(0,0) L(4800,0) L(4800,2400) L(0,2400) Z}"));
    const std::string ellipse =
        Only("DrvStrokeAndFillPath", [&] { Ellipse(m_dc, 0, 0, 254, 254); });
    EXPECT_TRUE(Has(ellipse, "path[beziers][ellipse]{M(4800,2400) C("));
    const POINT curve[] = {{0, 0}, {100, 200}, {200, 200}, {254, 0}};
    EXPECT_TRUE(Has(Only("DrvStrokePath", [&] { PolyBezier(m_dc, curve, 4); }),
                    "path[beziers]{M(0,0) C(1888,3776)(3776,3776)(4800,0)}"));
    // A path built between BeginPath and EndPath goes as one call with its figures.
    const std::string built = Only("DrvFillPath", [&] {
        BeginPath(m_dc);
        MoveToEx(m_dc, 0, 0, nullptr);
        LineTo(m_dc, 254, 0);
        LineTo(m_dc, 254, 254);
        CloseFigure(m_dc);
        MoveToEx(m_dc, 508, 0, nullptr);
        PolyBezierTo(m_dc, curve + 1, 3);
        EndPath(m_dc);
        FillPath(m_dc);
    });
    EXPECT_TRUE(Has(built, "path[beziers]{M(0,0) L(4800,0) L(4800,4800) Z M(9600,0) C("));
    EXPECT_TRUE(Has(built, "fill=1")); // FP_ALTERNATEMODE
}

TEST_F(DdiObjectsTest, BeziersAreFlattenedForADeviceWithoutThem)
{
    Open({.graphicsCaps = 0x11E});
    const POINT curve[] = {{0, 0}, {100, 200}, {200, 200}, {254, 0}};
    const std::string path = Only("DrvStrokePath", [&] { PolyBezier(m_dc, curve, 4); });
    EXPECT_FALSE(Has(path, "beziers"));
    EXPECT_TRUE(Has(path, "path{M(0,0) L("));
    EXPECT_TRUE(Has(path, "L(4800,0)}"));
    EXPECT_FALSE(Has(path, " C("));
}

TEST_F(DdiObjectsTest, PensBecomeLineAttributesUnderTheWorldTransform)
{
    Open();
    const LOGBRUSH red{BS_SOLID, RGB(255, 0, 0), 0};
    HPEN pen =
        ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT | PS_JOIN_MITER, 10, &red, 0, nullptr);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(m_dc, pen);
    MoveToEx(m_dc, 0, 0, nullptr);
    const std::string line = Only("DrvStrokePath", [&] { LineTo(m_dc, 254, 0); });
    EXPECT_TRUE(Has(line, "brush=solid(0xFF0000)")); // the device palette is 0x00RRGGBB
    EXPECT_TRUE(Has(line, "line=geometric w=10.00 join=2 cap=2 miter=10.00 style=[30.00 10.00]"));
    SelectObject(m_dc, old);
    DeleteObject(pen);
    // A plain cosmetic line is the driver's DrvLineTo.
    EXPECT_EQ(Only("DrvLineTo", [&] { LineTo(m_dc, 254, 254); }),
              "(300,0)-(300,300) clip=trivial brush=solid(0x0) mix=0xD0D");
}

// A cosmetic pen's own dash lengths reach the driver, in style units as the stock styles'.
TEST_F(DdiObjectsTest, AUserStyledCosmeticPenHandsItsStyleToTheDriver)
{
    Open();
    const LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    const DWORD style[] = {40, 20, 5, 20};
    HPEN pen = ExtCreatePen(PS_COSMETIC | PS_USERSTYLE, 1, &black, 4, style);
    ASSERT_NE(pen, nullptr);
    HGDIOBJ old = SelectObject(m_dc, pen);
    MoveToEx(m_dc, 0, 0, nullptr);
    EXPECT_TRUE(Has(Only("DrvStrokePath", [&] { LineTo(m_dc, 254, 0); }),
                    "line=cosmetic w=1 style=[40 20 5 20]"));
    SelectObject(m_dc, old);
    DeleteObject(pen);
}

TEST_F(DdiObjectsTest, ClipsAreTheRegionsOfTheDcInDevicePixels)
{
    Open();
    IntersectClipRect(m_dc, 0, 0, 254, 254);
    EXPECT_TRUE(Has(Only("DrvStrokeAndFillPath", [&] { Rectangle(m_dc, 100, 100, 400, 400); }),
                    "clip=rect(0,0,300,300)"));
    HRGN a = CreateRectRgn(0, 0, 100, 100);
    HRGN b = CreateRectRgn(200, 200, 300, 300);
    EXPECT_EQ(CombineRgn(a, a, b, RGN_OR), COMPLEXREGION);
    SelectClipRgn(m_dc, a);
    EXPECT_TRUE(Has(Only("DrvStrokeAndFillPath", [&] { Rectangle(m_dc, 0, 0, 400, 400); }),
                    "clip=complex{(0,0,100,100) (200,200,300,300)}"));
    EXPECT_TRUE(Has(LastProbeLine(), "clip=complex:2"));
    StartPage(m_dc);
    DeleteObject(a);
    DeleteObject(b);
    // A path clip is the filled path at device resolution.
    BeginPath(m_dc);
    Ellipse(m_dc, 0, 0, 254, 254);
    EndPath(m_dc);
    ASSERT_TRUE(SelectClipPath(m_dc, RGN_COPY));
    const std::string clipped =
        Only("DrvStrokeAndFillPath", [&] { Rectangle(m_dc, 0, 0, 508, 508); });
    EXPECT_TRUE(Has(clipped, "clip=complex{(")) << clipped;
    SelectClipRgn(m_dc, nullptr);
    EXPECT_TRUE(
        Has(Only("DrvStrokeAndFillPath", [&] { Rectangle(m_dc, 0, 0, 10, 10); }), "clip=trivial"));
}

TEST_F(DdiObjectsTest, PatternBrushesAreRealizedByTheDriver)
{
    Open();
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 255));
    HGDIOBJ old = SelectObject(m_dc, hatch);
    SelectObject(m_dc, GetStockObject(NULL_PEN));
    const std::string realized = Only("DrvRealizeBrush", [&] { Rectangle(m_dc, 0, 0, 254, 254); });
    // Entry 0 the background, entry 1 the hatch colour, in the device palette.
    EXPECT_EQ(realized, "brush=hatch(4) hatch=4 pattern=bitmap(8x8 format=1) "
                        "xlate=0x2[0xFFFFFF 0xFF]");
    EXPECT_TRUE(Has(CallsNamed("DrvFillPath").at(0).arguments, "mix=0xD0D"));
    SetBkMode(m_dc, TRANSPARENT);
    EXPECT_TRUE(Has(Only("DrvFillPath", [&] { Rectangle(m_dc, 0, 0, 254, 254); }),
                    "mix=0xB0D")); // the background keeps the destination
    EXPECT_TRUE(Has(LastProbeLine(), "brush=realized(hatch=4 8x8 format=1)"));
    StartPage(m_dc);
    // A DIB pattern: no hatch, its own format.
    struct
    {
        BITMAPINFOHEADER header;
        BYTE bits[8 * 8 * 3];
    } dib{};
    dib.header = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    HBRUSH pattern = CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
    ASSERT_NE(pattern, nullptr);
    SelectObject(m_dc, pattern);
    EXPECT_TRUE(Has(Only("DrvRealizeBrush", [&] { Rectangle(m_dc, 0, 0, 254, 254); }),
                    "hatch=6 pattern=bitmap(8x8 format=5)"));
    SelectObject(m_dc, old);
    DeleteObject(hatch);
    DeleteObject(pattern);
    // Each realization is freed with its brush.
    const auto objects = QvEmu::EngineObjects();
    EXPECT_EQ(objects.realizedBrushes, 0u);
    EXPECT_EQ(objects.brushesRealized, objects.realizationsFreed);
}

TEST_F(DdiObjectsTest, TextGoesAsGlyphRunsOfTrueTypeAndDeviceFonts)
{
    Open();
    LOGFONTW lf{};
    lf.lfHeight = -35; // 3.5 mm: 41 pixels an em
    std::u16string_view face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(m_dc, font);
    SetTextAlign(m_dc, TA_BASELINE);
    const std::string text = Only("DrvTextOut", [&] { TextOutW(m_dc, 254, 254, u"AVA", 3); });
    EXPECT_TRUE(Has(text, "glyphs=3 flags=0x3 text=\"AVA\" pos=[36@(300,300) 57@(")) << text;
    EXPECT_TRUE(Has(text, "font=truetype \"DejaVu Sans\""));
    EXPECT_TRUE(Has(text, "opaque=")); // OPAQUE background mode
    const std::string probe = LastProbeLine();
    const auto fileSize =
        std::filesystem::file_size("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_TRUE(Has(probe, "font=truetype:DejaVu Sans text=AVA first=(300,300) bitmap="));
    EXPECT_TRUE(Has(probe, "file=" + std::to_string(fileSize)));
    // Turned by an escapement the string says which way its baseline runs; off the axes it says
    // neither.
    const struct
    {
        LONG escapement;
        const char* flags;
    } turns[] = {
        {900, "flags=0xD "}, {1800, "flags=0xB "}, {2700, "flags=0x5 "}, {300, "flags=0x1 "}};
    for (const auto& turn : turns) {
        lf.lfEscapement = lf.lfOrientation = turn.escapement;
        HFONT turned = CreateFontIndirectW(&lf);
        SelectObject(m_dc, turned);
        const std::string line = Only("DrvTextOut", [&] { TextOutW(m_dc, 1000, 1000, u"AVA", 3); });
        EXPECT_TRUE(Has(line, turn.flags)) << turn.escapement << ": " << line;
        SelectObject(m_dc, font);
        DeleteObject(turned);
    }
    lf.lfEscapement = lf.lfOrientation = 0;
    StartPage(m_dc);
    // A device font: its glyph set and widths come from the driver (600 units of 1000, 24 pixels).
    SetBkMode(m_dc, TRANSPARENT);
    face = u"Courier";
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), u'\0');
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT courier = CreateFontIndirectW(&lf);
    SelectObject(m_dc, courier);
    const std::string device = Only("DrvTextOut", [&] { TextOutW(m_dc, 254, 254, u"ab", 2); });
    EXPECT_TRUE(Has(device, "pos=[97@(300,300) 98@(324,300)]")) << device;
    EXPECT_TRUE(Has(device, "font=device:1 \"Courier\""));
    EXPECT_FALSE(Has(device, "opaque="));
    EXPECT_EQ(CallsNamed("DrvQueryAdvanceWidths").size(), 1u);
    // A long run is given in runs to enumerate.
    const std::u16string many(100, u'x');
    QvEmu::ClearRenderRecord();
    TextOutW(m_dc, 0, 500, many.c_str(), 100);
    EXPECT_TRUE(Has(LastProbeLine(), "glyphs=100 run=64+"));
    SelectObject(m_dc, old);
    DeleteObject(font);
    DeleteObject(courier);
}

TEST_F(DdiObjectsTest, BitmapsCarryTheirColoursThroughTheTranslation)
{
    Open();
    // A 4 x 4 bitmap of two palette colours, drawn stretched.
    struct
    {
        BITMAPINFOHEADER header;
        RGBQUAD colors[2];
        BYTE bits[4 * 4];
    } dib{};
    dib.header = {sizeof(BITMAPINFOHEADER), 4, 4, 1, 8, BI_RGB, 0, 0, 0, 2, 0};
    dib.colors[0] = {0, 0, 255, 0}; // red
    dib.colors[1] = {255, 0, 0, 0}; // blue
    const std::string stretched = Only("DrvStretchBlt", [&] {
        StretchDIBits(m_dc, 0, 0, 254, 254, 0, 0, 4, 4, dib.bits,
                      reinterpret_cast<BITMAPINFO*>(&dib), DIB_RGB_COLORS, SRCCOPY);
    });
    EXPECT_EQ(stretched, "(0,0,300,300) src=bitmap(4x4 format=3)(0,0,4,4) clip=trivial mode=1 "
                         "xlate=0x2[0xFF0000 0xFF 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 "
                         "0x0 0x0 ...]");
    // The same size from a memory DC is a bit-block transfer.
    HDC memory = CreateCompatibleDC(m_dc);
    BITMAPINFO info{{sizeof(BITMAPINFOHEADER), 10, 10, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, {}};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    SelectObject(memory, bitmap);
    SetMapMode(m_dc, MM_TEXT);
    EXPECT_EQ(Only("DrvBitBlt", [&] { BitBlt(m_dc, 5, 5, 10, 10, memory, 0, 0, SRCCOPY); }),
              "(5,5,15,15) src=bitmap(10x10 format=5)(0,0) clip=trivial brush=none rop4=0xCCCC "
              "xlate=0x1");
    DeleteDC(memory);
    DeleteObject(bitmap);
}
