// Tests of the job frame and identification makers, each run as the composer runs it.
#include "core/jobcontrol/JobFrameMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace {

using namespace Qvpf;

// Builds a new maker for each call, so nothing a maker keeps can pass from one expectation to the
// next; only the settings and the record are shared. PCL XL is the default language, so cases that
// name no language expect lines ending in "\n", while PostScript lines end in "\r\n".
template <class Maker>
std::string RunMaker(QvTest::CJobSettingsMgr& settings, const JobInfoBlock& record,
                     int32_t pdlKind = kPdlPclXl)
{
    Maker maker(&settings, &record);
    return maker.Run(kJclModePjl, pdlKind);
}

// Hands back the record it was given, so the call can stand inside the argument list of RunMaker.
// A null type leaves the job type entry unset. The check is an EXPECT because a gtest ASSERT
// cannot be used in a function that returns a value.
JobInfoBlock& WithJobType(JobInfoBlock& record, const char* type)
{
    if (type != nullptr) {
        EXPECT_TRUE(record.SetText(JobInfoId::kJobType, type));
    }
    return record;
}

TEST(JobFrameMakersTest, FrameLines)
{
    QvTest::CJobSettingsMgr settings;
    JobInfoBlock record;
    // This sequence has no line terminator, so both languages must give the same bytes.
    EXPECT_EQ(RunMaker<CUelMaker>(settings, record), "\x1B%-12345X");
    EXPECT_EQ(RunMaker<CUelMaker>(settings, record, kPdlPostScript), "\x1B%-12345X");
    EXPECT_EQ(RunMaker<CEndOfJobMaker>(settings, record), "@PJL EOJ\n");
    EXPECT_EQ(RunMaker<CEndOfJobMaker>(settings, record, kPdlPostScript), "@PJL EOJ\r\n");
    EXPECT_EQ(RunMaker<CEnterLanguageMaker>(settings, record, kPdlPostScript),
              "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
    EXPECT_EQ(RunMaker<CEnterLanguageMaker>(settings, record, kPdlPclXl),
              "@PJL ENTER LANGUAGE=PCLXL\n");
    EXPECT_EQ(RunMaker<CEnterLanguageMaker>(settings, record, kPdlRdk),
              "@PJL ENTER LANGUAGE=RDK\n");

    // The record has no job type here, and an unset type counts as a printer job.
    EXPECT_EQ(RunMaker<CJobModeMaker>(settings, record), "@PJL JOB MODE=PRINTER\n");
    JobInfoBlock fax;
    EXPECT_EQ(RunMaker<CJobModeMaker>(settings, WithJobType(fax, "Fax")),
              "@PJL JOB MODE=DIRECTFAX\n");
}

TEST(JobFrameMakersTest, BannerByJobKindAndBannerSheet)
{
    const struct
    {
        // Null leaves the job type out of the record; the maker then goes by BannerSheet as it
        // does for a normal print.
        const char* jobType;
        // Null leaves BannerSheet out of the settings. The option is compared with its case:
        // "Printer" gives DEVICE, but "printer" gives no line.
        const char* banner;
        // The whole expected text with its terminator; empty means the maker writes nothing, which
        // differs from a line that says OFF.
        std::string line;
    } cases[] = {
        {"NormalPrint", "Printer", "@PJL SET JOBATTR=\"@BANR=DEVICE\"\n"},
        {"NormalPrint", "StartPage", "@PJL SET JOBATTR=\"@BANR=START\"\n"},
        {"SamplePrint", "StartPage", "@PJL SET JOBATTR=\"@BANR=START\"\n"},
        {nullptr, "None", "@PJL SET JOBATTR=\"@BANR=OFF\"\n"},
        {"NormalPrint", "printer", ""},
        {"NormalPrint", nullptr, ""},
        // Held jobs never get one, whatever BannerSheet says; fax and form jobs no line.
        {"SecurePrint", "StartPage", "@PJL SET JOBATTR=\"@BANR=OFF\"\n"},
        {"DelayedPrint", "Printer", "@PJL SET JOBATTR=\"@BANR=OFF\"\n"},
        {"SaveToMailBox", nullptr, "@PJL SET JOBATTR=\"@BANR=OFF\"\n"},
        {"Fax", "Printer", ""},
        {"Form", "Printer", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.jobType ? c.jobType : "-") << " " << (c.banner ? c.banner : "-"));
        // Settings and record are built anew for each case, so a banner option or job type cannot
        // leak into a later row that leaves it null.
        QvTest::CJobSettingsMgr settings;
        if (c.banner != nullptr)
            settings.options["BannerSheet"] = c.banner;
        JobInfoBlock record;
        EXPECT_EQ(RunMaker<CBannerMaker>(settings, WithJobType(record, c.jobType)), c.line);
    }
}

TEST(JobFrameMakersTest, JobIdFromTheSettingElseFromTheUserInterface)
{
    const struct
    {
        // Null and "" are separate rows because a missing feature and an empty one must both fall
        // through to the record.
        const char* feature;
        const char* entry;
        std::string line;
    } cases[] = {
        {"J-42", "UI-7", "@PJL SET JOBATTR=\"@JCID=J-42\"\n"},
        {"", "UI-7", "@PJL SET JOBATTR=\"@JCID=UI-7\"\n"},
        {nullptr, "UI-7", "@PJL SET JOBATTR=\"@JCID=UI-7\"\n"},
        {"", nullptr, ""},
        // A value that would end the line is not written, and the other source is not asked.
        {"J\n@PJL EOJ", "UI-7", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QvTest::CJobSettingsMgr settings;
        if (c.feature != nullptr)
            settings.options["JobID"] = c.feature;
        JobInfoBlock record;
        if (c.entry != nullptr) {
            ASSERT_TRUE(record.SetText(JobInfoId::kJobClientId, c.entry));
        }
        EXPECT_EQ(RunMaker<CJobIdMaker>(settings, record), c.line);
    }
}

TEST(JobFrameMakersTest, NotificationAndRawAttributeFromTheRecord)
{
    QvTest::CJobSettingsMgr settings;
    JobInfoBlock record;
    // With neither entry set the makers give an empty text, not a line with an empty value.
    EXPECT_EQ(RunMaker<CMailNotifyMaker>(settings, record), "");
    EXPECT_EQ(RunMaker<CRawJobAttrMaker>(settings, record), "");
    ASSERT_TRUE(record.SetText(JobInfoId::kMailAddress, "ops@example.com"));
    ASSERT_TRUE(record.SetText(JobInfoId::kHostAddressText, "@HSAD=10.1.2.3"));
    // The mail maker puts its own key before the address. The raw maker adds only the JOBATTR
    // frame, so its entry must already carry the key, here "@HSAD=".
    EXPECT_EQ(RunMaker<CMailNotifyMaker>(settings, record, kPdlPostScript),
              "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\r\n");
    EXPECT_EQ(RunMaker<CRawJobAttrMaker>(settings, record),
              "@PJL SET JOBATTR=\"@HSAD=10.1.2.3\"\n");
    // The quote would close the attribute string early and leave "@JCID=x" outside it, so the
    // maker drops the whole line instead of escaping or cutting the value.
    ASSERT_TRUE(record.SetText(JobInfoId::kMailAddress, "a@b\"@JCID=x"));
    EXPECT_EQ(RunMaker<CMailNotifyMaker>(settings, record), "");
}

} // namespace
