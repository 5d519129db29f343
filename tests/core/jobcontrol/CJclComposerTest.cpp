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
#include "platform/emu/EmuTime.h"
#include "tests/core/jobcontrol/FixedClock.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "tests/core/jobcontrol/SampleJobFixture.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"
#include "tests/support/PclInterpreter.h"
#include "tools/jobstart/RenderJobStart.h"
#include "tools/sample/SamplePrinter.h"
#include "tests/support/ByteDiff.h"

namespace {

using namespace Qvpf;

// Fails at the first byte where the two differ, showing it and what follows.
void ExpectSameBytes(std::string_view actual, std::string_view expected)
{
    // SameBytes() takes the expected bytes first while this function takes the actual ones first,
    // so the arguments cross over here. EXPECT rather than ASSERT lets a caller go on to its
    // trailer and interpreter checks after a difference.
    EXPECT_TRUE(QvTest::SameBytes(expected, actual));
}

// Nine bytes, ESC and eight characters. The hex escape stops at the percent sign, which is no hex
// digit, so ESC stays a byte of its own. Expected texts put the first @PJL directly behind it,
// with no line end between.
constexpr std::string_view kUel = "\x1B%-12345X"; // universal exit, no terminator
// The comments of PCL XL headers at the fixtures' clock, 7 March 2025 14:05:09.
constexpr std::string_view kDateTime = "@PJL COMMENT DATE=03/07/2025\n@PJL COMMENT TIME=14:05:09\n";

// Runs the composer over scripted options and a record that a test can change between calls.
// Header() and Trailer() build a new composer each time over the same three members, so a change
// to m_settings or m_record shows in the next call without any reset.
class CJclComposerTest : public testing::Test
{
protected:
    // Gives each test the same start: a fixed clock, two options and three record entries. PDLKind
    // is left out on purpose of the shared part, so a test that wants another language than
    // PostScript has to set it before it calls Header(). A failed ASSERT here keeps googletest
    // from running the test body.
    void SetUp() override
    {
        // The PCL XL headers hold the time to the second, so the clock must stand still before the
        // first header is made or the expected text could not be a constant.
        QvTest::SetFixedClock();
        m_settings.options = {{"BannerSheet", "StartPage"}, {"JobID", "J-42"}};
        ASSERT_TRUE(m_record.SetText(JobInfoId::kMailAddress, "ops@example.com"));
        ASSERT_TRUE(m_record.SetText(JobInfoId::kHostAddressText, "@HSAD=192.0.2.7"));
        ASSERT_TRUE(m_record.SetText(JobInfoId::kUserName, "alice"));
    }
    // Makes a header into an empty string. The check is an EXPECT because ASSERT macros return
    // without a value and so cannot stand in a function that returns a string; on failure the
    // caller still gets what was written and compares it.
    std::string Header()
    {
        std::string out;
        // The composer gets the addresses of the fixture's members and lives for this one call, so
        // it never outlasts them.
        CJclComposer composer(&m_settings, &m_record, m_sheets);
        EXPECT_TRUE(composer.MakeJclHeader(out));
        return out;
    }
    // Makes the trailer with a composer of its own, so nothing a header's composer kept in itself
    // can reach it. What the two have in common is the settings, the record and the sheet count.
    std::string Trailer()
    {
        std::string out;
        CJclComposer composer(&m_settings, &m_record, m_sheets);
        EXPECT_TRUE(composer.MakeJclTrailer(out));
        return out;
    }

    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
    // Zero at the start of each test, as googletest builds a new fixture per test, and handed to
    // the composers of both Header() and Trailer().
    int32_t m_sheets = 0;
};

// The base case of the long list. PDLKind "PCL" gives lines that end in a bare LF, the date and
// time comments, and a switch to PCLXL. The other tests of this fixture vary one of these or add
// to them.
TEST_F(CJclComposerTest, PclXlHeaderAndTrailer)
{
    // The option is matched with its case: "PCL" gives PCL XL, while "pcl" falls through to
    // PostScript, as the test of the unknown kinds shows.
    m_settings.options["PDLKind"] = "PCL";
    // The string_view constant is turned into a std::string first, since + does not join a
    // string_view with a literal. The literals after it are merged by the compiler into one, which
    // is why a + is needed just around kDateTime.
    const std::string header = std::string(kUel) + // universal exit; the next line follows
                               "@PJL SET STRINGCODESET=CP1252\n" +  // the ANSI code page
                               std::string(kDateTime) +             // the date and time comments
                               "@PJL JOB MODE=PRINTER\n"            // job mode
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n" // entry 3
                               "@PJL SET RENDERMODE=GRAYSCALE\n"    // no OutputColor
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\n"  // JobID setting
                               "@PJL SET JOBATTR=\"@BANR=START\"\n" // BannerSheet
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n" // entry 21
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"               // entry 8 unset
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"       // entry 15, raw
                               "@PJL SET JOBATTR=\"@FOLD=OFF\"\n"             // no fold setting
                               "@PJL ENTER LANGUAGE=PCLXL\n";                 // language switch
    ExpectSameBytes(Header(), header);
    // A trailer is the universal exit and the end-of-job line, with the line end of the job's
    // language: LF here, CR LF for PostScript.
    const std::string trailer = std::string(kUel) + "@PJL EOJ\n";
    ExpectSameBytes(Trailer(), trailer);
    // Header, a blank PCL XL session and trailer together form a whole job. Comparing bytes shows
    // that the text is the agreed one; this shows that the interpreter also accepts it and gets
    // from the language switch back out to the trailer.
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + trailer);
}

// Same settings and same line order as the PCL XL case, with LF line ends. Two things differ: no
// date and time comments, and RDK in the language switch. The interpreter is not run, since the
// session it would need is a PCL XL one.
TEST_F(CJclComposerTest, RdkHeaderRunsTheLongListWithoutTheComments)
{
    m_settings.options["PDLKind"] = "RDK";
    ExpectSameBytes(Header(), std::string(kUel) +
                                  "@PJL SET STRINGCODESET=CP1252\n@PJL JOB MODE=PRINTER\n"
                                  "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                                  "@PJL SET RENDERMODE=GRAYSCALE\n"
                                  "@PJL SET JOBATTR=\"@JCID=J-42\"\n"
                                  "@PJL SET JOBATTR=\"@BANR=START\"\n"
                                  "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n"
                                  "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                                  "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                                  "@PJL SET JOBATTR=\"@FOLD=OFF\"\n"
                                  "@PJL ENTER LANGUAGE=RDK\n");
    ExpectSameBytes(Trailer(), std::string(kUel) + "@PJL EOJ\n");
}

// PostScript is what the composer falls back to, so "PS", a kind in the wrong case, an empty kind
// and no kind at all must give the same bytes. Lines end in CR LF, there is no @FOLD line, and an
// empty job-information block stands before the language switch.
TEST_F(CJclComposerTest, PostScriptHeaderForPsMissingAndUnknownKinds)
{
    // The short list: the raw attribute right after the identifier, the banner and the login
    // user later.
    const std::string header = std::string(kUel) +
                               "@PJL SET STRINGCODESET=CP1252\r\n@PJL JOB MODE=PRINTER\r\n"
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\r\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\r\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\r\n"
                               "@PJL SET RENDERMODE=GRAYSCALE\r\n"
                               "@PJL SET JOBATTR=\"@BANR=START\"\r\n"
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\r\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\r\n"
                               "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                               "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                               "@PJL COMMENT QVJOBINFO END\r\n"
                               "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n";
    // The null pointer stands for a feature that is not in the settings, as opposed to one set to
    // an empty string. It needs the cast because a bare nullptr has a type of its own and the
    // list's element type could then not be deduced.
    for (const char* kind : {"PS", "pcl", "", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(kind != nullptr ? kind : "(missing)");
        if (kind != nullptr)
            m_settings.options["PDLKind"] = kind;
        else
            m_settings.options.erase("PDLKind");
        // A local count, so that the extra composer below leaves the fixture's own untouched.
        int32_t sheets = 0;
        // The kind is asked of a composer that has made no header yet, so it must be known without
        // MakeJclHeader() having run.
        EXPECT_EQ(CJclComposer(&m_settings, &m_record, sheets).PdlKind(), kPdlPostScript);
        ExpectSameBytes(Header(), header);
        ExpectSameBytes(Trailer(), std::string(kUel) + "@PJL EOJ\r\n");
    }
}

// Covers two ways in which lines drop out: a fax job, which leaves out lines a print job has, and
// settings and a record with almost nothing in them, where a line without a value is left out
// whole instead of being written empty.
TEST_F(CJclComposerTest, FaxJobAndEmptySettingsLeaveOnlyTheirLines)
{
    m_settings.options["PDLKind"] = "PCL";
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "Fax"));
    // The entry holds finished PJL text with its own line end, and the header takes it over as it
    // stands. It lands after the host address, the place of entry 22 in the list.
    ASSERT_TRUE(m_record.SetText(JobInfoId::kFaxLines, "@PJL SET JOBATTR=\"@DESE=0123\"\n"));
    // Compared with the print job of the same settings, the job mode becomes DIRECTFAX and the
    // render mode, banner and fold lines are gone, although BannerSheet is still "StartPage".
    const std::string header = std::string(kUel) + "@PJL SET STRINGCODESET=CP1252\n" +
                               std::string(kDateTime) +
                               "@PJL JOB MODE=DIRECTFAX\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\n"
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                               "@PJL SET JOBATTR=\"@DESE=0123\"\n" // entry 22
                               "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(Header(), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + Trailer());

    // Nothing set: the frame, with the lines that unknown settings still give.
    QvTest::CJobSettingsMgr none;
    // The kind is the single option set, so that the long list is run; with no kind the short
    // PostScript list would be tested instead.
    none.options["PDLKind"] = "PCL";
    JobInfoBlock empty;
    // A new record already carries the login user, so the name has to be emptied for the @LUNA
    // line to go away.
    ASSERT_TRUE(empty.SetText(JobInfoId::kUserName, ""));
    // The string starts with some text to show that MakeJclHeader() appends. A composer that
    // assigned to its argument would lose "ticket", which the expected text has in front of the
    // universal exit.
    std::string out = "ticket";
    int32_t sheets = 0;
    ASSERT_TRUE(CJclComposer(&none, &empty, sheets).MakeJclHeader(out));
    ExpectSameBytes(out, "ticket" + std::string(kUel) + "@PJL SET STRINGCODESET=CP1252\n" +
                             std::string(kDateTime) +
                             "@PJL JOB MODE=PRINTER\n@PJL SET RENDERMODE=GRAYSCALE\n"
                             "@PJL SET JOBATTR=\"@NLPP=1\"\n@PJL SET JOBATTR=\"@FOLD=OFF\"\n"
                             "@PJL ENTER LANGUAGE=PCLXL\n");
}

// Sets the image, output and copy options together and checks where their lines fall in the PCL XL
// list, then switches the language over the same settings to see which lines the RDK and
// PostScript lists keep.
TEST_F(CJclComposerTest, ImageOutputAndCommentLinesInHeaderOrder)
{
    // In a PCL XL header the document name gives the DNAME comment, which follows the date and
    // time.
    ASSERT_TRUE(m_record.SetText(JobInfoId::kDocumentName, "Site plan.pdf"));
    // The first entry names std::pair and so fixes the element type; the braces after it are
    // converted to it. The order here is of no account: PJLOutputBin is set after the image
    // options, yet its OUTBIN line comes before RESOLUTION, because the order is the composer's.
    for (const auto& [feature, option] : {std::pair{"PDLKind", "PCL"},
                                          {"pfsst_ImagerType", "Kelos"},
                                          {"ImageAdjustmentMode", "Recommended"},
                                          {"OutputColor", "Auto"},
                                          {"ImageQuality", "Standard"},
                                          {"ImageType", "Standard"},
                                          {"Screen", "Auto"},
                                          {"GuaranteePrint", "Off"},
                                          {"HalftonePrint", "On"},
                                          {"DualColorMode", "LightNess"},
                                          {"TreatImageAsNaturalPicture", "Off"},
                                          {"PJLOutputBin", "SIDETRAY"},
                                          {"PageOrder", "BackToFront"},
                                          {"Copies", "2"},
                                          {"PJLCollate", "Off"},
                                          {"GradationCorrection", "On"},
                                          {"FernlowPrint", "Off"},
                                          {"pfsst_MixSizeSettingPattern", "Second"},
                                          {"FitToOrientation", "Off"},
                                          {"EnableMixSizePrint", "True"},
                                          {"BindPosition", "Pattern1"},
                                          {"OutputOption", "FaceDown"},
                                          {"InterposerPaperType", "TabStock"},
                                          {"Sharpness", "High"}})
        m_settings.options[feature] = option;
    // Some of the values can be followed from the list above: BackToFront gives @PODR=INVERSE,
    // Copies "2" with PJLCollate "Off" puts the 2 in COPIES and leaves QTY at 1, and Sharpness
    // "High" gives @IDFT=4. FernlowPrint "Off" shows nowhere, as the eco mode line belongs to RDK.
    const std::string header = std::string(kUel) + "@PJL SET STRINGCODESET=CP1252\n" +
                               "@PJL COMMENT DATE=03/07/2025\n" // month first
                               "@PJL COMMENT TIME=14:05:09\n"
                               "@PJL COMMENT DNAME=Site plan.pdf\n" // entry 2, checked
                               "@PJL JOB MODE=PRINTER\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                               "@PJL SET RENDERMODE=COLOR\n"
                               "@PJL SET JOBATTR=\"@JCID=J-42\"\n"
                               "@PJL SET JOBATTR=\"@BANR=START\"\n"
                               "@PJL SET JOBATTR=\"@JCRQ=ops@example.com\"\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                               "@PJL SET OUTBIN=SIDETRAY\n" // output bin, page order
                               "@PJL SET JOBATTR=\"@PODR=INVERSE\"\n"
                               "@PJL SET JOBATTR=\"@FOLD=OFF\"\n"
                               "@PJL SET COPIES=2\n" // the driver collates nothing
                               "@PJL SET QTY=1\n"
                               "@PJL SET SLIPSHEET=OFF\n"
                               "@PJL SET RESOLUTION=600\n" // Kelos, Standard, colour, no guarantee
                               "@PJL SET BITSPERPIXEL=8\n"
                               "@PJL SET IMAGEADAPT=ON\n"
                               "@PJL SET JOBATTR=\"@DRDM=RASTER\"\n"
                               "@PJL SET JOBATTR=\"@TSCR=5\"\n" // block rule B1, X
                               "@PJL SET JOBATTR=\"@GSCR=5\"\n"
                               "@PJL SET JOBATTR=\"@ISCR=5\"\n"
                               "@PJL SET JOBATTR=\"@TCPR=24\"\n" // image type Standard: L, LI
                               "@PJL SET JOBATTR=\"@GCPR=24\"\n"
                               "@PJL SET JOBATTR=\"@ICPR=25\"\n"
                               "@PJL SET JOBATTR=\"@TUCR=24\"\n"
                               "@PJL SET JOBATTR=\"@GUCR=24\"\n"
                               "@PJL SET JOBATTR=\"@IUCR=25\"\n"
                               "@PJL SET JOBATTR=\"@GREN=ON\"\n"
                               "@PJL SET JOBATTR=\"@MSDA=OFF\"\n" // no fit to orientation
                               "@PJL SET JOBATTR=\"@FACE=DOWN\"\n"
                               "@PJL SET JOBATTR=\"@TABD=LEFT\"\n"
                               "@PJL SET JOBATTR=\"@IDFT=4\"\n"
                               "@PJL ENTER LANGUAGE=PCLXL\n";
    ExpectSameBytes(Header(), header);
    // The image lines are read by the interpreter too, so a golden line it could not take would
    // fail here even if the composer wrote it just so.
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + Trailer());

    // RDK: no comments, the eco mode after the resolution; PostScript: the mixed-size direction
    // and the face only, before the job-information block.
    m_settings.options["PDLKind"] = "RDK";
    // Added for the RDK header and left in place afterwards, so the PostScript header below is
    // made with it as well.
    m_settings.options["GraphicsMode"] = "General";
    const std::string rdk = Header();
    // The document name is still in the record, so this also shows that RDK drops the DNAME
    // comment and not just the date and time.
    EXPECT_EQ(rdk.find("@PJL COMMENT"), std::string::npos);
    // One search text spans three neighbouring lines, so it fails if the eco mode is missing, has
    // another value or stands anywhere but between @DRDM and @TSCR.
    EXPECT_NE(rdk.find("@DRDM=RASTER\"\n@PJL SET JOBATTR=\"@EMOD=OFF\"\n@PJL SET "
                       "JOBATTR=\"@TSCR=5\"\n"),
              std::string::npos)
        << rdk;
    m_settings.options["PDLKind"] = "PS";
    const std::string ps = Header();
    // The search text runs on into the VERSION comment, which pins both the order of the two lines
    // and that nothing stands between them and the job-information block. The CR LF line ends are
    // checked along with it.
    EXPECT_NE(ps.find("@PJL SET JOBATTR=\"@MSDA=OFF\"\r\n@PJL SET JOBATTR=\"@FACE=DOWN\"\r\n@PJL "
                      "COMMENT QVJOBINFO VERSION="),
              std::string::npos)
        << ps;
    // Each of these stood in the PCL XL header above, and their settings have not changed, so
    // their absence comes from the language alone.
    for (const char* key : {"RESOLUTION", "@TSCR", "OUTBIN", "COPIES", "GREN", "TABD", "IDFT"})
        EXPECT_EQ(ps.find(key), std::string::npos) << key;
    QvEmu::SetTimeZoneBias(std::nullopt);
}

// Making a header has a side effect on the settings manager and making a trailer has none. The
// count is read after each step, so the order of the two calls matters: a trailer first would
// leave nothing to tell them apart by.
TEST_F(CJclComposerTest, OnlyTheHeaderRefreshesTheConstraintStates)
{
    (void)Header();
    // Goes from 0 to 1 with the header, so one header refreshes the states once and not once per
    // line.
    EXPECT_EQ(m_settings.cstHandlerBuilds, 1);
    (void)Trailer();
    // Still 1: a refresh by the trailer would have made it 2.
    EXPECT_EQ(m_settings.cstHandlerBuilds, 1);
    // Without a manager or record the composer still writes the frame, for PostScript, in
    // grayscale.
    std::string out;
    int32_t sheets = 0;
    // Both pointers may be null. With no settings there is no PDLKind, so the PostScript list is
    // run; the job ID, host address, banner, mail and user lines have no value and drop out, while
    // @NLPP=1 and the grayscale mode are written as defaults.
    ASSERT_TRUE(CJclComposer(nullptr, nullptr, sheets).MakeJclHeader(out));
    ExpectSameBytes(out, std::string(kUel) +
                             "@PJL SET STRINGCODESET=CP1252\r\n@PJL JOB MODE=PRINTER\r\n"
                             "@PJL SET JOBATTR=\"@NLPP=1\"\r\n"
                             "@PJL SET RENDERMODE=GRAYSCALE\r\n"
                             "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                             "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                             "@PJL COMMENT QVJOBINFO END\r\n"
                             "@PJL ENTER LANGUAGE=POSTSCRIPT\r\n");
}

using CSampleJobControlTest = QvTest::CSampleJobFixture;

// The sample's defaults as the tray, duplex and paper makers write them: automatic tray, one side,
// plain paper in the trays and the bypass.
constexpr std::string_view kSampleTrayLines = "@PJL SET JOBATTR=\"@TRCH=ON\"\n"
                                              "@PJL SET DUPLEX=OFF\n"
                                              "@PJL SET BINDING=LONGEDGE\n"
                                              "@PJL SET JOBATTR=\"@MSIP=NORMAL\"\n"
                                              "@PJL SET JOBATTR=\"@APSP=NORMAL\"\n";
// No toner saving (TonerSave "Off"), after the hold, user-name and job-name lines; the standard
// margins, as the sample has no Margins feature and does not shift for tab paper.
constexpr std::string_view kSampleTonerLines = "@PJL SET ECONOMODE=OFF\n"
                                               "@PJL SET JOBATTR=\"@IEXT=STANDARD\"\n";
// The accounting lines of the administrator's settings (accounting is on), nothing set.
constexpr std::string_view kSampleAccountLines =
    "@PJL SET JOBATTR=\"@JOEP=\"\n"  // no owner password
    "@PJL SET JOBATTR=\"@JOAD=\"\n"  // no domain ID
    "@PJL SET JOBATTR=\"@DAID=\"\n"; // no account ID
// The finishing makers: no finisher, no staple or punch, no fold or booklet.
constexpr std::string_view kSampleFinishingLines = "@PJL SET FINISH=NONE\n"
                                                   "@PJL SET STAPLE=NONE\n"
                                                   "@PJL SET PUNCH=NONE\n"
                                                   "@PJL SET JOBATTR=\"@FOLD=OFF\"\n"
                                                   "@PJL SET JOBATTR=\"@BKLT=OFF\"\n";
// The output bin and page order after the client name (PJLOutputBin "MAINTRAY"), the copies
// between the fold and booklet makers (one copy, collated by the device).
constexpr std::string_view kSampleOutputLines = "@PJL SET OUTBIN=MAINTRAY\n"
                                                "@PJL SET JOBATTR=\"@PODR=NORMAL\"\n";
// Kept apart from kSampleFinishingLines because SampleHeader() puts these lines into the middle of
// that block, so a test that replaces the finishing lines need not repeat them.
constexpr std::string_view kSampleCopiesLines = "@PJL SET COPIES=1\n@PJL SET QTY=1\n";
// Gradation off (GradationCorrection "Off") after the sequence number; after the paper colour the
// mixed-size direction, the face (OutputOption "Auto" without coil punching), the tab and the
// sharpness level (Sharpness "Medium").
constexpr std::string_view kSampleGradationLines = "@PJL SET JOBATTR=\"@GREN=OFF\"\n";
// The counterparts of lines that the image test sees with other values: FaceDown gives @FACE=DOWN
// there, and Sharpness "High" gives 4 where "Medium" gives 3.
constexpr std::string_view kSampleOptionLines = "@PJL SET JOBATTR=\"@MSDA=OFF\"\n"
                                                "@PJL SET JOBATTR=\"@FACE=OFF\"\n"
                                                "@PJL SET JOBATTR=\"@TABD=OFF\"\n"
                                                "@PJL SET JOBATTR=\"@IDFT=3\"\n";
// The paper colour's comment block, last before the language switch (PaperColor "White").
constexpr std::string_view kSampleColourLines =
    "@PJL COMMENT BVKbegin\n"
    "@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"White\";\n"
    "@PJL COMMENT BVKend\n";
// The closing group: no device-side preview, no booklet, the line weight unchanged.
constexpr std::string_view kSampleClosingLines = "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                                                 "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                                                 "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                                                 "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                                                 "@PJL SET JOBATTR=\"@LWAD=0\"\n";

// What a header of the sample printer holds beside its fixed lines, in the composer's order.
struct CSampleLines
{
    // Empty for a plain print job. A secure job fills it from HOLD to USERNAME, a sample print
    // with HOLD and JOBNAME.
    std::string held = {};                                       // hold, user and job names
    // A test that sets this member replaces the whole block, so it must repeat the default lines
    // it still expects, as the sample print does by starting from kSampleAccountLines.
    std::string accounting = std::string(kSampleAccountLines);   // owner password to document
    // The default is the banner line alone, from BannerSheet "Printer". A completion mail adds its
    // @JCRQ line after it, so a test with a mail has to give both.
    std::string notices = "@PJL SET JOBATTR=\"@BANR=DEVICE\"\n"; // banner sheet, completion mail
    // SampleHeader() looks for the @BKLT line in this text to place the copies, so a replacement
    // should keep that line.
    std::string finishing = std::string(kSampleFinishingLines);
    // Decides more than the last line: anything but "PCLXL" drops the comments at the top and adds
    // the @AOTB and @EMOD lines.
    std::string language = "PCLXL";
    // Left empty when the job has no document name, and used for PCLXL alone.
    std::string document = {};      // the document-name comment's name
    std::string codeSet = "CP1252"; // the ANSI code page
};

// The header of a print job of the sample printer: the login user first, the job owner and the
// client name after the host address, offset stacking, the tab shift and the sequence number
// before the paper colour.
std::string SampleHeader(const CSampleLines& lines)
{
    // PCL XL headers open with the date, time and document-name comments; RDK ones say the
    // barcode mode (BarcodeMode "Off") after the client name and switch the eco mode
    // (FernlowPrint "Off") after offset stacking.
    const bool pclXl = lines.language == "PCLXL";
    // Empty for RDK, so the job mode line then follows the code set directly.
    std::string comments = pclXl ? std::string(kDateTime) : std::string();
    // Without a name no DNAME line is expected at all, rather than one with nothing after the
    // equals sign.
    if (pclXl && !lines.document.empty())
        comments += "@PJL COMMENT DNAME=" + lines.document + "\n";
    // A copy, as the parameter is const and the copies are about to be inserted into the text.
    std::string finishing = lines.finishing;
    // Matches up to the equals sign, so the line is found whatever booklet value a test expects.
    const size_t booklet = finishing.find("@PJL SET JOBATTR=\"@BKLT=");
    // With the default block the result runs @FOLD=OFF, COPIES=1, QTY=1, @BKLT=OFF. If a test
    // gives no booklet line, find() returns npos, which insert() would reject with an exception,
    // so the copies go to the end instead.
    finishing.insert(booklet == std::string::npos ? finishing.size() : booklet, kSampleCopiesLines);
    // The order of the operands is the order the composer must keep. Among the later groups, the
    // colour block comes before the option and closing lines, and the language switch must be
    // last, since what follows it belongs to the page language.
    return std::string(kUel) + "@PJL SET STRINGCODESET=" + lines.codeSet + "\n" + comments +
           "@PJL JOB MODE=PRINTER\n"
           "@PJL SET JOBATTR=\"@LUNA=alice\"\n" + // the login user
           std::string(kSampleTrayLines) +
           lines.held + std::string(kSampleTonerLines) + lines.accounting + lines.notices +
           "@PJL SET JOBATTR=\"@NLPP=1\"\n"         // MultipleUp "None"
           "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n" // from QVDHLib.dll
           "@PJL SET JOBATTR=\"@JOAU=alice\"\n"     // the login owner
           "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n" +
           (pclXl ? "" : "@PJL SET JOBATTR=\"@AOTB=OFF\"\n") + std::string(kSampleOutputLines) +
           finishing +
           "@PJL SET JOBOFFSET=OFF\n" // OffsetStacking "None"
           "@PJL SET JOBATTR=\"@OCSN=0\"\n" +
           (pclXl ? "" : "@PJL SET JOBATTR=\"@EMOD=OFF\"\n") +
           "@PJL SET JOBATTR=\"@TABS=OFF\"\n"
           "@PJL SET JOBATTR=\"@MDOC=1\"\n" +
           std::string(kSampleGradationLines) + std::string(kSampleColourLines) +
           std::string(kSampleOptionLines) + std::string(kSampleClosingLines) +
           "@PJL ENTER LANGUAGE=" + lines.language + "\n";
}

// The sample printer with none of its settings changed, which is the base the other tests of this
// fixture differ from by a few members of CSampleLines.
TEST_F(CSampleJobControlTest, DefaultsGiveTheBannerAndTheHostAddress)
{
    // Empty braces take every default of CSampleLines, so this is the header with nothing held, no
    // document name and the code set CP1252.
    const std::string header = SampleHeader({}); // PDLKind "PCL", BannerSheet "Printer"
    // JobControl() makes the header for true and the trailer for false.
    ExpectSameBytes(JobControl(true), header);
    // The record keeps the owner as user and machine in one text, while the header shows the two
    // parts on separate lines, @JOAU=alice and @CNAM=OFFICE7.
    EXPECT_EQ(m_job.Record().GetText(JobInfoId::kJobOwnerText), "alice@OFFICE7");
    EXPECT_EQ(m_job.Record().GetText(JobInfoId::kUserName), "alice");
    const std::string trailer = std::string(kUel) + "@PJL EOJ\n";
    ExpectSameBytes(JobControl(false), trailer);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + trailer);
}

// One address is sent in two code sets. The option string is UTF-8, and the header's encoding
// follows pfsst_PJLUTF8, which must also show in the STRINGCODESET line so that the printer reads
// the address as it was written.
TEST_F(CSampleJobControlTest, CompletionMailInTheRecordsEncoding)
{
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("MailNotify", "On"), S_OK);
    // The two bytes C3 AB are UTF-8 for U+00EB: the low five bits of C3 are 3 and the low six of
    // AB are 2B, and 3 times 40 hex plus 2B is EB. Code page 1252 has the same character at EB,
    // the one byte expected below.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("EMailAddress", "zo\xC3\xAB@example.com"),
              S_OK);
    // Without the UTF-8 switch the ANSI code page (1252) holds the e-diaeresis in one byte.
    const std::string header =
        SampleHeader({.notices = "@PJL SET JOBATTR=\"@BANR=DEVICE\"\n"
                                 "@PJL SET JOBATTR=\"@JCRQ=zo\xEB@example.com\"\n"});
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));

    // The settings of the first half stay in force, so the mail line is expected again, now with
    // both bytes C3 AB unchanged.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("pfsst_PJLUTF8", "On"), S_OK);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("BannerSheet", "None"), S_OK);
    // Goes to RDK as well, so the second header also covers the RDK form of the sample's lines,
    // with no comments and with @AOTB and @EMOD.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("PDLKind", "RDK"), S_OK);
    ExpectSameBytes(JobControl(true),
                    SampleHeader({.notices = "@PJL SET JOBATTR=\"@BANR=OFF\"\n"
                                             "@PJL SET JOBATTR=\"@JCRQ=zo\xC3\xAB@example.com\"\n",
                                  .language = "RDK",
                                  .codeSet = "UTF8"}));
}

// Staples need several settings that go together: the fitted unit, the finisher, the staple choice
// and the pattern. The result is a changed finishing block, while the rest of the header stays at
// the sample's defaults.
TEST_F(CSampleJobControlTest, TwoStaplesAtTheLeftWithTheFinisherFitted)
{
    // The ASSERT ends the test at the first setting the manager refuses and names the feature,
    // since a header made from half of them would only give a confusing difference.
    for (const auto& [feature, option] :
         {std::pair{"FinisherUnit", "Installed"}, std::pair{"Finisher", "CFinisher"},
          std::pair{"Staple", "DualLeft"}, std::pair{"StapleInMenu", "Staple2"},
          std::pair{"2Staple", "P_L_L_T"}})
        ASSERT_EQ(m_job.Manager().SetCurrentOptionString(feature, option), S_OK) << feature;
    // The staple adds a line, @STLL, between STAPLE and PUNCH. The block still ends with the
    // booklet line, so SampleHeader() finds its place for the copies.
    const std::string header =
        SampleHeader({.finishing = "@PJL SET FINISH=ON\n"                // a staple is set
                                   "@PJL SET STAPLE=LEFTDUAL\n"          // the pattern's left edge
                                   "@PJL SET JOBATTR=\"@STLL=STAPLE\"\n" // with staples
                                   "@PJL SET PUNCH=NONE\n"               // PunchHoleInMenu "None"
                                   "@PJL SET JOBATTR=\"@FOLD=OFF\"\n"    // FoldingType "Off"
                                   "@PJL SET JOBATTR=\"@BKLT=OFF\"\n"}); // PageLayout "None"
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
}

// Whole headers of the composer over the real manager, with the settings of the case only.
TEST(CJclComposerFamiliesTest, FinishingAndColourHeadersReadByTheInterpreter)
{
    // The first case is about finishing: SheetsPerSubsets "12" gives @BKDN=12, PunchHoleInMenu
    // "2Hole" gives @PNHN=TWO and Strength "Stronger" gives @SQFD=LEVEL5. The second is about
    // colour, where a density setting is written with 3 added: cyan high 2 gives @AJCH=5, magenta
    // middle -2 gives @AJMM=1, black low 3 gives @AJKL=6, and the nine that are not set give 3.
    const struct
    {
        QvTest::MakerSettings settings;
        // Leaves out the opening and closing lines, which the loop adds, so a case lists just what
        // its settings bring about.
        std::string lines; // between the job mode and the language switch
    } cases[] = {
        {{{"PDLKind", "PCL"},
          {"Finisher", "GAFinisher"},
          {"PunchHoleInMenu", "2Hole"},
          {"2Staple", "P_T_L_R"},
          {"StapleInMenu", "Stapless1"},
          {"1Staple", "P_TL_L_TR"},
          {"PageLayout", "Booklet"},
          {"BookletFinishing", "FoldAndStaple"},
          {"Divide", "CustomSubsets"},
          {"SheetsPerSubsets", "12"},
          {"BindEdge", "LeftTop"},
          {"FoldingBookletFinishingCrease", "Crease"},
          {"Crease", "DoubleGateFold"},
          {"ImagePosition", "PrintOutside"},
          {"CreaseOrientation", "AlongLongEdge"},
          {"BindEdge_Crease_ZFoldHalfSheet", "LeftTop"},
          {"SquareFold", "On"},
          {"Strength", "Stronger"}},
         "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
         "@PJL SET JOBATTR=\"@TRCH=OFF\"\n" // the public DEVMODE's tray number
         "@PJL SET DUPLEX=ON\n@PJL SET BINDING=SHORTEDGE\n"
         "@PJL SET RENDERMODE=GRAYSCALE\n"
         "@PJL SET JOBATTR=\"@NLPP=1\"\n"
         "@PJL SET FINISH=ON\n@PJL SET STAPLE=TOPLEFT\n@PJL SET JOBATTR=\"@STLL=STAPLELESS\"\n"
         "@PJL SET PUNCH=TOP\n@PJL SET JOBATTR=\"@PNHN=TWO\"\n"
         "@PJL SET JOBATTR=\"@FOLD=DOUBLEGATECREASEOUTSIDE\"\n@PJL SET FEEDDIRECTION=LEF\n"
         "@PJL SET JOBATTR=\"@BKSG=LEFT\"\n@PJL SET JOBATTR=\"@BKLT=MANUALDIVIDE\"\n"
         "@PJL SET JOBATTR=\"@BKDN=12\"\n@PJL SET JOBATTR=\"@SQFD=LEVEL5\"\n"
         "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n"
         "@PJL SET JOBATTR=\"@DIBB=LEFT\"\n@PJL SET JOBATTR=\"@DIBK=MANUALDIVIDE\"\n"}, // a
                                                                                        // finished
                                                                                        // booklet
        {{{"PDLKind", "PCL"},
          {"InputBin", "Auto"},
          {"OutputColor", "Auto"},
          {"TonerSave", "CustomSet"},
          {"TonerSaveReductionRate", "35"},
          {"AdjustColorBalance", "On"},
          {"HighDensity_Cyan", "2"},
          {"MiddleDensity_Magenta", "-2"},
          {"LowDensity_Black", "3"},
          {"Trapping", "On"},
          {"TextSmoothing", "On"},
          {"GrayGuaranteed", "TextGraphic"},
          {"pfsst_ImagerType", "KelosV2"},
          {"PaperType", "Coated2"},
          {"PaperColor", "Ivory"}},
         "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
         "@PJL SET JOBATTR=\"@TRCH=ON\"\n@PJL SET DUPLEX=OFF\n@PJL SET BINDING=LONGEDGE\n"
         "@PJL SET JOBATTR=\"@APSP=COATEDPAPER2\"\n"
         "@PJL SET RENDERMODE=COLOR\n@PJL SET ECONOMODE=ON\n@PJL SET REDUCTIONRATE=35\n"
         "@PJL SET JOBATTR=\"@AJCH=5\"\n@PJL SET JOBATTR=\"@AJCM=3\"\n"
         "@PJL SET JOBATTR=\"@AJCL=3\"\n@PJL SET JOBATTR=\"@AJMH=3\"\n"
         "@PJL SET JOBATTR=\"@AJMM=1\"\n@PJL SET JOBATTR=\"@AJML=3\"\n"
         "@PJL SET JOBATTR=\"@AJYH=3\"\n@PJL SET JOBATTR=\"@AJYM=3\"\n"
         "@PJL SET JOBATTR=\"@AJYL=3\"\n@PJL SET JOBATTR=\"@AJKH=3\"\n"
         "@PJL SET JOBATTR=\"@AJKM=3\"\n@PJL SET JOBATTR=\"@AJKL=6\"\n"
         "@PJL SET JOBATTR=\"@TRAP=ON\"\n@PJL SET JOBATTR=\"@TGRT=ON\"\n"
         "@PJL SET JOBATTR=\"@NLPP=1\"\n"
         "@PJL SET JOBATTR=\"@FOLD=OFF\"\n" // no booklet line: no layout and no division
         "@PJL SET JOBATTR=\"@GRGU=TEXTGRAPHICS\"\n"
         "@PJL COMMENT BVKbegin\n@PJL COMMENT OID_ATT_DEFAULT_MEDIUM_COLOUR \"Ivory\";\n"
         "@PJL COMMENT BVKend\n"},
    };
    // There is no fixture here to do it, and it must come before the loop because each record
    // built there takes up the login user for its @LUNA line.
    QvEmu::SetUserName(u"alice"); // the fresh record's login user
    QvTest::SetFixedClock();
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The cases have no names, so a failure is told apart by its index, 0 for finishing and 1
        // for colour.
        SCOPED_TRACE(i);
        // A new context per case keeps the finishing settings of the first out of the second.
        QvTest::CMakerContext context(cases[i].settings);
        // Checked before Manager() is used, so that a context that failed to set up ends the test
        // with a plain message.
        ASSERT_TRUE(context.Ready());
        JobInfoBlock record;
        // Other than zero, unlike in the other tests that build a composer themselves, and shared
        // by the header's and the trailer's composer.
        int32_t sheets = 4;
        std::string header;
        ASSERT_TRUE(CJclComposer(&context.Manager(), &record, sheets).MakeJclHeader(header));
        // Both cases are PCL XL print jobs, so the frame with the date comments and the switch to
        // PCLXL can be the same for both.
        const std::string expected = std::string(kUel) + "@PJL SET STRINGCODESET=CP1252\n" +
                                     std::string(kDateTime) + "@PJL JOB MODE=PRINTER\n" +
                                     cases[i].lines + "@PJL ENTER LANGUAGE=PCLXL\n";
        ExpectSameBytes(header, expected);
        std::string trailer;
        // A second composer over the same manager and record makes the trailer. Its bytes are not
        // compared here; it is there to complete the job for the interpreter.
        ASSERT_TRUE(CJclComposer(&context.Manager(), &record, sheets).MakeJclTrailer(trailer));
        QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + trailer);
    }
}

// A held job with a passcode, billed to an account and a billing ID. It shows that the secure
// print's user goes into USERNAME while @LUNA stays the login user alice, and that the banner is
// switched off although BannerSheet still says "Printer".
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
    // The two secrets are expected as ScrambleToBase64() gives them, not as literals. So this pins
    // which settings pass through it and on which lines they land, but not the encoded form
    // itself. The billing ID adds @ACID and @ACEP behind the three account lines.
    const std::string header =
        SampleHeader({.held = "@PJL SET HOLD=STORE\n"
                              "@PJL SET HOLDTYPE=PRIVATE\n"
                              "@PJL SET HOLDENCRYPTKEY=\"" +
                              ScrambleToBase64("4711") +
                              "\"\n"
                              "@PJL SET USERNAME=\"u-17\"\n",
                      .accounting = "@PJL SET JOBATTR=\"@JOEP=\"\n"
                                    "@PJL SET JOBATTR=\"@JOAD=\"\n"
                                    "@PJL SET JOBATTR=\"@DAID=ACC1\"\n"
                                    "@PJL SET JOBATTR=\"@ACID=BILL7\"\n"
                                    "@PJL SET JOBATTR=\"@ACEP=" +
                                    ScrambleToBase64("bill-pw") + "\"\n",
                      .notices = "@PJL SET JOBATTR=\"@BANR=OFF\"\n"}); // a secure job, no banner
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
}

// The document name comes from a job really started at the spooler. It must turn up in three
// places: the DNAME comment at the top, JOBNAME after the proof hold, and @ACNA as the last
// accounting line.
TEST_F(CSampleJobControlTest, SamplePrintOfANamedDocument)
{
    // Not const, because DOC_INFO_1W takes a pointer to writable characters, which data() gives
    // for a non-const string only.
    std::u16string document = u"Quarterly report.docx";
    // The sample printer's port is a file in C:\Jobs.
    (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
    // Just the document name is given; the output file and the data type stay null.
    DOC_INFO_1W doc{document.data(), nullptr, nullptr};
    // Returns the job's number, or 0 on failure, which is why the check below compares with 0 and
    // shows GetLastError().
    const DWORD jobId = StartDocPrinterW(m_printer.Get(), 1, reinterpret_cast<LPBYTE>(&doc));
    ASSERT_NE(jobId, 0u) << GetLastError();
    // Tells the job about its spooler number, and must come before the header is made for the
    // document name to be known.
    m_job.StartDoc(jobId);
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("JobType", "SamplePrint"), S_OK);
    // The accounting block is the default one with a line added, since naming the document changes
    // none of the three lines before it.
    const std::string header =
        SampleHeader({.held = "@PJL SET HOLD=PROOF\n"
                              "@PJL SET JOBNAME=\"Quarterly report.docx\"\n",
                      .accounting = std::string(kSampleAccountLines) +
                                    "@PJL SET JOBATTR=\"@ACNA=Quarterly report.docx\"\n",
                      .document = "Quarterly report.docx"});
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
    // The spooler job stays open until the header and the trailer have both been made, and is
    // closed last.
    EXPECT_TRUE(EndDocPrinter(m_printer.Get()));
}

// A fax drops so much of the sample's header that SampleHeader() cannot describe it, so the text
// is written out in full.
TEST_F(CSampleJobControlTest, FaxJobWithTheUserInterfacesLines)
{
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("JobType", "Fax"), S_OK);
    // The entry's first line ends in a line feed and its second does not. The expected header has
    // the first, after @TXHE, and no trace of "@PJL COMMENT CUT".
    ASSERT_TRUE(m_job.Record().SetText(JobInfoId::kFaxLines,
                                       "@PJL SET JOBATTR=\"@DESE=0123456\"\n@PJL COMMENT CUT"));
    // Against the print job, the tray, duplex, toner, banner, output bin, finishing and paper
    // colour lines are gone, and so are @FACE, @TABD and @IDFT. Four fax lines from RESOLUTION to
    // @TXHE come in, followed by the user interface's line and then the owner and client name.
    const std::string header = std::string(kUel) + "@PJL SET STRINGCODESET=CP1252\n" +
                               std::string(kDateTime) +
                               "@PJL JOB MODE=DIRECTFAX\n"
                               "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
                               "@PJL SET JOBATTR=\"@IEXT=STANDARD\"\n"
                               "@PJL SET JOBATTR=\"@JOEP=\"\n"
                               "@PJL SET JOBATTR=\"@JOAD=\"\n"
                               "@PJL SET JOBATTR=\"@DAID=\"\n"
                               "@PJL SET JOBATTR=\"@NLPP=1\"\n"
                               "@PJL SET JOBATTR=\"@HSAD=192.0.2.7\"\n"
                               "@PJL SET RESOLUTION=200\n"
                               "@PJL SET JOBATTR=\"@FARE=FINE\"\n"
                               "@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n"
                               "@PJL SET JOBATTR=\"@TXHE=ON\"\n"
                               "@PJL SET JOBATTR=\"@DESE=0123456\"\n"
                               "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
                               "@PJL SET JOBATTR=\"@CNAM=OFFICE7\"\n"
                               "@PJL SET COPIES=1\n" // fax jobs keep their copies
                               "@PJL SET QTY=1\n"
                               "@PJL SET JOBATTR=\"@GREN=OFF\"\n"
                               "@PJL SET JOBATTR=\"@MSDA=OFF\"\n"
                               "@PJL SET JOBATTR=\"@TPIC=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIND=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBB=OFF\"\n"
                               "@PJL SET JOBATTR=\"@DIBK=OFF\"\n"
                               "@PJL ENTER LANGUAGE=PCLXL\n"; // no LWAD
    ExpectSameBytes(JobControl(true), header);
    QVPF_EXPECT_PCL_RENDERS(header + QvTest::BlankPclXlSession() + JobControl(false));
}

TEST_F(CSampleJobControlTest, JobClientIdentifierFromTheFirstAdapter)
{
    // One adapter with one address, so the choice of the first adapter does not depend on the
    // machine the test runs on.
    const QvEmu::CEmuAdapter adapters[] = {{"eth0", 6, 0, true, {"192.0.2.7"}}};
    ASSERT_TRUE(QvEmu::SetAdapters(adapters));
    // Filled with zeros, and large enough: the 47 characters and their terminator take 48 of the
    // 64 bytes, so reading the array as a C string below ends inside it.
    std::array<char, 64> id{};
    ASSERT_TRUE(QvJobStart::GetJobClientIdA(m_printer.Get(), m_job.Manager(), id));
    // Only the first 15 characters are compared with a fixed text; the remaining 32 are checked by
    // the total length alone.
    EXPECT_EQ(std::string(id.data()).substr(0, 15), "0020000000001.1");
    EXPECT_EQ(std::string(id.data()).size(), 47u);
    // An older job monitor gets none.
    ASSERT_EQ(m_job.Manager().SetCurrentOptionString("JobMon_IF_Version", "255"), S_OK);
    // The printer, the adapter and the buffer are those of the call that worked, so the refusal
    // comes from the interface version. What the buffer holds afterwards is not looked at.
    EXPECT_FALSE(QvJobStart::GetJobClientIdA(m_printer.Get(), m_job.Manager(), id));
}

} // namespace
