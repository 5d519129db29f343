// Hostile document and user names through whole one-page jobs of rendplug.dll under the emulated
// Unidrv core: the job keeps its two universal exits, PJL lines of one command each and clean
// PCL XL comments in every ANSI code page, and still renders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/TextConvert.h"
#include "tests/support/JobTextOracle.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/TestFiles.h"
#include "tools/sample/SamplePrinter.h"
#include "tools/testkit/XlReader.h"
#include "platform/WinGdi.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"

namespace {

// Attribute and operator numbers of a PCL XL comment.
constexpr uint16_t kCommentData = 129;
constexpr uint8_t kCommentOp = 0x47;

// The code page and the user name belong to the emulated machine and outlive a test, so both are
// reset after each one.
class RmHostileTextJobTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(QvSample::InstallSamplePrinter(), 0u); }
    void TearDown() override
    {
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
        QvEmu::SetUserName(u"alice");
    }

    // One blank page under the document name; the job file's bytes.
    static std::string PrintOnePage(const std::u16string& name)
    {
        HDC dc = CreateDCW(u"WINSPOOL", std::u16string(QvSample::kPrinterName).c_str(), nullptr,
                           nullptr);
        if (dc == nullptr)
            return {};
        DOCINFOW info{sizeof(DOCINFOW), name.c_str(), nullptr, nullptr, 0};
        // The calls stop at the first failure, but the device context is deleted either way.
        // Callers get an empty string and must check for it before they look into the job.
        const bool printed =
            StartDocW(dc, &info) > 0 && StartPage(dc) > 0 && EndPage(dc) > 0 && EndDoc(dc) > 0;
        DeleteDC(dc);
        if (!printed)
            return {};
        return QvTest::ReadHostFile(QvSample::kJobFile);
    }

    // The texts of the stream's comments.
    static std::vector<std::string> Comments(const std::string& job)
    {
        // The binary stream lies between its header text and the last universal exit. The search
        // for the exit runs from the end because the job also begins with one. Both marks must be
        // present in the job.
        const size_t stream = job.find(") HP-PCL XL");
        const QvTest::XlStream xl = QvTest::ReadXlStream(
            std::string_view(job).substr(stream, job.rfind("\x1B%-") - stream));
        EXPECT_EQ(xl.error, "");
        std::vector<std::string> comments;
        for (const QvTest::XlOperator& op : xl.operators) {
            if (op.op != kCommentOp)
                continue;
            // The entry is added before the data is looked up, so a comment without data still
            // counts, as an empty text.
            std::string& text = comments.emplace_back();
            if (const QvTest::XlValue* data = op.Find(kCommentData))
                for (const double byte : data->numbers)
                    text.push_back(static_cast<char>(static_cast<uint8_t>(byte)));
        }
        return comments;
    }
};

TEST_F(RmHostileTextJobTest, HostileNamesLeaveTheJobsCommandsAlone)
{
    // 200 ideographs make 400 bytes in a double-byte code page, so a cut by bytes can fall between
    // the two halves of a character.
    std::u16string longPairs;
    for (int i = 0; i < 200; ++i)
        longPairs += u"\u65E5";
    const struct
    {
        const char* what;
        UINT codePage;
        // This text serves as both document name and user name. The literal of the ESC case is
        // written in two pieces because the E would otherwise be read as another hex digit of the
        // escape.
        std::u16string text;
    } cases[] = {
        {"UEL and a line", 1252, u"\x1B%-12345X@PJL SET COPIES=99\r\n"},
        {"UEL and a line 932", 932, u"\x1B%-12345X@PJL SET COPIES=99\r\n"},
        {"LF", 1252, u"a\nb"},
        {"ESC", 1252,
         u"a\x1B"
         u"E"},
        {"quotes", 1252, u"\"@PJL SET COPIES=9\" x\""},
        {"@PJL", 1252, u"@PJL ENTER LANGUAGE=POSTSCRIPT"},
        {"ideographs cut 932", 932, longPairs},
        {"ideographs cut 936", 936, longPairs},
        {"hangul cut 949", 949, std::u16string(200, u'\uAC00')},
        {"ideographs cut 950", 950, longPairs},
        {"over-long", 1252, std::u16string(2000, u'A')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Has to come before the job, whose names are converted in the code page then in force.
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(c.codePage));
        // The system's user name reaches the header's login lines as the document name reaches
        // the comments.
        QvEmu::SetUserName(c.text.substr(0, 256));
        // The document name goes in whole, even the one of 2000 letters; only the user name is
        // held to 256 characters.
        const std::string job = PrintOnePage(c.text);
        ASSERT_FALSE(job.empty());
        // JobFault gives an empty string when it finds nothing wrong. It needs the code page to
        // tell whole characters from halves. This check stands before the rendering because
        // GTEST_SKIP leaves the test function when the interpreter is unavailable.
        EXPECT_EQ(QvTest::JobFault(job, Comments(job), "\n", c.codePage), "");
        const QvTest::PclRun run = QvTest::RenderPclJob(job);
        if (run.result == QvTest::EPclResult::Unavailable)
            GTEST_SKIP() << "the PCL XL interpreter cannot run: " << run.report;
        EXPECT_EQ(run.result, QvTest::EPclResult::Rendered) << run.report;
        EXPECT_EQ(run.pages, 1) << run.report;
    }
}

// Escape, carriage return and line feed vanish while every printable character stays, so the
// command's words remain as harmless text between the comment's brackets.
TEST_F(RmHostileTextJobTest, TheProgressCommentKeepsTheNameWithoutItsControlBytes)
{
    const std::string job = PrintOnePage(u"\x1B%-12345X@PJL SET COPIES=99\r\n");
    ASSERT_FALSE(job.empty());
    const std::vector<std::string> comments = Comments(job);
    ASSERT_FALSE(comments.empty());
    // Matching the brackets on both sides proves that nothing is left before or after the name.
    EXPECT_NE(comments.front().find("][%-12345X@PJL SET COPIES=99]["), std::string::npos)
        << QvTest::OracleShow(comments.front());
}

} // namespace
