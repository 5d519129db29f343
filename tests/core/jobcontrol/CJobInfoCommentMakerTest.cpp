// Tests of the job-information comment block: the whole block, then each key's table.
#include "core/jobcontrol/CJobInfoCommentMaker.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using Settings = std::map<std::string, std::string>;

// Every test starts from the same baseline of options and changes single entries. The maker runs
// over these settings and an untouched record. The table tests then compare one key's value at a
// time, so a row has to name just what differs from the baseline.
class CJobInfoCommentMakerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The baseline is collated, one-sided and without finishing, and has no
        // pfsst_PJLJobInfoCommentExtention entry. Copies is 5, not 1, so that a copy count taken
        // from the setting differs from the constant 1.
        m_settings.options = {
            {"OutputPSLevel", "3"},  {"JobType", "NormalPrint"},  {"Copies", "5"},
            {"Collate", "On"},       {"DeviceCollate", "False"},  {"Duplex", "None"},
            {"OutputColor", "Auto"}, {"MultipleUp", "None"},      {"PageLayout", "Normal"},
            {"StapleInMenu", "Off"}, {"PunchHoleInMenu", "None"}, {"Orientation", "Portrait"},
        };
    }
    std::string Block(int32_t pdlKind = kPdlPostScript)
    {
        return QvTest::RunMaker<CJobInfoCommentMaker>(m_settings, m_record, pdlKind);
    }
    // The value of the key's line after the settings change; "(none)" without one.
    std::string Value(const std::string& key, const Settings& changes, bool extended)
    {
        // The copy is put back once the block is built, so the rows of a table do not affect one
        // another and their order does not matter.
        const auto saved = m_settings.options;
        m_settings.options["pfsst_PJLJobInfoCommentExtention"] = extended ? "On" : "Off";
        for (const auto& [feature, option] : changes) {
            // An empty option stands for a missing setting: the feature is erased, not set to an
            // empty text. A row therefore cannot test a feature that is present but empty.
            if (option.empty())
                m_settings.options.erase(feature);
            else
                m_settings.options[feature] = option;
        }
        const std::string block = Block();
        m_settings.options = saved;
        // The equals sign and the blank before the key keep keys apart that contain one another:
        // NUP does not match NUPEX, and STAPLE does not match SADDLESTAPLE.
        const std::string prefix = "@PJL COMMENT QVJOBINFO " + key + "=";
        const size_t at = block.find(prefix);
        if (at == std::string::npos)
            return "(none)";
        const size_t start = at + prefix.size();
        // The value runs up to the line's CR LF, so colons and brackets stay in it, as in
        // TYPE[AUTODIVIDE]:THRESHOLD[10].
        return block.substr(start, block.find("\r\n", start) - start);
    }
    void ExpectValues(const std::string& key, bool extended,
                      std::initializer_list<std::pair<Settings, std::string>> cases)
    {
        for (const auto& [changes, expected] : cases) {
            std::string trace = key;
            for (const auto& [feature, option] : changes)
                trace += " " + feature + "=" + option;
            // The rows share one EXPECT_EQ line, so the trace names the key and the changed
            // settings of the row that failed. The check is not fatal, and the rows after it still
            // run.
            SCOPED_TRACE(trace);
            EXPECT_EQ(Value(key, changes, extended), expected);
        }
    }

    QvTest::CJobSettingsMgr m_settings;
    JobInfoBlock m_record;
};

TEST_F(CJobInfoCommentMakerTest, PostScriptGetsTheBlockVersionFirst)
{
    // The whole text is compared, which fixes the order of the keys, the version line ahead of
    // BEGIN and the CR LF after the last line. The tables below look keys up by name and would not
    // notice a changed order.
    EXPECT_EQ(Block(), "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                       "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                       "@PJL COMMENT QVJOBINFO PDLTYPE=PDL[POSTSCRIPT]:VERSION[3]\r\n"
                       "@PJL COMMENT QVJOBINFO JOBTYPE=PRINT\r\n"
                       "@PJL COMMENT QVJOBINFO JOBCOPIES=1\r\n"
                       "@PJL COMMENT QVJOBINFO PAGECOPIES=1\r\n"
                       "@PJL COMMENT QVJOBINFO DUPLEXTYPE=SIMPLEX\r\n"
                       "@PJL COMMENT QVJOBINFO COLORMODE=COLOR\r\n"
                       "@PJL COMMENT QVJOBINFO NUP=1\r\n"
                       "@PJL COMMENT QVJOBINFO BOOKLETTYPE=TYPE[NOBOOKLET]\r\n"
                       "@PJL COMMENT QVJOBINFO STAPLE=OFF\r\n"
                       "@PJL COMMENT QVJOBINFO PUNCH=OFF\r\n"
                       "@PJL COMMENT QVJOBINFO END\r\n");
    // For these two kinds the maker writes no text at all, not even the version line or the
    // brackets.
    EXPECT_EQ(Block(kPdlPclXl), "");
    EXPECT_EQ(Block(kPdlRdk), "");
}

TEST_F(CJobInfoCommentMakerTest, FormJobsKeepColourPagesAndTheExtendedSet)
{
    m_settings.options["JobType"] = "Form";
    m_settings.options["pfsst_PJLJobInfoCommentExtention"] = "On";
    m_settings.options["EnableMixSizePrint"] = "False";
    m_settings.options["MarginShiftPosition"] = "NoShift";
    // With JobType Form the lines for copies, sides, booklet, staple and punch are gone, although
    // their settings are still in the baseline. NUPEX, STAPLEEX and PUNCHEX are missing as well,
    // because nothing is set for them to describe.
    EXPECT_EQ(Block(), "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                       "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                       "@PJL COMMENT QVJOBINFO PDLTYPE=PDL[POSTSCRIPT]:VERSION[3]\r\n"
                       "@PJL COMMENT QVJOBINFO JOBTYPE=FORMREGISTRATION\r\n"
                       "@PJL COMMENT QVJOBINFO COLORMODE=COLOR\r\n"
                       "@PJL COMMENT QVJOBINFO NUP=1\r\n"
                       "@PJL COMMENT QVJOBINFO SADDLESTAPLE=OFF\r\n"
                       "@PJL COMMENT QVJOBINFO ORIENTATION=PORTRAIT\r\n"
                       "@PJL COMMENT QVJOBINFO MIXEDSIZETYPE=NONE\r\n"
                       "@PJL COMMENT QVJOBINFO BINDMARGIN=OFF\r\n"
                       "@PJL COMMENT QVJOBINFO END\r\n");
    // Nothing reads: the brackets alone.
    m_settings.options.clear();
    // A missing setting drops its own line and is no error. PDLTYPE goes too, so that line also
    // depends on the settings.
    EXPECT_EQ(Block(), "@PJL COMMENT QVJOBINFO VERSION=1.5.0\r\n"
                       "@PJL COMMENT QVJOBINFO BEGIN\r\n"
                       "@PJL COMMENT QVJOBINFO END\r\n");
}

TEST_F(CJobInfoCommentMakerTest, JobTypeCopiesAndSides)
{
    ExpectValues("JOBTYPE", false,
                 {{{{"JobType", "Fax"}}, "DIRECTFAX"},
                  {{{"JobType", "SecurePrint"}}, "PRINT"},
                  {{{"JobType", ""}}, "(none)"}});
    // The 5 copies appear here when Collate is On and DeviceCollate is True. With the baseline's
    // DeviceCollate False the value is 1, and without a DeviceCollate setting there is no line.
    ExpectValues("JOBCOPIES", false,
                 {{{{"Collate", "Off"}}, "1"},
                  {{{"DeviceCollate", "True"}}, "5"},
                  {{}, "1"},
                  {{{"DeviceCollate", ""}}, "(none)"},
                  {{{"JobType", "Fax"}}, "(none)"}});
    // This is the counterpart of JOBCOPIES: Collate Off puts the 5 here whatever DeviceCollate
    // says. In the baseline both keys give 1, so the 5 appears in neither.
    ExpectValues("PAGECOPIES", false,
                 {{{{"Collate", "Off"}}, "5"},
                  {{{"Collate", "Off"}, {"DeviceCollate", "True"}}, "5"},
                  {{{"DeviceCollate", "True"}}, "1"},
                  {{{"Copies", ""}}, "(none)"}});
    // BookletLayout On gives TUMBLE even with Duplex erased. Without both settings the line is
    // left out.
    ExpectValues("DUPLEXTYPE", false,
                 {{{{"Duplex", "DuplexLongEdge"}}, "DUPLEX"},
                  {{{"Duplex", "DuplexShortEdge"}}, "TUMBLE"},
                  {{{"BookletLayout", "On"}, {"Duplex", ""}}, "TUMBLE"},
                  {{{"Duplex", ""}}, "(none)"}});
}

TEST_F(CJobInfoCommentMakerTest, ColourPagesPerSheetAndBooklets)
{
    ExpectValues("COLORMODE", false,
                 {{{{"OutputColor", "Gray"}}, "GRAYSCALE"},
                  {{{"OutputColor", "DualColorMagenta"}}, "BICOLOR"},
                  {{{"OutputColor", "Mono"}}, "UNICOLOR"}});
    // 8Up and 32Up are expected as the value 1, not as a missing line.
    ExpectValues("NUP", false,
                 {{{{"MultipleUp", "16Up"}}, "16"},
                  {{{"MultipleUp", "8Up"}}, "1"},
                  {{{"MultipleUp", "32Up"}}, "1"}});
    const Settings booklet = {{"PageLayout", "Booklet"}};
    // map::insert keeps an entry that is already there, so a row's own setting wins over the
    // booklet's.
    const auto with = [&](Settings more) {
        more.insert(booklet.begin(), booklet.end());
        return more;
    };
    // The threshold is the number at the end of Max_1_10, or SheetsPerSubsets for custom subsets.
    // If it cannot be read, the type stands without a threshold; if Divide is missing, the whole
    // line goes.
    ExpectValues(
        "BOOKLETTYPE", false,
        {{with({{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max_1_10"}}),
          "TYPE[AUTODIVIDE]:THRESHOLD[10]"},
         {with({{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Ten"}}), "TYPE[AUTODIVIDE]"},
         {with({{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "15"}}),
          "TYPE[MANUALDIVIDE]:THRESHOLD[15]"},
         {with({{"Divide", "CustomSubsets"}}), "TYPE[MANUALDIVIDE]"},
         {with({{"Divide", "NoSubsets"}}), "TYPE[NONEDIVIDE]"},
         {booklet, "(none)"}});
    ExpectValues("STAPLE", false, {{{{"StapleInMenu", "Staple2"}}, "ON"}});
    ExpectValues("PUNCH", false, {{{{"PunchHoleInMenu", "2Hole"}}, "ON"}});
}

TEST_F(CJobInfoCommentMakerTest, ExtendedPageOrderAndFinishingPositions)
{
    // The same settings give RIGHTTHENDOWN in the next table, so it is the extension switch alone
    // that removes the line here.
    EXPECT_EQ(Value("NUPEX", {{"MultipleUp", "8Up"}}, false), "(none)");
    // 2Up has words of its own, with TO in place of THEN. Without an ImageOrder a default order is
    // written, but 2Up with Regular_Vert, a poster or a single page per sheet gives no line.
    ExpectValues("NUPEX", true,
                 {{{{"MultipleUp", "8Up"}}, "RIGHTTHENDOWN"},
                  {{{"MultipleUp", "8Up"}, {"ImageOrder", "Converse_Vert"}}, "DOWNTHENLEFT"},
                  {{{"MultipleUp", "4Up"}, {"ImageOrder", "Regular_Vert"}}, "DOWNTHENRIGHT"},
                  {{{"MultipleUp", "2Up"}, {"ImageOrder", "Converse_Horz"}}, "LEFTTOUP"},
                  {{{"MultipleUp", "2Up"}}, "RIGHTTODOWN"},
                  {{{"MultipleUp", "2Up"}, {"ImageOrder", "Regular_Vert"}}, "(none)"},
                  {{{"MultipleUp", "4Up"}, {"PageLayout", "Poster"}}, "(none)"},
                  {{}, "(none)"}});
    ExpectValues("STAPLEEX", true,
                 {{{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}, {"MultipleUp", "2Up"}},
                   "BOTTOMLEFT"},
                  {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}}, "LEFTDUAL"},
                  {{}, "(none)"}});
    // The location of the holes comes from the 2Staple setting. Without it the line is missing,
    // even though the punch is switched on.
    ExpectValues(
        "PUNCHEX", true,
        {{{{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_L_L_T"}}, "HOLES[TWO]:LOCATION[LEFT]"},
         {{{"PunchHoleInMenu", "2Hole"}}, "(none)"},
         {{}, "(none)"}});
    ExpectValues("SADDLESTAPLE", true,
                 {{{{"FoldingType", "BiFoldAndStapleMultiple"}}, "ON"}, {{}, "OFF"}});
    ExpectValues("MIXEDSIZETYPE", true,
                 {{{{"EnableMixSizePrint", "True"}}, "TYPE1"},
                  {{{"EnableMixSizePrint", "True"},
                    {"pfsst_MixSizeSettingPattern", "Second"},
                    {"FitToOrientation", "On"}},
                   "TYPE2"},
                  {{}, "NONE"}});
}

TEST_F(CJobInfoCommentMakerTest, ExtendedOrientationByBookletSheetAndRotation)
{
    const Settings booklet = {{"BookletLayout", "On"}, {"BindEdge", "LeftTop"}};
    // The row's settings must win here: several rows replace the booklet's BindEdge, or erase it
    // with an empty option.
    const auto with = [&](Settings more) {
        more.insert(booklet.begin(), booklet.end());
        return more;
    };
    // The steps build on one another. 2Up first turns Portrait into Landscape, and a LeftTop
    // booklet then makes that ROTATEDPORTRAIT, the same as a Landscape page without 2Up.
    // ImageRotation comes last and applies if it is All or names the page's own orientation:
    // Landscape leaves a portrait booklet at LANDSCAPE.
    ExpectValues(
        "ORIENTATION", true,
        {{{}, "PORTRAIT"},
         {{{"Orientation", "Landscape"}}, "LANDSCAPE"},
         // Two pages side by side turn the sheet.
         {{{"MultipleUp", "2Up"}}, "LANDSCAPE"},
         {{{"MultipleUp", "4Up"}}, "PORTRAIT"},
         {{{"MultipleUp", ""}}, "(none)"},
         {booklet, "LANDSCAPE"},
         {with({{"Orientation", "Landscape"}}), "ROTATEDPORTRAIT"},
         {with({{"BindEdge", "RightBottom"}}), "ROTATEDLANDSCAPE"},
         {with({{"BindEdge", "RightBottom"}, {"Orientation", "Landscape"}}), "PORTRAIT"},
         {with({{"BindEdge", ""}}), "(none)"},
         {with({{"MultipleUp", "2Up"}}), "ROTATEDPORTRAIT"},
         // The rotation swap turns a rotated booklet value back.
         {with({{"ImageRotation", "All"}}), "ROTATEDLANDSCAPE"},
         {with({{"Orientation", "Landscape"}, {"ImageRotation", "Landscape"}}), "PORTRAIT"},
         {with({{"ImageRotation", "Landscape"}}), "LANDSCAPE"},
         {{{"ImageRotation", "Portrait"}}, "ROTATEDPORTRAIT"}});
}

TEST_F(CJobInfoCommentMakerTest, ExtendedBindMarginOffForPostersAndBooklets)
{
    // Portrait positions keep their side, while landscape ones move by a quarter turn: Bottom
    // becomes RIGHT and Right becomes TOP. A poster or booklet gives OFF even for an unknown
    // position, but the setting must exist: a poster without it has no line.
    ExpectValues("BINDMARGIN", true,
                 {{{{"MarginShiftPosition", "Portrait_Left"}}, "LEFT"},
                  {{{"MarginShiftPosition", "Landscape_Bottom"}}, "RIGHT"},
                  {{{"MarginShiftPosition", "Landscape_Right"}}, "TOP"},
                  {{{"MarginShiftPosition", "Portrait_Bottom"}}, "BOTTOM"},
                  {{{"MarginShiftPosition", "Sideways"}}, "(none)"},
                  {{{"MarginShiftPosition", "Sideways"}, {"PageLayout", "Booklet"}}, "OFF"},
                  {{{"MarginShiftPosition", "Portrait_Top"}, {"PageLayout", "Poster"}}, "OFF"},
                  {{{"PageLayout", "Poster"}}, "(none)"}});
}

} // namespace
