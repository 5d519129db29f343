// The punching, stapling and binding-margin adapters over a fixture description that names the
// options as the device descriptions of the family do: reads and writes as tables of
// (settings, item, value) -> (result, settings after).
#include "core/ddm/CDdmAdpt_Finishing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using Settings = std::vector<std::pair<const char*, const char*>>;

// Every feature the adapters read, at its first option.
const Settings kDefaults = {
    {"PunchHoleInMenu", "None"}, {"StapleInMenu", "Off"},          {"1Staple", "P_TL_L_TL"},
    {"2Staple", "P_T_L_R"},      {"EnableMixSizePrint", "False"},  {"Orientation", "Portrait"},
    {"MultipleUp", "None"},      {"MarginShiftPosition", "Code0"},
};

// Besides the real choices, the description holds options the adapters have no rule for: "Odd",
// "P_X", "Other" and "3Up". They let the tables below check what happens with an unknown name or
// count.
std::string FinishingDescription(bool fourPoint)
{
    QvTest::OptionList staples{"Off", "Staple1", "Staple2", "Stapless1", "Stapless2", "Saddle"};
    // Four-point stapling is optional because the value list of item 326 depends on whether
    // "Staple4" exists.
    if (fourPoint)
        staples.emplace_back("Staple4");
    QvTest::OptionList margins;
    // Each margin option carries its own number as its DDM value, so "Code7" stands for 7 in item
    // 267.
    for (int code = 0; code <= 9; ++code)
        margins.push_back("Code" + std::to_string(code) + "=" + std::to_string(code));
    return PickOneFeature("PDLKind", {"PCL"}) +
           PickOneFeature("PunchHoleInMenu",
                          {"None", "2Hole", "3Hole", "4Hole", "CoilPunch", "CoilPunchTab", "Odd"}) +
           PickOneFeature("StapleInMenu", staples) +
           PickOneFeature("1Staple", {"P_TL_L_TL", "P_TL_L_TR", "P_BL_L_TL", "P_TR_L_BR",
                                      "P_BR_L_BL", "P_X"}) +
           PickOneFeature("2Staple", {"P_T_L_R", "P_B_L_L", "P_L_L_T", "P_R_L_B", "P_X"}) +
           PickOneFeature("EnableMixSizePrint", {"False", "True"}) +
           PickOneFeature("Orientation", {"Portrait=1", "Landscape=2", "Other=3"}, "*DdmMap: 7") +
           PickOneFeature("MultipleUp", {"None=1", "2Up=2", "3Up=3", "4Up=4", "8Up=8"},
                          "*DdmMap: 295") +
           PickOneFeature("MarginShiftPosition", margins, "*DdmMap: 267");
}

// GoogleTest makes a new fixture object for each test, so settings never pass from one test to
// another. Within a test the cases share one context, and `Apply` separates them.
class CDdmAdpt_FinishingTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tables are not run on a
    // context that did not load.
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    // Puts the listed features back to their defaults, then applies the case's own settings on
    // top. The order matters, since the defaults would otherwise wipe out the case. A feature that
    // is read but missing from `kDefaults` would carry over between cases.
    void Apply(const Settings& settings)
    {
        for (const auto& [feature, option] : kDefaults)
            m_context.Select(feature, option);
        for (const auto& [feature, option] : settings)
            m_context.Select(feature, option);
    }

    // An empty `value` means that the read must yield no value, which is not the same as reading
    // 0.
    struct ReadCase
    {
        Settings settings;
        DdmItemId item;
        std::optional<int32_t> value;
    };
    void RunReads(const std::vector<ReadCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE("read " + std::to_string(i) + " of item " + std::to_string(cases[i].item));
            Apply(cases[i].settings);
            EXPECT_EQ(m_context.Get(cases[i].item), cases[i].value);
        }
    }

    // `after` names just the features worth checking once the write is done. Features left out are
    // not compared, so a side effect has to be listed to be seen.
    struct WriteCase
    {
        Settings settings;
        DdmItemId item;
        int32_t value;
        HRESULT status;
        Settings after;
    };
    // The options are compared for failing writes too, which is how a case shows that a refused
    // value changed nothing.
    void RunWrites(const std::vector<WriteCase>& cases)
    {
        for (size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE("write " + std::to_string(i) + ": " + std::to_string(cases[i].item) + "=" +
                         std::to_string(cases[i].value));
            Apply(cases[i].settings);
            EXPECT_EQ(m_context.Set(cases[i].item, cases[i].value), cases[i].status);
            for (const auto& [feature, option] : cases[i].after)
                EXPECT_EQ(m_context.Option(feature), option) << feature;
        }
    }

    CDdmContext m_context{FinishingDescription(true)};
};

// Item 445 is the kind of punching, and 1360 tells coil punching with tab paper from coil punching
// without it. Both live in `PunchHoleInMenu`, so writing one can move the other.
TEST_F(CDdmAdpt_FinishingTest, PunchKindAndTabPaper)
{
    // No punching and two holes both read 0, so item 445 cannot tell whether punching is on. Four
    // holes are 1 and three holes 2, not in order of count.
    RunReads({
        {{}, 445, 0},
        {{{"PunchHoleInMenu", "2Hole"}}, 445, 0},
        {{{"PunchHoleInMenu", "4Hole"}}, 445, 1},
        {{{"PunchHoleInMenu", "3Hole"}}, 445, 2},
        {{{"PunchHoleInMenu", "CoilPunchTab"}}, 445, 3},
        {{{"PunchHoleInMenu", "Odd"}}, 445, std::nullopt},
        {{{"PunchHoleInMenu", "CoilPunchTab"}}, 1360, 1},
        {{{"PunchHoleInMenu", "CoilPunch"}}, 1360, 0},
    });
    // Writing 0 to item 445 selects "2Hole" and never "None". Writing 0 to item 1360 turns
    // "CoilPunchTab" into "CoilPunch", and writing 1 starts coil punching even from "None".
    RunWrites({
        {{}, 445, 0, S_OK, {{"PunchHoleInMenu", "2Hole"}}},
        {{}, 445, 1, S_OK, {{"PunchHoleInMenu", "4Hole"}}},
        {{}, 445, 2, S_OK, {{"PunchHoleInMenu", "3Hole"}}},
        // Coil punching keeps the tab paper.
        {{{"PunchHoleInMenu", "CoilPunchTab"}},
         445,
         3,
         S_OK,
         {{"PunchHoleInMenu", "CoilPunchTab"}}},
        {{{"PunchHoleInMenu", "3Hole"}}, 445, 3, S_OK, {{"PunchHoleInMenu", "CoilPunch"}}},
        {{}, 445, 4, E_FAIL, {{"PunchHoleInMenu", "None"}}},
        {{{"PunchHoleInMenu", "CoilPunch"}}, 1360, 0, S_OK, {{"PunchHoleInMenu", "CoilPunch"}}},
        {{{"PunchHoleInMenu", "CoilPunchTab"}}, 1360, 0, S_OK, {{"PunchHoleInMenu", "CoilPunch"}}},
        {{}, 1360, 1, S_OK, {{"PunchHoleInMenu", "CoilPunchTab"}}},
    });
    // The list follows the order of the options (two, three, four holes) and leaves out coil code
    // 3, though a write of 3 is accepted.
    EXPECT_EQ(m_context.Values(445), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(m_context.Values(1360), (std::vector<int32_t>{0, 1}));
}

// Items 342 and 343 report stapling and punching only while `EnableMixSizePrint` is "True", and
// otherwise read 0. Under mixed sizes 342 reads 1 for "Staple1", 2 for "Staple4", 3 for
// "Stapless1" and 4 for "Stapless2".
TEST_F(CDdmAdpt_FinishingTest, MixedSizeStaplingAndPunching)
{
    RunReads({
        {{{"StapleInMenu", "Staple1"}}, 342, 0},
        {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple1"}}, 342, 1},
        {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Staple4"}}, 342, 2},
        {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Stapless1"}}, 342, 3},
        {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Stapless2"}}, 342, 4},
        {{{"EnableMixSizePrint", "True"}}, 342, 0},
        {{{"PunchHoleInMenu", "2Hole"}}, 343, 0},
        {{{"EnableMixSizePrint", "True"}}, 343, 0},
        {{{"EnableMixSizePrint", "True"}, {"PunchHoleInMenu", "2Hole"}}, 343, 1},
    });
    // A write to 342 does not look at the mixed-size switch or turn it on. Writing 3 therefore
    // selects "Stapless1" but would still read back as 0. The unknown code 9 selects "Off" and
    // succeeds.
    RunWrites({
        {{}, 342, 3, S_OK, {{"StapleInMenu", "Stapless1"}, {"EnableMixSizePrint", "False"}}},
        {{{"StapleInMenu", "Staple2"}}, 342, 9, S_OK, {{"StapleInMenu", "Off"}}},
        // Item 343 is read-only.
        {{{"EnableMixSizePrint", "True"}}, 343, 1, S_OK, {{"PunchHoleInMenu", "None"}}},
    });
}

// Item 344 combines punching with an edge that it takes from `2Staple`, and item 326 combines the
// kind of staple with its position. Both pack two numbers into the two low bytes of the value.
TEST_F(CDdmAdpt_FinishingTest, PunchAndStapleEdges)
{
    // The codes of 344 repeat one number in both bytes: 771 is 3 * 256 + 3, and mixed sizes give
    // 1542, which is 6 * 256 + 6. For 326 the bytes can differ: 516 is 2 * 256 + 4, and 5124 is 20
    // * 256 + 4.
    RunReads({
        {{}, 344, 0},
        {{{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_L_L_T"}}, 344, 771},
        {{{"PunchHoleInMenu", "2Hole"}, {"EnableMixSizePrint", "True"}}, 344, 1542},
        {{{"PunchHoleInMenu", "2Hole"}, {"2Staple", "P_X"}}, 344, std::nullopt},
        {{}, 326, 0},
        {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}, 326, 516},
        {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TR"}}, 326, 259},
        // A position the table lacks reads as the row's last code.
        {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_X"}}, 326, 516},
        {{{"StapleInMenu", "Stapless2"}, {"2Staple", "P_X"}}, 326, 5124},
        {{{"StapleInMenu", "Staple4"}, {"2Staple", "P_L_L_T"}}, 326, 2827},
        {{{"StapleInMenu", "Saddle"}}, 326, 0},
        {{{"EnableMixSizePrint", "True"}, {"StapleInMenu", "Stapless1"}}, 326, 5638},
    });
    // Writing an edge to 344 sets `2Staple` but does not switch punching on. 0 switches it off,
    // and 1542 leaves the punching as it is. 259 has unequal bytes, 1 and 3, and is refused for
    // 344, though 326 uses it.
    RunWrites({
        {{}, 344, 514, S_OK, {{"2Staple", "P_B_L_L"}, {"PunchHoleInMenu", "None"}}},
        {{{"PunchHoleInMenu", "3Hole"}}, 344, 0, S_OK, {{"PunchHoleInMenu", "None"}}},
        {{{"PunchHoleInMenu", "3Hole"}}, 344, 1542, S_OK, {{"PunchHoleInMenu", "3Hole"}}},
        {{}, 344, 259, E_FAIL, {{"2Staple", "P_T_L_R"}}},
        {{{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}},
         326,
         516,
         S_OK,
         {{"StapleInMenu", "Staple1"}, {"1Staple", "P_BR_L_BL"}}},
        {{}, 326, 774, S_OK, {{"StapleInMenu", "Staple1"}, {"1Staple", "P_TL_L_TL"}}},
        {{}, 326, 4867, S_OK, {{"StapleInMenu", "Stapless2"}, {"2Staple", "P_L_L_T"}}},
        {{{"EnableMixSizePrint", "True"}},
         326,
         3084,
         S_OK,
         {{"StapleInMenu", "Staple4"}, {"2Staple", "P_R_L_B"}}},
        {{}, 326, 1799, S_OK, {{"StapleInMenu", "Staple2"}}},
        {{{"StapleInMenu", "Staple2"}}, 326, 0, S_OK, {{"StapleInMenu", "Off"}}},
        {{}, 326, 1, E_FAIL, {{"StapleInMenu", "Off"}}},
    });
    // These are 0 and the doubled codes for 1, 2, 3, 4 and 6, each 257 times its number. There is
    // none for 5.
    EXPECT_EQ(m_context.Values(344), (std::vector<int32_t>{0, 257, 514, 771, 1028, 1542}));
    EXPECT_EQ(m_context.Values(326).size(), 27u);

    // Without "Staple4" the list is four codes shorter, 23 instead of 27, and ends at 5895, which
    // is 23 * 256 + 7.
    CDdmContext twoPoint(FinishingDescription(false));
    ASSERT_TRUE(twoPoint.Ready());
    const std::vector<int32_t> values = twoPoint.Values(326);
    EXPECT_EQ(values.size(), 23u);
    EXPECT_EQ(values.back(), 5895);
}

// Item 325 is the binding edge, stored as a margin code in `MarginShiftPosition`. Several codes
// can mean one edge, so a write needs the orientation and the pages per sheet to choose among
// them.
TEST_F(CDdmAdpt_FinishingTest, MarginEdgeByOrientationAndPagesPerSheet)
{
    RunReads({
        {{}, 325, 0},
        {{{"MarginShiftPosition", "Code1"}}, 325, 3},
        {{{"MarginShiftPosition", "Code7"}}, 325, 4},
        {{{"MarginShiftPosition", "Code4"}}, 325, 2},
        {{{"MarginShiftPosition", "Code6"}}, 325, 1},
        {{{"MarginShiftPosition", "Code9"}}, 325, std::nullopt},
    });
    // Edge 1 in landscape becomes "Code5" with one page per sheet but "Code6" with two. Edge 0
    // resets to "Code0". When no rule fits, the write fails and the margin stays as it was.
    RunWrites({
        {{{"Orientation", "Landscape"}, {"MultipleUp", "2Up"}},
         325,
         1,
         S_OK,
         {{"MarginShiftPosition", "Code6"}}},
        {{}, 325, 2, S_OK, {{"MarginShiftPosition", "Code8"}}},
        {{{"MultipleUp", "4Up"}}, 325, 3, S_OK, {{"MarginShiftPosition", "Code1"}}},
        {{{"MultipleUp", "8Up"}}, 325, 4, S_OK, {{"MarginShiftPosition", "Code7"}}},
        {{{"Orientation", "Landscape"}}, 325, 1, S_OK, {{"MarginShiftPosition", "Code5"}}},
        {{{"MarginShiftPosition", "Code3"}}, 325, 0, S_OK, {{"MarginShiftPosition", "Code0"}}},
        // Three pages per sheet are in neither class; a third orientation has no rule.
        {{{"MultipleUp", "3Up"}}, 325, 2, E_FAIL, {{"MarginShiftPosition", "Code0"}}},
        {{{"Orientation", "Other"}}, 325, 1, E_FAIL, {{"MarginShiftPosition", "Code0"}}},
        {{}, 325, 5, E_FAIL, {{"MarginShiftPosition", "Code0"}}},
    });
    // The code written reads back as the edge.
    Apply({{"Orientation", "Landscape"}, {"MultipleUp", "2Up"}});
    // Landscape with two pages turns edge 1 into "Code6", and that code reads as edge 1 here just
    // as it does in the portrait read case above.
    ASSERT_EQ(m_context.Set(325, 1), S_OK);
    EXPECT_EQ(m_context.Get(325), 1);
}

} // namespace
