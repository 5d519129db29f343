// The arithmetic evaluator of constraint targets.
#include "core/util/ExpressionEvaluator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace Qvpf;

namespace {

std::optional<double> Evaluate(std::string text)
{
    ArithmeticState state;
    state.text = std::move(text);
    return EvaluateArithmetic(state);
}

std::string Nested(uint32_t depth, const std::string& inner)
{
    return std::string(depth, '(') + inner + std::string(depth, ')');
}

} // namespace

TEST(ExpressionEvaluatorTest, EvaluatesFormulasAsTheRulesWriteThem)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"2+3*4", 14},  {"1.5*2", 3},    {" \t8 /2 \t", 4},
        {"10-4-3", 3}, // left to right
        {"12/3/2", 2},  {"(2+3)*4", 20}, {"( 2 + 3 ) * ( 1 + 1 )", 10},
        {"(1+2", 3},    // a missing ')' is tolerated
        {"4/(2-2)", 4}, // division by 0 keeps the left value
        {"7/0", 7},     {"7/0.0*2", 14}, {"-5", -5},
        {"3*-2", -2},                   // no unary minus: 3*0, then minus 2
        {".5", 0},                      // a number begins with a digit
        {"", 0},        {"2.5.5", 2.5}, // the rest after the second '.' is ignored
        {"2)+5", 2},    {"2 x 3", 2},    {"215900*2-431800", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto value = Evaluate(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_DOUBLE_EQ(*value, c.value);
    }
}

TEST(ExpressionEvaluatorTest, StopsAtAnEmbeddedNul)
{
    EXPECT_EQ(Evaluate(std::string("1+2\0+4", 6)), 3.0);
}

TEST(ExpressionEvaluatorTest, NumbersBeyondTheRangeOfADoubleOverflowOrUnderflow)
{
    EXPECT_EQ(Evaluate("1" + std::string(400, '0')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(Evaluate("0." + std::string(400, '0') + "1+2"), 2.0);
}

TEST(ExpressionEvaluatorTest, DeepNestingFailsInsteadOfRunningTheStackOut)
{
    EXPECT_EQ(Evaluate(Nested(kMaxArithmeticNesting, "1+2") + "*2"), 6.0);
    EXPECT_EQ(Evaluate(Nested(kMaxArithmeticNesting + 1, "1+2")), std::nullopt);
    EXPECT_EQ(Evaluate(std::string(1'000'000, '(')), std::nullopt);
    // Depth is nesting, not the number of groups.
    std::string flat = "1";
    for (int i = 0; i < 1000; ++i)
        flat += "+(1)";
    EXPECT_EQ(Evaluate(flat), 1001.0);
}
