// Text in paths as outlines, and shapes, text and blits truly turned by the world transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace {

// A white 32-bit top-down bitmap on its own memory DC, with a DejaVu Sans font of the height.
struct CCanvas
{
    CCanvas(int w, int h, int fontHeight = -16) : width(w), height(h)
    {
        BITMAPINFO info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
        bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        old = SelectObject(dc, bitmap);
        LOGFONTW lf{};
        lf.lfHeight = fontHeight;
        const std::u16string face = u"DejaVu Sans";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        font = CreateFontIndirectW(&lf);
        oldFont = SelectObject(dc, font);
        (void)SetBkMode(dc, TRANSPARENT);
        Clear();
    }
    ~CCanvas()
    {
        (void)SelectObject(dc, oldFont);
        (void)SelectObject(dc, old);
        (void)DeleteObject(font);
        (void)DeleteDC(dc);
        (void)DeleteObject(bitmap);
    }
    void Clear() const
    {
        std::fill_n(static_cast<uint32_t*>(bits), static_cast<size_t>(width) * height, 0xFFFFFFu);
    }
    [[nodiscard]] uint32_t At(int x, int y) const
    {
        return static_cast<const uint32_t*>(bits)[y * width + x] & 0xFFFFFF;
    }
    // The pixels that are not white.
    [[nodiscard]] std::vector<bool> Ink() const
    {
        std::vector<bool> ink(static_cast<size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                ink[static_cast<size_t>(y) * width + x] = At(x, y) != 0xFFFFFF;
        return ink;
    }
    // The box of the pixels that are not white.
    [[nodiscard]] RECT InkBox() const
    {
        RECT box{width, height, -1, -1};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (At(x, y) != 0xFFFFFF)
                    box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y),
                           std::max<LONG>(box.right, x + 1), std::max<LONG>(box.bottom, y + 1)};
        return box;
    }
    void Turn(const XFORM& m) const
    {
        (void)SetGraphicsMode(dc, GM_ADVANCED);
        ASSERT_TRUE(SetWorldTransform(dc, &m));
    }
    int width, height;
    void* bits = nullptr;
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
    HFONT font;
    HGDIOBJ oldFont;
};

struct CPath
{
    std::vector<POINT> points;
    std::vector<BYTE> types;
};

CPath ReadPath(HDC dc)
{
    CPath p;
    const int n = GetPath(dc, nullptr, nullptr, 0);
    if (n <= 0)
        return p;
    p.points.resize(static_cast<size_t>(n));
    p.types.resize(static_cast<size_t>(n));
    EXPECT_EQ(GetPath(dc, p.points.data(), p.types.data(), n), n);
    return p;
}

CPath TextPath(const CCanvas& c, int x, int y, std::u16string_view text)
{
    EXPECT_TRUE(BeginPath(c.dc));
    EXPECT_TRUE(TextOutW(c.dc, x, y, text.data(), static_cast<int>(text.size())));
    EXPECT_TRUE(EndPath(c.dc));
    return ReadPath(c.dc);
}

// A quarter turn about (cx, cy): logical x runs down the device, logical y to the left.
XFORM QuarterTurnAbout(float cx, float cy)
{
    return {0, 1, -1, 0, cx + cy, cy - cx};
}

} // namespace

TEST(GdiWorldTest, TextInAPathIsItsGlyphsOutlinesAndFillsAsTheTextDraws)
{
    CCanvas c(120, 40);
    const std::u16string_view text = u"Hob";
    const CPath path = TextPath(c, 10, 5, text);
    ASSERT_GT(path.points.size(), 20u);
    // Closed figures of lines and Béziers, each Bézier run in threes; "H" has one contour,
    // "o" two and "b" two.
    size_t figures = 0, closes = 0, bezierRun = 0;
    for (size_t i = 0; i < path.types.size(); ++i) {
        const BYTE kind = path.types[i] & ~PT_CLOSEFIGURE;
        ASSERT_TRUE(kind == PT_MOVETO || kind == PT_LINETO || kind == PT_BEZIERTO) << i;
        figures += kind == PT_MOVETO;
        closes += (path.types[i] & PT_CLOSEFIGURE) != 0;
        if (kind == PT_BEZIERTO) {
            ++bezierRun;
        } else {
            EXPECT_EQ(bezierRun % 3, 0u) << i;
            bezierRun = 0;
        }
    }
    EXPECT_EQ(figures, 5u);
    EXPECT_EQ(closes, figures);
    // Every point lies in the text's cell from its top-left reference point.
    SIZE extent{};
    ASSERT_TRUE(GetTextExtentPoint32W(c.dc, text.data(), static_cast<int>(text.size()), &extent));
    for (const POINT& p : path.points) {
        EXPECT_GE(p.x, 10);
        EXPECT_LE(p.x, 10 + extent.cx);
        EXPECT_GE(p.y, 5);
        EXPECT_LE(p.y, 5 + extent.cy);
    }

    // The path filled covers what TextOutW draws.
    ASSERT_TRUE(TextOutW(c.dc, 10, 5, text.data(), static_cast<int>(text.size())));
    const std::vector<bool> drawn = c.Ink();
    const RECT drawnBox = c.InkBox();
    c.Clear();
    (void)TextPath(c, 10, 5, text);
    const HGDIOBJ oldBrush = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(FillPath(c.dc));
    (void)SelectObject(c.dc, oldBrush);
    const std::vector<bool> filled = c.Ink();
    const RECT filledBox = c.InkBox();
    EXPECT_NEAR(filledBox.left, drawnBox.left, 1);
    EXPECT_NEAR(filledBox.top, drawnBox.top, 1);
    EXPECT_NEAR(filledBox.right, drawnBox.right, 1);
    EXPECT_NEAR(filledBox.bottom, drawnBox.bottom, 1);
    // Rasterised glyphs and filled outlines may part by a pixel at an edge, no more.
    auto near = [&](const std::vector<bool>& ink, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (ink[static_cast<size_t>(y + dy) * c.width + (x + dx)])
                    return true;
        return false;
    };
    size_t drawnInk = 0, filledInk = 0, drawnAlone = 0, filledAlone = 0;
    for (int y = 1; y + 1 < c.height; ++y)
        for (int x = 1; x + 1 < c.width; ++x) {
            const size_t at = static_cast<size_t>(y) * c.width + x;
            drawnInk += drawn[at];
            filledInk += filled[at];
            drawnAlone += drawn[at] && !near(filled, x, y);
            filledAlone += filled[at] && !near(drawn, x, y);
        }
    ASSERT_GT(drawnInk, 40u);
    ASSERT_GT(filledInk, 40u);
    EXPECT_EQ(drawnAlone, 0u);
    EXPECT_EQ(filledAlone, 0u);
}

TEST(GdiWorldTest, DrawTextInAPathGivesOutlinesAndItsHeight)
{
    // As a cover page lays out 12-point text: outlines of word-broken lines, filled afterwards.
    CCanvas c(200, 80);
    RECT box{0, 0, 90, 80};
    ASSERT_TRUE(BeginPath(c.dc));
    const int height = DrawTextW(c.dc, u"Fax cover sheet text", -1, &box, DT_WORDBREAK | DT_NOCLIP);
    ASSERT_TRUE(EndPath(c.dc));
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(c.dc, &tm));
    EXPECT_EQ(height, 2 * tm.tmHeight);
    const CPath path = ReadPath(c.dc);
    ASSERT_GT(path.points.size(), 50u);
    LONG lowest = 0;
    for (const POINT& p : path.points) {
        EXPECT_LE(p.x, 90);
        lowest = std::max(lowest, p.y);
    }
    EXPECT_GT(lowest, tm.tmHeight); // the second line is in the path too
    EXPECT_EQ(c.InkBox().right, -1) << "nothing is drawn while the path is open";
}

TEST(GdiWorldTest, APathOfTextAndShapesReadsBackTheSameUnderATurn)
{
    CCanvas plain(120, 120), turned(120, 120);
    turned.Turn(QuarterTurnAbout(60, 60));
    auto shapes = [](const CCanvas& c) {
        EXPECT_TRUE(BeginPath(c.dc));
        EXPECT_TRUE(TextOutW(c.dc, 20, 30, u"Ag", 2));
        EXPECT_TRUE(Rectangle(c.dc, 10, 60, 50, 80));
        EXPECT_TRUE(Ellipse(c.dc, 60, 60, 100, 90));
        EXPECT_TRUE(EndPath(c.dc));
        return ReadPath(c.dc);
    };
    const CPath a = shapes(plain), b = shapes(turned);
    ASSERT_EQ(a.points.size(), b.points.size());
    ASSERT_GT(a.points.size(), 20u);
    EXPECT_EQ(a.types, b.types);
    for (size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_NEAR(a.points[i].x, b.points[i].x, 1) << i;
        EXPECT_NEAR(a.points[i].y, b.points[i].y, 1) << i;
    }
}

TEST(GdiWorldTest, ShapesTextAndBlitsTurnWithTheWorld)
{
    const XFORM eighth{0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 60, 10};
    const HGDIOBJ black = GetStockObject(BLACK_BRUSH);
    {
        // A square turned an eighth stands on its corner: its middle is filled, the corners of
        // the box around it are not.
        CCanvas c(120, 120);
        c.Turn(eighth);
        (void)SelectObject(c.dc, black);
        ASSERT_TRUE(Rectangle(c.dc, 0, 0, 60, 60));
        const RECT box = c.InkBox();
        EXPECT_NEAR(box.left, 60 - 42, 2);
        EXPECT_NEAR(box.right, 60 + 42, 2);
        EXPECT_NEAR(box.bottom, 10 + 85, 2);
        EXPECT_EQ(c.At(60, 52), 0u);
        EXPECT_EQ(c.At(box.left + 3, box.top + 3), 0xFFFFFFu);
        EXPECT_EQ(c.At(box.right - 3, box.bottom - 3), 0xFFFFFFu);
        // FillRect and PatBlt fill the same turned square.
        c.Clear();
        const RECT r{0, 0, 60, 60};
        ASSERT_NE(FillRect(c.dc, &r, static_cast<HBRUSH>(black)), 0);
        EXPECT_EQ(c.At(60, 52), 0u);
        EXPECT_EQ(c.At(box.left + 3, box.top + 3), 0xFFFFFFu);
        ASSERT_TRUE(PatBlt(c.dc, 0, 0, 60, 60, DSTINVERT));
        EXPECT_EQ(c.At(60, 52), 0xFFFFFFu);
        EXPECT_EQ(c.At(box.left + 3, box.top + 3), 0xFFFFFFu);
        // An ellipse far wider than tall, turned, is as tall as it is wide.
        c.Clear();
        ASSERT_TRUE(Ellipse(c.dc, 0, 20, 80, 40));
        const RECT e = c.InkBox();
        EXPECT_NEAR(e.right - e.left, e.bottom - e.top, 3);
    }
    {
        // Text along logical x runs down the device under a quarter turn.
        CCanvas c(120, 120), other(120, 40);
        SIZE before{};
        ASSERT_TRUE(GetTextExtentPoint32W(other.dc, u"Watermark", 9, &before));
        (void)TextOutW(c.dc, 10, 10, u"Watermark", 9);
        const RECT flat = c.InkBox();
        c.Clear();
        c.Turn(QuarterTurnAbout(60, 60));
        ASSERT_TRUE(TextOutW(c.dc, 10, 10, u"Watermark", 9));
        const RECT up = c.InkBox();
        EXPECT_NEAR(up.bottom - up.top, flat.right - flat.left, 2);
        EXPECT_NEAR(up.right - up.left, flat.bottom - flat.top, 2);
        // The turn stays with that DC: the same face measures and reads its outlines as before.
        SIZE after{};
        ASSERT_TRUE(GetTextExtentPoint32W(other.dc, u"Watermark", 9, &after));
        EXPECT_EQ(after.cx, before.cx);
        SIZE w{};
        ASSERT_TRUE(GetTextExtentPoint32W(other.dc, u"W", 1, &w));
        const CPath plainPath = TextPath(other, 0, 0, u"W");
        ASSERT_FALSE(plainPath.points.empty());
        for (const POINT& p : plainPath.points) {
            EXPECT_TRUE(p.x >= 0 && p.x <= w.cx) << p.x;
            EXPECT_TRUE(p.y >= 0 && p.y <= w.cy) << p.y;
        }
    }
    {
        // A blit of red over blue columns under a quarter turn lands as red over blue rows,
        // with the raster operation applied only inside it.
        CCanvas source(20, 10);
        const RECT left{0, 0, 10, 10}, right{10, 0, 20, 10};
        const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)),
                     blue = CreateSolidBrush(RGB(0, 0, 255));
        (void)FillRect(source.dc, &left, red);
        (void)FillRect(source.dc, &right, blue);
        CCanvas c(60, 60);
        c.Turn({0, 1, -1, 0, 40, 10}); // logical (x, y) at device (40 - y, 10 + x)
        ASSERT_TRUE(BitBlt(c.dc, 0, 0, 20, 10, source.dc, 0, 0, SRCCOPY));
        EXPECT_EQ(c.At(35, 15), 0xFF0000u);
        EXPECT_EQ(c.At(35, 25), 0x0000FFu);
        EXPECT_EQ(c.At(25, 15), 0xFFFFFFu);
        EXPECT_EQ(c.At(45, 15), 0xFFFFFFu);
        EXPECT_EQ(c.InkBox().right - c.InkBox().left, 10);
        EXPECT_EQ(c.InkBox().bottom - c.InkBox().top, 20);
        ASSERT_TRUE(BitBlt(c.dc, 0, 0, 20, 10, source.dc, 0, 0, SRCINVERT));
        EXPECT_EQ(c.At(35, 15), 0u);
        EXPECT_EQ(c.At(25, 15), 0xFFFFFFu);
        // Turned an eighth, its slanted edges take only the source's colours or stay white.
        c.Clear();
        ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
        c.Turn({0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 30, 5});
        ASSERT_TRUE(StretchBlt(c.dc, 0, 0, 40, 20, source.dc, 0, 0, 20, 10, SRCCOPY));
        size_t reds = 0, other = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const uint32_t p = c.At(x, y);
                reds += p == 0xFF0000u;
                other += p != 0xFF0000u && p != 0x0000FFu && p != 0xFFFFFFu;
            }
        EXPECT_GT(reds, 300u);
        EXPECT_EQ(other, 0u);
        // A transparent blit keyed on red, turned, lets the background through the red half
        // and around its slanted edges alike.
        for (const XFORM& m : {XFORM{0, 1, -1, 0, 40, 10},
                               XFORM{0.70710678f, 0.70710678f, -0.70710678f, 0.70710678f, 30, 5}}) {
            c.Clear();
            ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
            c.Turn(m);
            ASSERT_TRUE(
                GdiTransparentBlt(c.dc, 0, 0, 20, 10, source.dc, 0, 0, 20, 10, RGB(255, 0, 0)));
            size_t blues = 0, others = 0;
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    const uint32_t p = c.At(x, y);
                    blues += p == 0x0000FFu;
                    others += p != 0x0000FFu && p != 0xFFFFFFu;
                }
            EXPECT_NEAR(blues, 100u, 15);
            EXPECT_EQ(others, 0u);
            if (m.eM11 == 0) { // the quarter turn: red rows above blue ones
                EXPECT_EQ(c.At(35, 15), 0xFFFFFFu);
                EXPECT_EQ(c.At(35, 25), 0x0000FFu);
            }
        }
        // A blend with the source's own alpha: half-covered red over opaque blue, turned, keeps
        // each half's alpha and nothing around it.
        CCanvas alpha(20, 10);
        auto* bits = static_cast<uint32_t*>(alpha.bits);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                bits[y * 20 + x] = x < 10 ? 0x80800000u : 0xFF0000FFu; // premultiplied
        c.Clear();
        ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
        c.Turn({0, 1, -1, 0, 40, 10});
        const BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        ASSERT_TRUE(GdiAlphaBlend(c.dc, 0, 0, 20, 10, alpha.dc, 0, 0, 20, 10, perPixel));
        const uint32_t pink = c.At(35, 15);
        EXPECT_GE(pink >> 16, 0xF0u);
        EXPECT_NEAR(static_cast<int>((pink >> 8) & 0xFF), 0x7F, 3);
        EXPECT_EQ(c.At(35, 25), 0x0000FFu);
        EXPECT_EQ(c.At(25, 15), 0xFFFFFFu);
        EXPECT_EQ(c.InkBox().right - c.InkBox().left, 10);
        EXPECT_EQ(c.InkBox().bottom - c.InkBox().top, 20);
        (void)DeleteObject(red);
        (void)DeleteObject(blue);
    }
}

TEST(GdiWorldTest, TheCompatibleModeIsRefusedWhileATransformIsSet)
{
    CCanvas c(10, 10);
    c.Turn({2, 0, 0, 2, 0, 0});
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), 0);
    EXPECT_EQ(GetGraphicsMode(c.dc), GM_ADVANCED);
    ASSERT_TRUE(ModifyWorldTransform(c.dc, nullptr, MWT_IDENTITY));
    EXPECT_EQ(SetGraphicsMode(c.dc, GM_COMPATIBLE), GM_ADVANCED);
    EXPECT_EQ(GetGraphicsMode(c.dc), GM_COMPATIBLE);
}

TEST(GdiWorldTest, UnderlinesTurnWithTheirText)
{
    // Spaces have no ink: what shows is the underline alone, along the turned baseline.
    struct CCase
    {
        const char* name;
        LONG escapement;
        bool world;
    } cases[] = {{"escapement", 900, false}, {"world", 0, true}};
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CCanvas c(80, 80);
        LOGFONTW lf{};
        lf.lfHeight = -16;
        lf.lfUnderline = TRUE;
        lf.lfEscapement = k.escapement;
        const std::u16string face = u"DejaVu Sans";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        const HFONT font = CreateFontIndirectW(&lf);
        const HGDIOBJ old = SelectObject(c.dc, font);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(c.dc, u"    ", 4, &extent));
        if (k.world)
            c.Turn({0, -1, 1, 0, 0, 80}); // logical x runs up the device
        ASSERT_TRUE(TextOutW(c.dc, 30, 60, u"    ", 4));
        const RECT ink = c.InkBox();
        EXPECT_NEAR(ink.bottom - ink.top, extent.cx, 2);
        EXPECT_LE(ink.right - ink.left, 3);
        EXPECT_GT(ink.right, 0);
        // In a path it is one closed four-cornered figure over the same pixels.
        CPath path = TextPath(c, 30, 60, u"    ");
        ASSERT_EQ(path.points.size(), 4u);
        EXPECT_EQ(path.types.front(), PT_MOVETO);
        EXPECT_NE(path.types.back() & PT_CLOSEFIGURE, 0);
        ASSERT_TRUE(LPtoDP(c.dc, path.points.data(), 4));
        for (const POINT& p : path.points) {
            EXPECT_TRUE(p.x >= ink.left - 2 && p.x <= ink.right + 2) << p.x;
            EXPECT_TRUE(p.y >= ink.top - 2 && p.y <= ink.bottom + 2) << p.y;
        }
        (void)SelectObject(c.dc, old);
        (void)DeleteObject(font);
    }
}

TEST(GdiWorldTest, TheBackgroundOfTurnedTextIsItsTurnedCell)
{
    // Turned an eighth, the filled background is a parallelogram: the corners of the box around
    // it stay white while its middle is filled.
    const XFORM eighth{0.70710678f, -0.70710678f, 0.70710678f, 0.70710678f, 20, 80};
    struct CCase
    {
        const char* name;
        LONG escapement;
        bool world;
        UINT options;
    } cases[] = {{"escapement, opaque mode", 450, false, 0},
                 {"world, opaque mode", 0, true, 0},
                 {"world, opaque and clipped rectangle", 0, true, ETO_OPAQUE | ETO_CLIPPED}};
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CCanvas c(120, 120);
        LOGFONTW lf{};
        lf.lfHeight = -16;
        lf.lfEscapement = k.escapement;
        const std::u16string face = u"DejaVu Sans";
        std::copy(face.begin(), face.end(), lf.lfFaceName);
        const HFONT font = CreateFontIndirectW(&lf);
        const HGDIOBJ old = SelectObject(c.dc, font);
        (void)SetBkMode(c.dc, OPAQUE);
        (void)SetBkColor(c.dc, RGB(255, 0, 0));
        int x = 20, y = 80;
        if (k.world) {
            c.Turn(eighth);
            x = y = 0;
        }
        // The rectangle is narrower than the text: clipped, nothing passes its far side.
        const RECT r{x, y, x + 50, y + 20};
        ASSERT_TRUE(
            ExtTextOutW(c.dc, x, y, k.options, k.options ? &r : nullptr, u"WWWWW", 5, nullptr));
        const RECT box = c.InkBox();
        ASSERT_GT(box.right - box.left, 30);
        EXPECT_EQ(c.At(box.left + 2, box.top + 2), 0xFFFFFFu);
        EXPECT_EQ(c.At(box.right - 3, box.bottom - 3), 0xFFFFFFu);
        EXPECT_EQ(c.At(box.left + 2, box.bottom - 3), 0xFFFFFFu);
        EXPECT_EQ(c.At(box.right - 3, box.top + 2), 0xFFFFFFu);
        EXPECT_NE(c.At((box.left + box.right) / 2, (box.top + box.bottom) / 2), 0xFFFFFFu);
        if (k.options & ETO_CLIPPED) {
            EXPECT_NEAR(box.right - box.left, (50 + 20) * 0.7071, 2);
        }
        (void)SelectObject(c.dc, old);
        (void)DeleteObject(font);
    }
}
