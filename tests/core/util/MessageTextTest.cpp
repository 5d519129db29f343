// Clean-up of captions, resource messages and user-entered text.
#include "core/util/MessageText.h"

#include <gtest/gtest.h>

#include <string>

using namespace Qvpf;

// Tables of inputs and expected results fix the edge cases of five independent text helpers. Four
// of them return their answer, while TruncateWideString edits its argument and reports whether it
// changed. For accelerators, a doubled '&' stands for one real '&' and a single one is dropped, so
// "a&&&b" becomes "a&b"; a group goes only when it is exactly '(', '&', one unit and ')'.
TEST(MessageTextTest, StripAcceleratorRemovesMarksAndGroups)
{
    const struct
    {
        std::u16string label, stripped;
    } cases[] = {
        {u"&Paper Size", u"Paper Size"},
        {u"\u7528\u7D19(&P)", u"\u7528\u7D19"},
        {u"(&P)Size(&S)", u"Size"},
        {u"Tom && Jerry", u"Tom & Jerry"},
        {u"a&&&b", u"a&b"},
        {u"Size(&P", u"Size(P"},     // no closing ')': only the '&' goes
        {u"Size(&PQ)", u"Size(PQ)"}, // ')' not three units after '(': stays
        {u"((&P))", u"()"},
        {u"&", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        // UTF-16 strings have no stream output, so the length serves as the hint to the failing
        // row.
        SCOPED_TRACE(testing::Message() << c.stripped.size());
        EXPECT_EQ(StripAccelerator(c.label), c.stripped);
    }
}

// Only U+0020 and U+3000 count as blank. A tab or a no-break space is content, and empty text is
// blank.
TEST(MessageTextTest, IsBlankTextKnowsOnlyTheTwoSpaces)
{
    EXPECT_TRUE(IsBlankText(u""));
    EXPECT_TRUE(IsBlankText(u"\u3000\u3000"));
    EXPECT_TRUE(IsBlankText(u" \u3000 "));
    EXPECT_FALSE(IsBlankText(u"\t"));
    EXPECT_FALSE(IsBlankText(u"\u00A0"));
    EXPECT_FALSE(IsBlankText(u"  x"));
}

// Only the first line counts, and the cut falls at the '%'. A line without a placeholder but with
// two words keeps the first and its space, which is why "First line\nsecond %s" gives "First "
// although a placeholder follows later.
TEST(MessageTextTest, CutTextAtPlaceholderKeepsTheWordsBeforeIt)
{
    const struct
    {
        std::u16string message, caption;
    } cases[] = {
        {u"Staple %s", u"Staple "},
        {u"Two words", u"Two "}, // two words: the first and its space
        {u"Staple here %s or not", u"Staple here "},
        {u"Staple", u"Staple"},
        {u"Staple%s and more", u"Staple"},
        {u"First line\nsecond %s", u"First "},
        {u"Cut here %s\nand", u"Cut here "},
        {u"%s", u""},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.message.size());
        EXPECT_EQ(CutTextAtPlaceholder(c.message), c.caption);
    }
}

// Parts are separated by '\r': the default text first, then pairs of key and variant. In
// "first\rkey\rother\r\rlast" the fourth part is the empty key, so the fifth is chosen. A key that
// isn't found, or has nothing after it, falls back to the default.
TEST(MessageTextTest, SelectMessageVariantWithTheEmptyKey)
{
    const struct
    {
        std::u16string text, selected;
    } cases[] = {
        {u"only", u"only"},
        {u"first\r", u"first"},
        {u"first\r\rsecond", u"second"},
        {u"first\r\rsecond\rthird\rfourth", u"second"},
        {u"first\rkey\rother", u"first"},
        {u"first\rkey\rother\r\rlast", u"last"},
        {u"first\r\r", u"first"}, // nothing follows the empty key line
        {u"first\rkey", u"first"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size());
        EXPECT_EQ(SelectMessageVariant("", c.text), c.selected);
    }
}

// The key arrives as UTF-8 while the text is UTF-16, so the bytes C3 A9 must match the single unit
// U+00E9.
TEST(MessageTextTest, SelectMessageVariantComparesTheKeyInUtf8)
{
    const std::u16string text = u"default\r\u00E9t\u00E9\rsummer\rwinter\rcold";
    EXPECT_EQ(SelectMessageVariant("\xC3\xA9t\xC3\xA9", text), u"summer");
    EXPECT_EQ(SelectMessageVariant("winter", text), u"cold");
    // Keys are looked for only in key positions; "summer" stands where a variant does.
    EXPECT_EQ(SelectMessageVariant("summer", text), u"default"); // a variant is no key
}

// The limit counts UTF-16 units, and 0 means no limit. A cut moves back until no surrogate pair is
// split and no ideograph loses its variation selector, so four of five units may shrink to just
// "x". Lone surrogates are removed even when the text fits, and that counts as a change.
TEST(MessageTextTest, TruncateWideStringLeavesNoBrokenCharacter)
{
    // The lone-surrogate literals are split before the b because it is a hex digit and would
    // otherwise extend the escape.
    const struct
    {
        std::u16string text;
        size_t limit;
        std::u16string kept;
        bool changed;
    } cases[] = {
        {u"ab\xD83D\xDE00", 3, u"ab", true},
        {u"ab\xD83D\xDE00", 4, u"ab\xD83D\xDE00", false},
        {u"ab\xD83D\xDE00", 9, u"ab\xD83D\xDE00", false},
        {u"abcdef", 4, u"abcd", true},
        {u"\u845B\xDB40\xDD00", 2, u"", true}, // ideograph + its selector's lead
        {u"x\u845B\xDB40\xDD00", 3, u"x", true},
        {u"x\xD840\xDC0B\xDB40\xDD00", 4, u"x", true}, // the base is a surrogate pair
        {u"\u845B\xDB40\xDD00z", 3, u"\u845B\xDB40\xDD00", true},
        {u"a\xDC00"
         u"b",
         5, u"ab", true}, // a lone low surrogate
        {u"a\xD800"
         u"b",
         5, u"ab", true}, // a lone high surrogate
        {u"abc", 0, u"abc", false},
        {u"", 3, u"", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The function edits in place, so each row works on a copy of the constant table.
        std::u16string text = cases[i].text;
        EXPECT_EQ(TruncateWideString(text, cases[i].limit), cases[i].changed);
        EXPECT_EQ(text, cases[i].kept);
    }
}
