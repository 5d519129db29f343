// Tests of the hold, job-name and offset-stacking makers: the lines per job kind in both line ends,
// the delayed start around midnight on the machine's clock, job names under three encodings and
// the offset macros.
#include "core/jobcontrol/HoldMakers.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "core/util/HexText.h"
#include "platform/WinTime.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuNls.h"
#include "platform/emu/EmuTime.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::ExpectLines;

// Each row pairs one job kind with settings and a record passcode. Rows that carry data the kind
// does not use are deliberate: SamplePrint with passcode 4711 still writes only HOLD=PROOF, and
// NormalPrint ignores both a mailbox number and a passcode.
TEST(HoldMakersTest, HoldLinesByJobKind)
{
    // The expected keys come from the same ScrambleToBase64 the test links against. The rows
    // therefore check which secret goes into which line, not the scrambled text itself, and they
    // keep passing if the scrambling changes.
    const std::string passcode = ScrambleToBase64("4711");
    // The mailbox password is a setting and ends in BOXENCRYPTKEY, while the secure-print passcode
    // is a record entry and ends in HOLDENCRYPTKEY.
    const std::string boxKey = ScrambleToBase64("box-pw");
    const struct
    {
        const char* jobType;
        std::map<std::string, std::string> options;
        const char* passcode; // entry 19
        // The order of the lines is part of the expectation: HOLD first, then HOLDTYPE and the
        // key, and BOXNUMBER after the key of the box.
        std::string lines;
    } cases[] = {
        {"SecurePrint",
         {},
         "4711",
         "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDENCRYPTKEY=\"" + passcode +
             "\"\n"},
        {"SecurePrint", {}, "", "@PJL SET HOLD=STORE\n"},
        {"SamplePrint", {}, "4711", "@PJL SET HOLD=PROOF\n"},
        {"SaveToMailBox",
         {{"MailboxNumber", "5"}},
         "",
         "@PJL SET HOLD=BOXSTORE\n@PJL SET BOXNUMBER=5\n"},
        {"SaveToMailBox",
         {{"MailboxNumber", "12"}, {"MailboxPassword", "box-pw"}},
         "",
         "@PJL SET HOLD=BOXSTORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET BOXENCRYPTKEY=\"" + boxKey +
             "\"\n@PJL SET BOXNUMBER=12\n"},
        {"SaveToMailBox", {}, "", "@PJL SET HOLD=BOXSTORE\n"},
        // No start time: nothing.
        {"DelayedPrint", {}, "", ""},
        {"NormalPrint", {{"MailboxNumber", "5"}}, "4711", ""},
        {"Fax", {}, "4711", ""},
        {"Form", {}, "4711", ""},
        // Job kinds compare exactly.
        {"secureprint", {}, "4711", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobType);
        // Settings and record are built anew for each row, so a mailbox option or passcode of one
        // row cannot reach the next.
        QvTest::CJobSettingsMgr settings;
        settings.options = c.options;
        JobInfoBlock record;
        // A record without its job kind would test something else, so a failed write ends the test
        // here instead of going on to compare lines.
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        ASSERT_TRUE(record.SetText(JobInfoId::kSecurePrintPasscode, c.passcode));
        ExpectLines<CHoldMaker>(settings, record, c.lines);
    }
}

// The machine's clock at a UTC time.
void SetClockUtc(WORD year, WORD month, WORD day, WORD hour, WORD minute)
{
    // The third field is the day of the week, which SystemTimeToFileTime ignores. The seconds are
    // fixed at 30, so the clock stands in the middle of a minute: a start at 23:50 is then already
    // half a minute old, and the table expects it to count as today all the same.
    SYSTEMTIME time{year, month, 0, day, hour, minute, 30, 0};
    FILETIME file{};
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to stay
    // void. On failure the clock keeps its earlier time.
    ASSERT_TRUE(SystemTimeToFileTime(&time, &file));
    // The high half is widened to 64 bits before the shift, because shifting a 32-bit value by 32
    // is undefined.
    QvEmu::SetClock((static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime);
}

// The maker has to pick the day as well as the time: a start whose minute is already past on the
// local clock moves to the next local day, across the turn of the year too.
TEST(HoldMakersTest, DelayedStartAroundMidnightInLocalTime)
{
    const struct
    {
        // The date is 31 December 2026 UTC in each row. With local time an hour ahead, 22:50 is
        // 23:50 on the same day, but 23:10 is already 00:10 on 1 January 2027.
        WORD utcHour, utcMinute;
        // The hour sits in the high byte and the minute in the low one: 23:50 is 23 * 256 + 50 =
        // 5938, and 09:00 is 2304.
        int32_t delay; // hour * 256 + minute
        // Year, month, day, hour and minute in local time, separated by colons and padded with
        // zeros. For 23:10 UTC and a start at 09:00, the day is the local 1 January, not the UTC
        // 31 December.
        const char* prtm;
    } cases[] = {
        {22, 50, 0 * 256 + 30, "2027:01:01:00:30"},  // local 23:50: past, so tomorrow
        {22, 50, 23 * 256 + 50, "2026:12:31:23:50"}, // the current minute stays today
        {22, 50, 23 * 256 + 49, "2027:01:01:23:49"}, {22, 50, 23 * 256 + 51, "2026:12:31:23:51"},
        {23, 10, 0 * 256 + 5, "2027:01:02:00:05"}, // local 00:10 on New Year's Day: past
        {23, 10, 9 * 256 + 0, "2027:01:01:09:00"},
    };
    // A Windows time zone bias is the number of minutes to add to local time to get UTC, hence the
    // negative sign for a zone ahead of UTC. It is set once and holds for both loops below.
    ASSERT_NO_FATAL_FAILURE(QvEmu::SetTimeZoneBias(-60)); // local = UTC + 1 h
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prtm);
        SetClockUtc(2026, 12, 31, c.utcHour, c.utcMinute);
        QvTest::CJobSettingsMgr settings;
        // The setting holds the packed number as decimal text, so a start at 00:30 is stored as
        // "30".
        settings.options["DelayedPrintTime"] = std::to_string(c.delay);
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "DelayedPrint"));
        ExpectLines<CHoldMaker>(settings, record,
                                "@PJL SET JOBATTR=\"@PRTM=" + std::string(c.prtm) + "\"\n");
    }
    // A value no clock shows names no start.
    for (const char* delay : {"6144", "60", "-256"}) {
        // The three values unpack to an hour of 24 (6144 = 24 * 256), a minute of 60 and a
        // negative hour, each just outside what a clock can show.
        QvTest::CJobSettingsMgr settings;
        settings.options["DelayedPrintTime"] = delay;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, "DelayedPrint"));
        EXPECT_EQ(QvTest::RunMakers<CHoldMaker>(settings, record), "") << delay;
    }
}

// The job-name maker over a document name in the record's encoding.
std::string JobName(QvTest::CJobSettingsMgr& settings, std::u16string_view document, bool utf8,
                    const char* jobType = "SecurePrint")
{
    JobInfoBlock record;
    // The encoding is set before the name is stored, as the name is kept in the record's narrow
    // encoding.
    record.SetUtf8(utf8);
    // EXPECT is used here because the function returns a string, and the ASSERT macros only
    // compile in functions that return void.
    EXPECT_TRUE(record.SetNarrow(JobInfoId::kDocumentName, document));
    EXPECT_TRUE(record.SetText(JobInfoId::kJobType, jobType));
    return QvTest::RunMakers<CJobNameMaker>(settings, record);
}

void SetJobNameLimits(QvTest::CJobSettingsMgr& settings, const char* feature = "PJLInfo")
{
    settings.SetText(feature, "JOBNAME", "*MaxLength:", "64");
    // Pairs of hexadecimal bounds for single bytes: 20 to 7E and A1 to FF. In code page 1252 the
    // accented e is E9 and passes, while the no-break space is A0 and falls between the two
    // ranges.
    settings.SetText(feature, "JOBNAME", "*MinMaxSb:", "20,7E,A1,FF");
    settings.SetText(feature, "JOBNAME", "*MinMaxDb:", "81,40,9F,FC,E0,40,FC,FC");
    settings.options["pfsst_FeatureSet"] = "QV";
}

TEST(HoldMakersTest, JobNameInCodePage1252AndUtf8)
{
    QvTest::CJobSettingsMgr settings;
    SetJobNameLimits(settings);
    // A hexadecimal escape runs on for as long as hex digits follow. Here it ends at the "s"; a
    // name with a letter from a to f after the accent would need its literal split in two.
    EXPECT_EQ(JobName(settings, u"R\u00E9sum\u00E9.docx", false),
              "@PJL SET JOBNAME=\"R\xE9sum\xE9.docx\"\n");
    // The driver's UTF-8 switch and the record's own encoding flag are turned on together in these
    // cases.
    settings.options["pfsst_PJLUTF8"] = "On";
    EXPECT_EQ(JobName(settings, u"R\u00E9sum\u00E9.docx", true),
              "@PJL SET JOBNAME=\"R\xC3\xA9sum\xC3\xA9.docx\"\n");
    // UTF-8 counts UTF-16 units: a long name is cut to the maximum.
    const std::u16string longName(70, u'\u00E9');
    // The expected text is 64 characters but 128 bytes, which shows that the maximum of 64 is not
    // applied to the bytes here.
    std::string cut;
    for (int i = 0; i < 64; ++i)
        cut += "\xC3\xA9";
    EXPECT_EQ(JobName(settings, longName, true), "@PJL SET JOBNAME=\"" + cut + "\"\n");
    // The cases below use the code page again, so the switch is taken back before them.
    settings.options.erase("pfsst_PJLUTF8");

    // A name outside the ranges, of blanks only, or of a normal job: no line.
    EXPECT_EQ(JobName(settings, u"nb\u00A0sp", false), "");
    EXPECT_EQ(JobName(settings, u"   ", false), "");
    EXPECT_EQ(JobName(settings, u"Report", false, "NormalPrint"), "");
    EXPECT_EQ(JobName(settings, u"Report", false, "Fax"), "");
    // Together with SecurePrint, the default of the helper, these are the job kinds seen here to
    // carry a name.
    for (const char* held : {"SamplePrint", "DelayedPrint", "SaveToMailBox"})
        EXPECT_EQ(JobName(settings, u"Report", false, held), "@PJL SET JOBNAME=\"Report\"\n");
    // Without "*MaxLength:" no line.
    settings.optionAttributes.erase("PJLInfo/JOBNAME/*MaxLength:");
    EXPECT_EQ(JobName(settings, u"Report", false), "");
}

TEST(HoldMakersTest, JobNameInCodePage932PrinterDropsMultifunctionCuts)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    const std::u16string report = u"\u5831\u544A\u66F8"; // three ideographs
    // Each ideograph takes two bytes in code page 932, so the name is 6 bytes long and far below
    // the maximum of 64.
    const std::string reportSjis = "\x95\xF1\x8D\x90\x8F\x91";
    QvTest::CJobSettingsMgr settings;
    SetJobNameLimits(settings);
    EXPECT_EQ(JobName(settings, report, false), "@PJL SET JOBNAME=\"" + reportSjis + "\"\n");

    // 33 ideographs are 66 bytes: a multifunction device cuts to 32 whole characters.
    std::u16string longName;
    // 30 ideographs from ten repeats and two more from the first 4 bytes of another make 32,
    // exactly 64 bytes. In this code page the limit counts bytes, unlike in the UTF-8 case.
    std::string cut;
    for (int i = 0; i < 11; ++i)
        longName += report;
    for (int i = 0; i < 10; ++i)
        cut += reportSjis;
    cut += reportSjis.substr(0, 4);
    // No device type has been set so far, and the name is cut as on a multifunction device.
    EXPECT_EQ(JobName(settings, longName, false), "@PJL SET JOBNAME=\"" + cut + "\"\n");
    // A printer of its own limits leaves it out.
    settings.options["pfsst_DeviceType"] = "Printer";
    EXPECT_EQ(JobName(settings, longName, false), "");
    // The short name still goes out on the same printer, so it was the length alone that
    // suppressed the long one.
    EXPECT_EQ(JobName(settings, report, false), "@PJL SET JOBNAME=\"" + reportSjis + "\"\n");
    // ... unless it follows the multifunction rules, with their limits.
    settings.options["pfsst_PJLDocNameSameAsMF_Ponly"] = "True";
    // The limits for these rules are read from a feature of their own, so they have to be supplied
    // under that name as well.
    SetJobNameLimits(settings, "MFPJLInfo_Ponly");
    EXPECT_EQ(JobName(settings, longName, false), "@PJL SET JOBNAME=\"" + cut + "\"\n");

    // Double-byte characters need a double-byte range.
    QvTest::CJobSettingsMgr singleOnly;
    // Fresh settings without a device type, so the missing double-byte range is the only
    // difference from the first case of this test.
    SetJobNameLimits(singleOnly);
    singleOnly.optionAttributes.erase("PJLInfo/JOBNAME/*MinMaxDb:");
    EXPECT_EQ(JobName(singleOnly, report, false), "");
}

TEST(HoldMakersTest, JobNameToRetrieveTheJobBy)
{
    QvTest::CJobSettingsMgr settings;
    SetJobNameLimits(settings);
    // With these two settings the name to retrieve by replaces the document name, which is why the
    // document is called "ignored".
    settings.options["RetrieveDocType"] = "Manual";
    settings.options["RetrieveDocName"] = "Quarterly";
    EXPECT_EQ(JobName(settings, u"ignored", false), "@PJL SET JOBNAME=\"Quarterly\"\n");
    // The quotation mark is byte 22 and lies within the allowed range 20 to 7E, yet the name is
    // refused: inside the quoted value it would end the string early.
    settings.options["RetrieveDocName"] = "Quar\"terly";
    EXPECT_EQ(JobName(settings, u"ignored", false), "");
}

// Paper, size, folding, booklet and output bin here all permit offset stacking under the macros of
// the first test, so a row only has to name what it changes. PageOffset and CollateOffset supply
// the 5 and the 3 of the expected @OCSN values.
const std::map<std::string, std::string> kOffsetBase = {
    {"InputBin", "Tray1"},         {"PaperType", "Plain"},
    {"BypassPaperType", "Labels"}, {"OutputPaperSize", "SameAsPaperSize"},
    {"PaperSize", "A4"},           {"BookletFinishing", "Off"},
    {"FoldingType", "Off"},        {"OutputBin", "Top"},
    {"PageOffset", "5"},           {"CollateOffset", "3"},
};
// A job that may not be offset is told so explicitly, with the count reset to 0, instead of
// getting no line.
const std::string kOffsetOff = "@PJL SET JOBOFFSET=OFF\n@PJL SET JOBATTR=\"@OCSN=0\"\n";

TEST(HoldMakersTest, OffsetStackingWhereTheMacrosAllowIt)
{
    // The macros are not passed to the settings or the makers, so they act through this object's
    // existence; it has to stay in scope while the makers run.
    QvTest::CScriptedMacros macros;
    // Each macro lists the options with which offsetting is possible. Labels and A3 are absent
    // from the lists, and that is what turns the bypass row and the A3 row off.
    macros.Set("@CM_PaperType_CanOffset_OutputMethod", {"Plain", "Recycled"});
    macros.Set("@CM_PaperSize_CanOffset_OutputMethod", {"A4", "Letter"});
    const std::string& off = kOffsetOff;
    const struct
    {
        // Laid over kOffsetBase. With OutputPaperSize at Letter the A3 in PaperSize no longer
        // matters, as PaperSize counts only while the output size is SameAsPaperSize.
        std::map<std::string, std::string> changes;
        const char* jobType;
        // "None" writes the off lines while the unlisted value "Job" writes nothing, so an unknown
        // option is not treated as off.
        std::string lines;
    } cases[] = {
        {{{"OffsetStacking", "OffsetPerPage"}},
         "NormalPrint",
         "@PJL SET JOBOFFSET=PAGES\n@PJL SET JOBATTR=\"@OCSN=5\"\n"},
        {{{"OffsetStacking", "OffsetPerCollate"}},
         "NormalPrint",
         "@PJL SET JOBOFFSET=COPIES\n@PJL SET JOBATTR=\"@OCSN=3\"\n"},
        {{{"OffsetStacking", "OffsetPerSet"}}, "NormalPrint", "@PJL SET JOBOFFSET=SET\n"},
        {{{"OffsetStacking", "OffsetPerJob"}}, "SecurePrint", "@PJL SET JOBOFFSET=ON\n"},
        {{{"OffsetStacking", "None"}}, "NormalPrint", off},
        {{{"OffsetStacking", "Job"}}, "NormalPrint", ""},
        {{}, "NormalPrint", ""},
        {{{"OffsetStacking", "OffsetPerPage"}, {"OutputBin", "SideTray"}}, "NormalPrint", off},
        {{{"OffsetStacking", "OffsetPerPage"}, {"FoldingType", "ZFold"}}, "NormalPrint", off},
        {{{"OffsetStacking", "OffsetPerPage"}, {"BookletFinishing", "Fold"}}, "NormalPrint", off},
        // The bypass reads its own paper type, which the macro does not list.
        {{{"OffsetStacking", "OffsetPerJob"}, {"InputBin", "Bypass"}}, "NormalPrint", off},
        {{{"OffsetStacking", "OffsetPerJob"}, {"PaperSize", "A3"}}, "NormalPrint", off},
        {{{"OffsetStacking", "OffsetPerJob"}, {"OutputPaperSize", "Letter"}, {"PaperSize", "A3"}},
         "NormalPrint",
         "@PJL SET JOBOFFSET=ON\n"},
        {{{"OffsetStacking", "OffsetPerJob"}}, "Fax", ""},
        {{{"OffsetStacking", "OffsetPerJob"}}, "Form", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines);
        QvTest::CJobSettingsMgr settings;
        settings.options = kOffsetBase;
        // Assigning through the key replaces a base value or adds a missing one, such as
        // OffsetStacking itself.
        for (const auto& [feature, option] : c.changes)
            settings.options[feature] = option;
        JobInfoBlock record;
        ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.jobType));
        ExpectLines<COffsetStackingMaker>(settings, record, c.lines);
    }
}

// Separates two cases that are easy to merge: a macro with no result leaves the job unrestricted,
// whereas a macro whose result is an empty list permits no option at all.
TEST(HoldMakersTest, OffsetMacroListingNothingForbidsOneNotEvaluatingDoesNotRestrict)
{
    QvTest::CJobSettingsMgr settings;
    settings.options = kOffsetBase;
    settings.options["OffsetStacking"] = "OffsetPerJob";
    // The first test's list of sizes does not contain Tabloid; here it passes because the size
    // macro is never given a result.
    settings.options["PaperSize"] = "Tabloid";
    JobInfoBlock record;
    QvTest::CScriptedMacros macros;
    EXPECT_EQ(QvTest::RunMakers<COffsetStackingMaker>(settings, record), "@PJL SET JOBOFFSET=ON\n");
    // Only the paper-type macro gets a result, and its empty list is enough to turn offsetting
    // off.
    macros.Set("@CM_PaperType_CanOffset_OutputMethod", {});
    EXPECT_EQ(QvTest::RunMakers<COffsetStackingMaker>(settings, record), kOffsetOff);
}

} // namespace
