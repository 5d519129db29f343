// The text parts of a job's frame: stream versions, the stream-header line, the universal exit,
// the booklet sheet count and the progress comments.
#include <gtest/gtest.h>

#include <string>

#include "render/job/RmStreamText.h"
#include "render/xl/XlJobFrame.h"
#include "tests/render/RmJobFixture.h"
#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;

TEST(RmStreamTextTest, StreamVersionIsClampedIntoItsRange)
{
    const struct
    {
        int32_t setting;
        const char* line;
    } cases[] = {
        {0x1FFFFFF, ") HP-PCL XL;2;1;QVMPL2-0.0.0,"},
        {0x2020000, ") HP-PCL XL;2;1;QVMPL2-1.0.0,"},
        {0x2008000, ") HP-PCL XL;2;1;QVMPL2-0.128.0,"},
    };
    for (const auto& c : cases) {
        QvTest::CJobDevice device;
        device.Set(8205, c.setting);
        EXPECT_EQ(XlStreamHeaderFirst(GetXlStreamVersion(&device.pdev)), c.line);
    }
    EXPECT_EQ(GetXlStreamVersion(nullptr), 0x02000000u);
    EXPECT_EQ(XlStreamHeaderSecond(true, 10, 0), "WINNT-a.0,MPL2DRV-6.13.0.8\n");
    EXPECT_EQ(XlStreamHeaderSecond(true, 6, 1), "WINNT-6.1,MPL2DRV-6.13.0.8\n");
    EXPECT_EQ(XlStreamHeaderSecond(false, 10, 0), "WINNT-5.0,MPL2DRV-6.13.0.8\n");
}

TEST(RmStreamTextTest, UniversalExitAndBookletSheetCount)
{
    char buffer[kUelBytes];
    ASSERT_EQ(WriteUel(buffer), 9);
    EXPECT_EQ(std::string(buffer, 9), "\x1B%-12345X");
    EXPECT_EQ(WriteUel(nullptr), kUelNoBuffer);

    EXPECT_EQ(BookletSheetCount(true, 1, false), 2);
    EXPECT_EQ(BookletSheetCount(true, 1, true), 1);
    EXPECT_EQ(BookletSheetCount(true, 6, false), 4);
    EXPECT_EQ(BookletSheetCount(false, 6, false), 0);
    // No spooled page: the count wraps as the device's 16-bit one does.
    EXPECT_EQ(BookletSheetCount(true, 0, false), ((0xFFFF + 4) / 4) * 2);
}

TEST(RmStreamTextTest, ProgressCommentsCarryTheirParts)
{
    RmProgressParts parts;
    parts.flags = kProgressElapsed;
    parts.elapsedMs = 15;
    parts.message = u"StartPage";
    EXPECT_EQ(ProgressCommentText(parts), "\"[15ms]StartPage\"");

    parts.flags = kProgressStamp;
    parts.localTime.wYear = 2026;
    parts.localTime.wMonth = 3;
    parts.localTime.wDay = 4;
    parts.localTime.wHour = 5;
    parts.localTime.wMinute = 6;
    parts.localTime.wSecond = 7;
    const std::u16string longName(70, u'd');
    parts.document = longName;
    parts.port = u"FILE:";
    parts.message = {};
    EXPECT_EQ(ProgressCommentText(parts),
              "\"[2026,03/04,05:06:07][" + std::string(64, 'd') + "][FILE:]\"");

    parts.flags = kProgressElapsed;
    parts.elapsedMs = -3;
    const std::u16string longMessage(300, u'm');
    parts.message = longMessage;
    EXPECT_EQ(ProgressCommentText(parts), "\"[-3ms]" + std::string(261, 'm') + "\"");
}

TEST(RmStreamTextTest, ProgressCommentsTakeNoControlBytesQuotesOrHalfCharacters)
{
    RmProgressParts parts;
    parts.flags = kProgressStamp;
    // The universal exit and a line of the name's own would reach the printer's PJL reader.
    parts.document = u"\x1B%-12345X@PJL SET COPIES=99\r\n";
    parts.port = u"P\"1\t";
    EXPECT_EQ(ProgressCommentText(parts),
              "\"[0000,00/00,00:00:00][%-12345X@PJL SET COPIES=99][P1]\"");

    // Under code page 932 a cut never leaves half a character before the closing bracket.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    parts.flags = kProgressElapsed;
    const std::u16string longMessage(200, u'\u65E5'); // two bytes each
    parts.message = longMessage;
    std::string twoByte;
    for (int i = 0; i < 130; ++i)
        twoByte += "\x93\xFA";
    EXPECT_EQ(ProgressCommentText(parts), "\"[0ms]" + twoByte + "\"");
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
}

} // namespace
