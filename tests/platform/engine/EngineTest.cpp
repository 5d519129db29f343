// The engine's services on engine bitmaps, against pixman's own pixels, and the services that
// read the objects of a call.
#include "platform/WinEng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include <pixman.h>

#include "platform/WinMemory.h"
#include "platform/engine/internal/EngDraw.h"
#include "platform/engine/internal/EngObjects.h"

namespace {

using QvPlatform::CEngBrush;
using QvPlatform::CEngClip;
using QvPlatform::CEngPath;

// A top-down 32-bit engine bitmap (BGRx pixels, as pixman's x8r8g8b8) locked for the test.
class CBitmap
{
public:
    // The default fill is white, so tests can tell untouched pixels from painted ones. Row, At,
    // Random and Image read four bytes a pixel, so a bitmap of another format has to be reached
    // through the bytes at pvScan0, as the 1-bit one below is.
    CBitmap(LONG w, LONG h, ULONG format = BMF_32BPP, uint32_t fill = 0xFFFFFF)
    {
        m_handle =
            reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, format, BMF_TOPDOWN, nullptr));
        m_so = EngLockSurface(m_handle);
        RECTL all{0, 0, w, h};
        EngEraseSurface(m_so, &all, fill);
    }
    // The lock is given back before the surface is deleted; pointers from so(), Row() and Image()
    // must not be used after this.
    ~CBitmap()
    {
        EngUnlockSurface(m_so);
        EngDeleteSurface(m_handle);
    }
    SURFOBJ* so() { return m_so; }
    // lDelta counts bytes and has a sign, so the sum is done on BYTE pointers before the cast to
    // pixels.
    uint32_t* Row(LONG y)
    {
        return reinterpret_cast<uint32_t*>(static_cast<BYTE*>(m_so->pvScan0) + y * m_so->lDelta);
    }
    // The top byte is no part of an x8r8g8b8 colour and a drawing may leave anything in it, so it
    // is masked off before comparing.
    uint32_t At(LONG x, LONG y) { return Row(y)[x] & 0xFFFFFF; }
    LONG W() const { return m_so->sizlBitmap.cx; }
    LONG H() const { return m_so->sizlBitmap.cy; }
    // The same seed on bitmaps of the same size gives the same pixels. Tests use this to start
    // target and expected alike.
    void Random(uint32_t seed)
    {
        std::mt19937 random(seed);
        for (LONG y = 0; y < H(); ++y)
            for (LONG x = 0; x < W(); ++x)
                Row(y)[x] = random() & 0xFFFFFF;
    }
    // The image borrows the bitmap's memory: what pixman draws lands in the bitmap, and the bitmap
    // must outlive the image. Passing PIXMAN_a8r8g8b8 makes pixman read the top byte as alpha.
    pixman_image_t* Image(pixman_format_code_t format = PIXMAN_x8r8g8b8)
    {
        return pixman_image_create_bits(format, W(), H(), Row(0), m_so->lDelta);
    }

private:
    HSURF m_handle = nullptr;
    SURFOBJ* m_so = nullptr;
};

// Counts every differing pixel but prints the first three, so that a wholly wrong picture does not
// flood the log. The loops run over a's size, so b must be at least as high. The ASSERT leaves
// this function, not the test that called it.
void ExpectSame(CBitmap& a, CBitmap& b)
{
    ASSERT_EQ(a.W(), b.W());
    int differing = 0;
    for (LONG y = 0; y < a.H(); ++y)
        for (LONG x = 0; x < a.W(); ++x)
            if (a.At(x, y) != b.At(x, y) && ++differing <= 3)
                ADD_FAILURE() << "(" << x << "," << y << ") " << std::hex << a.At(x, y) << " "
                              << b.At(x, y);
    EXPECT_EQ(differing, 0);
}

// The same number serves as RGB colour and as iSolidColor because the 32-bit targets store pixels
// as 0xRRGGBB. The caller keeps the pointer alive while the engine uses &brush->bo.
std::unique_ptr<CEngBrush> Solid(uint32_t rgb)
{
    auto brush = std::make_unique<CEngBrush>();
    brush->rgb = rgb;
    brush->bo.iSolidColor = rgb;
    return brush;
}

} // namespace

TEST(EngineTest, BlitsAreSourceCopiesAndRasterOperationsOfPixels)
{
    CBitmap source(40, 30), expected(40, 30), target(40, 30);
    source.Random(1);
    target.Random(2);
    // Seeded like the target, so the comparison also shows a copy that writes outside its
    // rectangle.
    expected.Random(2);
    RECTL rect{5, 4, 35, 24};
    POINTL from{2, 3};
    ASSERT_TRUE(EngCopyBits(target.so(), source.so(), nullptr, nullptr, &rect, &from));
    pixman_image_t* s = source.Image();
    pixman_image_t* d = expected.Image();
    // The rectangle (5,4)-(35,24) is 30 by 20 pixels, read from (2,3) to (32,23) in the source,
    // which lies within its 40 by 30.
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 2, 3, 0, 0, 5, 4, 30, 20);
    ExpectSame(target, expected);
    // SRCINVERT: each pixel the XOR of source and destination.
    ASSERT_TRUE(EngBitBlt(target.so(), source.so(), nullptr, nullptr, nullptr, &rect, &from,
                          nullptr, nullptr, nullptr, 0x6666));
    for (LONG y = rect.top; y < rect.bottom; ++y)
        for (LONG x = rect.left; x < rect.right; ++x)
            ASSERT_EQ(target.At(x, y), 0u) << x << "," << y; // the copy XOR itself
    // PATCOPY with a solid brush; BLACKNESS.
    auto brush = Solid(0x336699);
    // A pattern copy needs no source, so the source surface and its point are null.
    ASSERT_TRUE(EngBitBlt(target.so(), nullptr, nullptr, nullptr, nullptr, &rect, nullptr, nullptr,
                          &brush->bo, nullptr, 0xF0F0));
    EXPECT_EQ(target.At(5, 4), 0x336699u);
    // (4,4) lies one pixel left of the rectangle and must still hold its first random value, which
    // expected kept too.
    EXPECT_EQ(target.At(4, 4), expected.At(4, 4));
    pixman_image_unref(s);
    pixman_image_unref(d);
}

TEST(EngineTest, StretchesSampleTheNearestPixelAsPixmanDoes)
{
    const struct
    {
        RECTL dst;
        RECTL src;
    } cases[] = {
        {{0, 0, 40, 30}, {0, 0, 20, 15}}, // twice as large
        {{3, 2, 23, 12}, {0, 0, 30, 15}}, // two thirds
        {{0, 0, 7, 30}, {1, 1, 21, 11}},  // one way down, the other up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dst.right);
        CBitmap source(30, 20), target(40, 30), expected(40, 30);
        source.Random(3);
        RECTL dst = c.dst, src = c.src;
        ASSERT_TRUE(EngStretchBlt(target.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &dst, &src, nullptr, COLORONCOLOR));
        pixman_image_t* s = source.Image();
        pixman_image_t* d = expected.Image();
        // Destination pixel x samples the source at (x - dst.left) scaled, from src.left.
        const double kx = double(src.right - src.left) / (dst.right - dst.left);
        const double ky = double(src.bottom - src.top) / (dst.bottom - dst.top);
        pixman_f_transform_t f;
        pixman_f_transform_init_identity(&f);
        // A pixman transform maps destination to source. In the second case kx is 30/20 = 1.5 and
        // the offset 0 - 3 * 1.5 = -4.5, so the centre of column 3 gives 3.5 * 1.5 - 4.5 = 0.75,
        // source column 0, and column 4 gives 2.25, source column 2.
        f.m[0][0] = kx;
        f.m[0][2] = src.left - dst.left * kx;
        f.m[1][1] = ky;
        f.m[1][2] = src.top - dst.top * ky;
        pixman_transform_t t;
        pixman_transform_from_pixman_f_transform(&t, &f);
        pixman_image_set_transform(s, &t);
        pixman_image_set_filter(s, PIXMAN_FILTER_NEAREST, nullptr, 0);
        // The source origin is dst.left, dst.top and not zero, because the transform expects
        // destination coordinates and takes the offset away itself.
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, dst.left, dst.top, 0, 0, dst.left,
                                 dst.top, dst.right - dst.left, dst.bottom - dst.top);
        ExpectSame(target, expected);
        pixman_image_unref(s);
        pixman_image_unref(d);
    }
}

TEST(EngineTest, AlphaBlendsComposeOverTheDestinationAsPixmanDoes)
{
    // Format 0 blends by the constant alpha alone; AC_SRC_ALPHA multiplies it with the alpha in
    // each source pixel.
    for (BYTE format : {BYTE{0}, BYTE{AC_SRC_ALPHA}}) {
        SCOPED_TRACE(int(format));
        CBitmap source(20, 20), target(20, 20), expected(20, 20);
        source.Random(4);
        target.Random(5);
        expected.Random(5);
        if (format == AC_SRC_ALPHA)
            for (LONG y = 0; y < 20; ++y)
                for (LONG x = 0; x < 20; ++x) {
                    // Premultiplied: no channel above the alpha.
                    const uint32_t a = (x * 13) & 0xFF;
                    const uint32_t v = source.Row(y)[x];
                    // Scales one channel by the pixel's alpha. At x = 10 the alpha is 130, so a
                    // channel of 200 becomes 200 * 130 / 255 = 101. The largest alpha is 19 * 13 =
                    // 247, so the mask above never wraps it.
                    auto c = [&](int shift) { return (((v >> shift) & 0xFF) * a / 255) << shift; };
                    source.Row(y)[x] = (a << 24) | c(16) | c(8) | c(0);
                }
        RECTL rect{0, 0, 20, 20};
        BLENDOBJ blend{{AC_SRC_OVER, 0, 160, format}};
        ASSERT_TRUE(
            EngAlphaBlend(target.so(), source.so(), nullptr, nullptr, &rect, &rect, &blend));
        // Without AC_SRC_ALPHA the top byte must not count, so pixman is given the format that
        // takes the source as opaque.
        pixman_image_t* s =
            source.Image(format == AC_SRC_ALPHA ? PIXMAN_a8r8g8b8 : PIXMAN_x8r8g8b8);
        pixman_image_t* d = expected.Image();
        // pixman colours have 16 bits a channel; times 257 repeats the byte, 160 = 0xA0 becoming
        // 0xA0A0, the exact equal of 160/255. As a mask it plays the part of the blend's constant
        // alpha.
        const pixman_color_t alpha{0, 0, 0, 160 * 257};
        pixman_image_t* m = pixman_image_create_solid_fill(&alpha);
        pixman_image_composite32(PIXMAN_OP_OVER, s, m, d, 0, 0, 0, 0, 0, 0, 20, 20);
        ExpectSame(target, expected);
        pixman_image_unref(m);
        pixman_image_unref(s);
        pixman_image_unref(d);
    }
}

TEST(EngineTest, GradientsAndTransparentBlits)
{
    CBitmap target(64, 16), expected(64, 16);
    TRIVERTEX v[2] = {{0, 0, 0xFF00, 0, 0, 0}, {64, 16, 0, 0, 0xFF00, 0}};
    GRADIENT_RECT mesh{0, 1};
    RECTL extents{0, 0, 64, 16};
    ASSERT_TRUE(EngGradientFill(target.so(), nullptr, nullptr, v, 2, &mesh, 1, &extents, nullptr,
                                GRADIENT_FILL_RECT_H));
    // The gradient runs from x = 0 to x = 64, the rectangle's edges rather than its outer pixel
    // centres. The stops are opaque, since pixman multiplies their colours by alpha.
    const pixman_point_fixed_t p1{0, 0}, p2{pixman_int_to_fixed(64), 0};
    const pixman_gradient_stop_t stops[2] = {{0, {0xFF00, 0, 0, 0xFFFF}},
                                             {pixman_fixed_1, {0, 0, 0xFF00, 0xFFFF}}};
    pixman_image_t* g = pixman_image_create_linear_gradient(&p1, &p2, stops, 2);
    pixman_image_t* d = expected.Image();
    pixman_image_composite32(PIXMAN_OP_SRC, g, nullptr, d, 0, 0, 0, 0, 0, 0, 64, 16);
    ExpectSame(target, expected);
    pixman_image_unref(g);
    pixman_image_unref(d);
    // A triangle: its vertices keep their colours, outside it nothing changes.
    CBitmap tri(32, 32);
    // The legs are 31 pixels long. At the centre of pixel (0, 0) green and blue weigh 0.5/31 each
    // and red 30/31: 255 * 30/31 = 246.8 rounds to 0xF7 and 255 * 0.5/31 = 4.1 to 0x04.
    TRIVERTEX t[3] = {{0, 0, 0xFF00, 0, 0, 0}, {31, 0, 0, 0xFF00, 0, 0}, {0, 31, 0, 0, 0xFF00, 0}};
    GRADIENT_TRIANGLE corner{0, 1, 2};
    ASSERT_TRUE(EngGradientFill(tri.so(), nullptr, nullptr, t, 3, &corner, 1, nullptr, nullptr,
                                GRADIENT_FILL_TRIANGLE));
    // The centre of pixel (0, 0) lies half a pixel from the red corner towards each other one.
    EXPECT_EQ(tri.At(0, 0), 0xF70404u);
    // x + y = 62 is far beyond the long side, where x + y = 31, so the white of the constructor
    // stays.
    EXPECT_EQ(tri.At(31, 31), 0xFFFFFFu);
    // Transparent blits leave the transparent colour's pixels.
    CBitmap source(8, 8, BMF_32BPP, 0x00FF00), dest(8, 8);
    // The one source pixel that differs from the transparent green, and so the one that must
    // arrive.
    source.Row(3)[3] = 0x123456;
    RECTL rect{0, 0, 8, 8};
    ASSERT_TRUE(
        EngTransparentBlt(dest.so(), source.so(), nullptr, nullptr, &rect, &rect, 0x00FF00, 0));
    EXPECT_EQ(dest.At(3, 3), 0x123456u);
    EXPECT_EQ(dest.At(0, 0), 0xFFFFFFu);
}

TEST(EngineTest, PathsAndLinesCoverTheirPixels)
{
    CBitmap target(20, 20), expected(20, 20);
    CEngPath path;
    CEngPath::CRecord record;
    record.flags = PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE;
    // Path points are in sixteenths of a pixel: 2 * 16 is the pixel edge x = 2.
    record.points = {{2 * 16, 3 * 16}, {12 * 16, 3 * 16}, {12 * 16, 9 * 16}, {2 * 16, 9 * 16}};
    path.records.push_back(record);
    // Finish comes after the last record is added and before path.po goes to the engine.
    path.Finish(false);
    auto brush = Solid(0x000080);
    ASSERT_TRUE(EngFillPath(target.so(), &path.po, nullptr, &brush->bo, nullptr, R2_COPYPEN,
                            FP_ALTERNATEMODE));
    pixman_image_t* d = expected.Image();
    const pixman_color_t navy{0, 0, 0x8080, 0xFFFF};
    // Left, top, width and height: 12 - 2 = 10 and 9 - 3 = 6, so the fill leaves out the right and
    // bottom edges, column 12 and row 9.
    const pixman_rectangle16_t box{2, 3, 10, 6};
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, d, &navy, 1, &box);
    pixman_image_unref(d);
    ExpectSame(target, expected);
    // A cosmetic line: one pixel a column, end point excluded; XOR twice leaves nothing.
    CBitmap lines(20, 20, BMF_32BPP, 0);
    auto white = Solid(0xFFFFFF);
    // Drawn on black, so a pixel that is not zero was painted: columns 1 to 14, fourteen pixels.
    ASSERT_TRUE(EngLineTo(lines.so(), nullptr, &white->bo, 1, 5, 15, 5, nullptr, R2_COPYPEN));
    for (LONG x = 0; x < 20; ++x)
        EXPECT_EQ(lines.At(x, 5) != 0, x >= 1 && x < 15) << x;
    EXPECT_EQ(lines.At(5, 4), 0u);
    ASSERT_TRUE(EngLineTo(lines.so(), nullptr, &white->bo, 1, 5, 15, 5, nullptr, R2_XORPEN));
    EXPECT_EQ(lines.At(5, 5), 0u);
}

TEST(EngineTest, ClipsCutEveryDrawing)
{
    CBitmap target(20, 20);
    const std::vector<RECTL> region{{0, 0, 5, 5}, {10, 10, 20, 12}};
    // Two separate rectangles cannot be told by one bounding box, hence the DC_COMPLEX expected
    // below.
    auto clip = CEngClip::Of(&region, {0, 0, 20, 20});
    ASSERT_EQ(clip->co.iDComplexity, DC_COMPLEX);
    auto brush = Solid(0);
    RECTL all{0, 0, 20, 20};
    ASSERT_TRUE(EngBitBlt(target.so(), nullptr, nullptr, &clip->co, nullptr, &all, nullptr, nullptr,
                          &brush->bo, nullptr, 0xF0F0));
    int painted = 0;
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 20; ++x)
            painted += target.At(x, y) == 0;
    // The first rectangle has 5 * 5 pixels and the second 10 * 2, 45 in all; a fill that ignored
    // the clip would give 400.
    EXPECT_EQ(painted, 25 + 20);
    // The clip's enumeration and its path.
    EXPECT_EQ(CLIPOBJ_cEnumStart(&clip->co, TRUE, CT_RECTANGLES, CD_ANY, 10), 2u);
    // Laid out as the enumeration writes it, a count and then rectangles, with room for just one.
    // The two rectangles therefore take two calls.
    struct
    {
        ULONG c;
        RECTL r[1];
    } one{};
    EXPECT_TRUE(CLIPOBJ_bEnum(&clip->co, sizeof(one), reinterpret_cast<ULONG*>(&one)));
    EXPECT_EQ(one.c, 1u);
    // FALSE means that nothing is left after this call, not that it brought nothing: the buffer
    // now holds the second rectangle, whose left is 10.
    EXPECT_FALSE(CLIPOBJ_bEnum(&clip->co, sizeof(one), reinterpret_cast<ULONG*>(&one)));
    EXPECT_EQ(one.r[0].left, 10);
    PATHOBJ* outline = CLIPOBJ_ppoGetPath(&clip->co);
    ASSERT_NE(outline, nullptr);
    // The count covers the engine's live paths, so this also relies on no other path being alive
    // here.
    EXPECT_EQ(QvPlatform::EngineCounts().paths, 1u);
    PATHOBJ_vEnumStart(outline);
    PATHDATA data{};
    // TRUE because a second subpath follows: each of the clip's rectangles is a closed figure of
    // four points.
    EXPECT_TRUE(PATHOBJ_bEnum(outline, &data));
    EXPECT_EQ(data.flags, ULONG(PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE));
    EXPECT_EQ(data.count, 4u);
    RECTFX bounds{};
    PATHOBJ_vGetBounds(outline, &bounds);
    // The bounds span the whole path, not the subpath just read: the second rectangle ends at 20
    // pixels, the first at 5.
    EXPECT_EQ(bounds.xRight, 20 * 16);
    EngDeletePath(outline);
    EXPECT_EQ(QvPlatform::EngineCounts().paths, 0u);
}

TEST(EngineTest, PalettesAndTranslationsOfIndexedBitmaps)
{
    ULONG colors[2] = {0x0000FF, 0xFF0000}; // red and blue, 0x00BBGGRR
    HPALETTE palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, colors, 0, 0, 0), nullptr);
    const auto found = QvPlatform::FindPalette(palette);
    ASSERT_TRUE(found);
    // The palette entry 0x0000FF has red in its low byte; ToRgb turns it into 0xRRGGBB, hence
    // 0xFF0000.
    EXPECT_EQ(found->format.ToRgb(0), 0xFF0000u);
    QvPlatform::CEngXlate xlate(found->format, QvPlatform::CColorFormat::Bgr());
    EXPECT_EQ(xlate.xo.flXlate, ULONG(XO_TABLE));
    // Index 1 is blue, 0xFF0000 in the palette's byte order and 0x0000FF as a BGR pixel.
    EXPECT_EQ(XLATEOBJ_iXlate(&xlate.xo, 1), 0x0000FFu);
    ULONG entries[2] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(&xlate.xo, XO_SRCPALETTE, 2, entries), 2u);
    // The source palette comes back in its own byte order, not translated to the target's.
    EXPECT_EQ(entries[1], 0xFF0000u);
    // A 1-bit bitmap drawn through a driver's own translation table.
    CBitmap mono(8, 1, BMF_1BPP, 0), target(8, 1);
    // The leftmost pixel is the highest bit. 0xA0 is 1010 0000, so pixels 0 and 2 have index 1 and
    // take table[1], while pixel 1 takes table[0].
    static_cast<BYTE*>(mono.so()->pvScan0)[0] = 0xA0;
    ULONG table[2] = {0x112233, 0x445566};
    XLATEOBJ own{0, XO_TABLE, PAL_INDEXED, PAL_BGR, 2, table};
    RECTL rect{0, 0, 8, 1};
    POINTL zero{0, 0};
    ASSERT_TRUE(EngCopyBits(target.so(), mono.so(), nullptr, &own, &rect, &zero));
    EXPECT_EQ(target.At(0, 0), 0x445566u);
    EXPECT_EQ(target.At(1, 0), 0x112233u);
    EXPECT_EQ(target.At(2, 0), 0x445566u);
    EXPECT_TRUE(EngDeletePalette(palette));
    // The first deletion ended the handle, so a second one must fail rather than succeed again.
    EXPECT_FALSE(EngDeletePalette(palette));
}

TEST(EngineTest, GlyphSetsOfCodePagesAndBitmapsOfEveryFormat)
{
    // 0xE0 characters from 0x20 on reach exactly the last byte, 0xFF. The call with 300 characters
    // further down goes past it and must give null.
    FD_GLYPHSET* set = EngComputeGlyphSet(1252, 0x20, 0xE0);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->awcrun[0].wcLow, u' ');
    bool euro = false;
    // Runs are ordered by Unicode value, while the glyph handles hold the code page's byte. The
    // euro sign, U+20AC, is byte 0x80 in code page 1252, so it sits in a run far from its
    // neighbours there.
    for (ULONG r = 0; r < set->cRuns; ++r)
        if (set->awcrun[r].wcLow <= 0x20AC &&
            0x20AC < set->awcrun[r].wcLow + set->awcrun[r].cGlyphs)
            euro = set->awcrun[r].phg[0x20AC - set->awcrun[r].wcLow] == 0x80;
    EXPECT_TRUE(euro);
    // The set is freed by the caller as one global block; GlobalFree returns null on success.
    EXPECT_EQ(GlobalFree(set), nullptr);
    EXPECT_EQ(EngComputeGlyphSet(1252, 0, 300), nullptr);
    // Every format keeps its rows the way up its flags say.
    for (ULONG format : {ULONG(BMF_1BPP), ULONG(BMF_4BPP), ULONG(BMF_8BPP), ULONG(BMF_16BPP),
                         ULONG(BMF_24BPP), ULONG(BMF_32BPP)}) {
        SCOPED_TRACE(format);
        // No BMF_TOPDOWN, so the rows lie bottom-up. The width of 13 ends inside a byte at 1 and 4
        // bits a pixel.
        HBITMAP bitmap = EngCreateBitmap({13, 3}, 0, format, 0, nullptr);
        ASSERT_NE(bitmap, nullptr);
        SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bitmap));
        // Going down a row means going back in memory, so lDelta is negative and pvScan0, the top
        // row, starts two rows after pvBits.
        EXPECT_EQ(so->lDelta, -QvPlatform::RowBytesOf(format, 13));
        EXPECT_EQ(static_cast<BYTE*>(so->pvScan0),
                  static_cast<BYTE*>(so->pvBits) + 2 * QvPlatform::RowBytesOf(format, 13));
        RECTL r{0, 0, 13, 3};
        // The value 1 fits every format, even one bit a pixel.
        EXPECT_TRUE(EngEraseSurface(so, &r, 1));
        uint32_t values[13] = {};
        // Reads the bottom row up to its last pixel, where a wrong row direction or a mishandled
        // partial byte would show. The array starts at zero, so an unread value cannot pass for 1.
        QvPlatform::ReadRow(so, 2, 0, 13, values);
        EXPECT_EQ(values[12], 1u);
        EngUnlockSurface(so);
        EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(bitmap)));
    }
    EXPECT_EQ(EngCreateBitmap({0, 3}, 0, BMF_24BPP, 0, nullptr), nullptr);
    EXPECT_EQ(EngCreateBitmap({3, 3}, 0, BMF_JPEG, 0, nullptr), nullptr);
}
