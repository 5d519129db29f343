// Hostile outside texts through the sample printer's header and trailer around a blank PCL XL
// page: the user interface's record texts and the mailbox number never change the job's commands.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/TextConvert.h"
#include "tests/core/jobcontrol/SampleJobFixture.h"
#include "tests/support/JobTextOracle.h"
#include "tests/support/PclInterpreter.h"
#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;

// Puts texts with line breaks, escape codes, quotes, cut double-byte characters or great length
// into the job record and the mailbox number, then reads the finished job back for changed
// commands. HostileTexts supplies the texts, and Block builds the header or trailer from a record.
// The emulated code page is shared state: a test sets it before it converts a text or builds a
// header, and TearDown sets it back. Two smaller tests pin the exact lines for a lone lead byte
// and for the mailbox number.
struct HostileText
{
    const char* name;
    UINT codePage;
    std::string bytes; // in the code page
};

std::vector<HostileText> HostileTexts()
{
    // The loop gives 300 two-byte characters, 600 bytes. The row that uses them adds one lead byte
    // without a partner, so the text is too long and also ends in half a character.
    std::string longPairs;
    for (int i = 0; i < 300; ++i)
        longPairs += "\x93\xFA";
    // The ESC literal is split because a hex escape takes in each hex digit that follows, and E is
    // one. The NUL text needs its length of 3, or the string would end after the a.
    return {
        {"CR LF and a line", 1252, "x\r\n@PJL SET COPIES=99"},
        {"LF", 1252, "x\n"},
        {"ESC", 1252,
         "a\x1B"
         "E"},
        {"NUL", 1252, std::string("a\0b", 3)},
        {"UEL", 1252, "\x1B%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT"},
        {"quotes", 1252, "a\"b\" \"@PJL SET COPIES=9"},
        {"@PJL", 1252, "@PJL SET COPIES=99"},
        {"lead byte 932", 932, "abc\x81"},
        {"lead byte before a quote 932", 932, "abc\x81\""},
        {"lead byte 936", 936, "abc\xC4"},
        {"lead byte 949", 949, "abc\xB0"},
        {"lead byte 950", 950, "abc\xA4"},
        {"over-long", 1252, std::string(2000, 'A')},
        {"over-long pairs 932", 932, longPairs + "\x81"},
    };
}

class SampleJobHostileTextTest : public QvTest::CSampleJobFixture
{
protected:
    // Runs after a failed test as well, so the next test does not inherit a foreign code page.
    void TearDown() override { ASSERT_TRUE(QvEmu::SetAnsiCodePage(0)); }

    // The header or trailer over a record as the user interface sends it: the texts stay as they
    // came.
    std::string Block(JobInfoBlock& record, bool header)
    {
        // The call needs somewhere to put this value; the tests do not use it.
        int32_t sheets = 0;
        const std::vector<BYTE> bytes = QvJobStart::MakeJobControlBlock(
            m_job.Manager(), m_printer.Get(), record, true, header, sheets);
        // Copying by iterators keeps a NUL byte and what follows it, so the checks see the whole
        // block.
        return {bytes.begin(), bytes.end()};
    }
};

// With 14 texts and three job types this builds 42 complete jobs, each carrying the same text in
// all ten record entries at once.
TEST_F(SampleJobHostileTextTest, OutsideTextsNeverChangeTheJobsCommands)
{
    const char* const kJobTypes[] = {"SecurePrint", "SamplePrint", "SaveToMailBox"};
    const uint32_t kTexts[] = {
        JobInfoId::kDocumentName,    JobInfoId::kUserName,          JobInfoId::kHostName,
        JobInfoId::kPortName,        JobInfoId::kJobClientId,       JobInfoId::kJobOwnerName,
        JobInfoId::kHostAddressText, JobInfoId::kSecurePrintUserId, JobInfoId::kSecurePrintPasscode,
        JobInfoId::kMailAddress,
    };
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("MailNotify", "On"), S_OK);
    for (const HostileText& text : HostileTexts()) {
        SCOPED_TRACE(text.name);
        // Has to come before the conversion and the header, as the bytes mean something only in
        // their own code page. In 932, for example, 0x81 opens a two-byte character.
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(text.codePage));
        // The mailbox number is a setting: a wide text, cut to its ten characters.
        (void)m_job.Manager().SetCurrentOptionW("MailboxNumber", AnsiToWide(text.bytes));
        for (const char* jobType : kJobTypes) {
            SCOPED_TRACE(jobType);
            // A new record for each job keeps an entry that refused its text empty, with nothing
            // left over from an earlier round.
            JobInfoBlock record;
            for (const uint32_t id : kTexts)
                (void)record.SetText(id, text.bytes); // a text over the entry's maximum stays out
            ASSERT_TRUE(record.SetText(JobInfoId::kJobType, jobType));
            const std::string job =
                Block(record, true) + QvTest::BlankPclXlSession() + Block(record, false);
            // The code page goes along because a reader that pairs a lead byte with the next byte
            // would take the closing quote as its second half.
            EXPECT_EQ(QvTest::JobFault(job, {}, "\n", text.codePage), "");
            QVPF_EXPECT_PCL_RENDERS(job);
        }
    }
}

TEST_F(SampleJobHostileTextTest, ALoneLeadByteLeavesTheRestOfTheText)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    JobInfoBlock record;
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "SecurePrint"));
    ASSERT_TRUE(record.SetText(JobInfoId::kSecurePrintUserId, "abc\x81"));
    ASSERT_TRUE(record.SetText(JobInfoId::kUserName, "abc\x81"));
    ASSERT_TRUE(record.SetText(JobInfoId::kJobClientId, "abc\x81"));
    const std::string header = Block(record, true);
    // Only the stray byte goes: abc stays, and so do the closing quote and the line feed.
    // Searching for the line with both of them proves it.
    EXPECT_NE(header.find("@PJL SET USERNAME=\"abc\"\n"), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET JOBATTR=\"@LUNA=abc\"\n"), std::string::npos) << header;
    EXPECT_NE(header.find("@PJL SET JOBATTR=\"@JCID=abc\"\n"), std::string::npos) << header;
}

TEST_F(SampleJobHostileTextTest, AMailboxNumberIsDigitsOrNoLine)
{
    const struct
    {
        const char16_t* number;
        const char* line; // empty: no BOXNUMBER line
    } cases[] = {
        {u"1234", "@PJL SET BOXNUMBER=1234\n"},
        {u"12 34", ""},
        {u"1\"2", ""},
        {u"1 @PJL", ""},
        {u"=5", ""},
    };
    for (const auto& c : cases) {
        // The setting accepts each of these texts, so it is the header that has to leave the bad
        // ones out.
        ASSERT_EQ(m_job.Manager().SetCurrentOptionW("MailboxNumber", c.number), S_OK);
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "SaveToMailBox"));
        const std::string header = Block(record, true);
        // Shows that the job really is a mailbox job; otherwise a missing BOXNUMBER line would
        // prove nothing.
        ASSERT_NE(header.find("@PJL SET HOLD=BOXSTORE\n"), std::string::npos) << header;
        const size_t at = header.find("@PJL SET BOXNUMBER=");
        // Cuts the line out with its line feed. If it starts at 100 and the line feed is at 123,
        // the length is 123 + 1 - 100 = 24, the size of the line for 1234.
        const std::string line =
            at == std::string::npos ? "" : header.substr(at, header.find('\n', at) + 1 - at);
        EXPECT_EQ(line, c.line);
    }
}

} // namespace
