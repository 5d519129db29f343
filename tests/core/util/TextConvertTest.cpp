// Code-page conversions: UTF-8 and ANSI round trips, NUL ends, unmappable characters.
#include "core/util/TextConvert.h"

#include <gtest/gtest.h>

#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"

using namespace Qvpf;

// Converts between UTF-8, the machine's ANSI code page and UTF-16, with literal bytes and units as
// the expected results. The string functions answer an unknown code page with an empty string, the
// allocating one with 0 and a null buffer. The ANSI functions depend on a machine-wide setting,
// which the last test switches.
TEST(TextConvertTest, Utf8RoundTripsAcrossThePlanes)
{
    const struct
    {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"", u""},
        {"PaperSize", u"PaperSize"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"}, // outside the BMP: a surrogate pair
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToWide(c.utf8), c.wide);
        EXPECT_EQ(WideToUtf8(c.wide), c.utf8);
    }
}

TEST(TextConvertTest, ConversionsStopAtTheFirstNul)
{
    // The explicit length 5 carries the NUL and the text after it into the string; a plain literal
    // would end at ab by itself.
    EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), u"ab");
    EXPECT_EQ(WideToUtf8(std::u16string(u"ab\0cd", 5)), "ab");
    EXPECT_EQ(AnsiToWide(std::string("\0x", 2)), u"");
}

TEST(TextConvertTest, AllocReturnsTheUnitsWithTheNul)
{
    std::unique_ptr<char16_t[]> buffer;
    // The count is in UTF-16 units: the two bytes of the accented letter make one, x another and
    // the NUL the third.
    ASSERT_EQ(MultiByteToWideAlloc("\xC3\xA9x", CP_UTF8, buffer), 3);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(std::u16string(buffer.get()), u"\u00E9x");

    ASSERT_EQ(MultiByteToWideAlloc("", CP_UTF8, buffer), 1);
    EXPECT_EQ(buffer[0], u'\0');
}

TEST(TextConvertTest, AllocFailsWithANullBufferForAnUnknownCodePage)
{
    // Starts with a buffer in place, so a null afterwards proves that the failure released it.
    std::unique_ptr<char16_t[]> buffer = std::make_unique<char16_t[]>(4);
    EXPECT_EQ(MultiByteToWideAlloc("abc", 12345, buffer), 0);
    EXPECT_FALSE(buffer);
    EXPECT_EQ(MultiByteToWideString("abc", 12345), u"");
    EXPECT_EQ(WideToMultiByteString(u"abc", 12345), "");
}

TEST(TextConvertTest, AnsiFollowsTheMachineCodePage)
{
    // The default machine code page is 1252.
    EXPECT_EQ(AnsiToWide("\xE9\x80"), u"\u00E9\u20AC");
    EXPECT_EQ(WideToAnsi(u"\u00E9\u20AC"), "\xE9\x80");
    EXPECT_EQ(AnsiToUtf8("caf\xE9"), "caf\xC3\xA9");
    // No mapping: the code page's default character.
    EXPECT_EQ(WideToAnsi(u"a\u65E5"), "a?");

    // The same functions follow the new setting at once: byte C0 is now Cyrillic U+0410, which is
    // D0 90 in UTF-8.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(1251));
    EXPECT_EQ(AnsiToWide("\xC0"), u"\u0410");
    EXPECT_EQ(AnsiToUtf8("\xC0"), "\xD0\x90");
}
