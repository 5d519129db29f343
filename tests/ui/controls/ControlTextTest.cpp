// The controls' text helpers: line breaks, and formatting into the 256-character buffer.
#include "ui/controls/ControlText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/emu/EmuSystem.h"

namespace {

using namespace Qvpf;

TEST(ControlTextTest, LineFeedsBecomeCarriageReturnLineFeed)
{
    EXPECT_EQ(ExpandLineBreaks(u""), u"");
    EXPECT_EQ(ExpandLineBreaks(u"a\nb\n\nc"), u"a\r\nb\r\n\r\nc");
    // A CR LF already there gets a second CR, as each LF does.
    EXPECT_EQ(ExpandLineBreaks(u"x\r\n"), u"x\r\r\n");
}

TEST(ControlTextTest, FormatsLikePrintf)
{
    char16_t buffer[kFormatText256Size];
    EXPECT_EQ(FormatText256(buffer, u"%d of %u: %s%c %%", -3, 12u, u"Tray", u'!'), 17);
    EXPECT_EQ(std::u16string(buffer), u"-3 of 12: Tray! %");
    EXPECT_EQ(
        FormatText256(buffer, u"[%5d|%-4s|%03d|%x|%X|%lld]", 42, u"ab", -7, 255u, 255u, 1LL << 40),
        36);
    EXPECT_EQ(std::u16string(buffer), u"[   42|ab  |-07|ff|FF|1099511627776]");
    EXPECT_EQ(FormatText256(buffer, u"%q%"), 3);
    EXPECT_EQ(std::u16string(buffer), u"%q%");
}

TEST(ControlTextTest, ALongTextIsCutAtTheBufferAndSaysSo)
{
    // A guard after the buffer shows that nothing is written past it.
    struct
    {
        char16_t buffer[kFormatText256Size];
        char16_t guard[4];
    } out{};
    std::fill(std::begin(out.guard), std::end(out.guard), u'G');
    const std::u16string word(200, u'w');
    QvEmu::ClearDebuggerOutput();
    EXPECT_EQ(FormatText256(out.buffer, u"%s-%s", word.c_str(), word.c_str()), -1);
    const std::u16string written(out.buffer);
    EXPECT_EQ(written.size(), kFormatText256Size - 1);
    EXPECT_EQ(written, (word + u"-" + word).substr(0, kFormatText256Size - 1));
    EXPECT_EQ(std::u16string(out.guard, 4), u"GGGG");
    EXPECT_NE(QvEmu::DebuggerOutput().find("FormatText256: text of 401 characters cut at 255"),
              std::string::npos);
    // Exactly 255 fits.
    const std::u16string full(kFormatText256Size - 1, u'f');
    EXPECT_EQ(FormatText256(out.buffer, u"%s", full.c_str()), 255);
    // A huge width is held to the buffer's size.
    EXPECT_EQ(FormatText256(out.buffer, u"%99999999d", 1), -1);
    EXPECT_EQ(std::u16string(out.guard, 4), u"GGGG");
}

} // namespace
