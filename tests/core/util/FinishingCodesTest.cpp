// Tests of the staple, punch, fold and crease codes and the sheet orientation.
#include "core/util/FinishingCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>

#include "tests/core/util/FakeSettingsQuery.h"

namespace {

using namespace Qvpf;
using QvTest::CFakeSettingsQuery;

// Current options by feature; a null option leaves the feature unreadable.
CFakeSettingsQuery SettingsOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    CFakeSettingsQuery settings;
    // An empty string is stored like any other option, so a case can tell a feature that reads as
    // "" from one that cannot be read.
    for (const auto& [feature, option] : pairs)
        if (option != nullptr)
            settings.options[feature] = option;
    return settings;
}

// The sheet starts from the page orientation, with RotatedLandscape counted as landscape, and is
// turned once for 2Up, 6Up and 8Up. Landscape with 2Up therefore ends as Portrait, while 4Up, 9Up
// and 16Up keep the orientation. If neither feature can be read the sheet is Portrait.
TEST(FinishingCodesTest, SheetTurnsForTwoSixAndEightUp)
{
    const struct
    {
        const char* orientation;
        const char* nUp;
        const char* sheet;
    } cases[] = {
        {"Portrait", "None", "Portrait"},        {"Portrait", "4Up", "Portrait"},
        {"Portrait", "16Up", "Portrait"},        {"Portrait", "2Up", "Landscape"},
        {"Portrait", "6Up", "Landscape"},        {"Landscape", "9Up", "Landscape"},
        {"Landscape", "2Up", "Portrait"},        {"RotatedLandscape", "None", "Landscape"},
        {"RotatedLandscape", "8Up", "Portrait"}, {nullptr, nullptr, "Portrait"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // No single field identifies a row, so the row's index labels a failure.
        SCOPED_TRACE(i);
        CFakeSettingsQuery settings =
            SettingsOf({{"Orientation", cases[i].orientation}, {"MultipleUp", cases[i].nUp}});
        EXPECT_EQ(GetSheetOrientation(settings), cases[i].sheet);
    }
}

// The rows show an order of decisions. BiFoldAndStapleMultiple gives 11 even when the staple kind
// is Off. Otherwise Off gives 0, also with mixed sizes, and an unreadable kind gives 0. Mixed
// sizes then give 9 for one staple and 10 for two, whatever the position. Only after that do the
// position and the sheet orientation choose the code.
TEST(FinishingCodesTest, StapleCodes)
{
    // A "Portrait" page with "2Up" is a landscape sheet.
    const struct
    {
        // Stapless1 and Stapless2 take their codes from the same series as Staple1 and Staple2.
        // Saddle has a series of its own but reads its position from 2Staple.
        const char* kind;
        const char* folding;
        // Sizes count as mixed for "True", for "On" and when the feature cannot be read; the rows
        // that reach a position code all have "False".
        const char* mixed;
        // One staple uses the even codes 2 to 8. A landscape sheet moves to the next one, and 8
        // wraps to 2: P_TR_L_BR is 4 and then 6, P_BL_L_TL is 8 and then 2. P_TL_L_TL is the
        // exception and stays at 2. An unknown or unreadable position is 6, or 8 on a landscape
        // sheet.
        const char* oneStaple;
        // Two staples use the odd codes 1 to 7, again one step further on a landscape sheet:
        // P_L_L_T is 1 and then 3, P_B_L_L is 7 and wraps to 1. Saddle uses 12 to 15 in steps of
        // one, so P_B_L_L is 15 and then 12. Other positions start at 5, or at 14 for Saddle.
        const char* twoStaples;
        const char* nUp;
        uint16_t code;
    } cases[] = {
        {nullptr, "Off", "False", "P_TL_L_TL", "P_L_L_T", "None", 0},
        {"Staple2", "BiFoldAndStapleMultiple", "False", "", "P_L_L_T", "None", 11},
        {"Off", "BiFoldAndStapleMultiple", "False", "", "", "None", 11},
        {"Off", "Off", "True", "", "", "None", 0},
        {"Staple1", "Off", nullptr, "P_TL_L_TR", "", "None", 9},
        {"Stapless1", "Off", "On", "", "", "None", 9},
        {"Staple2", "Off", nullptr, "", "P_L_L_T", "None", 10},
        {"Off", "Off", "False", "P_TL_L_TL", "", "None", 0},
        {"Staple1", "Off", "False", "P_TL_L_TL", "", "None", 2},
        {"Staple1", "Off", "False", "P_TL_L_TL", "", "2Up", 2},
        {"Staple1", "Off", "False", "P_TL_L_TR", "", "None", 2},
        {"Staple1", "Off", "False", "P_TL_L_TR", "", "2Up", 4},
        {"Stapless1", "Off", "False", "P_BL_L_TL", "", "None", 8},
        {"Staple1", "Off", "False", "P_BL_L_TL", "", "2Up", 2},
        {"Staple1", "Off", "False", "P_TR_L_BR", "", "None", 4},
        {"Staple1", "Off", "False", "P_TR_L_BR", "", "2Up", 6},
        {"Staple1", "Off", "False", "Other", "", "None", 6},
        {"Staple1", "Off", "False", nullptr, "", "2Up", 8},
        {"Staple2", "Off", "False", "", "P_L_L_T", "None", 1},
        {"Staple2", "Off", "False", "", "P_L_L_T", "2Up", 3},
        {"Stapless2", "Off", "False", "", "P_T_L_R", "None", 3},
        {"Staple2", "Off", "False", "", "P_T_L_R", "2Up", 5},
        {"Staple2", "Off", "False", "", "P_B_L_L", "None", 7},
        {"Staple2", "Off", "False", "", "P_B_L_L", "2Up", 1},
        {"Staple2", "Off", "False", "", "", "None", 5},
        {"Staple2", "Off", "False", "", "", "2Up", 7},
        {"Saddle", "Off", "False", "", "P_L_L_T", "None", 12},
        {"Saddle", "Off", "False", "", "P_L_L_T", "2Up", 13},
        {"Saddle", "Off", "False", "", "P_T_L_R", "None", 13},
        {"Saddle", "Off", "False", "", "P_T_L_R", "2Up", 14},
        {"Saddle", "Off", "False", "", "P_B_L_L", "None", 15},
        {"Saddle", "Off", "False", "", "P_B_L_L", "2Up", 12},
        {"Saddle", "Off", "False", "", nullptr, "None", 14},
        {"Saddle", "Off", "False", "", "", "2Up", 15},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CFakeSettingsQuery settings = SettingsOf({{"StapleInMenu", cases[i].kind},
                                                  {"FoldingType", cases[i].folding},
                                                  {"EnableMixSizePrint", cases[i].mixed},
                                                  {"1Staple", cases[i].oneStaple},
                                                  {"2Staple", cases[i].twoStaples},
                                                  {"Orientation", "Portrait"},
                                                  {"MultipleUp", cases[i].nUp}});
        EXPECT_EQ(GetStapleCode(settings), cases[i].code);
    }
}

// No punch, or an unreadable one, gives 0 before mixed sizes are considered, and mixed sizes give
// 5 before the position is. The position codes are 1 to 4, and the rows for 2Hole and 3Hole fit
// one common series.
TEST(FinishingCodesTest, PunchCodes)
{
    const struct
    {
        const char* punch;
        // An unreadable value means one size here, so the 2Hole row with null gets its position
        // code 2 and not 5. The staple code takes the same null as mixed.
        const char* mixed;
        // The punch has no position feature of its own in these cases and follows 2Staple. A
        // landscape sheet moves one code on, and 4 wraps to 1: P_T_L_R is 2 and then 3, P_B_L_L is
        // 4 and then 1. Unknown or unreadable positions start at 3.
        const char* twoStaples;
        const char* nUp;
        uint16_t code;
    } cases[] = {
        {nullptr, "True", "P_L_L_T", "None", 0},
        {"None", "True", "P_L_L_T", "None", 0},
        {"2Hole", "True", "P_L_L_T", "None", 5},
        // Only "True" means mixed sizes for the punch, unlike the staple.
        {"2Hole", "On", "P_L_L_T", "None", 1},
        {"2Hole", nullptr, "P_L_L_T", "2Up", 2},
        {"3Hole", "False", "P_T_L_R", "None", 2},
        {"3Hole", "False", "P_T_L_R", "2Up", 3},
        {"3Hole", "False", "P_B_L_L", "None", 4},
        {"3Hole", "False", "P_B_L_L", "2Up", 1},
        {"3Hole", "False", "Other", "None", 3},
        {"3Hole", "False", nullptr, "2Up", 4},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CFakeSettingsQuery settings = SettingsOf({{"PunchHoleInMenu", cases[i].punch},
                                                  {"EnableMixSizePrint", cases[i].mixed},
                                                  {"2Staple", cases[i].twoStaples},
                                                  {"Orientation", "Portrait"},
                                                  {"MultipleUp", cases[i].nUp}});
        EXPECT_EQ(GetPunchCode(settings), cases[i].code);
    }
}

// ZFoldHalfSheet set to "On" overrides the folding type: CTriFoldSingle alone is 3, but with the
// half sheet it is 1. Mixed sizes matter only then and turn the 1 into 6; with the half sheet off,
// "True" still leaves 0.
TEST(FinishingCodesTest, FoldCodes)
{
    const struct
    {
        // Names are matched exactly. BiFoldMutiple gives 5 while BiFoldMultiple is unknown and
        // gives 0, so the spelling in the table must stay as it is. The Inside and Outside forms
        // share the code of the plain name.
        const char* folding;
        const char* halfSheet;
        // Null counts as one size, as for the punch: the last row gives 1 and not 6.
        const char* mixed;
        uint16_t code;
    } cases[] = {
        {"Off", "Off", "True", 0},
        {"BiFoldSingleInside", "Off", "False", 4},
        {"BiFoldSingleOutside", nullptr, "False", 4},
        {"BiFoldSingle", "Off", "False", 4},
        {"BiFoldMutiple", "Off", "False", 5},
        {"BiFoldAndStapleMultiple", "Off", "False", 5},
        {"CTriFoldSingleInside", "Off", "False", 3},
        {"CTriFoldSingleOutside", "Off", "False", 3},
        {"CTriFoldSingle", "Off", "False", 3},
        {"ZTriFoldSingleInside", "Off", "False", 2},
        {"ZTriFoldSingleOutside", "Off", "False", 2},
        {"ZTriFoldSingle", "Off", "False", 2},
        {"BiFoldMultiple", "Off", "False", 0},
        {nullptr, "Off", "False", 0},
        {"Off", "On", "False", 1},
        {"Off", "On", "True", 6},
        {"CTriFoldSingle", "On", nullptr, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CFakeSettingsQuery settings = SettingsOf({{"FoldingType", cases[i].folding},
                                                  {"ZFoldHalfSheet", cases[i].halfSheet},
                                                  {"EnableMixSizePrint", cases[i].mixed}});
        EXPECT_EQ(GetFoldCode(settings), cases[i].code);
    }
}

// Creases are numbered apart from folds: ZFoldHalfSheet is 4 here but 1 or 6 as a fold. The match
// is case-sensitive, so "bifold" gives 0, as do NoCrease and an unreadable feature, and the code
// alone cannot tell these apart.
TEST(FinishingCodesTest, CreaseCodes)
{
    const struct
    {
        const char* crease;
        uint16_t code;
    } cases[] = {
        {"NoCrease", 0},
        {"BiFold", 1},
        {"CFold", 2},
        {"ZTriFold", 3},
        {"ZFoldHalfSheet", 4},
        {"DoubleGateFold", 5},
        {"3FoldAccordionFold", 6},
        {"DoubleParallelFold", 7},
        {"4FoldAccordionFold", 8},
        {"5FoldAccordionFold", 9},
        {"bifold", 0},
        {nullptr, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CFakeSettingsQuery settings = SettingsOf({{"Crease", cases[i].crease}});
        EXPECT_EQ(GetCreaseCode(settings), cases[i].code);
    }
}

} // namespace
