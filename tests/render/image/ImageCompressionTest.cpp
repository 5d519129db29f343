// The run-length encoders byte for byte on the cases a printer must read the same way, and
// round trips of rows of every shape through our own decoders.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "render/image/ImageCompression.h"
#include "tests/support/RunLengthDecoders.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<uint8_t>;

// Encodes into a buffer of the worst-case size and cuts it to the length returned. A null output
// only counts, and must give the same length as the real encoding.
Bytes PackBits(const Bytes& in)
{
    Bytes out(PackBitsBound(in.size()));
    out.resize(PackBitsEncode(out.data(), in.data(), in.size()));
    EXPECT_EQ(PackBitsEncode(nullptr, in.data(), in.size()), out.size()) << "counting agrees";
    return out;
}

TEST(ImageCompressionTest, PackBitsBytes)
{
    const Bytes run130(130, 0x55);
    Bytes literal128(128);
    for (size_t i = 0; i < literal128.size(); ++i)
        literal128[i] = static_cast<uint8_t>(i);
    Bytes literalThenRun = literal128;
    literalThenRun.push_back(0xEE);
    // A control byte up to 0x7F announces that many literal bytes plus one: 0x7E is 127. The last
    // literal then joins 0xEE in a second group of two, headed by 0x01.
    Bytes expectLiteralThenRun = {0x7E};
    expectLiteralThenRun.insert(expectLiteralThenRun.end(), literal128.begin(),
                                literal128.begin() + 127);
    expectLiteralThenRun.insert(expectLiteralThenRun.end(), {0x01, 127, 0xEE});
    Bytes expectLiteral128 = {0x7F};
    expectLiteral128.insert(expectLiteral128.end(), literal128.begin(), literal128.end());
    // A control byte above 0x80 repeats the next byte 257 minus its value times: 0xFE is 3, 0x82
    // is 127 and 0x81 is 128. So 130 equal bytes become 0x82 and 0xFE, each followed by 0x55.
    const struct
    {
        Bytes in, out;
    } cases[] = {
        {{}, {}},
        {{0x00, 0x00, 0x00, 0x41}, {0xFE, 0x00, 0x00, 0x41}},
        {{0x41, 0x42, 0x43}, {0x02, 0x41, 0x42, 0x43}},
        {{0x7F}, {0x00, 0x7F}},
        {run130, {0x82, 0x55, 0xFE, 0x55}},           // 127, then 3
        {Bytes(128, 0x55), {0x81, 0x55}},             // a run may reach 128 at the end
        {Bytes(129, 0x55), {0x82, 0x55, 0xFF, 0x55}}, // 127, then a run of 2
        {literal128, expectLiteral128},               // 128 literal bytes at the end
        {literalThenRun, expectLiteralThenRun},       // 127, then the rest
        {{0x01, 0x02, 0x02}, {0x00, 0x01, 0xFF, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "input of " << c.in.size() << " bytes");
        EXPECT_EQ(PackBits(c.in), c.out);
    }
}

// The encoder overwrites seed with the row, so successive calls with one seed encode each row
// against the one before, as a decoder will read them.
Bytes DeltaRow(const Bytes& row, Bytes& seed)
{
    Bytes out(DeltaRowBound(row.size()));
    out.resize(DeltaRowEncode(out.data(), row.data(), seed.data(), row.size()));
    EXPECT_EQ(seed, row) << "the row becomes the seed";
    return out;
}

TEST(ImageCompressionTest, DeltaRowBytes)
{
    Bytes seed(600, 0);
    Bytes row = seed;
    EXPECT_EQ(DeltaRow(row, seed), (Bytes{0x00, 0x00})) << "equal to its seed";
    row[40] = 0x99;
    // Two bytes of length come first, low byte first: 3 bytes follow. In a command the top three
    // bits are the count of changed bytes less one and the low five the offset. An offset of 31
    // adds the next byte, so 31 + 9 is 40.
    EXPECT_EQ(DeltaRow(row, seed), (Bytes{0x03, 0x00, 0x1F, 0x09, 0x99}));
    row[40] = 0;
    row[0] = 1;
    row[31] = 2; // offset 30 from the end of the group before: the short form
    // After byte 0 the next offset counts from byte 1, so 30 reaches byte 31; from byte 32, 8
    // reaches byte 40.
    EXPECT_EQ(DeltaRow(row, seed), (Bytes{0x06, 0x00, 0x00, 0x01, 0x1E, 0x02, 0x08, 0x00}))
        << "byte 40 back to 0 is a change too";
    Bytes far(600, 0);
    far[31] = 7;  // offset 31: 31 and an extension of 0
    far[318] = 8; // offset 286 from byte 32: 31, 255 and 0
    Bytes zero(600, 0);
    // An extension byte of 255 means another follows, so 286 is 31 + 255 + 0 and the closing 0
    // cannot be left out.
    EXPECT_EQ(DeltaRow(far, zero), (Bytes{0x07, 0x00, 0x1F, 0x00, 0x07, 0x1F, 0xFF, 0x00, 0x08}));
    // Ten changed bytes: a group of 8, then one of 2 at offset 0.
    Bytes ten(16, 0), tenSeed(16, 0);
    for (int i = 0; i < 10; ++i)
        ten[3 + i] = static_cast<uint8_t>(i + 1);
    // 0xE3 is 8 bytes at offset 3, and 0x20 is 2 bytes right after them. With their data that
    // makes the 12 bytes of the length.
    EXPECT_EQ(DeltaRow(ten, tenSeed),
              (Bytes{0x0C, 0x00, 0xE3, 1, 2, 3, 4, 5, 6, 7, 8, 0x20, 9, 10}));
}

TEST(ImageCompressionTest, RowsRoundTripThroughDecoders)
{
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(54);
    // The sizes lie around the limits of the encodings: 127 and 128 for a PackBits group, 255 and
    // 256 for an offset's extension byte.
    for (size_t rowBytes : {1u, 2u, 7u, 127u, 128u, 129u, 255u, 256u, 300u, 3000u}) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << rowBytes << " bytes, kind " << kind);
            // Noise, runs, sparse changes and a repeated pattern of pairs.
            std::vector<Bytes> rows(6, Bytes(rowBytes));
            for (size_t r = 0; r < rows.size(); ++r)
                for (size_t i = 0; i < rowBytes; ++i) {
                    const uint32_t v = random();
                    // Kind 1 has runs of 50 and changes every byte from row to row. Kind 3 is the
                    // same in all six rows, so after the first each row equals its seed.
                    rows[r][i] = kind == 0   ? static_cast<uint8_t>(v)
                                 : kind == 1 ? static_cast<uint8_t>((i / 50) * 7 + r)
                                 : kind == 2 ? (v % 97 == 0 ? static_cast<uint8_t>(v >> 8) : 0)
                                             : static_cast<uint8_t>(i % 3 == 0 ? 1 : 2);
                }
            // The seed starts at zero for each set and is carried through its six rows; the
            // decoder gets them as one stream.
            Bytes seed(rowBytes, 0), delta, plain;
            for (const Bytes& row : rows) {
                const Bytes packed = PackBits(row);
                EXPECT_LE(packed.size(), PackBitsBound(row.size()));
                EXPECT_EQ(QvTest::DecodePackBits(packed.data(), packed.size()), row);
                const Bytes d = DeltaRow(row, seed);
                EXPECT_LE(d.size(), DeltaRowBound(row.size()));
                delta.insert(delta.end(), d.begin(), d.end());
                plain.insert(plain.end(), row.begin(), row.end());
            }
            EXPECT_EQ(QvTest::DecodeDeltaRows(delta.data(), delta.size(), rowBytes, rows.size()),
                      plain);
        }
    }
}

} // namespace
