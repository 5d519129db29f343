// Tests of the command-maker base: how a maker runs, its line forms (and the values they refuse),
// the job kind, the setting reads and the value checks.
#include "core/jobcontrol/CJclCommandMaker.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/jobcontrol/JobInfoBlock.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace {

using namespace Qvpf;

// A maker whose lines the test writes through the base's protected operations.
class CProbeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CheckValue;
    using CJclCommandMaker::CJclCommandMaker;
    using CJclCommandMaker::GetDefaultOption;
    using CJclCommandMaker::GetJobKind;
    using CJclCommandMaker::IsOption;
    using CJclCommandMaker::SetValueLimitMax;
    using CJclCommandMaker::WriteJobAttrRaw;
    using CJclCommandMaker::WriteLine;
    using CJclCommandMaker::WriteOwnKey;
    using CJclCommandMaker::WriteOwnKeyWide;
    using CJclCommandMaker::WriteSetLine;
    using CJclCommandMaker::WriteSetLineWide;

    // Called by Make() on each run and given the maker itself, so a test's lambda can reach the
    // protected write operations that the using lines above make public.
    std::function<void(CProbeMaker&, std::string&)> body;
    // The pointer the last run was given, not a copy and not owned: the count behind it must live
    // at least as long as a test reads through it.
    int32_t* seenSheets = nullptr;
    // Stays -1 until a run reaches Make().
    int32_t seenKind = -1;

protected:
    // Reached through the base's run forms, not by the tests directly. The sheet count and the
    // kind are recorded before the body is called, so both are captured even when no body is set.
    void Make(std::string& out) override
    {
        seenSheets = SheetCount();
        seenKind = PdlKind();
        // Calling an empty std::function throws, so a maker without a body runs and writes
        // nothing.
        if (body)
            body(*this, out);
    }
};

// Runs one body in PJL mode and returns what it wrote. The record and the maker are new on each
// call, so only the caller's settings carry over from one call to the next. The record has no job
// type set and is declared before the maker, which holds its address, so that it is destroyed
// after it.
std::string Lines(QvTest::CJobSettingsMgr& settings, int32_t pdlKind,
                  const std::function<void(CProbeMaker&, std::string&)>& body)
{
    JobInfoBlock record;
    CProbeMaker maker(&settings, &record);
    maker.body = body;
    return maker.Run(kJclModePjl, pdlKind);
}

TEST(CJclCommandMakerTest, LineFormsInThePclXlAndPostScriptTerminators)
{
    using Write = std::function<void(CProbeMaker&, std::string&)>;
    // Each row holds one write and the line it must give; the loop runs it under three languages,
    // so the text leaves out the terminator, the one part that differs.
    const struct
    {
        Write write;
        std::string text; // before the terminator; empty: no line
    } cases[] = {
        {[](CProbeMaker& m, std::string& o) { m.WriteSetLine(o, "COPIES", "3", false); },
         "@PJL SET COPIES=3"},
        {[](CProbeMaker& m, std::string& o) { m.WriteSetLine(o, "JOBNAME", "Q3 plan", true); },
         "@PJL SET JOBNAME=\"Q3 plan\""},
        {[](CProbeMaker& m, std::string& o) { m.WriteSetLineWide(o, "JOBNAME", u"Plan"); },
         "@PJL SET JOBNAME=\"Plan\""},
        {[](CProbeMaker& m, std::string& o) { m.WriteJobAttrRaw(o, "@HSAD=10.0.0.1"); },
         "@PJL SET JOBATTR=\"@HSAD=10.0.0.1\""},
        {[](CProbeMaker& m, std::string& o) { m.WriteJobAttrRaw(o, ""); }, ""},
        {[](CProbeMaker& m, std::string& o) { m.WriteOwnKey(o, "BANR", "OFF"); },
         "@PJL SET JOBATTR=\"@BANR=OFF\""},
        {[](CProbeMaker& m, std::string& o) { m.WriteOwnKeyWide(o, "JOAU", u"Bo"); },
         "@PJL SET JOBATTR=\"@JOAU=Bo\""},
        {[](CProbeMaker& m, std::string& o) { m.WriteLine(o, "@PJL EOJ"); }, "@PJL EOJ"},
    };
    // No option is set, so the wide writers convert through the ANSI code page; the wide texts
    // here are plain ASCII.
    QvTest::CJobSettingsMgr settings;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::string none = cases[i].text;
        // A write that is left out must not leave a bare terminator either. The empty raw
        // attribute expects "", not "\n".
        EXPECT_EQ(Lines(settings, kPdlPclXl, cases[i].write), none.empty() ? "" : none + "\n");
        EXPECT_EQ(Lines(settings, kPdlRdk, cases[i].write), none.empty() ? "" : none + "\n");
        // PostScript is the one kind of the three whose lines end in CR LF.
        EXPECT_EQ(Lines(settings, kPdlPostScript, cases[i].write),
                  none.empty() ? "" : none + "\r\n");
    }
}

TEST(CJclCommandMakerTest, ValuesThatWouldChangeTheJobsCommandsLeaveTheirLineOut)
{
    // Each value holds at least one control character: CR and LF, LF alone, ESC, DEL or a tab. A
    // line end would let the rest of the value be read as a command of its own, and ESC%-12345X is
    // PJL's universal exit sequence. DEL lies above the printable ASCII characters, so a check for
    // codes below 0x20 alone would miss it.
    const std::string injections[] = {
        "x\r\n@PJL SET COPIES=99",
        "x\n",
        "\x1B%-12345X@PJL ENTER LANGUAGE=PCLXL",
        "a\x7F",
        "tab\there",
    };
    QvTest::CJobSettingsMgr settings;
    for (const std::string& value : injections) {
        SCOPED_TRACE(value);
        // Copying byte by byte gives the right UTF-16 only because every value above is ASCII. A
        // byte of 0x80 or more would need a real conversion.
        const std::u16string wide(value.begin(), value.end());
        // The value goes through the quoted, unquoted, wide, own-key, raw and whole-line forms in
        // one run. The harmless last write shows that a refusal drops its own line and does not
        // stop the run.
        const std::string out = Lines(settings, kPdlPclXl, [&](CProbeMaker& m, std::string& o) {
            m.WriteSetLine(o, "JOBNAME", value, true);
            m.WriteSetLine(o, "COPIES", value, false);
            m.WriteSetLineWide(o, "JOBNAME", wide);
            m.WriteOwnKey(o, "JCRQ", value);
            m.WriteOwnKeyWide(o, "JCRQ", wide);
            m.WriteJobAttrRaw(o, value);
            m.WriteLine(o, "@PJL COMMENT DNAME=" + value);
            m.WriteOwnKey(o, "SAFE", "kept");
        });
        EXPECT_EQ(out, "@PJL SET JOBATTR=\"@SAFE=kept\"\n");
    }
    // A quote ends a quoted value early, and starts one in an unquoted value; in a comment line
    // it is only a character.
    const std::string out = Lines(settings, kPdlPclXl, [](CProbeMaker& m, std::string& o) {
        m.WriteSetLine(o, "JOBNAME", "a\" b", true);
        m.WriteOwnKey(o, "JCRQ", "\"@x");
        m.WriteJobAttrRaw(o, "@HSAD=\"");
        m.WriteSetLine(o, "K", "a\"b", false);
        m.WriteLine(o, "@PJL COMMENT DNAME=\"q\"");
    });
    EXPECT_EQ(out, "@PJL COMMENT DNAME=\"q\"\n");
}

TEST(CJclCommandMakerTest, UnquotedValuesAreOneWordAndDigitsWhereTheKeyIsANumber)
{
    // BOXNUMBER, COPIES and REDUCTIONRATE take digits alone, so a sign, a percent sign or a letter
    // refuses the value. OUTBIN takes a word: "TRAY1" passes where BOXNUMBER refuses "A1", but a
    // blank, an equals sign or a byte above ASCII still refuses it. In the last row the value is
    // fine and the blank is in the key, so the key is checked too.
    const struct
    {
        const char* key;
        const char* value;
        const char* line; // empty: left out
    } cases[] = {
        {"BOXNUMBER", "12", "@PJL SET BOXNUMBER=12"},
        {"BOXNUMBER", "12 34", ""},
        {"BOXNUMBER", "1\"2", ""},
        {"BOXNUMBER", "1 @PJL", ""},
        {"BOXNUMBER", "=5", ""},
        {"BOXNUMBER", "A1", ""},
        {"BOXNUMBER", "", ""},
        {"COPIES", "-1", ""},
        {"REDUCTIONRATE", "25%", ""},
        {"REDUCTIONRATE", "25", "@PJL SET REDUCTIONRATE=25"},
        {"OUTBIN", "TRAY1", "@PJL SET OUTBIN=TRAY1"},
        {"OUTBIN", "TRAY 1", ""},
        {"OUTBIN", "A=B", ""},
        {"OUTBIN", "\xE9", ""},
        {"OUT BIN", "ON", ""},
    };
    QvTest::CJobSettingsMgr settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string out = Lines(settings, kPdlPclXl, [&](CProbeMaker& m, std::string& o) {
            m.WriteSetLine(o, c.key, c.value, false);
        });
        EXPECT_EQ(out, *c.line != '\0' ? std::string(c.line) + "\n" : std::string());
    }
}

// A lead byte at the end of a value would stand right before the closing quote, and a reader that
// pairs bytes could take that quote as the second half of a character.
TEST(CJclCommandMakerTest, ALoneLeadByteIsDroppedUnderEachDoubleByteCodePage)
{
    QvTest::CJobSettingsMgr settings;
    // Whether the last byte stands alone can only be told by pairing from the start. In A4 A4 x A4
    // under code page 950 the first two bytes are one character, x is another, and the final A4
    // has no partner, so A4 A4 x is kept.
    const struct
    {
        UINT codePage;
        const char* value;
        // Null means that no line is written, which differs from a line with an empty value.
        const char* kept;
    } cases[] = {
        {932, "abc\x81", "abc"},
        {932, "\x93\xFA\x96\x7B", "\x93\xFA\x96\x7B"}, // two whole characters
        {932, "a\x81\"b", nullptr},                    // the quote stays a quote: refused
        {936, "abc\xC4", "abc"},
        {949, "abc\xB0", "abc"},
        {950, "abc\xA4", "abc"},
        {950, "\xA4\xA4x\xA4", "\xA4\xA4x"},
        {1252, "abc\x81", "abc\x81"}, // a single-byte code page has no lead bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        ASSERT_TRUE(QvEmu::SetAnsiCodePage(c.codePage));
        const std::string out = Lines(settings, kPdlPclXl, [&](CProbeMaker& m, std::string& o) {
            m.WriteSetLine(o, "USERNAME", c.value, true);
            m.WriteOwnKey(o, "LUNA", c.value);
            m.WriteOwnKey(o, "JCID", c.value);
        });
        // A std::string must not be built from a null pointer, so null becomes empty here and the
        // expectation below tests the pointer again.
        const std::string kept = c.kept != nullptr ? c.kept : "";
        EXPECT_EQ(out, c.kept == nullptr ? std::string()
                                         : "@PJL SET USERNAME=\"" + kept + "\"\n" +
                                               "@PJL SET JOBATTR=\"@LUNA=" + kept + "\"\n" +
                                               "@PJL SET JOBATTR=\"@JCID=" + kept + "\"\n");
    }
    // The code page is set in the emulation layer, not in the settings or the maker, so it does
    // not end with this test's objects and has to be put back.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
}

TEST(CJclCommandMakerTest, WideValuesInUtf8OrTheAnsiCodePage)
{
    QvTest::CJobSettingsMgr settings;
    // The same two writes run under both encodings. U+00EB is the single byte EB in code page 1252
    // and C3 AB in UTF-8. U+65E5 becomes E6 97 A5 in UTF-8, while in 1252 it turns into a question
    // mark and the line is still written.
    const auto write = [](CProbeMaker& m, std::string& o) {
        m.WriteSetLineWide(o, "JOBNAME", u"Zo\u00eb \u65e5");
        m.WriteOwnKeyWide(o, "JOAU", u"Zo\u00eb");
    };
    // Code page 1252 holds the e-diaeresis, not the ideograph.
    EXPECT_EQ(Lines(settings, kPdlPclXl, write),
              "@PJL SET JOBNAME=\"Zo\xEB ?\"\n@PJL SET JOBATTR=\"@JOAU=Zo\xEB\"\n");
    // Takes effect on the next call because Lines() builds a new maker from these settings each
    // time.
    settings.options["pfsst_PJLUTF8"] = "On";
    EXPECT_EQ(Lines(settings, kPdlPclXl, write), "@PJL SET JOBNAME=\"Zo\xC3\xAB \xE6\x97\xA5\"\n"
                                                 "@PJL SET JOBATTR=\"@JOAU=Zo\xC3\xAB\"\n");
}

TEST(CJclCommandMakerTest, RunFormsSetKindTerminatorAndSheetCount)
{
    QvTest::CJobSettingsMgr settings;
    JobInfoBlock record;
    CProbeMaker maker(&settings, &record);
    maker.body = [](CProbeMaker& m, std::string& o) { m.WriteLine(o, "L"); };
    EXPECT_EQ(maker.Run(kJclModePjl, kPdlRdk), "L\n");
    EXPECT_EQ(maker.seenKind, kPdlRdk);
    // Run() has no sheet count to pass, so a maker that uses the count must allow for null.
    EXPECT_EQ(maker.seenSheets, nullptr);
    // RunPlain keeps the kind and terminator of a PostScript job, whatever ran before.
    CProbeMaker plain(&settings, &record);
    // Both makers write the same "L", so the results can differ only in the terminator.
    plain.body = maker.body;
    EXPECT_EQ(plain.RunPlain(kJclModePjl), "L\r\n");
    EXPECT_EQ(plain.seenKind, kPdlPostScript);
    int32_t sheets = 7;
    EXPECT_EQ(maker.RunWithSheetCount(kJclModePjl, kPdlPclXl, &sheets), "L\n");
    // Compares addresses, not numbers: the maker sees the caller's own variable.
    EXPECT_EQ(maker.seenSheets, &sheets);
    // Only the PJL mode writes lines.
    EXPECT_EQ(maker.Run(1, kPdlPclXl), "");
}

TEST(CJclCommandMakerTest, JobKindComparesTheJobTypeExactly)
{
    // Case and length both count: "securePrint" and "Secure" fall back to Normal, as does a record
    // whose job type was never set.
    const struct
    {
        const char* type;
        EJobKind kind;
    } cases[] = {
        {"NormalPrint", EJobKind::Normal},
        {"SecurePrint", EJobKind::Secure},
        {"SamplePrint", EJobKind::Sample},
        {"DelayedPrint", EJobKind::Delayed},
        {"Fax", EJobKind::Fax},
        {"SaveToMailBox", EJobKind::SaveToMailBox},
        {"Form", EJobKind::Form},
        {"securePrint", EJobKind::Normal},
        {"Secure", EJobKind::Normal},
        {nullptr, EJobKind::Normal},
    };
    QvTest::CJobSettingsMgr settings;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type != nullptr ? c.type : "(unset)");
        JobInfoBlock record;
        if (c.type != nullptr) {
            // Asserted because a failed write would leave the type unset, which reads as Normal
            // and would hide the real cause.
            ASSERT_TRUE(record.SetText(JobInfoId::kJobType, c.type));
        }
        const CProbeMaker maker(&settings, &record);
        EXPECT_EQ(maker.GetJobKind(), c.kind);
    }
}

TEST(CJclCommandMakerTest, SettingReadsAreExactWithTheDefaultOptionAsFallback)
{
    QvTest::CJobSettingsMgr settings;
    settings.options["BannerSheet"] = "Printer";
    // BannerSheet has both a current option and a default, and the current one must win. Staple
    // has only a default list, from which the first entry is taken.
    settings.featureAttributes["BannerSheet/DefaultOption"] = {"None"};
    settings.featureAttributes["Staple/DefaultOption"] = {"Off", "On"};
    // These reads need the settings alone, so the maker gets no record.
    const CProbeMaker maker(&settings, nullptr);
    EXPECT_TRUE(maker.IsOption("BannerSheet", "Printer"));
    EXPECT_FALSE(maker.IsOption("BannerSheet", "printer"));
    // A feature that cannot be read matches nothing, not even the empty option.
    EXPECT_FALSE(maker.IsOption("Unknown", ""));
    std::string option;
    ASSERT_TRUE(maker.GetDefaultOption("BannerSheet", option));
    EXPECT_EQ(option, "Printer");
    ASSERT_TRUE(maker.GetDefaultOption("Staple", option));
    EXPECT_EQ(option, "Off");
    EXPECT_FALSE(maker.GetDefaultOption("Unknown", option));
}

TEST(CJclCommandMakerTest, ValueChecksByKindOnBothPaths)
{
    // A refusal does not always name a problem: an empty owner gives Empty on the UTF-8 path but
    // None on the ANSI path, so callers must go by the returned flag. The blank rules depend on
    // the kind: the same two blanks are refused as a document name and accepted as a client name.
    const struct
    {
        bool utf8;
        uint16_t kind;
        std::u16string value;
        bool valid;
        EJclValueProblem problem;
        size_t lengthAfter;
    } cases[] = {
        {true, kJclKindJobOwner, u"", false, EJclValueProblem::Empty, 0},
        {false, kJclKindJobOwner, u"", false, EJclValueProblem::None, 0},
        // Kind 2 does not shorten: the ANSI check refuses 33 bytes, the UTF-8 check no length.
        {false, kJclKindJobOwner, std::u16string(33, u'o'), false, EJclValueProblem::TooLong, 33},
        {true, kJclKindJobOwner, std::u16string(33, u'o'), true, EJclValueProblem::None, 33},
        {true, kJclKindJobName, std::u16string(70, u'j'), true, EJclValueProblem::None, 64},
        {false, kJclKindJobName, std::u16string(70, u'j'), true, EJclValueProblem::None, 64},
        {true, kJclKindDocumentName, u"\u3000 ", false, EJclValueProblem::InvalidChars, 2},
        {true, kJclKindClientName, u"a\u0001", false, EJclValueProblem::InvalidChars, 2},
        {true, kJclKindClientName, u"\u3000 ", true, EJclValueProblem::None, 2},
        // A kind without a row takes the end row: no flags and no limits.
        {false, 5, std::u16string(300, u'x'), true, EJclValueProblem::None, 300},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvTest::CJobSettingsMgr settings;
        if (cases[i].utf8)
            settings.options["pfsst_PJLUTF8"] = "On";
        const CProbeMaker maker(&settings, nullptr);
        // CheckValue() may shorten the value in place, as it cuts a job name of 70 units to 64, so
        // it works on a copy of the constant row.
        std::u16string value = cases[i].value;
        // No row expects TooShort, so a check that left the problem unwritten would fail the
        // comparison below.
        EJclValueProblem problem = EJclValueProblem::TooShort;
        EXPECT_EQ(maker.CheckValue(cases[i].kind, value, problem), cases[i].valid);
        EXPECT_EQ(problem, cases[i].problem);
        EXPECT_EQ(value.size(), cases[i].lengthAfter);
    }
}

TEST(CJclCommandMakerTest, AMakersOwnLimitLastsForItsRunOnly)
{
    QvTest::CJobSettingsMgr settings;
    CProbeMaker maker(&settings, nullptr);
    EXPECT_TRUE(maker.SetValueLimitMax(kJclKindJobName, 10));
    // Kinds 5 and 0 take no limit of their own, and the call reports this by returning false.
    EXPECT_FALSE(maker.SetValueLimitMax(5, 10));
    EXPECT_FALSE(maker.SetValueLimitMax(0, 10));
    std::u16string value(70, u'j');
    EJclValueProblem problem = EJclValueProblem::Empty;
    ASSERT_TRUE(maker.CheckValue(kJclKindJobName, value, problem));
    // Cut to the maker's own 10 instead of the table's 64.
    EXPECT_EQ(value.size(), 10u);

    // Created after the limit was changed, this maker still cuts at 64, so the change is held by
    // the first maker and not shared.
    const CProbeMaker other(&settings, nullptr);
    // Refilled because the first check left only 10 units, too few to show a cut at 64.
    value.assign(70, u'j');
    ASSERT_TRUE(other.CheckValue(kJclKindJobName, value, problem));
    EXPECT_EQ(value.size(), 64u);
    // The shared table itself must be unchanged. The row is picked by position, so reordering the
    // table changes which limit is compared here.
    EXPECT_EQ(kJclValueLimitTable[3].maximum, 64);
}

} // namespace
