// Tests of the binding makers: duplex, booklets, trimming and square folding, each case's
// settings over the real manager, every other feature unknown to it.
#include "core/jobcontrol/BindingMakers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::MakerSettings;
using QvTest::OwnKey;
using QvTest::SetLine;

constexpr int32_t kSheets = 7; // the booklet sheet count the render module keeps

// The family in the composer's order, the subset maker with the sheet count.
std::string Binding(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType)
{
    int32_t sheets = kSheets;
    return QvTest::RunMakers<CDuplexMaker, CBookletSubsetMaker, CBookletBindEdgeMaker,
                             CBookletMaker, CBookletDivideMaker, CTrimMaker, CSquareFoldMaker>(
        manager, pdlKind, jobType, &sheets);
}

std::string Duplex(std::string_view duplex, std::string_view binding)
{
    return SetLine("DUPLEX", duplex) + SetLine("BINDING", binding);
}

const std::string kBookletOff = OwnKey("BKLT", "OFF");
// The public DEVMODE's one-sided printing, where no Duplex is described.
const std::string kSimplex = Duplex("OFF", "LONGEDGE");

TEST(BindingMakersTest, LinesPerLanguageJobAndSettings)
{
    const MakerSettings booklet = {{"PageLayout", "Booklet"},
                                   {"Divide", "AutoSubsets"},
                                   {"MaxBookletNumber", "Max_2_10"},
                                   {"FoldingType", "BiFoldMutiple"},
                                   {"BindEdge", "RightBottom"}};
    const QvTest::MakerCase cases[] = {
        // PostScript: only the trim and square-fold lines, in its terminator.
        {kPdlPostScript,
         "",
         {{"Duplex", "DuplexLongEdge"},
          {"PageLayout", "Booklet"},
          {"BookletTrim", "Off"},
          {"SquareFold", "Off"}},
         OwnKey("TRMR", "0") + OwnKey("SQFD", "OFF")},
        {kPdlPclXl, "Fax", {{"Duplex", "None"}, {"BookletTrim", "Off"}}, ""},
        {kPdlRdk, "Form", {{"Duplex", "None"}, {"SquareFold", "Off"}}, ""},
        // Duplex and binding, always as a pair.
        {kPdlPclXl,
         "SaveToMailBox",
         {{"PageLayout", "Booklet"}, {"Duplex", "DuplexShortEdge"}},
         Duplex("OFF", "LONGEDGE")},
        {kPdlPclXl, "", {{"PageLayout", "Booklet"}, {"Duplex", "None"}}, Duplex("ON", "SHORTEDGE")},
        {kPdlRdk,
         "",
         {{"PageLayout", "None"}, {"Duplex", "DuplexShortEdge"}, {"EnableMixSizePrint", "True"}},
         Duplex("ON", "SHORTEDGEADJ") + kBookletOff},
        {kPdlPclXl,
         "",
         {{"PageLayout", "None"}, {"Duplex", "DuplexLongEdge"}, {"EnableMixSizePrint", "False"}},
         Duplex("ON", "LONGEDGE") + kBookletOff},
        {kPdlPclXl,
         "",
         {{"PageLayout", "None"}, {"Duplex", "None"}, {"EnableMixSizePrint", "True"}},
         Duplex("OFF", "LONGEDGE") + kBookletOff},
        {kPdlPclXl, "", {{"PageLayout", "Poster"}, {"Duplex", "LongEdge"}}, kBookletOff},
        // A layout that does not read counts as a booklet; automatic subsets of a multiple
        // bi-fold carry the sheet count.
        {kPdlPclXl,
         "",
         {booklet.begin() + 1, booklet.end()},
         kSimplex + OwnKey("BKTP", "7") + OwnKey("BKSG", "RIGHT") + OwnKey("BKLT", "AUTODIVIDE") +
             OwnKey("BKDN", "10")},
        {kPdlPclXl, "", booklet,
         Duplex("ON", "SHORTEDGE") + OwnKey("BKTP", "7") + OwnKey("BKSG", "RIGHT") +
             OwnKey("BKLT", "AUTODIVIDE") + OwnKey("BKDN", "10")},
        // Unfinished booklets: "OFF", but the subset count does not ask.
        {kPdlPclXl,
         "",
         {{"BookletFinishing", "Off"},
          {"FoldingType", "BiFoldAndStapleMultiple"},
          {"BindEdge", "LeftTop"},
          {"Divide", "NoSubsets"}},
         kSimplex + kBookletOff},
        {kPdlPclXl,
         "",
         {{"BookletFinishing", "Off"}, {"FoldingType", "BiFoldAndStapleMultiple"}},
         kSimplex + OwnKey("BKTP", "7") + kBookletOff},
        {kPdlPclXl,
         "",
         {{"BookletFinishing", "Fold"}, {"BindEdge", "LeftTop"}, {"Divide", "NoSubsets"}},
         kSimplex + OwnKey("BKSG", "LEFT") + OwnKey("BKLT", "NONEDIVIDE")},
        {kPdlPclXl, "", {{"Divide", "Unlisted"}, {"FoldingType", "BiFoldMutiple"}}, kSimplex},
        // The count of automatic subsets is all after the last underscore, none without one.
        {kPdlPclXl,
         "",
         {{"Divide", "AutoSubsets"}, {"MaxBookletNumber", "Max10"}},
         kSimplex + OwnKey("BKLT", "AUTODIVIDE")},
        // Custom subsets: the sheets per subset in two characters at most, never cut.
        {kPdlPclXl,
         "",
         {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "15"}},
         kSimplex + OwnKey("BKLT", "MANUALDIVIDE") + OwnKey("BKDN", "15")},
        {kPdlPclXl,
         "",
         {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "-9"}},
         kSimplex + OwnKey("BKLT", "MANUALDIVIDE") + OwnKey("BKDN", "-9")},
        {kPdlPclXl,
         "",
         {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "100"}},
         kSimplex + OwnKey("BKLT", "MANUALDIVIDE")},
        {kPdlPclXl,
         "",
         {{"Divide", "CustomSubsets"}, {"SheetsPerSubsets", "-10"}},
         kSimplex + OwnKey("BKLT", "MANUALDIVIDE")},
        {kPdlPclXl, "", {{"Divide", "CustomSubsets"}}, kSimplex + OwnKey("BKLT", "MANUALDIVIDE")},
        // Square folding.
        {kPdlPclXl,
         "",
         {{"SquareFold", "On"}, {"Strength", "Strong"}},
         kSimplex + OwnKey("SQFD", "LEVEL4")},
        {kPdlPostScript,
         "",
         {{"SquareFold", "On"}, {"Strength", "Weaker"}},
         OwnKey("SQFD", "LEVEL1")},
        {kPdlPclXl, "", {{"SquareFold", "On"}}, kSimplex},
        {kPdlPclXl, "", {{"SquareFold", "On"}, {"Strength", "Hardest"}}, kSimplex},
    };
    QvTest::ExpectFamilyLines(cases, Binding);
}

// The trim settings beside the sample's paper sizes, with the adjustment's limits given.
std::string TrimFeatures(std::string_view adjustmentLimits)
{
    std::string text;
    for (const char* feature : {"BookletTrim", "StandardPaperSize", "TrimWidth", "TrimHeight"})
        text += QvTest::PlainFeature(feature, "*DataType: STR(32)\n*InputType: Text\n"
                                              "*DefaultOption: \"\"");
    return text +
           QvTest::PlainFeature("AdjustTrimPosition", "*DataType: STR(32)\n*InputType: Text\n"
                                                      "*DefaultOption: \"0\"\n" +
                                                          std::string(adjustmentLimits));
}

TEST(BindingMakersTest, TrimWidthsFromThePaperAndTheAdjustmentInItsRange)
{
    const struct
    {
        const char* limits;
        int32_t pdl;
        const char* trim;
        const char* paperFeature;
        const char* width;
        const char* height;
        const char* adjustment;
        std::string lines;
    } cases[] = {
        // A4 is 2970 by 2100 device units: half the long edge less the trim width, the short
        // edge less the trim height.
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "ForeEdgeTrim", "PaperSize", "100", "30", "-5",
         OwnKey("TRMR", "1385")},
        {"*MinValue: -20\n*MaxValue: 20", kPdlPostScript, "On", "PaperSize", "100", "30", "-5",
         OwnKey("TRMR", "1385")},
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "ThreeEdgeTrim", "PaperSize", "100", "30",
         "-5", OwnKey("TRMR", "1385") + OwnKey("TRFW", "2070") + OwnKey("TROP", "-5")},
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "ThreeEdgeTrim", "PaperSize", "0", "0", "21",
         OwnKey("TRMR", "1485") + OwnKey("TRFW", "2100")},
        // Trims that leave nothing, or a paper feature that does not read, write no width.
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "ThreeEdgeTrim", "PaperSize", "1485", "2100",
         "20", OwnKey("TROP", "20")},
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "ThreeEdgeTrim", "NoSuchPaperSize", "0", "0",
         "0", OwnKey("TROP", "0")},
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "Off", "PaperSize", "0", "0", "0",
         OwnKey("TRMR", "0")},
        {"*MinValue: -20\n*MaxValue: 20", kPdlPclXl, "Unlisted", "PaperSize", "0", "0", "0", ""},
        // An adjustment without both limits cannot be checked and is not sent.
        {"*MaxValue: 20", kPdlPclXl, "ThreeEdgeTrim", "PaperSize", "100", "30", "0",
         OwnKey("TRMR", "1385") + OwnKey("TRFW", "2070")},
    };
    std::string limits;
    std::unique_ptr<QvTest::CSampleDevice> device;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto& c = cases[i];
        if (limits != c.limits) {
            limits = c.limits;
            device = std::make_unique<QvTest::CSampleDevice>();
            std::string error;
            ASSERT_TRUE(QvTest::OpenSampleWith(TrimFeatures(limits), *device, error)) << error;
            ASSERT_EQ(device->manager->SetCurrentOptionString("PaperSize", "A4"), S_OK);
        }
        for (const auto& [feature, value] :
             {std::pair{"BookletTrim", c.trim}, std::pair{"StandardPaperSize", c.paperFeature},
              std::pair{"TrimWidth", c.width}, std::pair{"TrimHeight", c.height},
              std::pair{"AdjustTrimPosition", c.adjustment}})
            ASSERT_EQ(device->manager->SetCurrentOptionString(feature, value), S_OK) << feature;
        EXPECT_EQ(QvTest::RunMakers<CTrimMaker>(*device->manager, c.pdl, ""),
                  QvTest::InTerminator(c.lines, c.pdl));
    }
}

} // namespace
