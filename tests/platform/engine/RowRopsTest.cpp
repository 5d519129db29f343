// The engine's row-at-a-time raster operations paint what its per-pixel path paints, for the
// ROPs over a source, every target depth, stretches and a clip.
#include "platform/WinEng.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/internal/EngDraw.h"
#include "platform/engine/internal/EngObjects.h"

namespace {

// A locked engine bitmap whose bytes, padding too, are random.
class CRandomBitmap
{
public:
    CRandomBitmap(LONG w, LONG h, ULONG format, uint32_t seed)
    {
        m_handle = reinterpret_cast<HSURF>(EngCreateBitmap({w, h}, 0, format, 0, nullptr));
        m_so = EngLockSurface(m_handle);
        std::mt19937 random(seed);
        auto* bits = static_cast<BYTE*>(m_so->pvBits);
        for (ULONG i = 0; i < m_so->cjBits; ++i)
            bits[i] = static_cast<BYTE>(random());
    }
    CRandomBitmap(const CRandomBitmap&) = delete;
    CRandomBitmap& operator=(const CRandomBitmap&) = delete;
    ~CRandomBitmap()
    {
        EngUnlockSurface(m_so);
        EngDeleteSurface(m_handle);
    }
    SURFOBJ* so() { return m_so; }
    [[nodiscard]] std::vector<BYTE> Bytes() const
    {
        const auto* bits = static_cast<const BYTE*>(m_so->pvBits);
        return {bits, bits + m_so->cjBits};
    }

private:
    HSURF m_handle = nullptr;
    SURFOBJ* m_so = nullptr;
};

// Puts the per-pixel path back whatever the test does.
struct CRowRopsGuard
{
    ~CRowRopsGuard() { QvPlatform::UseRowRops(true); }
};

struct CStretch
{
    const char* name;
    RECTL dst;
    RECTL src; // of a 24 x 20 source
};

// One blit, by the per-pixel path and by the row one, on copies of one random target.
struct CExtras
{
    CLIPOBJ* clip = nullptr;
    XLATEOBJ* xlate = nullptr;
    SURFOBJ* mask = nullptr; // with the ROP's background half DSTCOPY
};

void ExpectRowsPaintAsPixels(ULONG targetFormat, ULONG sourceFormat, const CStretch& stretch,
                             BYTE rop3, const CExtras& extras = {})
{
    const std::string what = "target " + std::to_string(targetFormat) + " source " +
                             std::to_string(sourceFormat) + " " + stretch.name + " rop " +
                             std::to_string(rop3);
    CRandomBitmap source(24, 20, sourceFormat, 7);
    CRandomBitmap pixels(37, 29, targetFormat, 11);
    CRandomBitmap rows(37, 29, targetFormat, 11);
    BRUSHOBJ brush{};
    brush.iSolidColor = targetFormat <= BMF_8BPP ? 1 : 0x3C5A96;
    RECTL dst = stretch.dst, src = stretch.src;
    const ROP4 rop4 = rop3 | (static_cast<ROP4>(extras.mask != nullptr ? 0xAA : rop3) << 8);
    POINTL maskAt{1, 2};
    QvPlatform::UseRowRops(false);
    ASSERT_TRUE(EngStretchBltROP(pixels.so(), source.so(), extras.mask, extras.clip, extras.xlate,
                                 nullptr, nullptr, &dst, &src, &maskAt, COLORONCOLOR, &brush, rop4))
        << what;
    QvPlatform::UseRowRops(true);
    ASSERT_TRUE(EngStretchBltROP(rows.so(), source.so(), extras.mask, extras.clip, extras.xlate,
                                 nullptr, nullptr, &dst, &src, &maskAt, COLORONCOLOR, &brush, rop4))
        << what;
    EXPECT_EQ(rows.Bytes(), pixels.Bytes()) << what;
}

} // namespace

TEST(RowRopsTest, RowsPaintWhatThePerPixelPathPaints)
{
    CRowRopsGuard guard;
    // Every kind: constants, the source alone, source with destination, with the pattern too
    // (MERGECOPY, PATPAINT, 0xB8 and 0xE2 mix by the pattern bit), and the destination kept.
    const BYTE rops[] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99,
                         0xAA, 0xB8, 0xBB, 0xC0, 0xCC, 0xDD, 0xE2, 0xEE, 0xFB, 0xFF};
    const ULONG targets[] = {BMF_1BPP, BMF_4BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP, BMF_32BPP};
    const CStretch stretches[] = {
        {"same size", {3, 2, 27, 22}, {0, 0, 24, 20}},
        {"enlarged 3:2", {1, 1, 37, 28}, {0, 0, 24, 18}},
        {"halved", {5, 4, 17, 14}, {0, 0, 24, 20}},
        {"mirrored and past the target's edge", {40, 25, 10, -5}, {2, 1, 22, 19}},
    };
    for (const ULONG target : targets)
        for (const CStretch& stretch : stretches)
            for (const BYTE rop3 : rops)
                ExpectRowsPaintAsPixels(target, BMF_32BPP, stretch, rop3);
    // Sources read by their own default colours, and a monochrome one by a translation to two
    // colours as a DC's text and background colours make it.
    QvPlatform::CEngXlate twoColours(QvPlatform::CColorFormat::Indexed({0x102030, 0xF0E0D0}),
                                     QvPlatform::CColorFormat::Bgr());
    for (const CStretch& stretch : {stretches[0], stretches[1]}) {
        for (const ULONG source : {BMF_1BPP, BMF_8BPP, BMF_16BPP, BMF_24BPP})
            for (const BYTE rop3 : {BYTE{0x33}, BYTE{0x88}, BYTE{0xBB}, BYTE{0xEE}})
                ExpectRowsPaintAsPixels(BMF_32BPP, source, stretch, rop3);
        for (const BYTE rop3 : {BYTE{0x33}, BYTE{0xCC}, BYTE{0xBB}})
            ExpectRowsPaintAsPixels(BMF_32BPP, BMF_1BPP, stretch, rop3, {.xlate = &twoColours.xo});
    }
}

TEST(RowRopsTest, MaskedBlitsPaintWhatThePerPixelPathPaints)
{
    CRowRopsGuard guard;
    CRandomBitmap mask(40, 30, BMF_1BPP, 5);
    const CStretch stretches[] = {
        {"same size", {3, 2, 27, 22}, {0, 0, 24, 20}},
        {"enlarged 3:2", {1, 1, 37, 28}, {0, 0, 24, 18}},
    };
    for (const CStretch& stretch : stretches)
        for (const ULONG target : {BMF_8BPP, BMF_32BPP})
            for (const BYTE rop3 : {BYTE{0xCC}, BYTE{0x66}})
                ExpectRowsPaintAsPixels(target, BMF_32BPP, stretch, rop3, {.mask = mask.so()});
}

TEST(RowRopsTest, RowsPaintOnlyInsideTheClip)
{
    CRowRopsGuard guard;
    const std::vector<RECTL> region{{6, 3, 20, 12}, {2, 12, 30, 25}};
    auto clip = QvPlatform::CEngClip::Of(&region, {0, 0, 37, 29});
    const CStretch stretch{"enlarged 3:2", {1, 1, 37, 28}, {0, 0, 24, 18}};
    for (const ULONG target : {BMF_1BPP, BMF_32BPP})
        for (const BYTE rop3 : {BYTE{0x33}, BYTE{0x88}, BYTE{0xBB}, BYTE{0xEE}, BYTE{0xC0}})
            ExpectRowsPaintAsPixels(target, BMF_32BPP, stretch, rop3, {.clip = &clip->co});
}

TEST(RowRopsTest, MonochromeAndPackedRowsReadAndWriteTheirOwnPixelsAtAnyOffset)
{
    // A pixel's value in the bytes of a one-row bitmap, and the bytes with one pixel set.
    const auto valueOf = [](ULONG format, const std::vector<BYTE>& bytes, LONG x) -> uint32_t {
        if (format == BMF_1BPP)
            return (bytes[static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
        const size_t at = 3 * static_cast<size_t>(x);
        return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16);
    };
    const auto set = [](ULONG format, std::vector<BYTE>& bytes, LONG x, uint32_t value) {
        if (format == BMF_1BPP) {
            BYTE& b = bytes[static_cast<size_t>(x >> 3)];
            const BYTE bit = static_cast<BYTE>(0x80 >> (x & 7));
            b = (value & 1) != 0 ? (b | bit) : (b & ~bit);
            return;
        }
        for (size_t k = 0; k < 3; ++k)
            bytes[3 * static_cast<size_t>(x) + k] = static_cast<BYTE>(value >> (8 * k));
    };
    // Runs within a byte, across one edge, over whole bytes with ragged ends, and to the end.
    const std::pair<LONG, LONG> runs[] = {{2, 3},  {6, 4},   {8, 16}, {3, 29},
                                          {0, 45}, {13, 32}, {44, 1}};
    for (const ULONG format : {BMF_1BPP, BMF_24BPP}) {
        CRandomBitmap bitmap(45, 1, format, 3); // one row: its bytes are the row's
        for (const auto& [x, count] : runs) {
            const std::vector<BYTE> before = bitmap.Bytes();
            std::vector<uint32_t> read(static_cast<size_t>(count));
            QvPlatform::ReadRow(bitmap.so(), 0, x, count, read.data());
            for (LONG i = 0; i < count; ++i)
                ASSERT_EQ(read[static_cast<size_t>(i)], valueOf(format, before, x + i))
                    << format << " " << x << "+" << i;
            // The values' bits beyond the pixel's are not written.
            std::vector<uint32_t> written(static_cast<size_t>(count));
            std::vector<BYTE> expected = before;
            for (LONG i = 0; i < count; ++i) {
                written[static_cast<size_t>(i)] =
                    0xA5000000u | static_cast<uint32_t>(x * 0x10307 + i * 0x5309);
                set(format, expected, x + i, written[static_cast<size_t>(i)]);
            }
            QvPlatform::WriteRow(bitmap.so(), 0, x, count, written.data());
            ASSERT_EQ(bitmap.Bytes(), expected) << format << " " << x << "+" << count;
        }
    }
}
