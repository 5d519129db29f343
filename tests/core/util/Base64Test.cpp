// Base64 coder: RFC 4648 vectors, white space and padding, capacities and argument errors.
#include "core/util/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace Qvpf;

namespace {

// Checks the Base64 encoder and decoder against known pairs, against each other and at the limits
// of their arguments. Encode and Decode wrap the successful path: they size the output, expect a
// result of 0 and return just the bytes reported as written. Tests of error results, and of a
// length shorter than the buffer, call the coder directly, since the wrappers would turn a nonzero
// result into a failure.
const BYTE* Bytes(std::string_view text)
{
    return reinterpret_cast<const BYTE*>(text.data());
}

std::string Encode(std::string_view data)
{
    // Each started group of 3 bytes gives 4 characters: 4 bytes make 4 * ((4 + 2) / 3) = 8. The
    // buffer has no spare room, so a terminator would not fit.
    std::vector<BYTE> out(4 * ((data.size() + 2) / 3));
    int32_t written = -1;
    EXPECT_EQ(Base64Encode(Bytes(data), static_cast<int32_t>(data.size()), out.data(), &written,
                           static_cast<int32_t>(out.size())),
              0);
    return std::string(out.begin(), out.begin() + written);
}

// Decodes from a buffer with a NUL one past `length`, as the callers hand their texts.
std::string Decode(std::string text, int32_t capacity = 64)
{
    std::vector<BYTE> out(static_cast<size_t>(capacity), 0xEE);
    int32_t written = -1;
    EXPECT_EQ(Base64Decode(Bytes(text), static_cast<int32_t>(text.size()), out.data(), &written,
                           capacity),
              0);
    return std::string(out.begin(), out.begin() + written);
}

} // namespace

TEST(Base64Test, EncodesAndDecodesTheRfc4648Vectors)
{
    const struct
    {
        std::string_view data, text;
    } cases[] = {
        {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data));
        EXPECT_EQ(Encode(c.data), c.text);
        EXPECT_EQ(Decode(std::string(c.text)), c.data);
    }
}

TEST(Base64Test, RoundTripsEveryByteValue)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    // The lengths are 1, 38, 75, 112, 149, 186 and 223. As 37 leaves 1 when divided by 3, they run
    // through all three padding forms.
    for (size_t length = 1; length <= all.size(); length += 37) {
        SCOPED_TRACE(length);
        // The data is the tail of the table: length 1 is the byte 0xFF alone, length 38 starts at
        // 0xDA. High bytes are therefore in each round.
        const std::string data = all.substr(all.size() - length);
        // The longest text is 300 characters for 223 bytes, which decode within the capacity of
        // 300.
        EXPECT_EQ(Decode(Encode(data), 300), data);
    }
}

TEST(Base64Test, DecoderSkipsWhiteSpaceAndStopsAtPaddingOrNul)
{
    const struct
    {
        std::string text, data;
    } cases[] = {
        {" \t\r\nZm9v", "foo"},                // leading white space
        {"Zm\n9v Ym\vFy", "foobar"},           // inside and between groups
        {"Zm9vYg==Zm9v", "foob"},              // "==" ends with one byte
        {"Zm9vYmE=Zm9v", "fooba"},             // "=" ends with two bytes
        {std::string("Zm9v\0Zm9v", 9), "foo"}, // a NUL ends the text
        {"Z", ""},                             // a lone character gives nothing
        {"    ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Decode(c.text), c.data);
    }
}

TEST(Base64Test, DecoderNeverReadsPastTheLength)
{
    // An unterminated buffer whose next bytes would still decode: only `length` bytes count.
    const std::string text = "Zm9vYmFy";
    BYTE out[6] = {};
    int32_t written = -1;
    // Six characters are the whole group "Zm9v" and the pair "Ym", which holds just one full byte,
    // 'b'. Reading on would give "foobar".
    ASSERT_EQ(Base64Decode(Bytes(text), 6, out, &written, 6), 0);
    EXPECT_EQ(std::string(out, out + written), "foob");
}

TEST(Base64Test, EncoderReportsCapacityAndArgumentErrors)
{
    const BYTE data[4] = {1, 2, 3, 4};
    BYTE out[8] = {};
    int32_t written = 0;
    // Four bytes need 8 characters, so a capacity of 7 is one short and 8 fits exactly.
    EXPECT_EQ(Base64Encode(data, 4, out, &written, 7), -3);
    ASSERT_EQ(Base64Encode(data, 4, out, &written, 8), 0);
    EXPECT_EQ(written, 8); // no terminator
    EXPECT_EQ(Base64Encode(nullptr, 4, out, &written, 8), -1);
    EXPECT_EQ(Base64Encode(data, 4, nullptr, &written, 8), -1);
    EXPECT_EQ(Base64Encode(data, 4, out, nullptr, 8), -1);
    // A length or capacity of zero or less gives -2, apart from the -1 for null pointers.
    EXPECT_EQ(Base64Encode(data, 0, out, &written, 8), -2);
    EXPECT_EQ(Base64Encode(data, -1, out, &written, 8), -2);
    EXPECT_EQ(Base64Encode(data, 4, out, &written, 0), -2);
}

TEST(Base64Test, DecoderReportsCapacityAndArgumentErrors)
{
    const std::string text = "Zm9vYg=="; // 8 characters: room for 3 * 2 = 6 bytes required
    BYTE out[6] = {};
    int32_t written = 0;
    // The text decodes to only 4 bytes, yet 5 are refused: room is judged from the text's length,
    // not from the result.
    EXPECT_EQ(Base64Decode(Bytes(text), 8, out, &written, 5), -3);
    EXPECT_EQ(Base64Decode(Bytes(text), 8, out, &written, 6), 0);
    EXPECT_EQ(Base64Decode(nullptr, 8, out, &written, 6), -1);
    EXPECT_EQ(Base64Decode(Bytes(text), 8, nullptr, &written, 6), -1);
    EXPECT_EQ(Base64Decode(Bytes(text), 8, out, nullptr, 6), -1);
    EXPECT_EQ(Base64Decode(Bytes(text), 0, out, &written, 6), -2);
    EXPECT_EQ(Base64Decode(Bytes(text), 8, out, &written, -5), -2);
}

TEST(Base64Test, WhiteSpaceIsNineToThirteenAndBlank)
{
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(IsBase64Space(static_cast<uint8_t>(c)), (c >= 9 && c <= 13) || c == 32);
    }
}
