// Device brush records byte for byte: hatches, patterns kept as they are and deep patterns as
// 24 bits through the translation, and the brushes that are refused.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/shell/BrushRealize.h"
#include "tests/render/shell/HookDevice.h"
#include "tests/support/ByteDiff.h"
#include "platform/emu/EmuRender.h"

namespace {

using Qvpf::RealizeDeviceBrush;
using QvTest::BitmapOver;
using QvTest::CHookDevice;

// A driver-made translation with a table.
struct CTableXlate
{
    // The XLATEOBJ points straight into this vector's storage, so the table must not grow once the
    // constructor has run. A copy of the whole struct would still point at the entries of the one
    // it was copied from.
    std::vector<ULONG> table;
    XLATEOBJ xo{};
    explicit CTableXlate(std::vector<ULONG> entries) : table(std::move(entries))
    {
        xo.flXlate = XO_TABLE;
        xo.cEntries = static_cast<ULONG>(table.size());
        xo.pulXlate = table.data();
    }
};

// Copies the first bytes of the record for a comparison. The size is the caller's expectation and
// must not exceed the record's real length. A brush without a record gives an empty vector, so the
// comparison fails instead of reading through null.
std::vector<uint8_t> RecordBytes(const BRUSHOBJ& brush, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(brush.pvRbrush);
    return bytes != nullptr ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>{};
}

// Lays each value out low byte first whatever the host's byte order, so 0x112233 becomes 33 22 11
// 00.
std::vector<uint8_t> U32(std::initializer_list<uint32_t> values)
{
    std::vector<uint8_t> out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return out;
}

// Joins the parts without padding between them, so a row that is padded in the record must bring
// its own padding bytes.
std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(BrushRealizeTest, AHatchKeepsItsTableAfterTheHeader)
{
    CHookDevice device;
    const auto brush = QvEmu::MakeBrushObject();
    uint8_t bits[8 * 4] = {};
    // The pattern is a real 8x8 bitmap, yet none of it may show up in the record: with style 3 the
    // size, format and flags stay zero.
    SURFOBJ pattern = BitmapOver(bits, 8, 8, BMF_1BPP, 4);
    CTableXlate xlate({0x000000, 0xFFFFFF});
    ASSERT_EQ(RealizeDeviceBrush(brush.get(), &device.surface, &pattern, nullptr, &xlate.xo, 3),
              TRUE);
    // The header is ten 32-bit values, 2 + 2 + 2 + 1 + 3, which makes 40 bytes. A hatch has no
    // bits, so the colour table starts right there and the whole record is 48 bytes.
    const auto expected = Cat({
        U32({0, 0}),               // no pattern size
        U32({0, 0}),               // no format, no flags
        U32({2, 40}),              // two colours 40 bytes in
        U32({3}),                  // HS_FDIAGONAL
        U32({0, 0, 0}),            // rest of the header
        U32({0x000000, 0xFFFFFF}), // the colour table
    });
    EXPECT_TRUE(QvTest::SameBytes(expected, RecordBytes(*brush, expected.size())));
}

TEST(BrushRealizeTest, PatternsOfOneToEightBitsAreCopiedRowByRow)
{
    CHookDevice device;
    // Rows of a bottom-up 8x2 8-bit pattern: the top row as seen is the second in memory, and
    // the memory rows are 12 bytes apart though 8 are used.
    uint8_t bits[2 * 12] = {};
    // The high digit tells the row and the low digit the column. Bytes 8 to 11 of each memory row
    // stay zero, so padding copied by mistake would show up in the comparison.
    for (int i = 0; i < 8; ++i) {
        bits[i] = static_cast<uint8_t>(0x10 + i);      // bottom row
        bits[12 + i] = static_cast<uint8_t>(0x20 + i); // top row
    }
    // The first scan line is the top row, 12 bytes into the buffer, and the negative step walks
    // back towards its start.
    SURFOBJ pattern = BitmapOver(bits + 12, 8, 2, BMF_8BPP, -12);
    // For a bottom-up bitmap pvBits is the lowest address and not the top row, and BMF_TOPDOWN
    // must not be set in fjBitmap, so both are put right here by hand.
    pattern.pvBits = bits;
    pattern.fjBitmap = 0;
    CTableXlate xlate({0x112233});
    const auto brush = QvEmu::MakeBrushObject();
    ASSERT_EQ(RealizeDeviceBrush(brush.get(), &device.surface, &pattern, nullptr, &xlate.xo, 6),
              TRUE);
    // The rows lose their 4 bytes of padding: 2 rows of 8 bytes are 16, which puts the table at 56
    // and ends the record at 60.
    const auto expected = Cat({
        U32({8, 2}),        // 8 x 2 pixels
        U32({BMF_8BPP, 1}), // as it is, top-down
        U32({1, 40 + 16}),  // one colour after 16 bytes of bits
        U32({6}),           // a pattern
        U32({0, 0, 0}),
        {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}, // top row
        {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}, // bottom row
        U32({0x112233}),
    });
    EXPECT_TRUE(QvTest::SameBytes(expected, RecordBytes(*brush, expected.size())));

    // An 8x8 1-bit pattern: rows of 4 bytes, 32 in all.
    uint8_t mono[8 * 4];
    // Each byte differs from the others, so a skipped, repeated or swapped row cannot compare
    // equal.
    for (int i = 0; i < 32; ++i)
        mono[i] = static_cast<uint8_t>(i);
    SURFOBJ monoPattern = BitmapOver(mono, 8, 8, BMF_1BPP, 4);
    CTableXlate two({0, 0xFFFFFF});
    const auto monoBrush = QvEmu::MakeBrushObject();
    ASSERT_EQ(
        RealizeDeviceBrush(monoBrush.get(), &device.surface, &monoPattern, nullptr, &two.xo, 6),
        TRUE);
    // The bits follow the header directly, so record + 1 is their first byte.
    const auto* record = static_cast<const Qvpf::RmRealizedBrush*>(monoBrush->pvRbrush);
    EXPECT_EQ(record->format, uint32_t{BMF_1BPP});
    EXPECT_EQ(record->colorTableOffset, 40u + 32u);
    EXPECT_EQ(std::memcmp(record + 1, mono, sizeof(mono)), 0);
}

TEST(BrushRealizeTest, DeepPatternsGoAsTwentyFourBitsThroughTheTranslation)
{
    CHookDevice device;
    // The pixel values of the deep patterns below are indices into this table: pixel 3 becomes
    // 0x123456 and is stored as 56 34 12.
    CTableXlate xlate({0x0000FF, 0x00FF00, 0xFF0000, 0x123456});
    // 2x2 16-bit pixels, translated: rows of 6 bytes padded to 8.
    const uint16_t deep16[] = {0, 1, 2, 3};
    SURFOBJ p16 = BitmapOver(const_cast<uint16_t*>(deep16), 2, 2, BMF_16BPP, 4);
    const auto brush = QvEmu::MakeBrushObject();
    ASSERT_EQ(RealizeDeviceBrush(brush.get(), &device.surface, &p16, nullptr, &xlate.xo, 6), TRUE);
    // Two pixels of 3 bytes make 6, padded to 8, and two such rows make 16, so the table starts at
    // 56. The table is still written although the pixels have already been translated.
    const auto expected = Cat({
        U32({2, 2}),
        U32({BMF_24BPP, 1}),
        U32({4, 40 + 16}),
        U32({6}),
        U32({0, 0, 0}),
        {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0}, // low, middle, high byte of each
        {0x00, 0x00, 0xFF, 0x56, 0x34, 0x12, 0, 0},
        U32({0x0000FF, 0x00FF00, 0xFF0000, 0x123456}),
    });
    EXPECT_TRUE(QvTest::SameBytes(expected, RecordBytes(*brush, expected.size())));

    // 24-bit pixels as they are; an 8x8 32-bit pattern has rows of 24 bytes, each pixel
    // translated.
    const uint8_t deep24[] = {1, 2, 3, 4, 5, 6, 0, 0};
    SURFOBJ p24 = BitmapOver(const_cast<uint8_t*>(deep24), 2, 1, BMF_24BPP, 8);
    const auto brush24 = QvEmu::MakeBrushObject();
    ASSERT_EQ(RealizeDeviceBrush(brush24.get(), &device.surface, &p24, nullptr, &xlate.xo, 6),
              TRUE);
    // One row of 8 bytes puts the table at 48. Only the header and the bits are compared here, as
    // the 48 bytes end just before the table. The pixels stay 1 to 6 even though a translation is
    // passed.
    EXPECT_EQ(RecordBytes(*brush24, 48),
              Cat({U32({2, 1, BMF_24BPP, 1, 4, 48, 6, 0, 0, 0}), {1, 2, 3, 4, 5, 6, 0, 0}}));
    uint32_t deep32[8 * 8];
    // Each row of eight holds 0, 1, 2, 3 twice, so each row begins with pixel 0 and then pixel 1.
    for (int i = 0; i < 64; ++i)
        deep32[i] = static_cast<uint32_t>(i % 4);
    SURFOBJ p32 = BitmapOver(deep32, 8, 8, BMF_32BPP, 32);
    const auto brush32 = QvEmu::MakeBrushObject();
    ASSERT_EQ(RealizeDeviceBrush(brush32.get(), &device.surface, &p32, nullptr, &xlate.xo, 6),
              TRUE);
    const auto* record = static_cast<const Qvpf::RmRealizedBrush*>(brush32->pvRbrush);
    EXPECT_EQ(record->format, uint32_t{BMF_24BPP});
    EXPECT_EQ(record->colorTableOffset, 40u + 8 * 24);
    // Eight pixels of 3 bytes fill 24 bytes with no padding, so the second row starts 24 bytes in.
    // Its first two pixels are 0 and 1, which translate to FF 00 00 and 00 FF 00.
    const auto* row1 = reinterpret_cast<const uint8_t*>(record + 1) + 24;
    EXPECT_EQ(std::vector<uint8_t>(row1, row1 + 6), (std::vector<uint8_t>{0xFF, 0, 0, 0, 0xFF, 0}));
}

TEST(BrushRealizeTest, BrushesThatCannotBeRealized)
{
    uint8_t bits[8 * 4] = {};
    CTableXlate xlate({0, 0xFFFFFF});
    const auto brush = QvEmu::MakeBrushObject();
    CHookDevice device;
    CHookDevice broken;
    // The device is otherwise complete: the closing mark alone is enough for it to be refused.
    broken.pdev.closingMagic = 0;
    // Each row has one thing wrong. Bad arguments set ERROR_INVALID_PARAMETER, while a pattern
    // that is well passed but unusable fails without setting an error. In the last row 8 pixels of
    // 8 bits need 8 bytes and the step is only 4.
    const struct
    {
        const char* name;
        bool noBrush, noTarget, noPattern, noXlate, brokenDevice;
        ULONG format;
        LONG stride;
        DWORD error; // 0: none set
    } cases[] = {
        {"no brush", true, false, false, false, false, BMF_1BPP, 4, ERROR_INVALID_PARAMETER},
        {"no target", false, true, false, false, false, BMF_1BPP, 4, ERROR_INVALID_PARAMETER},
        {"no pattern", false, false, true, false, false, BMF_1BPP, 4, ERROR_INVALID_PARAMETER},
        {"no translation", false, false, false, true, false, BMF_1BPP, 4, ERROR_INVALID_PARAMETER},
        {"broken device", false, false, false, false, true, BMF_1BPP, 4, ERROR_INVALID_PARAMETER},
        {"format 7", false, false, false, false, false, BMF_4RLE, 4, 0},
        {"rows past their step", false, false, false, false, false, BMF_8BPP, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SURFOBJ pattern = BitmapOver(bits, 8, 8, c.format, c.stride);
        // Cleared for each case, since two rows expect the error to stay 0 and a value left by the
        // row before would spoil them.
        SetLastError(0);
        EXPECT_EQ(RealizeDeviceBrush(c.noBrush ? nullptr : brush.get(),
                                     c.noTarget       ? nullptr
                                     : c.brokenDevice ? &broken.surface
                                                      : &device.surface,
                                     c.noPattern ? nullptr : &pattern, nullptr,
                                     c.noXlate ? nullptr : &xlate.xo, 6),
                  FALSE);
        EXPECT_EQ(GetLastError(), c.error);
        // One brush serves all the cases, so this also shows that no earlier refusal left a record
        // behind.
        EXPECT_EQ(brush->pvRbrush, nullptr);
    }
}

} // namespace
