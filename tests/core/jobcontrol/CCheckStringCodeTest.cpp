// Tests of the character-range check of job-control values: the hexadecimal lists, the single-
// and double-byte ranges of the ANSI code page, and the UTF-16 ranges of UTF-8 headers.
#include "core/jobcontrol/CCheckStringCode.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/emu/EmuNls.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "tests/core/jobcontrol/SampleJobFixture.h"

namespace {

using namespace Qvpf;

struct Case
{
    std::map<std::string, std::string> attributes; // "*MinMaxSb:" -> "20,7E"
    std::u16string value;
    bool valid;
};

void Check(const Case* cases, size_t count, bool utf8 = false)
{
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        QvTest::CJobSettingsMgr settings;
        if (utf8)
            settings.options["pfsst_PJLUTF8"] = "On";
        for (const auto& [attribute, text] : cases[i].attributes)
            settings.SetText("PJLInfo", "ACNA", attribute, text);
        EXPECT_EQ(CCheckStringCode(&settings, "PJLInfo", "ACNA").IsValid(cases[i].value),
                  cases[i].valid);
    }
}

TEST(CCheckStringCodeTest, SingleByteRangesAndTheirLists)
{
    const Case cases[] = {
        {{}, u"anything \u00E9", true}, // no ranges: everything passes
        {{{"*MinMaxSb:", "20,7E"}}, u"Plain text", true},
        {{{"*MinMaxSb:", "0x20,0x7E"}}, u"Plain text", true},
        {{{"*MinMaxSb:", " 20, 7E,"}}, u"Plain text", true}, // blanks and a trailing comma
        {{{"*MinMaxSb:", "20,7E"}}, u"R\u00E9sum\u00E9", false},
        {{{"*MinMaxSb:", "20,7E,A1,FF"}}, u"R\u00E9sum\u00E9", true},
        {{{"*MinMaxSb:", "20,7E,A1"}}, u"\u00E9", false}, // a low byte without its high one
        {{{"*MinMaxSb:", "20,7E"}, {"*InhibitCharsSb:", "22,5C"}}, u"a\"b", false},
        {{{"*MinMaxSb:", "20,7E"}, {"*InhibitCharsSb:", "22,5C"}}, u"a/b", true},
        {{{"*MinMaxSb:", "zz,20,7E"}}, u"ok", true}, // a piece without a number adds nothing
        {{{"*MinMaxSb:", "zz"}}, u"ok", false},      // a limit named but unreadable refuses
        // A character without a form in the code page is refused outright.
        {{{"*MinMaxSb:", "00,FF"}}, u"\u4E00", false},
        // Only double-byte ranges: every single byte is refused.
        {{{"*MinMaxDb:", "81,40,9F,FC"}}, u"a", false},
        {{}, u"", true},
    };
    Check(cases, std::size(cases));
}

TEST(CCheckStringCodeTest, DoubleByteRangesInCodePage932)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    const std::u16string report = u"\u5831\u544A"; // 0x95F1 0x8D90
    const Case cases[] = {
        {{{"*MinMaxSb:", "20,7E"}, {"*MinMaxDb:", "81,40,9F,FC"}}, report + u"1", true},
        {{{"*MinMaxSb:", "20,7E"}, {"*MinMaxDb:", "81,40,90,FC"}}, report, false},
        // Only single-byte ranges: every double-byte character is refused.
        {{{"*MinMaxSb:", "20,7E"}}, report, false},
        {{{"*MinMaxDb:", "81,40,9F,FC"}, {"*InhibitCharsDb:", "8D,90"}}, report, false},
        {{{"*MinMaxDb:", "81,40,9F,FC"}, {"*InhibitCharsDb:", "8D,91"}}, report, true},
        // A group list whose length is not a multiple of four refuses what it is asked about.
        {{{"*MinMaxDb:", "81,40,9F"}}, report, false},
    };
    Check(cases, std::size(cases));
}

TEST(CCheckStringCodeTest, SingleByteOnlyRefusesEveryDoubleByteCharacter)
{
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    const std::u16string report = u"\u5831\u544A";
    const struct
    {
        std::map<std::string, std::string> attributes;
        std::u16string value;
        bool utf8;
        bool valid;
    } cases[] = {
        {{{"*MinMaxSb:", "20,7E"}, {"*MinMaxDb:", "81,40,9F,FC"}}, report, false, false},
        {{{"*MinMaxSb:", "20,7E"}, {"*MinMaxDb:", "81,40,9F,FC"}}, u"ab", false, true},
        {{}, report, false, false}, // no ranges at all
        {{}, u"ab", false, true},
        // The UTF-8 rules are not used: the code page still decides.
        {{{"*MinMaxSb:", "20,7E"}}, report, true, false},
        {{{"*MinMaxSb:", "20,7E"}}, u"\u00E9", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes.size());
        QvTest::CJobSettingsMgr settings;
        if (c.utf8)
            settings.options["pfsst_PJLUTF8"] = "On";
        for (const auto& [attribute, text] : c.attributes)
            settings.SetText("PJLInfo", "ACNA", attribute, text);
        const CCheckStringCode check(&settings, "PJLInfo", "ACNA");
        EXPECT_EQ(check.IsValid(c.value, true), c.valid);
    }
}

TEST(CCheckStringCodeTest, Utf8HeadersCheckUnitsAndAsciiOnly)
{
    const Case cases[] = {
        {{{"*MinMaxSb:", "20,7E"}}, u"R\u00E9sum\u00E9 \u5831", true}, // non-ASCII passes
        {{{"*MinMaxSb:", "20,7E"}, {"*InhibitCharsSb:", "22"}}, u"a\"b", false},
        {{{"*MinMaxUnicode:", "00,20,00,FF"}}, u"R\u00E9sum\u00E9", true},
        {{{"*MinMaxUnicode:", "00,20,00,FF"}}, u"\u5831", false},
        {{{"*MinMaxUnicode:", "00,20,00"}}, u"a", false},
        // Double-byte lists play no part.
        {{{"*MinMaxDb:", "81,40,81,40"}, {"*InhibitCharsDb:", "95,F1"}}, u"\u5831", true},
        {{{"*MinMaxUnicode:", "00,20,00,7E"}}, u"", true},
    };
    Check(cases, std::size(cases), true);
}

TEST(CCheckStringCodeTest, FeatureLevelListsComeFromTheFeaturesOwnAttributes)
{
    const struct
    {
        const char* name;
        std::map<std::string, std::string> attributes; // of the feature
        std::u16string value;
        bool valid;
    } cases[] = {
        {"range", {{"*MinMaxSb:", "20,7E"}}, u"Plain text", true},
        {"outside the range", {{"*MinMaxSb:", "20,7E"}}, u"R\u00E9sum\u00E9", false},
        // Each number keeps its low byte: 120 and 17E read as 20 and 7E.
        {"low bytes", {{"*MinMaxSb:", "120,17E"}}, u"Plain text", true},
        {"low bytes refuse", {{"*MinMaxSb:", "120,17E"}}, u"\u00E9", false},
        {"inhibited", {{"*MinMaxSb:", "20,7E"}, {"*InhibitCharsSb:", "122"}}, u"a\"b", false},
        {"no lists", {}, u"\u00E9 anything", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QvTest::CJobSettingsMgr settings;
        // The option's lists play no part.
        settings.SetText("UserName", "", "*MinMaxSb:", "41,41");
        for (const auto& [attribute, text] : c.attributes)
            settings.featureAttributes["UserName/" + attribute] = {text};
        EXPECT_EQ(CCheckStringCode(&settings, "UserName").IsValid(c.value), c.valid);
    }
}

class CCheckStringCodeSampleTest : public QvTest::CSampleJobFixture
{};

// A limit of a feature or option the description does not have is not there to be read: no
// limit, so every value passes; the sample's own limits still hold.
TEST_F(CCheckStringCodeSampleTest, LimitsTheDescriptionDoesNotGiveLetEveryValueThrough)
{
    CDeviceModelMgr& manager = m_job.Manager();
    std::vector<std::string> values;
    EXPECT_NE(manager.GetOptionAttribute("NoSuchFeature", "ACNA", "*MinMaxSb:", values), S_OK);
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(CCheckStringCode(&manager, "NoSuchFeature", "ACNA").IsValid(u"Doc1"));
    EXPECT_TRUE(CCheckStringCode(&manager, "PJLInfo", "NoSuchOption").IsValid(u"Doc1"));
    EXPECT_TRUE(CCheckStringCode(&manager, "PJLInfo", "ACNA").IsValid(u"Doc1"));
    EXPECT_FALSE(CCheckStringCode(&manager, "PJLInfo", "ACNA").IsValid(u"Doc\"1"));
}

} // namespace
