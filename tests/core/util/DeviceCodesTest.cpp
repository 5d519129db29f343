// Tests of the country tests, the job text's code page, data-type sizes and data-item paper
// numbers.
#include "core/util/DeviceCodes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"
#include "tests/core/util/FakeSettingsQuery.h"

namespace {

using namespace Qvpf;
using QvTest::CFakeSettingsQuery;

// Checks the helpers that turn settings and locale values into device codes: country tests, a code
// page, data-type sizes and paper numbers. Country tests read a locale override that is replaced
// for each case. The code page and paper tests fill a CFakeSettingsQuery with options, lists and
// attributes, then change or remove entries to reach the fallbacks.
TEST(DeviceCodesTest, CountryTestsFollowTheUserCountry)
{
    // The cases sit at the edges: 50 and 59 count as letter countries, 49 and 60 do not, and 55 is
    // an exception between them. The three-digit codes repeat this with 500, 599, 499, 600 and
    // 593.
    const struct
    {
        std::u16string_view country;
        int32_t letter;
        bool cyrillicGreek;
    } cases[] = {
        {u"1", 1, false},   {u"2", 1, false},   {u"3", 0, false},   {u"7", 0, true},
        {u"30", 0, true},   {u"49", 0, false},  {u"50", 1, false},  {u"54", 1, false},
        {u"55", 0, false},  {u"56", 1, false},  {u"59", 1, false},  {u"60", 0, false},
        {u"359", 0, true},  {u"499", 0, false}, {u"500", 1, false}, {u"592", 1, false},
        {u"593", 0, false}, {u"594", 1, false}, {u"599", 1, false}, {u"600", 0, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(QvEmu::SetLocaleOverride(LOCALE_ICOUNTRY, cases[i].country));
        EXPECT_EQ(IsLetterPaperCountry(), cases[i].letter);
        EXPECT_EQ(IsCyrillicGreekCountry(), cases[i].cyrillicGreek);
    }
}

TEST(DeviceCodesTest, CodePageComesFromTheFeatureSetOption)
{
    CFakeSettingsQuery settings;
    EXPECT_EQ(GetFeatureSetCodePage(settings), GetACP()); // no feature set
    settings.options["pfsst_FeatureSet"] = "Japan";
    EXPECT_EQ(GetFeatureSetCodePage(settings), GetACP()); // no attribute
    // With two values the first one decides, so 1252 has no effect.
    settings.attributes[{"pfsst_FeatureSet", "Japan", "*CodePage:"}] = {"932", "1252"};
    EXPECT_EQ(GetFeatureSetCodePage(settings), 932u);
    // A value that is not a number falls back to the system code page.
    settings.attributes[{"pfsst_FeatureSet", "Japan", "*CodePage:"}] = {"SJIS"};
    EXPECT_EQ(GetFeatureSetCodePage(settings), GetACP());
}

TEST(DeviceCodesTest, DataTypeSizes)
{
    // The size is the unit times the count: STR(32) is 2 * 32 = 64. Without a closing ')' the
    // count is one, so "DWORD(4" gives 4. A count may reach 4294967295, which is why sizes are
    // 64-bit; one more gives 0.
    const struct
    {
        std::string_view type;
        uint64_t size;
    } cases[] = {
        {"BOOL", 1},
        {"BYTE", 1},
        {"WORD", 2},
        {"DWORD", 4},
        {"CHAR(8)", 8},
        {"SHORT(3)", 6},
        {"LONG", 4},
        {"FLOAT(2)", 8},
        {"DOUBLE", 8},
        {"STR(32)", 64},
        {"STR", 2},
        {"BYTE(0)", 0},
        {"INT", 0},
        {"", 0},
        {"STR(x)", 0},
        {"STR()", 0},
        {"DWORD(4", 4},
        {"WORD)(3)", 6},
        {"STRING(5)", 10},
        {"DOUBLE(4294967295)", 8ull * 4294967295ull},
        {"DWORD(4294967296)", 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].type);
        EXPECT_EQ(DataTypeSize(cases[i].type), cases[i].size);
    }
    // Past 63 characters the rest of the value is not read: the count has no closing ')'.
    EXPECT_EQ(DataTypeSize("STR(" + std::string(59, '0') + "7)"), 2u);
    // This value is 4 + 57 + 2 = 63 characters and is read whole: 2 * 7 = 14. The one above has 65
    // and loses its "7)".
    EXPECT_EQ(DataTypeSize("STR(" + std::string(57, '0') + "7)"), 14u);
}

// "NoNumber" is listed but has no *DdmMap: value, while "Other" has a value but is in no list, so
// the two sources can be told apart.
class DdmNumberTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_settings.lists[{"PaperSize", 1}] = {"A4", "Letter", "NoNumber"};
        m_settings.lists[{"PaperSize", 20}] = {"QVC_1", "QVC_2", "QVC_3"};
        m_settings.lists[{"PaperSize", 8}] = {"QVL_1", "QVL_2"};
        m_settings.attributes[{"PaperSize", "A4", "*DdmMap:"}] = {"0x0B"};
        m_settings.attributes[{"PaperSize", "Letter", "*DdmMap:"}] = {"1", "7"};
        m_settings.attributes[{"PaperSize", "Other", "*DdmMap:"}] = {"300"};
    }

    CFakeSettingsQuery m_settings;
};

TEST_F(DdmNumberTest, NumbersBySourceOfTheSize)
{
    // QVC and QVL sizes are numbered by their place in their list: QVC_3 is 20000 + 2, QVL_2 is
    // 10000 + 1. Others use the first *DdmMap: value, where "0x0B" reads as 11, or 256 when there
    // is none.
    const struct
    {
        std::string option;
        std::string number;
    } cases[] = {
        {"NotDefined", "0"}, {"A4", "11"},       {"Letter", "1"},
        {"NoNumber", "256"}, {"QVC_1", "20000"}, {"QVC_3", "20002"},
        {"QVL_2", "10001"},  {"Other", "300"},   {"Unknown", "256"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].option);
        EXPECT_EQ(PaperSizeToDdmNumber(m_settings, cases[i].option), cases[i].number);
    }
}

TEST_F(DdmNumberTest, UnreadableListGivesZero)
{
    for (const DWORD selector : {1u, 20u, 8u}) {
        SCOPED_TRACE(selector);
        // Each round starts from a full copy, so exactly one list is missing.
        CFakeSettingsQuery settings = m_settings;
        settings.lists.erase({"PaperSize", selector});
        // "Other" gives 300 when the lists are readable, so the "0" comes from the missing list
        // alone.
        EXPECT_EQ(PaperSizeToDdmNumber(settings, "Other"), "0");
        EXPECT_EQ(PaperSizeToDdmNumber(settings, "NotDefined"), "0");
    }
}

} // namespace
