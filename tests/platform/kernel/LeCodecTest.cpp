// The little-endian fields the machine's stored files are made of.
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel/internal/LeCodec.h"

using QvPlatform::CLeReader;
using QvPlatform::CLeWriter;

// Checks that integers, counted text and counted blocks survive CLeWriter and CLeReader, and that
// the reader refuses input which is too short or out of bounds. The writer appends to a caller's
// string, which is compared with a hand-written byte image before anything is read, so that a
// mistake shared by both sides cannot cancel out. The image has no type marks, so fields must be
// read in the order they were written. The second test turns each table row into one call on a new
// reader through ReadField.
TEST(LeCodecTest, WritesEachFieldLowByteFirstAndReadsItBack)
{
    std::string bytes;
    CLeWriter out(bytes);
    out.U8(0x81);
    out.U16(0x8382);
    out.U32(0x87868584);
    out.U64(0x8F8E8D8C8B8A8988ull);
    out.I32(-2);
    out.Text("ab");
    out.Wide(u"\u0102");
    const BYTE block[] = {0xFF};
    out.Block(block);
    // The explicit length of 36 is needed because the image contains zero bytes, which would end a
    // plain C string. The literal is split before "ab", since a hex escape would otherwise take
    // those letters as further digits. Counts are 32-bit and number elements: the wide text has
    // count 1 but two bytes.
    const std::string expected("\x81"                             // U8
                               "\x82\x83"                         // U16
                               "\x84\x85\x86\x87"                 // U32
                               "\x88\x89\x8A\x8B\x8C\x8D\x8E\x8F" // U64
                               "\xFE\xFF\xFF\xFF"                 // I32 -2
                               "\x02\x00\x00\x00"
                               "ab" // counted bytes
                               "\x01\x00\x00\x00"
                               "\x02\x01" // counted UTF-16
                               "\x01\x00\x00\x00"
                               "\xFF", // counted block
                               36);
    ASSERT_EQ(bytes, expected);

    CLeReader in(bytes);
    uint8_t u8 = 0;
    uint16_t u16 = 0;
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    int32_t i32 = 0;
    std::string text;
    std::u16string wide;
    std::vector<BYTE> read;
    // The && chain reads strictly from left to right and stops at the first refusal. The bounds 2
    // and 1 equal the stored counts, so a count at its bound is accepted.
    ASSERT_TRUE(in.U8(u8) && in.U16(u16) && in.U32(u32) && in.U64(u64) && in.I32(i32) &&
                in.Text(text, 2) && in.Wide(wide, 1) && in.Block(read, CLeReader::kAnyCount));
    EXPECT_EQ(u8, 0x81);
    EXPECT_EQ(u16, 0x8382);
    EXPECT_EQ(u32, 0x87868584u);
    EXPECT_EQ(u64, 0x8F8E8D8C8B8A8988ull);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(wide, u"\u0102");
    EXPECT_EQ(read, std::vector<BYTE>{0xFF});
    // All 36 bytes must be used up; a field read too short would leave some over.
    EXPECT_EQ(in.Remaining(), 0u);
}

namespace {

// Lets a table row name the reader method to call.
enum class EField
{
    U32,
    U64,
    Flag,
    Count,
    Text,
    Wide,
    Block
};

// The values read are dropped; only whether the reader accepted the field matters.
bool ReadField(CLeReader& in, EField field, size_t bound)
{
    uint32_t u32 = 0;
    uint64_t u64 = 0;
    bool flag = false;
    size_t count = 0;
    std::string text;
    std::u16string wide;
    std::vector<BYTE> block;
    switch (field) {
    case EField::U32:
        return in.U32(u32);
    case EField::U64:
        return in.U64(u64);
    case EField::Flag:
        return in.Flag(flag);
    case EField::Count:
        return in.Count(count, bound);
    case EField::Text:
        return in.Text(text, bound);
    case EField::Wide:
        return in.Wide(wide, bound);
    case EField::Block:
        return in.Block(block, bound);
    }
    return false;
}

} // namespace

TEST(LeCodecTest, RefusesReadsTheBytesOrTheBoundCannotHold)
{
    using namespace std::string_literals;
    // Stands for no bound, so that these rows can fail only on the bytes themselves.
    constexpr size_t kAny = CLeReader::kAnyCount;
    const struct
    {
        const char* name;
        // The s suffix keeps the zero bytes inside the literals. The rows over a bound hold all
        // their data, so the bound alone refuses them. The rows past the end announce more than
        // follows: two wide units need 4 bytes, but 3 are there.
        std::string bytes;
        EField field;
        size_t bound;
    } cases[] = {
        {"U32 short", "\x01\x02\x03"s, EField::U32, kAny},
        {"U64 short", "\x01\x02\x03\x04\x05\x06\x07"s, EField::U64, kAny},
        {"flag of 2", "\x02"s, EField::Flag, kAny},
        {"count over bound", "\x03\x00\x00\x00"s, EField::Count, 2},
        {"text over bound",
         "\x03\x00\x00\x00"
         "abc"s,
         EField::Text, 2},
        {"text past end",
         "\x04\x00\x00\x00"
         "abc"s,
         EField::Text, kAny},
        {"wide over bound", "\x02\x00\x00\x00\x61\x00\x62\x00"s, EField::Wide, 1},
        {"wide past end", "\x02\x00\x00\x00\x61\x00\x62"s, EField::Wide, kAny},
        {"block over bound", "\x02\x00\x00\x00\x01\x02"s, EField::Block, 1},
        {"block past end", "\xFF\xFF\xFF\xFF\x00"s, EField::Block, kAny},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLeReader in(c.bytes);
        EXPECT_FALSE(ReadField(in, c.field, c.bound));
    }
}
