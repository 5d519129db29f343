// Tests of the value accessors: text forms per data type, typed numbers, bounds and pick-one
// option numbering.
#include "core/storage/CFeatureOnDevmode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/storage/CFeatureOnDevmode_any.h"
#include "core/storage/CFeatureOnDevmode_pickOne.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<BYTE>;
using T = EFeatureDataType;

// Values sit at an odd offset inside guard bytes, so stray or misaligned writes show.
constexpr uint16_t kOffset = 3;
constexpr BYTE kGuard = 0xEE;

// Builds the record a layout would hold for one value. Taking the element size from the type's
// table row makes ByteSize(), which is count times element size, right for the type: DWORD with
// count 1 gives 4 bytes, STR with count 4 gives 8.
FeatureLayoutRecord Record(T type, uint16_t count, uint8_t flags = 0, uint32_t node = 0,
                           uint16_t offset = kOffset)
{
    FeatureLayoutRecord record;
    record.node = node;
    record.count = count;
    record.offset = offset;
    record.elementSize = kFeatureDataTypeTable[static_cast<size_t>(type)].elementSize;
    // One byte carries both the type code and the flag bits. The outer cast is needed because '|'
    // works on int.
    record.typeByte = static_cast<uint8_t>(static_cast<uint8_t>(type) | flags);
    return record;
}

// Three guard bytes, the value, then four more: a DWORD gives a blob of 3 + 4 + 4 = 11 bytes. This
// holds for records at kOffset, not for those given another offset.
Bytes GuardedBlob(const FeatureLayoutRecord& record)
{
    return Bytes(kOffset + record.ByteSize() + 4, kGuard);
}

// The value's bytes; fails the test when a byte outside the value changed.
Bytes ValueOf(const Bytes& blob, const FeatureLayoutRecord& record)
{
    for (size_t i = 0; i < blob.size(); ++i) {
        // The value takes the half-open range from offset to offset + ByteSize(); everything else
        // must still be a guard byte.
        if (i < record.offset || i >= record.offset + record.ByteSize()) {
            EXPECT_EQ(blob[i], kGuard) << "outside the value at " << i;
        }
    }
    return Bytes(blob.begin() + record.offset, blob.begin() + record.offset + record.ByteSize());
}

// Each row writes a text, checks the stored bytes and reads them back both ways. The text read can
// differ from the one written, since the value may be cut to its size or put into its type's
// standard form.
TEST(CFeatureOnDevmodeTest, TextIsStoredAndReadByDataType)
{
    // Numbers are cut to the element: 70000 is 0x11170, of which SHORT keeps 0x1170, stored as 70
    // 11 and read as 4464; BYTE keeps 300 - 256 = 44. CHAR and STR keep one element for the NUL,
    // so CHAR[3] holds two letters and CHAR[1] none. BOOL stores 0 for the exact text "False" and
    // 1 for the others. A BYTE array takes hex pairs, fills the rest with zeros and reads back in
    // lower case.
    const struct
    {
        T type;
        uint16_t count;
        const char* set;
        // Bytes in little-endian order; STR elements are UTF-16 units while the accessor's texts
        // are UTF-8, so C3 A9 is stored as E9 00.
        Bytes stored;
        const char* read;
    } cases[] = {
        {T::Char, 3, "AB", {'A', 'B', 0}, "AB"},
        {T::Char, 3, "ABCDEF", {'A', 'B', 0}, "AB"},
        {T::Char, 1, "X", {0}, ""},
        {T::Short, 1, "-1", {0xFF, 0xFF}, "-1"},
        {T::Short, 1, "70000", {0x70, 0x11}, "4464"},
        {T::Long, 1, "-2147483648", {0, 0, 0, 0x80}, "-2147483648"},
        {T::Float, 1, "1.5", {0, 0, 0xC0, 0x3F}, "1.500000"},
        {T::Float, 1, "abc", {0, 0, 0, 0}, "0.000000"},
        {T::Double, 1, "-2.25", {0, 0, 0, 0, 0, 0, 0x02, 0xC0}, "-2.250000"},
        {T::Bool, 1, "False", {0}, "False"},
        {T::Bool, 1, "false", {1}, "True"},
        {T::Bool, 1, "", {1}, "True"},
        {T::Byte, 1, "300", {44}, "44"},
        {T::Word, 1, "65535", {0xFF, 0xFF}, "65535"},
        {T::Dword, 1, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
        {T::Byte, 4, "0a0B", {0x0A, 0x0B, 0, 0}, "0a0b0000"},
        {T::Byte, 2, "", {0, 0}, "0000"},
        {T::Str, 4, "abcdef", {'a', 0, 'b', 0, 'c', 0, 0, 0}, "abc"},
        {T::Str, 3, "\xC3\xA9", {0xE9, 0, 0, 0, 0, 0}, "\xC3\xA9"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const FeatureLayoutRecord record = Record(cases[i].type, cases[i].count);
        CFeatureOnDevmode_any accessor(nullptr, record);
        Bytes blob = GuardedBlob(record);
        ASSERT_TRUE(accessor.SetText(blob, cases[i].set));
        EXPECT_EQ(ValueOf(blob, record), cases[i].stored);
        const char* text = nullptr;
        ASSERT_TRUE(accessor.GetText(blob, text));
        EXPECT_STREQ(text, cases[i].read);
        // A starting text shows that GetTextInto replaces the caller's string and does not append
        // to it.
        std::string copied = "before";
        ASSERT_TRUE(accessor.GetTextInto(blob, copied));
        EXPECT_EQ(copied, cases[i].read);
    }
}

// Puts the bytes in place directly, which reaches contents SetText would not store, such as a CHAR
// or STR value with no NUL or a BOOL of 2.
TEST(CFeatureOnDevmodeTest, StoredBytesReadAsText)
{
    // The same bytes FF FF read as -1 or 65535 depending on the type's sign. The units D83D DE00
    // are a surrogate pair and must come out as one four-byte UTF-8 character, not as two halves.
    const struct
    {
        T type;
        uint16_t count;
        Bytes stored;
        const char* read;
    } cases[] = {
        {T::Short, 1, {0xFF, 0xFF}, "-1"},
        {T::Word, 1, {0xFF, 0xFF}, "65535"},
        {T::Bool, 1, {2}, "True"},
        {T::Char, 3, {'X', 'Y', 'Z'}, "XY"}, // the last byte reads as NUL
        {T::Str, 2, {'a', 0, 'b', 0}, "ab"}, // no NUL in the value: all units
        {T::Str, 3, {0x3D, 0xD8, 0x00, 0xDE, 0, 0}, "\xF0\x9F\x98\x80"},
        {T::Byte, 3, {0xAB, 0x00, 0xCD}, "ab00cd"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const FeatureLayoutRecord record = Record(cases[i].type, cases[i].count);
        CFeatureOnDevmode_any accessor(nullptr, record);
        Bytes blob = GuardedBlob(record);
        std::copy(cases[i].stored.begin(), cases[i].stored.end(), blob.begin() + kOffset);
        const char* text = nullptr;
        ASSERT_TRUE(accessor.GetText(blob, text));
        EXPECT_STREQ(text, cases[i].read);
        std::string copied = "before";
        ASSERT_TRUE(accessor.GetTextInto(blob, copied));
        EXPECT_EQ(copied, cases[i].read);
    }
}

// Whole-number texts must be read to their end and fit 32 bits: 2147483648 is one too many for
// LONG, 4294967296 for DWORD. That differs from a number too big for a smaller element, which is
// accepted and cut.
TEST(CFeatureOnDevmodeTest, RejectedTextLeavesBlobUnchanged)
{
    const struct
    {
        T type;
        uint16_t count;
        const char* set;
    } cases[] = {
        {T::Short, 1, "12a"},
        {T::Short, 1, "+1"},
        {T::Long, 1, "2147483648"},
        {T::Dword, 1, "-1"},
        {T::Dword, 1, "4294967296"},
        {T::Word, 1, "0x10"},
        {T::Byte, 4, "zz"},
        {T::Byte, 2, "010203"}, // more bytes than the value holds
        {T::Bit, 1, "1"},
        {T::Bool, 2, "True"}, // typed writes need a count of 1
        {T::Char, 0, ""},
        {T::Str, 0, "a"}, // no room for the NUL
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const FeatureLayoutRecord record = Record(cases[i].type, cases[i].count);
        CFeatureOnDevmode_any accessor(nullptr, record);
        Bytes blob = GuardedBlob(record);
        // The copy includes the guard bytes, so a refusal that comes after part of the write would
        // show as well.
        const Bytes before = blob;
        EXPECT_FALSE(accessor.SetText(blob, cases[i].set));
        EXPECT_EQ(blob, before);
    }
}

// Runs every type with counts 1 and 2 through all eight typed calls. Each call must succeed
// exactly for the types it serves, and a setter and its getter must agree.
TEST(CFeatureOnDevmodeTest, TypedOperationsServeTheirTypesWithCountOne)
{
    // Separate bits, so that the expected set can be masked by count below.
    enum : unsigned
    {
        kUnsigned = 1,
        kSigned = 2,
        kDouble = 4,
        kString = 8
    };
    // Indexed by type code, so the rows must keep the order of the codes. The static_assert below
    // catches a type added to the table but not two rows swapped here.
    const unsigned served[] = {
        kSigned,   // CHAR
        kSigned,   // SHORT
        kSigned,   // LONG
        kDouble,   // FLOAT
        kDouble,   // DOUBLE
        kUnsigned, // BOOL
        0,         // BIT
        kUnsigned, // BYTE
        kUnsigned, // WORD
        kUnsigned, // DWORD
        kString,   // STR
    };
    static_assert(std::size(served) == std::size(kFeatureDataTypeTable));
    for (const FeatureDataTypeRow& row : kFeatureDataTypeTable) {
        for (uint16_t count : {1, 2}) {
            SCOPED_TRACE(std::string(row.name) + "[" + std::to_string(count) + "]");
            // Count 1 keeps the type's bits; any other count keeps kString alone. DWORD with count
            // 2 gives 1 & 8 = 0, so all calls must refuse, while STR gives 8 & 8 = 8 and is still
            // served.
            const unsigned expected =
                served[static_cast<size_t>(row.code)] & (count == 1 ? ~0u : kString);
            const FeatureLayoutRecord record = Record(row.code, count);
            CFeatureOnDevmode_any accessor(nullptr, record);
            Bytes blob = GuardedBlob(record);
            uint32_t u = 0;
            int32_t s = 0;
            double d = 0;
            // Four bytes: the unit 'a' and a NUL unit. STR with count 1 has room for two bytes, so
            // SetString gets more than fits and must still succeed without passing the value's
            // end.
            BYTE text[4] = {'a', 0, 0, 0};
            EXPECT_EQ(accessor.SetUnsigned(blob, 1), (expected & kUnsigned) != 0);
            EXPECT_EQ(accessor.GetUnsigned(blob, u), (expected & kUnsigned) != 0);
            EXPECT_EQ(accessor.SetSigned(blob, 1), (expected & kSigned) != 0);
            EXPECT_EQ(accessor.GetSigned(blob, s), (expected & kSigned) != 0);
            EXPECT_EQ(accessor.SetDouble(blob, 1), (expected & kDouble) != 0);
            EXPECT_EQ(accessor.GetDouble(blob, d), (expected & kDouble) != 0);
            EXPECT_EQ(accessor.SetString(blob, text, sizeof text), (expected & kString) != 0);
            EXPECT_EQ(accessor.GetString(blob, text, sizeof text), (expected & kString) != 0);
            // Called for its guard check; the returned bytes are not needed.
            ValueOf(blob, record);
        }
    }
}

// The accessors share one blob and offset, so each part starts from the bytes the one before it
// left there.
TEST(CFeatureOnDevmodeTest, NumbersAreExtendedAndCutToTheElementSize)
{
    Bytes blob(16, kGuard);
    int32_t s = 0;
    uint32_t u = 0;

    CFeatureOnDevmode_any ch(nullptr, Record(T::Char, 1));
    // The top bit is the sign for CHAR: 0x80 must be widened to -128, not 128.
    blob[kOffset] = 0x80;
    ASSERT_TRUE(ch.GetSigned(blob, s));
    EXPECT_EQ(s, -128);

    CFeatureOnDevmode_any shortValue(nullptr, Record(T::Short, 1));
    ASSERT_TRUE(shortValue.SetSigned(blob, -32768));
    // The first byte after the two-byte value: a 32-bit write would have changed it.
    EXPECT_EQ(blob[kOffset + 2], kGuard);
    ASSERT_TRUE(shortValue.GetSigned(blob, s));
    EXPECT_EQ(s, -32768);

    CFeatureOnDevmode_any byteValue(nullptr, Record(T::Byte, 1));
    // BYTE is widened without a sign, so 0xFF is 255 and not -1.
    blob[kOffset] = 0xFF;
    ASSERT_TRUE(byteValue.GetUnsigned(blob, u));
    EXPECT_EQ(u, 255u);

    CFeatureOnDevmode_any word(nullptr, Record(T::Word, 1));
    // WORD keeps the low 16 bits, 0x5678, stored low byte first. The third byte compared below
    // lies outside the value and must still be the guard.
    ASSERT_TRUE(word.SetUnsigned(blob, 0x12345678));
    EXPECT_EQ(Bytes(blob.begin() + kOffset, blob.begin() + kOffset + 3),
              (Bytes{0x78, 0x56, kGuard}));

    CFeatureOnDevmode_any single(nullptr, Record(T::Float, 1));
    double d = 0;
    ASSERT_TRUE(single.SetDouble(blob, 0.1));
    ASSERT_TRUE(single.GetDouble(blob, d));
    // Storing in a FLOAT loses precision: what comes back is 0.1f widened to double, which is not
    // equal to the double 0.1.
    EXPECT_EQ(d, static_cast<double>(0.1f));
}

// A read or write needs the whole value inside the blob. When it is not there, the call fails, the
// blob is neither changed nor made longer, and the caller's output keeps what it held.
TEST(CFeatureOnDevmodeTest, BlobThatEndsBeforeTheValueIsNeverTouched)
{
    // Offset 6 and four bytes mean the value ends at 10.
    const FeatureLayoutRecord record = Record(T::Dword, 1, 0, 0, 6);
    CFeatureOnDevmode_any accessor(nullptr, record);
    const BYTE source[4] = {1, 2, 3, 4};
    // 0 is an empty blob; 9 holds the offset and three of the four bytes, so a check of the offset
    // alone would let it through.
    for (size_t size : {size_t{0}, size_t{9}}) {
        SCOPED_TRACE(size);
        Bytes blob(size, kGuard);
        const char* text = "unchanged";
        uint32_t value = 7;
        BYTE out[4] = {9, 9, 9, 9};
        EXPECT_FALSE(accessor.SetText(blob, "1"));
        EXPECT_FALSE(accessor.SetUnsigned(blob, 1));
        EXPECT_FALSE(accessor.WriteRaw(blob, source, 4));
        EXPECT_FALSE(accessor.GetText(blob, text));
        EXPECT_FALSE(accessor.GetUnsigned(blob, value));
        EXPECT_FALSE(accessor.ReadRaw(blob, out, 4));
        EXPECT_EQ(blob, Bytes(size, kGuard));
        EXPECT_STREQ(text, "unchanged");
        EXPECT_EQ(value, 7u);
        EXPECT_EQ(out[0], 9);
    }
    // Ten bytes are just enough, which shows that the limit is not one too strict.
    Bytes exact(10, kGuard);
    EXPECT_TRUE(accessor.SetText(exact, "1"));

    // Every type's text, which GetTextInto makes in the caller's string, is refused alike.
    const struct
    {
        T type;
        uint16_t count;
    } types[] = {{T::Char, 4}, {T::Short, 1}, {T::Long, 1}, {T::Float, 1}, {T::Double, 1},
                 {T::Bool, 1}, {T::Byte, 1},  {T::Word, 1}, {T::Str, 4},   {T::Byte, 4}};
    for (const auto& t : types) {
        SCOPED_TRACE(static_cast<int>(t.type));
        CFeatureOnDevmode_any other(nullptr, Record(t.type, t.count, 0, 0, 6));
        std::string copied = "unchanged";
        // One byte short for each type: SHORT has two bytes, so its blob is 6 + 2 - 1 = 7 long.
        EXPECT_FALSE(other.GetTextInto(Bytes(6 + other.GetByteSize() - 1, kGuard), copied));
        EXPECT_EQ(copied, "unchanged");
    }
}

// A damaged layout cache may give a record any element size: texts are read and written inside
// the value's bytes alone, as through buffers of the type's own size.
TEST(CFeatureOnDevmodeTest, ElementSizesOtherThanTheTypesKeepEveryTextInsideTheValue)
{
    // ByteSize() is count times the record's element size and bounds each access, while the type
    // sets how the text is cut. STR[4] with element size 1 has 4 bytes: "wxyz" is first cut to
    // three units and a NUL, then to the bytes 'w', 0, 'x', 0. With element size 3, STR[2] keeps
    // one unit and its NUL and clears the two bytes left over. In the three-byte STR the last unit
    // has its low byte alone, and the missing half counts as zero.
    const struct
    {
        T type;
        uint16_t count;
        uint8_t elementSize;
        Bytes stored;
        const char* read;
        const char* set;
        // False just for the last row: a byte array of no bytes cannot take the one byte "0a",
        // whereas CHAR and STR texts are cut to nothing and accepted.
        bool written;
        Bytes after;
    } cases[] = {
        {T::Str, 4, 1, {'a', 0, 'b', 0}, "ab", "wxyz", true, {'w', 0, 'x', 0}},
        {T::Str, 3, 1, {'a', 0, 'b'}, "ab", "wxyz", true, {'w', 0, 'x'}},
        {T::Str, 2, 3, {'a', 0, 'b', 0, 'c', 0}, "abc", "wxyz", true, {'w', 0, 0, 0, 0, 0}},
        {T::Str, 2, 0, {}, "", "ab", true, {}},
        {T::Char,
         4,
         2,
         {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'},
         "ABC",
         "wxyz",
         true,
         {'w', 'x', 'y', 0, 0, 0, 0, 0}},
        {T::Char, 4, 0, {}, "", "AB", true, {}},
        {T::Byte, 2, 2, {1, 2, 3, 4}, "01020304", "0a0b0c", true, {0x0A, 0x0B, 0x0C, 0}},
        {T::Byte, 4, 0, {}, "", "0a", false, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        FeatureLayoutRecord record = Record(c.type, c.count);
        record.elementSize = c.elementSize;
        // Checks the row itself: the stored bytes must fill the value exactly.
        ASSERT_EQ(record.ByteSize(), c.stored.size());
        CFeatureOnDevmode_any accessor(nullptr, record);
        // The blob ends where the value does.
        Bytes blob(kOffset, kGuard);
        blob.insert(blob.end(), c.stored.begin(), c.stored.end());
        const char* text = nullptr;
        ASSERT_TRUE(accessor.GetText(blob, text));
        EXPECT_STREQ(text, c.read);
        std::string copied = "before";
        ASSERT_TRUE(accessor.GetTextInto(blob, copied));
        EXPECT_EQ(copied, c.read);
        EXPECT_EQ(accessor.SetText(blob, c.set), c.written);
        EXPECT_EQ(Bytes(blob.begin(), blob.begin() + kOffset), Bytes(kOffset, kGuard));
        // A refused text must leave the stored bytes as they were.
        EXPECT_EQ(Bytes(blob.begin() + kOffset, blob.end()), c.written ? c.after : c.stored);
    }
}

// Length may differ from the value's size in either direction. A short write clears the rest of
// the value, and a long read clears the rest of the caller's buffer, so neither keeps old bytes.
TEST(CFeatureOnDevmodeTest, RawCopiesClearTheRestAndRefuseLengthZero)
{
    const FeatureLayoutRecord record = Record(T::Dword, 1);
    CFeatureOnDevmode_any accessor(nullptr, record);
    Bytes blob = GuardedBlob(record);
    const BYTE source[] = {0x11, 0x22};
    ASSERT_TRUE(accessor.WriteRaw(blob, source, sizeof source));
    EXPECT_EQ(ValueOf(blob, record), (Bytes{0x11, 0x22, 0, 0}));

    // Six bytes for a four-byte value: the last two must turn from 0x55 to 0.
    BYTE out[6];
    std::memset(out, 0x55, sizeof out);
    ASSERT_TRUE(accessor.ReadRaw(blob, out, sizeof out));
    EXPECT_EQ(Bytes(out, out + 6), (Bytes{0x11, 0x22, 0, 0, 0, 0}));

    // Refused before anything is cleared; treating it as a very short write would have set the
    // whole value to zero.
    EXPECT_FALSE(accessor.WriteRaw(blob, source, 0));
    EXPECT_FALSE(accessor.ReadRaw(blob, out, 0));
    EXPECT_EQ(ValueOf(blob, record), (Bytes{0x11, 0x22, 0, 0}));
}

// GetText hands out a pointer, so callers may hold several at once. A later SetText or GetText on
// the same accessor must not change a text already handed out, which rules out one reused buffer.
TEST(CFeatureOnDevmodeTest, HandedOutTextsStayValid)
{
    const FeatureLayoutRecord record = Record(T::Dword, 1);
    CFeatureOnDevmode_any accessor(nullptr, record);
    Bytes blob = GuardedBlob(record);
    const char* first = nullptr;
    const char* second = nullptr;
    ASSERT_TRUE(accessor.SetText(blob, "5"));
    ASSERT_TRUE(accessor.GetText(blob, first));
    ASSERT_TRUE(accessor.SetText(blob, "77"));
    ASSERT_TRUE(accessor.GetText(blob, second));
    EXPECT_STREQ(first, "5");
    EXPECT_STREQ(second, "77");
}

TEST(CFeatureOnDevmodeTest, LongTextsAreNotCutByBuffers)
{
    // A CHAR text passes a 1,024-byte buffer whatever the count.
    const FeatureLayoutRecord chars = Record(T::Char, 2000);
    CFeatureOnDevmode_any charAccessor(nullptr, chars);
    Bytes blob = GuardedBlob(chars);
    const char* text = nullptr;
    // 1,500 letters would fit the count of 2,000; the buffer cuts them to 1,023 and the NUL.
    ASSERT_TRUE(charAccessor.SetText(blob, std::string(1500, 'x').c_str()));
    ASSERT_TRUE(charAccessor.GetText(blob, text));
    EXPECT_EQ(std::string(text), std::string(1023, 'x'));
    std::string copied;
    // The caller's string has no such limit of its own, yet both ways of reading must give the
    // same text.
    ASSERT_TRUE(charAccessor.GetTextInto(blob, copied));
    EXPECT_EQ(copied, std::string(1023, 'x'));

    // "%lf" of 1e300 is 301 digits and six decimals.
    const FeatureLayoutRecord doubles = Record(T::Double, 1);
    CFeatureOnDevmode_any doubleAccessor(nullptr, doubles);
    Bytes blob2 = GuardedBlob(doubles);
    ASSERT_TRUE(doubleAccessor.SetDouble(blob2, 1e300));
    ASSERT_TRUE(doubleAccessor.GetText(blob2, text));
    EXPECT_EQ(std::strlen(text), 308u);
    EXPECT_EQ(std::string(text).substr(0, 4), "1000");
    // Position 301 is the decimal point, right after the digits: 301 + 1 + 6 makes the 308
    // characters checked above.
    EXPECT_EQ(std::string(text).substr(301), ".000000");
}

// The encrypt bit in the type byte marks a value as encrypted, and BYTE with a count above 1 is a
// byte array. A pick-one accessor answers no to both, even for a record with that bit and count 2,
// because its value is an option number.
TEST(CFeatureOnDevmodeTest, KindFlagsComeFromTheRecord)
{
    const CFeatureOnDevmode_any encrypted(nullptr, Record(T::Str, 8, kTypeEncryptBit));
    const CFeatureOnDevmode_any plain(nullptr, Record(T::Str, 8));
    const CFeatureOnDevmode_any byteArray(nullptr, Record(T::Byte, 2));
    const CFeatureOnDevmode_any singleByte(nullptr, Record(T::Byte, 1));
    const CFeatureOnDevmode_pickOne pickOne(nullptr,
                                            Record(T::Byte, 2, kTypeEncryptBit | kTypePickOneBit));
    EXPECT_TRUE(encrypted.IsEncrypted());
    EXPECT_FALSE(plain.IsEncrypted());
    EXPECT_TRUE(byteArray.IsByteArray());
    EXPECT_FALSE(singleByte.IsByteArray());
    EXPECT_FALSE(plain.IsPickOne());
    EXPECT_TRUE(pickOne.IsPickOne());
    EXPECT_FALSE(pickOne.IsEncrypted());
    EXPECT_FALSE(pickOne.IsByteArray());
}

// Staple: A 1, B 10, C 11; D repeats 10. Offset: Minus -1, then Plus wraps to 0.
const char kPickOneText[] = R"(*Feature: Staple
{
*InputType: PickOne
*DataType: BYTE
*Security: Encrypt
*DefaultOption: B
*Option: A
*Option: B
{
*Value: 10
}
*Option: C
*Option: D
{
*Value: 10
}
}
*Feature: Offset
{
*InputType: PickOne
*DataType: SHORT
*Option: Minus
{
*Value: -1
}
*Option: Plus
}
*Feature: Copies
{
*DataType: DWORD
*DefaultOption: 5
}
)";

// Parses the text above into a new description for each test, so one test cannot affect another's.
class CFeatureOnDevmodePickOneTest : public testing::Test
{
protected:
    void SetUp() override { m_description = QvTest::MakeTextDescription(kPickOneText); }

    // The record of a feature as a layout would give it: the default position is that of
    // `*DefaultOption:`, else of the first `*Option:`.
    FeatureLayoutRecord FeatureRecord(const char* feature, T type, uint8_t flags)
    {
        const uint32_t node = QvTest::FeatureNodeOf(*m_description, feature);
        const DxdNodeRef ref{0, node};
        DxdNodeRef child;
        if (m_description->FindNthNode(&ref, &child, "*DefaultOption:", 0) != S_OK &&
            m_description->FindNthNode(&ref, &child, "*Option:", 0) != S_OK)
            child.index = 0;
        // The record keeps the feature's node, by which the accessor finds the options in the
        // description.
        FeatureLayoutRecord record = Record(type, 1, flags, node);
        // Index 0 stands for "neither child found"; the record then keeps its own initial
        // position. Otherwise the position is counted from the feature's first child and has to
        // fit one byte.
        if (child.index != 0)
            record.defaultPosition =
                static_cast<uint8_t>(child.index - m_description->GetFirstChildIndex(&ref));
        return record;
    }

    // The accessors get this as a plain pointer, so it must outlive them; as a fixture member it
    // lasts until the test body has ended.
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

// An option's number is its `*Value:` or, without one, the number before it plus one. Both
// directions are checked: a stored number to its keyword and a keyword to its number.
TEST_F(CFeatureOnDevmodePickOneTest, OptionsAreNumberedInOrderFromValues)
{
    const FeatureLayoutRecord record = FeatureRecord("Staple", T::Byte, kTypePickOneBit);
    CFeatureOnDevmode_pickOne accessor(m_description.get(), record);
    Bytes blob = GuardedBlob(record);
    // The failing numbers lie in the gaps: 2 would follow A's 1, but B jumps to 10, and 12 would
    // follow C's 11, but D goes back to 10.
    const struct
    {
        BYTE stored;
        const char* read; // null: no option has the number
    } reads[] = {{1, "A"}, {10, "B"}, {11, "C"}, {2, nullptr}, {0, nullptr}, {12, nullptr}};
    for (const auto& r : reads) {
        SCOPED_TRACE(int{r.stored});
        blob[kOffset] = r.stored;
        // When no option has the number, the call fails and the caller's pointer must stay as it
        // was.
        const char* text = "before";
        EXPECT_EQ(accessor.GetText(blob, text), r.read != nullptr);
        EXPECT_STREQ(text, r.read ? r.read : "before");
    }

    const struct
    {
        const char* set;
        BYTE stored;
    } sets[] = {{"A", 1}, {"B", 10}, {"C", 11}, {"D", 10}};
    for (const auto& s : sets) {
        SCOPED_TRACE(s.set);
        ASSERT_TRUE(accessor.SetText(blob, s.set));
        EXPECT_EQ(ValueOf(blob, record), Bytes{s.stored});
    }
    // The repeated number reads as the option that holds it.
    const char* text = nullptr;
    ASSERT_TRUE(accessor.GetText(blob, text));
    EXPECT_STREQ(text, "B");
}

// Keywords are compared with their case, so "a" does not find A, and a null keyword is refused
// like an unknown one.
TEST_F(CFeatureOnDevmodePickOneTest, UnlistedKeywordOrTypeFailsAndLeavesBlob)
{
    CFeatureOnDevmode_pickOne staple(m_description.get(),
                                     FeatureRecord("Staple", T::Byte, kTypePickOneBit));
    // The same feature with a type that cannot hold an option number: both reading and writing
    // must refuse.
    CFeatureOnDevmode_pickOne asText(m_description.get(),
                                     FeatureRecord("Staple", T::Str, kTypePickOneBit));
    Bytes blob(16, kGuard);
    // 1 is the number of option A, so the read through asText fails because of its type and not
    // because the number is unknown.
    blob[kOffset] = 1;
    const Bytes before = blob;
    EXPECT_FALSE(staple.SetText(blob, "a"));
    EXPECT_FALSE(staple.SetText(blob, "E"));
    EXPECT_FALSE(staple.SetText(blob, nullptr));
    EXPECT_FALSE(asText.SetText(blob, "A"));
    const char* text = nullptr;
    EXPECT_FALSE(asText.GetText(blob, text));
    EXPECT_EQ(blob, before);
}

// FF FF has to be read as -1 to match Minus; taken as 65535 it would match no option. Storing Plus
// then shows that the numbering goes on from a negative value, -1 + 1 = 0.
TEST_F(CFeatureOnDevmodePickOneTest, SignedTypesStoreNegativeNumbers)
{
    const FeatureLayoutRecord record = FeatureRecord("Offset", T::Short, kTypePickOneBit);
    CFeatureOnDevmode_pickOne accessor(m_description.get(), record);
    Bytes blob = GuardedBlob(record);
    const char* text = nullptr;
    ASSERT_TRUE(accessor.SetText(blob, "Minus"));
    EXPECT_EQ(ValueOf(blob, record), (Bytes{0xFF, 0xFF}));
    ASSERT_TRUE(accessor.GetText(blob, text));
    EXPECT_STREQ(text, "Minus");
    ASSERT_TRUE(accessor.SetText(blob, "Plus"));
    EXPECT_EQ(ValueOf(blob, record), (Bytes{0, 0}));
}

// The accessor looks up its default through the record's default position; a text given to
// SetDefaultText takes its place from then on.
TEST_F(CFeatureOnDevmodePickOneTest, DefaultTextComesFromTheDefaultPosition)
{
    const struct
    {
        const char* feature;
        bool pickOne;
        T type;
        const char* expected;
    } cases[] = {
        {"Staple", true, T::Byte, "B"},      // `*DefaultOption:`
        {"Offset", true, T::Short, "Minus"}, // no default: the first option
        {"Copies", false, T::Dword, "5"},    // a value feature's default value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.feature);
        // The flags are 0 here, so what differs between the rows comes from the accessor class
        // chosen below and not from the record's pick-one bit.
        const FeatureLayoutRecord record = FeatureRecord(c.feature, c.type, 0);
        // Both classes are used through the base class, as the default calls must work without
        // knowing the kind of feature.
        std::unique_ptr<CFeatureOnDevmode> accessor;
        if (c.pickOne)
            accessor = std::make_unique<CFeatureOnDevmode_pickOne>(m_description.get(), record);
        else
            accessor = std::make_unique<CFeatureOnDevmode_any>(m_description.get(), record);
        std::string text;
        accessor->GetDefaultText(text);
        EXPECT_EQ(text, c.expected);
        accessor->SetDefaultText("other");
        accessor->GetDefaultText(text);
        EXPECT_EQ(text, "other");
    }
}

} // namespace
