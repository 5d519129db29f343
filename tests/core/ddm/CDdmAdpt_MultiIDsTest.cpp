// The option-table adapters: reads and value lists from their tables, and the coupled setters,
// each case a (settings, item, value) -> (result, option after) row.
#include "core/ddm/CDdmAdpt_MultiIDs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;

// Builds the option features behind the tables. The option names must match the table rows
// exactly, because a row is found by its option. Unlisted is there on purpose as a folding option
// without a row, and BiFoldStaple is mapped to item 465, which the folding setter consults.
std::string TableDescription(bool background)
{
    QvTest::OptionList watermark{"Foreground", "Transparency"};
    // Leaving this option out gives a device on which a valid item value has no option to select.
    if (background)
        watermark.emplace_back("Background");
    return PickOneFeature("PDLKind", {"PCL"}) +
           PickOneFeature("OffsetStacking", {"None", "OffsetPerSet", "OffsetPerJob",
                                             "OffsetPerPage", "OffsetPerCollate"}) +
           PickOneFeature("WatermarkOptions", watermark) +
           PickOneFeature("AccountingSystem", {"None", "Standard", "UseTool"}) +
           PickOneFeature("FoldingType",
                          {"Off", "BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple",
                           "BiFoldAndStapleMultiple", "CTriFoldSingleInside",
                           "CTriFoldSingleOutside", "ZTriFoldSingleInside", "ZTriFoldSingleOutside",
                           "BiFoldSingle", "CTriFoldSingle", "ZTriFoldSingle", "Unlisted"}) +
           PickOneFeature("BiFoldStaple", {"Off=1", "On=2"}, "*DdmMap: 465") +
           PickOneFeature("ProfileInputImage", {"None", "Monitor", "FileName"}) +
           PickOneFeature("SeparatorOptions", {"None", "Blank", "Printed"}) +
           PickOneFeature("CenterMargin", {"Off", "On", "Auto"});
}

// One row of a setter test: select the current option, set the item, then compare the status and
// the option. Status and option are separate because several setters report success and change
// nothing.
struct SetCase
{
    const char* feature;
    const char* current;
    DdmItemId item;
    int32_t value;
    HRESULT status;
    const char* after;
    // Only a multiple bi-fold depends on this, so the other rows can leave it out.
    const char* staple = "Off"; // item 465
};

// Runs the rows on one shared context. Both the tested feature and the staple option are selected
// again for each row, so nothing carries over from the row before. The caller's description must
// contain BiFoldStaple even when the rows are not about folding.
void RunSetCases(CDdmContext& context, const std::vector<SetCase>& cases)
{
    for (const SetCase& test : cases) {
        SCOPED_TRACE(std::string(test.current) + " " + std::to_string(test.item) + "=" +
                     std::to_string(test.value));
        context.Select(test.feature, test.current);
        context.Select("BiFoldStaple", test.staple);
        EXPECT_EQ(context.Set(test.item, test.value), test.status);
        // The option is checked after failures too, which proves that a refused value leaves the
        // setting untouched.
        EXPECT_EQ(context.Option(test.feature), test.after);
    }
}

class CDdmAdpt_MultiIDsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    // The full description is used here; the device without a background option gets its own
    // context in the test that needs it.
    CDdmContext m_context{TableDescription(true)};
};

// Two items can read different columns of the same row: OffsetPerSet gives 2 for item 331 and 0
// for item 474.
TEST_F(CDdmAdpt_MultiIDsTest, ReadsTakeTheCurrentOptionsRow)
{
    const struct
    {
        const char* feature;
        const char* option;
        DdmItemId item;
        // Empty means the read fails, as for Unlisted, which has no row to take a value from.
        std::optional<int32_t> value;
    } cases[] = {
        {"OffsetStacking", "OffsetPerSet", 331, 2},
        {"OffsetStacking", "OffsetPerSet", 474, 0},
        {"OffsetStacking", "OffsetPerCollate", 474, 2},
        {"AccountingSystem", "UseTool", 5186, 1},
        {"FoldingType", "BiFoldSingle", 448, 4},
        {"FoldingType", "BiFoldSingle", 450, 0},
        {"FoldingType", "ZTriFoldSingleOutside", 450, 1},
        {"FoldingType", "Unlisted", 448, std::nullopt},
        {"ProfileInputImage", "Monitor", 1305, 1},
        {"CenterMargin", "Auto", 1292, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.option) + " " + std::to_string(test.item));
        m_context.Select(test.feature, test.option);
        EXPECT_EQ(m_context.Get(test.item), test.value);
    }

    // Each column's distinct values in row order.
    EXPECT_EQ(m_context.Values(331), (std::vector<int32_t>{0, 2, 1}));
    EXPECT_EQ(m_context.Values(474), (std::vector<int32_t>{0, 1, 2}));
    // The order is that of the rows, not of the numbers, and repeats are dropped: the inside and
    // outside rows of a fold share one kind. Kind 1 is not in the list, and setting it fails in
    // the folding test.
    EXPECT_EQ(m_context.Values(448), (std::vector<int32_t>{0, 4, 5, 3, 2}));
    // These items are plain switches, so their columns hold 0 and 1 however many rows the table
    // has.
    for (const DdmItemId item : {450, 1287, 1338, 5203, 5186, 1304, 1305, 1313, 441, 1291, 1292})
        EXPECT_EQ(m_context.Values(item), (std::vector<int32_t>{0, 1})) << item;
}

// Each feature here is one option seen through two items, so a setter has to look at the current
// option before it picks the new one.
TEST_F(CDdmAdpt_MultiIDsTest, OffsetWatermarkAndAccountingSetters)
{
    // Unknown values are not treated alike: item 331 accepts 7 and keeps the option, while 1287
    // and 5203 fail. For accounting, item 5203 switches the system on or off and 5186 refines it.
    // Setting 5203 to 1 keeps UseTool because it is already on, and setting 5186 to 0 steps back
    // from UseTool to Standard but leaves None alone.
    RunSetCases(m_context,
                {
                    {"OffsetStacking", "None", 331, 1, S_OK, "OffsetPerJob"},
                    {"OffsetStacking", "OffsetPerJob", 331, 2, S_OK, "OffsetPerSet"},
                    {"OffsetStacking", "OffsetPerSet", 331, 0, S_OK, "None"},
                    {"OffsetStacking", "OffsetPerSet", 331, 7, S_OK, "OffsetPerSet"},
                    // Per page or collation only while no job or set offset is on.
                    {"OffsetStacking", "OffsetPerJob", 474, 1, S_OK, "OffsetPerJob"},
                    {"OffsetStacking", "None", 474, 1, S_OK, "OffsetPerPage"},
                    {"OffsetStacking", "OffsetPerPage", 474, 2, S_OK, "OffsetPerCollate"},
                    {"WatermarkOptions", "Foreground", 1287, 1, S_OK, "Transparency"},
                    {"WatermarkOptions", "Transparency", 1287, 0, S_OK, "Foreground"},
                    {"WatermarkOptions", "Foreground", 1338, 1, S_OK, "Background"},
                    {"WatermarkOptions", "Background", 1338, 0, S_OK, "Foreground"},
                    {"WatermarkOptions", "Foreground", 1287, 5, E_FAIL, "Foreground"},
                    {"AccountingSystem", "None", 5203, 1, S_OK, "Standard"},
                    {"AccountingSystem", "UseTool", 5203, 1, S_OK, "UseTool"},
                    {"AccountingSystem", "UseTool", 5203, 0, S_OK, "None"},
                    {"AccountingSystem", "Standard", 5186, 1, S_OK, "UseTool"},
                    {"AccountingSystem", "UseTool", 5186, 0, S_OK, "Standard"},
                    {"AccountingSystem", "None", 5186, 0, S_OK, "None"},
                    {"AccountingSystem", "None", 5203, 2, E_FAIL, "None"},
                });

    // A device without the background option keeps the watermark in front.
    CDdmContext without(TableDescription(false));
    ASSERT_TRUE(without.Ready());
    // The value 1 is valid for the item, so the set reports success although there is no option to
    // select.
    RunSetCases(without, {{"WatermarkOptions", "Foreground", 1338, 1, S_OK, "Foreground"}});
}

// Item 448 picks the kind of fold and item 450 its side, and the two together name one option. A
// new kind keeps the side that item 450 reads at that moment, so the side must be read before the
// option changes.
TEST_F(CDdmAdpt_MultiIDsTest, FoldingSetsTheInsideOrOutsideRow)
{
    // BiFoldSingleOutside reads side 1, so kind 3 lands on CTriFoldSingleOutside. BiFoldSingle
    // names no side but reads 0, so setting its own kind 4 again moves it to BiFoldSingleInside.
    // Kind 0 ignores the side and gives Off. A side written to a multiple bi-fold succeeds without
    // effect, as that fold has no inside and outside pair.
    RunSetCases(
        m_context,
        {
            {"FoldingType", "BiFoldSingleOutside", 448, 3, S_OK, "CTriFoldSingleOutside"},
            {"FoldingType", "BiFoldSingle", 448, 4, S_OK, "BiFoldSingleInside"},
            {"FoldingType", "ZTriFoldSingleInside", 448, 0, S_OK, "Off"},
            // A multiple bi-fold follows item 465, whatever side item 450 reads.
            {"FoldingType", "BiFoldSingleOutside", 448, 5, S_OK, "BiFoldAndStapleMultiple", "On"},
            {"FoldingType", "BiFoldSingleOutside", 448, 5, S_OK, "BiFoldMutiple", "Off"},
            {"FoldingType", "Off", 448, 1, E_FAIL, "Off"},
            {"FoldingType", "Off", 448, -2, E_FAIL, "Off"},
            {"FoldingType", "CTriFoldSingleInside", 450, 1, S_OK, "CTriFoldSingleOutside"},
            {"FoldingType", "ZTriFoldSingleOutside", 450, 0, S_OK, "ZTriFoldSingleInside"},
            {"FoldingType", "BiFoldMutiple", 450, 1, S_OK, "BiFoldMutiple"},
            // The side is a row offset of 0 or 1 only: nothing past the fold's pair.
            {"FoldingType", "ZTriFoldSingleOutside", 450, 2, E_FAIL, "ZTriFoldSingleOutside"},
            {"FoldingType", "Off", 450, -1, E_FAIL, "Off"},
            // The current option has no row: item 450 cannot be read.
            {"FoldingType", "Unlisted", 448, 4, E_FAIL, "Unlisted"},
        });
}

// In these three features the first item switches the function on and the second chooses its
// stronger form. Switching on must not undo a stronger form that is already set: Printed stays
// Printed for item 1313, and Auto stays Auto for item 1291.
TEST_F(CDdmAdpt_MultiIDsTest, ProfileSeparatorAndCentreSetters)
{
    // Clearing the second item differs by feature. Item 1305 steps back from Monitor to FileName,
    // but item 441 goes from Printed straight to None, and item 1292 from Auto straight to Off,
    // not to Blank or On. A shared setter for all three would have to keep that difference.
    RunSetCases(m_context, {
                               {"ProfileInputImage", "None", 1304, 1, S_OK, "FileName"},
                               {"ProfileInputImage", "None", 1305, 1, S_OK, "Monitor"},
                               {"ProfileInputImage", "None", 1304, 0, S_OK, "None"},
                               {"ProfileInputImage", "FileName", 1304, 0, S_OK, "None"},
                               {"ProfileInputImage", "FileName", 1305, 1, S_OK, "Monitor"},
                               {"ProfileInputImage", "FileName", 1305, 0, S_OK, "FileName"},
                               {"ProfileInputImage", "Monitor", 1305, 0, S_OK, "FileName"},
                               {"ProfileInputImage", "Monitor", 1304, 0, S_OK, "None"},
                               {"SeparatorOptions", "Printed", 1313, 1, S_OK, "Printed"},
                               {"SeparatorOptions", "Printed", 441, 0, S_OK, "None"},
                               {"SeparatorOptions", "None", 1313, 1, S_OK, "Blank"},
                               {"SeparatorOptions", "Blank", 441, 1, S_OK, "Printed"},
                               {"SeparatorOptions", "None", 441, 2, E_FAIL, "None"},
                               {"CenterMargin", "Auto", 1291, 1, S_OK, "Auto"},
                               {"CenterMargin", "On", 1292, 1, S_OK, "Auto"},
                               {"CenterMargin", "Off", 1291, 1, S_OK, "On"},
                               {"CenterMargin", "Auto", 1292, 0, S_OK, "Off"},
                               {"CenterMargin", "Off", 1292, 3, E_FAIL, "Off"},
                           });
}

} // namespace
