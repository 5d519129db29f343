// XOR obfuscation: its own inverse, the capacity rules and the process key.
#include "core/util/Scrambler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qvpf;

namespace {

// Every test leaves the process key as it found it: the built-in one.
class ScramblerTest : public testing::Test
{
protected:
    // The key is shared by the process, so one left behind would change the results of later
    // tests.
    void TearDown() override { SetScramblerKey(kDefaultScramblerKey); }
};

// Gives the output exactly the size of the input, the smallest capacity that takes it whole, and
// expects status 0 and a full count. The input must not be empty, as a zero length is answered
// with -2.
std::vector<BYTE> Scramble(const std::vector<BYTE>& input)
{
    std::vector<BYTE> out(input.size());
    int32_t written = -1;
    EXPECT_EQ(ScrambleXor4(input.data(), static_cast<int32_t>(input.size()), out.data(), &written,
                           static_cast<int32_t>(out.size())),
              0);
    EXPECT_EQ(written, static_cast<int32_t>(input.size()));
    return out;
}

} // namespace

TEST_F(ScramblerTest, XorsEachByteWithTheKeyByteOfItsPosition)
{
    SetScramblerKey({0x01, 0x02, 0x04, 0x80});
    // The key starts over every four bytes. Zeros show the key itself; byte 5 is FF XOR 02 = FD
    // and byte 6 is 10 XOR 04 = 14.
    EXPECT_EQ(Scramble({0, 0, 0, 0, 0, 0xFF, 0x10}),
              (std::vector<BYTE>{0x01, 0x02, 0x04, 0x80, 0x01, 0xFD, 0x14}));
}

TEST_F(ScramblerTest, ScramblingTwiceRestoresTheInput)
{
    // These lengths cover tails of one to three bytes, alone and after a whole group, and one and
    // two groups without a tail.
    for (size_t length = 1; length <= 9; ++length) {
        SCOPED_TRACE(length);
        std::vector<BYTE> input;
        for (size_t i = 0; i < length; ++i)
            input.push_back(static_cast<BYTE>('a' + i));
        const std::vector<BYTE> once = Scramble(input);
        // A plain copy would also survive the round trip, so the first pass must differ from the
        // input.
        EXPECT_NE(once, input);
        EXPECT_EQ(Scramble(once), input);
    }
}

TEST_F(ScramblerTest, StopsAtTheCapacityAfterWholeGroups)
{
    // A group of four or a tail that does not fit whole is left out. For 6 into 5, one group is
    // written and the tail of 2 finds 1 byte free, so the count is 4.
    const struct
    {
        int32_t length, capacity, written;
    } cases[] = {{6, 5, 4}, {6, 3, 0}, {9, 8, 8}, {8, 7, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " into " << c.capacity);
        const std::vector<BYTE> input(static_cast<size_t>(c.length), 0x33);
        // One guard byte past the capacity must stay as it was.
        std::vector<BYTE> out(static_cast<size_t>(c.capacity) + 1, 0xEE);
        int32_t written = -1;
        EXPECT_EQ(ScrambleXor4(input.data(), c.length, out.data(), &written, c.capacity), -3);
        EXPECT_EQ(written, c.written);
        for (size_t i = static_cast<size_t>(c.written); i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << "byte " << i;
    }
}

TEST_F(ScramblerTest, RejectsMissingPointersAndEmptyLengths)
{
    BYTE in[4] = {}, out[4] = {};
    int32_t written = 0;
    EXPECT_EQ(ScrambleXor4(nullptr, 4, out, &written, 4), -1);
    EXPECT_EQ(ScrambleXor4(in, 4, nullptr, &written, 4), -1);
    EXPECT_EQ(ScrambleXor4(in, 4, out, nullptr, 4), -1);
    // A zero length or a negative capacity gives -2, apart from the -3 of a capacity that is
    // merely too small.
    EXPECT_EQ(ScrambleXor4(in, 0, out, &written, 4), -2);
    EXPECT_EQ(ScrambleXor4(in, 4, out, &written, -1), -2);
}

TEST_F(ScramblerTest, KeyTextIsEightHexadecimalDigits)
{
    EXPECT_EQ(ParseScramblerKey(u"5ac31E87"), (ScramblerKey{0x5A, 0xC3, 0x1E, 0x87}));
    // The text 0x5AC31E has the right eight characters, so it is refused for its x and not for its
    // length.
    for (const std::u16string_view bad : {u"", u"5AC31E8", u"5AC31E870", u"5AC31E8G", u"0x5AC31E"})
        EXPECT_FALSE(ParseScramblerKey(bad)) << std::string(bad.begin(), bad.end());
}
