// GDI on the window system's DCs: raster operations at a few pixels, the monochrome rule both
// ways, halftone stretching and objects read back.
#include <gtest/gtest.h>

#include "platform/WinGdi.h"
#include "platform/WinUser.h"

namespace {

// A 32-bit top-down bitmap on its own memory DC.
struct CSurface
{
    CSurface(int w, int h, int bpp = 32) : width(w)
    {
        // BITMAPINFO has room for one colour only, so this struct adds the second that a 1-bit
        // bitmap needs: 0 is black, 1 is white. The negative height makes the rows run from the
        // top down, which lets At and Bit use y * stride directly.
        struct
        {
            BITMAPINFOHEADER h;
            RGBQUAD colors[2];
        } info{{sizeof(BITMAPINFOHEADER), w, -h, 1, static_cast<WORD>(bpp), BI_RGB, 0, 0, 0, 0, 0},
               {{0, 0, 0, 0}, {255, 255, 255, 0}}};
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                  &bits, nullptr, 0);
        dc = CreateCompatibleDC(nullptr);
        // The DC's first bitmap is kept for the destructor, which must put it back before
        // deleting, because a bitmap still selected in a DC cannot be deleted.
        old = SelectObject(dc, bitmap);
        // Rows are padded to 32 bits: 8 pixels of 1 bit give (8 + 31) / 32 * 4 = 4 bytes, and 4
        // pixels of 32 bits give 16.
        stride = (w * bpp + 31) / 32 * 4;
    }
    ~CSurface()
    {
        (void)SelectObject(dc, old);
        (void)DeleteDC(dc);
        (void)DeleteObject(bitmap);
    }
    // FillRect leaves out the right and bottom edges, so {2, 0, 5, 1} paints x from 2 to 4.
    void Fill(RECT r, COLORREF c) const
    {
        const HBRUSH b = CreateSolidBrush(c);
        (void)FillRect(dc, &r, b);
        (void)DeleteObject(b);
    }
    // For 32-bit surfaces only, since it steps four bytes a pixel. The bytes lie blue, green, red,
    // unused, which read as a little-endian number give 0xRRGGBB once the mask drops the unused
    // byte.
    uint32_t At(int x, int y) const
    {
        return *reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(bits) + y * stride +
                                                  x * 4) &
               0xFFFFFF;
    }
    // For 1-bit surfaces only. The leftmost pixel of a byte is its highest bit, so x = 2 is found
    // by shifting right by 5.
    bool Bit(int x, int y) const
    {
        return ((static_cast<const BYTE*>(bits)[y * stride + x / 8] >> (7 - x % 8)) & 1) != 0;
    }
    int width;
    int stride = 0;
    void* bits = nullptr;
    HBITMAP bitmap;
    HDC dc;
    HGDIOBJ old;
};

// The three colours mix their bits so that each operation in the table below gives a different
// value: source and destination, for example, give 0x0C5022 with AND and 0x3FF5BB with OR.
constexpr COLORREF kDest = RGB(0x0F, 0xF0, 0x33);
constexpr COLORREF kSource = RGB(0x3C, 0x55, 0xAA);
constexpr COLORREF kPattern = RGB(0x81, 0x42, 0x24);

// A COLORREF has red in its lowest byte, a 32-bit DIB pixel has blue there. kDest is 0x33F00F as a
// COLORREF and 0x0FF033 here, the order At returns.
uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

} // namespace

TEST(GdiScreenTest, EachRasterOperationCombinesSourceDestinationAndPattern)
{
    const uint32_t d = Rgb(kDest), s = Rgb(kSource), p = Rgb(kPattern);
    struct CCase
    {
        const char* name;
        DWORD rop;
        // Inverting a colour also sets the unused top byte, so those entries are masked to the 24
        // bits At returns.
        uint32_t expected;
    } const cases[] = {
        {"SRCCOPY", SRCCOPY, s},
        {"SRCAND", SRCAND, s & d},
        {"SRCPAINT", SRCPAINT, s | d},
        {"SRCINVERT", SRCINVERT, s ^ d},
        {"NOTSRCCOPY", NOTSRCCOPY, ~s & 0xFFFFFF},
        {"MERGEPAINT", MERGEPAINT, (~s | d) & 0xFFFFFF},
        {"PATCOPY", PATCOPY, p},
        {"DSTINVERT", DSTINVERT, ~d & 0xFFFFFF},
        {"BLACKNESS", BLACKNESS, 0},
    };
    CSurface source(4, 4);
    source.Fill({0, 0, 4, 4}, kSource);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new target for each case, so that no operation works on the result of the one before.
        CSurface target(4, 4);
        target.Fill({0, 0, 4, 4}, kDest);
        // Only PATCOPY reads the brush; it is selected for the other cases too, where it must make
        // no difference.
        const HBRUSH brush = CreateSolidBrush(kPattern);
        const HGDIOBJ was = SelectObject(target.dc, brush);
        // Two by two pixels from (1,1) leave a border one pixel wide in the 4 x 4 target, which
        // shows that the blit stays inside its rectangle.
        ASSERT_TRUE(BitBlt(target.dc, 1, 1, 2, 2, source.dc, 0, 0, c.rop));
        (void)SelectObject(target.dc, was);
        (void)DeleteObject(brush);
        EXPECT_EQ(target.At(1, 1), c.expected);
        EXPECT_EQ(target.At(2, 2), c.expected);
        EXPECT_EQ(target.At(0, 0), d); // outside the blit
        EXPECT_EQ(target.At(3, 3), d);
    }
}

TEST(GdiScreenTest, ColourToMonochromeKeysOnTheBackgroundAndBackTakesTheDcsColours)
{
    // A sheet's bitmap with magenta where it is to be transparent.
    constexpr COLORREF kMagenta = RGB(255, 0, 255);
    CSurface colour(8, 1);
    colour.Fill({0, 0, 8, 1}, RGB(10, 20, 30));
    colour.Fill({2, 0, 5, 1}, kMagenta);
    CSurface mono(8, 1, 1);
    (void)SetBkColor(colour.dc, kMagenta);
    // The key is the background colour of the source DC, so it has to be set on colour.dc before
    // the copy.
    ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 8, 1, colour.dc, 0, 0, SRCCOPY));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(mono.Bit(x, 0), x >= 2 && x < 5) << x; // the background colour: 1

    // Back to colour: 0 takes the text colour, 1 the background colour; as a mask it keeps the
    // magenta parts of the destination and clears the rest.
    CSurface back(8, 1);
    back.Fill({0, 0, 8, 1}, RGB(200, 200, 200));
    (void)SetTextColor(back.dc, RGB(0, 0, 0));
    (void)SetBkColor(back.dc, RGB(255, 255, 255));
    // The colours now come from the destination DC. A 0 bit becomes black and clears pixel 0; a 1
    // bit becomes white, and AND with white leaves pixel 3 at 200.
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 8, 1, mono.dc, 0, 0, SRCAND));
    EXPECT_EQ(back.At(0, 0), 0u);
    EXPECT_EQ(back.At(3, 0), Rgb(RGB(200, 200, 200)));
    (void)SetTextColor(back.dc, RGB(0, 0, 255));
    (void)SetBkColor(back.dc, RGB(255, 0, 0));
    // Two colours other than black and white show that the bits are looked up in the DC's colours
    // rather than widened to all zeros or all ones.
    ASSERT_TRUE(BitBlt(back.dc, 0, 0, 8, 1, mono.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(back.At(0, 0), Rgb(RGB(0, 0, 255)));
    EXPECT_EQ(back.At(3, 0), Rgb(RGB(255, 0, 0)));
}

TEST(GdiScreenTest, HalftoneStretchingAveragesWhatItShrinks)
{
    // Black and white on opposite diagonals: the mean of the four pixels is 2 * 255 / 4 = 127.5.
    CSurface checker(2, 2);
    checker.Fill({0, 0, 2, 2}, RGB(255, 255, 255));
    checker.Fill({0, 0, 1, 1}, RGB(0, 0, 0));
    checker.Fill({1, 1, 2, 2}, RGB(0, 0, 0));
    CSurface one(1, 1);
    (void)SetStretchBltMode(one.dc, HALFTONE);
    ASSERT_TRUE(StretchBlt(one.dc, 0, 0, 1, 1, checker.dc, 0, 0, 2, 2, SRCCOPY));
    const int grey = static_cast<int>(one.At(0, 0) & 0xFF);
    // The tolerance allows for rounding and filter weights, but not for 0 or 255, which picking
    // one source pixel would give.
    EXPECT_NEAR(grey, 128, 8);
}

TEST(GdiScreenTest, DibBitsGoInAndOutAtTwentyFourAndThirtyTwoBits)
{
    for (WORD bpp : {24, 32}) {
        SCOPED_TRACE(bpp);
        const HDC screen = GetDC(nullptr);
        const HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 4);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), 3, 4, 1, bpp, BI_RGB, 0, 0, 0, 0, 0};
        // Both depths come to 12 bytes: three 24-bit pixels take 9 and are padded, three 32-bit
        // pixels take exactly 12.
        const size_t stride = (3 * bpp + 31) / 32 * 4;
        // Rows 1 and 2 from the bottom: the first blue, the second red.
        std::vector<BYTE> rows(stride * 2, 0);
        for (int x = 0; x < 3; ++x) {
            rows[static_cast<size_t>(x) * (bpp / 8)] = 0xFF;              // blue
            rows[stride + static_cast<size_t>(x) * (bpp / 8) + 2] = 0xFF; // red
        }
        EXPECT_EQ(SetDIBits(screen, bitmap, 1, 2, rows.data(), &info, DIB_RGB_COLORS), 2);
        // The filler 0x55 differs from both expected values, 0x00 and 0xFF, so a byte that
        // GetDIBits left unwritten fails the checks.
        std::vector<BYTE> back(stride * 4, 0x55);
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 4, back.data(), &info, DIB_RGB_COLORS), 4);
        EXPECT_EQ(back[stride * 1], 0xFF);     // row 1 from the bottom: blue
        EXPECT_EQ(back[stride * 2 + 2], 0xFF); // row 2: red
        EXPECT_EQ(back[stride * 2], 0x00);
        EXPECT_EQ(back[stride * 3 + 2], 0x00); // the top row untouched
        // A header asked of the bitmap.
        BITMAPINFO asked{};
        // With biBitCount left at zero and no buffer, GetDIBits fills in the header instead of
        // copying pixels.
        asked.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        EXPECT_NE(GetDIBits(screen, bitmap, 0, 0, nullptr, &asked, DIB_RGB_COLORS), 0);
        // The header describes the bitmap, not the caller's rows, so the depth is 32 in the 24-bit
        // round as well.
        EXPECT_EQ(asked.bmiHeader.biBitCount, 32);
        EXPECT_EQ(asked.bmiHeader.biHeight, 4);
        // An 8-bit form of this bitmap is refused, which shows as zero scan lines copied.
        info.bmiHeader.biBitCount = 8;
        EXPECT_EQ(GetDIBits(screen, bitmap, 0, 4, back.data(), &info, DIB_RGB_COLORS), 0);
        (void)DeleteObject(bitmap);
        (void)ReleaseDC(nullptr, screen);
    }
}

TEST(GdiScreenTest, PalettesAreKeptButChangeNothingOnATrueColourScreen)
{
    // LOGPALETTE declares a single entry. The two that follow it in this struct complete the three
    // that palNumEntries announces, and CreatePalette reads them as one array.
    struct
    {
        LOGPALETTE head;
        PALETTEENTRY more[2];
    } logical{{0x300, 3, {{255, 0, 0, 0}}}, {{0, 255, 0, 0}, {0, 0, 255, 0}}};
    const HPALETTE palette = CreatePalette(&logical.head);
    ASSERT_NE(palette, nullptr);
    WORD count = 0;
    // For a palette GetObjectW gives only the number of entries, as a WORD, hence the answer of 2
    // bytes.
    EXPECT_EQ(GetObjectW(palette, sizeof(count), &count), 2);
    EXPECT_EQ(count, 3);
    PALETTEENTRY entries[3]{};
    // Five entries are asked for from index 1 of three, so two are copied, the green one first.
    EXPECT_EQ(GetPaletteEntries(palette, 1, 5, entries), 2u);
    EXPECT_EQ(entries[0].peGreen, 255);
    const HDC screen = GetDC(nullptr);
    const HPALETTE standard = SelectPalette(screen, palette, FALSE);
    // The stock palette is the one a DC starts with: the twenty static colours, kept on delete.
    EXPECT_EQ(standard, GetStockObject(DEFAULT_PALETTE));
    // Without a buffer the call answers the number of entries in the palette.
    ASSERT_EQ(GetPaletteEntries(standard, 0, 0, nullptr), 20u);
    PALETTEENTRY last{};
    EXPECT_EQ(GetPaletteEntries(standard, 19, 1, &last), 1u);
    EXPECT_EQ(last.peRed + last.peGreen + last.peBlue, 3 * 255);
    (void)DeleteObject(standard);
    EXPECT_EQ(GetPaletteEntries(standard, 0, 0, nullptr), 20u);
    EXPECT_EQ(RealizePalette(screen), 0u);
    // Selecting the stock palette back hands over the test's own, which no DC holds any more when
    // it is deleted below.
    EXPECT_EQ(SelectPalette(screen, standard, FALSE), palette);
    (void)ReleaseDC(nullptr, screen);
    EXPECT_TRUE(DeleteObject(palette));
    logical.head.palNumEntries = 0;
    EXPECT_EQ(CreatePalette(&logical.head), nullptr);
}

TEST(GdiScreenTest, APathReadsBackInLogicalUnitsWithItsPointTypes)
{
    CSurface s(100, 100);
    (void)SetMapMode(s.dc, MM_ANISOTROPIC);
    (void)SetWindowExtEx(s.dc, 1, 1, nullptr);
    (void)SetViewportExtEx(s.dc, 2, 2, nullptr); // two pixels a unit
    EXPECT_EQ(GetPath(s.dc, nullptr, nullptr, 0), -1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CAN_NOT_COMPLETE));
    ASSERT_TRUE(BeginPath(s.dc));
    (void)MoveToEx(s.dc, 1, 2, nullptr);
    (void)LineTo(s.dc, 10, 2);
    (void)Rectangle(s.dc, 5, 5, 15, 20);
    (void)Ellipse(s.dc, 20, 20, 40, 30);
    ASSERT_TRUE(EndPath(s.dc));
    // A size of zero asks for the number of points, which sizes both arrays.
    const int n = GetPath(s.dc, nullptr, nullptr, 0);
    ASSERT_GT(n, 6);
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    // Room for one point too few is an error, not a partial copy.
    EXPECT_EQ(GetPath(s.dc, points.data(), types.data(), n - 1), -1);
    ASSERT_EQ(GetPath(s.dc, points.data(), types.data(), n), n);
    EXPECT_EQ(types[0], PT_MOVETO);
    // The mapping makes logical 1 device pixel 2; reading the path divides again and gives 1.
    EXPECT_EQ(points[0].x, 1);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_EQ(types[1], PT_LINETO);
    EXPECT_EQ(points[1].x, 10);
    // The rectangle is a closed figure of lines from its corner; the ellipse one of Béziers.
    EXPECT_EQ(types[2], PT_MOVETO);
    EXPECT_EQ(points[2].x, 5);
    size_t figures = 0, beziers = 0, closed = 0;
    for (BYTE t : types) {
        figures += t == PT_MOVETO;
        // The close flag is added to the type of a figure's last point, so it is masked off before
        // the type is compared.
        beziers += (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
        closed += (t & PT_CLOSEFIGURE) != 0;
    }
    // The open line, the rectangle and the ellipse each start with a move; only the last two are
    // closed.
    EXPECT_EQ(figures, 3u);
    EXPECT_EQ(closed, 2u);
    EXPECT_GT(beziers, 0u);
    // Each Bézier segment takes three points: two controls and its end.
    EXPECT_EQ(beziers % 3, 0u);
    for (size_t i = 0; i < points.size(); ++i)
        if ((types[i] & ~PT_CLOSEFIGURE) == PT_BEZIERTO) {
            // The ellipse spans x from 20 to 40, and its control points lie within that box too;
            // one unit either way allows for rounding.
            EXPECT_GE(points[i].x, 19);
            EXPECT_LE(points[i].x, 41);
        }
}

TEST(GdiScreenTest, TheWorldTransformMovesPointsAndPathsReadBackThroughIt)
{
    CSurface s(60, 60);
    s.Fill({0, 0, 60, 60}, RGB(255, 255, 255));
    // x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy, so (10,0) goes to (40,
    // 20) and (0,20) to (-20 + 40, 10) = (20, 10).
    const XFORM turn{0, 1, -1, 0, 40, 10};        // a quarter turn, then 40 right and 10 down
    EXPECT_FALSE(SetWorldTransform(s.dc, &turn)); // not in the compatible mode
    EXPECT_EQ(SetGraphicsMode(s.dc, GM_ADVANCED), GM_COMPATIBLE);
    ASSERT_TRUE(SetWorldTransform(s.dc, &turn));
    POINT p[2] = {{10, 0}, {0, 20}};
    ASSERT_TRUE(LPtoDP(s.dc, p, 2));
    EXPECT_EQ(p[0].x, 40);
    EXPECT_EQ(p[0].y, 20);
    EXPECT_EQ(p[1].x, 20);
    EXPECT_EQ(p[1].y, 10);

    // A horizontal line in logical units comes out vertical.
    (void)MoveToEx(s.dc, 5, 0, nullptr);
    (void)LineTo(s.dc, 30, 0);
    // The ends (5,0) and (30,0) map to (40,15) and (40,40), so the line passes through (40,25) and
    // misses x = 45.
    EXPECT_EQ(s.At(40, 25), 0u);
    EXPECT_EQ(s.At(45, 25), 0xFFFFFFu);

    // A path read back is in logical units again.
    ASSERT_TRUE(BeginPath(s.dc));
    (void)MoveToEx(s.dc, 3, 4, nullptr);
    (void)LineTo(s.dc, 12, 4);
    ASSERT_TRUE(EndPath(s.dc));
    POINT points[2]{};
    BYTE types[2]{};
    ASSERT_EQ(GetPath(s.dc, points, types, 2), 2);
    EXPECT_EQ(points[0].x, 3);
    EXPECT_EQ(points[0].y, 4);
    EXPECT_EQ(points[1].x, 12);

    // Modify and combine: a scale after the turn, then back to identity.
    const XFORM twice{2, 0, 0, 2, 0, 0};
    // Multiplying from the right applies the scale after the turn, so the offset is scaled as
    // well: eDx becomes 40 * 2 = 80. From the left it would stay 40.
    ASSERT_TRUE(ModifyWorldTransform(s.dc, &twice, MWT_RIGHTMULTIPLY));
    XFORM now{}, expected{};
    ASSERT_TRUE(GetWorldTransform(s.dc, &now));
    ASSERT_TRUE(CombineTransform(&expected, &turn, &twice));
    EXPECT_FLOAT_EQ(now.eM12, expected.eM12);
    EXPECT_FLOAT_EQ(now.eDx, 80);
    // MWT_IDENTITY takes no matrix, so the pointer may be null.
    ASSERT_TRUE(ModifyWorldTransform(s.dc, nullptr, MWT_IDENTITY));
    POINT back{10, 0};
    ASSERT_TRUE(LPtoDP(s.dc, &back, 1));
    EXPECT_EQ(back.x, 10);
    // The determinant is 1 * 0 - 0 * 2 = 0: every point lands on one line, and device points could
    // not be turned back into logical ones.
    const XFORM flat{1, 0, 2, 0, 0, 0};
    EXPECT_FALSE(SetWorldTransform(s.dc, &flat)); // no inverse
}

TEST(GdiScreenTest, TheDcBrushPaintsInEachDcsOwnColour)
{
    CSurface a(4, 4), b(4, 4);
    // This stock brush has no colour of its own; it takes the one set in the DC it paints on, so
    // one handle serves both surfaces.
    const auto brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    ASSERT_NE(brush, nullptr);
    // The answer is the colour replaced, and a new DC starts with white.
    EXPECT_EQ(SetDCBrushColor(a.dc, kDest), 0xFFFFFFu);
    EXPECT_EQ(SetDCBrushColor(a.dc, kPattern), kDest);
    const RECT r{0, 0, 4, 4};
    (void)FillRect(a.dc, &r, brush);
    (void)FillRect(b.dc, &r, brush);
    // Surface a shows the last colour set on its DC, while b still paints in the initial white.
    EXPECT_EQ(a.At(1, 1), Rgb(kPattern));
    EXPECT_EQ(b.At(1, 1), 0xFFFFFFu);
    // Selected, it fills shapes the same way.
    const HGDIOBJ old = SelectObject(b.dc, brush);
    (void)SetDCBrushColor(b.dc, kSource);
    (void)SelectObject(b.dc, GetStockObject(NULL_PEN));
    // With the null pen there is no outline, and the filled area ends one pixel earlier on the
    // right and at the bottom; 5 x 5 therefore covers the 4 x 4 surface.
    ASSERT_TRUE(Rectangle(b.dc, 0, 0, 5, 5));
    EXPECT_EQ(b.At(2, 2), Rgb(kSource));
    (void)SelectObject(b.dc, old);
    EXPECT_EQ(SetDCBrushColor(nullptr, 0), CLR_INVALID);
}
