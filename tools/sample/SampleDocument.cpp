// The sample application's document, drawn through GDI as an application draws it.
#include "tools/sample/SampleDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/WinGdi.h"

namespace QvSample {
namespace {

// Every call that can fail is checked; the page reports the first failure.
class CPage
{
public:
    // Sets up the mapping the page functions rely on: 254 units span one inch of device pixels, so
    // at 600 dpi 100 units (1 cm) become 236 pixels. A positive dpi replaces the DC's own
    // resolution on both axes.
    CPage(HDC dc, int dpi) : m_dc(dc)
    {
        // 0.1 mm on the paper: the DC's origin is the printable area's corner.
        const int x = dpi > 0 ? dpi : GetDeviceCaps(dc, LOGPIXELSX);
        const int y = dpi > 0 ? dpi : GetDeviceCaps(dc, LOGPIXELSY);
        // The mode comes before the extents, which GDI ignores in the fixed mapping modes.
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, 254, 254, nullptr);
        SetViewportExtEx(dc, x, y, nullptr);
        // Moves the origin from the printable area's corner to the sheet's corner, so coordinates
        // count from the paper's edge. The offsets are device pixels, as viewport values are.
        SetViewportOrgEx(dc, -GetDeviceCaps(dc, PHYSICALOFFSETX),
                         -GetDeviceCaps(dc, PHYSICALOFFSETY), nullptr);
        SetBkMode(dc, TRANSPARENT);
        // The y passed to Text is therefore the baseline, not the top of the letters.
        SetTextAlign(dc, TA_BASELINE);
    }
    // Stock objects are selected first because GDI does not delete a pen, brush or font that is
    // still selected into a DC.
    ~CPage()
    {
        SelectObject(m_dc, GetStockObject(BLACK_PEN));
        SelectObject(m_dc, GetStockObject(WHITE_BRUSH));
        SelectObject(m_dc, GetStockObject(DEVICE_DEFAULT_FONT));
        for (HGDIOBJ object : m_objects)
            DeleteObject(object);
    }
    HDC dc() const { return m_dc; }
    bool ok() const { return m_ok; }
    // Latches the first failure: later successes cannot set m_ok back to true, and drawing goes on
    // after an error.
    void Check(BOOL result) { m_ok = m_ok && result != FALSE; }
    // Takes ownership of a new GDI object until the page ends, so callers may select it and forget
    // it. A null handle marks the page as failed but is returned all the same.
    template <class T>
    T Keep(T object)
    {
        Check(object != nullptr);
        m_objects.push_back(object);
        return object;
    }
    // Escapement counts tenths of a degree, so 300 turns the text by 30 degrees. The font belongs
    // to the page.
    HFONT Font(const char16_t* face, int height, int weight = FW_NORMAL, int escapement = 0,
               bool underline = false, bool strikeOut = false)
    {
        LOGFONTW lf{};
        // A negative height asks for the character height without internal leading; 60 gives
        // letters on a 6 mm em.
        lf.lfHeight = -height;
        lf.lfWeight = weight;
        lf.lfEscapement = escapement;
        lf.lfUnderline = underline ? 1 : 0;
        lf.lfStrikeOut = strikeOut ? 1 : 0;
        std::u16string_view name(face);
        // Copies at most LF_FACESIZE - 1 characters; the zeroed structure supplies the terminator.
        std::copy_n(name.begin(), std::min<size_t>(name.size(), LF_FACESIZE - 1), lf.lfFaceName);
        return Keep(CreateFontIndirectW(&lf));
    }
    // Leaves the font and the text colour selected, and a later monochrome pattern brush would
    // pick up that colour.
    void Text(HFONT font, COLORREF color, int x, int y, std::u16string_view text)
    {
        SelectObject(m_dc, font);
        SetTextColor(m_dc, color);
        Check(TextOutW(m_dc, x, y, text.data(), static_cast<int>(text.size())));
    }
    void Use(HPEN pen, HBRUSH brush)
    {
        SelectObject(m_dc, pen);
        SelectObject(m_dc, brush);
    }

private:
    HDC m_dc;
    bool m_ok = true;
    std::vector<HGDIOBJ> m_objects;
};

// Geometric widths are logical units, so 10 means 1 mm at any resolution. Count and dashes matter
// for PS_USERSTYLE; the other styles use the defaults. The page owns the pen.
HPEN Geometric(CPage& page, DWORD style, int width, COLORREF color, DWORD count = 0,
               const DWORD* dashes = nullptr)
{
    const LOGBRUSH brush{BS_SOLID, color, 0};
    return page.Keep(
        ExtCreatePen(PS_GEOMETRIC | style, static_cast<DWORD>(width), &brush, count, dashes));
}

// The device fonts the printer offers (none on other DCs).
int CALLBACK CollectDeviceFont(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM lParam)
{
    if (type & DEVICE_FONTTYPE)
        reinterpret_cast<std::vector<std::u16string>*>(lParam)->push_back(lf->lfFaceName);
    // A nonzero answer keeps the enumeration going.
    return 1;
}

// Positions here are repeated by hand in SampleObjects, case 0: the title on baseline 200 has the
// area 130 to 230 there. Move both together.
void TextAndLines(CPage& p)
{
    HDC dc = p.dc();
    p.Text(p.Font(u"DejaVu Sans", 60, FW_BOLD), RGB(0, 0, 0), 150, 200, u"Text and lines");
    HFONT serif = p.Font(u"DejaVu Serif", 38);
    const char16_t* lines[] = {u"A printer prints what the application draws, in 0.1 mm on the",
                               u"paper: TrueType text in DejaVu, the printer's own fonts, lines,",
                               u"dashes and Bézier curves."};
    for (int i = 0; i < 3; ++i)
        p.Text(serif, RGB(0, 0, 0), 150, 320 + i * 55, lines[i]);
    p.Text(p.Font(u"DejaVu Sans Mono", 35), RGB(0, 0, 160), 150, 520,
           u"DejaVu Sans Mono 0123456789");
    p.Text(p.Font(u"DejaVu Sans", 35, FW_NORMAL, 0, true, true), RGB(160, 0, 0), 150, 590,
           u"Underlined and struck out");
    std::vector<std::u16string> deviceFonts;
    // A null family name lists the families once each; the vector's address travels through lParam
    // to the callback.
    EnumFontFamiliesW(dc, nullptr, &CollectDeviceFont, reinterpret_cast<LPARAM>(&deviceFonts));
    // Draws at most two device fonts, on baselines 680 and 740, and nothing when the DC offers
    // none.
    for (size_t i = 0; i < deviceFonts.size() && i < 2; ++i)
        p.Text(p.Font(deviceFonts[i].c_str(), 40), RGB(0, 0, 0), 150,
               680 + static_cast<int>(i) * 60, u"Device font " + deviceFonts[i]);
    p.Text(p.Font(u"DejaVu Sans", 40, FW_NORMAL, 300), RGB(0, 100, 0), 1300, 700,
           u"Turned 30 degrees");

    // Lines: cosmetic, geometric of growing widths, dashes.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    p.Check(MoveToEx(dc, 150, 850, nullptr));
    p.Check(LineTo(dc, 1950, 850));
    const COLORREF colors[] = {RGB(0, 0, 0), RGB(200, 0, 0), RGB(0, 120, 0), RGB(0, 0, 200)};
    for (int i = 0; i < 4; ++i) {
        SelectObject(dc, Geometric(p, PS_SOLID | PS_ENDCAP_ROUND, 3 + i * 6, colors[i]));
        p.Check(MoveToEx(dc, 150, 920 + i * 50, nullptr));
        p.Check(LineTo(dc, 950, 920 + i * 50));
    }
    const DWORD styles[] = {PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    for (int i = 0; i < 4; ++i) {
        SelectObject(dc, Geometric(p, styles[i] | PS_ENDCAP_FLAT, 6, RGB(0, 0, 0)));
        p.Check(MoveToEx(dc, 1150, 920 + i * 50, nullptr));
        p.Check(LineTo(dc, 1950, 920 + i * 50));
    }
    // Dash and gap lengths alternate in logical units: 4 mm drawn, 1 mm gap, 1 mm drawn, 1 mm gap.
    const DWORD user[] = {40, 10, 10, 10};
    SelectObject(dc, Geometric(p, PS_USERSTYLE | PS_ENDCAP_FLAT, 8, RGB(120, 0, 120), 4, user));
    p.Check(MoveToEx(dc, 150, 1150, nullptr));
    p.Check(LineTo(dc, 1950, 1150));

    // Bézier curves: a wave stroked, and a closed curved shape filled and outlined.
    SelectObject(dc, Geometric(p, PS_SOLID, 8, RGB(0, 80, 160)));
    // PolyBezier wants one start point plus three per segment: 1 + 6 * 3 = 19 points, ending at x
    // = 1950. Control heights alternate between 1250 and 1550, so the tangent at a joint keeps the
    // direction (100, 150) or its mirror image and the wave has no kinks.
    std::vector<POINT> wave{{150, 1400}};
    for (int i = 0; i < 6; ++i) {
        const int x = 150 + i * 300;
        wave.push_back({x + 100, i % 2 ? 1550 : 1250});
        wave.push_back({x + 200, i % 2 ? 1550 : 1250});
        wave.push_back({x + 300, 1400});
    }
    p.Check(PolyBezier(dc, wave.data(), static_cast<DWORD>(wave.size())));
    p.Use(Geometric(p, PS_SOLID | PS_JOIN_ROUND, 10, RGB(0, 0, 0)),
          p.Keep(CreateSolidBrush(RGB(255, 200, 60))));
    p.Check(BeginPath(dc));
    p.Check(MoveToEx(dc, 300, 1700, nullptr));
    // Two segments of three points each, starting from the current point (300, 1700) and returning
    // to it.
    const POINT petal[] = {{700, 1600}, {900, 2100}, {600, 2200},
                           {300, 2300}, {100, 1900}, {300, 1700}};
    p.Check(PolyBezierTo(dc, petal, 6));
    p.Check(CloseFigure(dc));
    p.Check(EndPath(dc));
    // Uses the pen and brush selected above and discards the path. The ellipse below is drawn with
    // the same pair.
    p.Check(StrokeAndFillPath(dc));
    p.Check(Ellipse(dc, 1100, 1700, 1900, 2300));
}

// Positions here are repeated in SampleObjects, case 1. Clip regions, background mode and raster
// operation are put back after use because later steps share the DC.
void FillsAndClipping(CPage& p)
{
    HDC dc = p.dc();
    p.Text(p.Font(u"DejaVu Sans", 60, FW_BOLD), RGB(0, 0, 0), 150, 200, u"Fills and clipping");
    // The six hatches on an opaque background, and one drawn over colour without it.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    // In opaque mode the gaps between hatch lines take the background colour.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(255, 255, 220));
    // The hatch styles are the consecutive values 0 to 5, so h picks both the style and the
    // column; the last box spans x = 1650 to 1900.
    for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
        SelectObject(dc, p.Keep(CreateHatchBrush(h, RGB(0, 0, 160))));
        p.Check(Rectangle(dc, 150 + h * 300, 300, 400 + h * 300, 550));
    }
    SetBkMode(dc, TRANSPARENT);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, p.Keep(CreateSolidBrush(RGB(255, 180, 180))));
    p.Check(Rectangle(dc, 150, 650, 950, 950));
    // The background mode is transparent again, so the pink rectangle shows between these hatch
    // lines.
    SelectObject(dc, p.Keep(CreateHatchBrush(HS_DIAGCROSS, RGB(160, 0, 0))));
    p.Check(Rectangle(dc, 300, 700, 800, 900));
    // Pattern brushes: a 1-bit checker in the text and background colours, a colour DIB.
    const WORD checker[8] = {0xF0, 0xF0, 0xF0, 0xF0, 0x0F, 0x0F, 0x0F, 0x0F};
    HBITMAP mono = p.Keep(CreateBitmap(8, 8, 1, 1, checker));
    // For a monochrome pattern GDI paints clear bits in the text colour and set bits in the
    // background colour, so both are chosen before drawing.
    SetTextColor(dc, RGB(0, 100, 0));
    SetBkColor(dc, RGB(220, 255, 220));
    SelectObject(dc, p.Keep(CreatePatternBrush(mono)));
    p.Check(Rectangle(dc, 1150, 650, 1500, 950));
    // A packed DIB: the pixels must follow the header directly. At 24 bits there is no colour
    // table, and a row of 8 * 3 = 24 bytes needs no padding.
    struct
    {
        BITMAPINFOHEADER header;
        BYTE bits[8 * 8 * 3];
    } dib{};
    dib.header = {sizeof(BITMAPINFOHEADER), 8, 8, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    // Bytes are in blue, green, red order. Blue grows with the column and green with the row, up
    // to 7 * 32 = 224; the positive height makes row 0 the bottom one.
    for (int i = 0; i < 64; ++i) {
        dib.bits[i * 3] = static_cast<BYTE>((i % 8) * 32);
        dib.bits[i * 3 + 1] = static_cast<BYTE>((i / 8) * 32);
        dib.bits[i * 3 + 2] = 200;
    }
    SelectObject(dc, p.Keep(CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS)));
    p.Check(Rectangle(dc, 1600, 650, 1950, 950));
    // A star in both fill modes.
    const POINT star[] = {{400, 1050}, {550, 1450}, {150, 1200}, {650, 1200}, {250, 1450}};
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, p.Keep(CreateSolidBrush(RGB(90, 90, 220))));
    SetPolyFillMode(dc, ALTERNATE);
    p.Check(Polygon(dc, star, 5));
    SetPolyFillMode(dc, WINDING);
    POINT star2[5];
    for (int i = 0; i < 5; ++i)
        star2[i] = {star[i].x + 600, star[i].y};
    p.Check(Polygon(dc, star2, 5));
    // Clipping: a rectangle, a region of two rectangles, an elliptic path.
    SelectObject(dc, p.Keep(CreateSolidBrush(RGB(0, 160, 160))));
    // The ellipse reaches past this rectangle on three sides, so the cut shows. The clip lasts
    // until SelectClipRgn replaces it below.
    IntersectClipRect(dc, 1350, 1050, 1950, 1350);
    p.Check(Ellipse(dc, 1250, 1000, 2050, 1500));
    // CombineRgn needs an existing region as its destination; this one's initial rectangle is
    // overwritten.
    HRGN a = p.Keep(CreateRectRgn(0, 0, 1, 1));
    // Regions are in device pixels.
    POINT corners[4] = {{150, 1600}, {650, 2000}, {850, 1800}, {1350, 2200}};
    // Converts through the current mapping, so the region lands where the same logical coordinates
    // would draw.
    LPtoDP(dc, corners, 4);
    HRGN one = p.Keep(CreateRectRgn(corners[0].x, corners[0].y, corners[1].x, corners[1].y));
    HRGN two = p.Keep(CreateRectRgn(corners[2].x, corners[2].y, corners[3].x, corners[3].y));
    CombineRgn(a, one, two, RGN_OR);
    SelectClipRgn(dc, a);
    SelectObject(dc, p.Keep(CreateHatchBrush(HS_BDIAGONAL, RGB(0, 0, 0))));
    p.Check(Rectangle(dc, 100, 1550, 1400, 2250));
    SelectClipRgn(dc, nullptr);
    // Between BeginPath and EndPath the ellipse is recorded rather than drawn; SelectClipPath then
    // turns it into the clip, with RGN_COPY replacing the old one.
    p.Check(BeginPath(dc));
    p.Check(Ellipse(dc, 1450, 1600, 1950, 2250));
    p.Check(EndPath(dc));
    p.Check(SelectClipPath(dc, RGN_COPY));
    SelectObject(dc, p.Keep(CreateSolidBrush(RGB(250, 220, 120))));
    p.Check(Rectangle(dc, 1400, 1550, 2000, 2300));
    p.Text(p.Font(u"DejaVu Serif", 90, FW_BOLD), RGB(120, 60, 0), 1430, 2000, u"Clip");
    // Removes the clip, which would otherwise cut off the lines below.
    SelectClipRgn(dc, nullptr);
    // Lines XORed across a fill.
    SetROP2(dc, R2_XORPEN);
    // XOR with white inverts: the line comes out black on white paper and white on black.
    SelectObject(dc, Geometric(p, PS_SOLID, 20, RGB(255, 255, 255)));
    p.Check(MoveToEx(dc, 150, 2450, nullptr));
    p.Check(LineTo(dc, 1950, 2700));
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, p.Keep(CreateSolidBrush(RGB(0, 0, 0))));
    // Covers the middle of the first line. The second line is drawn afterwards, so it turns white
    // where it crosses this rectangle.
    p.Check(Rectangle(dc, 800, 2400, 1300, 2800));
    SetROP2(dc, R2_XORPEN);
    SelectObject(dc, Geometric(p, PS_SOLID, 20, RGB(255, 255, 255)));
    p.Check(MoveToEx(dc, 150, 2700, nullptr));
    p.Check(LineTo(dc, 1950, 2450));
    SetROP2(dc, R2_COPYPEN);
}

// A DIB of the depth with its colour table, drawn as a small gradient.
struct CDib
{
    // The header with its colour table right behind it, in one block as BITMAPINFO expects.
    std::vector<BYTE> info;
    // Rows are padded to multiples of 4 bytes.
    std::vector<BYTE> bits;
    const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// The positive height makes this a bottom-up DIB: y = 0 in the loops below is the bottom row of
// the picture.
CDib MakeDib(int bitsPerPixel, int w, int h)
{
    CDib dib;
    // 2, 16 or 256 table entries; deeper images hold their colours in the pixels and get no table.
    const int colors = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    dib.info.resize(sizeof(BITMAPINFOHEADER) + 4 * static_cast<size_t>(colors), 0);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data());
    *header = {
        sizeof(BITMAPINFOHEADER),   w, h, 1, static_cast<WORD>(bitsPerPixel), BI_RGB, 0, 0, 0,
        static_cast<DWORD>(colors), 0};
    auto* table = reinterpret_cast<RGBQUAD*>(dib.info.data() + sizeof(BITMAPINFOHEADER));
    for (int i = 0; i < colors; ++i) {
        // Spreads the entries over 0 to 255: at 4 bits entry 15 gives 15 * 255 / 15 = 255. The
        // table runs from blue to orange.
        const int v = colors > 1 ? i * 255 / (colors - 1) : 0;
        table[i] = {static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2), static_cast<BYTE>(v), 0};
    }
    // Rounds the row up to whole 32-bit units: 32 pixels at 1 bit take 4 bytes, at 24 bits 96.
    const size_t row = (static_cast<size_t>(w) * bitsPerPixel + 31) / 32 * 4;
    dib.bits.assign(row * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* r = dib.bits.data() + static_cast<size_t>(y) * row;
            // Runs from 0 to 191 + 64 = 255, so it fits a byte and can serve as an 8-bit table
            // index. The max keeps a width or height of 1 from dividing by zero.
            const int v = x * 191 / std::max(1, w - 1) + y * 64 / std::max(1, h - 1);
            switch (bitsPerPixel) {
            case 1:
                // A checker of 4-pixel squares; the leftmost pixel is the byte's highest bit.
                if (((x / 4) + (y / 4)) % 2)
                    r[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
                break;
            case 4:
                // Two pixels share a byte, the left one in the high half. The bits are ORed in,
                // which relies on the zeroed buffer.
                r[x / 2] |= static_cast<BYTE>((v >> 4) << (x % 2 ? 0 : 4));
                break;
            case 8:
                r[x] = static_cast<BYTE>(v);
                break;
            case 16: {
                // BI_RGB at 16 bits means 5 bits per channel: red from bit 10, green from bit 5,
                // blue from bit 0. For v = 255 red is 31 and blue 0. The low byte is stored first.
                const WORD p =
                    static_cast<WORD>(((v >> 3) << 10) | ((y * 31 / h) << 5) | (31 - (v >> 3)));
                r[2 * x] = static_cast<BYTE>(p);
                r[2 * x + 1] = static_cast<BYTE>(p >> 8);
                break;
            }
            // 24 and 32 bits differ in the pixel step alone; at 32 the fourth byte stays 0.
            default: {
                BYTE* p = r + x * (bitsPerPixel / 8);
                p[0] = static_cast<BYTE>(255 - v);
                p[1] = static_cast<BYTE>(y * 255 / h);
                p[2] = static_cast<BYTE>(v);
                break;
            }
            }
        }
    return dib;
}

// The photograph, decoded with libjpeg into a 24-bit DIB; empty when it cannot be read.
CDib LoadPhoto()
{
    CDib dib;
    FILE* in = std::fopen(SamplePhotoFile().c_str(), "rb");
    if (in == nullptr)
        return dib;
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    jpeg_stdio_src(&cinfo, in);
    // A larger picture is not decoded: the result stays empty, which Pictures reports as a
    // failure.
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && cinfo.image_width <= 4096 &&
        cinfo.image_height <= 4096) {
        // Set between the two calls: reading the header chooses the default colour space, and
        // starting the decompression uses the one in place.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const int w = static_cast<int>(cinfo.output_width),
                  h = static_cast<int>(cinfo.output_height);
        // The negative height makes the DIB top-down, matching the order in which libjpeg delivers
        // rows.
        dib.info.resize(sizeof(BITMAPINFOHEADER), 0);
        *reinterpret_cast<BITMAPINFOHEADER*>(dib.info.data()) = {
            sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        // Pads to 4 bytes: a width of 321 takes 963 bytes of pixels and a row of 964.
        const size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
        dib.bits.assign(row * h, 0);
        std::vector<JSAMPLE> line(static_cast<size_t>(w) * 3);
        for (int y = 0; cinfo.output_scanline < cinfo.output_height; ++y) {
            JSAMPROW rows[1] = {line.data()};
            // Advances output_scanline, which ends the loop; y follows it one row at a time.
            jpeg_read_scanlines(&cinfo, rows, 1);
            for (int x = 0; x < w; ++x) {
                BYTE* p = dib.bits.data() + static_cast<size_t>(y) * row + 3 * x;
                // libjpeg gives red, green, blue; a DIB stores blue first.
                p[0] = line[3 * x + 2];
                p[1] = line[3 * x + 1];
                p[2] = line[3 * x];
            }
        }
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    std::fclose(in);
    return dib;
}

// A memory DC holding a 32-bit DIB section; its pixels are the caller's to fill.
struct CMemory
{
    // The negative height puts the top row first, so pixel (x, y) is bits[y * w + x]. If the
    // section cannot be made, bits stays null, and callers test it before drawing.
    CMemory(int w, int h)
    {
        dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, {}};
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits),
                                  nullptr, 0);
        if (bitmap != nullptr)
            old = SelectObject(dc, bitmap);
    }
    ~CMemory()
    {
        // Takes the bitmap out of the DC first, since a selected bitmap cannot be deleted.
        if (old != nullptr)
            SelectObject(dc, old);
        DeleteDC(dc);
        if (bitmap != nullptr)
            DeleteObject(bitmap);
    }
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    // Memory of the DIB section: it goes away with the bitmap and is not freed separately.
    uint32_t* bits = nullptr;
};

// Positions here are repeated in SampleObjects, case 2.
void Pictures(CPage& p)
{
    HDC dc = p.dc();
    p.Text(p.Font(u"DejaVu Sans", 60, FW_BOLD), RGB(0, 0, 0), 150, 200, u"Pictures");
    HFONT label = p.Font(u"DejaVu Sans", 30);
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int i = 0; i < 6; ++i) {
        const CDib dib = MakeDib(depths[i], 32, 24);
        const int x = 150 + i * 310;
        // StretchDIBits returns a count of scan lines, with 0 for failure, so it is compared
        // before Check.
        p.Check(StretchDIBits(dc, x, 300, 280, 210, 0, 0, 32, 24, dib.bits.data(), dib.Info(),
                              DIB_RGB_COLORS, SRCCOPY) != 0);
        // Builds a two-character number, with a space in place of a leading zero: depth 1 gives "
        // 1 bits", depth 16 "16 bits".
        p.Text(label, RGB(0, 0, 0), x, 560,
               std::u16string(u"") + (depths[i] >= 10 ? char16_t(u'0' + depths[i] / 10) : u' ') +
                   char16_t(u'0' + depths[i] % 10) + u" bits");
    }
    const CDib photo = LoadPhoto();
    // A missing photograph fails the page, yet the rest of it is still drawn.
    p.Check(!photo.bits.empty());
    if (!photo.bits.empty())
        p.Check(StretchDIBits(dc, 150, 650, 1120, 700, 0, 0, photo.Info()->bmiHeader.biWidth,
                              -photo.Info()->bmiHeader.biHeight, photo.bits.data(), photo.Info(),
                              DIB_RGB_COLORS, SRCCOPY) != 0);
    p.Text(label, RGB(0, 0, 0), 150, 1400, u"A JPEG photograph, decoded and stretched");
    // Blends: half a colour over stripes; a disc whose alpha falls to its rim.
    SelectObject(dc, GetStockObject(NULL_PEN));
    SelectObject(dc, p.Keep(CreateSolidBrush(RGB(0, 0, 0))));
    // Black stripes 50 wide with gaps of 50, so the blends above them show how much of the
    // background comes through.
    for (int i = 0; i < 6; ++i)
        p.Check(Rectangle(dc, 1350 + i * 100, 650, 1400 + i * 100, 1350));
    {
        CMemory solid(16, 16);
        if (solid.bits != nullptr) {
            // Fills all 16 * 16 pixels with 0x00RRGGBB orange. The top byte plays no part, as the
            // blend below uses a constant alpha of 128, about half.
            std::fill_n(solid.bits, 256, 0x00FF4000u);
            p.Check(AlphaBlend(dc, 1350, 650, 600, 300, solid.dc, 0, 0, 16, 16,
                               {AC_SRC_OVER, 0, 128, 0}));
        }
        CMemory disc(64, 64);
        if (disc.bits != nullptr) {
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x) {
                    // The centre lies between pixels 31 and 32, which keeps the disc symmetric; r
                    // is 1 at the rim, where alpha reaches 0.
                    const double r = std::hypot(x - 31.5, y - 31.5) / 32;
                    const uint32_t a = r >= 1 ? 0 : static_cast<uint32_t>(255 * (1 - r));
                    // AC_SRC_ALPHA expects colours already multiplied by alpha: at a = 128 red is
                    // 40 * 128 / 255 = 20, green 60 and blue 128.
                    disc.bits[y * 64 + x] =
                        (a << 24) | ((a * 40 / 255) << 16) | ((a * 120 / 255) << 8) | a;
                }
            p.Check(AlphaBlend(dc, 1450, 1000, 400, 400, disc.dc, 0, 0, 64, 64,
                               {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
        }
        // A sprite on magenta, blitted without its background.
        CMemory sprite(24, 24);
        if (sprite.bits != nullptr) {
            // A green diamond of the pixels less than 10 steps from (12, 12); the rest is the
            // magenta key. DIB pixels and COLORREF order red and blue differently, but magenta
            // reads the same in both.
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x)
                    sprite.bits[y * 24 + x] =
                        std::abs(x - 12) + std::abs(y - 12) < 10 ? 0x00008000u : 0x00FF00FFu;
            p.Check(
                TransparentBlt(dc, 150, 1500, 400, 400, sprite.dc, 0, 0, 24, 24, RGB(255, 0, 255)));
        }
        // The same sprite on a parallelogram.
        if (sprite.bits != nullptr) {
            // The upper left, upper right and lower left corners. The fourth follows from them:
            // (1100 + 600 - 700, 1650 + 1900 - 1550) = (1000, 2000). PlgBlt has no colour key, so
            // the magenta is drawn too.
            const POINT corners[3] = {{700, 1550}, {1100, 1650}, {600, 1900}};
            p.Check(PlgBlt(dc, corners, sprite.dc, 0, 0, 24, 24, nullptr, 0, 0));
        }
    }
    // Gradients: across, down, and a triangle of three colours.
    TRIVERTEX across[2] = {{150, 2050, 0xFF00, 0, 0, 0}, {950, 2250, 0, 0, 0xFF00, 0}};
    // Indexes into the vertex array, not coordinates, so the same pair serves both rectangles.
    GRADIENT_RECT one{0, 1};
    p.Check(GradientFill(dc, across, 2, &one, 1, GRADIENT_FILL_RECT_H));
    // Vertex colours are 16 bits per channel, full strength being 0xFF00 here: yellow at the top,
    // dark green at the bottom.
    TRIVERTEX down[2] = {{150, 2300, 0xFF00, 0xFF00, 0, 0}, {950, 2500, 0, 0x8000, 0, 0}};
    p.Check(GradientFill(dc, down, 2, &one, 1, GRADIENT_FILL_RECT_V));
    TRIVERTEX corners[3] = {{1150, 2500, 0xFF00, 0, 0, 0},
                            {1950, 2500, 0, 0xFF00, 0, 0},
                            {1550, 2000, 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE triangle{0, 1, 2};
    p.Check(GradientFill(dc, corners, 3, &triangle, 1, GRADIENT_FILL_TRIANGLE));
    // What the printer says of an escape.
    const DWORD query = QUERYESCSUPPORT;
    // Asks whether the query escape is itself supported. Zero or less is a valid answer that
    // changes the text and does not fail the page.
    const int supported =
        ExtEscape(dc, QUERYESCSUPPORT, sizeof(query), reinterpret_cast<LPCSTR>(&query), 0, nullptr);
    p.Text(label, RGB(0, 0, 0), 150, 2650,
           supported > 0 ? u"The printer answers QUERYESCSUPPORT" : u"The printer has no escapes");
}

} // namespace

std::filesystem::path SamplePhotoFile()
{
    return QVPF_SAMPLE_PHOTO;
}

// A new CPage per call sets the mapping afresh and frees the page's objects on return. An unknown
// page draws nothing and returns false.
bool DrawSamplePage(HDC dc, int page, int dpi)
{
    CPage p(dc, dpi);
    switch (page) {
    case 0:
        TextAndLines(p);
        break;
    case 1:
        FillsAndClipping(p);
        break;
    case 2:
        Pictures(p);
        break;
    default:
        return false;
    }
    // Read before p's destructor runs, so cleanup has no effect on the result.
    return p.ok();
}

// A hand-kept mirror of the drawing functions: nothing computes these areas from the drawing, so a
// changed position or size must be carried over here.
std::vector<CSampleObject> SampleObjects(int page)
{
    std::vector<CSampleObject> objects;
    auto add = [&](const char* name, RECT area, bool photo = false) {
        objects.push_back({name, area, photo});
    };
    // The objects keep plain pointers to these literals, which live as long as the program. Empty
    // strings pad the rows of four names, whose loop stops at 4.
    static const char* const kNumbered[][6] = {
        {"hatch 1", "hatch 2", "hatch 3", "hatch 4", "hatch 5", "hatch 6"},
        {"1-bit DIB", "4-bit DIB", "8-bit DIB", "16-bit DIB", "24-bit DIB", "32-bit DIB"},
        {"1-bit label", "4-bit label", "8-bit label", "16-bit label", "24-bit label",
         "32-bit label"},
        {"black line", "red line", "green line", "blue line", "", ""},
        {"dashes", "dots", "dash-dots", "dash-dot-dots", "", ""},
    };
    switch (page) {
    case 0:
        add("title", {130, 130, 1100, 230});
        // The three areas meet without overlapping: baseline 320 lies in 280 to 334, and the next
        // area begins at 335.
        add("serif line 1", {130, 280, 2000, 334});
        add("serif line 2", {130, 335, 2000, 389});
        add("serif line 3", {130, 390, 2000, 445});
        add("mono line", {130, 480, 1250, 535});
        add("underlined and struck out", {130, 545, 1250, 605});
        add("device font 1", {130, 630, 1250, 697});
        add("device font 2", {130, 698, 1250, 760});
        // The text starts at (1300, 700) and climbs to the right, so most of the area lies above
        // its baseline start.
        add("turned text", {1270, 440, 1750, 725});
        add("cosmetic line", {130, 835, 1970, 865});
        for (LONG i = 0; i < 4; ++i) {
            // The same y as in TextAndLines. A margin of 24 on a spacing of 50 keeps neighbours
            // apart: the first area ends at 944, the second begins at 946.
            const LONG y = 920 + i * 50;
            add(kNumbered[3][i], {120, y - 24, 980, y + 24});
            add(kNumbered[4][i], {1130, y - 20, 1970, y + 20});
        }
        add("user-styled line", {130, 1130, 1970, 1170});
        add("Bezier wave", {130, 1240, 1970, 1560});
        add("filled Bezier shape", {80, 1580, 920, 2320});
        add("ellipse", {1080, 1680, 1920, 2320});
        break;
    case 1:
        add("title", {130, 130, 1200, 230});
        for (LONG h = 0; h < 6; ++h)
            add(kNumbered[0][h], {140 + 300 * h, 290, 410 + 300 * h, 560});
        add("hatch over colour", {140, 640, 960, 960});
        add("1-bit pattern", {1140, 640, 1510, 960});
        add("colour pattern", {1590, 640, 1960, 960});
        add("star, alternate", {140, 1040, 660, 1460});
        add("star, winding", {740, 1040, 1260, 1460});
        add("rectangle clip", {1340, 1040, 1960, 1360});
        // Bounds both rectangles of the region, including the corners between them that stay
        // blank.
        add("region clip", {140, 1590, 1360, 2210});
        add("path clip", {1440, 1590, 1960, 2260});
        add("XOR lines", {130, 2380, 1970, 2820});
        break;
    case 2:
        add("title", {130, 130, 800, 230});
        for (LONG i = 0; i < 6; ++i) {
            add(kNumbered[1][i], {140 + 310 * i, 290, 440 + 310 * i, 520});
            add(kNumbered[2][i], {140 + 310 * i, 525, 440 + 310 * i, 575});
        }
        add("photograph", {140, 640, 1280, 1360}, true);
        add("photograph label", {130, 1365, 1300, 1420});
        // The stripes and both blends overlap, so they count as one object.
        add("blends over stripes", {1340, 640, 1960, 1410});
        add("transparent sprite", {140, 1490, 560, 1910});
        // Reaches down to 2010 because of the implied fourth corner at y = 2000.
        add("parallelogram", {590, 1540, 1110, 2010});
        add("gradient across", {140, 2040, 960, 2275});
        add("gradient down", {140, 2285, 960, 2510});
        add("gradient triangle", {1140, 1990, 1960, 2510});
        add("escape answer", {130, 2610, 1300, 2665});
        break;
    default:
        break;
    }
    return objects;
}

// Stops at the first page that fails and then aborts the job.
int PrintSampleDocument(HDC dc, const std::u16string& title)
{
    DOCINFOW info{sizeof(DOCINFOW), title.c_str(), nullptr, nullptr, 0};
    const int job = StartDocW(dc, &info);
    // No job was started, so there is nothing to abort.
    if (job <= 0)
        return 0;
    bool ok = true;
    for (int page = 0; page < kSamplePages && ok; ++page) {
        ok = StartPage(dc) > 0;
        ok = ok && DrawSamplePage(dc, page);
        // EndPage stands first so that it runs even when drawing failed; with ok in front it would
        // be skipped.
        ok = EndPage(dc) > 0 && ok;
    }
    if (!ok) {
        AbortDoc(dc);
        return 0;
    }
    return EndDoc(dc) > 0 ? job : 0;
}

} // namespace QvSample
