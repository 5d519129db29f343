// Tests of the language suffixes of resource DLL names.
#include "core/util/LanguageHelpers.h"

#include <gtest/gtest.h>

#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;

// Suffix choice and file naming are pinned through tables and direct calls, with a nonzero
// language passed explicitly and zero standing for the UI language. The table shows that the
// primary language alone doesn't decide: 1034 and 3082 share theirs, yet the first gets no suffix
// and the second gets _3082. Languages without a suffix leave file names as they are. The last
// test relies on its own first call being the process's first read of the UI language, since that
// value then stays.
TEST(LanguageHelpersTest, LanguagesMapOntoTheirVariantsSuffix)
{
    const struct
    {
        LANGID language;
        std::u16string_view suffix;
    } cases[] = {
        {1028, u"_1028"}, {3076, u"_1028"}, {5124, u"_1028"}, {1031, u"_1031"},   {1036, u"_1036"},
        {1040, u"_1040"}, {1041, u"_1041"}, {1042, u"_1042"}, {2066, u"_1042"},   {1054, u"_1054"},
        {1057, u"_1057"}, {1066, u"_1066"}, {2052, u"_2052"}, {4100, u"_2052"},   {3082, u"_3082"},
        {1033, u""},      {2057, u""},      {1034, u""},      {0x0407, u"_1031"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(UiLanguageSuffix(c.language), c.suffix);
    }
}

TEST(LanguageHelpersTest, SuffixGoesBeforeTheLastDot)
{
    EXPECT_EQ(AddLanguageSuffixToFileName(u"strings.dll", 1041), u"strings_1041.dll");
    EXPECT_EQ(AddLanguageSuffixToFileName(u"a.b.dll", 1031), u"a.b_1031.dll");
    // An empty suffix adds no underscore either.
    EXPECT_EQ(AddLanguageSuffixToFileName(u"strings.dll", 1033), u"strings.dll");
    // Without a dot there is no place for the suffix, so even a language that has one changes
    // nothing.
    EXPECT_EQ(AddLanguageSuffixToFileName(u"strings", 1041), u"strings");
}

TEST(LanguageHelpersTest, LanguageZeroIsTheUiLanguageReadOnce)
{
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0411));
    EXPECT_EQ(UiLanguageSuffix(0), u"_1041");
    EXPECT_EQ(AddLanguageSuffixToFileName(u"res.dll", 0), u"res_1041.dll");
    // Kept for the life of the process.
    ASSERT_TRUE(QvEmu::SetUiLanguage(0x0407));
    EXPECT_EQ(CachedUiLanguage(), 0x0411);
    EXPECT_EQ(UiLanguageSuffix(0), u"_1041");
}

} // namespace
