// Hexadecimal forms of wide text and bytes, and the scrambled Base64 form of secrets.
#include "core/util/HexText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/util/Scrambler.h"

using namespace Qvpf;

namespace {

// These tests pin the conversions between wide text, bytes and their hexadecimal digits, and the
// Base64 text of scrambled strings. Most go both ways, so that each direction checks the other,
// and fixed tables cover malformed input. The scrambler key is shared state that outlasts a call:
// the test that replaces it restores the default at its end. AsBytes only views the string, which
// must outlive the span.
std::span<const std::byte> AsBytes(const std::string& text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

} // namespace

// Each UTF-16 unit becomes four lower-case digits with the highest first, so "A" is 0041.
TEST(HexTextTest, Hex4RoundTrips)
{
    const struct
    {
        std::u16string text, hex;
    } cases[] = {
        {u"", u""},
        {u"A", u"0041"},
        {u"Ab", u"00410062"},
        {u"\u00E9\uFFFF", u"00e9ffff"},
        {u"\xD83D\xDE00", u"d83dde00"}, // a surrogate pair, unit by unit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hex.size());
        EXPECT_EQ(WideToHex4(c.text), c.hex);
        EXPECT_EQ(Hex4ToWide(c.hex), c.text);
    }
}

TEST(HexTextTest, Hex4ToWideStopsAtTheFirstBadGroup)
{
    // The groups 0041, 0062 and 0041 are decoded and kept, and 006Z ends the work without
    // discarding them.
    EXPECT_EQ(Hex4ToWide(u"004100620041006Z"), u"AbA");
    EXPECT_EQ(Hex4ToWide(u"004G0062"), u"");
    // These 22 digits hold five good groups, yet nothing is returned: a wrong length rejects the
    // whole text, unlike a bad group.
    EXPECT_EQ(Hex4ToWide(u"00410042004300440045FF"), u""); // not a multiple of 4
    EXPECT_EQ(Hex4ToWide(u"004"), u"");
    EXPECT_EQ(Hex4ToWide(u"0041 042"), u"A"); // the blank spoils the second group
    EXPECT_EQ(Hex4ToWide(u"004A004b"), u"JK");
}

TEST(HexTextTest, BytesToHexWritesTwoLowerCaseDigitsPerByte)
{
    // The length is given because the text begins with a NUL, at which the constructor would
    // otherwise stop.
    const std::string bytes("\x00\x0A\xFF\x7F", 4);
    EXPECT_EQ(BytesToHex(AsBytes(bytes)), "000aff7f");
    EXPECT_EQ(BytesToHex({}), "");

    // Every byte value, against the digits the C library prints, and back.
    std::string all;
    std::string expected;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
        // Two digits and the terminator that snprintf writes.
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        expected += digits;
    }
    EXPECT_EQ(BytesToHex(AsBytes(all)), expected);
    std::vector<BYTE> decoded(256);
    DWORD size = 256;
    ASSERT_EQ(HexToBytes(expected, decoded.data(), size), S_OK);
    EXPECT_EQ(std::string(decoded.begin(), decoded.end()), all);
}

// The text is cut into pairs, and an odd last digit forms a piece of its own: "0a1" gives 0A and
// 01. One bad piece fails the whole call, so "0azz" leaves even the first byte unwritten.
TEST(HexTextTest, HexToBytesConvertsPiecesOfTwo)
{
    const struct
    {
        std::string hex;
        HRESULT status;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"", S_OK, {}},       {"0a1", S_OK, {0x0A, 0x01}}, {"FF00", S_OK, {0xFF, 0x00}},
        {" a", S_OK, {0x0A}}, // leading white space of a piece
        {"-1", S_OK, {0xFF}}, // a sign, keeping the low 8 bits
        {"1z", S_OK, {0x01}}, // stops at the first non-digit of a piece
        {"0x", S_OK, {0x00}}, {"zz", E_FAIL, {}},          {"0azz", E_FAIL, {}},
        {"+", E_FAIL, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        std::vector<BYTE> buffer(8, 0xEE);
        DWORD size = 8;
        EXPECT_EQ(HexToBytes(c.hex, buffer.data(), size), c.status);
        // The size stays at the capacity of 8 on success too; it does not report how many bytes
        // were written.
        EXPECT_EQ(size, 8u);
        if (c.status == S_OK) {
            buffer.resize(c.bytes.size());
            EXPECT_EQ(buffer, c.bytes);
        } else {
            EXPECT_EQ(buffer, std::vector<BYTE>(8, 0xEE));
        }
    }
}

TEST(HexTextTest, HexToBytesReportsTheNeededSizeWithoutWriting)
{
    BYTE buffer[2] = {0xEE, 0xEE};
    DWORD size = 1;
    // Four digits need two bytes and the capacity is one, so the call stores 2 in size. The same
    // variable then serves for the second call.
    EXPECT_EQ(HexToBytes("0a0b", buffer, size), E_OUTOFMEMORY);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(HexToBytes("0a0b", buffer, size), S_OK);
    EXPECT_EQ(buffer[0], 0x0A);
    EXPECT_EQ(buffer[1], 0x0B);
}

TEST(HexTextTest, ScrambledBase64RoundTripsTexts)
{
    for (const std::string text : {"a", "ab", "abc", "abcd", "p@ss w\xC3\xB6rd!", "0123456789"}) {
        SCOPED_TRACE(text);
        const std::string stored = ScrambleToBase64(text);
        // Every started group of three bytes takes four characters: four bytes give (4 + 2) / 3 *
        // 4 = 8, where the integer division must come first.
        EXPECT_EQ(stored.size(), (text.size() + 2) / 3 * 4);
        EXPECT_EQ(stored.find_first_not_of(
                      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(Base64ToUnscramble(stored), text);
    }
}

TEST(HexTextTest, ScrambledBase64IsTheBase64OfTheXoredBytes)
{
    // A known key lets the expected text be worked out by hand.
    SetScramblerKey({0x01, 0x02, 0x03, 0x04});
    // "abcd" ^ 01 02 03 04 = "`a`": 0x60 0x60 0x60 0x60 -> "YGBgYA==".
    EXPECT_EQ(ScrambleToBase64("abcd"), "YGBgYA==");
    // The line break inside the text is skipped.
    EXPECT_EQ(Base64ToUnscramble("YGBg\nYA=="), "abcd");
    // Without this the short key would stay in force for whatever runs later in the process.
    SetScramblerKey(kDefaultScramblerKey);
}

TEST(HexTextTest, ScrambledBase64GivesEmptyForEmptyOrUndecodableText)
{
    EXPECT_EQ(ScrambleToBase64(""), "");
    EXPECT_EQ(Base64ToUnscramble(""), "");
    EXPECT_EQ(Base64ToUnscramble("Y"), "");    // one character
    EXPECT_EQ(Base64ToUnscramble("===="), ""); // decodes to nothing
    EXPECT_EQ(Base64ToUnscramble(" \t "), "");
}
