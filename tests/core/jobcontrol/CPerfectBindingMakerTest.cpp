// Tests of the perfect-binding group: the whole group, the size kinds, the cut rule, the cover's
// lines and the adjustments, by binding position.
#include "core/jobcontrol/CPerfectBindingMaker.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using Settings = std::map<std::string, std::string>;

// Checks the PJL lines that CPerfectBindingMaker writes from job options, paper dimensions and
// scripted macros. The fixture describes a complete job (A4 body, A3 cover, finished at 200 x 297
// mm, bound on the left), so a test states only what it changes. Group() runs the maker and
// returns the raw text, which the order test compares whole; Values() applies option changes for
// one run of Group() and picks out the named keys. Values() puts the options back, but dimensions
// given to SetSize() stay for the rest of the test.
class CPerfectBindingMakerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.options = {
            {"EnablePerfectBinding", "True"},
            {"FinishingSize", "Custom200"},
            {"BodyPaperSize", "A4"},
            {"CoverPaperSize", "A3"},
            {"CutMethod", "Auto"},
            {"BindingPosition", "LeftBind"},
            {"CoverPaperPrintingOptions", "FrontOnly"},
            {"CoverPaperType", "Thick1"},
            {"CoverPaperColor", "Auto"},
            {"CoverPaperTray", "Tray1"},
        };
        // Dimensions are thousandths of a millimetre, width first; the group sends tenths, so
        // 200000 is expected as PBTW=2000. The finished page is as long as the A4 body and 10 mm
        // narrower, which is why the automatic cut gives FACE.
        SetSize("FinishingSize", "Custom200", 200000, 297000);
        SetSize("BodyPaperSize", "A4", 210000, 297000);
        SetSize("BodyPaperSize", "A5", 148000, 210000);
        SetSize("CoverPaperSize", "A3", 420000, 297000);
        // The A4 body, A3 cover and A5 finishing sizes named in these lists are expected as
        // FORMALSIZE; Custom200 is in none of them and is expected as CUSTOM.
        m_macros->Set("@CM_PaperSize_Fixed_PerfectBinding_FinishingPaper", {"A4", "A5"});
        m_macros->Set("@CM_PaperSize_Fixed_PerfectBinding_BodyPaper", {"A4", "A5"});
        m_macros->Set("@CM_PaperSize_Fixed_PerfectBinding_CoverPaper", {"A3"});
    }
    // Dimensions belong to a feature and option pair: A5 set as a body size gives no A5 finishing
    // size. Setting a pair again replaces its value, so Custom200 can stand for several sheets
    // within one test.
    void SetSize(const std::string& feature, const std::string& option, int32_t width,
                 int32_t length)
    {
        m_settings.SetInts(feature, option, "PaperDimension", kADT_SIZE, {width, length});
    }
    std::string Group(int32_t pdlKind = kPdlPclXl)
    {
        return QvTest::RunMaker<CPerfectBindingMaker>(m_settings, m_record, pdlKind);
    }
    // The values of the keys in the group after the changes, as "KEY=value" joined by blanks;
    // a key without a line shows as "KEY-".
    std::string Values(const Settings& changes, std::initializer_list<const char*> keys)
    {
        // The changes go into the shared settings, so a copy is kept and put back after the run;
        // successive calls in a test then start from the same options.
        const auto saved = m_settings.options;
        for (const auto& [feature, option] : changes) {
            // An empty option removes the feature altogether instead of setting it to an empty
            // string.
            if (option.empty())
                m_settings.options.erase(feature);
            else
                m_settings.options[feature] = option;
        }
        const std::string group = Group();
        m_settings.options = saved;
        std::string shown;
        for (const char* key : keys) {
            // The opening quote and the equals sign are part of the search, so a key matches only
            // as a whole name.
            const std::string prefix = std::string("\"@") + key + "=";
            const size_t at = group.find(prefix);
            shown += shown.empty() ? "" : " ";
            if (at == std::string::npos) {
                shown += std::string(key) + "-";
                continue;
            }
            // Skips the quote and the @, then reads up to the closing quote. A line without a
            // value therefore shows as "PBTC=", which tests tell apart from "PBTC-", no line at
            // all.
            const size_t start = at + 2;
            shown += group.substr(start, group.find('"', start) - start);
        }
        return shown;
    }

    QvTest::CJobSettingsMgr m_settings;
    // Not passed to the maker: the scripted macros work by being alive. They sit in an optional so
    // that a test can destroy them midway and see the maker run without them.
    std::optional<QvTest::CScriptedMacros> m_macros{std::in_place};
    JobInfoBlock m_record;
};

TEST_F(CPerfectBindingMakerTest, BodyTrimCoverAndImageShiftInOrder)
{
    const std::string lines = "@PJL SET JOBATTR=\"@PBRE=LEFT\"\n"
                              "@PJL SET JOBATTR=\"@PBTC=FACE\"\n"
                              "@PJL SET JOBATTR=\"@PBBP=FORMALSIZE\"\n"
                              "@PJL SET JOBATTR=\"@PBBW=2100\"\n"
                              "@PJL SET JOBATTR=\"@PBBH=2970\"\n"
                              "@PJL SET JOBATTR=\"@PBTP=CUSTOM\"\n"
                              "@PJL SET JOBATTR=\"@PBTW=2000\"\n"
                              "@PJL SET JOBATTR=\"@PBTH=2970\"\n"
                              "@PJL SET JOBATTR=\"@PBCI=OUTSIDE\"\n"
                              "@PJL SET JOBATTR=\"@PBCP=FORMALSIZE\"\n"
                              "@PJL SET JOBATTR=\"@PBCH=2970\"\n" // the short edge
                              "@PJL SET JOBATTR=\"@PBCW=4200\"\n"
                              "@PJL SET JOBATTR=\"@PBCQ=THICK\"\n"
                              "@PJL SET JOBATTR=\"@PBCC=UNSPECIFIED\"\n"
                              "@PJL SET JOBATTR=\"@PBCT=INTRAY1\"\n"
                              "@PJL SET JOBATTR=\"@ISXO=-50\"\n" // half the trimmed fore edge
                              "@PJL SET JOBATTR=\"@ISXT=50\"\n"
                              "@PJL SET JOBATTR=\"@ISYO=0\"\n"
                              "@PJL SET JOBATTR=\"@ISYT=0\"\n";
    EXPECT_EQ(Group(), lines);
    EXPECT_EQ(Group(kPdlPostScript), QvTest::InTerminator(lines, kPdlPostScript));
}

TEST_F(CPerfectBindingMakerTest, NothingForFaxFormOffOrAnUnresolvedSize)
{
    for (const char* type : {"Fax", "Form"}) {
        ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, type));
        EXPECT_EQ(Group(), "") << type;
    }
    // The record keeps its job type between runs, so it must be set back from "Form". The
    // non-empty result then proves that the empty ones below come from their own stops.
    ASSERT_TRUE(m_record.SetText(JobInfoId::kJobType, "NormalPrint"));
    EXPECT_NE(Group(), "");
    const Settings stops[] = {
        {{"EnablePerfectBinding", "False"}}, {{"CoverPaperSize", ""}},  {{"CutMethod", ""}},
        {{"BindingPosition", ""}},           {{"BodyPaperSize", "B5"}}, // no dimensions
    };
    for (const Settings& stop : stops) {
        // Each map here holds a single change, so its first key is enough to name the failing
        // case.
        SCOPED_TRACE(stop.begin()->first);
        // PBRE opens the group and PBBW comes from the body size; with both gone, the missing
        // setting has stopped more than its own line.
        EXPECT_EQ(Values(stop, {"PBRE", "PBBW"}), "PBRE- PBBW-");
    }
    m_macros.reset(); // no macro evaluates
    EXPECT_EQ(Group(), "");
}

TEST_F(CPerfectBindingMakerTest, CutRuleAndBindingPosition)
{
    // The automatic rule compares the finished size with the 210 x 297 body: both edges equal
    // gives OFF, only the short edge smaller gives FACE, and both smaller gives FULLBLEED.
    SetSize("FinishingSize", "Custom200", 210000, 297000);
    EXPECT_EQ(Values({}, {"PBTC", "PBTP"}), "PBTC=OFF PBTP=CUSTOM");
    SetSize("FinishingSize", "Custom200", 200000, 280000);
    EXPECT_EQ(Values({}, {"PBTC"}), "PBTC=FULLBLEED");
    // Equal short edges, different long ones: no rule fits.
    SetSize("FinishingSize", "Custom200", 210000, 280000);
    EXPECT_EQ(Values({}, {"PBTC"}), "PBTC-");
    EXPECT_EQ(Values({{"CutMethod", "CutMinForeEdge"}}, {"PBTC"}), "PBTC=FACE");
    EXPECT_EQ(Values({{"CutMethod", "CutMinThreeEdges"}}, {"PBTC"}), "PBTC=FULLBLEED");
    // NoCut still writes the line, with an empty value, whereas the unmatched automatic case above
    // writes none. The unknown binding position "Spine" below also leaves an empty value, unlike a
    // missing position, which drops the group.
    EXPECT_EQ(Values({{"CutMethod", "NoCut"}}, {"PBTC"}), "PBTC=");
    EXPECT_EQ(Values({{"BindingPosition", "TopBind"}}, {"PBRE"}), "PBRE=TOP");
    EXPECT_EQ(Values({{"BindingPosition", "RightBind"}}, {"PBRE"}), "PBRE=RIGHT");
    EXPECT_EQ(Values({{"BindingPosition", "Spine"}}, {"PBRE"}), "PBRE=");
    // SetUp() gives A5 dimensions only as a body size, so the finishing size needs its own before
    // it can resolve.
    SetSize("FinishingSize", "A5", 148000, 210000);
    EXPECT_EQ(Values({{"FinishingSize", "A5"}}, {"PBTP", "PBTW", "PBTH"}),
              "PBTP=FORMALSIZE PBTW=1480 PBTH=2100");
}

TEST_F(CPerfectBindingMakerTest, CoverLinesByTheirTables)
{
    // The first two cases map known options, the third uses unknown ones and the last removes all
    // four. An unknown tray differs from the other unknowns: its line stays with an empty value,
    // while the other three lines disappear.
    const struct
    {
        Settings changes;
        std::string values;
    } cases[] = {
        {{{"CoverPaperPrintingOptions", "None"},
          {"CoverPaperType", "Coated1"},
          {"CoverPaperColor", "Custom03"},
          {"CoverPaperTray", "Tray6A3HCF31"}},
         "PBCI=OFF PBCQ=COATEDPAPER PBCC=CUSTOM3 PBCT=INTRAY6"},
        {{{"CoverPaperPrintingOptions", "Both"},
          {"CoverPaperType", "Thick4S1_PrePrinted"},
          {"CoverPaperColor", "Goldenrod"},
          {"CoverPaperTray", "PerfectBindingTray"}},
         "PBCI=BOTH PBCQ=PREPRINTEDTHICK4S1 PBCC=GOLDENROD PBCT=INTRAY9"},
        {{{"CoverPaperPrintingOptions", "Outside"},
          {"CoverPaperType", "Thick4A"},
          {"CoverPaperColor", "Mauve"},
          {"CoverPaperTray", "Tray5"}},
         "PBCI- PBCQ- PBCC- PBCT="},
        {{{"CoverPaperPrintingOptions", ""},
          {"CoverPaperType", ""},
          {"CoverPaperColor", ""},
          {"CoverPaperTray", ""}},
         "PBCI- PBCQ- PBCC- PBCT-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        EXPECT_EQ(Values(c.changes, {"PBCI", "PBCQ", "PBCC", "PBCT"}), c.values);
    }
}

TEST_F(CPerfectBindingMakerTest, AdjustmentsByBindingPosition)
{
    const Settings all = {
        {"EnableFinishingSizeShift", "True"},
        {"FinishingSizeShift_HeadTail", "-3"},
        {"FinishingSizeShift_Fore", "4"},
        {"EnableImagePositionShift", "True"},
        {"ImagePositionShift_Height", "7"},
        {"ImagePositionShift_Width", "11"},
        {"EnableTrimAngleShift_HeadTail", "True"},
        {"TrimAngleShift_Head", "1"},
        {"TrimAngleShift_Tail", "2"},
        {"EnableTrimAngleShift_Fore", "True"},
        {"TrimAngleShift_Fore", "6"},
        {"EnableTrimPositionShift", "True"},
        {"TrimPositionShift_HeadTail", "-8"},
        {"EnableCoverPositionShift", "True"},
        {"CoverPositionShift_Vertical", "3"},
        {"CoverPositionShift_Horizontal", "5"},
    };
    const auto with = [&](const char* position) {
        Settings changes = all;
        changes["BindingPosition"] = position;
        return changes;
    };
    // Deduced as a std::initializer_list, the type Values() takes. Its backing array lives as long
    // as this variable, so the list can be passed several times.
    const auto keys = {"PBAH", "PBAW", "ISXO", "ISXT", "ISYO", "ISYT",
                       "PBAT", "PBAB", "PBAF", "PBAV", "PBAX", "PBAY"};
    // The trim share is half of 210 - 200 mm, or 50 tenths, and is subtracted on the left: ISXO =
    // 11 - 50 = -39. ISXT is its negative.
    EXPECT_EQ(Values(with("LeftBind"), keys), "PBAH=-3 PBAW=4 ISXO=-39 ISXT=39 ISYO=7 ISYT=7 "
                                              "PBAT=1 PBAB=2 PBAF=6 PBAV=-8 PBAX=5 PBAY=-3");
    // Binding on the right turns the sheet's sense round: the trim share is added (11 + 50 = 61),
    // head and tail angles change places, and the fore angle, trim position and cover shifts
    // change sign.
    EXPECT_EQ(Values(with("RightBind"), keys), "PBAH=-3 PBAW=4 ISXO=61 ISXT=-61 ISYO=7 ISYT=7 "
                                               "PBAT=2 PBAB=1 PBAF=-6 PBAV=8 PBAX=-5 PBAY=3");
    // Binding at the top exchanges the axes: the height shift enters X negated (-7 - 50 = -57) and
    // the width shift becomes Y. The cover's vertical 3 likewise gives PBAX=-3 and its horizontal
    // 5 gives PBAY=-5.
    EXPECT_EQ(Values(with("TopBind"), keys), "PBAH=-3 PBAW=4 ISXO=-57 ISXT=57 ISYO=11 ISYT=11 "
                                             "PBAT=1 PBAB=2 PBAF=6 PBAV=-8 PBAX=-3 PBAY=-5");
    // Without the automatic cut nothing is trimmed from the image shift.
    Settings noCut = with("LeftBind");
    noCut["CutMethod"] = "CutMinForeEdge";
    EXPECT_EQ(Values(noCut, {"ISXO", "ISXT"}), "ISXO=11 ISXT=-11");
    // A pair with one side missing leaves its lines out; the image shift needs both when on.
    Settings partial = all;
    // Each feature removed is one side of a pair whose other side is still set. PBAF stays because
    // the fore angle has its own switch and no partner.
    for (const char* feature : {"FinishingSizeShift_Fore", "TrimAngleShift_Tail",
                                "CoverPositionShift_Vertical", "ImagePositionShift_Width"})
        partial[feature] = "";
    EXPECT_EQ(Values(partial, {"PBAH", "PBAT", "PBAX", "ISXO", "PBAF"}),
              "PBAH- PBAT- PBAX- ISXO- PBAF=6");
}

} // namespace
