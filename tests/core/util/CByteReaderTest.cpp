// Tests of the bounded byte reader: every read at the exact end of the bytes and one past it.
#include "core/util/CByteReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using Qvpf::CByteReader;

enum class ERead
{
    U8,
    U16,
    U32,
    Bytes,
    Skip,
    Seek,
};

// One read from `start`: whether it succeeds, the value read (bytes: the first one read, or the
// count taken) and where the reader stands afterwards.
struct CReadCase
{
    size_t size;  // bytes given to the reader: 01 02 03 ... up to 6
    size_t start; // position before the read
    ERead read;
    size_t count; // ReadBytes, Skip and Seek
    bool ok;
    uint32_t value;
};

TEST(CByteReaderTest, ReadsFitExactlyToTheEndAndNeverPastIt)
{
    constexpr size_t kMax = std::numeric_limits<size_t>::max();
    const CReadCase cases[] = {
        {6, 5, ERead::U8, 0, true, 0x06},        {6, 6, ERead::U8, 0, false, 0},
        {0, 0, ERead::U8, 0, false, 0},          {6, 4, ERead::U16, 0, true, 0x0605},
        {6, 5, ERead::U16, 0, false, 0},         {1, 0, ERead::U16, 0, false, 0},
        {6, 2, ERead::U32, 0, true, 0x06050403}, {6, 3, ERead::U32, 0, false, 0},
        {3, 0, ERead::U32, 0, false, 0},         {6, 4, ERead::Bytes, 2, true, 0x05},
        {6, 4, ERead::Bytes, 3, false, 0},       {6, 6, ERead::Bytes, 0, true, 0},
        {6, 1, ERead::Bytes, kMax, false, 0},    {6, 4, ERead::Skip, 2, true, 0},
        {6, 4, ERead::Skip, 3, false, 0},        {6, 1, ERead::Skip, kMax, false, 0},
        {6, 0, ERead::Seek, 6, true, 0},         {6, 0, ERead::Seek, 7, false, 0},
        {0, 0, ERead::Seek, 0, true, 0},
    };
    const std::byte data[] = {std::byte{1}, std::byte{2}, std::byte{3},
                              std::byte{4}, std::byte{5}, std::byte{6}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const CReadCase& c = cases[i];
        SCOPED_TRACE(i);
        CByteReader in(std::span(data, c.size));
        ASSERT_TRUE(in.Seek(c.start));
        bool ok = false;
        uint32_t value = 0;
        size_t width = 0;
        switch (c.read) {
        case ERead::U8: {
            uint8_t v = 0;
            ok = in.ReadU8(v);
            value = v;
            width = 1;
            break;
        }
        case ERead::U16: {
            uint16_t v = 0;
            ok = in.ReadU16LE(v);
            value = v;
            width = 2;
            break;
        }
        case ERead::U32:
            ok = in.ReadU32LE(value);
            width = 4;
            break;
        case ERead::Bytes: {
            std::span<const std::byte> bytes;
            ok = in.ReadBytes(c.count, bytes);
            if (ok) {
                EXPECT_EQ(bytes.size(), c.count);
                if (!bytes.empty())
                    value = std::to_integer<uint32_t>(bytes[0]);
            }
            width = c.count;
            break;
        }
        case ERead::Skip:
            ok = in.Skip(c.count);
            width = c.count;
            break;
        case ERead::Seek:
            ok = in.Seek(c.count);
            break;
        }
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(value, c.value);
        // A read that does not fit moves nothing.
        const size_t expected = !ok ? c.start : (c.read == ERead::Seek ? c.count : c.start + width);
        EXPECT_EQ(in.Position(), expected);
        EXPECT_EQ(in.Remaining(), c.size - expected);
    }
}

TEST(CByteReaderTest, NullDataReadsAsEmpty)
{
    CByteReader in(nullptr, 16);
    uint8_t value = 0;
    EXPECT_EQ(in.Size(), 0u);
    EXPECT_FALSE(in.ReadU8(value));
}

} // namespace
