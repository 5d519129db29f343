// Tests of the finishing makers and the staple and punch positions they ask: each case's settings
// over the real manager, every other feature unknown to it.
#include "core/jobcontrol/FinishingMakers.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/jobcontrol/CFinishingPosition.h"
#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::MakerSettings;
using QvTest::OwnKey;
using QvTest::SetLine;
using QvTest::With;

std::string Finishing(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType)
{
    return QvTest::RunMakers<CFinishMaker, CStapleMaker, CPunchMaker, CPunchHoleMaker, CFoldMaker,
                             CCreaseDirectionMaker>(manager, pdlKind, jobType);
}

const std::string kFoldOff = OwnKey("FOLD", "OFF"); // no fold setting reads: the key "Off,,,"

TEST(FinishingMakersTest, LinesPerLanguageJobAndSettings)
{
    const MakerSettings stapled = {
        {"Finisher", "CFinisher"}, {"StapleInMenu", "Staple2"}, {"2Staple", "P_L_L_T"}};
    const QvTest::MakerCase cases[] = {
        // PostScript, fax and form jobs get none of these lines.
        {kPdlPostScript, "", stapled, ""},
        {kPdlPclXl, "Fax", stapled, ""},
        {kPdlRdk, "Form", stapled, ""},
        {kPdlPclXl, "", stapled,
         SetLine("FINISH", "ON") + SetLine("STAPLE", "LEFTDUAL") + OwnKey("STLL", "STAPLE") +
             kFoldOff},
        {kPdlRdk,
         "SecurePrint",
         {{"StapleInMenu", "Stapless2"}, {"2Staple", "P_B_L_L"}},
         SetLine("STAPLE", "BOTTOMDUAL") + OwnKey("STLL", "STAPLELESS") + kFoldOff},
        {kPdlPclXl,
         "",
         {{"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}},
         SetLine("STAPLE", "RIGHTQUAD") + OwnKey("STLL", "STAPLE") + kFoldOff},
        // No finisher: "NONE" whatever is set; a finisher with no finishing readable: "NONE".
        {kPdlPclXl,
         "",
         {{"Finisher", "None"}, {"StapleInMenu", "Staple1"}, {"1Staple", "P_TR_L_BR"}},
         SetLine("FINISH", "NONE") + SetLine("STAPLE", "TOPRIGHT") + OwnKey("STLL", "STAPLE") +
             kFoldOff},
        {kPdlPclXl, "", {{"Finisher", "CFinisher"}}, SetLine("FINISH", "NONE") + kFoldOff},
        {kPdlPclXl,
         "",
         {{"Finisher", "CFinisher"}, {"Crease", "BiFold"}},
         SetLine("FINISH", "ON") + kFoldOff},
        // Stapling off: the position "NONE", no kind.
        {kPdlPclXl, "", {{"StapleInMenu", "Off"}}, SetLine("STAPLE", "NONE") + kFoldOff},
        // A stapled multiple bi-fold is saddle-stitched whatever the staple position; without an
        // image position its folding type names the fold.
        {kPdlPclXl,
         "",
         {{"FoldingType", "BiFoldAndStapleMultiple"}, {"StapleInMenu", "Staple1"}},
         SetLine("STAPLE", "SADDLE") + OwnKey("STLL", "STAPLE") +
             OwnKey("FOLD", "BIFOLDMULTIOUTSIDE")},
        {kPdlPclXl, "", {{"FoldingType", "BiFoldMutiple"}}, OwnKey("FOLD", "BIFOLDMULTIOUTSIDE")},
        {kPdlPclXl,
         "",
         {{"FoldingType", "ZTriFoldSingleOutside"}},
         OwnKey("FOLD", "LETTERZFOLDOUTSIDE")},
        {kPdlPclXl, "", {{"FoldingType", "Unlisted"}}, ""},
        // Punching: holes and edge; mixed sizes punch a large page on its left edge.
        {kPdlPclXl,
         "",
         {{"Finisher", "DFinisher"},
          {"PunchHoleInMenu", "4Hole"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "B4"}},
         SetLine("FINISH", "ON") + SetLine("PUNCH", "LEFT") + OwnKey("PNHN", "FOUR") + kFoldOff},
        {kPdlPclXl,
         "",
         {{"PunchHoleInMenu", "None"}, {"2Staple", "P_T_L_R"}},
         SetLine("PUNCH", "NONE") + kFoldOff},
        // A half-sheet Z-fold is the only fold line.
        {kPdlPclXl,
         "",
         {{"ZFoldHalfSheet", "On"},
          {"ZFoldHalfSheetOrientation", "LeftBind"},
          {"FoldingType", "BiFoldSingle"},
          {"ImagePosition", "PrintInside"}},
         OwnKey("FOLD", "ZFOLDLEFT")},
        {kPdlPclXl,
         "",
         {{"ZFoldHalfSheet", "On"}, {"ZFoldHalfSheetOrientation", "Other"}},
         kFoldOff},
        // The fold key table: folding type, print side, firm fold.
        {kPdlPclXl,
         "",
         {{"FoldingType", "BiFoldSingle"}, {"ImagePosition", "PrintInside"}},
         OwnKey("FOLD", "BIFOLDINSIDE")},
        {kPdlPclXl,
         "",
         {{"FoldingType", "BiFoldSingle"}, {"ImagePosition", "PrintOutside"}, {"FoldFirmly", "On"}},
         OwnKey("FOLD", "BIFOLDENHANCEOUTSIDE")},
        {kPdlPclXl,
         "",
         {{"FoldingBookletFinishingCrease", "Elsewhere"},
          {"FoldingType", "BiFoldSingle"},
          {"ImagePosition", "PrintInside"}},
         kFoldOff},
        // Creasing: crease kind, print side (or the bind edge of a half-sheet Z-crease), direction.
        {kPdlPclXl,
         "",
         {{"FoldingBookletFinishingCrease", "Crease"},
          {"Crease", "BiFold"},
          {"ImagePosition", "PrintOutside"},
          {"CreaseOrientation", "AlongLongEdge"},
          {"BindEdge_Crease_ZFoldHalfSheet", "LeftTop"}},
         OwnKey("FOLD", "BICREASEOUTSIDE") + SetLine("FEEDDIRECTION", "LEF")},
        {kPdlPclXl,
         "",
         {{"FoldingBookletFinishingCrease", "Crease"},
          {"Crease", "ZFoldHalfSheet"},
          {"ImagePosition", "PrintOutside"},
          {"CreaseOrientation", "AlongShortEdge"},
          {"BindEdge_Crease_ZFoldHalfSheet", "RightBottom"}},
         OwnKey("FOLD", "ZCREASERIGHT") + SetLine("FEEDDIRECTION", "SEF")},
        // The key "BiFold," is not in the table: the line still goes out, without a word.
        {kPdlPclXl,
         "",
         {{"FoldingBookletFinishingCrease", "Crease"}, {"Crease", "BiFold"}},
         OwnKey("FOLD", "")},
        {kPdlPclXl,
         "",
         {{"FoldingBookletFinishingCrease", "Crease"},
          {"Crease", "NoCrease"},
          {"CreaseOrientation", "AlongLongEdge"}},
         OwnKey("FOLD", "OFF")},
    };
    QvTest::ExpectFamilyLines(cases, Finishing);
}

std::string Code(std::optional<std::string_view> code)
{
    return code ? std::string(*code) : "<none>";
}

TEST(CFinishingPositionTest, StaplePositionsByPatternMixedSizesOrientationAndNup)
{
    const MakerSettings mixedSecond = {{"EnableMixSizePrint", "True"},
                                       {"pfsst_MixSizeSettingPattern", "Second"},
                                       {"FitToOrientation", "On"}};
    const struct
    {
        MakerSettings settings;
        const char* code;
    } cases[] = {
        {{}, "<none>"},
        {{{"StapleInMenu", "Off"}}, "NONE"},
        {{{"StapleInMenu", "Saddle"}, {"2Staple", "P_L_L_T"}}, "<none>"},
        // One staple: "P_TL_L_TL" follows the sheet, which 2-up turns.
        {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}, "TOPLEFT"},
        {{{"StapleInMenu", "Staple1"},
          {"1Staple", "P_TL_L_TL"},
          {"Orientation", "Portrait"},
          {"MultipleUp", "2Up"}},
         "BOTTOMLEFT"},
        {{{"StapleInMenu", "Staple1"},
          {"1Staple", "P_TL_L_TL"},
          {"Orientation", "Landscape"},
          {"MultipleUp", "4Up"}},
         "BOTTOMLEFT"},
        {{{"StapleInMenu", "Stapless1"},
          {"1Staple", "P_TL_L_TL"},
          {"Orientation", "Landscape"},
          {"MultipleUp", "32Up"}},
         "TOPLEFT"},
        {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, "BOTTOMRIGHT"},
        {{{"StapleInMenu", "Staple1"}}, "<none>"},
        {{{"StapleInMenu", "Staple2"}, {"2Staple", "P_T_L_R"}}, "TOPDUAL"},
        {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_B_L_L"}}, "BOTTOMQUAD"},
        // Mixed sizes: a large page is stapled on its left, other pages by orientation (the
        // public DEVMODE's, portrait, where none is described).
        {{{"StapleInMenu", "Staple2"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "A3"},
          {"Orientation", "Landscape"}},
         "LEFTDUAL"},
        {{{"StapleInMenu", "Staple4"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "A4"},
          {"Orientation", "Landscape"}},
         "BOTTOMQUAD"},
        {{{"StapleInMenu", "Staple2"}, {"EnableMixSizePrint", "True"}, {"2Staple", "P_L_L_T"}},
         "TOPDUAL"},
        {{{"StapleInMenu", "Staple1"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "A3"},
          {"Orientation", "Portrait"}},
         "TOPLEFT"},
        // The second mixed-size pattern fitted to the orientation: the bind position, and four
        // staples count as several (a DUAL code, never a QUAD one).
        {With(mixedSecond, {{"StapleInMenu", "Staple4"}}), "TOPDUAL"},
        {With(mixedSecond, {{"StapleInMenu", "Staple4"}, {"MixPageSize_RM", "Tabloid"}}),
         "LEFTDUAL"},
        {With(mixedSecond, {{"StapleInMenu", "Staple1"}, {"MixPageSize_RM", "8KAI"}}),
         "BOTTOMLEFT"},
        {With(mixedSecond, {{"StapleInMenu", "Stapless1"}, {"BindPosition", "Pattern1"}}),
         "TOPRIGHT"},
        {With(
             mixedSecond,
             {{"StapleInMenu", "Staple1"}, {"BindPosition", "Pattern1"}, {"MixPageSize_RM", "B4"}}),
         "TOPLEFT"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvTest::CMakerContext context(cases[i].settings);
        ASSERT_TRUE(context.Ready());
        EXPECT_EQ(Code(CFinishingPosition(&context.Manager()).GetStaplePosition()), cases[i].code);
    }
}

TEST(CFinishingPositionTest, PunchHolesAndEdges)
{
    const struct
    {
        MakerSettings settings;
        const char* holes;
        const char* edge;
    } cases[] = {
        {{}, "<none>", "<none>"},
        {{{"PunchHoleInMenu", "None"}, {"2Staple", "P_L_L_T"}}, "<none>", "NONE"},
        {{{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_R_L_B"}}, "TWO", "RIGHT"},
        {{{"PunchHoleInMenu", "CoilPunchTab"}}, "COIL", "<none>"},
        {{{"PunchHoleInMenu", "4Hole"}, {"EnableMixSizePrint", "True"}, {"MixPageSize_RM", "B4"}},
         "FOUR",
         "LEFT"},
        {{{"PunchHoleInMenu", "3Hole"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "A4"},
          {"pfsst_MixSizeSettingPattern", "Second"},
          {"FitToOrientation", "On"},
          {"Orientation", "Landscape"}},
         "THREE",
         "TOP"},
        {{{"PunchHoleInMenu", "3Hole"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "A4"},
          {"Orientation", "Landscape"}},
         "THREE",
         "BOTTOM"},
        // Mixed sizes without a readable page size: the edge pattern decides; with one, the
        // orientation (the public DEVMODE's, portrait, where none is described).
        {{{"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "True"}, {"2Staple", "P_T_L_R"}},
         "TWO",
         "TOP"},
        {{{"PunchHoleInMenu", "2Hole"},
          {"EnableMixSizePrint", "True"},
          {"MixPageSize_RM", "A4"},
          {"2Staple", "P_B_L_L"}},
         "TWO",
         "TOP"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvTest::CMakerContext context(cases[i].settings);
        ASSERT_TRUE(context.Ready());
        const CFinishingPosition position(&context.Manager());
        EXPECT_EQ(Code(position.GetPunchHoles()), cases[i].holes);
        EXPECT_EQ(Code(position.GetPunchEdge()), cases[i].edge);
    }
}

} // namespace
