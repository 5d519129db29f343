// Tests of the ANSI limits check of job-control values and its blank test.
#include "core/jobcontrol/JclValueChecks.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"

namespace {

using namespace Qvpf;

// Takes the limits from the shipped table, so the tests check its rows along with the code. The
// first row of a kind wins.
const JclValueLimitRow& Row(uint16_t kind)
{
    for (const JclValueLimitRow& row : kJclValueLimitTable)
        if (row.kind == kind)
            return row;
    // A kind without a row gets the last row and its limits, so a case is meaningful just for a
    // listed kind. The table must not be empty.
    return kJclValueLimitTable.back();
}

// The kinds differ in what happens past the maximum: 300 bytes of comment are cut to 260 and
// accepted, while a client name of 33 bytes is refused. The job name is cut to 64 bytes: 63 + 2 +
// 1 bytes shrink to 63, because a cut at 64 would split the pair, and 62 + 2 + 1 shrink to 64.
TEST(JclValueChecksTest, BytesAreCheckedByTheRowOfTheirKind)
{
    const std::string sjisA = "\x82\xA0"; // a double-byte character of code page 932
    const struct
    {
        uint16_t kind;
        std::string value;
        bool valid;
        EJclValueProblem problem;
        // Compared for accepted values alone; what a refused value holds afterwards is left open.
        std::string after;
    } cases[] = {
        {kJclKindCommentName, std::string(300, 'd'), true, EJclValueProblem::None,
         std::string(260, 'd')},
        {kJclKindClientName, std::string(33, 'c'), false, EJclValueProblem::TooLong, ""},
        {kJclKindClientName, std::string(32, 'c'), true, EJclValueProblem::None,
         std::string(32, 'c')},
        // The 64th byte starts a double-byte character: it goes with its cut partner.
        {kJclKindJobName, std::string(63, 'j') + sjisA + "z", true, EJclValueProblem::None,
         std::string(63, 'j')},
        {kJclKindJobName, std::string(62, 'j') + sjisA + "z", true, EJclValueProblem::None,
         std::string(62, 'j') + sjisA},
        // Two ideographic spaces are blanks only: refused where blanks are, kept for CNAM.
        {kJclKindJobOwner, "\x81\x40\x81\x40", false, EJclValueProblem::InvalidChars, ""},
        {kJclKindDocumentName, "\x81\x40\x81\x40", false, EJclValueProblem::InvalidChars, ""},
        {kJclKindJobName, "   ", false, EJclValueProblem::InvalidChars, ""},
        {kJclKindCommentName, "\x81\x40 ", false, EJclValueProblem::InvalidChars, ""},
        {kJclKindClientName, "\x81\x40\x81\x40", true, EJclValueProblem::None, "\x81\x40\x81\x40"},
        {kJclKindJobOwner, "", false, EJclValueProblem::None, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " " << c.value.size());
        const JclValueLimitRow& row = Row(c.kind);
        // The check shortens the string in place, so it works on a copy of the constant case.
        std::string value = c.value;
        // No case expects Empty, so a call that left the problem unset would fail the comparison.
        // The empty job owner is refused with None, which means that the return value decides and
        // not the problem code.
        EJclValueProblem problem = EJclValueProblem::Empty;
        EXPECT_EQ(ValidateJclValueBytes(value, row.flags, row.minimum, row.maximum, problem),
                  c.valid);
        EXPECT_EQ(problem, c.problem);
        if (c.valid) {
            EXPECT_EQ(value, c.after);
        }
    }
}

// Passes flags and limits directly, for combinations that need not occur in the table. With
// kJclLengthOnly three blanks pass, as 3 bytes fit a maximum of 3. A two-byte character under a
// maximum of 1 cannot be cut without splitting it, so nothing remains and the value is refused
// with None.
TEST(JclValueChecksTest, LengthOnlyMinimumAndShorteningToNothing)
{
    const struct
    {
        uint32_t flags, minimum, maximum;
        std::string value;
        bool valid;
        EJclValueProblem problem;
    } cases[] = {
        {kJclLengthOnly, 0, 3, "   ", true, EJclValueProblem::None},
        {kJclLengthOnly, 0, 3, "abcd", false, EJclValueProblem::TooLong},
        {0x1, 4, 10, "abc", false, EJclValueProblem::TooShort},
        {0x1, 4, 0, "abcdefghijklmnop", true, EJclValueProblem::None}, // no maximum
        {kJclShorten | kJclDoubleByte, 0, 1, "\x82\xA0", false, EJclValueProblem::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::string value = c.value;
        // Again a start value that none of these cases expects.
        EJclValueProblem problem = EJclValueProblem::Empty;
        EXPECT_EQ(ValidateJclValueBytes(value, c.flags, c.minimum, c.maximum, problem), c.valid);
        EXPECT_EQ(problem, c.problem);
    }
}

// An empty value does not count as blank. Both bytes of the pair matter, so a lone 0x81 or 0x81
// 0x41 is no blank, and kJclSingleByteBlanks turns the pair off altogether.
TEST(JclValueChecksTest, BlankTestKnowsTheDoubleByteBlank)
{
    const struct
    {
        std::string value;
        uint32_t flags;
        // Blank is reported as 0x10000, not 1. Comparing the result with true or storing it in 16
        // bits would lose it.
        uint32_t result;
    } cases[] = {
        {" ", 0, 0x10000},
        {"\x81\x40 \x81\x40", 0, 0x10000},
        {"", 0, 0},
        {" a", 0, 0},
        {"\x81", 0, 0},
        {"\x81\x41", 0, 0},
        {"\x81\x40", kJclSingleByteBlanks, 0},
        {"  ", kJclSingleByteBlanks, 0x10000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IsBlankJclValue(c.value, c.flags), c.result);
    }
}

TEST(JclValueChecksTest, AnsiCheckRefusesCharactersWithoutAFormAndWritesTheCutValueBack)
{
    // The check measures the value in the ANSI code page, so the page has to be set before the
    // first call.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(932));
    const JclValueLimitRow& jobName = Row(kJclKindJobName);
    std::u16string value = std::u16string(40, u'\u3042'); // 80 bytes in code page 932
    EJclValueProblem problem = EJclValueProblem::Empty;
    ASSERT_TRUE(
        ValidateJclValueAnsi(value, jobName.flags, jobName.minimum, jobName.maximum, problem));
    // 64 bytes at 2 bytes a character leave 32 of the 40 characters, written back as UTF-16.
    EXPECT_EQ(value, std::u16string(32, u'\u3042'));

    // A character code page 932 has no form for is refused before any length test.
    value = u"\u0e01" + std::u16string(100, u'a');
    EXPECT_FALSE(
        ValidateJclValueAnsi(value, jobName.flags, jobName.minimum, jobName.maximum, problem));
    EXPECT_EQ(problem, EJclValueProblem::InvalidChars);

    // Empty is invalid, with no problem code, unlike the UTF-8 check.
    const JclValueLimitRow& owner = Row(kJclKindJobOwner);
    value.clear();
    EXPECT_FALSE(ValidateJclValueAnsi(value, owner.flags, owner.minimum, owner.maximum, problem));
    // The variable still held InvalidChars from the call before, so None here shows that the check
    // resets it.
    EXPECT_EQ(problem, EJclValueProblem::None);
    // U+3000 becomes 0x81 0x40 in code page 932, the double-byte blank that the job owner's row
    // refuses.
    value = u"\u3000\u3000";
    EXPECT_FALSE(ValidateJclValueAnsi(value, owner.flags, owner.minimum, owner.maximum, problem));
    EXPECT_EQ(problem, EJclValueProblem::InvalidChars);
}

// Each place has its own strictness. Quoted drops a cut character at the end but refuses quotes
// and control characters, Token also refuses an empty or cut text, Number takes digits and keeps
// leading zeros, and Comment removes what it cannot take instead of refusing.
TEST(JclValueChecksTest, GuardKeepsWholeCharactersAndRefusesByPlace)
{
    using P = EJclTextPlace;
    const struct
    {
        P place;
        UINT codePage;
        // A view, so that the case with an embedded zero byte can carry its length of 3; a plain
        // literal would end at the zero.
        std::string_view text;
        // SIZE_MAX means no limit. With 4, the comment of 1 + 2 + 2 bytes keeps 3, because the
        // second pair would end at byte 5.
        size_t maxBytes;
        const char* result; // null: refused
    } cases[] = {
        {P::Quoted, 1252, "Q3 plan", SIZE_MAX, "Q3 plan"},
        {P::Quoted, 1252, "", SIZE_MAX, ""},
        {P::Quoted, 1252, "a\"b", SIZE_MAX, nullptr},
        {P::Quoted, 1252, "a\rb", SIZE_MAX, nullptr},
        {P::Quoted, 1252, "\x1B%-12345X", SIZE_MAX, nullptr},
        {P::Quoted, 1252, std::string_view("a\0b", 3), SIZE_MAX, nullptr},
        {P::Quoted, 932, "ab\x81", SIZE_MAX, "ab"},
        {P::Quoted, 932, "\x81\x40\x82", SIZE_MAX, "\x81\x40"},
        {P::Quoted, 932, "\xA1\xDF", SIZE_MAX, "\xA1\xDF"}, // half-width katakana
        {P::Quoted, 936, "\xFE", SIZE_MAX, ""},
        {P::Quoted, CP_UTF8, "\xC3\xA9\xC3", SIZE_MAX, "\xC3\xA9"},
        {P::Quoted, CP_UTF8, "\xE6\x97\x22", SIZE_MAX, nullptr},
        {P::Token, 1252, "TRAY1", SIZE_MAX, "TRAY1"},
        {P::Token, 1252, "", SIZE_MAX, nullptr},
        {P::Token, 1252, "a b", SIZE_MAX, nullptr},
        {P::Token, 1252, "a=b", SIZE_MAX, nullptr},
        {P::Token, 932, "a\x81", SIZE_MAX, nullptr},
        {P::Number, 1252, "0123", SIZE_MAX, "0123"},
        {P::Number, 1252, "-1", SIZE_MAX, nullptr},
        {P::Line, 1252, "@PJL COMMENT \"q\"", SIZE_MAX, "@PJL COMMENT \"q\""},
        {P::Line, 1252, "@PJL\n", SIZE_MAX, nullptr},
        {P::Comment, 1252, "\x1B%-12345X\"a\"\r\n\x7F", SIZE_MAX, "%-12345Xa"},
        {P::Comment, 932, "a\x93\xFA\x93\xFA", 4, "a\x93\xFA"},
        {P::Comment, 950, "\xA4\x0A\xA4", SIZE_MAX, ""},
        {P::Comment, 1252, "abcdef", 3, "abc"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const std::optional<std::string> guarded =
            GuardJclText(cases[i].text, cases[i].place, cases[i].codePage, cases[i].maxBytes);
        // Stops the test on a mismatch, so the comparison that follows never meets a null result.
        ASSERT_EQ(guarded.has_value(), cases[i].result != nullptr);
        if (guarded) {
            EXPECT_EQ(*guarded, cases[i].result);
        }
    }
    // CP_ACP is the machine's code page.
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(949));
    // 0xB0 opens a double-byte character in code page 949, and with nothing after it the byte is
    // dropped.
    EXPECT_EQ(GuardJclText("ab\xB0", EJclTextPlace::Quoted, CP_ACP), "ab");
    ASSERT_TRUE(QvEmu::SetAnsiCodePage(0));
    // With the page set to 0 the same byte counts as a whole character and stays.
    EXPECT_EQ(GuardJclText("ab\xB0", EJclTextPlace::Quoted, CP_ACP), "ab\xB0");
}

} // namespace
