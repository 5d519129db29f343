// The font-size and stamp adapters: tenths of a point both ways, the stamp's name and colour
// through the items the description maps, and the stamp scale.
#include "core/ddm/CDdmAdpt_FontStamp.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

#include "tests/core/ddm/DdmTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::CDdmContext;
using QvTest::PickOneFeature;
using QvTest::PlainFeature;

// Builds a 64-character text feature with an empty default. The extra text is spliced in ahead of
// *DefaultOption, so it must consist of whole lines that each end in a newline, as "*DdmMap:
// 297\n" does.
std::string Text(const char* keyword, const char* extra = "")
{
    return PlainFeature(keyword, std::string("*DataType: STR(64)\n*InputType: Text\n") + extra +
                                     "*DefaultOption: \"\"");
}

// Just wmName and wmColor carry a *DdmMap line, which gives the manager items 297 and 1855. Items
// 298 and 301 are tested on top of those two, so dropping a map line would break them even with
// the feature still present.
const std::string kDescription =
    PickOneFeature("PDLKind", {"PCL"}) + Text("FontSetupNotAppFontSize") + Text("HFFontSize") +
    Text("wmScale") + Text("wmName", "*DdmMap: 297\n") +
    PlainFeature("wmColor", "*DataType: LONG\n*InputType: Integer\n*DdmMap: 1855\n"
                            "*DefaultOption: 0");

// GoogleTest builds a new fixture for each test, so options selected in one test never reach the
// next.
class CDdmAdpt_FontStampTest : public testing::Test
{
protected:
    // A fatal failure here keeps the test body from running against a description that did not
    // load.
    void SetUp() override { ASSERT_TRUE(m_context.Ready()); }

    CDdmContext m_context{kDescription};
};

TEST_F(CDdmAdpt_FontStampTest, DefaultFontSizeInTenths)
{
    // Digits past the first decimal are cut towards zero, not rounded: "10.55" gives 105, and
    // "-1.25" gives -12 where rounding down would give -13. Text that is no number reads as 0, but
    // 3000000000 points would be 30000000000 tenths, so that read succeeds without writing a
    // value.
    const struct
    {
        const char* stored;
        int32_t tenths; // 99: the value is left as it was
    } reads[] = {
        {"10.5", 105},  {"2.3", 23}, // a tenth the double misses stays whole
        {"10.55", 105}, {"-1.25", -12}, {" +7", 70},
        {"abc", 0},     {"", 0},        {"3000000000", 99}, // beyond 32 bits in tenths
    };
    for (const auto& test : reads) {
        SCOPED_TRACE(test.stored);
        m_context.Select("FontSetupNotAppFontSize", test.stored);
        // The preset 99 tells an untouched value from a 0 that was really written, as for "abc".
        int32_t value = 99;
        EXPECT_EQ(m_context.Manager().GetDdmItemInt(nullptr, 0, 385, &value), S_OK);
        EXPECT_EQ(value, test.tenths);
    }
    const struct
    {
        int32_t tenths;
        // One decimal is written even for whole sizes. For -5 the whole part is 0, so the sign has
        // to be written separately from it to give "-0.5".
        const char* written;
    } writes[] = {{105, "10.5"}, {7, "0.7"}, {23, "2.3"}, {-5, "-0.5"}, {0, "0.0"}};
    for (const auto& test : writes) {
        SCOPED_TRACE(test.tenths);
        ASSERT_EQ(m_context.Set(385, test.tenths), S_OK);
        EXPECT_EQ(m_context.Option("FontSetupNotAppFontSize"), test.written);
        EXPECT_EQ(m_context.Get(385), test.tenths);
    }
    // INT_MIN has no positive counterpart in 32 bits, so a writer that simply negates the value
    // would overflow. The status alone is checked.
    ASSERT_EQ(m_context.Set(385, INT_MIN), S_OK);

    // Without the feature a read succeeds and leaves the value.
    CDdmContext without(PickOneFeature("PDLKind", {"PCL"}));
    ASSERT_TRUE(without.Ready());
    int32_t value = 42;
    EXPECT_EQ(without.Manager().GetDdmItemInt(nullptr, 0, 385, &value), S_OK);
    EXPECT_EQ(value, 42);
    // Unlike item 385, the header size and the stamp scale have no value to give when their
    // feature is absent.
    EXPECT_FALSE(without.Get(359));
    EXPECT_FALSE(without.Text(298)) << "item 297 has no adapter";
    EXPECT_FALSE(without.Get(301)) << "item 1855 has no adapter";
    EXPECT_FALSE(without.Get(1856));
}

TEST_F(CDdmAdpt_FontStampTest, HeaderSizeAndStampScale)
{
    // Item 359 counts whole points, so 12 stays 12 with no factor of ten.
    m_context.Select("HFFontSize", "12");
    EXPECT_EQ(m_context.Get(359), 12);
    ASSERT_EQ(m_context.Set(359, -3), S_OK);
    EXPECT_EQ(m_context.Option("HFFontSize"), "-3");

    m_context.Select("wmScale", "85");
    // Item 1856 is ten times the stored scale. Writing divides by ten and drops the rest towards
    // zero: 855 is stored as 85 and would read back as 850, and -19 becomes -1, not -2.
    EXPECT_EQ(m_context.Get(1856), 850);
    ASSERT_EQ(m_context.Set(1856, 855), S_OK);
    EXPECT_EQ(m_context.Option("wmScale"), "85");
    ASSERT_EQ(m_context.Set(1856, -19), S_OK);
    EXPECT_EQ(m_context.Option("wmScale"), "-1");
    std::vector<int32_t> values;
    EXPECT_FALSE(m_context.Manager().GetDdmItemValues(1856, values));
}

TEST_F(CDdmAdpt_FontStampTest, StampNameAndColorThroughTheirItems)
{
    m_context.Select("wmName", "Draft");
    EXPECT_EQ(m_context.Text(298), u"Draft");
    ASSERT_EQ(m_context.SetText(298, "Confidential"), S_OK);
    EXPECT_EQ(m_context.Option("wmName"), "Confidential");
    EXPECT_EQ(m_context.Text(297), u"Confidential");
    // Item 298 holds 32 characters, whatever item 297 holds.
    EXPECT_EQ(m_context.SetText(298, std::string(33, 'x')), E_FAIL);
    // The feature is declared STR(64), so 33 characters would fit it. The refusal comes from the
    // limit of item 298, and it must leave the earlier text whole.
    EXPECT_EQ(m_context.Option("wmName"), "Confidential");

    // The colour is stored as decimal text, and both items read the same number back from it.
    ASSERT_EQ(m_context.Set(301, 0x0000FF), S_OK);
    EXPECT_EQ(m_context.Option("wmColor"), "255");
    EXPECT_EQ(m_context.Get(301), 255);
    EXPECT_EQ(m_context.Get(1855), 255);
}

} // namespace
