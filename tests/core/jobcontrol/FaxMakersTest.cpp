// Tests of the fax, tab-shift and N-up makers in both line ends.
#include "core/jobcontrol/FaxMakers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::ExpectLines;

// Runs the fax, tab-shift and N-up makers over small tables of options and job types and compares
// the header lines they write. Options go into the settings manager, while the job type, the
// destination lines and the pages per sheet go into the JobInfoBlock, and the makers draw on both.
// The fax maker writes nothing for a normal print job, and the tab-shift maker nothing for a fax
// or a form. Destination lines arrive ready-made, so they are filtered rather than built.
TEST(FaxMakersTest, FaxSettingsAndTheDestinationLines)
{
    // The lines keep a fixed order: resolution, FARE, TRRE, TXHE, then the destinations. Fine and
    // Standard share 200 and differ in FARE alone. An option that is missing or has an unlisted
    // value, such as the report "Daily", leaves out its own line and the others stand. The text
    // "trailing" after the last line end is dropped.
    const struct
    {
        std::map<std::string, std::string> options;
        const char* jobType;
        std::string faxLines; // entry 22
        std::string lines;    // with "\n"; the fax lines take the maker's terminator
    } cases[] = {
        {{{"FaxResolution", "Fine"}, {"FaxPrintReport", "OnError"}, {"FaxSendMarker", "On"}},
         "Fax",
         "@PJL SET JOBATTR=\"@DESE=0123\"\n@PJL SET JOBATTR=\"@DENA=Ops\"\ntrailing",
         "@PJL SET RESOLUTION=200\n@PJL SET JOBATTR=\"@FARE=FINE\"\n"
         "@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n@PJL SET JOBATTR=\"@TXHE=ON\"\n"
         "@PJL SET JOBATTR=\"@DESE=0123\"\n@PJL SET JOBATTR=\"@DENA=Ops\"\n"},
        {{{"FaxResolution", "Standard"}, {"FaxPrintReport", "Always"}, {"FaxSendMarker", "Off"}},
         "Fax",
         "",
         "@PJL SET RESOLUTION=200\n@PJL SET JOBATTR=\"@FARE=NORMAL\"\n"
         "@PJL SET JOBATTR=\"@TRRE=ON\"\n@PJL SET JOBATTR=\"@TXHE=OFF\"\n"},
        {{{"FaxResolution", "Superfine400dpi"}, {"FaxPrintReport", "NoReport"}},
         "Fax",
         "\n",
         "@PJL SET RESOLUTION=400\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\n"
         "@PJL SET JOBATTR=\"@TRRE=OFF\"\n"},
        {{{"FaxResolution", "Superfine600dpi"}, {"FaxPrintReport", "Daily"}},
         "Fax",
         "",
         "@PJL SET RESOLUTION=600\n@PJL SET JOBATTR=\"@FARE=ULTRAFINE\"\n"},
        {{{"FaxResolution", "Fine"}, {"FaxSendMarker", "On"}},
         "NormalPrint",
         "@PJL SET JOBATTR=\"@DESE=1\"\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        QvTest::CJobSettingsMgr settings;
        settings.options = c.options;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        ASSERT_TRUE(record.SetText(JobInfoId::kFaxLines, c.faxLines));
        ExpectLines<CFaxMaker>(settings, record, c.lines);
    }
}

// Entry 22 comes from outside: only job-attribute lines reach the header, one command each.
TEST(FaxMakersTest, OnlyJobAttributeLinesOfTheDestinationsAreTaken)
{
    // The whole line must match: the prefix in capitals, an @ and a key without blanks, and one
    // quoted value that closes at the very end. The value may be empty or hold blanks and commas.
    // A carriage return left after the closing quote is enough to refuse the line.
    const struct
    {
        std::string line;
        bool taken;
    } cases[] = {
        {"@PJL SET JOBATTR=\"@DESE=0123\"", true},
        {"@PJL SET JOBATTR=\"@DESN=Ops Team, 2nd floor\"", true},
        {"@PJL SET JOBATTR=\"@DESE=\"", true},
        {"@PJL SET COPIES=999", false},
        {"@PJL ENTER LANGUAGE=POSTSCRIPT", false},
        {"not PJL at all", false},
        {"", false},
        {"@PJL SET JOBATTR=\"@DESE=\"0123\"\"", false},               // stray quotes
        {"@PJL SET JOBATTR=\"@DESE=0123\" @PJL SET COPIES=9", false}, // a second command
        {"@PJL SET JOBATTR=\"@DESE=0123 @PJL ENTER LANGUAGE=PCL\"", false},
        {"@PJL SET JOBATTR=\"@DESE=0123", false}, // no closing quote
        {"@PJL SET JOBATTR=\"@=0123\"", false},   // no key
        {"@PJL SET JOBATTR=\"@DE SE=0123\"", false},
        {"@PJL SET JOBATTR=\"DESE=0123\"", false},
        {"@PJL SET JOBATTR=\"@DESE=01\x1B%-12345X23\"", false},
        {"@PJL SET JOBATTR=\"@DESE=0123\"\r", false},
        {"@pjl set jobattr=\"@DESE=0123\"", false},
    };
    std::string lines;
    // The two leading lines come from the Fine option; the taken lines follow unchanged, in the
    // order they were given.
    std::string expected = "@PJL SET RESOLUTION=200\n@PJL SET JOBATTR=\"@FARE=FINE\"\n";
    for (const auto& c : cases) {
        lines += c.line + "\n";
        if (c.taken)
            expected += c.line + "\n";
    }
    QvTest::CJobSettingsMgr settings;
    settings.options = {{"FaxResolution", "Fine"}};
    JobInfoBlock record;
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "Fax"));
    ASSERT_TRUE(record.SetText(JobInfoId::kFaxLines, lines));
    ExpectLines<CFaxMaker>(settings, record, expected);
}

// In a double-byte code page a lead byte before the closing quote would take it as its trail.
TEST(FaxMakersTest, ALoneLeadByteBeforeTheClosingQuoteLeavesTheLineOut)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    QvTest::CJobSettingsMgr settings;
    JobInfoBlock record;
    ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "Fax"));
    // The refused line stands first, so the test also shows that reading goes on after it. 83 65
    // is a full character, which leaves the quote behind it free to close the value. The 65 is
    // written as an escape because a plain e is a hex digit and would be read as part of \x83.
    ASSERT_TRUE(record.SetText(JobInfoId::kFaxLines, "@PJL SET JOBATTR=\"@DENA=abc\x81\"\n"
                                                     "@PJL SET JOBATTR=\"@DENA=\x83\x65\"\n"));
    ExpectLines<CFaxMaker>(settings, record, "@PJL SET JOBATTR=\"@DENA=\x83\x65\"\n");
}

TEST(FaxMakersTest, TabShift)
{
    // Only the leading digits count, so "7mm" gives 7 and "mm" gives 0. Shift without any value
    // gives no line, and NoShift gives OFF although a value is set.
    const struct
    {
        const char* shift;
        const char* value;
        const char* jobType;
        const char* lines;
    } cases[] = {
        {"NoShift", "12", "NormalPrint", "@PJL SET JOBATTR=\"@TABS=OFF\"\n"},
        {"Shift", "12", "NormalPrint", "@PJL SET JOBATTR=\"@TABS=12\"\n"},
        {"Shift", "7mm", "SecurePrint", "@PJL SET JOBATTR=\"@TABS=7\"\n"},
        {"Shift", "mm", "NormalPrint", "@PJL SET JOBATTR=\"@TABS=0\"\n"},
        {"Shift", nullptr, "NormalPrint", ""},
        {nullptr, "12", "NormalPrint", ""},
        {"Shift", "12", "Fax", ""},
        {"NoShift", "12", "Form", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        QvTest::CJobSettingsMgr settings;
        if (c.shift != nullptr)
            settings.options["TabMarginShift"] = c.shift;
        if (c.value != nullptr)
            settings.options["TabMarginShiftValue"] = c.value;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        ExpectLines<CTabShiftMaker>(settings, record, c.lines);
    }
}

TEST(FaxMakersTest, PagesPerSheetAndPosters)
{
    // A poster's number is the product of its mode, so 4x4 gives P16 even with one page per sheet,
    // while 5x5 gets no line. One page, or none set, reads 1 without the N, and a form job gets 1
    // even with a poster layout and four pages.
    const struct
    {
        const char* layout;
        const char* poster;
        int pages; // entry 8; 0 leaves it unset
        const char* jobType;
        int32_t pdlKind;
        const char* line;
    } cases[] = {
        {"Nup", nullptr, 4, "NormalPrint", kPdlPclXl, "@PJL SET JOBATTR=\"@NLPP=N4\""},
        {"Nup", nullptr, 1, "NormalPrint", kPdlPclXl, "@PJL SET JOBATTR=\"@NLPP=1\""},
        {"Nup", nullptr, 0, "NormalPrint", kPdlPclXl, "@PJL SET JOBATTR=\"@NLPP=1\""},
        {"Poster", "2x2", 4, "NormalPrint", kPdlPclXl, "@PJL SET JOBATTR=\"@NLPP=P4\""},
        {"Poster", "4x4", 1, "NormalPrint", kPdlRdk, "@PJL SET JOBATTR=\"@NLPP=P16\""},
        {"Poster", "1x3", 1, "NormalPrint", kPdlPclXl, "@PJL SET JOBATTR=\"@NLPP=P3\""},
        {"Poster", "5x5", 1, "NormalPrint", kPdlPclXl, ""},
        {"Poster", nullptr, 1, "NormalPrint", kPdlPclXl, ""},
        // PostScript takes the pages per sheet whatever the layout.
        {"Poster", "2x2", 2, "NormalPrint", kPdlPostScript, "@PJL SET JOBATTR=\"@NLPP=N2\""},
        {"Poster", "2x2", 4, "Form", kPdlPclXl, "@PJL SET JOBATTR=\"@NLPP=1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        QvTest::CJobSettingsMgr settings;
        settings.options["PageLayout"] = c.layout;
        if (c.poster != nullptr)
            settings.options["PosterMode"] = c.poster;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        if (c.pages != 0) {
            // The entry is two bytes wide with the count in the first, so a case's page count must
            // stay below 256.
            const BYTE pages[2] = {static_cast<BYTE>(c.pages), 0};
            ASSERT_TRUE(record.SetBytes(JobInfoId::kPagesPerSheet, pages));
        }
        const std::string end = c.pdlKind == kPdlPostScript ? "\r\n" : "\n";
        // An empty case expects no output at all, not a lone line end.
        const std::string expected = *c.line != 0 ? c.line + end : "";
        EXPECT_EQ(QvTest::RunMakers<CNupMaker>(settings, record, c.pdlKind), expected);
    }
}

} // namespace
