// The description-mapped item table: numbering, kinds, sizes, value lists and option lookups,
// over a fixture description and over the sample printer's paper sizes.
#include "core/ddm/CDdmFeature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

// Each feature tries one rule of the table: hexadecimal and oversized item numbers, two features
// claiming 500, input types left out or in lower case, and data types that do or do not give a
// size. PDLKind has no `*DdmMap:` and must not turn up as an item.
std::string TableDescription()
{
    return PickOneFeature("PDLKind", {"PCL"}) +
           PickOneFeature("Hex", {"A=1", "B=2"}, "*DdmMap: 0x1A2") +
           PickOneFeature("Wrapped", {"A=1"}, "*DdmMap: 65537") +
           PickOneFeature("First", {"A=1"}, "*DdmMap: 500") +
           PickOneFeature("Second", {"A=1"}, "*DdmMap: 500") +
           PlainFeature("NoInputType", "*DataType: BYTE\n*DdmMap: 501\n*DefaultOption: A\n"
                                       "*Option: A\n{\n*Value: 1\n*DdmMap: 3\n}") +
           PlainFeature("LowerCase", "*DataType: BYTE\n*InputType: pickone\n*DdmMap: 502") +
           PlainFeature("Binary", "*DataType: BYTE(4)\n*InputType: Binary\n*DdmMap: 503") +
           PlainFeature("Name", "*DataType: STR(32)\n*InputType: Text\n*DdmMap: 510\n"
                                "*DefaultOption: \"\"") +
           PlainFeature("Count", "*InputType: Integer\n*DdmMap: 511\n*MinValue: -3\n"
                                 "*MaxValue: 99\n*DefaultOption: 7") +
           PlainFeature("Unknown", "*DataType: QUAD\n*InputType: Integer\n*DdmMap: 512\n"
                                   "*DefaultOption: 1") +
           PlainFeature("Wide", "*DataType: DOUBLE\n*InputType: Integer\n*DdmMap: 513\n"
                                "*MaxValue: 9\n*DefaultOption: 1") +
           PlainFeature("HalfRange", "*DataType: WORD\n*InputType: Integer\n*DdmMap: 514\n"
                                     "*MinValue: 1\n*DefaultOption: 1") +
           PickOneFeature("Same", {"X=5", "Y=5", "Z"}, "*DdmMap: 515") +
           PlainFeature("Font", "*DataType: BYTE(92)\n*InputType: Logfont\n*DdmMap: 520\n"
                                "*DefaultOption: \"\"");
}

class CDdmFeatureTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    CDdmContext m_context{TableDescription()};
};

TEST_F(CDdmFeatureTest, EntriesBecomeItemsByTheirRules)
{
    CDdmFeature table(m_context.Manager());
    std::vector<DdmItemId> items;
    // PerItem works as no filter here, so items of different kinds come back together, sorted by
    // number and not in the description's order: 65537 becomes 1 and leads the list. First and
    // Second both claim 500, which is listed once.
    table.GetItemNumbers(items, DdmValueKind::PerItem);
    // 0x1A2 is 418; 65537 keeps its low 16 bits; a lower-case or unknown input type is no item.
    EXPECT_EQ(items, (std::vector<DdmItemId>{1, 418, 500, 501, 510, 511, 512, 513, 514, 515, 520}));

    // The 9 put in beforehand must survive, because numbers are appended to what the vector
    // already holds.
    std::vector<DdmItemId> integers{9};
    table.GetItemNumbers(integers, DdmValueKind::Integer);
    EXPECT_EQ(integers, (std::vector<DdmItemId>{9, 511, 512, 513, 514}));

    // STR(32) takes two bytes a character, hence 64. Count has no `*DataType:` and gets 4 bytes,
    // the unknown QUAD remains an item but with size 0, and 500 goes to First, the earlier of its
    // two claimants.
    const struct
    {
        DdmItemId item;
        std::string feature;
        DdmValueKind kind;
        uint32_t size;
    } cases[] = {
        {500, "First", DdmValueKind::Enumerated, 1},
        {501, "NoInputType", DdmValueKind::Enumerated, 1},
        {510, "Name", DdmValueKind::String, 64},
        {511, "Count", DdmValueKind::Integer, 4},
        {512, "Unknown", DdmValueKind::Integer, 0},
        {513, "Wide", DdmValueKind::Integer, 8},
        {520, "Font", DdmValueKind::Font, 92},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.item);
        // None of these starting values is an expected answer, so an output the call leaves unset
        // fails the comparison.
        const char* feature = nullptr;
        DdmValueKind kind = DdmValueKind::PerItem;
        uint32_t size = 99;
        ASSERT_TRUE(table.GetItemFeature(test.item, feature, kind, size));
        EXPECT_EQ(feature, test.feature);
        EXPECT_EQ(kind, test.kind);
        EXPECT_EQ(size, test.size);
    }
    // 502 was dropped for its lower-case input type; a direct look-up has to refuse it as well,
    // not just the listing.
    const char* feature = nullptr;
    DdmValueKind kind = DdmValueKind::PerItem;
    uint32_t size = 0;
    EXPECT_FALSE(table.GetItemFeature(502, feature, kind, size));
}

TEST_F(CDdmFeatureTest, ValueListsAndOptionLookups)
{
    CDdmFeature table(m_context.Manager());
    // An integer item lists its two bounds, -3 and 99, not the numbers between them; with
    // `*MinValue:` alone, as for 514, there is no list. Equal option values are both kept, while Z
    // has no value and adds nothing, so X=5, Y=5, Z gives 5, 5.
    const struct
    {
        DdmItemId item;
        bool listed;
        std::vector<int32_t> values;
    } lists[] = {
        {418, true, {1, 2}}, {515, true, {5, 5}}, {511, true, {-3, 99}}, {514, false, {}},
        {510, false, {}},    {520, false, {}},    {999, false, {}},
    };
    for (const auto& test : lists) {
        SCOPED_TRACE(test.item);
        // The 42 must be gone even when the item has no list: the vector is replaced here, unlike
        // in GetItemNumbers.
        std::vector<int32_t> values{42};
        EXPECT_EQ(table.GetItemValues(test.item, values), test.listed);
        EXPECT_EQ(values, test.values);
    }

    std::string option;
    // X and Y share the value 5, and the first in the description's order is taken.
    ASSERT_TRUE(table.OptionForValue(515, 5, option));
    EXPECT_EQ(option, "X");
    EXPECT_FALSE(table.OptionForValue(515, 6, option));
    int32_t value = 0;
    EXPECT_FALSE(table.ValueForOption(515, "Z", value));
    ASSERT_TRUE(table.ValueForOption(418, "B", value));
    EXPECT_EQ(value, 2);
    // Only enumerated items give option numbers.
    EXPECT_FALSE(table.ValueForOption(511, "7", value));
}

TEST(CDdmFeatureSampleTest, PaperSizesAreNumberedByForm)
{
    CDdmContext context(QvSample::ESampleCore::Unidrv);
    ASSERT_TRUE(context.Ready());
    IDeviceModelMgr& manager = context.Manager();
    std::vector<std::string> sizes;
    ASSERT_EQ(manager.GetOptionNames("PaperSize", sizes, 0), S_OK);
    std::vector<int32_t> forms;
    bool unmapped = false;
    // The form numbers are gathered in the order of the option names, so the later comparison with
    // the item's values checks their order as well as the numbers.
    for (const std::string& size : sizes) {
        std::vector<std::string> form;
        std::vector<std::string> map;
        ASSERT_EQ(manager.GetOptionAttribute("PaperSize", size, "FormID", form), S_OK) << size;
        forms.push_back(std::stoi(form.front()));
        // One size without a mapping is enough to set the flag; without such a size the test would
        // not reach the numbering by form.
        unmapped |= manager.GetOptionAttribute("PaperSize", size, "*DdmMap:", map) != S_OK;
    }
    // Sizes without a `*DdmMap:` of their own (A6, the custom size) are numbered all the same.
    EXPECT_TRUE(unmapped);
    EXPECT_EQ(context.Values(8), forms);

    // The last size checks the way from option to form number, and the first size the way back.
    context.Select("PaperSize", sizes.back().c_str());
    EXPECT_EQ(context.Get(8), forms.back());
    ASSERT_EQ(context.Set(8, forms.front()), S_OK);
    EXPECT_EQ(context.Option("PaperSize"), sizes.front());
}

} // namespace
