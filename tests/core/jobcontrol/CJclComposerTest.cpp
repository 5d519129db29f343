// Tests of the job-control composer: golden headers and trailers per job language, byte for byte,
// over scripted settings and over the sample printer as the rendering plug-in starts a job; the
// PCL XL ones also go through the PCL XL interpreter.
#include "core/jobcontrol/CJclComposer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/HexText.h"
#include "core/util/CHandleOwner.h"
#include "platform/WinFile.h"
#include "platform/WinSpool.h"
#include "platform/emu/EmuSock.h"
#include "platform/emu/EmuSystem.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNet.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "tests/core/jobcontrol/SampleJobFixture.h"
#include "tests/support/PclInterpreter.h"
#include "tools/jobstart/RenderJobStart.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

// Fails at the first byte where the two differ, showing it and what follows.
void ExpectSameBytes(std::string_view actual, std::string_view expected)
{
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    if (at == actual.size() && at == expected.size())
        return;
    ADD_FAILURE() << "first difference at offset " << at << "\n  actual:   \""
                  << testing::PrintToString(std::string(actual.substr(at, 40)))
                  << "\"\n  expected: \""
                  << testing::PrintToString(std::string(expected.substr(at, 40))) << "\"";
}

constexpr std::string_view kUel = "\x1B%-12345X"; // universal exit, no terminator

class CJclComposerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.options = {{"BannerSheet", "StartPage"}, {"JobID", "J-42"}};
        ASSERT_TRUE(m_record.SetText(JobInfoId::kMailAddress, "ops@example.com"));
        ASSERT_TRUE(m_record.SetText(JobInfoId::kHostAddressText, "@HSAD=192.0.2.7"));
        ASSERT_TRUE(m_record.SetText(JobInfoId::kUserName, "alice"));
    }
    std::string Header()
    {
        std::string out;
        CJclComposer composer(&m_settings, &m_record, m_sheets);
        EXPECT_TRUE(composer.MakeJclHeader(out));
        return out;
    }
    std::string Trailer()
    {
        std::string out;
        CJclComposer composer(&m_settings, &m_record, m_sheets);
        EXPECT_TRUE(composer.MakeJclTrailer(out));
        return out;
    }

    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
    int32_t m_sheets = 0;
};

TEST_F(CJclComposerTest, PclXlHeaderAndTrailer)
{
    m_settings.options["PDLKind"] = "PCL";
    const std::string header = std::string(kUel) + // universal exit; the next line follows
                               "@PJL SET STRINGCODESET=CP1252\n"              // the ANSI code page
                               "@PJL JOB MODE=PRINTER\n"                      // job mode
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n"           // entry 3
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\n"            // JobID setting
                               "@PJL SET JOBATTR=\"@BANR=START\"\n"           // BannerSheet
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n" // entry 21
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"               // entry 8 unset
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"       // entry 15, raw
                               "@PJL ENTER LANGUAGE=PCLXL\n";                 // language switch
    ExpectSameBytes(Header(), header);
    const std::string trailer = std::string(kUel) + "@PJL EOJ\n";
    ExpectSameBytes(Trailer(), trailer);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + trailer);
}

TEST_F(CJclComposerTest, RdkHeaderRunsTheLongListWithoutTheComments)
{
    m_settings.options["PDLKind"] = "RDK";
    ExpectSameBytes(Header(), std::string(kUel) +
                                  "@PJL SET STRINGCODESET=CP1252\n@PJL JOB MODE=PRINTER\n"
                                  "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                                  "@PJL SET JOBATTR=\"@JCID=J-42\"\n"
                                  "@PJL SET JOBATTR=\"@BANR=START\"\n"
                                  "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n"
                                  "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                                  "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                                  "@PJL ENTER LANGUAGE=RDK\n");
    ExpectSameBytes(Trailer(), std::string(kUel) + "@PJL EOJ\n");
}

TEST_F(CJclComposerTest, PostScriptHeaderForPsMissingAndUnknownKinds)
{
    // The short list: the raw attribute right after the identifier, the banner and the login
    // user later.
    const std::string header = std::string(kUel) +
                               "@PJL SET STRINGCODESET=CP1252\r\n@PJL JOB MODE=PRINTER\r\n"
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\r\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\r\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\r\n"
                               "@PJL SET JOBATTR=\"@BANR=START\"\r\n"
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\r\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\r\n"
                               "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                               "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                               "@PJL COMMENT QVJOBINFO END\r\n"
                               "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
    for (const char* kind : {"PS", "pcl", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(kind != nullptr ? kind : "(missing)");
        if (kind != nullptr)
            m_settings.options["PDLKind"] = kind;
        else
            m_settings.options.erase("PDLKind");
        int32_t sheets = 0;
        EXPECT_EQ(CJclComposer(&m_settings, &m_record, sheets).PdlKind(), kPdlPostScript);
        ExpectSameBytes(Header(), header);
        ExpectSameBytes(Trailer(), std::string(kUel) + "@PJL EOJ\r\n");
    }
}

TEST_F(CJclComposerTest, FaxJobAndEmptySettingsLeaveOnlyTheirLines)
{
    m_settings.options["PDLKind"] = "PCL";
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Fax"));
    ASSERT_TRUE(m_record.SetText(JobInfoId::kFaxLines, "@PJL SET FAXNUMBER=\"0123\"\n"));
    const std::string header = std::string(kUel) +
                               "@PJL SET STRINGCODESET=CP1252\n@PJL JOB MODE=DIRECTFAX\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\n"
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                               "@PJL SET FAXNUMBER=\"0123\"\n" // entry 22
                               "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(Header(), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + Trailer());

    // Nothing to say: the code set and the pages per sheet alone between the opening and closing
    // lines.
    QvTest::CJobSettingsMgr none;
    none.options["PDLKind"] = "PCL";
    JobInfoBlock empty;
    ASSERT_TRUE(empty.SetText(JobInfoId::kUserName, ""));
    std::string out = "ticket";
    int32_t sheets = 0;
    ASSERT_TRUE(CJclComposer(&none, &empty, sheets).MakeJclHeader(out));
    ExpectSameBytes(out, "ticket" + std::string(kUel) +
                             "@PJL SET STRINGCODESET=CP1252\n"
                             "@PJL JOB MODE=PRINTER\n@PJL SET JOBATTR=\"@NLPP=1\"\n"
                             "@PJL ENTER LANGUAGE=PCLXL\n");
}

TEST_F(CJclComposerTest, OnlyTheHeaderRefreshesTheConstraintStates)
{
    (void)Header();
    EXPECT_EQ(m_settings.cstHandlerBuilds, 1);
    (void)Trailer();
    EXPECT_EQ(m_settings.cstHandlerBuilds, 1);
    // Without a manager or record the composer still writes the frame, for PostScript.
    std::string out;
    int32_t sheets = 0;
    ASSERT_TRUE(CJclComposer(nullptr, nullptr, sheets).MakeJclHeader(out));
    ExpectSameBytes(out, std::string(kUel) +
                             "@PJL SET STRINGCODESET=CP1252\r\n"
                             "@PJL JOB MODE=PRINTER\r\n@PJL SET JOBATTR=\"@NLPP=1\"\r\n"
                             "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                             "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                             "@PJL COMMENT QVJOBINFO END\r\n"
                             "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
}

using CSampleJobControlTest = QvTest::CSampleJobFixture;

// The identity lines every job of the sample printer carries: the login user, the accounting
// lines of the administrator's settings (accounting is on), the client name; the code set of
// the ANSI code page first.
std::string Identity(std::string_view between = "",
                     std::string_view codeSet = "@PJL SET STRINGCODESET=CP1252\n")
{
    return std::string(kUel) + std::string(codeSet) +
           "@PJL JOB MODE=PRINTER\n"
           "@PJL SET JOBATTR=\"@LUNA=alice\"\n" +
           std::string(between);
}

TEST_F(CSampleJobControlTest, DefaultsGiveTheBannerAndTheHostAddress)
{
    const std::string header = Identity() +
                               "@PJL SET JOBATTR=\"@JOEP=\"\n" // no owner password set
                               "@PJL SET JOBATTR=\"@JOAD=\"\n"
                               "@PJL SET JOBATTR=\"@DAID=\"\n"          // no account ID set
                               "@PJL SET JOBATTR=\"@BANR=DEVICE\"\n"    // BannerSheet "Printer"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"         // MultipleUp "None"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n" // from QVDHLib.dll
                               "@PJL SET JOBATTR=\"@JOAU=alice\"\n"     // the login owner
                               "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                               "@PJL SET JOBOFFSET=OFF\n" // OffsetStacking "None"
                               "@PJL SET JOBATTR=\"@OCSN=0\"\n"
                               "@PJL SET JOBATTR=\"@TABS=OFF\"\n"
                               "@PJL SET JOBATTR=\"@MDOC=1\"\n"
                               "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                               "@PJL SET JOBATTR=\"@LWAD=0\"\n"
                               "@PJL ENTER LANGUAGE=PCLXL\n"; // PDLKind "PCL"
    ExpectSameBytes(JobControl(true), header);
    EXPECT_EQ(m_job.Record().GetText(JobInfoId::kJobOwnerText), "alice@OFFICE7");
    EXPECT_EQ(m_job.Record().GetText(JobInfoId::kUserName), "alice");
    const std::string trailer = std::string(kUel) + "@PJL EOJ\n";
    ExpectSameBytes(JobControl(false), trailer);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + trailer);
}

TEST_F(CSampleJobControlTest, CompletionMailInTheRecordsEncoding)
{
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("MailNotify", "On"), S_OK);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("EMailAddress", "zo\xC3\xAB@example.com"),
              S_OK);
    // Without the UTF-8 switch the ANSI code page (1252) holds the e-diaeresis in one byte.
    const std::string header = Identity() + "@PJL SET JOBATTR=\"@JOEP=\"\n"
                                            "@PJL SET JOBATTR=\"@JOAD=\"\n"
                                            "@PJL SET JOBATTR=\"@DAID=\"\n"
                                            "@PJL SET JOBATTR=\"@BANR=DEVICE\"\n"
                                            "@PJL SET JOBATTR=\"@JCRQ=zo\xEB@example.com\"\n"
                                            "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                                            "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                                            "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
                                            "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                                            "@PJL SET JOBOFFSET=OFF\n"
                                            "@PJL SET JOBATTR=\"@OCSN=0\"\n"
                                            "@PJL SET JOBATTR=\"@TABS=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@MDOC=1\"\n"
                                            "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@LWAD=0\"\n"
                                            "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));

    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("pfsst_PJLUTF8", "On"), S_OK);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("BannerSheet", "None"), S_OK);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("PDLKind", "RDK"), S_OK);
    ExpectSameBytes(JobControl(true), Identity("", "@PJL SET STRINGCODESET=UTF8\n") +
                                          "@PJL SET JOBATTR=\"@JOEP=\"\n"
                                          "@PJL SET JOBATTR=\"@JOAD=\"\n"
                                          "@PJL SET JOBATTR=\"@DAID=\"\n"
                                          "@PJL SET JOBATTR=\"@BANR=OFF\"\n"
                                          "@PJL SET JOBATTR=\"@JCRQ=zo\xC3\xAB@example.com\"\n"
                                          "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                                          "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                                          "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
                                          "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                                          "@PJL SET JOBOFFSET=OFF\n"
                                          "@PJL SET JOBATTR=\"@OCSN=0\"\n"
                                          "@PJL SET JOBATTR=\"@TABS=OFF\"\n"
                                          "@PJL SET JOBATTR=\"@MDOC=1\"\n"
                                          "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                                          "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                                          "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                                          "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                                          "@PJL SET JOBATTR=\"@LWAD=0\"\n"
                                          "@PJL ENTER LANGUAGE=RDK\n");
}

TEST_F(CSampleJobControlTest, SecureJobWithBillingIdentities)
{
    for (const auto& [feature, option] : {std::pair{"JobType", "SecurePrint"},
                                          {"SecurePrintUserID", "u-17"},
                                          {"SecurePrintPasscode", "4711"},
                                          {"AccountIDSelection", "UseAll"},
                                          {"AccountID_Admin", "ACC1"},
                                          {"BillingID_Admin", "BILL7"},
                                          {"BillingIDPassword_Admin", "bill-pw"}})
        ASSERT_EQ(m_job.Manager().SetCurrentOptionString(feature, option), S_OK) << feature;
    const std::string header = Identity() +
                               "@PJL SET HOLD=STORE\n"
                               "@PJL SET HOLDTYPE=PRIVATE\n"
                               "@PJL SET HOLDENCRYPTKEY=\"" +
                               ScrambleToBase64("4711") +
                               "\"\n"
                               "@PJL SET USERNAME=\"u-17\"\n"
                               "@PJL SET JOBATTR=\"@JOEP=\"\n"
                               "@PJL SET JOBATTR=\"@JOAD=\"\n"
                               "@PJL SET JOBATTR=\"@DAID=ACC1\"\n"
                               "@PJL SET JOBATTR=\"@ACID=BILL7\"\n"
                               "@PJL SET JOBATTR=\"@ACEP=" +
                               ScrambleToBase64("bill-pw") +
                               "\"\n"
                               "@PJL SET JOBATTR=\"@BANR=OFF\"\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                               "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
                               "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                               "@PJL SET JOBOFFSET=OFF\n"
                               "@PJL SET JOBATTR=\"@OCSN=0\"\n"
                               "@PJL SET JOBATTR=\"@TABS=OFF\"\n"
                               "@PJL SET JOBATTR=\"@MDOC=1\"\n"
                               "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                               "@PJL SET JOBATTR=\"@LWAD=0\"\n"
                               "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
}

TEST_F(CSampleJobControlTest, SamplePrintOfANamedDocument)
{
    std::u16string document = u"Quarterly report.docx";
    // The sample printer's port is a file in C:\Jobs.
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    const DWORD jobId = StartDocPrinterW(m_printer.Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u) << GetLastError();
    m_job.StartDoc(jobId);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("JobType", "SamplePrint"), S_OK);
    const std::string header = Identity() + "@PJL SET HOLD=PROOF\n"
                                            "@PJL SET JOBNAME=\"Quarterly report.docx\"\n"
                                            "@PJL SET JOBATTR=\"@JOEP=\"\n"
                                            "@PJL SET JOBATTR=\"@JOAD=\"\n"
                                            "@PJL SET JOBATTR=\"@DAID=\"\n"
                                            "@PJL SET JOBATTR=\"@ACNA=Quarterly report.docx\"\n"
                                            "@PJL SET JOBATTR=\"@BANR=DEVICE\"\n"
                                            "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                                            "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                                            "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
                                            "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                                            "@PJL SET JOBOFFSET=OFF\n"
                                            "@PJL SET JOBATTR=\"@OCSN=0\"\n"
                                            "@PJL SET JOBATTR=\"@TABS=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@MDOC=1\"\n"
                                            "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                                            "@PJL SET JOBATTR=\"@LWAD=0\"\n"
                                            "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
    EXPECT_TRUE(EndDocPrinter(m_printer.Get()));
}

TEST_F(CSampleJobControlTest, FaxJobWithTheUserInterfacesLines)
{
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("JobType", "Fax"), S_OK);
    ASSERT_TRUE(m_job.Record().SetText(JobInfoId::kFaxLines,
                                       "@PJL SET FAXNUMBER=\"0123456\"\n@PJL COMMENT CUT"));
    const std::string header = std::string(kUel) +
                               "@PJL SET STRINGCODESET=CP1252\n@PJL JOB MODE=DIRECTFAX\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                               "@PJL SET JOBATTR=\"@JOEP=\"\n"
                               "@PJL SET JOBATTR=\"@JOAD=\"\n"
                               "@PJL SET JOBATTR=\"@DAID=\"\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                               "@PJL SET RESOLUTION=200\n"
                               "@PJL SET JOBATTR=\"@FARE=FINE\"\n"
                               "@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n"
                               "@PJL SET JOBATTR=\"@TXHE=ON\"\n"
                               "@PJL SET FAXNUMBER=\"0123456\"\n"
                               "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
                               "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                               "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                               "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
}

TEST_F(CSampleJobControlTest, JobClientIdentifierFromTheFirstAdapter)
{
    const QvEmu::CEmuAdapter adapters[] = {{"eth0", 6, 0, true, {"192.0.2.7"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    std::array<char, 64> id{};
    ASSERT_TRUE(QvJobStart::GetJobClientIdA(m_printer.Get(), m_job.Manager(), id));
    EXPECT_EQ(std::string(id.data()).substr(0, 15), "0020000000001.1");
    EXPECT_EQ(std::string(id.data()).size(), 47u);
    // An older job monitor gets none.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("JobMon_IF_Version", "255"), S_OK);
    EXPECT_FALSE(QvJobStart::GetJobClientIdA(m_printer.Get(), m_job.Manager(), id));
}

} // namespace
