// The sample printer's headers with the job-information block, the customer names, perfect
// binding, the closing group and the special-pages ticket, as the rendering plug-in starts a job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/jobcontrol/SampleJobFixture.h"
#include "tests/support/PclInterpreter.h"
#include "tests/support/SpecialPagesSummaryWriter.h"

namespace {

using namespace Qvpf;

// Sets options on the sample printer's job, builds its header and compares long stretches of it as
// text. The settings must be in place before JobControl is called, since the header is made from
// them at that moment. From cuts the header at a known line and keeps the rest, so an unexpected
// line after that point fails the test too. The last two tests go further: one renders a complete
// job, the other examines the ticket that stands ahead of the header.
class SampleJobInfoTest : public QvTest::CSampleJobFixture
{
protected:
    void Set(std::initializer_list<std::pair<const char*, const char*>> options)
    {
        // A failed ASSERT leaves only this function. The remaining options stay unset and the
        // calling test carries on, so the first failure reported is the one to look at.
        for (const auto& [feature, option] : options)
            ASSERT_EQ(m_job.Manager().SetCurrentOptionString(feature, option), S_OK) << feature;
    }
    // The header from `from` (a line's start) to the language switch.
    static std::string From(const std::string& header, std::string_view from)
    {
        const size_t at = header.find(from);
        // Calling substr with npos would throw; the marker text makes the comparison fail with a
        // readable message instead.
        return at == std::string::npos ? "(missing)" : header.substr(at);
    }
};

// The lines of a PostScript header end in CR LF, in contrast to the RDK and PCL XL headers in the
// tests below.
TEST_F(SampleJobInfoTest, PostScriptHeaderEndsWithTheExtendedJobInformation)
{
    // Three copies without collation are reported as JOBCOPIES=1 and PAGECOPIES=3, and 2Up as
    // NUP=2.
    Set({{"PDLKind", "PS"},
         {"pfsst_PJLJobInfoCommentExtention", "On"},
         {"Copies", "3"},
         {"Collate", "Off"},
         {"MultipleUp", "2Up"},
         {"ImageOrder", "Converse_Horz"}});
    const std::string header = JobControl(true);
    // Runs to the end of the header, so the five closing lines must be followed by the language
    // switch and nothing more.
    EXPECT_EQ(From(header, "@PJL SET JOBATTR=\"@TPIC"), "@PJL SET JOBATTR=\"@TPIC=OFF\"\r\n"
                                                        "@PJL SET JOBATTR=\"@DIND=OFF\"\r\n"
                                                        "@PJL SET JOBATTR=\"@DIBB=OFF\"\r\n"
                                                        "@PJL SET JOBATTR=\"@DIBK=OFF\"\r\n"
                                                        "@PJL SET JOBATTR=\"@LWAD=0\"\r\n"
                                                        "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
    const std::string block = From(header, "@PJL COMMENT QVJOBINFO VERSION");
    // The cut falls just before the closing group. As the expected text stops at the END line,
    // this also proves that no other line stands between the two.
    EXPECT_EQ(block.substr(0, block.find("@PJL SET JOBATTR=\"@TPIC")),
              "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
              "@PJL COMMENT QVJOBINFO BEGIN\r\n"
              "@PJL COMMENT QVJOBINFO PDLTYPE=PDL[POSTSCRIPT]:VERSION[3]\r\n"
              "@PJL COMMENT QVJOBINFO JOBTYPE=PRINT\r\n"
              "@PJL COMMENT QVJOBINFO JOBCOPIES=1\r\n"
              "@PJL COMMENT QVJOBINFO PAGECOPIES=3\r\n"
              "@PJL COMMENT QVJOBINFO DUPLEXTYPE=SIMPLEX\r\n"
              "@PJL COMMENT QVJOBINFO COLORMODE=UNICOLOR\r\n" // "Color" is not "Auto"
              "@PJL COMMENT QVJOBINFO NUP=2\r\n"
              "@PJL COMMENT QVJOBINFO BOOKLETTYPE=TYPE[NOBOOKLET]\r\n"
              "@PJL COMMENT QVJOBINFO STAPLE=OFF\r\n"
              "@PJL COMMENT QVJOBINFO PUNCH=OFF\r\n"
              "@PJL COMMENT QVJOBINFO NUPEX=LEFTTOUP\r\n"
              "@PJL COMMENT QVJOBINFO SADDLESTAPLE=OFF\r\n"
              "@PJL COMMENT QVJOBINFO ORIENTATION=LANDSCAPE\r\n"
              "@PJL COMMENT QVJOBINFO MIXEDSIZETYPE=NONE\r\n" // no BINDMARGIN for "None"
              "@PJL COMMENT QVJOBINFO END\r\n");
    // The code set follows the universal exit.
    EXPECT_EQ(header.rfind("\x1B%-12345X@PJL SET STRINGCODESET=CP1252\r\n", 0), 0u);
}

TEST_F(SampleJobInfoTest, RdkHeaderCarriesTheCustomerNamesCut)
{
    Set({{"PDLKind", "RDK"}, {"pfsst_RE4520", "On"}});
    // The names are free text and go in through the wide call, as Set handles only narrow option
    // names. The manager accepts all 26 characters; the header carries the first 20.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionW("OMRUName", u"Northwind Traders Holdings"), S_OK);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionW("TAVIName", u"Sales"), S_OK);
    const std::string header = JobControl(true);
    // SFNA comes first although its name was set last: the order of the lines does not follow the
    // order of the settings.
    EXPECT_EQ(From(header, "@PJL SET JOBATTR=\"@MSCF"),
              "@PJL SET JOBATTR=\"@MSCF=ON\"\n"
              "@PJL SET JOBATTR=\"@SFNA=Sales\"\n"
              "@PJL SET JOBATTR=\"@SSNA=Northwind Traders Ho\"\n" // *MaxLength: 20
              "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
              "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
              "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
              "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
              "@PJL SET JOBATTR=\"@LWAD=0\"\n"
              "@PJL ENTER LANGUAGE=RDK\n");
}

// Sizes are in tenths of a millimetre, so A4 is 2100 by 2970. The A3 cover lies on its side, 4200
// wide and 2970 high, which is the width of two A4 pages.
TEST_F(SampleJobInfoTest, PerfectBoundPclXlJobPrints)
{
    // Signs are not all carried over. A vertical shift of 3 becomes PBAY=-3 and a line weight of 1
    // becomes LWAD=-1, while the horizontal shift of -2 stays PBAX=-2.
    Set({{"EnablePerfectBinding", "True"},
         {"FinishingSize", "A4"},
         {"BodyPaperSize", "A4"},
         {"CoverPaperSize", "A3"},
         {"CoverPaperPrintingOptions", "Both"},
         {"CoverPaperType", "Thick1"},
         {"EnableCoverPositionShift", "True"},
         {"CoverPositionShift_Vertical", "3"},
         {"CoverPositionShift_Horizontal", "-2"},
         {"DeviceSidePreview", "Device"},
         {"LineWeightAdjustment", "1"}});
    const std::string header = JobControl(true);
    EXPECT_EQ(From(header, "@PJL SET JOBATTR=\"@PBRE"),
              "@PJL SET JOBATTR=\"@PBRE=LEFT\"\n"
              "@PJL SET JOBATTR=\"@PBTC=OFF\"\n" // body and finishing both A4
              "@PJL SET JOBATTR=\"@PBBP=FORMALSIZE\"\n"
              "@PJL SET JOBATTR=\"@PBBW=2100\"\n"
              "@PJL SET JOBATTR=\"@PBBH=2970\"\n"
              "@PJL SET JOBATTR=\"@PBTP=FORMALSIZE\"\n"
              "@PJL SET JOBATTR=\"@PBTW=2100\"\n"
              "@PJL SET JOBATTR=\"@PBTH=2970\"\n"
              "@PJL SET JOBATTR=\"@PBCI=BOTH\"\n"
              "@PJL SET JOBATTR=\"@PBCP=FORMALSIZE\"\n"
              "@PJL SET JOBATTR=\"@PBCH=2970\"\n"
              "@PJL SET JOBATTR=\"@PBCW=4200\"\n"
              "@PJL SET JOBATTR=\"@PBCQ=THICK\"\n"
              "@PJL SET JOBATTR=\"@PBCC=UNSPECIFIED\"\n"
              "@PJL SET JOBATTR=\"@PBCT=INTRAY9\"\n"
              "@PJL SET JOBATTR=\"@ISXO=0\"\n"
              "@PJL SET JOBATTR=\"@ISXT=0\"\n"
              "@PJL SET JOBATTR=\"@ISYO=0\"\n"
              "@PJL SET JOBATTR=\"@ISYT=0\"\n"
              "@PJL SET JOBATTR=\"@PBAX=-2\"\n"
              "@PJL SET JOBATTR=\"@PBAY=-3\"\n"
              "@PJL SET JOBATTR=\"@TPIC=DEVICE\"\n"
              "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
              "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
              "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
              "@PJL SET JOBATTR=\"@LWAD=-1\"\n"
              "@PJL ENTER LANGUAGE=PCLXL\n");
    // The comparison starts only at the PBRE line. Rendering the header, a blank page and the
    // trailer together also covers the lines before it and shows that the job as a whole can be
    // read.
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
}

TEST_F(SampleJobInfoTest, StoredSpecialPagesLeadTheHeaderWithTheirTicket)
{
    // The cover, the insert and the page override share this one medium, so its colour and type
    // can appear in the ticket more than once.
    const QvTest::SummaryMedia a4Thick = {2, 2, 1, 0, 0, 0, 0}; // A4, blue, thick
    const std::vector<BYTE> summary = QvTest::CSpecialPagesSummaryWriter()
                                          .Cover(true, 0, 1, a4Thick)
                                          .Insert(0, 2, 5, a4Thick)
                                          .PageOverride(2, 3, 4, a4Thick) // long-edge duplex
                                          .Bytes(8283);
    // The summary is binary, so it is passed with its length and not as an option text.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionBytes("SpecialPagesSummary", summary.data(),
                                                    static_cast<DWORD>(summary.size())),
              S_OK);
    Set({{"pfsst_MPIF_SpecialPages", "ON"}});
    const std::string header = JobControl(true);
    // The ticket is all that stands before the first universal exit. Without this check a missing
    // exit would make the whole header pass for the ticket.
    const size_t uel = header.find("\x1B%-12345X");
    ASSERT_NE(uel, std::string::npos);
    const std::string ticket = header.substr(0, uel);
    // With a start position of 0, rfind can match only at the very beginning, so nothing may come
    // before the XML declaration.
    EXPECT_EQ(ticket.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<mpif ", 0), 0u);
    // There is one line feed fewer than there are lines because the last line has no line end.
    EXPECT_EQ(std::count(ticket.begin(), ticket.end(), '\n'), 54); // the 55 lines
    // The searches include the line break and the tabs, so they check how deep an element is
    // nested as well as its text. Each proves one occurrence, not how many there are.
    EXPECT_NE(ticket.find("\r\n\t\t\t\t<media-color syntax=\"keyword\">blue</media-color>"),
              std::string::npos);
    EXPECT_NE(ticket.find("\r\n\t\t\t<cover-type syntax=\"keyword\">print-front</cover-type>"),
              std::string::npos);
    EXPECT_NE(ticket.find("\r\n\t\t\t\t\t<media-type syntax=\"keyword\">cardstock</media-type>"),
              std::string::npos);
    EXPECT_NE(ticket.find("\r\n\t\t\t\t<sides syntax=\"keyword\">two-sided-long-edge</sides>"),
              std::string::npos);
    // The closing tag with the CR LF before it is 2 + 7 = 9 characters. Comparing the last nine
    // shows that the universal exit follows the tag directly.
    EXPECT_EQ(ticket.substr(ticket.size() - 9), "\r\n</mpif>");
}

} // namespace
