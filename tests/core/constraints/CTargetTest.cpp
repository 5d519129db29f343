// Constraint targets: the top-level scan and unwrap quirks, the choice of class, matching and
// option lists of every form, and the nesting limits.
#include "core/constraints/CTarget.h"

#include <gtest/gtest.h>

#include "core/constraints/CCstDMM.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

using namespace Qvpf;

// Tests how constraint expressions are parsed, matched against option names and turned into option
// lists. The fixture fills a model with a few features and puts a CCstDMM over it; Make builds a
// target for one feature and one expression, and the tests question that target through IsMatch,
// MatchText, GetOptions or ApplyToList. The text helpers beneath the parser are tested directly on
// strings. A pending option set on the facade stays in force for the rest of its test, while each
// test gets a fresh fixture.
class CTargetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& paper =
            model.AddFeature("PaperSize", {"Letter", "A4", "A3", "A5", "SpecifySize"}, "A4");
        // Differs from the current value A4, so that .DEFAULT and .CURRENT give different answers.
        paper.attributes["*FactoryDefault:"] = {"Letter"};
        paper.groups[28] = {"SpecifySize"};
        paper.groups[10] = {"A4", "A3", "SpecifySize"};
        // FormPaperType separates the two opening directions: A4 with 1 is expected under
        // ENDOPENING_PAPERSIZE, A3 with 2 under SIDEOPENING_PAPERSIZE. SpecifySize writes its
        // value in hexadecimal, so both notations occur.
        paper.optionAttributes["A4"]["FormPaperType"] = {"1"};
        paper.optionAttributes["A3"]["FormPaperType"] = {"2"};
        paper.optionAttributes["SpecifySize"]["FormPaperType"] = {"0x1"};
        model.AddFeature("OutputPaperSize", {"SameAsPaperSize", "Letter", "A4", "A3"},
                         "SameAsPaperSize");
        model.AddFeature("Duplex", {"None", "LongEdge", "ShortEdge"}, "None");
        // Copies and UserName have no options to list; they serve the number and text-length
        // targets, whose option lists are expected to be empty.
        model.AddFeature("Copies", {}, "1");
        model.AddFeature("UserName", {}, "");
        model.AddFeature("AllProp", {"OPEN"}, "OPEN");
    }

    // The accessor argument is null here, so these tests keep to expressions without macros.
    std::unique_ptr<CTarget> Make(const std::string& feature, const std::string& expression)
    {
        return CTarget::Create(feature, expression, nullptr, &facade);
    }

    QvTest::CCstTestModel model;
    // Takes the address of model, which must therefore be declared first: it is then built before
    // the facade and destroyed after it.
    CCstDMM facade{&model};
};

// Positions are counted from the beginning of the text, not from the start offset: in "a+b-c" with
// start 2 the answer is 3. A start beyond the end comes back unchanged, as 5 does for "abc". For
// "ab," the answer 2 is also the position of the comma, so the number alone does not tell whether
// a delimiter was found.
TEST_F(CTargetTest, TopLevelScanNeverTestsTheLastCharacterAndCountsFromStart)
{
    const struct
    {
        std::string_view text;
        size_t start;
        std::string_view delimiters;
        size_t expected;
    } cases[] = {
        {"a,b", 0, ",", 1},       {"a(b,c),d", 0, ",", 6},
        {"ab,", 0, ",", 2},   // the last character is not tested: "none found"
        {"(a,b)", 2, ",", 2}, // the '(' before the start is not counted
        {"x(a,b),c)", 1, ",", 6}, {"", 5, ",", 5},
        {"abc", 5, ",", 5},       {"a+b-c", 2, "+-", 3},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FindTopLevel(cases[i].text, cases[i].start, cases[i].delimiters),
                  cases[i].expected);
    }
}

// Unwrapping removes the first and last characters when the opening parenthesis is not closed
// earlier. "(a)(b)" stays whole because its first pair ends in the middle, while "(ab" loses its
// "b" as if that were the closing parenthesis. For logic detection, a sign before a digit does not
// count in these rows, neither in "#>-5" nor in ")-4Holes", and a single leading sign does not
// count either.
TEST_F(CTargetTest, UnwrapAndLogicDetectionFollowTheirQuirks)
{
    const struct
    {
        std::string text, unwrapped;
    } unwraps[] = {
        {"(ab)", "ab"}, {"(ab", "a"}, {"(a)(b)", "(a)(b)"}, {"(", ""}, {"ab", "ab"}, {"()", ""},
    };
    for (const auto& c : unwraps) {
        // UnwrapParentheses edits its argument in place, so it works on a copy and the original
        // text remains for the failure message.
        std::string text = c.text;
        UnwrapParentheses(text);
        EXPECT_EQ(text, c.unwrapped) << c.text;
    }

    const struct
    {
        std::string_view expression;
        bool logic;
    } logic[] = {
        {".A4+A3", true}, {".A-B", true},          {"#>-5", false},
        {"#>+5", false},  {".A4", false},          {"-A4", false},
        {"+A4*A3", true}, {"A4*", true},           {"(A?)", false},
        {"A?+B", true},   {"!(A?*B)", true},       {"", false},
        {"   ", false},   {".LIST(A4,A3)", false}, {".LIST(2Holes,3Holes)-4Holes", false},
    };
    for (const auto& c : logic)
        EXPECT_EQ(IsLogicExpression(c.expression), c.logic) << c.expression;
}

using OptionSet = std::vector<std::string>;

// Without an operator a number comparison is false, so "#2" rejects even 2 and "#!2" accepts both
// values tried. A '&' target ignores the option passed to IsMatch: Duplex is committed as None, so
// "&None" accepts LongEdge and "&LongEdge" rejects it. OutputPaperSize accepts SameAsPaperSize for
// LIST(A4,A3) because the current paper A4 is in the list, but not for A3 alone.
TEST_F(CTargetTest, TargetsParseMatchAndListTheirOptions)
{
    // A pending Duplex: '&' reads the committed value.
    ASSERT_EQ(facade.SetPendingOption("Duplex", "LongEdge"), S_OK);
    const struct
    {
        const char* feature;
        const char* expression;
        int32_t kind;
        // These are vectors, so the expected options are compared with their order and repeats:
        // LIST(A4,A3,A4) must list A4 twice, and a negated target follows the order of the
        // feature's options. An empty matching or notMatching list checks nothing.
        OptionSet matching, notMatching, options;
    } cases[] = {
        {"PaperSize", ".A4", kTargetOption, {"A4"}, {"A3"}, {"A4"}},
        {"PaperSize", ".LIST(A4,A3,A4)", kTargetOption, {"A4", "A3"}, {"A5"}, {"A4", "A3", "A4"}},
        {"PaperSize",
         ".!A4",
         kTargetOption,
         {"A3", "Letter"},
         {"A4"},
         {"Letter", "A3", "A5", "SpecifySize"}},
        {"PaperSize", ".(ab", kTargetOption, {"a"}, {"ab"}, {"a"}},
        {"PaperSize", ".DEFAULT", kTargetOption, {"Letter"}, {"A4"}, {"Letter"}},
        {"PaperSize", ".CURRENT", kTargetOption, {"A4"}, {"A3"}, {"A4"}},
        {"PaperSize", ".USER_PAPERSIZE", kTargetOption, {"SpecifySize"}, {"A4"}, {"SpecifySize"}},
        // SpecifySize counts as end-opening only while it is the paper size chosen.
        {"PaperSize",
         ".ENDOPENING_PAPERSIZE",
         kTargetOption,
         {"A4"},
         {"A3", "SpecifySize"},
         {"A4"}},
        {"PaperSize", ".SIDEOPENING_PAPERSIZE", kTargetOption, {"A3"}, {"A4"}, {"A3"}},
        {"Duplex", "&None", kTargetPreOption, {"LongEdge", "ShortEdge"}, {}, {"None"}},
        {"Duplex", "&LongEdge", kTargetPreOption, {}, {"LongEdge"}, {"LongEdge"}},
        {"AllProp", ":OPEN", kTargetEvent, {"OPEN"}, {"CLOSE"}, {"OPEN"}},
        {"Copies", "#>=2", kTargetValue, {"2", "3.5", "10"}, {"1", "x"}, {}},
        {"Copies", "#<2", kTargetValue, {"1", "-7"}, {"2"}, {}},
        {"Copies", "#>-5", kTargetValue, {"-3"}, {"-6"}, {}},
        {"Copies", "#RANGE(2,5)", kTargetValue, {"2", "5"}, {"1", "6"}, {}},
        {"Copies", "#2", kTargetValue, {}, {"2", "3"}, {}},
        {"Copies", "#!2", kTargetValue, {"2", "3"}, {}, {}},
        {"UserName", "$<=3", kTargetString, {}, {"abc"}, {}},
        // Union, difference, and '*' binding tighter than '+': A4 + (LIST(A3,A5) * A5).
        {"PaperSize", ".A4+A3", kTargetOption, {"A4", "A3"}, {"A5"}, {"A4", "A3"}},
        {"PaperSize", ".LIST(A4,A3,A5)-A3", kTargetOption, {"A4", "A5"}, {"A3"}, {"A4", "A5"}},
        {"PaperSize", ".A4+LIST(A3,A5)*A5", kTargetOption, {"A4", "A5"}, {"A3"}, {"A4", "A5"}},
        {"PaperSize",
         ".!(A4+A3)",
         kTargetOption,
         {"A5", "Letter"},
         {"A4", "A3"},
         {"Letter", "A5", "SpecifySize"}},
        // A leading '!' without enclosing parentheses negates the first piece only.
        {"PaperSize",
         ".!A4+A3",
         kTargetOption,
         {"A3", "A5"},
         {"A4"},
         {"Letter", "A3", "A5", "SpecifySize"}},
        {"OutputPaperSize",
         ".LIST(A4,A3)",
         kTargetOption,
         {"SameAsPaperSize", "A3"},
         {"Letter"},
         {"A4", "A3", "SameAsPaperSize"}},
        {"OutputPaperSize", ".A3", kTargetOption, {"A3"}, {"SameAsPaperSize"}, {"A3"}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].expression);
        const auto target = Make(cases[i].feature, cases[i].expression);
        // Ends the test on a null target, which the lines below would dereference.
        ASSERT_TRUE(target);
        EXPECT_EQ(target->GetKind(), cases[i].kind);
        for (const std::string& option : cases[i].matching)
            EXPECT_TRUE(target->IsMatch(option)) << option;
        for (const std::string& option : cases[i].notMatching)
            EXPECT_FALSE(target->IsMatch(option)) << option;
        OptionSet options;
        target->GetOptions(options);
        EXPECT_EQ(options, cases[i].options);
    }

    // CURRENT is the committed value, also while another one is pending.
    ASSERT_EQ(facade.SetPendingOption("PaperSize", "A3"), S_OK);
    EXPECT_TRUE(Make("PaperSize", ".CURRENT")->IsMatch("A4"));
    EXPECT_FALSE(Make("PaperSize", ".CURRENT")->IsMatch("A3"));
}

// The '$' forms compare the length of the text. "$!>3" accepts "abcd" because 4 > 3 holds and the
// '!' changes nothing. The length is tested through MatchText alone: IsMatch refuses "abcd" even
// for "$>3".
TEST_F(CTargetTest, TextLengthTargetsIgnoreNegationAndHoldWithoutOperator)
{
    const struct
    {
        const char* expression;
        std::u16string text;
        bool holds;
    } cases[] = {
        {"$<=3", u"abc", true},    {"$<=3", u"abcd", false},
        {"$>3", u"abcd", true},    {"$>=4", u"abc", false},
        {"$<1", u"", true},        {"$!>3", u"abcd", true},
        {"$3", u"anything", true}, {"$>2", u"\u00e9\u00e9\u00e9", true},
    };
    for (const auto& c : cases) {
        const auto target = Make("UserName", c.expression);
        EXPECT_EQ(target->MatchText(c.text), c.holds) << c.expression;
        EXPECT_FALSE(target->IsMatch("abcd")) << c.expression;
    }
    // A target that is not about text length refuses any text here, even one spelled like its own
    // option.
    EXPECT_FALSE(Make("PaperSize", ".A4")->MatchText(u"A4"));
}

// The leading sign selects the merge. '+' appends what is missing, so A3 goes to the end and A4 is
// not repeated; '-' removes all copies of a named option; '*' keeps the named options in the order
// of the existing list, giving A3, A4 for LIST(A4,A3). "-!A4" removes everything except A4.
TEST_F(CTargetTest, ListModesMergeIntoAList)
{
    const struct
    {
        const char* expression;
        OptionSet list, merged;
    } cases[] = {
        {"+LIST(A3,A4)", {"A4", "A5"}, {"A4", "A5", "A3"}},
        {"-LIST(A4,A4)", {"A4", "A5", "A4"}, {"A5"}},
        {"*LIST(A4,A3)", {"A5", "A3", "Letter", "A4"}, {"A3", "A4"}},
        {"-!A4", {"A4", "A5", "A3"}, {"A4"}},
    };
    for (const auto& c : cases) {
        OptionSet list = c.list;
        Make("PaperSize", c.expression)->ApplyToList(list);
        EXPECT_EQ(list, c.merged) << c.expression;
    }
}

// Past the nesting limit a match cannot be worked out: it holds for every option, so that the
// rule it serves fails closed, and no options are collected.
TEST_F(CTargetTest, HostileNestingHoldsInsteadOfRunningTheStackOut)
{
    // Parentheses rather than braces matter in the string constructors: they select the form that
    // repeats a character depth times.
    auto nested = [](int depth) {
        return "." + std::string(depth, '(') + "A4+A3" + std::string(depth, ')');
    };
    EXPECT_TRUE(Make("PaperSize", nested(10))->IsMatch("A3"));
    EXPECT_FALSE(Make("PaperSize", nested(10))->IsMatch("A5"));
    const auto deep = Make("PaperSize", nested(500));
    // A5 is not part of A4+A3, and the same expression at depth 10 rejects it, so a match here can
    // come only from the nesting limit.
    EXPECT_TRUE(deep->IsMatch("A5"));
    OptionSet options;
    deep->GetOptions(options);
    EXPECT_TRUE(options.empty());

    // A lone "?" is a logic expression whose only piece is itself.
    EXPECT_TRUE(Make("PaperSize", "?")->IsMatch("?"));
}

} // namespace
